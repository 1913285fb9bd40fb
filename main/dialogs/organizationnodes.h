#pragma once

// The rows of the organisation directory: a department, a person (and the picker's person,
// drawn ticked), a tips row ("Load more", "Loading", "Finished"), the row that switches a list
// between people and groups, and a group. Each node paints itself into the row
// a list view hands it, its content starting at `left`; the view owning the nodes keeps
// their order and depth.
//
// User-interface thread only.

#include <QColor>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ListViewRow;
class Painter;

namespace Xmpp {
class Group;
class Peer;
} // namespace Xmpp

class OrganizationInnerNode {
public:
    enum Type { Department = 0, Person = 1, Tips = 2, Switch = 3, GroupKind = 4 };

    virtual int nodeType() const = 0;
    virtual void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
                       QColor activeColour, bool filterMode) = 0;
    virtual void mouseHover(QPoint, ListViewRow *) {}
    virtual void mouseClick(QPoint, ListViewRow *) {}
    virtual void setDeep(int deep) { _deep = deep; }
    virtual int deep() const { return _deep; }
    virtual bool showHover() const { return true; }

    // Owners delete nodes through this type.
    virtual ~OrganizationInnerNode() = default;

private:
    int _deep = 0;
};

class OrganizationInnerOrgnization : public OrganizationInnerNode {
public:
    OrganizationInnerOrgnization(quint64 parentId, quint64 selfId, const QString &name,
                                 quint64 count);

    int nodeType() const override { return Department; }
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;

    quint64 selfID() const { return _selfId; }
    quint64 parentID() const { return _parentId; }
    const QString &name() const { return _name; }
    bool isSpread() const { return _spread; }
    void setIsSpread(bool spread) { _spread = spread; }
    bool hasSubOrgnization() const { return _hasSub; }
    void setHasSubOrgnization(bool has) { _hasSub = has; }
    bool hasCloudMember() const { return _hasCloudMember; }
    void setHasCloudMember(bool has) { _hasCloudMember = has; }
    quint64 cloudMemberCount() const { return _count; }
    int loadedUserCount() const { return _loaded.size(); }
    // Records a member's name; a name recorded before moves to the end.
    void addLoadedUser(const QString &name);

private:
    quint64 _parentId, _selfId;
    QString _name;
    quint64 _count;
    bool _spread = false;
    bool _hasSub = false;
    bool _hasCloudMember = true;
    QStringList _loaded;
    QSet<QString> _loadedNames; // the same names, for the check of a repeated one
};

class OrganizationInnerPeer : public OrganizationInnerNode {
public:
    using Resolver = std::function<Xmpp::Peer *(const QString &)>;
    OrganizationInnerPeer(const QString &name, Resolver resolver);

    int nodeType() const override { return Person; }
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;
    const QString &peerName() const { return _name; }
    // The name line as last painted.
    const QString &title() const { return _title; }

protected:
    // The person row with the name in the given pen.
    void paintPerson(Painter &p, int left, ListViewRow *row, bool selected, QColor activeColour,
                     bool filterMode, QColor namePen);

private:
    QString _name;
    Resolver _resolver;
    // The nickname with its "(Added)" mark, rebuilt when the width or the contact state
    // changes.
    QString _title;
    bool _titleContact = false;
    int _titleWidth = 0;
};

// The member picker's person: white on its ticked fill, black otherwise.
class PublicSelectInnerPeer : public OrganizationInnerPeer {
public:
    using OrganizationInnerPeer::OrganizationInnerPeer;
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;
};

class OrganizationInnerTips : public OrganizationInnerNode {
public:
    static const QString OrganizationInnerTipsSymbols;

    OrganizationInnerTips(quint64 departmentId, const QString &text);

    int nodeType() const override { return Tips; }
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;
    int deep() const override { return 0; }
    bool showHover() const override { return false; }
    quint64 organizationID() const { return _departmentId; }
    const QString &text() const { return _text; }

private:
    quint64 _departmentId;
    QString _text;
};

// "Discover Interesting Group" while its list shows people (state 0), "Discover Interesting
// Person" while it shows groups (state 1).
class OrganizationInnerSwitch : public OrganizationInnerNode {
public:
    static const QString OrganizationInnerSwitchSymbols;
    using State = std::function<int()>;

    OrganizationInnerSwitch(quint64 parentId, State state);

    int nodeType() const override { return Switch; }
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;
    quint64 parentID() const { return _parentId; }

private:
    quint64 _parentId;
    State _state;
};

class OrganizationInnerGroup : public OrganizationInnerNode {
public:
    using Resolver = std::function<Xmpp::Group *(const QString &)>;
    OrganizationInnerGroup(const QString &name, Resolver resolver);

    int nodeType() const override { return GroupKind; }
    void paint(Painter &p, int left, QPoint mousePos, ListViewRow *row, bool selected,
               QColor activeColour, bool filterMode) override;
    const QString &groupName() const { return _name; }
    const QString &peerName() const { return _name; }
    // The name line as last painted.
    const QString &title() const { return _title; }

private:
    QString _name;
    Resolver _resolver;
    // The nickname with its "(Joined)" mark; the membership is read again only when the
    // width changes.
    QString _title;
    bool _titleMember = false;
    int _titleWidth = 0;
};
