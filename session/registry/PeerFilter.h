#pragma once

// Results of the local peer search: per peer, the fields that matched the key and where.

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace Xmpp {

class PeerFilterFieldInfo {
public:
    PeerFilterFieldInfo(const QString &label, const QString &value) : label(label), value(value) {}
    QString label;
    QString value;
    // The key's place in value; both 0 when only the pinyin key matched.
    int matchStart = 0;
    int matchEnd = 0;
};

class FilterPeerResult {
public:
    explicit FilterPeerResult(const QString &name) : name(name) {}
    QList<QSharedPointer<PeerFilterFieldInfo>> fields;
    QString name;
};

// Tests one field: the key in the raw value (case-sensitive), else in its pinyin key. A
// match appends a record to hits. An empty key, value or label never matches.
bool matchFiledKey(QList<QSharedPointer<PeerFilterFieldInfo>> *hits, const QString &key,
                   const QString &value, const QString &valueKey, const QString &label);

} // namespace Xmpp
