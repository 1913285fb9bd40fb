#include "core/types.h"
#include "storage/localdb.h"
#include "storage/persistentobject.h"
#include "support/TempWorkingDir.h"
#include "support/fakes/LoadStopProbe.h"

#include <QtTest/QtTest>

#include <memory>

namespace {

// Where a test object keeps its values: in memory, or the message database.
struct Store {
    QHash<QString, QVariant> values;
    int writes = 0;
    int removes = 0;
    bool useDatabase = false;
    bool onePass = false; // the database reads an object's keys in one pass
    int passes = 0;
};

// Property 1 is the identifier, 2 the presence marker; the others have defaults that
// differ from their types' defaults.
class Item : public Xmpp::PersistentObject {
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid WRITE setUid)
    Q_PROPERTY(QString timestamp READ timestamp WRITE setTimestamp)
    Q_PROPERTY(int state READ state WRITE setState)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QStringList tags READ tags WRITE setTags)
    Q_PROPERTY(QVariantList counts READ counts WRITE setCounts)
    Q_PROPERTY(QVariantMap extra READ extra WRITE setExtra)
    Q_PROPERTY(Kind kind READ kind WRITE setKind)

public:
    enum Kind { Plain = 0, Burning = 3 };
    Q_ENUM(Kind)

    Item(Store *store, const QString &uid, const QString &pattern = "message:%1:%2")
        : PersistentObject(pattern), _store(store), _uid(uid) {}

    QString uid() const { return _uid; }
    void setUid(const QString &v) { _uid = v; }
    QString timestamp() const { return _timestamp; }
    void setTimestamp(const QString &v) {
        _timestamp = v;
        writeProperty("timestamp", v);
    }
    int state() const { return _state; }
    void setState(int v) {
        _state = v;
        writeProperty("state", v);
    }
    QString text() const { return _text; }
    void setText(const QString &v) {
        _text = v;
        writeProperty("text", v);
    }
    QStringList tags() const { return _tags; }
    void setTags(const QStringList &v) {
        _tags = v;
        writeProperty("tags", v);
    }
    QVariantList counts() const { return _counts; }
    void setCounts(const QVariantList &v) {
        _counts = v;
        writeProperty("counts", v);
    }
    Kind kind() const { return _kind; }
    void setKind(Kind v) {
        _kind = v;
        writeProperty("kind", int(v));
    }
    QVariantMap extra() const { return _extra; }
    void setExtra(const QVariantMap &v) {
        _extra = v;
        writeProperty("extra", v);
    }

protected:
    QVariant read(const QString &key) override {
        return _store->useDatabase ? Local::DB::messageValueForKey(key) : _store->values.value(key);
    }
    bool write(const QString &key, const QVariant &value) override {
        ++_store->writes;
        if (_store->useDatabase) return Local::DB::setMessageValueForKey(key, value);
        _store->values.insert(key, value);
        return true;
    }
    bool readUnder(const QString &prefix, const QStringList &names,
                   QHash<QString, QVariant> &values) override {
        if (!_store->useDatabase || !_store->onePass) return false;
        ++_store->passes;
        values = Local::DB::messageValuesUnderPrefix(prefix, names);
        return true;
    }
    bool remove(const QString &key) override {
        ++_store->removes;
        if (_store->useDatabase) return Local::DB::removeMessageKey(key);
        _store->values.remove(key);
        return true;
    }

private:
    Store *_store;
    QString _uid;
    QString _timestamp;
    int _state = 4;
    QString _text = "default";
    QStringList _tags{"default"};
    QVariantList _counts{9};
    QVariantMap _extra{{"default", 1}};
    Kind _kind = Plain;
};

QString key(const char *property) { return QStringLiteral("message:m1:%1").arg(property); }

} // namespace

class TestPersistentObject : public QObject {
    Q_OBJECT

private slots:
    void absentMarker_data() {
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("auto-save on") << true;
        QTest::newRow("auto-save off") << false;
    }
    void absentMarker() {
        QFETCH(bool, autoSave);
        for (const QVariant &marker : {QVariant(), QVariant(QString())}) {
            Store store;
            if (!marker.isValid()) store.values.insert(key("state"), 1); // later keys present
            else store.values.insert(key("timestamp"), marker);          // stored as null
            Item item(&store, "m1");
            item.setAutoSave(autoSave);
            QVERIFY(!item.load());
            QCOMPARE(item.autoSave(), autoSave);
            QCOMPARE(item.state(), 4);
        }
    }

    void loadRestoresEveryTypeAndWritesNothing() {
        Store store;
        store.values = {
            {key("timestamp"), "1700000000000"},
            {key("state"), 2},
            {key("text"), "one,two"}, // converts to a text list, yet stays a text
            {key("tags"), QStringList{"a", "b"}},
            {key("counts"), QVariantList{1, 2}}, // converts to a text list, yet stays numbers
            {key("extra"), QVariantMap{{"k", QStringList{"v"}}}},
            {key("kind"), 3},
        };
        Item item(&store, "m1");
        QVERIFY(item.load());
        QCOMPARE(store.writes, 0);
        QVERIFY(item.autoSave());
        QCOMPARE(item.timestamp(), QString("1700000000000"));
        QCOMPARE(item.state(), 2);
        QCOMPARE(item.text(), QString("one,two"));
        QCOMPARE(item.tags(), QStringList({"a", "b"}));
        QCOMPARE(item.counts(), QVariantList({1, 2}));
        QCOMPARE(item.counts().first().userType(), int(QMetaType::Int));
        QCOMPARE(item.extra(), QVariantMap({{"k", QStringList{"v"}}}));
        QCOMPARE(item.kind(), Item::Burning);
    }

