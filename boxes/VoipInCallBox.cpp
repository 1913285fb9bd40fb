#include "boxes/VoipInCallBox.h"

#include "app/AppResources.h"
#include "app/HistoryRegistry.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "core/settings.h"
#include "history/History.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/flatlabel.h"
#include "ui/widgets/twidget.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

CallBoxRegistry *registeredRegistry = nullptr;

// The main window, the history registry and the main window content's registration.
class ApplicationCallBoxHost : public CallBoxHost {
public:
    void setVideoConference(VoipInCallBox *box) override {
        if (registeredRegistry) registeredRegistry->setVideoConference(box);
    }
    void destoryVideoConference(VoipInCallBox *box) override {
        if (registeredRegistry) registeredRegistry->destoryVideoConference(box);
    }
    void clearIncomingCall() override {
        if (auto *histories = dynamic_cast<Histories *>(App::historyRegistry()))
            histories->incomingCall = false;
        if (TWindow *window = App::wnd()) window->updateCounter();
    }
    void takeAwayLayer(LayeredWidget *box) override {
        if (TWindow *window = App::wnd()) window->takeAwayLayer(box);
    }
    QString selfName() const override { return Xmpp::selfName(); }
};

CallBoxHost *installedHost = nullptr;

QString titleText(bool video, bool conference) {
    if (conference)
        return lang(video ? lng_voip_video_conf_in_call_title : lng_voip_voice_conf_in_call_title);
    return lang(video ? lng_voip_video_in_call_title : lng_voip_voice_in_call_title);
}

} // namespace

CallBoxHost::~CallBoxHost() = default;

CallBoxHost *callBoxHost() {
    static ApplicationCallBoxHost application;
    return installedHost ? installedHost : &application;
}

CallBoxHost *setCallBoxHost(CallBoxHost *host) { return std::exchange(installedHost, host); }

CallBoxRegistry::~CallBoxRegistry() = default;

CallBoxRegistry *setCallBoxRegistry(CallBoxRegistry *registry) {
    return std::exchange(registeredRegistry, registry);
}

QString VoipInCallBox::participantsText(const QList<QVariant> &callees, bool conference,
                                        const QString &selfName) {
    QString text;
    if (conference) {
        text = lang(lng_voip_conference_members);
        for (int i = 0; i < callees.size(); ++i) {
            text += callees.at(i).toMap().value(QStringLiteral("nick")).toString();
            if (callees.at(i) == callees.front())
                text += QLatin1Char(' ') + QString(lang(lng_voip_caller));
            if (callees.at(i) != callees.back()) text += QStringLiteral(", ");
        }
        return text;
    }
    bool first = true;
    for (const QVariant &callee : callees) {
        const QVariantMap map = callee.toMap();
        if (map.value(QStringLiteral("name")).toString() == selfName) continue;
        if (!first) text += QStringLiteral(", ");
        text += map.value(QStringLiteral("nick")).toString();
        first = false;
    }
    return text;
}

