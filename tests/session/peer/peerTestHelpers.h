#pragma once

// Helpers of the peer tests (header only; each tst_*.cpp is its own program).

#include "support/Protoc.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QtTest/QtTest>

namespace PeerTest {

// A peer kind over an in-memory database that records every write.
template <typename Kind>
class Recorded : public Kind {
public:
    explicit Recorded(const QString &name, QHash<QString, QVariant> *db = nullptr)
        : Kind(name), db(db ? db : &own) {}

    QHash<QString, QVariant> *db;
    QStringList writes;

protected:
    QVariant read(const QString &key) override { return db->value(key); }
    // Key by key through read(), never the real database.
    bool readUnder(const QString &, const QStringList &, QHash<QString, QVariant> &) override {
        return false;
    }
    bool write(const QString &key, const QVariant &value) override {
        writes << key;
        db->insert(key, value);
        return true;
    }
    bool remove(const QString &key) override {
        db->remove(key);
        return true;
    }

private:
    QHash<QString, QVariant> own;
};

using TestSupport::protocEncode;

template <typename Record>
Record decoded(const char *type, const QByteArray &text) {
    Record record;
    const QByteArray bytes = protocEncode(type, text);
    record.ParseFromArray(bytes.constData(), bytes.size());
    return record;
}

} // namespace PeerTest
