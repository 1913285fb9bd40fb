/*
 * Lays out the column of a profile page, paints its header, fades the photo placeholder under the
 * mouse and runs the actions the pages share. updateColumn sets the left edge and width from which
 * the photo square, the name and the section titles take their places, so it must run before
 * painting and hit tests. Mouse events go through updatePhotoHover, which starts the fade that
 * animStep_photo advances. Actions find the peer by its stored name when they run, and the answer
 * to a notifications change is matched by that same name.
 */
#include "main/profile/profileinnerbase.h"

#include "app/AppResources.h"
#include "app/appaccessors.h"
#include "app/window.h"
#include "core/logs.h"
#include "lang/lang.h"
#include "main/mainshell.h"
#include "main/mainwidget.h"
#include "main/profile/profilewidget.h"
#include "session/login/XmppManager.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"
#include "ui/text/textlinks.h"
#include "ui/widgets/button.h"
#include "ui/widgets/flatcheckbox.h"
#include "ui/widgets/scrollarea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

ProfileInnerBase::ProfileInnerBase(ProfileWidget *profile, ScrollArea *scroll,
                                   const QString &peerName)
    : TWidget(profile),
      _profile(profile),
      _scroll(scroll),
      _peerName(peerName),
      _a_photo(animFunc(this, &ProfileInnerBase::animStep_photo)) {
    // A page made while there is no manager is not connected later, so it hears no push state
    // results.
    if (Xmpp::XmppManager *manager = Xmpp::manager()) {
        connect(manager, &Xmpp::XmppManager::setPushStateResult, this,
                &ProfileInnerBase::onPushStateResult);
    }
}

ProfileInnerBase::~ProfileInnerBase() = default;

// The frame pointer turns null once the frame is deleted, so callers have to test the result.
MainWidget *ProfileInnerBase::content() const { return _profile ? _profile->content() : nullptr; }

void ProfileInnerBase::allowDecreaseHeight(int decreaseBy) {
    if (decreaseBy <= 0 || _heightReserve <= 0) return;
    // The reserve stops at zero: with 30 left, a request for 50 takes 30. Requests of zero or
    // less, or with no reserve left, do not reach showAll.
    _heightReserve -= qMin(decreaseBy, _heightReserve);
    showAll();
}

void ProfileInnerBase::saveError(const QString &text) {
    _errorText = text;
    refresh();
}

void ProfileInnerBase::refresh() {
    // The handler is called directly with a null event, so a page's resizeEvent must not read its
    // argument. Layout comes first so that showAll and the repaint work with the new positions.
    resizeEvent(nullptr);
    showAll();
    update();
}

void ProfileInnerBase::updateColumn() {
    const QMargins &padding = st::profilePadding;
    // The column is capped and then centred in the whole page. If the side paddings were 20 each
    // and the cap 400, a page 1000 wide would get a column of 400 starting at 300.
    _width = qMin(width() - padding.left() - padding.right(), int(st::profileMaxWidth));
    _left = (width() - _width) / 2;
}

int ProfileInnerBase::nameLeft() const {
    return _left + int(st::profilePhotoSize) + int(st::profileNameLeft);
}

QRect ProfileInnerBase::photoRect() const {
    const QMargins &padding = st::profilePadding;
    const int size = int(st::setPhotoSize);
    return QRect(_left, padding.top(), size, size);
}

void ProfileInnerBase::paintHeader(Painter &p, Text &name) {
    const QMargins &padding = st::profilePadding;
    const int top = padding.top();
    const int size = int(st::profilePhotoSize);
    Xmpp::Peer *shown = peer();
    Xmpp::PeerImage *photo = shown ? shown->photo() : nullptr;
    // The photo needs both a link and an image that is not null; otherwise the placeholder is
    // drawn. Painting itself asks for an image that is not loaded yet, so a later repaint is
    // needed to show it.
    if (_photoLink && photo && !photo->isNull()) {
        if (!photo->loaded()) photo->load();
        p.drawPixmap(_left, top, photo->pixCircled(size, size));
    } else {
        const QRect square(_left, top, size, size);
        const double over = _photoOver.current();
        // At 0 only the plain placeholder is drawn, at 1 only the hover one. In between, say at
        // 0.3, the plain one is drawn in full and the hover one over it at 30 percent. The opacity
        // must return to 1 because the name is drawn next with the same painter.
        if (over < 1) p.drawPixmap(square, App::sprite(), st::setPhotoImg);
        if (over > 0) {
            p.setOpacity(over);
            p.drawPixmap(square, App::sprite(), st::setOverPhotoImg);
            p.setOpacity(1);
        }
    }
    p.setPen(st::black->pen);
    const int left = nameLeft();
    name.draw(p, left, top + int(st::setNameTop), left);
}

bool ProfileInnerBase::paintCovered(QPaintEvent *e) const {
    TWindow *window = App::wnd();
    return window && window->contentOverlapped(const_cast<ProfileInnerBase *>(this), e->region());
}

void ProfileInnerBase::paintSectionHeader(QPainter &p, int &y, const QString &title) const {
    p.setFont(st::profileHeaderFont->qfont);
    p.setPen(st::profileHeaderColor->pen);
    // drawText takes the baseline, so the ascent is added to turn the top of the title into it.
    p.drawText(_left + int(st::profileHeaderLeft),
               y + int(st::profileHeaderTop) + st::profileHeaderFont->ascent, title);
    y += int(st::profileHeaderSkip);
}

// ---- the photo's hover fade and the cursor ----