    void absentOrUnfitLaterKeysKeepDefaults() {
        Store store;
        store.values = {{key("timestamp"), "1"}, {key("state"), QVariantMap{{"x", 1}}}};
        Item item(&store, "m1");
        QVERIFY(item.load());
        QCOMPARE(item.state(), 4); // a map is no number
        QCOMPARE(item.text(), QString("default"));
        QCOMPARE(item.tags(), QStringList{"default"});
        QCOMPARE(item.counts(), QVariantList{9});
        QCOMPARE(item.extra(), QVariantMap({{"default", 1}}));
    }

    void quittingStopsLoad() {
        Store store;
        store.values = {{key("timestamp"), "1"}, {key("state"), 2}, {key("text"), "t"}};
        TestSupport::QuitAfter quit(2); // timestamp and state load, then the program quits
        Item item(&store, "m1");
        QVERIFY(!item.load());
        QVERIFY(item.autoSave());
        QCOMPARE(item.state(), 2);
        QCOMPARE(item.text(), QString("default"));
    }

    void saveWritesStoredPropertiesOnly() {
        Store store;
        Item item(&store, "m1");
        item.setAutoSave(false);
        item.setTimestamp("5");
        QCOMPARE(store.writes, 0);
        QVERIFY(item.save());
        QCOMPARE(store.values.size(), 7);
        QVERIFY(!store.values.contains(key("uid")));
        QVERIFY(!store.values.contains(key("objectName")));
        QCOMPARE(store.values.value(key("timestamp")), QVariant("5"));
    }

    // Names come from the server: placeholders in them are no part of the pattern.
    void identifierWithPlaceholders() {
        Store store;
        Item item(&store, "u%1%2");
        item.setTimestamp("t");
        QCOMPARE(store.values.keys(), QStringList{"message:u%1%2:timestamp"});
        Item again(&store, "u%1%2");
        QVERIFY(again.load());
        QCOMPARE(again.timestamp(), QString("t"));
    }

    void emptyIdentifierTouchesNothing() {
        Store store;
        store.values.insert("message::timestamp", "1");
        Item item(&store, QString());
        QVERIFY(!item.load());
        QVERIFY(!item.save());
        QVERIFY(!item.destroy());
        item.setTimestamp("2");
        QCOMPARE(store.writes, 0);
        QCOMPARE(store.removes, 0);
        QCOMPARE(item.timestamp(), QString("2"));
        Item noPattern(&store, "m1", QString());
        QVERIFY(!noPattern.load() && !noPattern.save() && !noPattern.destroy());
    }

    // Through the message database: the key texts, write-through, destroy; read key by key
    // or in one pass over the object's keys (only where the name ends the key), alike, and
    // never taking a neighbour's whose identifier starts the same.
    void storedInTheDatabase_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("onePass");
        QTest::addColumn<int>("passes");
        QTest::newRow("key by key") << QString("message:%1:%2") << false << 0;
        QTest::newRow("one pass") << QString("message:%1:%2") << true << 1;
        QTest::newRow("name not last") << QString("message:%2:%1") << true << 0;
    }
    void storedInTheDatabase() {
        QFETCH(QString, pattern);
        QFETCH(bool, onePass);
        QFETCH(int, passes);
        InitOpenSSL openssl;
        TestSupport::TempWorkingDir dir;
        QVERIFY(Local::DB::initDB("abc", QByteArray(32, '\x11')));
        Store store;
        store.useDatabase = true;
        store.onePass = onePass;
        Item item(&store, "m1", pattern);
        item.setTimestamp("1700000000000");
        QCOMPARE(Local::DB::messageValueForKey(pattern.arg("m1", "timestamp")),
                 QVariant("1700000000000"));
        Item neighbour(&store, "m10", pattern);
        neighbour.setTimestamp("2");
        neighbour.setText("neighbour");
        // Registered (as any code that signals it would), the enumeration reads as its own
        // type, which the data stream cannot write.
        qRegisterMetaType<Item::Kind>();
        item.setAutoSave(false);
        item.setKind(Item::Burning);
        QVERIFY(item.save());
        Item again(&store, "m1", pattern);
        QVERIFY(again.load());
        QCOMPARE(store.passes, passes);
        QCOMPARE(again.timestamp(), QString("1700000000000"));
        QCOMPARE(again.kind(), Item::Burning);
        QCOMPARE(again.text(), QString("default"));
        QCOMPARE(again.tags(), QStringList{"default"});
        QVERIFY(again.destroy());
        QVERIFY(!Local::DB::messageValueForKey(pattern.arg("m1", "state")).isValid());
        QVERIFY(!again.load());
        Local::DB::closeDB();
    }
};

QTEST_GUILESS_MAIN(TestPersistentObject)
#include "tst_persistentobject.moc"
