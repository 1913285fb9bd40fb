#pragma once

// Helpers of the peer tests (header only; each tst_*.cpp is its own program).

#include <QHash>
#include <QProcess>
#include <QStandardPaths>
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

// The wire bytes of a schema record written in protobuf text format, encoded by protoc
// itself from the schema: fixtures independent of the code under test. Fails the test
// when protoc is missing or refuses the text.
inline QByteArray protocEncode(const char *type, const QByteArray &text) {
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    if (protoc.isEmpty()) {
        QTest::qFail("protoc not found", __FILE__, __LINE__);
        return QByteArray();
    }
    QProcess process;
    process.start(protoc, {QStringLiteral("--encode=wire.") + QLatin1String(type),
                           QStringLiteral("--proto_path=" TESSALY_SCHEMA_DIR),
                           QStringLiteral("tessaly.proto")});
    process.write(text);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
        QTest::qFail(process.readAllStandardError().constData(), __FILE__, __LINE__);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

template <typename Record>
Record decoded(const char *type, const QByteArray &text) {
    Record record;
    const QByteArray bytes = protocEncode(type, text);
    record.ParseFromArray(bytes.constData(), bytes.size());
    return record;
}

} // namespace PeerTest
