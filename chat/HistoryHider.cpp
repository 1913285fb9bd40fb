#include "chat/HistoryHider.h"

#include "app/AppCorners.h"
#include "app/appaccessors.h"
#include "app/title.h"
#include "app/window.h"
#include "chat/HistoryHiderHost.h"
#include "core/settings.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/flatbutton.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

constexpr double kFadeMs = 200.;

TitleWidget *titleWidget() {
    TWindow *window = App::wnd();
    return window ? qobject_cast<TitleWidget *>(window->getTitle()) : nullptr;
}

// The name a question shows: the last part of the path, long ones cut to seven characters and
// an ellipsis, ten in all.
QString shownFileName(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    return name.size() > 10 ? name.left(7) + QStringLiteral("...") : name;
}

QString filesQuestion(const QStringList &paths, const QString &recipient) {
    if (paths.size() == 1) {
        return lng_forward_send_file_confirm(lt_name, shownFileName(paths.front()), lt_recipient,
                                             recipient);
    }
    return lng_forward_send_files_confirm(lt_recipient, recipient);
}

} // namespace

HistoryHider::HistoryHider(HistoryHiderHost *parent, bool forwardSelected)
    : TWidget(parent->hiderParent()),
      _host(parent),
      _forwardSelected(forwardSelected),
      _shadow(st::boxShadow) {
    init();
}

HistoryHider::HistoryHider(HistoryHiderHost *parent, Xmpp::Peer *contact)
    : TWidget(parent->hiderParent()),
      _host(parent),
      _sharedContact(contact),
      _shadow(st::boxShadow) {
    init();
}

HistoryHider::HistoryHider(HistoryHiderHost *parent)
    : TWidget(parent->hiderParent()), _host(parent), _sendPath(true), _shadow(st::boxShadow) {
    init();
}

HistoryHider::HistoryHider(HistoryHiderHost *parent, const QString &link, const QString &text)
    : TWidget(parent->hiderParent()),
      _host(parent),
      _link(link),
      _linkText(text),
      _shadow(st::boxShadow) {
    init();
}

HistoryHider::HistoryHider(HistoryHiderHost *parent, QString articleContent)
    : TWidget(parent->hiderParent()),
      _host(parent),
      _articleContent(std::move(articleContent)),
      _shadow(st::boxShadow) {
    init();
}

HistoryHider::HistoryHider(HistoryHiderHost *parent, QStringList files)
    : TWidget(parent->hiderParent()),
      _host(parent),
      _sendFiles(true),
      _files(std::move(files)),
      _shadow(st::boxShadow) {
    init();
}

void HistoryHider::init() {
    _send = new BoxButton(this, lang(lng_forward_send), st::defaultBoxButton);
    _cancel = new BoxButton(this, lang(lng_cancel), st::cancelBoxButton);
    connect(_send, &Button::clicked, this, &HistoryHider::forward);
    connect(_cancel, &Button::clicked, this, &HistoryHider::startHide);
    // A click on the darkened title bar closes the chooser too.
    if (TitleWidget *title = titleWidget()) {
        connect(title, &TitleWidget::hiderClicked, this, &HistoryHider::startHide);
    }
    _chooseWidth = st::forwardFont->width(lang(lng_forward_choose));
    resizeEvent(nullptr);
    anim::start(this);
}

HistoryHider::~HistoryHider() {
    // The files were offered once; they are not offered again.
    if (_sendPath) cSetSendPaths(QStringList());
    setHideLevel(0.);
    _host->noHider(this);
}

void HistoryHider::setHideLevel(double level) {
    if (TitleWidget *title = titleWidget()) title->setHideLevel(level);
}

bool HistoryHider::withConfirm() const {
    return _sharedContact || _sendPath || _sendFiles || validString(_articleContent);
}

bool HistoryHider::animStep(double ms) {
    const double dt = ms / kFadeMs;
    bool running = true;
    if (dt >= 1) {
        _opacity.finish();
        if (_hiding) QTimer::singleShot(0, this, &QObject::deleteLater);
        running = false;
    } else {
        _opacity.update(dt, anim::linear);
    }
    setHideLevel(_opacity.current());
    update();
    return running;
}

void HistoryHider::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (!_hiding || !_cacheForAnim.isNull() || !_offered) {
        p.setOpacity(_opacity.current() * st::layerAlpha);
        p.fillRect(rect(), st::layerBg->brush);
    }
    p.setOpacity(_opacity.current());
    if (!_cacheForAnim.isNull() && _offered) {
        p.drawPixmap(_box.topLeft(), _cacheForAnim);
        return;
    }
    p.setFont(st::forwardFont);
    if (_offered) {
        _shadow.paint(p, _box, int(st::boxShadowShift),
                      BoxShadow::Left | BoxShadow::Top | BoxShadow::Right | BoxShadow::Bottom);
        p.fillRect(_box, st::boxBg->brush);
        p.setPen(st::black->pen);
        _toText.drawElided(p, _box.left() + st::boxPadding.left(),
                           _box.top() + st::boxPadding.top(), _toTextWidth + 2, 1, style::al_left);
    } else {
        const int w = st::forwardMargins.left() + _chooseWidth + st::forwardMargins.right();
        const int h =
            st::forwardMargins.top() + st::forwardFont->height + st::forwardMargins.bottom();
        App::roundRect(p, (width() - w) / 2, (height() - h) / 2, w, h, st::forwardBg,
                       App::ForwardBgCorners);
        p.setPen(st::white->pen);
        p.drawText(_box, lang(lng_forward_choose), QTextOption(style::al_center));
    }
}

