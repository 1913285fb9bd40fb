#pragma once

// Key-bundle queries: the own bundle, a friend's and a group's.

#include "protocol/ProtoBufIqNames.h"

namespace Xmpp {

class MyKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    explicit MyKeyBundleQuery(qint32 times);
    ~MyKeyBundleQuery() override;
    qint32 times() const { return m_times; }

private:
    qint32 m_times;
};

class FriendKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    FriendKeyBundleQuery(const qint32 &times, const QString &name);
    ~FriendKeyBundleQuery() override;
    qint32 times() const { return m_times; }
    QString name() const { return m_name; }

private:
    qint32 m_times;
    QString m_name;
};

class MucroomKeyBundleQuery : public ProtoBufBaseIQ {
    TX_IQ_NAMES
public:
    MucroomKeyBundleQuery(const qint32 &times, const QString &name);
    ~MucroomKeyBundleQuery() override;
    qint32 times() const { return m_times; }
    QString name() const { return m_name; }

private:
    qint32 m_times;
    QString m_name;
};

} // namespace Xmpp
