// The session manager's poll and review requests: what each sends (read back by protoc),
// that nothing goes out while offline, and one outcome table per operation — error
// replies with and without text, silence through the third wait, answers without a
// result or undecodable, refusals, successes with and without records — with the values
// each signal carries and the line each outcome logs.

#include "OpsTestSupport.h"

#include "protocol/PollReviewIqs.h"
#include "protocol/XmppIqManager.h"
#include "protocol/wire/pollReview.pb.h"
#include "session/login/XmppManager.h"
#include "support/SchemaDecode.h"

#include <QtTest/QtTest>

#include <functional>

using namespace Xmpp;
using TestSupport::SentStanza;

namespace {

// Requests and canned records share this group, and the outcome test expects it back in the signal
// of each outcome, including timeouts and error replies that hold no group at all.
const QString kGroup = QStringLiteral("u100_3");

// What one result signal carried.
struct Seen {
    // Incremented per signal instead of set, so a test can tell silence (0) from exactly one
    // signal (1) and from a signal sent twice.
    int count = 0;
    bool flag = false;
    QString group;
    qulonglong id = 0;
    QString info;
    int code = 0;
    // The dash means the listener stored no record. It differs from "null", which means the signal
    // did carry a pointer and that pointer was null.
    QString record = QStringLiteral("-"); // the records, for the signals that carry some
    QString createID;
};

// Turns the record into text while the slot runs, so nothing is read through the pointer after the
// signal. Vote 7 with subject Lunch becomes "7:Lunch", and a null pointer becomes "null".
QString voteRecord(const wire::MucVoteInfo *v) {
    if (!v) return QStringLiteral("null");
    return QString::number(v->muc_vote_id()) + QLatin1Char(':') +
           QString::fromStdString(v->subject());
}
QString reviewRecord(const wire::MucReviewInfo *r) {
    if (!r) return QStringLiteral("null");
    return QString::number(r->muc_review_id()) + QLatin1Char(':') +
           QString::fromStdString(r->subject());
}
// Show is applied to the elements in list order, so the text also proves the order: votes 8 and 7
// give "[8:Trip,7:Lunch]".
template <typename Record, typename Show>
QString listRecord(QList<Record *> *list, Show show) {
    // A null list and an empty one must read differently: failures are expected to give "null",
    // while a success without records gives "[]".
    if (!list) return QStringLiteral("null");
    QStringList out;
    for (Record *r : *list) out << show(r);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Only the id and subject vary, and only those two are read back by voteRecord. The other fields
// are fixed values that fill out the record.
void fillVote(wire::MucVoteInfo *v, quint64 id, const char *subject) {
    v->set_mucroomname(kGroup.toStdString());
    v->set_muc_vote_id(id);
    v->set_originator("u5");
    v->set_subject(subject);
    v->add_option_list("yes");
    v->set_max_user_option_count(1);
    v->set_status(wire::TaskStatus(0));
}
// Counterpart of fillVote for reviews; reviewRecord reads back the id and subject given here.
void fillReview(wire::MucReviewInfo *r, quint64 id, const char *subject) {
    r->set_mucroomname(kGroup.toStdString());
    r->set_muc_review_id(id);
    r->set_originator("u5");
    r->set_subject(subject);
    r->set_status(wire::TaskStatus(0));
}

// The answer of an operation: its result record and, with `records`, what a full answer
// holds besides.
using Answer = std::function<QByteArray(quint32 code, const char *description, bool records)>;

// Response is named by the caller and Fill is deduced from the lambda. The returned function owns
// a copy of fill, so it stays usable after operations() has returned.
template <typename Response, typename Fill>
Answer answerOf(Fill fill) {
    // Each call starts from a fresh message, so one Answer can serve a refusal and a success
    // without fields carried over from an earlier call.
    return [fill](quint32 code, const char *description, bool records) {
        Response r;
        r.mutable_result()->set_return_code(code);
        r.mutable_result()->set_description(description);
        // Without records the message holds just its result, which is how the refusals and the
        // "success, result only" rows are made.
        if (records) fill(&r);
        return protobuf::base64ByteArrayFrom(&r);
    };
}
// For operations whose answer is only a result. The records flag changes nothing here, so their
// two success rows send the same bytes and expect the same signal.
template <typename Response>
Answer answerOf() {
    return answerOf<Response>([](Response *) {});
}

// One row of the operation table. The tests are generic: they run call, watch through listen,
// reply with answer, and let the flags decide which fields of Seen are compared.
struct Op {
    QString what;         // the operation's words in its log lines
    // With code 7 and "already closed", true expects " close group vote failed, code:7
    // description:already closed", while false expects the short form, as in " delete group vote
    // failed."
    bool refusalWithCode; // its refusal line names code and description
    // When false the id is not compared with 7. Creating a review leaves it false because its id
    // comes from the answer, and has its own check under isCreate.
    bool hasId;           // its signal carries the asked id
    // When true the code must be -1 for an error reply or an unusable answer, -2 for a timeout, 7
    // for a refusal and 0 for success.
    bool hasCode;         // its signal carries an error code
    bool isCreate;        // createReviewResult
    // A dash switches off the record check for the operation. Otherwise this text is expected for
    // a full success only.
    QString fullRecord;   // the records of a full answer ("-": the signal has none)
    // For single records this is "null", for lists "[]": a success without records still delivers
    // a list, just an empty one.
    QString bareRecord;   // those of an answer with only its result
    // Returns the id of the request sent, or an empty string when nothing was sent.
    std::function<QString(XmppManager &)> call;
    // The connection writes through the raw Seen pointer, so it has to be cut before that Seen
    // goes out of scope; Listening does this.
    std::function<QMetaObject::Connection(XmppManager &, Seen *)> listen;
    Answer answer;
};

// Every poll and review operation, asked about poll or review 7 of kGroup.
QMap<QString, Op> operations() {
    // The map is rebuilt on each call, and its keys double as test row names. Look up only keys
    // inserted here: value() on an unknown key yields an Op whose functions are empty, and calling
    // one throws.
    QMap<QString, Op> ops;
    // Records the part common to all the signals. The listeners capture it by value, because they
    // run long after this local has gone; a reference would dangle.
    const auto plain = [](Seen *s, bool flag, const QString &g, qulonglong id, const QString &i) {
        ++s->count;
        s->flag = flag;
        s->group = g;
        s->id = id;
        s->info = i;
    };
    // The signal passes its record as void pointer, so the listener must cast to the type that
    // this operation delivers. It carries no id either, hence the 0 given to plain.
    ops.insert("query vote",
               {"query group vote", false, false, false, false, "7:Lunch", "null",
                [](XmppManager &m) { return m.queryGroupVote(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::queryGroupVoteResult,
                                            [plain, s](bool f, QString g, void *v, QString i) {
                                                plain(s, f, g, 0, i);
                                                s->record =
                                                    voteRecord(static_cast<wire::MucVoteInfo *>(v));
                                            });
                },
                answerOf<wire::MucVoteInfoQueryResponse>([](wire::MucVoteInfoQueryResponse *r) {
                    fillVote(r->mutable_muc_vote_info(), 7, "Lunch");
                })});
    // The votes are added as 8, then 7, so a list that got sorted by id on the way would not match
    // the expected text.
    ops.insert("list votes",
               {"query group vote list", false, false, false, false, "[8:Trip,7:Lunch]", "[]",
                [](XmppManager &m) { return m.queryAllGroupVote(kGroup); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(
                        &m, &XmppManager::queryGroupVoteListResult,
                        [plain, s](bool f, QString g, QList<wire::MucVoteInfo *> *l, QString i) {
                            plain(s, f, g, 0, i);
                            s->record = listRecord(l, voteRecord);
                        });
                },
                answerOf<wire::MucVoteInfoListResponse>([](wire::MucVoteInfoListResponse *r) {
                    fillVote(r->add_muc_vote_list(), 8, "Trip");
                    fillVote(r->add_muc_vote_list(), 7, "Lunch");
                })});
    // This signal and that of "score review" also carry an error code, which plain does not take,
    // so the listener stores it separately.
    ops.insert("vote", {"submit group vote", true, true, true, false, "-", "-",
                        [](XmppManager &m) { return m.groupVoteSubmit(kGroup, 7, {1}, QString()); },
                        [plain](XmppManager &m, Seen *s) {
                            return QObject::connect(
                                &m, &XmppManager::submitGroupVoteResult,
                                [plain, s](bool f, QString g, qulonglong id, QString i, int code) {
                                    plain(s, f, g, id, i);
                                    s->code = code;
                                });
                        },
                        answerOf<wire::MucVoteResponse>()});
    ops.insert("close vote",
               {"close group vote", true, true, false, false, "-", "-",
                [](XmppManager &m) { return m.closeGroupVote(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::closeGroupVoteResult,
                                            [plain, s](bool f, QString g, qulonglong id,
                                                       QString i) { plain(s, f, g, id, i); });
                },
                answerOf<wire::MucVoteCloseResponse>()});
    // Unlike closing, deleting logs a refusal without code or description, though the signal still
    // has to carry both the asked id and the description.
    ops.insert("delete vote",
               {"delete group vote", false, true, false, false, "-", "-",
                [](XmppManager &m) { return m.deleteGroupVote(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::deleteGroupVoteResult,
                                            [plain, s](bool f, QString g, qulonglong id,
                                                       QString i) { plain(s, f, g, id, i); });
                },
                answerOf<wire::MucVoteDeleteResponse>()});
    // Visibility 2 is one the manager accepts; with 3 the call would return an empty id and the
    // outcome rows would stop at their first check.
    ops.insert("create review",
               {"create group review", false, false, false, true, "-", "-",
                [](XmppManager &m) {
                    return m.createGroupReview(kGroup, QStringLiteral("Q3"), {}, 2,
                                               {{QStringLiteral("A"), QStringLiteral("10")}});
                },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(
                        &m, &XmppManager::createReviewResult,
                        [plain, s](bool f, QString g, QString createID, qulonglong id, QString i) {
                            // The id here is the one the server assigned, whereas createID names
                            // the request, which lets a caller match the signal to its call before
                            // any review id exists.
                            plain(s, f, g, id, i);
                            s->createID = createID;
                        });
                },
                answerOf<wire::MucReviewCreateResponse>(
                    [](wire::MucReviewCreateResponse *r) { r->set_muc_review_id(42); })});
    // As with the votes, the higher id comes first, so the expected "[9:Q2,7:Q3]" holds only if
    // the order of the answer is kept.
    ops.insert("list reviews",
               {"query group review list", false, false, false, false, "[9:Q2,7:Q3]", "[]",
                [](XmppManager &m) { return m.queryAllGroupReview(kGroup); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(
                        &m, &XmppManager::queryGroupReviewListResult,
                        [plain, s](bool f, QString g, QList<wire::MucReviewInfo *> *l, QString i) {
                            plain(s, f, g, 0, i);
                            s->record = listRecord(l, reviewRecord);
                        });
                },
                answerOf<wire::MucReviewInfoListResponse>([](wire::MucReviewInfoListResponse *r) {
                    fillReview(r->add_muc_review_list(), 9, "Q2");
                    fillReview(r->add_muc_review_list(), 7, "Q3");
                })});
    ops.insert("query review",
               {"query group review", false, false, false, false, "7:Q3", "null",
                [](XmppManager &m) { return m.queryGroupReview(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::queryGroupReviewResult,
                                            [plain, s](bool f, QString g, void *r, QString i) {
                                                plain(s, f, g, 0, i);
                                                s->record = reviewRecord(
                                                    static_cast<wire::MucReviewInfo *>(r));
                                            });
                },
                answerOf<wire::MucReviewInfoQueryResponse>([](wire::MucReviewInfoQueryResponse *r) {
                    fillReview(r->mutable_muc_review_info(), 7, "Q3");
                })});
    // The score is a pair of item id and score text. Like a vote, its signal reports the code as
    // well as the asked id.
    ops.insert("score review",
               {"submit group review", true, true, true, false, "-", "-",
                [](XmppManager &m) {
                    return m.groupReviewSubmit(kGroup, 7, QStringLiteral("fine"),
                                               {{0, QStringLiteral("9")}});
                },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(
                        &m, &XmppManager::submitGroupReviewResult,
                        [plain, s](bool f, QString g, qulonglong id, QString i, int code) {
                            plain(s, f, g, id, i);
                            s->code = code;
                        });
                },
                answerOf<wire::MucReviewResponse>()});
    ops.insert("close review",
               {"close group review", true, true, false, false, "-", "-",
                [](XmppManager &m) { return m.closeGroupReview(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::closeGroupReviewResult,
                                            [plain, s](bool f, QString g, qulonglong id,
                                                       QString i) { plain(s, f, g, id, i); });
                },
                answerOf<wire::MucReviewCloseResponse>()});
    // The key "delete review" is also matched by name in offline_data, where it selects the error
    // level, so renaming it here means changing it there too.
    ops.insert("delete review",
               {"delete group review", false, true, false, false, "-", "-",
                [](XmppManager &m) { return m.deleteGroupReview(kGroup, 7); },
                [plain](XmppManager &m, Seen *s) {
                    return QObject::connect(&m, &XmppManager::deleteGroupReviewResult,
                                            [plain, s](bool f, QString g, qulonglong id,
                                                       QString i) { plain(s, f, g, id, i); });
                },
                answerOf<wire::MucReviewDeleteResponse>()});
    return ops;
}

