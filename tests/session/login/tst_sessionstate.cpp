/*
 * Checks the process-wide session state: the customer-service name, the account's own names and
 * the quitting flag. The state outlives a single test, so the order of the slots matters. Session
 * ids are split by a table of rows, each of which sets the customer-service name before converting
 * its id. A small in-memory persistent object shows what the quitting flag does to loading.
 */
#include "session/login/sessionstate.h"
#include "storage/persistentobject.h"

#include <QtTest/QtTest>

namespace {

// Stored in full: every key reads as "x".
class Stored : public Xmpp::PersistentObject {
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid)
    Q_PROPERTY(QString marker READ marker WRITE setMarker)

public:
    Stored() : PersistentObject("stored:%1:%2") {}
    QString uid() const { return "id"; }
    QString marker() const { return _marker; }
    void setMarker(const QString &v) { _marker = v; }

protected:
    QVariant read(const QString &) override { return QString("x"); }
    // Keeps nothing and reports success, so a later read still gives the fixed value.
    bool write(const QString &, const QVariant &) override { return true; }
    bool remove(const QString &) override { return true; }

private:
    QString _marker;
};

} // namespace

class TestSessionState : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and every data row, even a failed one, so a name
    // set by one row does not reach the next. It leaves the self names and the quitting flag
    // alone.
    void cleanup() { Xmpp::setCustomerServer(QString()); }

    void sessionIDToName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("synchronised"); // the customer-service name received
        QTest::addColumn<QString>("name");
        QTest::newRow("chat") << QString("u1_u2") << QString() << QString("u2");
        QTest::newRow("customer service")
            << QString("u1_customerservice") << QString() << QString("customerservice");
        // The part after the first underscore is the fixed word, so the synchronised name replaces
        // it: u1_customerservice gives u900.
        QTest::newRow("customer service, synchronised")
            << QString("u1_customerservice") << QString("u900") << QString("u900");
        QTest::newRow("synchronised name given as is")
            << QString("u1_u900") << QString("u900") << QString("u900");
        QTest::newRow("group") << QString("u1_u7_3") << QString() << QString("u7_3");
        QTest::newRow("one part") << QString("u1") << QString() << QString();
        QTest::newRow("four parts") << QString("a_b_c_d") << QString() << QString();
        // Splits into "u1", "" and "x"; an empty part still counts, so this is a three-part id and
        // its last two parts rejoin as "_x".
        QTest::newRow("empty middle part") << QString("u1__x") << QString() << QString("_x");
        QTest::newRow("empty") << QString("") << QString() << QString();
    }
    void sessionIDToName() {
        QFETCH(QString, id);
        QFETCH(QString, synchronised);
        QFETCH(QString, name);
        Xmpp::setCustomerServer(synchronised);
        QCOMPARE(Xmpp::sessionIDToName(id), name);
    }

    void customerServer() {
        QCOMPARE(Xmpp::customerServer(), QString("customerservice"));
        Xmpp::setCustomerServer("u900", true);
        QCOMPARE(Xmpp::customerServer(), QString("u900"));
        // Synchronising a name does not change this test: it still matches the fixed word, case
        // included.
        QVERIFY(!Xmpp::isCustomerServerNumber("u900"));
        QVERIFY(Xmpp::isCustomerServerNumber("customerservice"));
        QVERIFY(!Xmpp::isCustomerServerNumber("CustomerService"));
        Xmpp::setCustomerServer("");
        QCOMPARE(Xmpp::customerServer(), QString("customerservice"));
    }

    void names() {
        // Holds only while no earlier slot sets these names.
        QVERIFY(Xmpp::selfName().isEmpty() && Xmpp::lastSelfName().isEmpty());
        Xmpp::setSelf("u1");
        Xmpp::setLastSelf("u0");
        QCOMPARE(Xmpp::selfName(), QString("u1"));
        QCOMPARE(Xmpp::lastSelfName(), QString("u0"));
    }

    // Last: the flag never clears. Persistent objects of the process stop loading with it.
    void quitting() {
        QVERIFY(!Xmpp::isQuiting());
        Stored object;
        // Loading succeeds first, so the failure after quit() comes from the flag and not from the
        // object.
        QVERIFY(object.load());
        Xmpp::quit();
        QVERIFY(Xmpp::isQuiting());
        QVERIFY(!object.load());
    }
};

QTEST_GUILESS_MAIN(TestSessionState)
#include "tst_sessionstate.moc"