VoipInCallBox::VoipInCallBox(bool incoming, const QString &callId, const QString &subject,
                             const QString &caller, const QList<QVariant> &callees, bool video,
                             bool conference, const QString &extra)
    : AbstractBox(st::aboutWidth),
      _title(new FlatLabel(this, titleText(video, conference), st::aboutNameLabel,
                           st::aboutTextStyle)),
      _status(new FlatLabel(this, QString(), st::aboutNameLabel, st::aboutTextStyle)),
      _subjectLink(new LinkButton(
          this, conference ? QString(lang(lng_voip_conference_subject)) + subject : QString(),
          st::aboutVersionLink)),
      _participantsLink(new LinkButton(this, QString(), st::aboutVersionLink)),
      _cancel(new FlatButton(this, lang(lng_voip_btn_cancel), st::btnLogout)),
      _accept(new FlatButton(this, lang(lng_voip_btn_accept), st::btnLogout)),
      _reject(new FlatButton(this, lang(lng_voip_btn_reject), st::btnLogout)),
      _end(new FlatButton(this, lang(lng_voip_btn_end), st::btnLogout)),
      _showWindow(new BoxButton(this, lang(lng_voip_btn_show_window), st::cancelBoxButton)),
      _hideBox(new BoxButton(this, lang(lng_voip_btn_hide_box), st::cancelBoxButton)),
      _participantsText(participantsWidth()),
      _callId(callId),
      _subject(subject),
      _caller(caller),
      _callees(callees),
      _extra(extra),
      _incoming(incoming),
      _video(video),
      _conference(conference) {
    _subjectLink->hide();
    _participantsLine = participantsText(callees, conference, callBoxHost()->selfName());
    _participantsLink->setText(_participantsLine);
    _participantsLink->hide();
    // Names are shown as they stand: no links, no markup.
    _participantsText.setText(st::linkFont, _participantsLine, _textPlainOptions);
    _status->setText(statusText());
    setMaxHeight(calcHeight());

    connect(_cancel, &Button::clicked, this, &VoipInCallBox::onCancel);
    connect(_accept, &Button::clicked, this, &VoipInCallBox::onAccept);
    connect(_reject, &Button::clicked, this, &VoipInCallBox::onReject);
    connect(_end, &Button::clicked, this, &VoipInCallBox::onStop);
    connect(_showWindow, &Button::clicked, this, &VoipInCallBox::onShowWindow);
    connect(_hideBox, &Button::clicked, this, &VoipInCallBox::onHideBox);
    connect(this, &LayeredWidget::closed, this, &VoipInCallBox::onCallBoxClosed);

    prepare();
    callBoxHost()->setVideoConference(this);
}

VoipInCallBox::~VoipInCallBox() {
    // Deleted without closing (the whole layer went at once): the mark goes all the same.
    if (!std::exchange(_closedOnce, true)) callBoxHost()->clearIncomingCall();
    callBoxHost()->destoryVideoConference(this);
}

int VoipInCallBox::participantsWidth() const { return st::aboutWidth - 6 * st::aboutSkip; }

int VoipInCallBox::iconHeight() const {
    const QPixmap *icon = App::mainOrvoSecurityIcon();
    return (icon && !icon->isNull()) ? int(icon->height() / cRetinaFactor()) : 0;
}

int VoipInCallBox::calcHeight() const {
    const int s = st::aboutSkip;
    int height = 3 * s;
    height += iconHeight() + s;
    height += _title->height() + 2 * s;
    height += _participantsText.countHeight(participantsWidth()) + 2 * s;
    height += _status->height() + 2 * s;
    height += _cancel->height() + 3 * s;
    return height;
}

QString VoipInCallBox::statusText() const {
    switch (_state) {
    case CallInitial:
        if (_incoming)
            return lang(_conference ? lng_voip_status_incoming_conference
                                    : lng_voip_status_incoming_call);
        return lang(_conference ? lng_voip_status_conference_calling : lng_voip_status_calling);
    case CallCancelled: return lang(lng_voip_status_cancel);
    case CallTimedOut:
    case CallFailed: return lang(lng_voip_status_connect_failed);
    case CallSettingUpMedia: return lang(lng_voip_status_setup_media);
    case CallInProgress:
        return lang(_conference ? lng_voip_status_in_conference_call : lng_voip_status_in_call);
    case CallEnded:
        return lang(_conference ? lng_voip_status_conference_end : lng_voip_status_call_end);
    case CallNoMediaDevice: return lang(lng_voip_status_no_media_device);
    case CallJoiningRoom:
        return lang(_conference ? lng_voip_status_joining_room_conference
                                : lng_voip_status_joining_room);
    case CallJoinedRoom:
        return lang(_conference ? lng_voip_status_joined_room_conference
                                : lng_voip_status_joined_room);
    case CallJoinRoomFailed:
        return lang(_conference ? lng_voip_status_join_room_failed_conference
                                : lng_voip_status_join_room_failed);
    }
    return QString();
}

void VoipInCallBox::updateState(CallState state) {
    hideAll();
    _state = state;
    _status->setText(statusText());
    showAll();
    resizeEvent(nullptr);
    update();
}

void VoipInCallBox::onCancel() {
    updateState(CallCancelled);
    callBoxHost()->clearIncomingCall();
}

void VoipInCallBox::onAccept() { callBoxHost()->clearIncomingCall(); }

void VoipInCallBox::onReject() {
    onClose();
    callBoxHost()->clearIncomingCall();
}

void VoipInCallBox::onStop() {
    updateState(CallEnded);
    callBoxHost()->clearIncomingCall();
}

