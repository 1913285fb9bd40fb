// The categories of the personal cloud store: what each request sends (read back by
// protoc), the one signal each request yields on every way it can end, the create's own
// error texts, the category list, the page of a category's messages (the stanza reader
// faked), and a request first written while the stream is down.

#include "FakeStanzaReader.h"
#include "OpsTestSupport.h"

#include "protocol/FileIqs.h"
#include "protocol/wire/files.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/registry/ConnectedSession.h"
#include "support/Protoc.h"

#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using namespace TestSupport;

namespace {

// Equals 18446744073709551615, the value a -1 takes when converted to an unsigned 64-bit number.
// It is passed as the parent of a new category.
constexpr quint64 kAllOnes = ~quint64(0);

using Request = std::function<QString(XmppManager &)>;

// The six requests as the views make them.
const QMap<QString, Request> &requests() {
    // Built once and returned by reference. The keys are shared by convention: the "op" columns,
    // answerOf() and the handler table in outcomes() use the same six words, so a new operation
    // has to be added in each place.
    static const QMap<QString, Request> all = {
        {"create", [](XmppManager &m) { return m.createOrvoCloudCategory("Trips", kAllOnes); }},
        {"list", [](XmppManager &m) { return m.queryOrvoCloudCategory(); }},
        {"delete", [](XmppManager &m) { return m.deleteOrvoCloudCategory(7); }},
        {"modify", [](XmppManager &m) { return m.modifyOrvoCloudCategoryName(7, "Work"); }},
        {"set",
         [](XmppManager &m) {
             // The list mixes valid and non-positive numbers to show that the request filters them
             // while the signal still returns all four. The final -1 comes back in the signal as
             // 18446744073709551615.
             return m.setOrvoCloudCategoryMsg(3, {5, 0, -3, 8}, -1);
         }},
        {"page", [](XmppManager &m) { return m.queryOrvoCloudCategoryMsg(3, 24, 24); }},
    };
    return all;
}

// Writes the list in the form the expected lines use: 5, 0, -3, 8 becomes [5,0,-3,8], and an empty
// list becomes [].
QString numbers(const QVector<int> &values) {
    QStringList out;
    for (int v : values) out << QString::number(v);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Every category signal as one line: operation, ok, what it carries, info.
struct Heard {
    // Signals are kept in order of arrival. Comparing the whole list therefore checks the count
    // and the absence of other category signals along with the text.
    QStringList lines;
    // Holds bare pointers and owns none of the messages. They are good only as long as their owner
    // keeps them.
    QVector<Message *> page; // the last page's messages
    // The lambdas are connected without a context object, so Qt does not drop them when this
    // recorder goes away. The handles are needed to do it by hand.
    QList<QMetaObject::Connection> connections;
    XmppManager *m;

    // Such connections are direct, so a line is recorded while the signal is being emitted and a
    // test can compare right after feeding in the answer. Create the recorder before the answer is
    // delivered, or the signal is missed.
    explicit Heard(XmppManager *manager) : m(manager) {
        const auto note = [this](const QString &line) { lines << line; };
        connections << QObject::connect(
            m, &XmppManager::createOrvoCloudCategoryResult,
            [note](bool ok, unsigned long long id, QString info) {
                // A bool goes through arg() as a number, so success reads 1 and failure 0. A
                // created category gives "create 1 42" followed by the request id.
                note(QStringLiteral("create %1 %2 %3").arg(ok).arg(id).arg(info));
            });
        connections << QObject::connect(
            m, &XmppManager::queryOrvoCloudCategoryResult,
            [note](bool ok, QVector<wire::TavokDirectory *> categories, QString info) {
                QStringList shown;
                // The categories are turned into text here, during the signal, so that none of the
                // pointers is used after the emission ends. Each reads id:name:count:parent, as in
                // 9:Trips:3:2.
                for (const wire::TavokDirectory *c : categories)
                    shown << QStringLiteral("%1:%2:%3:%4")
                                 .arg(c->directoryid())
                                 .arg(QString::fromStdString(c->name()))
                                 .arg(c->count())
                                 .arg(c->parentdirectoryid());
                // Both strings go in with a single arg() call. Chained calls would treat a percent
                // sign and digit inside a category name as another placeholder.
                note(QStringLiteral("list %1 [%2] %3").arg(ok).arg(shown.join(','), info));
            });
        connections << QObject::connect(
            m, &XmppManager::deleteOrvoCloudCategoryResult,
            [note](bool ok, unsigned long long id, QString info) {
                note(QStringLiteral("delete %1 %2 %3").arg(ok).arg(id).arg(info));
            });
        connections << QObject::connect(
            m, &XmppManager::modifyOrvoCloudCategoryResult,
            [note](bool ok, unsigned long long id, QString info) {
                note(QStringLiteral("modify %1 %2 %3").arg(ok).arg(id).arg(info));
            });
        connections << QObject::connect(m, &XmppManager::setOrvoCloudCategoryMsgResult,
                                        [note](bool ok, unsigned long long id, QVector<int> seqNos,
                                               unsigned long long from, QString info) {
                                            note(QStringLiteral("set %1 %2 %3 %4 %5")
                                                     .arg(ok)
                                                     .arg(id)
                                                     .arg(numbers(seqNos))
                                                     .arg(from)
                                                     .arg(info));
                                        });
        connections << QObject::connect(m, &XmppManager::queryOrvoCloudCategoryMsgResult,
                                        [this, note](bool ok, unsigned long long id,
                                                     QVector<Message *> &messages,
                                                     unsigned long long total, QString info) {
                                            // The signal passes its vector by reference, so the
                                            // pointers are copied out for the test to compare
                                            // after the emission.
                                            page = messages;
                                            QStringList uids;
                                            for (Message *message : messages)
                                                uids << message->uniqueId();
                                            note(QStringLiteral("page %1 %2 [%3] %4 %5")
                                                     .arg(ok)
                                                     .arg(id)
                                                     .arg(uids.join(','))
                                                     .arg(total)
                                                     .arg(info));
                                        });
    }
    // Without this a later signal would run a lambda that writes into a destroyed object. The
    // tests declare the recorder after the harness, so it is destroyed first, while the manager
    // still exists.
    ~Heard() {
        for (const auto &c : connections) QObject::disconnect(c);
    }
};

struct Harness : RegistryTest::ConnectedSession {
    // There must be at least one request on record. A write that failed counts too, which
    // streamDown() relies on to learn the id.
    SentStanza last() const { return fx.iqs().last(); }
};

using OpsTest::withResult;

// A reply without `result`, a refusal or a success of the operation's own response.
QByteArray answerOf(const QString &op, const QString &how) {
    // The parameter is generic because the operations have different response types, and taken by
    // value so the copy can be altered. Any word other than "noresult" and "refused" leaves the
    // success as it was built.
    const auto encode = [&how](auto response) {
        if (how == QLatin1String("noresult")) response.clear_result();
        if (how == QLatin1String("refused")) {
            response.mutable_result()->set_return_code(12);
            response.mutable_result()->set_description("name taken");
        }
        return protobuf::base64ByteArrayFrom(&response);
    };
    if (op == QLatin1String("create")) {
        auto r = withResult<wire::TavokDirectoryCreateResponse>(0);
        // A create needs the new id in its answer to count as a success; createFailures() covers
        // the answer without it.
        r.set_directoryid(42);
        return encode(r);
    }
    if (op == QLatin1String("list"))
        return encode(withResult<wire::TavokDirectoryQueryResponse>(0));
    if (op == QLatin1String("delete"))
        return encode(withResult<wire::TavokDirectoryDeleteResponse>(0));
    if (op == QLatin1String("page"))
        return encode(withResult<wire::TavokMessageDirectoryQueryResponse>(0));
    // Reached by "modify" and also by "set", which is answered with the same response type. A
    // misspelt operation would end up here too, without any error.
    return encode(withResult<wire::TavokDirectoryModifyResponse>(0));
}

} // namespace

// The data-driven tests work on the operation words and look up the matching request, answer and
// handler, so one test body serves all six operations. The remaining tests cover what only a
// single operation does.
class TestCloudCategories : public QObject {
    Q_OBJECT

private slots:
    // What the server receives, as protoc reads it. Non-positive sequence numbers stay
    // home; the parent -1 goes with all 64 bits set.
    void requestsSent_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("schema"); // empty: no payload
        QTest::addColumn<QString>("decoded");
        QTest::newRow("create") << "create"
                                << "tavokdirectorycreate"
                                << "set"
                                << "TavokDirectoryCreateRequest"
                                << "name: \"Trips\"\nparentDirectoryId: 18446744073709551615\n";
        // The list request has nothing to say beyond its element name, so no schema is given and
        // requestsSent() checks for an empty payload instead.
        QTest::newRow("list") << "list"
                              << "tavokdirectoryquery"
                              << "get"
                              << ""
                              << "";
        QTest::newRow("delete") << "delete"
                                << "tavokdirectorydelete"
                                << "set"
                                << "TavokDirectoryDeleteRequest"
                                << "directoryId: 7\n";
        QTest::newRow("modify") << "modify"
                                << "tavokdirectorymodify"
                                << "set"
                                << "TavokDirectoryModifyRequest"
                                << "directoryId: 7\nname: \"Work\"\n";
        // Only the target category and the numbers 5 and 8 are sent. The category the messages
        // come from is missing from the payload, so the value the signal later reports is the
        // client's own record of the call.
        QTest::newRow("set 5, 0, -3, 8") << "set"
                                         << "tavokmessageset"
                                         << "set"
                                         << "TavokMessageSetRequest"
                                         << "directoryId: 3\nseqNos: 5\nseqNos: 8\n";
        QTest::newRow("page") << "page"
                              << "tavokmessagedirectoryquery"
                              << "get"
                              << "TavokMessageDirectoryQueryRequest"
                              << "directoryId: 3\nindex: 24\nlen: 24\n";
    }
    void requestsSent() {
        QFETCH(QString, op);
        QFETCH(QString, element);
        QFETCH(QString, type);
        QFETCH(QString, schema);
        QFETCH(QString, decoded);
        Harness h;
        // An operation missing from the map would yield an empty function, and calling it throws
        // std::bad_function_call.
        const QString id = requests().value(op)(h.m());
        QVERIFY(!id.isEmpty());
        const SentStanza sent = h.last();
        QCOMPARE(sent.id, id);
        QCOMPARE(sent.type, type);
        QCOMPARE(sent.element, element);
        QCOMPARE(sent.xmlns, TestSupport::iqNamespace(element));
        if (schema.isEmpty()) {
            QVERIFY(sent.req.isEmpty());
            // The payload is empty but the element itself must still be written, so both are
            // checked.
            QVERIFY(sent.xml.contains(QStringLiteral("<req")));
        } else {
            QCOMPARE(protocDecode(schema.toLatin1().constData(),
                                  QByteArray::fromBase64(sent.req.toLatin1())),
                     decoded);
        }
    }

