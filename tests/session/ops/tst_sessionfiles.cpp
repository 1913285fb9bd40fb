// Pages of a chat's file messages: the road each peer takes and what the server receives
// (read back by protoc), the answers that yield a page and those that end in a log line
// only, and the page's messages (the stanza reader faked).

#include "FakeStanzaReader.h"
#include "OpsTestSupport.h"

#include "protocol/FileIqs.h"
#include "protocol/SearchIqs.h"
#include "protocol/wire/files.pb.h"
#include "protocol/wire/search.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/ConnectedSession.h"
#include "support/Protoc.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace Xmpp;
using namespace TestSupport;

namespace {

// Picks the manager call under test, and with it the page signal and the failure signal that are
// expected.
enum class Query { Session, Single };

// What the two page signals carried, one line each: signal, uids, total, filter.
struct Pages {
    // One entry per signal, so an empty list proves that no page was delivered.
    QStringList lines;
    // The messages of the latest page only; each signal replaces them. The pointers are borrowed,
    // not owned.
    QVector<Message *> last;
    // The handlers are connected without a receiver object, so nothing but these handles can end
    // the connections before the manager goes.
    QList<QMetaObject::Connection> connections;

    // The handlers hold the address of this object, so it must not be copied or moved while they
    // are connected.
    explicit Pages(XmppManager *m) {
        const auto note = [this](const char *what, QVector<Message *> *msgs, qulonglong total,
                                 const QString &filter) {
            // The list is copied during the signal, so later checks do not depend on how long the
            // sender keeps its own. It is dereferenced unchecked: a page signal has to carry a
            // list, even an empty one.
            last = *msgs;
            QStringList uids;
            for (Message *message : *msgs) uids << message->uniqueId();
            // Two messages f1 and f2 without a total, asked for with filter q, give "session
            // [f1,f2] 0 q".
            lines << QStringLiteral("%1 [%2] %3 %4")
                         .arg(QLatin1String(what), uids.join(','))
                         .arg(total)
                         .arg(filter);
        };
        connections << QObject::connect(
            m, &XmppManager::sessionFileQueryReceived,
            [note](QVector<Message *> *msgs, qulonglong total, QString filter) {
                note("session", msgs, total, filter);
            });
        connections << QObject::connect(
            m, &XmppManager::singleFileQueryReceived,
            [note](QVector<Message *> *msgs, qulonglong total, QString filter) {
                note("single", msgs, total, filter);
            });
    }
    // The tests declare this after the harness, so it is destroyed first, and a signal sent while
    // the manager is torn down no longer reaches the dead list.
    ~Pages() {
        for (const auto &c : connections) QObject::disconnect(c);
    }
};

// last() needs at least one request to have been sent. It returns a copy, so a test can keep the
// request and answer it after more traffic.
struct Harness : RegistryTest::ConnectedSession {
    SentStanza last() const { return fx.iqs().last(); }
};

// Builds a successful answer for either response class, as both have the fields used here. Tests
// of failures start from it and then spoil the result.
template <typename Response>
Response page(qint64 total, const QStringList &texts) {
    Response r;
    r.mutable_result()->set_return_code(0);
    // A negative total leaves the field out, to play a server that gives none. Cast without this
    // check, -1 would become a huge unsigned number.
    if (total >= 0) r.set_totalcount(quint64(total));
    // The texts go in unparsed and in order, so a test can also place one that is not XML between
    // good ones.
    for (const QString &text : texts) r.add_msgcontent(text.toStdString());
    return r;
}

} // namespace

// QTest stores column values as QVariant, so the enum must be a known metatype before it is used
// in addColumn or QFETCH. The macro specialises a Qt template and has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Query)

