#include "chat/QuickMemberInfo.h"

#include "app/AppResources.h"
#include "app/GenderIcon.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/settings.h"
#include "lang/lang.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"
#include "ui/widgets/boxshadow.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

int skip() { return int(st::groupMemberQuickInfoSkip); }
int cardWidth() { return int(st::groupMemberQuickInfoWidth); }
int cardHeight() { return int(st::groupMemberQuickInfoHeight); }
int avatarSize() { return int(st::groupMemberQuickInfoAvatarSize); }
int rowGap() { return cRetina() ? skip() : 2 * skip(); }

QLabel *plainLabel(QWidget *parent, int maxWidth = -1) {
    auto *label = new QLabel(parent);
    // Other users' texts: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(st::msgServiceFont->qfont);
    if (maxWidth > 0) label->setMaximumWidth(convertScale(maxWidth));
    return label;
}

QLabel *caption(QWidget *parent, const QString &text) {
    QLabel *label = plainLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, st::contactsStatusFg->color);
    label->setPalette(palette);
    label->setText(text + QLatin1Char(':'));
    label->adjustSize();
    return label;
}

} // namespace

QuickMemberInfo::QuickMemberInfo(QWidget *parent)
    : TWidget(nullptr),
      _nameLabel(plainLabel(this, 100)),
      _genderLabel(plainLabel(this)),
      _aliasCaption(caption(this, lang(lng_set_alias_title))),
      _aliasLabel(plainLabel(this, 80)),
      _signatureCaption(caption(this, lang(lng_profile_signature_section))),
      _signatureLabel(plainLabel(this, 80)),
      _separator(new PlainShadow(this, st::shadowColor)),
      _fade(this, this, [this](bool shown) { shown ? showAll() : hideAll(); }) {
    Q_UNUSED(parent);
    // chosen(PeerName) can be queued and watched by name.
    static const int peerNameType = qRegisterMetaType<PeerName>("PeerName");
    Q_UNUSED(peerNameType);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(cardWidth(), cardHeight());

    const int left = int(st::groupMemberQuickInfoMarginLeft);
    const int nameTop = int(st::groupMemberQuickInfoMarginTop) + avatarSize() + skip();
    _nameLabel->move(left, nameTop);
    _nameLabel->setText(QStringLiteral("X"));
    _nameLabel->adjustSize();
    _aliasCaption->move(left, nameTop + _nameLabel->height() + rowGap());
    _aliasLabel->move(_aliasCaption->x() + _aliasCaption->width() + skip(), _aliasCaption->y());
    _signatureCaption->move(left, _aliasCaption->y() + _aliasCaption->height() + rowGap());
    _signatureLabel->move(_signatureCaption->x() + _signatureCaption->width() + skip(),
                          _signatureCaption->y());

    _actionRect = QRect(convertScale(10), cardHeight() - convertScale(24) - 1,
                        cardWidth() - convertScale(20), convertScale(24));
    _separator->setGeometry(0, _actionRect.y() - skip(), cardWidth(), int(st::lineWidth));

    if (TWindow *window = App::wnd()) {
        connect(window, &TWindow::imageLoaded, this, [this] { update(); });
    }
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::newPeerAdded, this,
                &QuickMemberInfo::onNewContactAdded);
    }
    hide();
}

void QuickMemberInfo::layoutNameRow() {
    _nameLabel->adjustSize();
    // The sign and its gap count only when there is a sign.
    const int iconWidth = _genderIcon ? _genderLabel->width() + skip() : 0;
    const int nameTop = int(st::groupMemberQuickInfoMarginTop) + avatarSize() + skip();
    _nameLabel->move((cardWidth() - _nameLabel->width() - iconWidth) / 2, nameTop);
    _genderLabel->move(_nameLabel->x() + _nameLabel->width() + skip(), nameTop);
}

void QuickMemberInfo::resetMember(const GroupMemberInner::memberInfo *member) {
    if (!member) return;
    _member = member->name;
    _self = (_member == Xmpp::selfName());
    _awaitingContact = false;

    // An unknown gender shows no sign: the label is empty and takes no room beside the name.
    _genderIcon = App::genderIcon(member->gender);
    if (_genderIcon) {
        _genderLabel->setPixmap(*_genderIcon);
        _genderLabel->adjustSize();
    } else {
        _genderLabel->clear();
        _genderLabel->resize(0, 0);
    }

    _nameLabel->setText(member->nickname);
    layoutNameRow();

    _aliasLabel->setText(member->alias);
    _aliasLabel->adjustSize();
    _signatureLabel->setText(member->signature);
    _signatureLabel->adjustSize();

    if (_self) {
        _actionText = lang(lng_menu_settings);
    } else if (member->contactFlag || Xmpp::server().dynamicFunctionInfo.autoAddFriend) {
        _actionText = lang(lng_profile_send_message);
    } else {
        _actionText = lang(lng_profile_add_to_contacts);
    }
    _avatar = member->avatar;
    if (isVisible() && !animating()) showAll();
    update();
}

