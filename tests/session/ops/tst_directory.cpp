// The public directory as the session manager reads it: pages of public users (shown
// only, freed after their signal) and of public groups (entered into the peer registry),
// the users of one department with the department tree, and the searches of all users
// and groups by name, with the requests read back by protoc against the schema.

#include "core/types.h"
#include "protocol/XmppIqManager.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/Peers.h"
#include "support/SchemaDecode.h"
#include "support/SessionFixture.h"

#include <QPointer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace Xmpp;
using TestSupport::SentStanza;
using Fixture = TestSupport::SessionFixture;

namespace {

// The nickname is derived from the name, so "u31" travels as "u31 nick". The tests rely on this to
// tell a display name read from the reply from the bare user name.
void fillStranger(wire::StrangerInfo *info, const QString &name) {
    info->set_username(name.toStdString());
    info->set_nickname(QString(name + QStringLiteral(" nick")).toStdString());
}

// Builds one page of users in the form the server would send it. The description is filled in even
// for code 0, so only the return code separates a refusal from a success.
wire::PublicUserGetResponse userReply(const QStringList &users, qint64 total = -1,
                                      quint32 code = 0) {
    wire::PublicUserGetResponse page;
    page.mutable_result()->set_return_code(code);
    page.mutable_result()->set_description("refused here");
    // A negative total leaves the field unset instead of being cast, since quint64(-1) would put a
    // huge count on the wire. This is how the "without total" row gets a reply that has no count
    // at all.
    if (total >= 0) page.set_totalcount(quint64(total));
    for (const QString &name : users) fillStranger(page.add_publicuserlist(), name);
    return page;
}

// Plain aggregate filled by position, as in {"u1_5", "u1", 12}, so the order of the fields
// matters. The pointers are not owned and have to outlive the call to groupReply; the tests pass
// string literals.
struct Room {
    const char *name;
    const char *owner;
    quint32 members;
};

// The total is fixed at 42 whatever the number of rooms, so a test can tell a total read from the
// reply from one counted off the list.
wire::PublicMucGetResponse groupReply(const QList<Room> &rooms, quint32 code = 0) {
    wire::PublicMucGetResponse page;
    page.mutable_result()->set_return_code(code);
    page.mutable_result()->set_description("");
    page.set_totalcount(42);
    for (const Room &room : rooms) {
        wire::MucroomBasicSearchInfo *found = page.add_publicmuclist();
        wire::MucRoomInfo *info = found->mutable_mucroom();
        info->set_mucroommname(room.name);
        info->set_versioncode(1);
        // The subject is what a group shows as its nickname after the page is read: "u1_5" must
        // end up as "u1_5 public", replacing the nickname it had before.
        info->set_subject(std::string(room.name) + " public");
        info->set_owner(room.owner);
        info->set_membercount(room.members);
        found->set_ismember(false);
        // The owner goes out twice, as a plain name in the room info and as a full user record
        // here, which is what groupPage looks for in the registry afterwards.
        fillStranger(found->mutable_owner(), QLatin1String(room.owner));
    }
    return page;
}

// Undoes the base64 of the request and prints the message as schema text. A null string means
// there is no text to compare, so callers check isNull() first and then skip only that comparison.
QString decoded(const SentStanza &sent, const char *type) {
    return WireTest::decodeWithSchema(QByteArray::fromBase64(sent.req.toLatin1()),
                                      QLatin1String(type));
}

// Whether the account's store holds the user (its first stored property).
bool stored(const QString &name) {
    User probe(name);
    return probe.load();
}

} // namespace

// Each test follows the same path: call the manager, read the request from m_f->sent, feed a reply
// through answer(), then check what the signals delivered and what remains in the registry, the
// store or the department tree. Replies are handled inside the answer call, so results can be
// checked right after it without an event loop.
class TestDirectory : public QObject {
    Q_OBJECT

    InitOpenSSL m_openssl;
    // Rebuilt for each test row. The slots connected in the tests capture local variables by
    // reference with the test object as context, and that object outlives the test function, so no
    // signal they listen to may be emitted between the function's return and cleanup().
    std::unique_ptr<Fixture> m_f;

