#include "boxes/SimpleListBox.h"

#include "app/apputils.h"
#include "boxes/GroupBoxTargets.h"
#include "history/HistoryTexts.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/boxes/BoxLayer.h"
#include "ui/boxes/ConfirmBox.h"
#include "ui/style/style_auto.h"
#include "ui/text/text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>

namespace {

int transferRowHeight() {
    return st::contactsPadding.top() + st::contactsPhotoSize + st::contactsPadding.bottom();
}

} // namespace

ContentInner::ContentInner(const QStringList &names, int peerType, Xmpp::Peer *group,
                           QWidget *parent)
    : TWidget(parent), _rowHeight(transferRowHeight()), _names(names), _group(group) {
    Q_UNUSED(peerType);
}

int ContentInner::rowAt(int y) const {
    if (y < 0) return -1;
    const int row = y / _rowHeight;
    return row < _names.size() ? row : -1;
}

void ContentInner::resizeEvent(QResizeEvent *e) {
    TWidget::resizeEvent(e);
    const int h = _names.size() * _rowHeight;
    if (height() != h) resize(width(), h);
}

void ContentInner::paintEvent(QPaintEvent *e) {
    Painter p(this);
    p.fillRect(e->rect(), st::white->brush);
    const int from = qMax(0, e->rect().top() / _rowHeight);
    p.translate(0, from * _rowHeight);
    for (int i = from; i < _names.size() && i * _rowHeight < e->rect().bottom() + 1; ++i) {
        paintItem(p, _names.at(i), Xmpp::peerData()->user(_names.at(i)), i == _hovered);
        p.translate(0, _rowHeight);
    }
}

void ContentInner::paintItem(Painter &p, const QString &name, Xmpp::User *user, bool hovered) {
    const int w = width();
    p.fillRect(0, 0, w, _rowHeight, (hovered ? st::contactsBgOver : st::white)->brush);
    if (user) {
        if (Xmpp::PeerImage *photo = user->photo()) {
            if (!photo->loaded()) photo->load();
            p.drawPixmapLeft(st::contactsPadding.left(), st::contactsPadding.top(), w,
                             photo->pixCircled(st::contactsPhotoSize, st::contactsPhotoSize));
        }
    }
    const int nameLeft =
        st::contactsPadding.left() + st::contactsPhotoSize + st::contactsPadding.left();
    const int nameWidth = w - nameLeft - st::contactsPadding.right() -
                          (2 * st::contactsCheckPosition.x() + st::contactsCheckIcon.pxWidth()) -
                          20;
    QString shown = user ? user->displayName() : name;
    const QString prefix = user ? user->organizationPrefix() : QString();
    if (!prefix.isEmpty()) {
        // The prefix gives way first, so that the name after it stays readable.
        shown = App::clipsStringToWidthWithEndIndex(shown, nameWidth, st::dlgDateFont,
                                                    prefix.size() - 1);
    }
    Text text(st::contactsNameFont, shown, _textNameOptions);
    p.setPen(st::black);
    text.drawLeftElided(p, nameLeft, st::contactsPadding.top() + st::contactsNameTop, nameWidth, w);
}

void ContentInner::updateSelected() {
    const QPoint local = mapFromGlobal(_lastMousePos);
    const bool inside =
        parentWidget()
            ? parentWidget()->rect().contains(parentWidget()->mapFromGlobal(_lastMousePos))
            : rect().contains(local);
    const int row = inside ? rowAt(local.y()) : -1;
    if (row != _hovered) {
        _hovered = row;
        update();
    }
}

void ContentInner::mouseMoveEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
}

void ContentInner::enterEvent(QEvent *) { setMouseTracking(true); }

void ContentInner::leaveEvent(QEvent *) {
    setMouseTracking(false);
    _hovered = -1;
    update();
}

void ContentInner::mousePressEvent(QMouseEvent *e) {
    _lastMousePos = e->globalPos();
    updateSelected();
    if (e->button() != Qt::LeftButton) return;
    chooseRow(_hovered);
}

void ContentInner::chooseRow(int index) {
    if (index < 0 || index >= _names.size()) return;
    Xmpp::User *user = Xmpp::peerData()->user(_names.at(index));
    if (!user || user->name() == Xmpp::selfName()) return;
    _chosen = user->name();
    auto *confirm =
        new ConfirmBox(lng_profile_transfer_group_owner_with_peer(lt_user, user->displayName()),
                       lang(lng_profile_transfer_group_owner), st::defaultBoxButton, QString(),
                       st::cancelBoxButton);
    connect(confirm, &ConfirmBox::confirmed, this, &ContentInner::onGroupOwnerTransfer);
    Ui::replaceLayer(confirm, false, false, false);
}

void ContentInner::onGroupOwnerTransfer() {
    // The member may have gone from the registry while the confirmation was up.
    Xmpp::User *user = _chosen.isEmpty() ? nullptr : Xmpp::peerData()->user(_chosen);
    if (!_group || !user) return;
    groupBoxTargets()->transferGroupOwner(_group, user->name());
}

SimpleListBox::SimpleListBox(const QStringList &names, int peerType, Xmpp::Peer *group,
                             const QString &title)
    : ItemListBox(st::boxScroll, st::boxWideWidth),
      _inner(new ContentInner(names, peerType, group, this)),
      _title(title) {
    init(_inner, st::boxScrollSkip, st::boxTitleHeight);
    prepare();
}

// The scroll area gives its content back when it goes: the box frees it.
SimpleListBox::~SimpleListBox() { delete _inner; }

void SimpleListBox::keyPressEvent(QKeyEvent *e) { ItemListBox::keyPressEvent(e); }

void SimpleListBox::paintEvent(QPaintEvent *e) {
    Painter p(this);
    if (paint(p)) return;
    p.fillRect(e->rect(), st::white->brush);
    paintTitle(p, _title);
}

void SimpleListBox::resizeEvent(QResizeEvent *e) {
    ItemListBox::resizeEvent(e);
    _inner->resize(width(), _inner->names().size() * _inner->rowHeight());
}
