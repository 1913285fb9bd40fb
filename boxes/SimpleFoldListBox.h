#pragma once

// The own groups list: the joined groups folded into "Groups Created by Me" and "Groups Created
// by Others" (bands that fold on a press), a filter that searches the joined groups here and,
// from two characters on, groups on the server ("Group search results"), and the "Create new
// group" link (the window's first step of a new group). A press opens the group's chat at its
// first unread message, or, for a found group the own account is not in, its profile page;
// either closes the layer. The sections are built again whenever a group is joined or left.
//
// Every change of the filter replaces what the earlier text found: the local results at once,
// the server's with the answer to the search of the new text (the public groups whose names
// match, the first 1000), which alone is taken. Found groups live in the peer registry; the box
// keeps their names.
//
// User-interface thread only.

#include "protocol/XmppResultHandler.h"
#include "session/ops/PeerSearchIqs.h"
#include "ui/boxes/ScrollableBox.h"
#include "ui/widgets/twidget.h"

#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class FoldContentInner;
class IconedButton;
class InputField;
class LinkButton;
class Painter;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

// One group row of a section, by the group's name (looked up at every use).
class FoldItem {
public:
    explicit FoldItem(const QString &group) : _group(group) {}

    void setHeightAndWidth(int height, int width) {
        _height = height;
        _width = width;
    }
    void paint(Painter &p);
    void movedOn() { _hovered = true; }
    void moveOff() { _hovered = false; }
    bool hovered() const { return _hovered; }
    const QString &itemName() const { return _group; }

private:
    int _height = 0;
    int _width = 0;
    QString _group;
    bool _hovered = false;
};

// A section: its band, then its rows while open.
class FoldTitle {
public:
    FoldTitle(int id, const QString &text, int count, int bandHeight, int rowHeight, int width);

    int titleId() const { return _id; }
    const QString &text() const { return _text; }
    int count() const { return _count; }
    bool open() const { return _open; }
    void addItem(std::unique_ptr<FoldItem> item);
    int rowCount() const { return int(_rows.size()); }
    const FoldItem *row(int index) const { return _rows[size_t(index)].get(); }
    // The band, plus the rows while open.
    int tilteHeight() const;
    void paint(Painter &p);
    // A press: the hovered row opens its group; a press on the band folds or unfolds.
    void click(FoldContentInner *inner);
    // The point y (from the section's top) hovers the band or a row.
    void moveOn(FoldContentInner *inner, int y);
    void moveOff();
    const FoldItem *hoveredRow() const { return _hovered; }

private:
    int _id;
    QString _text;
    int _count;
    int _bandHeight;
    int _rowHeight;
    int _width;
    bool _open = true;
    std::vector<std::unique_ptr<FoldItem>> _rows;
    FoldItem *_hovered = nullptr;
};

class FoldContentInner : public TWidget {
    Q_OBJECT

public:
    FoldContentInner(const QStringList &names, int peerType, QWidget *parent);

    // The sections by id (not owned); a null list forgets them all.
    void setSections(const std::vector<FoldTitle *> &sections);
    const QMap<int, FoldTitle *> &sections() const { return _sections; }
    FoldTitle *currentSection() const { return _current; }
    int rowHeight() const { return _rowHeight; }
    void updateInner();

    void setSearchState(bool searching);
    bool searching() const { return _searching; }
    void clearLocalSearchResult();
    void clearServerSearchResult();
    void addSearchResultFromLocal(Xmpp::Group *group);
    // Unless a local result has its name.
    void addSearchResultFromServer(Xmpp::Peer *group);
    const QStringList &localResults() const { return _localNames; }
    const QStringList &serverResultNames() const { return _serverNames; }
    int hoveredResult() const { return _hoveredResult; }
    // The height for the state shown now.
    int contentHeight() const;

    // A press at a local point (moves the hover there first).
    void pressAt(const QPoint &local);
    // Opens a group: its chat when the own account is a member, else its profile page;
    // then the layer closes.
    static void openGroup(Xmpp::Peer *group);
    void paintItem(Painter &p, Xmpp::Peer *group, bool hovered, int width);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void hoverAt(const QPoint &local);

    QMap<int, FoldTitle *> _sections;
    QPoint _lastMousePos;
    FoldTitle *_current = nullptr;
    int _rowHeight;
    int _hoveredResult = -1;
    QStringList _localNames;
    QStringList _serverNames;
    bool _searching = false;
};

class SimpleFoldListBox : public ItemListBox {
    Q_OBJECT

public:
    SimpleFoldListBox(const QStringList &names, int peerType);
    ~SimpleFoldListBox() override;

    FoldContentInner *inner() const { return _inner; }
    InputField *filter() const { return _filter; }
    LinkButton *createLink() const { return _link; }
    IconedButton *cancelButton() const { return _cancel; }
    bool searching() const { return _searching; }
    const QString &pendingSearch() const { return _pendingSearch; }
    // The title with its count ("Group List (5)").
    QString titleText() const;

    void searchLocal(const QString &text);
    void searchServer(const QString &key);

public slots:
    void onFilterUpdate();
    void onFilterCancel();
    void onSearchServerResult(QString id, Xmpp::XmppResult result, QVector<Xmpp::Peer *> groups);
    void onGroupsUpdated(Xmpp::Group *group);
    void onGroupsUpdated4Delect(Xmpp::Peer *peer);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideAll() override;
    void showAll() override;
    void showDone() override;

private:
    void init();
    void relayout();

    QStringList _names;
    std::vector<std::unique_ptr<FoldTitle>> _titles;
    FoldContentInner *_inner;
    InputField *_filter;
    LinkButton *_link;
    IconedButton *_cancel;
    bool _searching = false;
    QString _pendingSearch;
};