class TestSessionFiles : public QObject {
    Q_OBJECT

private slots:
    // A user chat asks the message management by content type with its filter; every
    // other chat, and any chat by size, asks the capacity management, without a filter.
    void roads_data() {
        // The values of each row are streamed in the order of these columns, and QFETCH finds them
        // by name, so both must be kept in step.
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("decoded");
        // The only row whose request carries the content type and the filter. The session id joins
        // the own name u1 and the peer: "u1_u123".
        QTest::newRow("user chat") << Query::Session << "u123"
                                   << "messagemanagement"
                                   << "MessageManagementGetRequest"
                                   << "sessionId: \"u1_u123\"\nindex: 24\nlen: 24\nmsgtype: "
                                      "File\nfilter: \"report\"\n";
        // Called with the same arguments as the row above, but neither the content type nor
        // "report" is in the request.
        QTest::newRow("group chat") << Query::Session << "u1_1"
                                    << "capacitymanagement"
                                    << "CapacityManagementGetRequest"
                                    << "name: \"u1_1\"\nindex: 24\nlen: 24\ntype: GroupChat\n"
                                       "sortType: SortByTimeDesc\n";
        // A plain name that is neither like a user's nor like a group's still goes out as
        // GroupChat.
        QTest::newRow("channel, group road") << Query::Session << "news"
                                             << "capacitymanagement"
                                             << "CapacityManagementGetRequest"
                                             << "name: \"news\"\nindex: 24\nlen: 24\ntype: "
                                                "GroupChat\nsortType: SortByTimeDesc\n";
        // Here the peer decides the chat type, not the road: u123 gives SingleChat and u1_1 in the
        // next row GroupChat, both sorted by size.
        QTest::newRow("by size, user") << Query::Single << "u123"
                                       << "capacitymanagement"
                                       << "CapacityManagementGetRequest"
                                       << "name: \"u123\"\nindex: 24\nlen: 24\ntype: SingleChat\n"
                                          "sortType: SortBySizeDesc\n";
        QTest::newRow("by size, group") << Query::Single << "u1_1"
                                        << "capacitymanagement"
                                        << "CapacityManagementGetRequest"
                                        << "name: \"u1_1\"\nindex: 24\nlen: 24\ntype: GroupChat\n"
                                           "sortType: SortBySizeDesc\n";
    }
    void roads() {
        QFETCH(Query, query);
        QFETCH(QString, peer);
        QFETCH(QString, element);
        QFETCH(QString, schema);
        QFETCH(QString, decoded);
        Harness h;
        h.fx.clientState = 0; // no connection check: the engine decides
        Pages pages(h.fx.manager.get());
        const bool sent = query == Query::Session
                              ? h.m().querySessionFile(peer, wire::File, 24, 24, "report")
                              : h.m().querySingleFile(peer, 24, 24, "report");
        QVERIFY(sent);
        // Kept as a copy because the answer below must carry this request's id.
        const SentStanza request = h.last();
        QCOMPARE(request.type, QStringLiteral("get"));
        QCOMPARE(request.element, element);
        QCOMPARE(request.xmlns, TestSupport::iqNamespace(element));
        // The payload travels as base64 of the serialised message. protoc prints it as text, so
        // the whole request is compared, and an unexpected extra field would fail as well.
        QCOMPARE(protocDecode(schema.toLatin1().constData(),
                              QByteArray::fromBase64(request.req.toLatin1())),
                 decoded);
        // The filter comes back with the page on every road.
        if (element == QLatin1String("messagemanagement"))
            QVERIFY(h.fx.answerResult(request,
                                      page<wire::MessageManagementGetResponse>(3, QStringList())));
        else
            QVERIFY(h.fx.answerResult(request,
                                      page<wire::CapacityManagementGetResponse>(3, QStringList())));
        // The answer contains no filter, so "report" can only come from the remembered request.
        // The total is 3 although no message came with it: it is the server's figure, not a count
        // of the page.
        QCOMPARE(pages.lines,
                 QStringList{QStringLiteral("%1 [] 3 report")
                                 .arg(query == Query::Session ? "session" : "single")});
    }

