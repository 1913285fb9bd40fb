#include "boxes/GroupTaskFormFrame.h"

#include "app/AppResources.h"
#include "boxes/CreateVoteWidget.h"
#include "boxes/GroupTaskBox.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"
#include "ui/widgets/filedialog.h"
#include "ui/widgets/flatbutton.h"
#include "ui/widgets/scrollarea.h"

#include <QFileInfo>
#include <QLabel>
#include <QPaintEvent>

namespace {

constexpr int kFormErrorShownMs = 3000;

} // namespace

QLabel *GroupTaskFormFrame::newSendingLabel(QWidget *parent) {
    auto *label = new QLabel(lang(lng_intro_sign_up_phone_code_sending), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(14);
    label->setFont(font);
    QPalette green = label->palette();
    green.setColor(QPalette::WindowText, st::lightGreen->color);
    label->setPalette(green);
    label->adjustSize();
    label->hide();
    return label;
}

GroupTaskFormFrame::GroupTaskFormFrame(GroupTaskBox *window, const QString &title, int errorWidth)
    : GroupTaskCreateForm(window),
      _window(window),
      _title(new QLabel(title, this)),
      _close(new ImageButton(this, *App::titleCloseIcon())),
      _scroll(new ScrollArea(this, st::scrollDef, true)),
      _line(new PlainShadow(this, st::shadowColor)),
      _error(new QLabel(this)),
      _submit(new BoxButton(this, lang(lng_box_ok), st::attentionBoxButton)),
      _cancel(new BoxButton(this, lang(lng_cancel), st::cancelBoxButton)) {
    _title->setTextFormat(Qt::PlainText);
    _title->adjustSize();
    QPalette white = _title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    _title->setPalette(white);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _error->setTextFormat(Qt::PlainText);
    QPalette red = _error->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    _error->setPalette(red);
    _error->setMaximumWidth(errorWidth);
    _error->hide();
    _errorTimer.setSingleShot(true);
    _errorTimer.setInterval(kFormErrorShownMs);
    connect(&_errorTimer, &QTimer::timeout, this, &GroupTaskFormFrame::hideError);
}

void GroupTaskFormFrame::setContent(QWidget *content) { _scroll->setWidget(content); }

QString GroupTaskFormFrame::groupName() const { return _window->groupName(); }

void GroupTaskFormFrame::raiseUp() { _window->raiseUp(); }

void GroupTaskFormFrame::showError(const QString &text) {
    _error->setText(text);
    _error->adjustSize();
    placeError();
    _error->show();
    _errorTimer.start();
}

void GroupTaskFormFrame::hideError() { _error->hide(); }

void GroupTaskFormFrame::placeError() {
    const int barTop = _line->y() + _line->height();
    _error->move(st::boxButtonPadding.left(), barTop + (height() - barTop - _error->height()) / 2);
}

int GroupTaskFormFrame::layoutFrame(int scrollLeft, int scrollTop, int scrollRight) {
    _close->move(width() - int(st::sysBtnDelta) - _close->width(),
                 (int(st::titleHeight) - _close->height()) / 2);
    _title->move(st::titleIconPos);
    const QMargins &pad = st::boxButtonPadding;
    const int bar = _submit->height() + pad.top() + pad.bottom();
    _line->setGeometry(0, height() - bar, width(), int(st::lineWidth));
    _cancel->move(width() - pad.right() - _cancel->width(),
                  height() - pad.bottom() - _cancel->height());
    _submit->move(_cancel->x() - int(st::boxScrollSkip) - _submit->width(), _cancel->y());
    _scroll->setGeometry(scrollLeft, scrollTop, width() - scrollLeft - scrollRight,
                         height() - scrollTop - bar);
    return bar;
}

bool GroupTaskFormFrame::groupRefuses(const Refusals &texts) {
    Xmpp::Peers *peers = Xmpp::peerData();
    Xmpp::Group *group = peers ? peers->group(groupName()) : nullptr;
    if (!group) return true;
    const QString self = Xmpp::selfName();
    if (group->forbiddenState() && group->owner() != self && !group->managers().contains(self)) {
        showError(texts.silent);
        return true;
    }
    if (group->voiceState()) {
        showError(texts.voiceOnly);
        return true;
    }
    if (!cSecurityMode()) {
        showError(texts.plainMode);
        return true;
    }
    return false;
}

QString GroupTaskFormFrame::pickUploadPath(QWidget *window) {
    QString path;
    QByteArray content;
    const bool picked = filedialogGetOpenFile(path, content, lang(lng_choose_files),
                                              CreateVoteWidgetInner::fileFilter(), window);
    if (!picked || path.isEmpty() || !QFileInfo(path).isFile()) return QString();
    return path;
}

bool GroupTaskFormFrame::dropUpload(QList<CreateUploadFileWidget *> &uploads,
                                    CreateUploadFileWidget *row) {
    if (!row || !uploads.contains(row)) return false;
    row->cancel();
    uploads.removeAll(row);
    row->hide();
    row->deleteLater();
    return true;
}

QString GroupTaskFormFrame::uploadProblem(const QList<CreateUploadFileWidget *> &uploads,
                                          const std::function<QString(const QString &)> &notReady,
                                          const std::function<QString(const QString &)> &failed) {
    for (const CreateUploadFileWidget *row : uploads) {
        const CreateUploadFileWidget::CreateUploadFileKeys keys = row->keys();
        if (keys.state == 0) return notReady(keys.name);
        if (keys.state == -1) return failed(keys.name);
    }
    return QString();
}

QList<CreateUploadFileWidget::CreateUploadFileKeys>
GroupTaskFormFrame::readyUploads(const QList<CreateUploadFileWidget *> &uploads) {
    QList<CreateUploadFileWidget::CreateUploadFileKeys> out;
    for (const CreateUploadFileWidget *row : uploads) {
        const auto keys = row->keys();
        if (!keys.url.isEmpty() && !keys.name.isEmpty()) out.append(keys);
    }
    return out;
}

QList<GroupTaskCreateForm::UploadKey>
GroupTaskFormFrame::windowKeys(const QList<CreateUploadFileWidget::CreateUploadFileKeys> &keys) {
    QList<UploadKey> out;
    for (const auto &one : keys) out.append({one.path, one.url});
    return out;
}

void GroupTaskFormFrame::paintEvent(QPaintEvent *) {
    Painter p(this);
    p.fillRect(0, 0, width(), int(st::titleHeight), st::titleSecBG->brush);
    p.fillRect(0, int(st::titleHeight), width(), height() - int(st::titleHeight), Qt::white);
    p.setPen(st::shadowColor->pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width() - 1, height() - 1);
}
