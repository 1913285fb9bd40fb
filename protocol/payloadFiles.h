#pragma once

// Payloads of files and storage: the storage upload token, the cloud-folder categories,
// and the chunk store's upload plans, capacity and file lists.
//
// A builder writes exactly the fields its comment names; parsers are tolerant or strict
// as noted.

#include "protocol/protobufLayer.h"
#include "protocol/wire/common.pb.h"
#include "protocol/wire/files.pb.h"

#include <QStringList>
#include <QVector>

namespace protobuf {

namespace uploadVendor {
// {policy, duration, receiver, type, size}
QByteArray requestUploadToken(const QString &policy, quint64 duration, const QString &receiver,
                              wire::ChatType type, quint64 size);
wire::GetUploadToketResponse requestUploadTokenResponseFrom(const QByteArray &text); // strict
} // namespace uploadVendor

namespace OrvoCloud {
// {name, parentDirectoryId} (the parent always written, 0 included)
QByteArray createCategory(const QString &name, quint64 parentId);
QByteArray modifyCategory(quint64 categoryId, const QString &name); // {directoryId, name}
QByteArray deleteCategory(quint64 categoryId);                      // {directoryId}
// {directoryId, index, len}
QByteArray queryCategoryMsg(quint64 categoryId, quint64 index, quint64 count);
// {directoryId, seqNos} in vector order
QByteArray setCategoryMsg(quint64 categoryId, const QVector<quint64> &seqNos);
// All strict. The reply to setCategoryMsg is read with modifyCategoryResponseFrom.
wire::TavokDirectoryCreateResponse createCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryQueryResponse queryCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryModifyResponse modifyCategoryResponseFrom(const QByteArray &text);
wire::TavokDirectoryDeleteResponse deleteCategoryResponseFrom(const QByteArray &text);
wire::TavokMessageDirectoryQueryResponse queryCategoryMsgResponseFrom(const QByteArray &text);
} // namespace OrvoCloud

namespace CloudFS {
// {sessionId, size}, plus type only for ChannelChat and BotChat
QByteArray requestSeaweedfsUploadToken(const QString &sessionId, quint64 size, wire::ChatType type);
QByteArray requestSeaweedfsCapacity(const QString &sessionId); // {sessionId}
// {name, index, len, type, sortType}: type SingleChat for a user name ("u" and digits),
// GroupChat otherwise. The filter text is not sent (the server's filter field of this
// request is left unused).
QByteArray requestCloudFile(const QString &peerName, quint64 index, quint64 count,
                            const QString &filter, wire::ResultSortType sortType);
// All strict.
wire::GetSeaweedfsUploadTokenResponse
requestSeaweedfsUploadTokenResponseFrom(const QByteArray &text);
wire::GetSeaweedfsCapacityResponse requestSeaweedfsCapacityResponseFrom(const QByteArray &text);
wire::CapacityManagementGetResponse requestCloudFileResponseFrom(const QByteArray &text);

// A chunk-store upload plan that can be used as it is.
struct SeaweedfsUploadPlan {
    QString fid;
    QString publicUrl;
    quint64 chunkSize = 0; // 0 when the reply has none
    QStringList chunkFids; // in upload order
};

// Checks an upload-plan reply: true, with the plan filled, only when `result` is present
// with return code 0, fid and publicUrl are not empty and no chunk entry is empty. A plan
// with an empty chunk entry is refused rather than compacted: dropping the entry would
// shift every later chunk to the wrong position and corrupt the upload.
bool seaweedfsUploadPlanFrom(const wire::GetSeaweedfsUploadTokenResponse &response,
                             SeaweedfsUploadPlan *plan);
} // namespace CloudFS

} // namespace protobuf