// Ends a listener's connection with the scope that holds what it writes to.
struct Listening {
    // Declare this after the Seen it serves. Locals are destroyed in reverse order, so the
    // connection ends first and no late signal, such as one during fixture teardown, can write to
    // a dead Seen.
    QMetaObject::Connection connection;
    ~Listening() { QObject::disconnect(connection); }
};

// The ways a request can end. The first five leave no usable result, the two refusals carry a
// nonzero return code, and the last two carry code 0.
enum class Outcome {
    ErrorWithText,
    ErrorBare,
    // No reply at all, so the outcome is produced by the manager's own timeout.
    Silence,
    NoResult,
    Undecodable,
    // Refused with an empty description. The signal must then carry empty text, not the general
    // server error text.
    RefusedBare,
    Refused,
    Success,
    SuccessBare,
};

// The text element is what must reach the signal as its info, in place of the general message for
// code -1.
const QString kErrorWithText =
    QStringLiteral("<error type='cancel'><item-not-found "
                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                   "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>room is gone</text></error>");
// Same condition without a text element, which forces the fallback to the general message for code
// -1.
const QString kErrorBare = QStringLiteral(
    "<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>");

using Call = std::function<QString(XmppManager &)>;

} // namespace

// Needed to store these types in test data columns. The macro specializes a template, so it has to
// stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Call)