    // A content type the schema does not know would make the request unreadable: it is
    // refused on the road that sends it, and ignored on the road that does not.
    void unknownContentType() {
        Harness h;
        LogCapture log;
        // The refusal has to come before anything is sent, hence the check that the list of
        // requests is still empty. That also makes the count of 1 below belong to the group's
        // request alone.
        QVERIFY(!h.m().querySessionFile("u2", 11, 0, 24, ""));
        QVERIFY(h.fx.iqs().isEmpty());
        QVERIFY(OpsTest::logged(log, 'W', "session file query failed! content type 11 unknown"));
        QVERIFY(h.m().querySessionFile("u1_1", 11, 0, 24, ""));
        QCOMPARE(h.fx.iqs().size(), 1);
    }

    // Only a whole answer with return code 0 yields a page; everything else is a log
    // line of the query's kind and the failure signal of its kind, with the request's filter.
    // Three tries of 60 s before the time-out.
    void failures_data() {
        // The last column joins the log level and the text: the first character is the level and
        // the text starts at the third, which is how the test takes it apart.
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("logged");
        const QString session = QStringLiteral("session file query Result failed");
        const QString single = QStringLiteral("cloud file query Result failed");
        QTest::newRow("user, time-out") << Query::Session << "u2"
                                        << "timeout"
                                        << "W " + session;
        QTest::newRow("group, error") << Query::Session << "u1_1"
                                      << "error"
                                      << "W " + session;
        // Without a result, or with a refusal, the session query logs at level E, while the query
        // by size logs the same cases at W.
        QTest::newRow("user, no result") << Query::Session << "u2"
                                         << "noresult"
                                         << "E " + session + " !res.has_result()";
        QTest::newRow("group, refused") << Query::Session << "u1_1"
                                        << "refused"
                                        << "E " + session + ". result:4";
        QTest::newRow("size, time-out") << Query::Single << "u2"
                                        << "timeout"
                                        << "W " + single;
        QTest::newRow("size, no result") << Query::Single << "u2"
                                         << "noresult"
                                         << "W " + single + " !res.has_result()";
        QTest::newRow("size, refused") << Query::Single << "u2"
                                       << "refused"
                                       << "W " + single + ". result:4";
    }
    void failures() {
        QFETCH(Query, query);
        QFETCH(QString, peer);
        QFETCH(QString, how);
        QFETCH(QString, logged);
        Harness h;
        Pages pages(h.fx.manager.get());
        // Both failure signals are watched in every row, so that one of the wrong kind is noticed
        // too.
        QSignalSpy sessionFailed(h.fx.manager.get(), &XmppManager::sessionFileQueryFailed);
        QSignalSpy singleFailed(h.fx.manager.get(), &XmppManager::singleFileQueryFailed);
        LogCapture log;
        QVERIFY(query == Query::Session ? h.m().querySessionFile(peer, wire::File, 0, 24, "")
                                        : h.m().querySingleFile(peer, 0, 24, ""));
        const SentStanza request = h.last();
        if (how == QLatin1String("timeout")) {
            // One tick short of 3 x 60 = 180: all three sends have gone out under the same id, and
            // the failure must not be logged yet. The next tick ends the request.
            h.fx.tick(179);
            QCOMPARE(OpsTest::sentWithId(h.fx, request.id).size(), 3);
            QVERIFY(!log.contains(logged.mid(2)));
            h.fx.tick();
        } else if (how == QLatin1String("error")) {
            QVERIFY(h.fx.answerError(request));
        } else {
            // The answer holds a total and a message, so if the result were not checked a page
            // would appear and the test would notice.
            wire::CapacityManagementGetResponse r =
                page<wire::CapacityManagementGetResponse>(2, {"<message id='f1'/>"});
            if (how == QLatin1String("noresult")) r.clear_result();
            else r.mutable_result()->set_return_code(4);
            // Both replies have the same layout.
            QVERIFY(h.fx.answerResult(request, r));
        }
        // Longer than a full time-out of 180, so a request still waiting after its answer would
        // fail a second time and break the count of 1 below.
        h.fx.tick(200);
        QVERIFY(pages.lines.isEmpty());
        QVERIFY2(OpsTest::logged(log, logged.at(0).toLatin1(), logged.mid(2)),
                 qPrintable(log.text()));
        QCOMPARE(sessionFailed.size(), query == Query::Session ? 1 : 0);
        QCOMPARE(singleFailed.size(), query == Query::Single ? 1 : 0);
    }

