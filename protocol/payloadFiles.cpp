#include "protocol/payloadFiles.h"

#include <QRegularExpression>

namespace protobuf {

using detail::utf8;

namespace {

// A user name: the letter u followed by digits only (the peer model's rule).
bool isUserName(const QString &name) {
    static const QRegularExpression pattern(QStringLiteral("\\Au\\d*\\z"));
    return pattern.match(name).hasMatch();
}

} // namespace

// ---- upload token ----

QByteArray uploadVendor::requestUploadToken(const QString &policy, quint64 duration,
                                            const QString &receiver, wire::ChatType type,
                                            quint64 size) {
    wire::GetUploadTokeRequest request;
    request.set_policy(utf8(policy));
    request.set_duration(duration);
    request.set_receiver(utf8(receiver));
    request.set_type(type);
    request.set_size(size);
    return base64ByteArrayFrom(&request);
}

wire::GetUploadToketResponse uploadVendor::requestUploadTokenResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetUploadToketResponse>(text);
}

// ---- cloud-folder categories ----

QByteArray OrvoCloud::createCategory(const QString &name, quint64 parentId) {
    wire::TavokDirectoryCreateRequest request;
    request.set_name(utf8(name));
    request.set_parentdirectoryid(parentId);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::modifyCategory(quint64 categoryId, const QString &name) {
    wire::TavokDirectoryModifyRequest request;
    request.set_directoryid(categoryId);
    request.set_name(utf8(name));
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::deleteCategory(quint64 categoryId) {
    wire::TavokDirectoryDeleteRequest request;
    request.set_directoryid(categoryId);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::queryCategoryMsg(quint64 categoryId, quint64 index, quint64 count) {
    wire::TavokMessageDirectoryQueryRequest request;
    request.set_directoryid(categoryId);
    request.set_index(index);
    request.set_len(count);
    return base64ByteArrayFrom(&request);
}

QByteArray OrvoCloud::setCategoryMsg(quint64 categoryId, const QVector<quint64> &seqNos) {
    wire::TavokMessageSetRequest request;
    request.set_directoryid(categoryId);
    for (quint64 seqNo : seqNos) request.add_seqnos(seqNo);
    return base64ByteArrayFrom(&request);
}

wire::TavokDirectoryCreateResponse OrvoCloud::createCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryCreateResponse>(text);
}

wire::TavokDirectoryQueryResponse OrvoCloud::queryCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryQueryResponse>(text);
}

wire::TavokDirectoryModifyResponse OrvoCloud::modifyCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryModifyResponse>(text);
}

wire::TavokDirectoryDeleteResponse OrvoCloud::deleteCategoryResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokDirectoryDeleteResponse>(text);
}

wire::TavokMessageDirectoryQueryResponse
OrvoCloud::queryCategoryMsgResponseFrom(const QByteArray &text) {
    return strictFrom<wire::TavokMessageDirectoryQueryResponse>(text);
}

// ---- chunk store and file lists ----

QByteArray CloudFS::requestSeaweedfsUploadToken(const QString &sessionId, quint64 size,
                                                wire::ChatType type) {
    wire::GetSeaweedfsUploadTokenRequest request;
    request.set_sessionid(utf8(sessionId));
    request.set_size(size);
    if (type == wire::ChannelChat || type == wire::BotChat) request.set_type(type);
    return base64ByteArrayFrom(&request);
}

QByteArray CloudFS::requestSeaweedfsCapacity(const QString &sessionId) {
    wire::GetSeaweedfsCapacityRequest request;
    request.set_sessionid(utf8(sessionId));
    return base64ByteArrayFrom(&request);
}

QByteArray CloudFS::requestCloudFile(const QString &peerName, quint64 index, quint64 count,
                                     const QString &, wire::ResultSortType sortType) {
    wire::CapacityManagementGetRequest request;
    request.set_name(utf8(peerName));
    request.set_index(index);
    request.set_len(count);
    request.set_type(isUserName(peerName) ? wire::SingleChat : wire::GroupChat);
    request.set_sorttype(sortType);
    return base64ByteArrayFrom(&request);
}

wire::GetSeaweedfsUploadTokenResponse
CloudFS::requestSeaweedfsUploadTokenResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetSeaweedfsUploadTokenResponse>(text);
}

wire::GetSeaweedfsCapacityResponse
CloudFS::requestSeaweedfsCapacityResponseFrom(const QByteArray &text) {
    return strictFrom<wire::GetSeaweedfsCapacityResponse>(text);
}

wire::CapacityManagementGetResponse CloudFS::requestCloudFileResponseFrom(const QByteArray &text) {
    return strictFrom<wire::CapacityManagementGetResponse>(text);
}

bool CloudFS::seaweedfsUploadPlanFrom(const wire::GetSeaweedfsUploadTokenResponse &response,
                                      SeaweedfsUploadPlan *plan) {
    if (!response.has_result() || response.result().return_code() != 0) return false;
    if (response.fid().empty() || response.publicurl().empty()) return false;
    QStringList chunks;
    chunks.reserve(response.chunkfidlist_size());
    for (const std::string &chunk : response.chunkfidlist()) {
        if (chunk.empty()) return false;
        chunks.append(QString::fromStdString(chunk));
    }
    if (plan) {
        plan->fid = QString::fromStdString(response.fid());
        plan->publicUrl = QString::fromStdString(response.publicurl());
        plan->chunkSize = response.has_chunksize() ? response.chunksize() : 0;
        plan->chunkFids = chunks;
    }
    return true;
}

} // namespace protobuf
