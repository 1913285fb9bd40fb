// The stored message: one write per effective setter, the guards that skip a write, the
// sequence index, loading with absent keys, the read-state order, and what a stored message
// looks like to an independent reader of the database (plyvel + openssl's SM4).

#include "core/types.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/Message.h"
#include "storage/localdb.h"
#include "support/PythonScript.h"
#include "support/TempWorkingDir.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <functional>

using Xmpp::Attachment;
using Xmpp::Message;

namespace {

// A stored message over an in-memory database that records every write.
class Recorded : public Message {
public:
    // In the initializer, `db` inside the parentheses is the parameter, not the member. Without
    // one, the object uses its own hash. With one, two objects can share the same keys, so one
    // writes and the other loads.
    explicit Recorded(const QString &uid, QHash<QString, QVariant> *db = nullptr)
        : Message(uid), db(db ? db : &own) {}

    // Public so that a test can seed or inspect stored values directly. A hash passed in is not
    // owned and must outlive the object.
    QHash<QString, QVariant> *db;
    // Keys in the order they were written, repeats included. Removals are not noted here.
    QStringList writes;

protected:
    // An absent key gives an invalid QVariant, which is how the loading tests present a property
    // that was never stored.
    QVariant read(const QString &key) override { return db->value(key); }
    // Key by key through read(), never the real database.
    bool readUnder(const QString &, const QStringList &, QHash<QString, QVariant> &) override {
        return false;
    }
    // The key is noted even when the value equals the stored one, so a redundant write shows up in
    // `writes` although the hash looks unchanged.
    bool write(const QString &key, const QVariant &value) override {
        writes << key;
        db->insert(key, value);
        return true;
    }
    // True only when the key was present.
    bool remove(const QString &key) override { return db->remove(key) > 0; }

private:
    // Stays empty when the constructor was given a hash.
    QHash<QString, QVariant> own;
};

using Change = std::function<void(Message &)>;
// One row of the setter table: the label, the call made after recording starts, and the exact keys
// it must write. An empty key list means that the call must write nothing.
struct SetterCase {
    const char *name;
    Change change;
    QStringList keys; // written, in order
};

// Each row runs on a message "m1" whose links already point at "n1" and whose top and
// media are already read (set before recording starts).
const QList<SetterCase> &setterCases() {
    // Built once and kept for the whole run, so the reference and the labels in it stay valid for
    // both the data function and the test, which find a row by its position.
    static const QList<SetterCase> cases = {
        {"content", [](Message &m) { m.setContent("hi"); }, {"message:m1:content"}},
        {"state", [](Message &m) { m.setState(Message::Error); }, {"message:m1:state"}},
        {"readState", [](Message &m) { m.setReadState(Message::Read); }, {"message:m1:readState"}},
        {"with", [](Message &m) { m.setWith("u2"); }, {"message:m1:with"}},
        {"src", [](Message &m) { m.setSrc("u1"); }, {"message:m1:src"}},
        {"timestamp", [](Message &m) { m.setTimestamp("1"); }, {"message:m1:timestamp"}},
        {"type", [](Message &m) { m.setType(Message::Card); }, {"message:m1:type"}},
        {"dir", [](Message &m) { m.setDir(Message::Send); }, {"message:m1:dir"}},
        {"chatType", [](Message &m) { m.setChatType(Message::BotChat); }, {"message:m1:chatType"}},
        {"security", [](Message &m) { m.setSecurity(true); }, {"message:m1:security"}},
        {"burnType",
         [](Message &m) { m.setBurnType(Message::BurnShould); },
         {"message:m1:burnType"}},
        {"attachment",
         [](Message &m) { m.setAttachment(Attachment()); },
         {"message:m1:attachment"}},
        {"article info",
         [](Message &m) { m.setAttachmentArticleInfo("t", "u", "d", "i"); },
         {"message:m1:attachment"}},
        {"reply info (not the reply flag)",
         [](Message &m) { m.setReplyInfo("q", Message::Image, "u3", "m0", "{}"); },
         {"message:m1:attachment"}},
        {"attention", [](Message &m) { m.setAttention(true); }, {"message:m1:attention"}},
        {"attentioner", [](Message &m) { m.setAttentioner("a"); }, {"message:m1:attentioner"}},
        {"atNames", [](Message &m) { m.setAtNames({"u1"}); }, {"message:m1:atNames"}},
        {"sourceDevice", [](Message &m) { m.setSourceDevice("d"); }, {"message:m1:sourceDevice"}},
        {"withDevice", [](Message &m) { m.setWithDevice("d"); }, {"message:m1:withDevice"}},
        {"storage", [](Message &m) { m.setStorage("{}"); }, {"message:m1:storage"}},
        {"replyInfo", [](Message &m) { m.setReplyState(true); }, {"message:m1:replyInfo"}},
        {"prev", [](Message &m) { m.setPrev("m0"); }, {"message:m1:prev"}},
        {"next", [](Message &m) { m.setNext("m2"); }, {"message:m1:next"}},
        {"prevFrom", [](Message &m) { m.setPrevFrom("m0"); }, {"message:m1:prevFrom"}},
        {"nextFrom", [](Message &m) { m.setNextFrom("m2"); }, {"message:m1:nextFrom"}},
        {"prevAttention",
         [](Message &m) { m.setPrevAttention("m0"); },
         {"message:m1:prevAttention"}},
        {"nextAttention",
         [](Message &m) { m.setNextAttention("m2"); },
         {"message:m1:nextAttention"}},
        {"prevUnread", [](Message &m) { m.setPrevUnread("m0"); }, {"message:m1:prevUnread"}},
        {"nextUnread", [](Message &m) { m.setNextUnread("m2"); }, {"message:m1:nextUnread"}},
        {"link to itself", [](Message &m) { m.setPrev("m1"); }, {}},
        {"unchanged link", [](Message &m) { m.setNext("n1"); }, {}},
        {"every link to itself",
         [](Message &m) {
             // All of these links point at "n1" beforehand, so "m1" is a real change of value.
             // Only the rule against a message linking to itself can keep the write list empty.
             m.setPrevFrom("m1");
             m.setNextFrom("m1");
             m.setPrevAttention("m1");
             m.setNextAttention("m1");
             m.setPrevUnread("m1");
             m.setNextUnread("m1");
         },
         {}},
        {"same link twice",
         [](Message &m) {
             // The first call changes "n1" to "x" and writes. The second finds "x" already there
             // and is skipped, so the key is expected once, not twice.
             m.setPrevUnread("x");
             m.setPrevUnread("x");
         },
         {"message:m1:prevUnread"}},
        {"top read again", [](Message &m) { m.setTopIsRead(true); }, {}},
        {"media read again", [](Message &m) { m.setMediaIsRead(true); }, {}},
        {"top unread", [](Message &m) { m.setTopIsRead(false); }, {"message:m1:topIsRead"}},
        {"media unread", [](Message &m) { m.setMediaIsRead(false); }, {"message:m1:mediaIsRead"}},
        {"still readable", [](Message &m) { m.setUnreadable(false); }, {}},
        {"unreadable", [](Message &m) { m.setUnreadable(true); }, {"message:m1:unreadable"}},
        {"seqNo 0", [](Message &m) { m.setSeqNo(0); }, {"message:m1:seqNo"}},
        {"seqNo -3", [](Message &m) { m.setSeqNo(-3); }, {"message:m1:seqNo"}},
        {"seqNo 42",
         [](Message &m) {
             // The index key joins the peer and the number: "u9" and 42 give "message:peer:u9:42".
             // The peer is set first because the key is built from it when the number is set. The
             // rows for 0 and -3 expect no such key.
             m.setWith("u9");
             m.setSeqNo(42);
         },
         {"message:m1:with", "message:m1:seqNo", "message:peer:u9:42"}},
    };
    return cases;
}

} // namespace