class TestPollReview : public QObject {
    Q_OBJECT

private slots:

    // While not connected nothing is built or sent and no signal follows; each operation
    // names itself in its line, which is an error only for deleting a review.
    void offline_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<char>("level");
        // Rows hold only the name, not the Op, so Op needs no metatype; each test function looks
        // its Op up again.
        for (const QString &name : operations().keys())
            QTest::newRow(qPrintable(name)) << name << (name == "delete review" ? 'E' : 'W');
    }
    void offline() {
        QFETCH(QString, op);
        QFETCH(char, level);
        // clientState is left untouched here. The tests that expect something to be sent set it to
        // 2 first.
        TestSupport::SessionFixture f;
        TestSupport::LogCapture log;
        const Op o = operations().value(op);
        Seen seen;
        const Listening listening{o.listen(*f.manager, &seen)};
        QVERIFY(o.call(*f.manager).isEmpty());
        QVERIFY(f.sent.isEmpty());
        // No waiting task may be left behind either, since one would later time out and signal a
        // failure for a request that was never sent.
        QCOMPARE(f.manager->iqManager()->taskCount(), 0);
        QVERIFY2(OpsTest::logged(log, level, o.what + QStringLiteral(" failed! xmpp disconnect")),
                 qPrintable(log.text()));
        // An unanswered request signals on its 30th tick, so 40 ticks are enough to expose one
        // that was registered after all.
        f.tick(40);
        QCOMPARE(seen.count, 0);
    }

    // What each request carries, as protoc reads it, and its type, element and namespace.
    void payloads_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("decoded");
        // The id is 2^32 - 1. Passing through a signed 32-bit value on the way would turn it into
        // -1, so the decoded text shows that it stays unsigned.
        QTest::newRow("query vote, largest 32-bit id")
            << Call([](XmppManager &m) { return m.queryGroupVote("g1", 4294967295u); }) << "get"
            << "mucvote#query"
            << "MucVoteInfoQueryRequest"
            << "mucroomname: \"g1\"\nmuc_vote_id: 4294967295";
        QTest::newRow("list votes")
            << Call([](XmppManager &m) { return m.queryAllGroupVote("g1"); }) << "get"
            << "mucvote#list"
            << "MucVoteInfoListRequest"
            << "mucroomname: \"g1\"";
        // protoc prints bytes outside ASCII as octal escapes: the character is E5 A5 BD in UTF-8,
        // which reads \345\245\275. The voter is not an argument of the call; the manager fills it
        // in.
        QTest::newRow("vote with feedback, options in the caller's order")
            << Call([](XmppManager &m) {
                   return m.groupVoteSubmit("g1", 7, {2, 0}, QString::fromUtf8("好"));
               })
            << "set"
            << "mucvote#vote"
            << "MucVoteRequest"
            << "mucroomname: \"g1\"\nmuc_vote_id: 7\nmy_voted_result {\n  voter: \"u100\"\n  "
               "option_index: 2\n  option_index: 0\n  feedback: \"\\345\\245\\275\"\n}";
        // An empty feedback is left out of a vote altogether, and an empty option list adds no
        // option_index, so only the voter remains in the result.
        QTest::newRow("vote without feedback or options")
            << Call([](XmppManager &m) { return m.groupVoteSubmit("g1", 7, {}, QString()); })
            << "set"
            << "mucvote#vote"
            << "MucVoteRequest"
            << "mucroomname: \"g1\"\nmuc_vote_id: 7\nmy_voted_result {\n  voter: \"u100\"\n}";
        QTest::newRow("close vote")
            << Call([](XmppManager &m) { return m.closeGroupVote("g1", 7); }) << "set"
            << "mucvote#close"
            << "MucVoteCloseRequest"
            << "mucroomname: \"g1\"\nmuc_vote_id: 7";
        QTest::newRow("delete vote")
            << Call([](XmppManager &m) { return m.deleteGroupVote("g1", 7); }) << "set"
            << "mucvote#delete"
            << "MucVoteDeleteRequest"
            << "mucroomname: \"g1\"\nmuc_vote_id: 7";
        // Attachments are pairs of name and URL. The second has no URL and is dropped, the third
        // has no name and becomes "reviewfile". Items get their ids from their position, 0 to 2,
        // and visibility 1 is printed by its schema name.
        QTest::newRow("create review: URL-less attachment left out, unnamed one named")
            << Call([](XmppManager &m) {
                   return m.createGroupReview(
                       "g1", "Q3", {{"a.pdf", "http://f/1"}, {"b.pdf", ""}, {"", "http://f/3"}}, 1,
                       {{"A", "10"}, {"B", "5"}, {"C", "100"}});
               })
            << "set"
            << "mucreview#create"
            << "MucReviewCreateRequest"
            << "mucroomname: \"g1\"\nsubject: \"Q3\"\nattachment_list {\n  attachment_url: "
               "\"http://f/1\"\n  attachment_name: \"a.pdf\"\n}\nattachment_list {\n  "
               "attachment_url: \"http://f/3\"\n  attachment_name: \"reviewfile\"\n}\n"
               "visible_personnel: MUCOWNER_AND_ADMINISTRATOR\n"
               "muc_review_item_list {\n  item_id: 0\n  name: \"A\"\n  max_score: \"10\"\n}\n"
               "muc_review_item_list {\n  item_id: 1\n  name: \"B\"\n  max_score: \"5\"\n}\n"
               "muc_review_item_list {\n  item_id: 2\n  name: \"C\"\n  max_score: \"100\"\n}";
        QTest::newRow("list reviews")
            << Call([](XmppManager &m) { return m.queryAllGroupReview("g1"); }) << "get"
            << "mucreview#list"
            << "MucReviewInfoListRequest"
            << "mucroomname: \"g1\"";
        QTest::newRow("query review")
            << Call([](XmppManager &m) { return m.queryGroupReview("g1", 7); }) << "get"
            << "mucreview#query"
            << "MucReviewInfoQueryRequest"
            << "mucroomname: \"g1\"\nmuc_review_id: 7";
        // The scores keep the caller's order and their own item ids: item 1 comes before item 0,
        // with no renumbering by position as there is when creating a review.
        QTest::newRow("score review")
            << Call([](XmppManager &m) {
                   return m.groupReviewSubmit("g1", 7, "fine", {{1, "9"}, {0, "3"}});
               })
            << "set"
            << "mucreview#review"
            << "MucReviewRequest"
            << "mucroomname: \"g1\"\nmuc_review_id: 7\nmy_reviewed_result {\n  reviewer: "
               "\"u100\"\n  feedback: \"fine\"\n  muc_review_item_list {\n    item_id: 1\n    "
               "current_score: \"9\"\n  }\n  muc_review_item_list {\n    item_id: 0\n    "
               "current_score: \"3\"\n  }\n}";
        // Differs from the vote: here the feedback field is present even when empty, so a server
        // can see it as set. Sharing the vote's code for this would change the message.
        QTest::newRow("score review, empty feedback still sent, no scores")
            << Call([](XmppManager &m) { return m.groupReviewSubmit("g1", 7, QString(), {}); })
            << "set"
            << "mucreview#review"
            << "MucReviewRequest"
            << "mucroomname: \"g1\"\nmuc_review_id: 7\nmy_reviewed_result {\n  reviewer: "
               "\"u100\"\n  feedback: \"\"\n}";
        QTest::newRow("close review")
            << Call([](XmppManager &m) { return m.closeGroupReview("g1", 7); }) << "set"
            << "mucreview#close"
            << "MucReviewCloseRequest"
            << "mucroomname: \"g1\"\nmuc_review_id: 7";
        QTest::newRow("delete review")
            << Call([](XmppManager &m) { return m.deleteGroupReview("g1", 7); }) << "set"
            << "mucreview#delete"
            << "MucReviewDeleteRequest"
            << "mucroomname: \"g1\"\nmuc_review_id: 7";
    }
    void payloads() {
        QFETCH(Call, call);
        QFETCH(QString, type);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QString, decoded);
        TestSupport::SessionFixture f;
        // Must be set before the call, because the manager checks the connection when the request
        // is made.
        f.clientState = 2;
        const QString id = call(*f.manager);
        QVERIFY(!id.isEmpty());
        // No time passes in this test, so a second stanza could not be a resend; it would be a
        // request sent twice.
        QCOMPARE(f.iqs().size(), 1);
        const SentStanza s = f.iqs().first();
        QCOMPARE(s.id, id);
        QCOMPARE(s.type, type);
        // The part before the # is the element name, so "mucvote#query" gives "mucvote"; the
        // namespace is derived from the whole path.
        QCOMPARE(s.element, path.section(QLatin1Char('#'), 0, 0));
        QCOMPARE(s.xmlns, TestSupport::iqNamespace(path));
        const QString read = WireTest::decodeWithSchema(QByteArray::fromBase64(s.req.toLatin1()),
                                                        QStringLiteral("wire.") + message);
        // A null string means that no decoding took place, which is not a failure of the request.
        // The checks on id, type, element and namespace have already run by now, even when the row
        // is skipped.
        if (read.isNull()) QSKIP("protoc or the source tree is not available");
        QCOMPARE(read, decoded);
    }

    // A visibility the schema does not know is refused before anything is sent.
    void unknownVisibility() {
        TestSupport::SessionFixture f;
        // Connected on purpose, so that the empty id can only come from the visibility check and
        // not from being offline.
        f.clientState = 2;
        TestSupport::LogCapture log;
        QVERIFY(f.manager->createGroupReview("g1", "Q", {}, 3, {}).isEmpty());
        QVERIFY(f.iqs().isEmpty());
        QVERIFY(log.contains("visibility 3 unknown"));
    }

    // A handler given a stanza that is not its request logs and signals nothing.
    void foreignStanza_data() {
        QTest::addColumn<QString>("op");
        // The handlers are reached by name through the meta-object system, so renaming one does
        // not break the build; it makes invokeMethod return false and the test fail.
        QTest::addColumn<QByteArray>("handler");
        QTest::newRow("query vote") << "query vote" << QByteArray("onQueryGroupVoteResult");
        QTest::newRow("vote") << "vote" << QByteArray("onSubmitGroupVoteResult");
        QTest::newRow("list reviews")
            << "list reviews" << QByteArray("onQueryGroupReviewListResult");
        QTest::newRow("create review") << "create review" << QByteArray("onCreateReviewResult");
    }
    void foreignStanza() {
        QFETCH(QString, op);
        QFETCH(QByteArray, handler);
        TestSupport::SessionFixture f;
        const Op o = operations().value(op);
        Seen seen;
        const Listening listening{o.listen(*f.manager, &seen)};
        TestSupport::LogCapture log;
        // A real request, but not of the type any of the four handlers expects. The loop then
        // repeats the call with a null stanza, which must be treated alike.
        CloseGroupVote foreign(kGroup, 7);
        for (JxStanza *stanza :
             {static_cast<JxStanza *>(&foreign), static_cast<JxStanza *>(nullptr)}) {
            // The direct connection runs the handler before the call returns, so signals and log
            // can be checked at once. The type names in Q_ARG are compared as text with the slot's
            // signature, so they must be spelled as declared there.
            QVERIFY(QMetaObject::invokeMethod(
                f.manager.get(), handler.constData(), Qt::DirectConnection,
                Q_ARG(Xmpp::XmppResult, XmppResultSuccess), Q_ARG(JxStanza *, stanza)));
        }
        QCOMPARE(seen.count, 0);
        QVERIFY(OpsTest::logged(log, 'W', o.what + QStringLiteral(" failed! resultIq null")));
    }
    // One row per operation and outcome: what the signal carries and what is logged.
    void outcomes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<Outcome>("outcome");
        const QList<QPair<const char *, Outcome>> outcomes = {
            {"error reply with text", Outcome::ErrorWithText},
            {"error reply without text", Outcome::ErrorBare},
            {"silence", Outcome::Silence},
            {"no result", Outcome::NoResult},
            {"undecodable", Outcome::Undecodable},
            {"refused, no description", Outcome::RefusedBare},
            {"refused", Outcome::Refused},
            {"success", Outcome::Success},
            {"success, result only", Outcome::SuccessBare},
        };
        // Eleven operations with nine outcomes each make 99 rows, named like "close vote:
        // silence".
        for (const QString &op : operations().keys()) {
            for (const auto &outcome : outcomes)
                QTest::newRow(
                    qPrintable(QString(op + QStringLiteral(": ") + QLatin1String(outcome.first))))
                    << op << outcome.second;
        }
    }
    void outcomes() {
        QFETCH(QString, op);
        QFETCH(Outcome, outcome);
        const Op o = operations().value(op);
        TestSupport::SessionFixture f;
        f.clientState = 2;
        Seen seen;
        const Listening listening{o.listen(*f.manager, &seen)};
        TestSupport::LogCapture log;
        const QString id = o.call(*f.manager);
        QVERIFY(!id.isEmpty());
        QCOMPARE(OpsTest::sentWithId(f, id).size(), 1);
        // Kept as a copy, since the replies below need its id, element and namespace.
        const SentStanza request = OpsTest::sentWithId(f, id).first();
        QCOMPARE(seen.count, 0); // the id is returned before any signal

        // The expectations start out as those of a failure with code -1. Cases change only what
        // differs, so a bare error reply, a missing result and an undecodable answer keep this
        // text and code.
        const QString serverError = orvoErrorCodeToString(-1);
        bool flag = false;
        QString info = serverError;
        int code = -1;
        // Stays empty for successes, which turns off the log check at the end.
        QString line;
        char level = 'W';
        // Error replies and timeouts are logged with the request id in front. Lines about the
        // answer's content start with a blank and no id.
        const QString head = id + QLatin1Char(' ') + o.what;
        switch (outcome) {
        case Outcome::ErrorWithText:
            QVERIFY(f.answerError(request, kErrorWithText));
            info = QStringLiteral("room is gone");
            line = head + QStringLiteral(" failed(1)");
            break;
        case Outcome::ErrorBare:
            QVERIFY(f.answerError(request, kErrorBare));
            line = head + QStringLiteral(" failed(1)");
            break;
        case Outcome::Silence:
            // The sends fall at 0, 10 and 20 seconds under the same id, and the third wait ends at
            // 30. After 29 ticks there must be three stanzas and still no signal; the next tick
            // brings the timeout.
            f.tick(29);
            QCOMPARE(seen.count, 0);
            QCOMPARE(OpsTest::sentWithId(f, id).size(), 3); // three sends, ten seconds apart
            f.tick();
            info = orvoErrorCodeToString(-2);
            code = -2;
            line = head + QStringLiteral(" failed timeout(2)");
            break;
        case Outcome::NoResult:
            // Empty text gives an answer with no payload, which must end like an undecodable one:
            // as a failure, never as a success without records.
            QVERIFY(f.answerText(request, QString()));
            line = QLatin1Char(' ') + o.what + QStringLiteral(" failed !res.has_result()");
            level = 'E';
            break;
        case Outcome::Undecodable:
            QVERIFY(f.answerText(request, QStringLiteral("%%not base64%%")));
            line = QLatin1Char(' ') + o.what + QStringLiteral(" failed !res.has_result()");
            level = 'E';
            break;
        case Outcome::RefusedBare:
        case Outcome::Refused: {
            const bool described = outcome == Outcome::Refused;
            // A refusal travels in a stanza of type "result", not "error"; only the return code
            // inside marks it. The three-argument arg() fills all places in one pass, so inserted
            // text is not searched for placeholders.
            QVERIFY(f.answer(request.id, QStringLiteral("result"),
                             QStringLiteral("<%1 xmlns='%2'><result>%3</result></%1>")
                                 .arg(request.element, request.xmlns,
                                      QString::fromLatin1(
                                          o.answer(7, described ? "already closed" : "", false)))));
            info = described ? QStringLiteral("already closed") : QString();
            code = 7;
            // For an empty description the long form ends right after "description:". The explicit
            // QString gives both branches of the conditional the same type, even if + yields a
            // string builder.
            line = o.refusalWithCode
                       ? QStringLiteral(" %1 failed, code:7 description:%2").arg(o.what, info)
                       : QString(QLatin1Char(' ') + o.what + QStringLiteral(" failed."));
            level = 'E';
            break;
        }
        case Outcome::Success:
        case Outcome::SuccessBare:
            // Return code 0 is what makes this a success. The records are optional: without them
            // the flag is still true.
            QVERIFY(f.answerText(
                request, QString::fromLatin1(o.answer(0, "", outcome == Outcome::Success))));
            flag = true;
            info.clear();
            code = 0;
            break;
        }
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.flag, flag);
        QCOMPARE(seen.info, info);
        // Since most of these replies name no group, the handler has to take it from the request
        // it sent.
        QCOMPARE(seen.group, kGroup);
        if (o.hasId) QCOMPARE(seen.id, 7ull); // the id asked about, whatever the answer says
        if (o.hasCode) QCOMPARE(seen.code, code);
        if (o.isCreate) {
            QCOMPARE(seen.createID, id);
            // Creating has three id results: 42 from a full answer, 0 when a success names no id,
            // and all bits set for a failure, so a failure cannot be mistaken for a success
            // without an id.
            QCOMPARE(seen.id, flag ? (outcome == Outcome::Success ? 42ull : 0ull) : ~0ull);
        }
        if (o.fullRecord != "-") {
            // Three cases: the full text for a full success, the bare text for a success with only
            // its result, and "null" for any failure, lists included.
            const QString records = outcome == Outcome::Success ? o.fullRecord
                                    : flag                      ? o.bareRecord
                                                                : QStringLiteral("null");
            QCOMPARE(seen.record, records);
        }
        if (!line.isEmpty()) QVERIFY2(OpsTest::logged(log, level, line), qPrintable(log.text()));
        // However the request ended, its task must be gone; one left waiting could time out later
        // and signal a second time.
        QVERIFY(!f.manager->iqManager()->hasTask(id));
    }
};

// Runs without a GUI application object. As the test class is declared in this source file, its
// moc output has to be included here, after the class.
QTEST_GUILESS_MAIN(TestPollReview)
#include "tst_pollreview.moc"