    // Answers the one request sent: a result with `response`, an error, or silence.
    void answer(const QString &how, const google::protobuf::MessageLite &response) {
        // Exactly one request may be recorded, so a test that sends a second one has to clear
        // m_f->sent first. The check macros return only from this helper: after a failure here the
        // calling test still runs on.
        QCOMPARE(m_f->sent.size(), 1);
        if (how == QLatin1String("result")) QVERIFY(m_f->answerResult(m_f->sent[0], response));
        else if (how == QLatin1String("error")) QVERIFY(m_f->answerError(m_f->sent[0]));
        else if (how == QLatin1String("undecodable"))
            QVERIFY(m_f->answerText(m_f->sent[0], QStringLiteral("not*base64")));
        else m_f->tick(120);
    }

private slots:
    void init() {
        // The account databases are needed because stored() looks users up in them, and groupPage
        // leaves a group there for a later query to find.
        m_f = std::make_unique<Fixture>(true, Fixture::Storage::AccountDatabases);
        QVERIFY(m_f->databasesOpen);
        // The department manager is a shared instance that outlives the fixture. Without the
        // reset, departments 7 and 8 from the success row would still be there when the failure
        // rows expect an empty tree.
        DepartmentManager::shareInstance()->reset();
    }
    void cleanup() { m_f.reset(); }

    // A page of public users: shown only, freed once the signal returns; a total the
    // answer leaves out is 0; the filter comes back from the request.
    void userPage_data() {
        // A total of -1 tells userReply to leave the count out; `reported` is what the signal must
        // then carry, 0 in that case.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<quint64>("reported");
        QTest::newRow("with total") << qint64(57) << quint64(57);
        QTest::newRow("without total") << qint64(-1) << quint64(0);
    }
    void userPage() {
        QFETCH(qint64, total);
        QFETCH(quint64, reported);
        // Start 20 and length 10 differ on purpose in effect: if the two were swapped on the way
        // into the request, the decoded text would no longer match.
        const QString id = m_f->manager->queryPublicUser(20, 10, QStringLiteral("an"));
        QVERIFY(!id.isEmpty());
        const QString request = decoded(m_f->sent[0], "wire.PublicUserGetRequest");
        if (!request.isNull())
            QCOMPARE(request, QStringLiteral("index: 20\nlen: 10\nfilter: \"an\"\n"
                                             "checkPublicSwitch: true"));
        QCOMPARE(m_f->sent[0].element, QStringLiteral("publicuser"));
        QCOMPARE(m_f->sent[0].xmlns, TestSupport::iqNamespace("publicuser"));
        // A QPointer turns null when its object is destroyed, which makes the freeing visible
        // afterwards. The names have to be copied inside the slot, because the users can no longer
        // be read once the signal has returned.
        QList<QPointer<Peer>> seen;
        QStringList names;
        QVariantList args;
        connect(m_f->manager.get(), &XmppManager::publicUserQueryReceived, this,
                [&](const QString &sid, QVector<Peer *> *users, quint64 count, const QString &f) {
                    args = {sid, count, f};
                    for (Peer *p : *users) {
                        seen << QPointer<Peer>(p);
                        names << p->name() + QLatin1Char('/') + p->displayName();
                    }
                });
        answer(QStringLiteral("result"), userReply({"u31", "u32"}, total));
        QCOMPARE(args, (QVariantList{id, reported, QStringLiteral("an")}));
        QCOMPARE(names, (QStringList{"u31/u31 nick", "u32/u32 nick"}));
        // The loop would also pass on an empty list; the comparison of names before it is what
        // proves that two users were delivered.
        for (const QPointer<Peer> &p : seen) QVERIFY(p.isNull());
        QVERIFY(!stored(QStringLiteral("u31")));
        QVERIFY(!peerData()->user(QStringLiteral("u31")));
    }