void VoipInCallBox::onHideBox() { callBoxHost()->takeAwayLayer(this); }

void VoipInCallBox::onVideoReady(QString) {
    LOG_I(QStringLiteral("sip stack notify video ready."));
    updateState(CallSettingUpMedia);
    updateState(CallInProgress);
}

void VoipInCallBox::onCallEnd(QString, bool) { onClose(); }

void VoipInCallBox::onCallTimeout(QString, bool) {
    LOG_I(QStringLiteral("sip stack notify call timeout."));
    updateState(CallTimedOut);
    QTimer::singleShot(kTimeoutCloseMs, this, &VoipInCallBox::onReject);
}

void VoipInCallBox::onCallFailed(QString, bool) {
    LOG_I(QStringLiteral("sip stack notify call failed."));
    updateState(CallFailed);
    QTimer::singleShot(kFailureCloseMs, this, &VoipInCallBox::onReject);
}

void VoipInCallBox::onCallCancel(QString, bool) {
    LOG_I(QStringLiteral("sip stack notify call cancelled."));
    updateState(CallCancelled);
    QTimer::singleShot(kFailureCloseMs, this, &VoipInCallBox::onReject);
}

void VoipInCallBox::onCallBoxClosed() {
    // A key pressed while it fades out emits closed() again.
    if (std::exchange(_closedOnce, true)) return;
    callBoxHost()->destoryVideoConference(this);
    callBoxHost()->clearIncomingCall();
    // Taken off the layer, the box is its own owner; on the layer, the layer deletes it.
    if (isHidden() && !parentWidget()) deleteLater();
}

void VoipInCallBox::keyPressEvent(QKeyEvent *e) {
    // On to the layer, which keeps a held box open on Escape.
    QWidget::keyPressEvent(e);
}

void VoipInCallBox::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (paint(p)) return;
    const int s = st::aboutSkip;
    const QPixmap *icon = App::mainOrvoSecurityIcon();
    if (icon && !icon->isNull())
        p.drawPixmap((width() - int(icon->width() / cRetinaFactor())) / 2, 3 * s, *icon);
    p.setPen(st::gray);
    const int top = 3 * s + iconHeight() + s + _title->height() + 2 * s;
    const int natural = _participantsText.maxWidth();
    const int x = natural > participantsWidth() ? 3 * s : (width() - natural) / 2;
    _participantsText.drawLeft(p, x, top, st::aboutWidth - 4 * s, width(), style::al_left);
}

void VoipInCallBox::resizeEvent(QResizeEvent *e) {
    const int s = st::aboutSkip;
    const int w = width();
    int y = 3 * s + iconHeight() + s;
    _title->move((w - _title->width()) / 2, y);
    y += _title->height() + 2 * s;
    y += _participantsText.countHeight(participantsWidth()) + 2 * s;
    _status->move((w - _status->width()) / 2, y);
    y += _status->height() + 2 * s;
    _cancel->move((w - _cancel->width()) / 2, y);
    _end->move((w - _end->width()) / 2, y);
    _accept->move((w - _accept->width() - _reject->width() - s) / 2, y);
    _reject->move(_accept->x() + _accept->width() + s, y);
    _hideBox->move(w - s - _hideBox->width(), height() - s - _hideBox->height());
    _showWindow->move(_hideBox->x() - s - _showWindow->width(), _hideBox->y());
    if (e) AbstractBox::resizeEvent(e);
}

void VoipInCallBox::hideAll() {
    for (QWidget *child :
         std::initializer_list<QWidget *>{_title, _status, _subjectLink, _participantsLink, _cancel,
                                          _accept, _reject, _end, _showWindow, _hideBox})
        child->hide();
    AbstractBox::hideAll();
}

void VoipInCallBox::showAll() {
    AbstractBox::showAll();
    _title->show();
    _status->show();
    _subjectLink->hide();
    _participantsLink->hide();
    const bool initial = (_state == CallInitial);
    _accept->setVisible(initial && _incoming);
    _reject->setVisible(initial && _incoming);
    _cancel->setVisible(initial && !_incoming);
    _end->setVisible(_state == CallInProgress);
    const bool running = (_state == CallInProgress || _state == CallJoinedRoom);
    _showWindow->setVisible(running);
    _hideBox->setVisible(running);
}
