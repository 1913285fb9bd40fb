#pragma once

// The contacts box: under the blue title "Contacts" (with the number of contacts), a filter
// field and either the organisation contact tree, while the field is empty, or the search
// list, while it holds text. Nothing is filtered locally: the server's search of public users
// runs 900 ms after the last change of the text, with the trimmed text; emptying the field
// acts at once. A click on a found user closes the box and opens that user's profile.
//
// ContactListView is the search list: one row per found user (never one twice). Every list
// hears every search result of the process and keeps only the answer to its own request. A
// result's users are read during the signal only: the list keeps names, and the registry the
// users (merged into a known one, or added).
//
// User-interface thread only.

#include "boxes/OrganizationContactItems.h"
#include "protocol/XmppResultHandler.h"
#include "ui/boxes/AbstractBox.h"
#include "ui/widgets/listview.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

class IconedButton;
class InputField;
class OrganizationContactListView;
class QLabel;
class ScrollableBoxShadow;

namespace Xmpp {
class Peer;
}

class ContactListView : public TWidget, public ListViewDelegate, public ListViewDataSource {
    Q_OBJECT

public:
    explicit ContactListView(QWidget *parent);
    ~ContactListView() override;

    // Shows the server search for the filter: a new filter empties the rows and, unless
    // empty, asks the server; the same filter again changes nothing.
    void updateFilter(const QString &filter);
    // Empties the rows (the items stay).
    void clear();
    // Takes the item and gives its name a row (kept where it was for a name found again).
    void addNewNode(OCContactItem *item);
    void insert(int position, const QString &name);
    void remove(int index);
    void updateRowAt(int index);

    int listViewCount(ListView *list) override;
    void refreashDimensionByWidth(ListView *list, int index, int width) override;
    void paintItem(Painter &p, ListView *list, int index, int paintType) override;
    void mouseEventItemIndex(ListView *list, int index, MouseEventType type) override;

    const QVector<QString> &rows() const { return _rows; }
    OCContactItem *item(const QString &name) const { return _items.value(name); }
    const QString &pendingRequest() const { return _pending; }
    const QString &lastFilter() const { return _lastFilter; }
    QLabel *noResultLabel() const { return _noResult; }
    ListView *listView() const { return _list; }

public slots:
    void onPeersSearched(QString requestId, Xmpp::XmppResult result,
                         QVector<QSharedPointer<Xmpp::Peer>> peers);

protected:
    void resizeEvent(QResizeEvent *e) override;
    OCContactItem *rowItem(int index) const;

    ListView *_list = nullptr;

private:
    QMap<QString, OCContactItem *> _items;
    QVector<QString> _rows;
    QString _lastFilter;
    QString _pending;
    QLabel *_noResult = nullptr;
};

class OrganizationContactBox : public AbstractBox {
    Q_OBJECT

public:
    static constexpr int kSearchDelay = 900;

    explicit OrganizationContactBox(int width);

    // The title text: "Contacts", with " (n)" for n ≥ 1 contacts.
    static QString titleText();

    InputField *filter() const { return _filter; }
    IconedButton *filterCancel() const { return _filterCancel; }
    OrganizationContactListView *contactTree() const { return _tree; }
    ContactListView *searchList() const { return _search; }
    const QTimer &searchTimer() const { return _timer; }

public slots:
    void onFilterUpdate();
    void onFilterCancel();
    void onAutoSearchContacts();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    InputField *_filter;
    IconedButton *_filterCancel;
    ScrollableBoxShadow *_shadow;
    QTimer _timer;
    OrganizationContactListView *_tree;
    ContactListView *_search;
    int _contentTop;
};
