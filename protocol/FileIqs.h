#pragma once

// Files and storage: cloud-folder categories, store capacity, upload tokens and the file
// lists of a session.

#include "protocol/ProtoBufIqNames.h"

#include <QVector>

#include <functional>

namespace Xmpp {

// Reads the "description" of the JSON in an error reply.
class OrvoCloudCreateCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudCreateCategory(QString name, quint64 parentDirId);
    ~OrvoCloudCreateCategory() override;
    QString errorInfo() const { return m_errorInfo; }
    void parseElementFromChild(const QDomElement &element) override;

private:
    QString m_name;
    quint64 m_parentDirId;
    QString m_errorInfo;
};

class OrvoCloudQueryCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudQueryCategory();
    ~OrvoCloudQueryCategory() override;
};

class OrvoCloudDeleteCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit OrvoCloudDeleteCategory(quint64 dirId);
    ~OrvoCloudDeleteCategory() override;
    quint64 dirID() const { return m_dirId; }

private:
    quint64 m_dirId;
};

class OrvoCloudModifyCategory : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudModifyCategory(QString name, quint64 dirId);
    ~OrvoCloudModifyCategory() override;
    quint64 dirID() const { return m_dirId; }

private:
    QString m_name;
    quint64 m_dirId;
};

class OrvoCloudSetCategoryMsg : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudSetCategoryMsg(quint64 dirId, QVector<int> seqNos, quint64 fromId);
    ~OrvoCloudSetCategoryMsg() override;
    quint64 dirID() const { return m_dirId; }
    QVector<int> seqNos() const { return m_seqNos; }
    quint64 fromID() const { return m_fromId; }

private:
    quint64 m_dirId;
    QVector<int> m_seqNos;
    quint64 m_fromId;
};

class OrvoCloudQueryCategoryMsg : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    OrvoCloudQueryCategoryMsg(quint64 dirId, quint64 index, quint64 length);
    ~OrvoCloudQueryCategoryMsg() override;
    quint64 dirID() const { return m_dirId; }

private:
    quint64 m_dirId;
    quint64 m_index;
    quint64 m_length;
};

class SeaweedfsSessionCapacityQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit SeaweedfsSessionCapacityQuery(QString sessionId);
    ~SeaweedfsSessionCapacityQuery() override;
    QString sessionId() const { return m_sessionId; }

private:
    QString m_sessionId;
};

class requestUploadTokenIq : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    using Callback = std::function<void(bool ok, QString token, int code, QString text)>;

    requestUploadTokenIq(QString peerName, Callback callback);
    ~requestUploadTokenIq() override;
    // Calls the stored callback (when there is one) with the same values.
    void callBack(bool ok, QString token, int code, QString text);

private:
    QString m_peerName;
    Callback m_callback;
};

class SeaweedfsUploadTokenRequest : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    SeaweedfsUploadTokenRequest(QString sessionId, quint64 size);
    ~SeaweedfsUploadTokenRequest() override;
    QString sessionId() const { return m_sessionId; }

private:
    QString m_sessionId;
    quint64 m_size;
};

class CloudFileQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    CloudFileQuery(QString name, QString filter);
    ~CloudFileQuery() override;
    QString filter() const { return m_filter; }

private:
    QString m_name;
    QString m_filter;
};

} // namespace Xmpp
