/*
 * Draws the two tickable lists and turns clicks into changes of their name lists. Both paint the
 * same way: decorate() lays the row's fill and mark, then the item paints its own content on top.
 * A click first edits _selected, then emits the signal, so a directly connected slot that reads
 * selectedPeers() already sees the new state. setSelectedPeers() emits nothing, so an owner can
 * copy names from one view to another without hearing an echo.
 */
#include "boxes/PeerSelectLists.h"

#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "ui/style/style_auto.h"

namespace PeerSelectRows {

// Must run before the item paints, since the fill covers the row from its second pixel line down.
// Held or selected wins over hovered, so a chosen row looks the same under the pointer. The
// options are returned unchanged.
OrganizationContactBase::OCItemPaintOption
decorate(Painter &p, QWidget *list, ListViewRow *row, bool held, bool selected, bool hovered,
         bool checkOnHover, OrganizationContactBase::OCItemPaintOption options) {
    const style::sprite *mark = nullptr;
    double markOpacity = 1.;
    if (held || selected) {
        // The chosen rows' fill is white: their texts keep their colours (in white, as on a
        // dark fill, the name vanished). The check tells them apart; a held one, which no
        // click changes, shows it faded.
        p.fillRect(0, 1, row->width(), row->height() - 1, st::dlgActiveSecBG->brush);
        mark = &st::contactsCheckActiveIcon;
        if (held) markOpacity = 0.4;
    } else if (hovered) {
        p.fillRect(0, 1, row->width(), row->height() - 1, st::contactsBgOver->brush);
        // The outline only belongs on rows that a click can tick; the tree passes false here for
        // departments and the public-users row.
        if (checkOnHover) mark = &st::contactsCheckIcon;
    }
    if (mark) {
        const int right = int(st::contactsPadding.right() + st::contactsCheckPosition.x());
        p.setOpacity(markOpacity);
        p.drawSpriteRight(right, (row->height() - mark->pxHeight()) / 2, list->width(), *mark);
        // Callers save the painter only after this function, so the opacity has to be put back
        // here, or the item's text would be drawn faded too.
        p.setOpacity(1.);
    }
    return options;
}

} // namespace PeerSelectRows

// ---- the contact tree ----

PeerSelectListView::PeerSelectListView(const QStringList &heldPeers, QWidget *parent)
    : OrganizationContactListView(parent, true, false), _held(heldPeers) {}

// Works out the difference between the stranger rows that exist and those that are wanted. A
// contact needs no extra row, and a name without a known user gets none, though it stays in
// _selected.
void PeerSelectListView::setSelectedPeers(const QStringList &names) {
    _selected = names;
    Xmpp::Peers *peers = Xmpp::peerData();
    QStringList strangers;
    for (const QString &name : _selected) {
        if (!peers->isContact(name) && peers->user(name) && !strangers.contains(name))
            strangers << name;
    }
    // After this loop gone holds the rows to remove and strangers only those to add. With
    // _strangers {a, b} and {b, c} wanted, b is struck from both, leaving gone {a} and strangers
    // {c}. It runs backwards because removeAt() shifts the later entries.
    QStringList gone = _strangers;
    for (int i = gone.size() - 1; i >= 0; --i) {
        if (strangers.removeAll(gone.at(i))) gone.removeAt(i);
    }
    for (const QString &name : gone) {
        _root.removeChildContact(name);
        removeFromShow(_showList.indexOf(OCKey(name, 0)));
        _strangers.removeAll(name);
    }
    for (const QString &name : strangers) {
        addNewNode(new OCContactItem(name, 0));
        insertToShow(_showList.size(), OCKey(name, 0));
        _strangers << name;
    }
}

void PeerSelectListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    OrganizationContactBase *item = rowItem(index);
    if (!row || !item) return;
    OrganizationContactBase::OCItemPaintOption options;
    options.markNotAdded = true;
    // Only contact nodes can show a tick: without this test a department whose key equals a chosen
    // name would be drawn as chosen.
    const bool contact = item->nodetype() == OrganizationContactBase::OCNodeTypeContact;
    const QString &name = item->key().first;
    options = PeerSelectRows::decorate(p, this, row, contact && _held.contains(name),
                                       contact && _selected.contains(name), paintType & PaintHover,
                                       contact, options);
    p.save();
    item->paint(p, itemLeft(item), list->mousePos(), row, options);
    p.restore();
}

void PeerSelectListView::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    OrganizationContactBase *item = rowItem(index);
    if (!row || !item) return;
    if (type == MouseHover) {
        const QPoint mouse = list->mousePos();
        // The item expects the pointer relative to its own row, so the row's y is taken off.
        item->mouseHover(this, index, row, QPoint(mouse.x(), mouse.y() - row->y()));
        return;
    }
    if (type != MouseClick) return;
    switch (item->nodetype()) {
    case OrganizationContactBase::OCNodeTypeDepartment:
        toggleDepartment(index, static_cast<OCDepartmentItem *>(item));
        break;
    case OrganizationContactBase::OCNodeTypeContact: {
        const QString name = item->key().first;
        // A held name returns before any change or signal, so it never enters _selected through a
        // click.
        if (_held.contains(name)) return;
        if (_selected.contains(name)) {
            _selected.removeAll(name);
            emit unSelectedPeer(name);
        } else {
            _selected << name;
            emit selectedPeer(name);
        }
        updateRowAt(index);
        break;
    }
    case OrganizationContactBase::OCNodeTypeOther: emit selectedPublic(); break;
    }
}

// ---- the search list ----

PeerSelectFilterListView::PeerSelectFilterListView(QWidget *parent) : ContactListView(parent) {}

void PeerSelectFilterListView::paintItem(Painter &p, ListView *list, int index, int paintType) {
    ListViewRow *row = list ? list->rowByIndex(index) : nullptr;
    OCContactItem *item = rowItem(index);
    if (!row || !item) return;
    OrganizationContactBase::OCItemPaintOption options;
    options.withDepartment = true;
    const QString &name = item->peername();
    options = PeerSelectRows::decorate(p, this, row, _held.contains(name), _selected.contains(name),
                                       paintType & PaintHover, true, options);
    p.save();
    // The indent grows by one skip for each level of ocDep().
    item->paint(
        p, int(st::publicPeerBoxPeerMarginLeft + st::publicPeerBoxPeerDeepSkip * item->ocDep()),
        list->mousePos(), row, options);
    p.restore();
}

// Hovering does nothing here beyond the painted fill. The ticks go into this list's own _selected;
// the tree learns of them only through its setSelectedPeers().
void PeerSelectFilterListView::mouseEventItemIndex(ListView *list, int index, MouseEventType type) {
    if (type != MouseClick || !list || !list->rowByIndex(index)) return;
    OCContactItem *item = rowItem(index);
    if (!item) return;
    const QString name = item->peername();
    if (_held.contains(name)) return;
    if (_selected.contains(name)) {
        _selected.removeAll(name);
        emit unSelectedPeer(name);
    } else {
        _selected << name;
        emit selectedPeer(name);
    }
    updateRowAt(index);
}
