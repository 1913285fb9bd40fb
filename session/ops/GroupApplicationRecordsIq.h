#pragma once

#include "protocol/XmppIq.h"

#include <QMap>
#include <QVariant>

namespace Xmpp {

// The pending join applications: those to groups the own user decides on ("direction"
// "from") and the own user's applications to other groups. A get to the service domain:
// <mucroom xmlns="..mucroom#request_new"><req/></mucroom>; the reply's "result" holds a
// JSON array of {"mucroomname", "requester", "reason", "direction", and for the own
// applications "owner", "orvoid", "subject", "description"}.
//
// Reading enters every group the own user applied to into the peer registry; an
// application to a group the registry does not know is left out.
class GroupApplicationRecordsIq : public XmppIq {
public:
    GroupApplicationRecordsIq();
    ~GroupApplicationRecordsIq() override;

    // group -> (applicant -> reason): the own user's applications.
    QMap<QString, QMap<QString, QVariant>> requestingRecords() const;
    // group -> (applicant -> reason): the last application of each group decided on.
    QMap<QString, QMap<QString, QVariant>> approvingRecords() const;
    // group -> the number of applications in the reply.
    QMap<QString, int> groupRequestedCount() const;
    // group -> (applicant -> reason): every applicant, the later reason kept.
    QMap<QString, QMap<QString, QString>> usersRequestToJoinGroup() const;

    void parseElementFromChild(const QDomElement &element) override;
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override;

private:
    void addOwnApplication(const QJsonObject &application, const QString &group);

    QMap<QString, QMap<QString, QVariant>> m_requesting;
    QMap<QString, QMap<QString, QVariant>> m_approving;
    QMap<QString, int> m_requestedCount;
    QMap<QString, QMap<QString, QString>> m_usersRequesting;
};

} // namespace Xmpp