void QuickMemberInfo::showAll() {
    _nameLabel->show();
    _genderLabel->show();
    _aliasCaption->setVisible(!_self);
    _aliasLabel->setVisible(!_self);
    _signatureCaption->show();
    _signatureLabel->show();
    _separator->show();
}

void QuickMemberInfo::hideAll() {
    _nameLabel->hide();
    _genderLabel->hide();
    _aliasCaption->hide();
    _aliasLabel->hide();
    _signatureCaption->hide();
    _signatureLabel->hide();
    _separator->hide();
}

void QuickMemberInfo::showStart() {
    if (_fade.shownFully()) return;
    _fade.start(false);
    show();
}

void QuickMemberInfo::hideStart() {
    if (_fade.hiding()) return;
    _fade.start(true);
}

void QuickMemberInfo::showFinish() { showAll(); }

void QuickMemberInfo::hideFinish() {
    hide();
    _fade.clearHiding();
}

void QuickMemberInfo::fastHide() {
    _fade.stop();
    hideFinish();
}

bool QuickMemberInfo::animStep(double ms) {
    const bool goOn = _fade.step(ms);
    if (!goOn) {
        if (_fade.hiding()) {
            hideFinish();
        } else {
            showFinish();
        }
    }
    update();
    return goOn;
}

void QuickMemberInfo::paintEvent(QPaintEvent *) {
    Painter p(this);
    if (_fade.paint(p)) return;
    p.fillRect(rect(), st::white->brush);
    p.setPen(st::shadowColor->pen);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const int s = avatarSize();
    const QPoint at((cardWidth() - s) / 2, int(st::groupMemberQuickInfoMarginTop));
    Xmpp::PeerImagePtr avatar = _avatar;
    if (avatar && (avatar->isNull() || !avatar->loaded())) {
        if (!avatar->isNull()) avatar->load();
        avatar.reset();
    }
    if (!avatar) {
        Xmpp::PeerEnvironment *environment = Xmpp::peerEnvironment();
        avatar = environment ? environment->userDefAvatar(0) : Xmpp::PeerImagePtr();
    }
    if (avatar) p.drawPixmap(at, avatar->pixCircled(s, s));

    p.setFont(st::msgServiceFont);
    p.setPen(st::msgOutDateColor);
    const QString text =
        st::msgServiceFont->elided(_actionText, _actionRect.width(), Qt::ElideRight);
    p.drawText(_actionRect, Qt::AlignCenter, text);
}

void QuickMemberInfo::enterEvent(QEvent *e) {
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void QuickMemberInfo::leaveEvent(QEvent *e) {
    if (cursor().shape() != Qt::ArrowCursor) setCursor(Qt::ArrowCursor);
    setMouseTracking(false);
    TWidget::leaveEvent(e);
}

void QuickMemberInfo::checkCursor(QPoint pos) {
    const Qt::CursorShape shape =
        _actionRect.contains(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
}

void QuickMemberInfo::mouseMoveEvent(QMouseEvent *e) { checkCursor(e->pos()); }

void QuickMemberInfo::mousePressEvent(QMouseEvent *e) {
    checkCursor(e->pos());
    // A press anywhere off the card only fades it: the popup keeps it from what is below.
    if (!rect().contains(e->pos())) {
        hideStart();
        return;
    }
    if (_actionRect.contains(e->pos())) act();
}

void QuickMemberInfo::act() {
    if (_self || Xmpp::peerData()->isContact(_member)) {
        emit chosen(_member);
        hideStart();
    } else if (Xmpp::server().dynamicFunctionInfo.autoAddFriend) {
        _awaitingContact = true;
        if (Xmpp::XmppManager *manager = Xmpp::manager()) manager->autoSubscribeUser(_member);
    } else {
        emit chosen(_member);
        hideStart();
    }
}

void QuickMemberInfo::onNewContactAdded(QString name) {
    if (name != _member || !_awaitingContact) return;
    _awaitingContact = false;
    emit chosen(_member);
    hideStart();
}