    // A handler given no request, or a request of another class, logs and signals nothing.
    void foreignStanza_data() {
        // The handlers are called by name through the meta-object system, so each name must match
        // a slot of the manager exactly.
        QTest::addColumn<QByteArray>("handler");
        QTest::addColumn<QString>("logged");
        QTest::newRow("user chat") << QByteArray("onQuerySingleSessionFile")
                                   << "E session file query Result failed !resultIq";
        QTest::newRow("other chat") << QByteArray("onQueryGroupSessionFile")
                                    << "E session file query Result failed !resultIq";
        QTest::newRow("by size") << QByteArray("onQuerySingleFileResult")
                                 << "W cloud file query Result failed !resultIq";
    }
    void foreignStanza() {
        QFETCH(QByteArray, handler);
        QFETCH(QString, logged);
        Harness h;
        Pages pages(h.fx.manager.get());
        // A stanza of a class that none of the three handlers expects. It is passed as its base
        // pointer, like a real one, and the second round passes null.
        OrvoCloudQueryCategory foreign;
        for (JxStanza *stanza :
             {static_cast<JxStanza *>(&foreign), static_cast<JxStanza *>(nullptr)}) {
            // A fresh capture for each round; otherwise the line logged in the first could satisfy
            // the check of the second.
            LogCapture log;
            // The call returns false when no slot fits the name and the argument types, so a
            // renamed handler fails here and does not pass unnoticed.
            QVERIFY(QMetaObject::invokeMethod(
                h.fx.manager.get(), handler.constData(), Qt::DirectConnection,
                Q_ARG(Xmpp::XmppResult, XmppResultSuccess), Q_ARG(JxStanza *, stanza)));
            QVERIFY2(OpsTest::logged(log, logged.at(0).toLatin1(), logged.mid(2)),
                     qPrintable(log.text()));
        }
        QVERIFY(pages.lines.isEmpty());
    }

    // The page: the reader's messages in the server's order, skipped texts left out, the
    // total 0 when the server gives none, the request's filter.
    void pageMessages() {
        Harness h;
        OpsTest::FakeStanzaReader reader;
        // The reader is told which message to hand out for a text with this id. The pointers are
        // kept to check that the page holds these very objects.
        Message *first = reader.add("id='f1'", "f1");
        Message *second = reader.add("id='f2'", "f2");
        Pages pages(h.fx.manager.get());
        QVERIFY(h.m().querySessionFile("u2", wire::File, 0, 24, "q"));
        // The middle text matches neither prepared id and so yields no message, and -1 leaves the
        // total out.
        QVERIFY(h.fx.answerResult(
            h.last(), page<wire::MessageManagementGetResponse>(
                          -1, {"<message id='f1'/>", "not xml at all <", "<message id='f2'/>"})));
        QCOMPARE(pages.lines, QStringList{QStringLiteral("session [f1,f2] 0 q")});
        // Compares addresses, not contents, so both the order and the identity of the messages
        // count.
        QCOMPARE(pages.last, (QVector<Message *>{first, second}));
        // All three texts were offered to the reader, so the bad one was dropped after reading it
        // and did not stop the one behind it.
        QCOMPARE(reader.read.size(), 3);
    }
};

// Runs the slots on a core application, without a display; each data row gets its own harness, so
// no state passes between rows.
QTEST_GUILESS_MAIN(TestSessionFiles)
#include "tst_sessionfiles.moc"