    // The pages and the searches report nothing but success on their result signals.
    void silentFailures_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<quint32>("code");
        // The "refused" row sends a well-formed page with return code 7 that still carries an
        // entry, so it shows that the code is checked before the content is used. In the other
        // rows the code plays no part.
        QTest::newRow("error reply") << "error" << 0u;
        QTest::newRow("time-out") << "" << 0u;
        QTest::newRow("refused") << "result" << 7u;
        QTest::newRow("undecodable") << "undecodable" << 0u;
    }
    void silentFailures() {
        QFETCH(QString, how);
        QFETCH(quint32, code);
        XmppManager *m = m_f->manager.get();
        int reports = 0;
        connect(m, &XmppManager::publicUserQueryReceived, this, [&] { ++reports; });
        connect(m, &XmppManager::publicGroupQueryReceived, this, [&] { ++reports; });
        connect(m, &XmppManager::publicUsersSearchReceived, this, [&] { ++reports; });
        connect(m, &XmppManager::publicGroupsSearchReceived, this, [&] { ++reports; });
        QStringList failed;
        connect(m, &XmppManager::directoryQueryFailed, this,
                [&](const QString &id) { failed << id; });
        QString pageId;
        const QList<std::function<void()>> ops{
            [m, &pageId] { pageId = m->queryPublicUser(0, 10, QString()); },
            [m] { m->queryPublicGroup(0, 10, QString()); },
            [m] { m->searchPublicUsers(QStringLiteral("x")); },
            [m] { m->searchPublicGroups(QStringLiteral("x")); },
        };
        // The operations alternate between users and groups, and the parity of i picks the
        // matching reply type: 0 and 2 get a user page, 1 and 3 a group page. Adding or reordering
        // operations must keep that pairing, or a request is answered with the wrong message.
        for (int i = 0; i < ops.size(); ++i) {
            m_f->sent.clear();
            ops[i]();
            if (i % 2 == 0) answer(how, userReply({"u31"}, 1, code));
            else answer(how, groupReply({{"u7_1", "u7", 3}}, code));
        }
        QCOMPARE(reports, 0);
        // Only the failed page of users is named, by its id, for the views waiting on it.
        QCOMPARE(failed, QStringList{pageId});
        // The refused group page names u7_1, so finding it here would mean that a refused answer
        // had still been entered into the registry.
        QVERIFY(!peerData()->group(QStringLiteral("u7_1")));
        // No request may stay pending after its failure, including the ones that ran into the
        // time-out.
        QCOMPARE(m_f->manager->iqManager()->taskCount(), 0);
    }

    // A request the stream did not take gets no id, pages and searches alike: a list that
    // kept one would wait for an answer to a request that never went out.
    void unsentHasNoId_data() {
        QTest::addColumn<int>("op");
        QTest::newRow("user page") << 0;
        QTest::newRow("group page") << 1;
        QTest::newRow("user search") << 2;
        QTest::newRow("group search") << 3;
    }
    void unsentHasNoId() {
        QFETCH(int, op);
        XmppManager *m = m_f->manager.get();
        // One lambda serves both attempts, so the refused and the accepted request have the same
        // arguments and differ only in whether the stream takes them.
        const auto send = [m, op]() -> QString {
            switch (op) {
            case 0: return m->queryPublicUser(0, 10, QString());
            case 1: return m->queryPublicGroup(1, 10, QString());
            case 2: return m->searchPublicUsers(QStringLiteral("Li"));
            default: return m->searchPublicGroups(QStringLiteral("Li"));
            }
        };
        m_f->writable = false;
        QCOMPARE(send(), QString());
        m_f->writable = true;
        // The second attempt shows that the empty id came from the closed stream and not from the
        // arguments. Reading last() keeps the check independent of whether the refused attempt was
        // recorded.
        const QString id = send();
        QVERIFY(!id.isEmpty());
        QCOMPARE(m_f->sent.last().id, id);
    }

    // A page of public groups: a known group takes the record and is announced as updated,
    // a new one enters the registry; the list holds the registry's objects with their
    // member counts; owners become known users without announcement.
    void groupPage() {
        {
            // The group lives only inside this block. What the query finds later is what the
            // setters left behind, not this object, so its old nickname and its two members must
            // have outlasted it.
            Group known(QStringLiteral("u1_5"));
            known.setNickname(QStringLiteral("old name"));
            known.setMembers({QStringLiteral("u100"), QStringLiteral("u1")});
        }
        XmppManager *m = m_f->manager.get();
        QList<Group *> updated;
        int userEvents = 0;
        connect(m, &XmppManager::peersGroupUpdated, this, [&](Group *g) { updated << g; });
        connect(m, &XmppManager::peersUserAdded, this, [&] { ++userEvents; });
        connect(m, &XmppManager::peersUserUpdated, this, [&] { ++userEvents; });
        QVector<Peer *> listed;
        QVariantList args;
        connect(m, &XmppManager::publicGroupQueryReceived, this,
                [&](const QString &sid, QVector<Peer *> *groups, quint64 count, const QString &f) {
                    // Copying the vector is enough here, as the groups belong to the registry and
                    // can still be used after the signal. The users of a public user page could
                    // not be kept this way.
                    listed = *groups;
                    args = {sid, count, f};
                });
        const QString id = m->queryPublicGroup(0, 30, QStringLiteral("ro"));
        const QString request = decoded(m_f->sent[0], "wire.PublicMucGetRequest");
        if (!request.isNull())
            QCOMPARE(request, QStringLiteral("index: 0\nlen: 30\nfilter: \"ro\"\n"
                                             "checkPublicSwitch: true"));
        QCOMPARE(m_f->sent[0].element, QStringLiteral("publicmuc"));
        answer(QStringLiteral("result"), groupReply({{"u1_5", "u1", 12}, {"u2_6", "u2", 4}}));
        QCOMPARE(args, (QVariantList{id, quint64(42), QStringLiteral("ro")}));
        QCOMPARE(listed.size(), 2);
        Group *known = peerData()->group(QStringLiteral("u1_5"));
        Group *added = peerData()->group(QStringLiteral("u2_6"));
        QVERIFY(known && added);
        QCOMPARE(listed[0], static_cast<Peer *>(known));
        QCOMPARE(listed[1], static_cast<Peer *>(added));
        QCOMPARE(known->nickname(), QStringLiteral("u1_5 public"));
        // The page brings a member count but no member names: the count becomes 12 while the list
        // keeps the two names set at the start. The two values are independent and need not agree.
        QCOMPARE(known->members(), (QStringList{"u100", "u1"}));
        QCOMPARE(known->memberCount(), 12);
        QCOMPARE(added->memberCount(), 4);
        // Only u1_5 is announced as updated; u2_6 enters the registry without this signal.
        QCOMPARE(updated, QList<Group *>{known});
        QVERIFY(peerData()->user(QStringLiteral("u2")));
        QCOMPARE(userEvents, 0);

        // An empty page still answers.
        m_f->sent.clear();
        // The null entry is a marker. Only a run of the slot can replace it with an empty list, so
        // the check below fails if the empty page is not reported.
        listed = {nullptr};
        m->queryPublicGroup(60, 30, QString());
        answer(QStringLiteral("result"), groupReply({}));
        QVERIFY(listed.isEmpty());
    }

    // The public-user search asks for 1000 users from 0 of any user; the users found are
    // written through to the store, stay outside the registry and live as long as a
    // receiver keeps them. The group search starts at 1 and lists registry groups.
    void publicSearches() {
        XmppManager *m = m_f->manager.get();
        // Holds references to the users found. The slot keeps only the first, so u42 loses its
        // last reference when the signal is over, while u41 lives until kept.clear().
        PeerRefs kept;
        QList<QPointer<Peer>> seen;
        QString reportedId;
        connect(m, &XmppManager::publicUsersSearchReceived, this,
                [&](const QString &sid, XmppResult, const PeerRefs &users) {
                    reportedId = sid;
                    for (const auto &u : users) seen << QPointer<Peer>(u.data());
                    kept = users.mid(0, 1);
                });
        const QString id = m->searchPublicUsers(QStringLiteral("Li"));
        const QString request = decoded(m_f->sent[0], "wire.PublicUserGetRequest");
        if (!request.isNull())
            QCOMPARE(request, QStringLiteral("index: 0\nlen: 1000\nfilter: \"Li\"\n"
                                             "checkPublicSwitch: false"));
        answer(QStringLiteral("result"), userReply({"u41", "u42"}, 2));
        QCOMPARE(reportedId, id);
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[0].isNull());
        QVERIFY(seen[1].isNull());
        QCOMPARE(kept[0]->name(), QStringLiteral("u41"));
        // The name has to be read before this line. Clearing drops the last reference and destroys
        // the user at once, not in a later event loop pass, as the next check shows.
        kept.clear();
        QVERIFY(seen[0].isNull());
        // Both users are in the store although their objects are gone, unlike the users of a
        // public user page, which leave no trace there.
        QVERIFY(stored(QStringLiteral("u41")));
        QVERIFY(stored(QStringLiteral("u42")));

        // Needed before the group search, because answer() accepts one recorded request and the
        // decoding below reads the first one.
        m_f->sent.clear();
        QVector<Peer *> groups;
        connect(m, &XmppManager::publicGroupsSearchReceived, this,
                [&](const QString &, XmppResult, const QVector<Peer *> &found) { groups = found; });
        m->searchPublicGroups(QStringLiteral("Li"));
        const QString groupRequest = decoded(m_f->sent[0], "wire.PublicMucGetRequest");
        if (!groupRequest.isNull())
            QCOMPARE(groupRequest, QStringLiteral("index: 1\nlen: 1000\nfilter: \"Li\"\n"
                                                  "checkPublicSwitch: false"));
        answer(QStringLiteral("result"), groupReply({{"u3_9", "u3", 2}}));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0], static_cast<Peer *>(peerData()->group(QStringLiteral("u3_9"))));
    }

    // The department query answers once on every path: the filter never travels but comes
    // back; a failure carries the user's text, a success the request id, the page's users
    // (freed after the signal) and a rebuilt department tree.
    void department_data() {
        // The expected error texts come from the same conversion function the rows name by code:
        // -1 for an error reply and for an unreadable one, -2 for a time-out. A non-zero return
        // code uses the description from the reply instead.
        QTest::addColumn<QString>("how");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("info"); // "id": the request id
        QTest::newRow("success") << "result" << 0u << true << "id";
        QTest::newRow("error reply") << "error" << 0u << false << orvoErrorCodeToString(-1);
        QTest::newRow("time-out") << "" << 0u << false << orvoErrorCodeToString(-2);
        QTest::newRow("no result") << "undecodable" << 0u << false << orvoErrorCodeToString(-1);
        QTest::newRow("code 5") << "result" << 5u << false << "no such department";
    }
    void department() {
        QFETCH(QString, how);
        QFETCH(quint32, code);
        QFETCH(bool, ok);
        QFETCH(QString, info);
        XmppManager *m = m_f->manager.get();
        QList<QVariantList> reports;
        QList<QPointer<User>> seen;
        // The slot copies the names and keeps only guarded pointers, because the users are freed
        // once the signal returns. Reports are appended rather than overwritten, so a second
        // report for the same request would be noticed.
        connect(m, &XmppManager::queryDepartmentPublicUserResult, this,
                [&](bool good, quint64 dep, const QVector<User *> &users, quint64 total,
                    const QString &filter, const QString &text) {
                    QStringList names;
                    for (User *u : users) {
                        names << u->name();
                        seen << QPointer<User>(u);
                    }
                    reports.append({good, dep, names, total, filter, text});
                });
        QStringList failedIds;
        connect(m, &XmppManager::directoryQueryFailed, this,
                [&](const QString &failed) { failedIds << failed; });
        const QString id = m->queryDepartmentPublicUser(7, 0, 50, QStringLiteral("zh"));
        QVERIFY(!id.isEmpty());
        QCOMPARE(m_f->sent[0].element, QStringLiteral("publicuserdepartment"));
        const QString request = decoded(m_f->sent[0], "wire.PublicUserDepartmentRequest");
        if (!request.isNull())
            QCOMPARE(request, QStringLiteral("departmentId: 7\nneedDepartmentId: true\n"
                                             "index: 0\nlen: 50"));
        // The reply is filled completely in each row, whatever the return code. In the "code 5"
        // row it therefore carries a user, a total of 80 and two departments, and the failure
        // checks show that none of them is passed on.
        wire::PublicUserDepartmentResponse response;
        response.mutable_result()->set_return_code(code);
        response.mutable_result()->set_description("no such department");
        response.set_totalcount(80);
        fillStranger(response.add_publicuserlist(), QStringLiteral("u51"));
        for (quint64 dep : {7, 8}) {
            wire::Department *d = response.add_department();
            d->set_departmentid(dep);
            d->set_name(dep == 7 ? "Sales" : "Support");
            // The counts follow from the ids: 7 gives 70 and 8 gives 80. Neither department is the
            // parent of the other, and the tree's overall count must be their sum, 150.
            d->set_count(dep * 10);
            d->set_parentdepartmentid(0);
        }
        answer(how, response);
        QCOMPARE(reports.size(), 1);
        const QVariantList &r = reports[0];
        QCOMPARE(r[0].toBool(), ok);
        QCOMPARE(r[1].toULongLong(), quint64(7));
        QCOMPARE(r[4].toString(), QStringLiteral("zh"));
        // The request id is not known when the rows are built, so the word "id" stands in for it
        // and is exchanged here. Other texts are compared as they are.
        QCOMPARE(r[5].toString(), info == QLatin1String("id") ? id : info);
        // A failure also names its request, for views that wait on it.
        QCOMPARE(failedIds, ok ? QStringList() : QStringList{id});
        DepartmentManager *tree = DepartmentManager::shareInstance();
        if (ok) {
            QCOMPARE(r[2].toStringList(), QStringList{QStringLiteral("u51")});
            QCOMPARE(r[3].toULongLong(), quint64(80));
            QCOMPARE(tree->departmentNameByID(8), QStringLiteral("Support"));
            QCOMPARE(tree->countByID(7), quint64(70));
            QCOMPARE(tree->allCount(), quint64(150));
            QVERIFY(seen[0].isNull());
            QVERIFY(!stored(QStringLiteral("u51")));
        } else {
            QVERIFY(r[2].toStringList().isEmpty());
            QCOMPARE(r[3].toULongLong(), quint64(0));
            // Holds because init() emptied the shared tree and a failed query must not build one,
            // even when its reply lists departments.
            QVERIFY(tree->departments().isEmpty());
        }
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDirectory)
#include "tst_directory.moc"
