#pragma once

// The grid of a group's members inside the member panel (GroupMemberDropdown): one tile per
// member, a round avatar with the member's short name under it, the owner first, then the
// managers, then everybody else in the organisation's order; the own user's tile reads
// "You". A click on a tile reports the member's record.
//
// The grid owns its records: one per user name, made the first time the name is listed and
// kept (and refilled) until the grid is destroyed. A record handed out by chosen() lives as
// long as the grid; whoever keeps what it shows copies it.
//
// User-interface thread only.

#include "session/peer/PeerEnvironment.h"
#include "session/peer/User.h"
#include "ui/text/text.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

namespace Xmpp {
class Group;
} // namespace Xmpp

class GroupMemberInner : public QWidget {
    Q_OBJECT

public:
    struct memberInfo {
        QString name;
        Xmpp::User::Gender gender = Xmpp::User::Unknown;
        QString nickname;
        QString shownName;
        QString alias;
        QString signature;
        bool contactFlag = false;
        Text nameText;
        Xmpp::PeerImagePtr avatar;
    };

    explicit GroupMemberInner(QWidget *panel);
    ~GroupMemberInner() override;
    GroupMemberInner(const GroupMemberInner &) = delete;
    GroupMemberInner &operator=(const GroupMemberInner &) = delete;

    // Builds the records and the order; null changes nothing.
    void setGroup(Xmpp::Group *group);
    void clearGroup();

    // The grid's height for a width.
    int countHeight(int width) const;
    // The tile under a point, or -1 (the margins around the tiles are dead gaps).
    int indexInPeer(QPointF point) const;
    void choosePeer(QPointF point);

    // The state, for the panel and for tests.
    const QStringList &order() const { return _order; }
    // Tiles per row: as many as the width holds, at least one.
    int perRow() const;
    int count() const { return _count; }
    memberInfo *record(const QString &name) const { return _records.value(name, nullptr); }

signals:
    void chosen(GroupMemberInner::memberInfo *member);

public slots:
    void onParentGeometryChanged();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void paintTile(QPainter &p, const memberInfo &member, int x, int y, bool highlighted);

    Xmpp::Group *_group = nullptr;
    QMap<QString, memberInfo *> _records;
    QStringList _order;
    int _count = 0;
    int _hoverRow = 0;
};
