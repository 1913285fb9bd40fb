#pragma once

// The department public peer box's list of people: the public people of one department, 30
// a page, or, while the box's filter holds text, the organisation-wide search for it. Its
// first row "Back" returns the box to the department tree; "Profile" on the hovered person
// opens that person's profile. Rows carry the department name from the box's tree, the
// gender, "(Added)" for a contact and the department group.
//
// The list takes only the answer to its own outstanding page of the open department (the
// success flag, the department and the request id checked); a failed page is asked again.
//
// User-interface thread only.

#include "boxes/PublicPeerBoxInner.h"

class LinkButton;
class organizationPeerBox;

namespace Xmpp {
class User;
} // namespace Xmpp

class departmentPublicUserBoxInner : public publicPeerBoxInner {
    Q_OBJECT

public:
    departmentPublicUserBoxInner(PeerType type, organizationPeerBox *box);

    quint64 currentDepartemntID() const { return _departmentId; }
    void setCurrentDepartemntID(quint64 id) { _departmentId = id; }
    LinkButton *profileLink() const { return _profile; }

public slots:
    void onQueryDepartmentPublicUserResult(bool flag, quint64 departmentid,
                                           const QVector<Xmpp::User *> &users, quint64 total,
                                           QString filter, QString info);
    void onPublicDepartmentPeerQueryReceived(QString requestId, QVector<Xmpp::Peer *> *peers,
                                             quint64 total, QString filter = QString());
    void onDeatils();

protected:
    void init() override;
    void paintFirstLinkItem(Painter &p) override;
    QString queryPeers(int start, int count, const QString &filter) override;
    void paintItemExtraInfo(Painter &p, PublicPeerData *record, int &left, int &top) override;
    void updateDetailButton() override;

private:
    // The department the server knows: 0 for the tree's row of people without one.
    quint64 askedDepartment() const;
    void nameDepartment(Xmpp::User *user) const;
    PublicPeerData *hoverRecord() const;

    QString _groupLabel;
    quint64 _departmentId = 0;
    organizationPeerBox *_box;
    LinkButton *_profile = nullptr;
};