    // An empty list of sequence numbers still files nothing under the category.
    void emptySequenceNumbers() {
        Harness h;
        Heard heard(h.fx.manager.get());
        // The source category is 2 this time, and it has to come back in the signal although the
        // payload below holds nothing but the target.
        QVERIFY(!h.m().setOrvoCloudCategoryMsg(4, {}, 2).isEmpty());
        QCOMPARE(
            protocDecode("TavokMessageSetRequest", QByteArray::fromBase64(h.last().req.toLatin1())),
            QStringLiteral("directoryId: 4\n"));
        QVERIFY(h.fx.answerText(h.last(), QString::fromLatin1(answerOf("set", "ok"))));
        QCOMPARE(heard.lines, QStringList{QStringLiteral("set 1 4 [] 2 ") + h.last().id});
    }

    // Every operation on every way its request ends: one signal, with what the request
    // kept, and one log line. "{id}" stands for the request id.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged"); // level, then the line
        const QString serverError = orvoErrorCodeToString(-1);
        const QString timeout = orvoErrorCodeToString(-2);
        // Serves two purposes: the values begin the expected log lines, and the keys drive the
        // loop that makes the rows.
        const QMap<QString, QString> prefix = {
            {"create", "create orvo cloud category"}, {"list", "query orvo cloud category"},
            {"delete", "delete orvo cloud category"}, {"modify", "modify orvo cloud category"},
            {"set", "set orvo cloud category msg"},   {"page", "query orvo cloud category msg"},
        };
        // What a failed signal carries besides ok and info.
        const QMap<QString, QString> kept = {
            {"create", "0"},
            {"list", "[]"},
            {"delete", "7"},
            {"modify", "7"},
            {"set", "3 [5,0,-3,8] 18446744073709551615"},
            {"page", "3 [] 0"},
        };
        // With no stanza there is no request to tie the result to, so what the other failures
        // repeat turns into zeros and empty lists. A failed delete reports 7 normally and 0 here.
        const QMap<QString, QString> keptWithoutStanza = {
            {"create", "0"}, {"list", "[]"},    {"delete", "0"},
            {"modify", "0"}, {"set", "0 [] 0"}, {"page", "0 [] 0"},
        };
        // Only the 42 of the create comes from the answer. The delete, modify and set responses
        // carry just a result, so their values must be the ones given with the request.
        const QMap<QString, QString> success = {
            {"create", "42"},
            {"list", "[]"},
            {"delete", "7"},
            {"modify", "7"},
            {"set", "3 [5,0,-3,8] 18446744073709551615"},
            {"page", "3 [] 0"},
        };
        for (const QString &op : prefix.keys()) {
            const QString p = prefix.value(op);
            // Joins operation, outcome, carried values and info into the line that Heard would
            // record. A refused delete becomes "delete 0 7 name taken".
            const auto row = [&](const char *how, const QString &carried, const QString &info,
                                 const QString &logged) {
                QTest::addRow("%s %s", qPrintable(op), how)
                    << op << how << op + QLatin1Char(' ') + carried + QLatin1Char(' ') + info
                    << logged;
            };
            // The create logs this case as an error and the other five as a warning.
            row("nostanza", QStringLiteral("0 ") + keptWithoutStanza.value(op), serverError,
                (op == QLatin1String("create") ? "E " : "W ") + p +
                    " Result failed! resultIq null");
            row("error", QStringLiteral("0 ") + kept.value(op), serverError,
                "W {id} " + p + " failed(1)");
            row("timeout", QStringLiteral("0 ") + kept.value(op), timeout,
                "W {id} " + p + " timeout(2)");
            // A missing result and a refusal are logged as errors without the request id, whereas
            // an error reply and a time-out are warnings that include it.
            row("noresult", QStringLiteral("0 ") + kept.value(op), serverError,
                "E " + p + " !res.has_result()");
            row("refused", QStringLiteral("0 ") + kept.value(op), "name taken",
                "E " + p + " failed.");
            // An empty log text switches the log check off, so a success is judged by its signal
            // alone.
            row("ok", QStringLiteral("1 ") + success.value(op), "{id}", QString());
        }
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(QString, how);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        static const QMap<QString, QByteArray> handlers = {
            {"create", "onCreateOrvoCloudCategoryResult"},
            {"list", "onQueryOrvoCloudCategoryResult"},
            {"delete", "onDeleteOrvoCloudCategoryResult"},
            {"modify", "onModifyOrvoCloudCategoryResult"},
            {"set", "onSetOrvoCloudCategoryMsgResult"},
            {"page", "onQueryOrvoCloudCategoryMsgResult"},
        };
        Harness h;
        Heard heard(h.fx.manager.get());
        LogCapture log;
        QString id;
        if (how == QLatin1String("nostanza")) {
            // The handler is called by name through the meta-object system, with a result of
            // success but a null stanza. The names and the spelling of the argument types must
            // match the declared slots exactly; otherwise invokeMethod returns false and the check
            // fails.
            QVERIFY(QMetaObject::invokeMethod(
                h.fx.manager.get(), handlers.value(op).constData(), Qt::DirectConnection,
                Q_ARG(Xmpp::XmppResult, XmppResultSuccess), Q_ARG(JxStanza *, nullptr)));
        } else {
            id = requests().value(op)(h.m());
            const SentStanza sent = h.last();
            if (how == QLatin1String("error")) {
                QVERIFY(h.fx.answerError(sent));
            } else if (how == QLatin1String("timeout")) {
                // Just before the end the request has been written three times and nothing has
                // been reported. The thirtieth tick closes the third wait of ten and brings the
                // signal.
                h.fx.tick(29);
                QVERIFY(heard.lines.isEmpty());
                QCOMPARE(OpsTest::sentWithId(h.fx, id).size(), 3);
                h.fx.tick();
            } else {
                QVERIFY(h.fx.answerText(sent, QString::fromLatin1(answerOf(op, how))));
            }
        }
        // More than the 30 ticks a request lasts, so an answered request that was still being
        // timed would add a second line.
        h.fx.tick(40);
        // In the rows without a stanza the id stays empty, which does no harm because their
        // expected lines contain no marker.
        QCOMPARE(heard.lines, QStringList{QString(line).replace("{id}", id)});
        if (!logged.isEmpty())
            QVERIFY2(
                OpsTest::logged(log, logged.at(0).toLatin1(), logged.mid(2).replace("{id}", id)),
                qPrintable(log.text()));
    }

    // The create's own texts: the server's reason from an error reply, and a success
    // without the new id.
    void createFailures_data() {
        // Null and empty differ here: only a null string selects the success answer without an id.
        // Every other value is sent as the text of an error reply.
        QTest::addColumn<QString>("errorText"); // the error reply's text; null: a result
        QTest::addColumn<QString>("line");
        const QString serverError = orvoErrorCodeToString(-1);
        // The server's wording reaches the signal only when the error text is JSON with a
        // description. The two rows after it, JSON without one and plain text, fall back to the
        // general server error.
        QTest::newRow("error with description")
            << j("{'return_code': 5, 'description': 'Too many categories'}")
            << "create 0 0 Too many categories";
        QTest::newRow("error without description")
            << j("{'return_code': 5}") << "create 0 0 " + serverError;
        QTest::newRow("error text not JSON") << "busy"
                                             << "create 0 0 " + serverError;
        QTest::newRow("success without id") << QString() << "create 0 0 " + serverError;
    }
    void createFailures() {
        QFETCH(QString, errorText);
        QFETCH(QString, line);
        Harness h;
        Heard heard(h.fx.manager.get());
        LogCapture log;
        (void)h.m().createOrvoCloudCategory("Trips", kAllOnes);
        if (errorText.isNull()) {
            // The return code is 0 but no directory id is set. The create must still be reported
            // as failed, with 0 as the id, and log its own message.
            QVERIFY(h.fx.answerResult(h.last(), withResult<wire::TavokDirectoryCreateResponse>(0)));
            QVERIFY(
                OpsTest::logged(log, 'E', "create orvo cloud category failed. Not response ID"));
        } else {
            // The text is escaped because the JSON contains quotes and is placed inside XML
            // markup.
            QVERIFY(h.fx.answerError(
                h.last(), QStringLiteral("<error type='cancel'><text "
                                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>%1</text>"
                                         "</error>")
                              .arg(errorText.toHtmlEscaped())));
        }
        QCOMPARE(heard.lines, QStringList{line});
    }

    // The list in server order; an absent parent is 0.
    void categoryList() {
        Harness h;
        Heard heard(h.fx.manager.get());
        const QString id = h.m().queryOrvoCloudCategory();
        auto r = withResult<wire::TavokDirectoryQueryResponse>(0);
        // The response owns the entries it adds, so neither pointer may be freed or used after the
        // response is gone.
        wire::TavokDirectory *first = r.add_tavokdirectory();
        first->set_directoryid(9);
        first->set_name("Trips");
        first->set_count(3);
        first->set_parentdirectoryid(2);
        wire::TavokDirectory *second = r.add_tavokdirectory();
        second->set_directoryid(1);
        second->set_name("Favourites");
        // A count of 0 is set explicitly and the parent is left out. Both show as 0 in the
        // expected entry 1:Favourites:0:0.
        second->set_count(0);
        QVERIFY(h.fx.answerResult(h.last(), r));
        QCOMPARE(heard.lines, QStringList{"list 1 [9:Trips:3:2,1:Favourites:0:0] " + id});
    }

    // A page holds the registry's messages of the texts the reader did not skip, in the
    // server's order, with the server's total.
    void categoryPage() {
        Harness h;
        OpsTest::FakeStanzaReader reader;
        // The messages are registered as a, b while the server names them b, a. A page in
        // registration order would therefore fail the comparison.
        Message *first = reader.add("id='a'", "a");
        Message *second = reader.add("id='b'", "b");
        Heard heard(h.fx.manager.get());
        const QString id = h.m().queryOrvoCloudCategoryMsg(3, 0, 24);
        auto r = withResult<wire::TavokMessageDirectoryQueryResponse>(0);
        // Larger than the two messages that end up on the page, so a total worked out from the
        // page's length would be noticed.
        r.set_totalcount(9);
        // The middle text matches neither registered message. It must be left out of the page
        // without ending the reading, so the text after it still yields its message.
        for (const char *text : {"<message id='b'/>", "<message", "<message id='a'/>"})
            r.add_msgcontent(text);
        QVERIFY(h.fx.answerResult(h.last(), r));
        QCOMPARE(heard.lines, QStringList{"page 1 3 [b,a] 9 " + id});
        // Compares pointers, so the page has to hold the very objects the reader supplied and not
        // copies with equal ids.
        QCOMPARE(heard.page, (QVector<Message *>{second, first}));
        // All three texts were handed to the reader, including the one that gave no message, and
        // in the server's order.
        QCOMPARE(reader.read, (QStringList{"<message id='b'/>", "<message", "<message id='a'/>"}));
    }

    // A request whose first write fails returns no id, and is sent again with the next
    // try: a stream back in time gets the normal answer; otherwise the third wait ends
    // it with the time-out text.
    void streamDown_data() {
        QTest::addColumn<bool>("backInTime");
        QTest::newRow("back before the last try") << true;
        QTest::newRow("down throughout") << false;
    }
    void streamDown() {
        QFETCH(bool, backInTime);
        Harness h;
        // The client state lets the request start while the write itself fails. This differs from
        // being disconnected, where no request is made at all.
        h.fx.clientState = 0;
        h.fx.writable = false;
        Heard heard(h.fx.manager.get());
        QVERIFY(h.m().queryOrvoCloudCategory().isEmpty());
        // The caller got an empty id, but the attempt was recorded under a real one, which is
        // needed to follow the later tries.
        const QString id = h.last().id;
        // The second try falls into this span and fails as well. The stream is switched before the
        // next ten ticks, so only the third try can succeed.
        h.fx.tick(10);
        h.fx.writable = backInTime;
        h.fx.tick(10);
        // Failed writes are counted too, and all three tries carry the same id, so an answer to
        // the last one still finds its request.
        QCOMPARE(OpsTest::sentWithId(h.fx, id).size(), 3);
        if (backInTime) {
            QVERIFY(h.fx.answerText(h.last(), QString::fromLatin1(answerOf("list", "ok"))));
            QCOMPARE(heard.lines, QStringList{"list 1 [] " + id});
        } else {
            // Completes the 30 ticks. The caller who was given no id still gets one failure
            // signal, so an empty id does not mean that nothing will follow.
            h.fx.tick(10);
            QCOMPARE(heard.lines, QStringList{"list 0 [] " + orvoErrorCodeToString(-2)});
        }
    }
};

// As no GUI application is created, nothing in these tests may depend on one.
QTEST_GUILESS_MAIN(TestCloudCategories)
#include "tst_cloudcategories.moc"