// Most cases use Recorded, so they can check the exact keys and values without touching a disk.
// Only realDatabase() uses plain Message objects, to show that the same keys reach the real store.
class TestStoredMessage : public QObject {
    Q_OBJECT

private slots:
    // Only the row number travels through the test data, since a column type must be known to Qt's
    // meta-type system and SetterCase is not registered there.
    void setterWrites_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < setterCases().size(); ++i) QTest::newRow(setterCases()[i].name) << i;
    }
    // Compares the complete write list, so a missing write, an extra one or a changed order each
    // fail the row.
    void setterWrites() {
        QFETCH(int, row);
        const SetterCase &c = setterCases()[row];
        Recorded m("m1");
        // Gives every link a known starting value, so a row can tell a changed link ("m2") from an
        // unchanged one ("n1"). The braces hold plain member pointers, so all the setters in the
        // list must share one signature.
        for (auto link :
             {&Message::setPrev, &Message::setNext, &Message::setPrevFrom, &Message::setNextFrom,
              &Message::setPrevAttention, &Message::setNextAttention, &Message::setPrevUnread,
              &Message::setNextUnread})
            (m.*link)("n1");
        // With both flags already true, setting true again must be skipped, while setting false is
        // a change that must be written.
        m.setTopIsRead(true);
        m.setMediaIsRead(true);
        // Forgets the writes of the preparation but keeps the values, so the setter under test is
        // judged against a prepared message and only its own writes count.
        m.writes.clear();
        c.change(m);
        QCOMPARE(m.writes, c.keys);
    }

    void storedValues() {
        Recorded m("m1");
        m.setWith("u9");
        m.setSeqNo(42);
        m.setState(Message::Downloading);
        m.setAtNames({"a", "b"});
        m.setReplyInfo("quoted", Message::Image, "u3", "m0", "head");
        QCOMPARE(m.db->value("message:peer:u9:42"), QVariant(QString("m1")));
        QCOMPARE(m.db->value("message:m1:seqNo"), QVariant(42));
        // Enumerations are stored as plain numbers.
        QCOMPARE(m.db->value("message:m1:state"), QVariant(int(Message::Downloading)));
        QCOMPARE(m.db->value("message:m1:atNames").toStringList(), QStringList({"a", "b"}));
        Attachment stored;
        // Parses the stored text back instead of comparing it as a string, so the check does not
        // depend on the order or layout of the JSON.
        stored.loadFromLocal(m.db->value("message:m1:attachment").toString());
        QCOMPARE(stored.getReplyMsgBody(), QString("quoted"));
        QCOMPARE(stored.replyMsgType(), Message::Image);
        QCOMPARE(stored.replyMsgEncryptHead(), QString("head"));
        // Reply details live in the attachment record. The flag has its own setter,
        // setReplyState(), and its own key, so filling in the details must leave it false.
        QVERIFY(!m.getReplyState());
    }

    // The record of a message without one (kept as none in memory) reads and stores as the
    // empty record; one set and then replaced by the empty record, or by a stored text that
    // does not read, is the empty one again.
    void emptyAttachmentRecord() {
        Recorded m("m1");
        QCOMPARE(m.attachment(), Attachment());
        // The property exposes the attachment as the text of dumpToLocal(), not as an Attachment
        // value.
        QCOMPARE(m.property("attachment").toString(), Attachment().dumpToLocal());
        m.setType(Message::Text);
        QVERIFY(!m.isMediaMessage());
        // The record equals what the message already reports, yet it must still be written: this
        // setter has no guard for an unchanged value, unlike the links.
        m.setAttachment(Attachment());
        QCOMPARE(m.db->value("message:m1:attachment").toString(), Attachment().dumpToLocal());
        Attachment picture;
        picture.setSourceUrl("http://host/a.png");
        QVERIFY(picture.setWidth(20));
        m.setAttachment(picture);
        QCOMPARE(m.attachment(), picture);
        QCOMPARE(m.db->value("message:m1:attachment").toString(), picture.dumpToLocal());
        m.setAttachment(Attachment());
        QCOMPARE(m.attachment(), Attachment());
        QCOMPARE(m.db->value("message:m1:attachment").toString(), Attachment().dumpToLocal());
        // Going through the property must have the same effect as setAttachment(), with the text
        // form as input.
        QVERIFY(m.setProperty("attachment", picture.dumpToLocal()));
        QCOMPARE(m.attachment(), picture);
        // setProperty() reports that the property exists and accepts the type, not that the text
        // could be parsed. The result therefore has to be checked through attachment().
        QVERIFY(m.setProperty("attachment", QString("not json")));
        QCOMPARE(m.attachment(), Attachment());
        // The type is still Text, which did not count as media above. The article info alone
        // changes the answer.
        m.setAttachmentArticleInfo("t", "u", "d", "i");
        QVERIFY(m.isMediaMessage());
    }

    // An empty uid makes no "message::<name>" keys and no sequence index.
    void emptyUidWritesNothing() {
        Recorded m("");
        m.setContent("x");
        m.setWith("u2");
        m.setSeqNo(5);
        m.setAttachment(Attachment());
        m.setPrev("m0");
        // Only storing is skipped. The values still change in memory, as the next checks show.
        QVERIFY(m.writes.isEmpty());
        QCOMPARE(m.content(), QString("x"));
        QCOMPARE(m.seqNo(), 5);
    }

    void defaultsAndLoad() {
        // Declared outside the block because it has to outlive `fresh` and then serve the objects
        // that load from it.
        QHash<QString, QVariant> db;
        {
            Recorded fresh("m1", &db);
            QCOMPARE(fresh.state(), Message::Success);
            QCOMPARE(fresh.readState(), Message::Unread);
            QCOMPARE(fresh.dir(), Message::Recv);
            QCOMPARE(fresh.type(), Message::Unknown);
            QCOMPARE(fresh.burnType(), Message::BurnNever);
            // All bits set, 18446744073709551615, is the value before a successful load. A failed
            // load leaves it alone, and a successful one sets it to 0, as checked further down.
            QCOMPARE(fresh.requestedStatusTimestamp(), ~quint64(0));
            // Other keys without "content": the message does not exist.
            db.insert("message:m1:timestamp", QString("5"));
            QVERIFY(!fresh.load());
            QCOMPARE(fresh.requestedStatusTimestamp(), ~quint64(0));
            // Loading must leave saving switched on whether it fails, as here, or succeeds, as for
            // `loaded`. Otherwise later setters would change the object without storing anything.
            QVERIFY(fresh.autoSave());
        }
        // An empty stored text is a stored message; absent "dir" and "state" keep the
        // defaults, and a stored link to the message itself is refused on load too.
        db.insert("message:m1:content", QString(""));
        // Stored directly, past the setter that would refuse it. Loading must apply the same rule
        // and leave prev() empty.
        db.insert("message:m1:prev", QString("m1"));
        db.insert("message:m1:next", QString("m2"));
        db.insert("message:m1:seqNo", 7);
        db.insert("message:m1:with", QString("u2"));
        db.insert("message:m1:readState", int(Message::Read));
        Attachment a;
        a.setArticleTitle("title");
        // The head is itself JSON text, so its quotes have to survive being nested in the dumped
        // record.
        a.setEncryptHead("{\"isSent\":true}");
        db.insert("message:m1:attachment", a.dumpToLocal());
        Recorded loaded("m1", &db);
        QVERIFY(loaded.load());
        // Loading fills the fields without storing them again. A write here would mean that
        // reading a message also rewrites it.
        QVERIFY(loaded.writes.isEmpty());
        QVERIFY(loaded.autoSave());
        QCOMPARE(loaded.requestedStatusTimestamp(), quint64(0));
        QCOMPARE(loaded.dir(), Message::Recv);
        QCOMPARE(loaded.state(), Message::Success);
        QCOMPARE(loaded.readState(), Message::Read);
        QCOMPARE(loaded.prev(), QString());
        QCOMPARE(loaded.next(), QString("m2"));
        QCOMPARE(loaded.seqNo(), 7);
        QCOMPARE(loaded.attachment(), a);
        QCOMPARE(loaded.timestamp(), QString("5"));

        // A malformed stored attachment loads as the default record.
        db.insert("message:m1:attachment", QString("not json"));
        // A damaged attachment does not fail the load: the message still exists because its
        // content key does.
        Recorded damaged("m1", &db);
        QVERIFY(damaged.load());
        QCOMPARE(damaged.attachment(), Attachment());
    }

    // Everything set on one object comes back on another through the same keys.
    void roundTrip() {
        // Shared by both objects. The second one can learn the values only through the stored
        // keys.
        QHash<QString, QVariant> db;
        Recorded a("m1", &db);
        a.setContent("text");
        a.setState(Message::Inprogress);
        a.setReadState(Message::peerRead);
        a.setWith("u_1_2");
        a.setSrc("u1");
        a.setTimestamp("1700000000000");
        a.setType(Message::Image);
        a.setDir(Message::Send);
        a.setChatType(Message::GroupChat);
        a.setSecurity(true);
        a.setBurnType(Message::BurnShould);
        a.setAttachmentArticleInfo("t", "u", "d", "i");
        a.setAttention(true);
        a.setAttentioner("u1@d");
        a.setAtNames({"u2", "u3"});
        a.setSourceDevice("s");
        a.setWithDevice("w");
        a.setPrev("p");
        a.setNextUnread("nu");
        // A number that is not positive is stored but makes no index entry. With a positive one,
        // "message:peer:u_1_2:<number>" would remain after destroy() and the final check for an
        // empty hash would fail.
        a.setSeqNo(-3);
        a.setStorage("{\"keys\":[]}");
        a.setReplyState(true);
        a.setTopIsRead(true);
        a.setMediaIsRead(true);
        Recorded b("m1", &db);
        QVERIFY(b.load());
        // Compares the fields that the debug text prints in one step. The content and the
        // attachment are left out of that text, so they need checks of their own.
        QCOMPARE(b.toString(), a.toString());
        QCOMPARE(b.content(), a.content());
        QCOMPARE(b.attachment(), a.attachment());
        QCOMPARE(b.seqNo(), -3);
        // destroy() removes every stored property; the sequence index is the registry's.
        QVERIFY(b.destroy());
        QCOMPARE(db.keys(), QStringList());
    }

    // The rows show the rule: a step back is refused, while repeating the current state or moving
    // forward is allowed. For example, peerRead may become peerDestroyed but not peerReceived.
    void readStateOrder_data() {
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("received read -> unread")
            << int(Message::Recv) << int(Message::Read) << int(Message::Unread) << false;
        QTest::newRow("received read -> read")
            << int(Message::Recv) << int(Message::Read) << int(Message::Read) << true;
        QTest::newRow("received unread -> read")
            << int(Message::Recv) << int(Message::Unread) << int(Message::Read) << true;
        QTest::newRow("sent peerRead -> peerReceived")
            << int(Message::Send) << int(Message::peerRead) << int(Message::peerReceived) << false;
        QTest::newRow("sent peerRead -> peerDestroyed")
            << int(Message::Send) << int(Message::peerRead) << int(Message::peerDestroyed) << true;
        QTest::newRow("sent unread -> sent")
            << int(Message::Send) << int(Message::Unread) << int(Message::Sent) << true;
    }
    void readStateOrder() {
        QFETCH(int, dir);
        QFETCH(int, current);
        QFETCH(int, next);
        QFETCH(bool, allowed);
        Recorded m("m1");
        // The enumerations come through the data table as int and are cast back here.
        m.setDir(Message::MessageDir(dir));
        m.setReadState(Message::ReadStatus(current));
        QCOMPARE(m.canUpdateReadState(Message::ReadStatus(next)), allowed);
    }

    void predicates() {
        // The own id is global state, and AT() compares the names with it. The match is
        // case-sensitive, so "U1" does not count as "u1", and the position in the list does not
        // matter.
        Xmpp::setSelf("u1");
        Recorded m("m1");
        QVERIFY(!m.AT());
        m.setAtNames({"U1", "u2"});
        QVERIFY(!m.AT());
        m.setAtNames({"u2", "u1"});
        QVERIFY(m.AT());
        // Cleared again so that the following tests do not run as "u1".
        Xmpp::setSelf(QString());

        m.setDir(Message::Send);
        // Walks the numeric values from Read to groupAllBurnt, so a state added between them is
        // covered without a change here. A sent message must not count as unread in any of them.
        for (int s = Message::Read; s <= Message::groupAllBurnt; ++s) {
            m.setReadState(Message::ReadStatus(s));
            QVERIFY(!m.unread());
        }
        m.setDir(Message::Recv);
        m.setReadState(Message::Unread);
        QVERIFY(m.unread());

        m.setType(Message::Text);
        QVERIFY(!m.isMediaMessage());
        // A title with the other fields empty is enough to make a Text message count as media, but
        // hasAttchment() still answers no.
        m.setAttachmentArticleInfo("title", "", "", "");
        QVERIFY(m.isMediaMessage());
        QVERIFY(!m.hasAttchment());
        // The article title is still set from above, so these types must rule out media whatever
        // the attachment holds.
        for (auto type : {Message::Tips, Message::Unknown, Message::ChatMessageType(42)}) {
            m.setType(type);
            QVERIFY(!m.isMediaMessage());
        }
        for (auto type : {Message::Card, Message::GroupVote, Message::Share, Message::Audio}) {
            m.setType(type);
            QVERIFY(m.isMediaMessage());
        }
        // Runs on the last type of the loop, Audio, and so says nothing about the other three.
        QVERIFY(m.hasAttchment());
    }

    void timestampOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        // Compared as text, "999" would sort after "1700000000000". The expected result holds only
        // when both are compared as numbers.
        QTest::newRow("three digits before thirteen") << "999"
                                                      << "1700000000000" << true;
        QTest::newRow("not text order") << "9"
                                        << "10" << true;
        QTest::newRow("non-numeric counts as 0") << "abc"
                                                 << "1" << true;
        // Equal times are not ordered by uid: the two messages are "x" and "y", and neither is
        // less than the other.
        QTest::newRow("equal") << "5"
                               << "5" << false;
    }
    void timestampOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        Recorded x("x"), y("y");
        x.setTimestamp(a);
        y.setTimestamp(b);
        QCOMPARE(x < y, less);
        QCOMPARE(y > x, less);
        QCOMPARE(x >= y, !less);
        // Holds for every row only because no row has `a` later than `b`. A row in the opposite
        // order would need a different check here.
        QVERIFY(y >= x && x <= y);
    }

    // The debug text carries the fields but never the text or the attachment.
    void debugTextHoldsNoContent() {
        Recorded m("m1");
        m.setContent("secret words");
        // The quoted text and the head both end up in the attachment, so they test that half of
        // the rule, while setContent() tests the other.
        m.setReplyInfo("quoted secret", Message::Text, "u2", "m0", "head-json");
        m.setType(Message::GroupReview);
        m.setAtNames({"a", "b"});
        const QString text = m.toString();
        // The peer was never set, hence the empty place after "with". The enumerations appear by
        // name, although they are stored as numbers.
        QVERIFY(text.startsWith("Message: uniqueId m1, state Success, readState Unread, with , "));
        QVERIFY(text.contains(", type GroupReview, dir Recv, chatType SingleChat, security false"));
        QVERIFY(text.contains(", atNames [a, b], "));
        QVERIFY(text.endsWith(", _topIsRead:false, reply:false, _mediaIsRead:false, "
                              "unreadable:false"));
        QVERIFY(!text.contains("secret"));
        QVERIFY(!text.contains("head-json"));
    }

    // A message written to the real message database, read back by plyvel and openssl.
    void realDatabase() {
        InitOpenSSL openssl;
        // Created before the database is opened, so its files go into a directory made for this
        // test.
        TestSupport::TempWorkingDir dir;
        // 64 hex digits, giving a key of 32 bytes. The script receives the same key as hex text.
        const QByteArray key =
            QByteArray::fromHex("00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0");
        QVERIFY(Local::DB::initDB("acct", key));
        {
            // The block ends the life of every message before the database is closed below.
            Message m("m1");
            m.setContent(QString::fromUtf8("你好"));
            m.setWith("u2");
            m.setSeqNo(3);
            m.setType(Message::Text);
            m.setSecurity(true);
            m.setAtNames({"u2"});
            // Six other properties are already stored, yet the message does not count as cached
            // until its timestamp is written. The timestamp is therefore set last, with a check on
            // each side.
            QVERIFY(Message::cached("m1") == false);
            m.setTimestamp("1700000000000");
            QVERIFY(Message::cached("m1"));
            QCOMPARE(Message::valueByIDAndValueName("m1", "with", true), QVariant("u2"));
            Message loaded("m1");
            QVERIFY(loaded.load());
            QCOMPARE(loaded.content(), m.content());
            // Nothing was stored under this uid, so there is no content key and the load must
            // fail.
            QVERIFY(!Message("m9").load());
        }
        // LevelDB lets only one process open a database at a time, so it has to be released before
        // the script reads it.
        Local::DB::closeDB();
        const TestSupport::PythonResult r = TestSupport::runPythonFile(
            TestSupport::sourceDir() + "/tests/session/message/message_db_read.py",
            {Local::DB::messageDBPath("acct"), QString::fromLatin1(key.toHex())});
        QVERIFY2(r.ok, qPrintable(r.error));
        const QJsonObject stored = QJsonDocument::fromJson(r.output).object();
        QCOMPARE(stored.value("message:m1:content").toString(), QString::fromUtf8("你好"));
        QCOMPARE(stored.value("message:m1:with").toString(), QString("u2"));
        QCOMPARE(stored.value("message:m1:seqNo").toInt(), 3);
        QCOMPARE(stored.value("message:m1:type").toInt(), int(Message::Text));
        QCOMPARE(stored.value("message:m1:security").toBool(), true);
        QCOMPARE(stored.value("message:m1:atNames").toArray(), QJsonArray({"u2"}));
        QCOMPARE(stored.value("message:peer:u2:3").toString(), QString("m1"));
        // Seven properties of "m1" (content, with, seqNo, type, security, atNames, timestamp) and
        // one index entry. A larger number would mean that a setter, or the failed load of "m9",
        // stored something extra.
        QCOMPARE(stored.size(), 8);
    }
};

QTEST_GUILESS_MAIN(TestStoredMessage)
#include "tst_storedmessage.moc"