void ProfileInnerBase::updatePhotoHover(const QPoint &pos) {
    const bool over = photoRect().contains(pos);
    // The fade starts only when the pointer crosses the photo's edge; starting it on each move
    // would keep restarting it. With a photo link set, the crossing is recorded but no fade runs.
    if (over != _overPhoto) {
        _overPhoto = over;
        if (!_photoLink) {
            _photoOver.start(over ? 1 : 0);
            _a_photo.start();
        }
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Without a photo link the hand appears only over a text link, and only on a page with a peer
    // name. With one, the photo itself also counts as clickable.
    if (!_photoLink) {
        if (!_peerName.isEmpty() && textlnkOver()) shape = Qt::PointingHandCursor;
    } else if (_overPhoto || textlnkOver()) {
        shape = Qt::PointingHandCursor;
    }
    if (cursor().shape() != shape) setCursor(shape);
}

bool ProfileInnerBase::animStep_photo(double ms) {
    // Progress below 1 means the fade goes on, and the return value reports that. Only the photo
    // square is repainted at each step.
    const double dt = anim::progress(ms, st::setPhotoDuration);
    const bool running = dt < 1;
    if (running) {
        _photoOver.update(dt, anim::linear);
    } else {
        _photoOver.finish();
    }
    update(photoRect());
    return running;
}

void ProfileInnerBase::mouseMoveEvent(QMouseEvent *e) { updatePhotoHover(e->pos()); }

void ProfileInnerBase::mousePressEvent(QMouseEvent *e) { updatePhotoHover(e->pos()); }

void ProfileInnerBase::mouseReleaseEvent(QMouseEvent *e) {
    updatePhotoHover(e->pos());
    // The link is given the mouse button, so what a left or right click does is decided there.
    if (_photoLink && photoRect().contains(e->pos())) _photoLink->onClick(e->button());
    update();
}

void ProfileInnerBase::enterEvent(QEvent *e) {
    // Qt sends move events without a pressed button only while tracking is on, and the hover needs
    // them. Tracking is switched off again when the pointer leaves.
    setMouseTracking(true);
    TWidget::enterEvent(e);
}

void ProfileInnerBase::leaveEvent(QEvent *e) {
    setMouseTracking(false);
    TWidget::leaveEvent(e);
}

void ProfileInnerBase::keyPressEvent(QKeyEvent *e) {
    // Both keys are consumed even when there is no content to go back in; other keys go on to the
    // base class.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        if (MainWidget *main = content()) main->showBackFromStack();
        return;
    }
    TWidget::keyPressEvent(e);
}

// ---- the shared actions ----

void ProfileInnerBase::onSendMessage() {
    Xmpp::Peer *found = peer();
    MainWidget *main = content();
    if (!found || !main) return;
    main->showPeerHistory(_peerName, found->firstUnreadMessage(), false);
}

void ProfileInnerBase::onShareContact() {
    Xmpp::Peer *found = peer();
    MainWidget *main = content();
    if (found && main) main->shareContactLayer(found);
}

void ProfileInnerBase::onSearchInPeer() {
    Xmpp::Peer *found = peer();
    MainWidget *main = content();
    if (found && main) main->searchInPeer(found);
}

void ProfileInnerBase::onClearHistory() {
    Xmpp::Peer *found = peer();
    if (!found) return;
    // Nothing is cleared until the box is confirmed. The box holds only the display name as text,
    // and onClearHistorySure looks the peer up again, since it may have left the registry while
    // the box was open.
    auto *box = new ConfirmBox(lng_sure_delete_history(lt_contact, found->displayName()),
                               lang(lng_box_delete), st::attentionBoxButton, QString(),
                               st::cancelBoxButton);
    connect(box, &ConfirmBox::confirmed, this, &ProfileInnerBase::onClearHistorySure);
    mainShell()->showLayer(box, false, false);
}

void ProfileInnerBase::onClearHistorySure() {
    if (_peerName.isEmpty()) return;
    // The box is closed before the lookup, so it goes away even when the peer is no longer found.
    if (TWindow *window = App::wnd()) window->hideLayer();
    Xmpp::Peer *found = peer();
    MainWidget *main = content();
    if (found && main) main->clearHistory(found);
}

void ProfileInnerBase::onEnableNotifications() {
    // Nothing is sent while the page has set no switch or the switch is disabled.
    if (!_notifications || (_notifications->getState() & Button::FlagDisabled)) return;
    Xmpp::Peer *found = peer();
    Xmpp::XmppManager *manager = Xmpp::manager();
    if (!found || !manager) return;
    if (manager->setPushState(_peerName, !found->pushState()).isEmpty()) {
        // Not even written: nothing will answer, so the switch shows the stored state again.
        LOG_W(QStringLiteral("the notification switch of %1 was not sent").arg(_peerName));
        _notifications->setChecked(found->pushState());
    }
}

void ProfileInnerBase::onPushStateResult(bool ok, QString peerName, bool on) {
    // The manager's signal carries results for other peers too, so the name decides whether this
    // page is concerned.
    if (peerName != _peerName || !_notifications) return;
    if (ok) {
        _notifications->setChecked(on);
        return;
    }
    // Refused or unanswered: the switch shows what the server still keeps.
    Xmpp::Peer *found = peer();
    // If the peer is no longer known, the switch falls back to on.
    _notifications->setChecked(found ? found->pushState() : true);
}

void ProfileInnerBase::onPhotoUpdateStart() {
    showAll();
    update();
}
