// The join applications the session manager keeps: the own user's applications to other
// groups, and the applications to groups the own user decides on, fetched from the server
// and thinned out as they are decided.

#include "session/login/XmppManager.h"

#include "protocol/XmppIqManager.h"
#include "session/ops/GroupApplicationRecordsIq.h"
#include "session/ops/IqRequest.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 6;

} // namespace

QString XmppManager::fetchGroupApplicationRecords() {
    return sendIq(m_iqManager, new GroupApplicationRecordsIq,
                  resultCallback(&XmppManager::onGroupApplicationRecordsFetched), kWait, kTries)
        .id;
}

void XmppManager::onGroupApplicationRecordsFetched(XmppResult result, JxStanza *stanza) {
    const auto *iq = dynamic_cast<GroupApplicationRecordsIq *>(stanza);
    if (!iq || result != XmppResultSuccess) return;
    clearGroupApplicationRecords();
    m_groupRequestingRecords = iq->requestingRecords();
    m_groupApprovalRecords = iq->approvingRecords();
    m_groupRequestedCount = iq->groupRequestedCount();
    m_usersRequestToJoinGroup = iq->usersRequestToJoinGroup();
    // The applicants are looked up, group after group, each in name order.
    for (auto group = m_groupApprovalRecords.cbegin(); group != m_groupApprovalRecords.cend();
         ++group) {
        for (auto applicant = group->cbegin(); applicant != group->cend(); ++applicant)
            searchUsers(applicant.key());
    }
    emit groupApplicationRecordsFetched();
    emit userAndGroupInform();
}

void XmppManager::clearGroupApplicationRecords() {
    m_groupRequestingRecords.clear();
    m_groupApprovalRecords.clear();
}

void XmppManager::clearGroupApprovalRecord(const GroupApplications &applications) {
    // Applicants by group, the groups in name order, so that every group held is told once.
    QMap<QString, QStringList> decided;
    for (const auto &application : applications) decided[application.first] << application.second;
    for (auto group = decided.cbegin(); group != decided.cend(); ++group) {
        auto held = m_groupApprovalRecords.find(group.key());
        if (held == m_groupApprovalRecords.end()) continue;
        for (const QString &applicant : group.value()) held->remove(applicant);
        if (held->isEmpty()) m_groupApprovalRecords.erase(held);
        emit userAndGroupInform();
    }
}

void XmppManager::resetApprovingGroupRecords(const QString &group) {
    m_groupApprovalRecords.remove(group);
}

} // namespace Xmpp
