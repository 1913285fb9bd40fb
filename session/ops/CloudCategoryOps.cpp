// The categories of the personal cloud store, which the server keeps: create, list, rename
// and delete them, file messages of the store's session under one, and page through the
// messages of one. The manager keeps none of it: the views rebuild their lists from the
// signals, and only the messages of a page stay behind, in the message registry.
//
// No request checks the connection: the engine keeps a request whose first write failed
// and sends it again with each try, so a connection that comes back in time still gets it.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/FileIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadFiles.h"
#include "session/ops/OperationSteps.h"
#include "session/ops/StanzaPage.h"

#include <memory>

namespace Xmpp {
namespace {

constexpr quint16 kWait = 10;
constexpr quint16 kTries = 3;

const QString kCreate = QStringLiteral("create orvo cloud category");
const QString kList = QStringLiteral("query orvo cloud category");
const QString kDelete = QStringLiteral("delete orvo cloud category");
const QString kModify = QStringLiteral("modify orvo cloud category");
const QString kSetMsg = QStringLiteral("set orvo cloud category msg");
const QString kQueryMsg = QStringLiteral("query orvo cloud category msg");

ReplyTexts categoryTexts(const QString &what) {
    ReplyTexts texts;
    texts.failed = QStringLiteral("%1 ") + what + QStringLiteral(" failed(%2)");
    texts.timeout = QStringLiteral("%1 ") + what + QStringLiteral(" timeout(%2)");
    texts.noResult = what + QStringLiteral(" !res.has_result()");
    texts.refused = what + QStringLiteral(" failed.");
    return texts;
}

// The request as the slot's class; without one the line is written (an error for the
// create, a warning for the others) and the caller reports the server-error text.
template <typename Iq>
Iq *categoryRequest(JxStanza *stanza, const QString &what, bool error = false) {
    auto *iq = dynamic_cast<Iq *>(stanza);
    if (iq) return iq;
    const QString line = what + QStringLiteral(" Result failed! resultIq null");
    if (error) LOG_E(line);
    else LOG_W(line);
    return nullptr;
}

template <typename Response>
IqReply readCategoryReply(XmppResult result, XmppIq *iq, const QString &what, Response *response) {
    IqReply reply = readIqReply(result, iq, categoryTexts(what), response);
    if (reply.ok()) reply.text = reply.id;
    return reply;
}

} // namespace

QString XmppManager::createOrvoCloudCategory(const QString &name, unsigned long long parentId) {
    return sendPayloadIq(m_iqManager, new OrvoCloudCreateCategory(name, parentId),
                         protobuf::OrvoCloud::createCategory(name, parentId),
                         resultCallback(&XmppManager::onCreateOrvoCloudCategoryResult), kWait,
                         kTries);
}

void XmppManager::onCreateOrvoCloudCategoryResult(XmppResult result, JxStanza *stanza) {
    auto *iq = categoryRequest<OrvoCloudCreateCategory>(stanza, kCreate, true);
    if (!iq) {
        emit createOrvoCloudCategoryResult(false, 0, orvoErrorCodeToString(-1));
        return;
    }
    wire::TavokDirectoryCreateResponse response;
    IqReply reply = readCategoryReply(result, iq, kCreate, &response);
    // The server gives its reason for refusing a create in the error reply itself.
    if (result == XmppResultFailure && !iq->errorInfo().isEmpty()) reply.text = iq->errorInfo();
    if (!reply.ok()) {
        emit createOrvoCloudCategoryResult(false, 0, reply.text);
        return;
    }
    if (!response.has_directoryid()) {
        LOG_E(QStringLiteral("create orvo cloud category failed. Not response ID"));
        emit createOrvoCloudCategoryResult(false, 0, orvoErrorCodeToString(-1));
        return;
    }
    emit createOrvoCloudCategoryResult(true, response.directoryid(), reply.text);
}

QString XmppManager::queryOrvoCloudCategory() {
    return sendPayloadIq(m_iqManager, new OrvoCloudQueryCategory, QByteArray(),
                         resultCallback(&XmppManager::onQueryOrvoCloudCategoryResult), kWait,
                         kTries);
}

void XmppManager::onQueryOrvoCloudCategoryResult(XmppResult result, JxStanza *stanza) {
    auto *iq = categoryRequest<OrvoCloudQueryCategory>(stanza, kList);
    if (!iq) {
        emit queryOrvoCloudCategoryResult(false, {}, orvoErrorCodeToString(-1));
        return;
    }
    wire::TavokDirectoryQueryResponse response;
    const IqReply reply = readCategoryReply(result, iq, kList, &response);
    if (!reply.ok()) {
        emit queryOrvoCloudCategoryResult(false, {}, reply.text);
        return;
    }
    // Copies for this one emission: the listeners copy what they keep.
    std::vector<std::unique_ptr<wire::TavokDirectory>> owned;
    QVector<wire::TavokDirectory *> categories;
    owned.reserve(size_t(response.tavokdirectory_size()));
    categories.reserve(response.tavokdirectory_size());
    for (const wire::TavokDirectory &found : response.tavokdirectory()) {
        auto record = std::make_unique<wire::TavokDirectory>();
        record->set_directoryid(found.directoryid());
        record->set_name(found.name());
        record->set_count(found.count());
        record->set_parentdirectoryid(found.parentdirectoryid()); // 0 when absent
        categories.append(record.get());
        owned.push_back(std::move(record));
    }
    emit queryOrvoCloudCategoryResult(true, categories, reply.text);
}

QString XmppManager::deleteOrvoCloudCategory(unsigned long long id) {
    return sendPayloadIq(
        m_iqManager, new OrvoCloudDeleteCategory(id), protobuf::OrvoCloud::deleteCategory(id),
        resultCallback(&XmppManager::onDeleteOrvoCloudCategoryResult), kWait, kTries);
}

void XmppManager::onDeleteOrvoCloudCategoryResult(XmppResult result, JxStanza *stanza) {
    auto *iq = categoryRequest<OrvoCloudDeleteCategory>(stanza, kDelete);
    if (!iq) {
        emit deleteOrvoCloudCategoryResult(false, 0, orvoErrorCodeToString(-1));
        return;
    }
    wire::TavokDirectoryDeleteResponse response;
    const IqReply reply = readCategoryReply(result, iq, kDelete, &response);
    emit deleteOrvoCloudCategoryResult(reply.ok(), iq->dirID(), reply.text);
}

QString XmppManager::modifyOrvoCloudCategoryName(unsigned long long id, const QString &name) {
    return sendPayloadIq(m_iqManager, new OrvoCloudModifyCategory(name, id),
                         protobuf::OrvoCloud::modifyCategory(id, name),
                         resultCallback(&XmppManager::onModifyOrvoCloudCategoryResult), kWait,
                         kTries);
}

void XmppManager::onModifyOrvoCloudCategoryResult(XmppResult result, JxStanza *stanza) {
    auto *iq = categoryRequest<OrvoCloudModifyCategory>(stanza, kModify);
    if (!iq) {
        emit modifyOrvoCloudCategoryResult(false, 0, orvoErrorCodeToString(-1));
        return;
    }
    wire::TavokDirectoryModifyResponse response;
    const IqReply reply = readCategoryReply(result, iq, kModify, &response);
    emit modifyOrvoCloudCategoryResult(reply.ok(), iq->dirID(), reply.text);
}

QString XmppManager::setOrvoCloudCategoryMsg(unsigned long long id, const QVector<int> &seqNos,
                                             long long fromID) {
    // Only real sequence numbers go to the server; the caller gets its list back as given.
    QVector<quint64> sent;
    sent.reserve(seqNos.size());
    for (int seqNo : seqNos)
        if (seqNo > 0) sent.append(quint64(seqNo));
    return sendPayloadIq(m_iqManager, new OrvoCloudSetCategoryMsg(id, seqNos, quint64(fromID)),
                         protobuf::OrvoCloud::setCategoryMsg(id, sent),
                         resultCallback(&XmppManager::onSetOrvoCloudCategoryMsgResult), kWait,
                         kTries);
}

void XmppManager::onSetOrvoCloudCategoryMsgResult(XmppResult result, JxStanza *stanza) {
    auto *iq = categoryRequest<OrvoCloudSetCategoryMsg>(stanza, kSetMsg);
    if (!iq) {
        emit setOrvoCloudCategoryMsgResult(false, 0, {}, 0, orvoErrorCodeToString(-1));
        return;
    }
    // The answer has the layout of the rename's.
    wire::TavokDirectoryModifyResponse response;
    const IqReply reply = readCategoryReply(result, iq, kSetMsg, &response);
    emit setOrvoCloudCategoryMsgResult(reply.ok(), iq->dirID(), iq->seqNos(), iq->fromID(),
                                       reply.text);
}

QString XmppManager::queryOrvoCloudCategoryMsg(unsigned long long id, unsigned long long index,
                                               unsigned long long len) {
    return sendPayloadIq(m_iqManager, new OrvoCloudQueryCategoryMsg(id, index, len),
                         protobuf::OrvoCloud::queryCategoryMsg(id, index, len),
                         resultCallback(&XmppManager::onQueryOrvoCloudCategoryMsgResult), kWait,
                         kTries);
}

void XmppManager::onQueryOrvoCloudCategoryMsgResult(XmppResult result, JxStanza *stanza) {
    QVector<Message *> page;
    auto *iq = categoryRequest<OrvoCloudQueryCategoryMsg>(stanza, kQueryMsg);
    if (!iq) {
        emit queryOrvoCloudCategoryMsgResult(false, 0, page, 0, orvoErrorCodeToString(-1));
        return;
    }
    wire::TavokMessageDirectoryQueryResponse response;
    const IqReply reply = readCategoryReply(result, iq, kQueryMsg, &response);
    if (!reply.ok()) {
        emit queryOrvoCloudCategoryMsgResult(false, iq->dirID(), page, 0, reply.text);
        return;
    }
    page = pageFromStanzas(response.msgcontent());
    emit queryOrvoCloudCategoryMsgResult(
        true, iq->dirID(), page, response.has_totalcount() ? response.totalcount() : 0, reply.text);
}

} // namespace Xmpp
