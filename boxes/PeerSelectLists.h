#pragma once

// The member picker's two lists with ticks: the contact tree with the public-users row
// (PeerSelectListView) and the search list (PeerSelectFilterListView). Each keeps two lists
// of user names: the held ones (shown as chosen, a click changes nothing: the own user of a
// new group, the members of a group) and the selected ones (ticked by the user). Every tick
// and untick is reported. The tree also gives a row, at its end, to each selected user who is
// not a contact (ticked in the search or among the public users) and takes it away again
// when the name is no longer selected. Names compare case-sensitively.
//
// User-interface thread only.

#include "boxes/OrganizationContactBox.h"
#include "boxes/OrganizationContactListView.h"

#include <QStringList>

class PeerSelectListView : public OrganizationContactListView {
    Q_OBJECT

public:
    PeerSelectListView(const QStringList &heldPeers, QWidget *parent);

    void setHoldPeers(const QStringList &names) { _held = names; }
    QStringList holdPeers() const { return _held; }
    // Replaces the selected names and brings the rows of the selected strangers in line.
    void setSelectedPeers(const QStringList &names);
    QStringList selectedPeers() const { return _selected; }
    int selectCount() const { return _selected.size(); }
    int holdCount() const { return _held.size(); }
    int selectAndHoldCount() const { return selectCount() + holdCount(); }
    const QStringList &addedStrangers() const { return _strangers; }

    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;

signals:
    void selectedPublic();
    void selectedPeer(QString name);
    void unSelectedPeer(QString name);

private:
    QStringList _held;
    QStringList _selected;
    QStringList _strangers;
};

class PeerSelectFilterListView : public ContactListView {
    Q_OBJECT

public:
    explicit PeerSelectFilterListView(QWidget *parent);

    void setHoldPeers(const QStringList &names) { _held = names; }
    QStringList holdPeers() const { return _held; }
    void setSelectedPeers(const QStringList &names) { _selected = names; }
    QStringList selectedPeers() const { return _selected; }
    int selectCount() const { return _selected.size(); }
    int holdCount() const { return _held.size(); }
    int selectAndHoldCount() const { return selectCount() + holdCount(); }

    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;

signals:
    void selectedPeer(QString name);
    void unSelectedPeer(QString name);

private:
    QStringList _held;
    QStringList _selected;
};

// The check marks of both lists: ticked, or the outline shown on a hovered row.
namespace PeerSelectRows {
// Fills the row as chosen (held or selected) or hovered and draws the mark (faded on a held
// row); returns the options the item paints with.
OrganizationContactBase::OCItemPaintOption
decorate(Painter &p, QWidget *list, ListViewRow *row, bool held, bool selected, bool hovered,
         bool checkOnHover, OrganizationContactBase::OCItemPaintOption options);
} // namespace PeerSelectRows
