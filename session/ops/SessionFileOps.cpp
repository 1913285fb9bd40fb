// Pages of the messages of a chat that carry files, as the server lists them: a user
// chat by content type, any other chat newest first, and any chat largest first. Each
// returned stanza becomes a stored message in the registry's cache (not in the chat's
// history); the page itself lives only while its signal is delivered.
//
// No request checks the connection: the engine resends while its tries last.

#include "session/login/XmppManager.h"

#include "core/logs.h"
#include "protocol/FileIqs.h"
#include "protocol/IqNamespace.h"
#include "protocol/SearchIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/payloadFiles.h"
#include "protocol/payloadSearch.h"
#include "session/login/sessionstate.h"
#include "session/ops/IqRequest.h"
#include "session/ops/StanzaPage.h"
#include "session/peer/Peer.h"

namespace Xmpp {
namespace {

constexpr quint16 kWait = 60;
constexpr quint16 kTries = 3;

const QString kMessageManagement = QStringLiteral("messagemanagement");

// The log lines of one of the two kinds of query; the cloud-file query writes them all
// as warnings.
struct FileQueryTexts {
    QString what;
    bool errorsAsWarnings;
    void failed() const { LOG_W(what + QStringLiteral(" Result failed")); }
    void line(const QString &suffix) const {
        if (errorsAsWarnings) LOG_W(what + suffix);
        else LOG_E(what + suffix);
    }
};

const FileQueryTexts kSessionFiles{QStringLiteral("session file query"), false};
const FileQueryTexts kCloudFiles{QStringLiteral("cloud file query"), true};

CloudFileQuery *cloudFileQuery(const QString &peer, quint64 index, quint64 length,
                               const QString &filter, wire::ResultSortType sort) {
    auto *iq = new CloudFileQuery(peer, filter);
    iq->setEle(CloudFileQuery::eleName);
    iq->setXmlns(CloudFileQuery::xlns);
    iq->setContent(QString::fromLatin1(
        protobuf::CloudFS::requestCloudFile(peer, index, length, filter, sort)));
    return iq;
}

// The reply of a query whose result was 0: false, with its line written, when it has no
// `result` or a non-zero return_code.
template <typename Response>
bool readFilePage(const XmppIq *iq, const FileQueryTexts &texts, Response *response) {
    protobuf::responseObjFrom(iq->result().toUtf8(), *response);
    if (!response->has_result()) {
        texts.line(QStringLiteral(" Result failed !res.has_result()"));
        return false;
    }
    if (response->result().return_code() != 0) {
        texts.line(
            QStringLiteral(" Result failed. result:%1").arg(response->result().return_code()));
        return false;
    }
    return true;
}

// The filter a failed query was made with, when its stanza is still one of ours.
QString filterOf(JxStanza *stanza) {
    if (auto *peer = dynamic_cast<PublicPeerQuery *>(stanza)) return peer->filter();
    if (auto *cloud = dynamic_cast<CloudFileQuery *>(stanza)) return cloud->filter();
    return QString();
}

} // namespace

bool XmppManager::querySessionFile(const QString &peer, unsigned int type, unsigned long long index,
                                   unsigned long long length, const QString &filter) {
    if (Peer::checkNameIsUser(peer)) {
        // The schema knows eleven kinds; another value would leave the request without
        // its required kind, which the server cannot read at all.
        if (!wire::MessageContentType_IsValid(int(type))) {
            LOG_W(QStringLiteral("session file query failed! content type %1 unknown").arg(type));
            return false;
        }
        auto *iq = new PublicPeerQuery;
        iq->setRequestType(JxIq::Get);
        iq->setEle(kMessageManagement);
        iq->setXmlns(iqNamespace(kMessageManagement));
        iq->setFilter(filter);
        iq->setContent(QString::fromLatin1(protobuf::publicPeer::querySessionFile(
            QStringLiteral("%1_%2").arg(selfName(), peer), wire::MessageContentType(type), index,
            length, filter)));
        return sendIq(m_iqManager, iq, resultCallback(&XmppManager::onQuerySingleSessionFile),
                      kWait, kTries)
            .written;
    }
    return sendIq(m_iqManager, cloudFileQuery(peer, index, length, filter, wire::SortByTimeDesc),
                  resultCallback(&XmppManager::onQueryGroupSessionFile), kWait, kTries)
        .written;
}

bool XmppManager::querySingleFile(const QString &peer, unsigned long long index,
                                  unsigned long long length, const QString &filter) {
    return sendIq(m_iqManager, cloudFileQuery(peer, index, length, filter, wire::SortBySizeDesc),
                  resultCallback(&XmppManager::onQuerySingleFileResult), kWait, kTries)
        .written;
}

void XmppManager::onQuerySingleSessionFile(XmppResult result, JxStanza *stanza) {
    if (result != XmppResultSuccess) {
        kSessionFiles.failed();
        emit sessionFileQueryFailed(filterOf(stanza));
        return;
    }
    auto *iq = dynamic_cast<PublicPeerQuery *>(stanza);
    if (!iq) {
        kSessionFiles.line(QStringLiteral(" Result failed !resultIq"));
        emit sessionFileQueryFailed(QString());
        return;
    }
    wire::MessageManagementGetResponse response;
    if (!readFilePage(iq, kSessionFiles, &response)) {
        emit sessionFileQueryFailed(iq->filter());
        return;
    }
    QVector<Message *> page = pageFromStanzas(response.msgcontent());
    emit sessionFileQueryReceived(&page, response.has_totalcount() ? response.totalcount() : 0,
                                  iq->filter());
}

void XmppManager::onQueryGroupSessionFile(XmppResult result, JxStanza *stanza) {
    if (result != XmppResultSuccess) {
        kSessionFiles.failed();
        emit sessionFileQueryFailed(filterOf(stanza));
        return;
    }
    auto *iq = dynamic_cast<CloudFileQuery *>(stanza);
    if (!iq) {
        kSessionFiles.line(QStringLiteral(" Result failed !resultIq"));
        emit sessionFileQueryFailed(QString());
        return;
    }
    wire::CapacityManagementGetResponse response;
    if (!readFilePage(iq, kSessionFiles, &response)) {
        emit sessionFileQueryFailed(iq->filter());
        return;
    }
    QVector<Message *> page = pageFromStanzas(response.msgcontent());
    emit sessionFileQueryReceived(&page, response.has_totalcount() ? response.totalcount() : 0,
                                  iq->filter());
}

void XmppManager::onQuerySingleFileResult(XmppResult result, JxStanza *stanza) {
    if (result != XmppResultSuccess) {
        kCloudFiles.failed();
        emit singleFileQueryFailed(filterOf(stanza));
        return;
    }
    auto *iq = dynamic_cast<CloudFileQuery *>(stanza);
    if (!iq) {
        kCloudFiles.line(QStringLiteral(" Result failed !resultIq"));
        emit singleFileQueryFailed(QString());
        return;
    }
    wire::CapacityManagementGetResponse response;
    if (!readFilePage(iq, kCloudFiles, &response)) {
        emit singleFileQueryFailed(iq->filter());
        return;
    }
    QVector<Message *> page = pageFromStanzas(response.msgcontent());
    emit singleFileQueryReceived(&page, response.has_totalcount() ? response.totalcount() : 0,
                                 iq->filter());
}

} // namespace Xmpp
