// The organisation directory of the service's module, which keeps it in memory: a change of
// the accounts (one made while the server runs, a nickname changed by its own client or
// rewritten from outside, an own department set) is in the very next answer, the public
// record, the department query and the directory's people alike, never an answer read
// before the change.

#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufBaseIQ.h"
#include "protocol/XmppIqManager.h"
#include "protocol/tessaly.pb.h"
#include "servers/ProsodyServer.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "support/ProsodyLogin.h"
#include "support/TempWorkingDir.h"
#include "xmpp/JxClient.h"

#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

TestServers::ProsodyServer::Account account(const QString &user, const QString &nickname) {
    TestServers::ProsodyServer::Account a;
    a.user = user;
    a.password = QStringLiteral("secret-") + user;
    a.sessionId = QStringLiteral("sess-") + user;
    a.nickname = nickname;
    return a;
}

// Asks the signed-in client's server and waits for the answer's payload.
class Asker : public XmppCallBack {
public:
    explicit Asker(XmppManager &manager) : m_manager(manager) {}

    template <typename Reply>
    bool ask(const QString &path, const google::protobuf::MessageLite &request, Reply *reply) {
        auto *iq = new ProtoBufBaseIQ();
        iq->setEle(path);
        iq->setXmlns(iqNamespace(path));
        iq->setContent(
            QString::fromLatin1(QByteArray::fromStdString(request.SerializeAsString()).toBase64()));
        iq->setType(JxIq::Get);
        m_answered = false;
        m_payload.clear();
        if (!m_manager.iqManager()->iqRequest(iq, resultCallback(&Asker::onIq), 20, 1))
            return false;
        for (int i = 0; i < 300 && !m_answered; ++i) QTest::qWait(100);
        return m_answered &&
               reply->ParseFromString(QByteArray::fromBase64(m_payload).toStdString());
    }

private:
    void onIq(XmppResult result, JxStanza *stanza) {
        auto *iq = dynamic_cast<ProtoBufBaseIQ *>(stanza);
        if (result == XmppResultSuccess && iq) m_payload = iq->result().toLatin1();
        m_answered = true;
    }

    XmppManager &m_manager;
    bool m_answered = false;
    QByteArray m_payload;
};

} // namespace

class TestDirectoryProsody : public QObject {
    Q_OBJECT

    TestServers::ProsodyServer m_server;

private slots:
    void initTestCase() {
        if (!TestServers::ProsodyServer::isAvailable()) QSKIP("prosody is not installed");
        QVERIFY(m_server.addAccount(account(QStringLiteral("u1001"), QStringLiteral("Ada"))));
        QVERIFY(m_server.addAccount(account(QStringLiteral("u1003"), QStringLiteral("Cleo"))));
        m_server.setExtraModules({QStringLiteral("tessaly_service")});
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Each change, then at once the own record, the department of the own place and the
    // directory's people: what the change made of them.
    void changesInTheNextAnswer() {
        TestSupport::TempWorkingDir dir;
        server().xmppDomain = m_server.domain();
        XmppManager manager;
        QVERIFY(TestSupport::signIn(*manager.client(),
                                    TestSupport::prosodyConfig(m_server, QStringLiteral("u1003"),
                                                               QStringLiteral("secret-u1003"))));
        Asker asker(manager);
        const auto own = [&asker](wire::UserPublicSyncResponse *out) {
            wire::AllSyncRequest request;
            request.mutable_my_public_sync()->set_versioncode(0);
            wire::AllSyncResponse all;
            if (!asker.ask(QStringLiteral("allinfosync"), request, &all)) return false;
            *out = all.userpublicsyncresponse();
            return true;
        };
        // "<count of 110> <count of 120>: <names of the department, in order>"
        const auto department = [&asker](quint64 id) {
            wire::PublicUserDepartmentRequest request;
            request.set_departmentid(id);
            request.set_needdepartmentid(true);
            request.set_index(0);
            request.set_len(100);
            wire::PublicUserDepartmentResponse reply;
            if (!asker.ask(QStringLiteral("publicuserdepartment"), request, &reply))
                return QStringLiteral("no answer");
            QStringList counts, names;
            for (const wire::Department &d : reply.department())
                if (d.departmentid() != 100) counts << QString::number(d.count());
            for (const wire::StrangerInfo &p : reply.publicuserlist())
                names << QString::fromStdString(p.username());
            return QString(counts.join(' ') + QStringLiteral(": ") + names.join(','));
        };
        const auto nickname = [&asker](const QString &user) {
            wire::PublicUserGetRequest request;
            request.set_index(0);
            request.set_len(10);
            request.set_filter(user.toStdString());
            wire::PublicUserGetResponse reply;
            if (!asker.ask(QStringLiteral("publicuser"), request, &reply) ||
                reply.publicuserlist_size() != 1)
                return QStringLiteral("not found");
            return QString::fromStdString(reply.publicuserlist(0).nickname());
        };

        // Two accounts: u1003 is the second, in Sales.
        wire::UserPublicSyncResponse record;
        QVERIFY(own(&record));
        QCOMPARE(record.departmentid(), quint64(120));
        QCOMPARE(department(120), QStringLiteral("1 1: u1003"));

        // A new account before it in name order moves it to Engineering.
        QVERIFY(m_server.addAccount(account(QStringLiteral("u1002"), QStringLiteral("Ben"))));
        QVERIFY(own(&record));
        QCOMPARE(record.departmentid(), quint64(110));
        QCOMPARE(QString::fromStdString(record.duty()), QStringLiteral("Engineer"));
        QCOMPARE(department(110), QStringLiteral("2 1: u1001,u1003"));
        QCOMPARE(nickname(QStringLiteral("u1002")), QStringLiteral("Ben"));

        // The own nickname changed by the own client.
        wire::UserPublicSetRequest set;
        set.set_nickname("Cleo Prime");
        wire::UserPublicSetResponse done;
        QVERIFY(asker.ask(QStringLiteral("userpublicinfo"), set, &done));
        QCOMPARE(done.result().return_code(), 0u);
        QCOMPARE(nickname(QStringLiteral("u1003")), QStringLiteral("Cleo Prime"));
        QVERIFY(own(&record));
        QCOMPARE(QString::fromStdString(record.nickname()), QStringLiteral("Cleo Prime"));

        // Another account's record rewritten from outside the server.
        QVERIFY(m_server.addAccount(account(QStringLiteral("u1001"), QStringLiteral("Ada Two"))));
        QCOMPARE(nickname(QStringLiteral("u1001")), QStringLiteral("Ada Two"));

        // The own department set by the own client overrides the directory's place.
        wire::UserPublicSetRequest place;
        place.set_departmentid(120);
        QVERIFY(asker.ask(QStringLiteral("userpublicinfo"), place, &done));
        QVERIFY(own(&record));
        QCOMPARE(record.departmentid(), quint64(120));
        manager.client()->disconnectFromServer();
    }
};

QTEST_GUILESS_MAIN(TestDirectoryProsody)
#include "tst_directoryprosody.moc"
