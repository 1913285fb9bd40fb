// A group's attention messages and its pinned messages not yet seen: marking and
// unmarking, the pages of either kind, confirming pinned messages as seen, and the
// server's pushes that make a marking or a confirmation take effect here.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "core/settings.h"
#include "protocol/SessionIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadMessageSync.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/ops/IqRequest.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/sync/StanzaMessages.h"

#include <QDomDocument>

#include <limits>

namespace Xmpp {
namespace {

QString groupSessionId(const QString &group) {
    return QStringLiteral("%1_%2").arg(selfName(), group);
}

// The local message a push names. Stored numbers are 32-bit: a pushed number beyond them
// names no local message, rather than the one its low bits would hit.
Message *messageOfPush(const QString &group, quint64 seqNo) {
    if (seqNo > quint64(std::numeric_limits<int>::max())) return nullptr;
    return messageData()->messageBySeqno(group, int(seqNo));
}

} // namespace

void XmppManager::connectGroupAttentionSignals() {
    connect(this, &XmppManager::groupAttentionMsgsSetByPresence, this,
            &XmppManager::onGroupAttentionMsgsSet);
    connect(this, &XmppManager::groupTopMsgsConfrimByPresence, this,
            &XmppManager::onGroupTopMsgsConfrim);
}

bool XmppManager::canSendGroupAttention(const QString &group) const {
    return state() == 2 && validString(selfName()) && !group.isEmpty();
}

QString XmppManager::groupAttentionMsgSet(const QString &group, quint64 seqNo, bool isAttention) {
    if (!canSendGroupAttention(group)) return QString();
    auto *iq = new GroupAttentionMsgSetIQ(group, seqNo, isAttention);
    iq->setContent(QString::fromUtf8(protobuf::messageSync::attentionMessageManagement(
        groupSessionId(group), {seqNo}, !isAttention)));
    return sendIq(m_iqManager, iq, noCallback(), 30, 3).idIfWritten();
}

QString XmppManager::fetchGroupAttentionMsgs(const QString &group, int seqNo, int count) {
    if (!canSendGroupAttention(group)) return QString();
    auto *iq = new GroupAttentionMsgsGetIQ(group, count);
    iq->setContent(QString::fromUtf8(protobuf::messageSync::groupAttentionMessageGet(
        groupSessionId(group), quint64(qint64(seqNo)), -qint64(count))));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onGetGroupAttentionMsgsResult), 60,
                  3)
        .idIfWritten();
}

QString XmppManager::confirmGroupTopMsgs(const QString &group, const QList<quint64> &seqNos) {
    if (!canSendGroupAttention(group)) return QString();
    auto *iq = new GroupTopMsgConfirmIQ(group);
    iq->setContent(QString::fromUtf8(
        protobuf::messageSync::groupTopMessageConfirm(groupSessionId(group), seqNos)));
    return sendIq(m_iqManager, iq, noCallback(), 30, 3).idIfWritten();
}

QString XmppManager::fetchGroupTopMsgs(const QString &group, int seqNo, int count) {
    if (!canSendGroupAttention(group)) return QString();
    auto *iq = new GroupTopMsgsGetIQ(group, count);
    iq->setContent(QString::fromUtf8(protobuf::messageSync::groupUnconfirmedTopMessageGet(
        groupSessionId(group), quint64(qint64(seqNo)), -qint64(count))));
    return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onGetGroupTopMsgsResult), 60, 3)
        .idIfWritten();
}

void XmppManager::onGetGroupAttentionMsgsResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<GroupAttentionMsgsGetIQ *>(stanza);
    if (!iq) {
        LOG_W(QStringLiteral("group attention msgs get Result failed !resultIq"));
        return;
    }
    const QString id = iq->id();
    if (result != XmppResultSuccess) {
        LOG_W(QStringLiteral("group attention msgs get Result failed"));
        emit getGroupAttentionMsgsFailed(id);
        return;
    }
    const wire::GroupAttentionMessageGetResponse response =
        protobuf::messageSync::groupAttentionMessageGetResponseFrom(iq->result().toLocal8Bit());
    if (!response.has_result()) {
        LOG_W(QStringLiteral("group attention msgs get Result failed !res.has_result()"));
        emit getGroupAttentionMsgsFailed(id);
        return;
    }
    if (response.result().return_code() != 0) {
        LOG_W(QStringLiteral("group attention msgs get Result failed. result:%1")
                  .arg(response.result().return_code()));
        emit getGroupAttentionMsgsFailed(id);
        return;
    }
    StanzaMessageOptions options;
    options.chat = iq->groupName();
    options.keep = StanzaMessageOptions::Keep::Attention;
    QStringList uids;
    for (const wire::IMMessage &entry : response.msgs()) {
        QDomDocument document;
        if (!document.setContent(QString::fromStdString(entry.content()), true)) continue;
        QDomElement stanza = document.documentElement();
        const ServiceEntry listed = serviceEntryOf(entry);
        if (!takeServiceEntry(stanza, listed)) continue;
        options.marker = listed.marker;
        options.markPlace = listed.markPlace;
        // On the page only while its mark stands as the live road judges it: a message made
        // here whose mark its sender might not give is kept as a plain one, and a held one
        // keeps what was judged of it.
        const StanzaMessage read = storedMessageFromElement(stanza, options);
        if (!read.uid.isEmpty() && read.message && read.message->attention()) uids << read.uid;
    }
    // Entries that could not be read count too: the server had that many to give.
    const bool allDownloaded = response.msgs_size() < iq->len();
    emit getGroupAttentionMsgsReceived(id, iq->groupName(), uids, allDownloaded);
}

void XmppManager::onGetGroupTopMsgsResult(XmppResult result, JxStanza *stanza) {
    auto *iq = dynamic_cast<GroupTopMsgsGetIQ *>(stanza);
    if (!iq) {
        LOG_W(QStringLiteral("group top msgs get Result failed !resultIq"));
        return;
    }
    if (result != XmppResultSuccess) {
        LOG_W(QStringLiteral("group top msgs get Result failed"));
        emit getGroupTopMsgsFailed(iq->id());
        return;
    }
    emit getGroupTopMsgsReceived(iq->id(), iq->result().toLocal8Bit());
}

void XmppManager::onGroupAttentionMsgsSet(const QString &groupname, const QList<quint64> &seqnos,
                                          bool isAttention) {
    if (groupname.isEmpty() || seqnos.isEmpty()) return;
    Messages *messages = messageData();
    for (quint64 seqNo : seqnos) {
        Message *message = messageOfPush(groupname, seqNo);
        if (!message) continue;
        const QString uid = message->uniqueId();
        if (isAttention) messages->addToAttention(uid);
        else messages->removeFromAttention(uid);
        GroupTopManager::shareInstance()->onMsgAttentionChanged(message->with(), uid);
        emit msgAttentionChanged(message->with(), uid);
    }
}

void XmppManager::onGroupTopMsgsConfrim(const QString &groupname, const QList<quint64> &seqnos) {
    if (groupname.isEmpty() || seqnos.isEmpty()) return;
    bool found = false;
    for (quint64 seqNo : seqnos) {
        Message *message = messageOfPush(groupname, seqNo);
        if (!message) continue;
        message->setTopIsRead(true);
        found = true;
    }
    if (found) emit groupTopConfirmed(groupname);
}

} // namespace Xmpp
