#include "protocol/FileIqs.h"

#include "protocol/ProtoBufIqSupport.h"

#include <QDomElement>

namespace Xmpp {

TX_IQ_DEFINE(OrvoCloudCreateCategory, "tavokdirectorycreate", "tavokdirectorycreate")
TX_IQ_DEFINE(OrvoCloudQueryCategory, "tavokdirectoryquery", "tavokdirectoryquery")
TX_IQ_DEFINE(OrvoCloudDeleteCategory, "tavokdirectorydelete", "tavokdirectorydelete")
TX_IQ_DEFINE(OrvoCloudModifyCategory, "tavokdirectorymodify", "tavokdirectorymodify")
TX_IQ_DEFINE(OrvoCloudSetCategoryMsg, "tavokmessageset", "tavokmessageset")
TX_IQ_DEFINE(OrvoCloudQueryCategoryMsg, "tavokmessagedirectoryquery", "tavokmessagedirectoryquery")
TX_IQ_DEFINE(SeaweedfsSessionCapacityQuery, "seaweedfscapacity", "seaweedfscapacity")
TX_IQ_DEFINE(requestUploadTokenIq, "uploadtoken", "uploadtoken")
TX_IQ_DEFINE(SeaweedfsUploadTokenRequest, "seaweedfschunksuploadtoken",
             "seaweedfschunksuploadtoken")
TX_IQ_DEFINE(CloudFileQuery, "capacitymanagement", "capacitymanagement")

OrvoCloudCreateCategory::OrvoCloudCreateCategory(QString name, quint64 parentDirId)
    : m_name(name), m_parentDirId(parentDirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudCreateCategory::~OrvoCloudCreateCategory() = default;

void OrvoCloudCreateCategory::parseElementFromChild(const QDomElement &element) {
    const QString replyType = element.attribute(QStringLiteral("type"));
    if (replyType.compare(QLatin1String("result"), Qt::CaseInsensitive) == 0) {
        readResultElement(element);
        return;
    }
    if (replyType.compare(QLatin1String("error"), Qt::CaseInsensitive) != 0) return;
    const QDomElement error = element.firstChildElement(QStringLiteral("error"));
    if (error.isNull()) return;
    if (error.firstChildElement(QStringLiteral("text")).isNull()) return;
    m_errorInfo = detail::errorJson(element).value(QStringLiteral("description")).toString();
}

OrvoCloudQueryCategory::OrvoCloudQueryCategory() = default;
OrvoCloudQueryCategory::~OrvoCloudQueryCategory() = default;

OrvoCloudDeleteCategory::OrvoCloudDeleteCategory(quint64 dirId) : m_dirId(dirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudDeleteCategory::~OrvoCloudDeleteCategory() = default;

OrvoCloudModifyCategory::OrvoCloudModifyCategory(QString name, quint64 dirId)
    : m_name(name), m_dirId(dirId) {
    setRequestType(JxIq::Set);
}
OrvoCloudModifyCategory::~OrvoCloudModifyCategory() = default;

OrvoCloudSetCategoryMsg::OrvoCloudSetCategoryMsg(quint64 dirId, QVector<int> seqNos, quint64 fromId)
    : m_dirId(dirId), m_seqNos(seqNos), m_fromId(fromId) {
    setRequestType(JxIq::Set);
}
OrvoCloudSetCategoryMsg::~OrvoCloudSetCategoryMsg() = default;

OrvoCloudQueryCategoryMsg::OrvoCloudQueryCategoryMsg(quint64 dirId, quint64 index, quint64 length)
    : m_dirId(dirId), m_index(index), m_length(length) {
    setRequestType(JxIq::Get);
}
OrvoCloudQueryCategoryMsg::~OrvoCloudQueryCategoryMsg() = default;

SeaweedfsSessionCapacityQuery::SeaweedfsSessionCapacityQuery(QString sessionId)
    : m_sessionId(sessionId) {
    setRequestType(JxIq::Get);
}
SeaweedfsSessionCapacityQuery::~SeaweedfsSessionCapacityQuery() = default;

requestUploadTokenIq::requestUploadTokenIq(QString peerName, Callback callback)
    : m_peerName(peerName), m_callback(std::move(callback)) {}
requestUploadTokenIq::~requestUploadTokenIq() = default;

void requestUploadTokenIq::callBack(bool ok, QString token, int code, QString text) {
    if (m_callback) m_callback(ok, token, code, text);
}

SeaweedfsUploadTokenRequest::SeaweedfsUploadTokenRequest(QString sessionId, quint64 size)
    : m_sessionId(sessionId), m_size(size) {
    setRequestType(JxIq::Get);
}
SeaweedfsUploadTokenRequest::~SeaweedfsUploadTokenRequest() = default;

CloudFileQuery::CloudFileQuery(QString name, QString filter) : m_name(name), m_filter(filter) {
    setRequestType(JxIq::Get);
}
CloudFileQuery::~CloudFileQuery() = default;

} // namespace Xmpp