void HistoryHider::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        if (_offered) {
            _offered = nullptr;
            resizeEvent(nullptr);
            update();
            _host->dialogsActivate();
        } else {
            startHide();
        }
    } else if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        if (_offered) forward();
    } else {
        e->ignore();
    }
}

void HistoryHider::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && !_box.contains(e->pos())) startHide();
}

void HistoryHider::startHide() {
    if (_hiding) return;
    _hiding = true;
    if (!cWideMode()) {
        QTimer::singleShot(0, this, &QObject::deleteLater);
        return;
    }
    if (_offered) _cacheForAnim = myGrab(this, _box);
    _opacity.start(0.);
    _send->hide();
    _cancel->hide();
    anim::start(this);
}

void HistoryHider::forwardDone() { startHide(); }

void HistoryHider::forward() {
    if (!_hiding && _offered) {
        const QString name = _offered->name();
        if (_sharedContact) {
            _host->onShareContact(name, _sharedContact);
        } else if (validString(_articleContent)) {
            _host->onShareArticle(name);
        } else if (_sendPath) {
            _host->onSendPaths(name);
        } else if (!_link.isEmpty()) {
            _host->onShareUrl(name, _link, _linkText);
        } else if (_sendFiles) {
            _host->onSendFiles(name, _files);
        } else {
            _host->onForward(name,
                             _forwardSelected ? ForwardSelectedMessages : ForwardContextMessage);
        }
    }
    emit forwarded();
}

void HistoryHider::refresh() {
    resizeEvent(nullptr);
    update();
    setFocus();
}

bool HistoryHider::refuse(const QString &text) {
    _offered = nullptr;
    refresh();
    if (TWindow *window = App::wnd()) {
        window->showLayer(new InformBox(text, QString(), st::defaultBoxButton));
    }
    return false;
}

bool HistoryHider::offerPeer(const QString &peerName) {
    Xmpp::Peer *peer = peerName.isEmpty() ? nullptr : Xmpp::peerData()->peer(peerName);
    if (!peer) {
        // Withdrawn, or a name the registry does not know: back to the prompt.
        _offered = nullptr;
        _toText.setText(st::boxTextFont, QString(), _defaultOptions);
        _toTextWidth = 0;
        refresh();
        return false;
    }
    _offered = peer;
    const QString name = peer->displayName();
    const QString recipient = peer->isUser() ? name : QChar(0x00AB) + name + QChar(0x00BB);

    QString question;
    if (_sharedContact) {
        if (peer->isUser()) {
            if (peer->isCustomerServer()) {
                return refuse(lang(lng_attach_card_not_send_to_orvo_pondra));
            } else if (peer->isSelf()) {
                question = lang(lng_forward_card_to_orvo_cloud);
            } else {
                question = lng_forward_card_to_friend(lt_recipient, recipient);
            }
        } else if (peer->isBot()) {
            return refuse(lang(lng_bot_not_support_send_card));
        } else if (peer->isChannel()) {
            return refuse(lang(lng_channel_not_support_send_card));
        } else {
            question = lng_forward_card_to_group(lt_recipient, recipient);
        }
    } else if (validString(_articleContent)) {
        if (peer->isCustomerServer()) {
            return refuse(lang(lng_channel_cant_share_to_customer_server));
        } else if (peer->isBot()) {
            return refuse(lang(lng_channel_cant_share_to_bot));
        } else if (peer->isChannel()) {
            return refuse(lang(lng_channel_cant_share_to_channel));
        } else if (peer->isSelf()) {
            question = lang(lng_channel_share_to_orvo_cloud);
        } else if (peer->isUser()) {
            question = lng_channel_share_to_friend(lt_recipient, name);
        } else {
            question = lng_channel_share_to_group(lt_recipient, name);
        }
    } else if (_sendPath) {
        question = filesQuestion(cSendPaths(), recipient);
    } else if (_sendFiles) {
        question = filesQuestion(_files, recipient);
    } else if (!_link.isEmpty()) {
        _offered = nullptr;
        refresh();
        if (_host->onShareUrl(peer->name(), _link, _linkText)) startHide();
        return false;
    } else {
        _offered = nullptr;
        refresh();
        if (_host->onForward(peer->name(),
                             _forwardSelected ? ForwardSelectedMessages : ForwardContextMessage)) {
            startHide();
        }
        return false;
    }

    _toText.setText(st::boxTextFont, question, _textNameOptions);
    _toTextWidth = qMin(_toText.maxWidth(),
                        _box.width() - st::boxPadding.left() - st::boxButtonPadding.right());
    refresh();
    return true;
}

QString HistoryHider::offeredText() const { return _toText.original(); }

void HistoryHider::resizeEvent(QResizeEvent *) {
    int h;
    if (_offered) {
        h = st::boxTextFont->height + st::boxButtonPadding.top() + _send->height() +
            st::boxButtonPadding.bottom() + st::boxPadding.top() + st::boxPadding.bottom();
        _send->setVisible(!_hiding);
        _cancel->setVisible(!_hiding);
    } else {
        h = st::forwardFont->height + st::boxPadding.top() + st::boxPadding.bottom();
        _send->hide();
        _cancel->hide();
    }
    _box = QRect((width() - st::boxWidth) / 2, (height() - h) / 2, st::boxWidth, h);
    const int top = _box.top() + h - st::boxButtonPadding.bottom() - _send->height();
    _send->moveToRight(width() - _box.right() - 1 + st::boxButtonPadding.right(), top, width());
    _cancel->moveToRight(width() - _box.right() - 1 + st::boxButtonPadding.right() +
                             _send->width() + st::boxButtonPadding.left(),
                         top, width());
}
