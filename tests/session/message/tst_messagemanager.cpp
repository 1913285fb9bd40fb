// The message manager's sorting of received message stanzas, the worker's arrival order,
// and the server's reflection of own messages: what ends a task, what is stored on the
// sent message and which gap is pulled.

#include "MessageManagerFixture.h"
#include "protocol/AckMessage.h"
#include "protocol/IqNamespace.h"
#include "session/message/MessageWorker.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/registry/FakeTraffic.h"
#include "session/registry/RegistryFixture.h"
#include "support/ChatMessageFields.h"
#include "support/LogCapture.h"
#include "support/TempWorkingDir.h"

#include <QDomDocument>
#include <QScopeGuard>
#include <QtTest/QtTest>

using namespace Xmpp;

namespace {

const QString kOwn = QStringLiteral("u1@example.org/desktop");

using MessageTest::Harness;
using Recorder = TestSupport::ResultRecorder;

QString receipt(const QString &id, const QString &from) {
    return QStringLiteral("<message xmlns='jabber:client' from='%1'><received "
                          "xmlns='%3' id='%2' timestamp='1'/></message>")
        .arg(from, id, Xmpp::serverReceiptsNamespace());
}

// An error stanza under `id`, of `type`, with the stanza condition `condition`.
QString bounce(const QString &id, const QString &from, const QString &type,
               const QString &condition) {
    return QStringLiteral("<message xmlns='jabber:client' type='error' id='%1' from='%2'><error "
                          "type='%3'><%4 xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>"
                          "</message>")
        .arg(id, from, type, condition);
}

QString chatStanza(const QString &id, const QString &from, const QString &extra = QString(),
                   const QString &type = QStringLiteral("chat")) {
    return TestSupport::stanza(
        QStringLiteral("type=message.prop.type.chat;chattype=single;id=") + id + extra,
        QStringLiteral("hello"), QStringLiteral("type='%1' id='%2' from='%3'").arg(type, id, from));
}

// An element as text for comparison: namespace and name, attributes in name order, the
// text of each element in one piece, children in order.
QString tree(const QDomElement &e) {
    QString out = QStringLiteral("{%1}%2[").arg(e.namespaceURI(), e.tagName());
    QStringList attributes;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        attributes << QStringLiteral("{%1}%2=%3").arg(a.namespaceURI(), a.name(), a.value());
    }
    attributes.sort();
    out += attributes.join(QLatin1Char(' ')) + QLatin1Char(']');
    QString text;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) {
            if (!text.isEmpty()) out += QLatin1Char('"') + text + QLatin1Char('"');
            text.clear();
            out += QLatin1Char('(') + tree(n.toElement()) + QLatin1Char(')');
        } else if (n.isText() || n.isCDATASection()) {
            text += n.nodeValue();
        }
    }
    if (!text.isEmpty()) out += QLatin1Char('"') + text + QLatin1Char('"');
    return out;
}

} // namespace

class TestMessageManager : public QObject {
    Q_OBJECT

    MessageTest::OwnAccount m_account;

private slots:
    void classification_data() {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("outcome"); // finished task, dispatch, or "" for nothing
        QTest::addColumn<bool>("chatTaskLeft");

        const QString ctrlNoId = TestSupport::stanza(
            QStringLiteral("type=message.prop.type.ctrl;ctrl.msgtype=muc_destroy_receipts"),
            QStringLiteral("{}"), QStringLiteral("type='chat' from='g1@conference.example.org'"));
        QTest::newRow("not a message")
            << "<iq xmlns='jabber:client' type='get' id='r1'/>" << false << "" << true;
        QTest::newRow("receipt without task")
            << receipt("zz", "example.org") << false << "" << true;
        QTest::newRow("receipt of a control task")
            << receipt("ctrl1", "serverreceipts.example.org") << true << "0:u2:m7" << true;
        QTest::newRow("receipt of a control task from a user")
            << receipt("ctrl1", "u2@example.org") << false << "" << true;
        QTest::newRow("receipt of an assistant task")
            << receipt("cs1", "example.org") << true << "0:cs1" << true;
        QTest::newRow("receipt of a chat task")
            << receipt("chat1", "example.org") << false << "" << true;
        QTest::newRow("chat stanza without id")
            << TestSupport::stanza("type=message.prop.type.chat;chattype=single", "x",
                                   "type='chat' from='u2@example.org'")
            << false << "" << true;
        QTest::newRow("stray group burn receipt") << ctrlNoId << true << "ctrl" << true;
        // A final refusal from the addressee or the server ends the task with failure; a
        // temporary one, or one from anybody else, leaves it to its resends.
        QTest::newRow("refusal of a pending task")
            << bounce("chat1", "u2@example.org/pc", "cancel", "not-allowed") << true << "1:chat1"
            << false;
        QTest::newRow("refusal by the server")
            << bounce("chat1", "example.org", "modify", "bad-request") << true << "1:chat1"
            << false;
        QTest::newRow("refusal of a control task")
            << bounce("ctrl1", "u2@example.org", "cancel", "not-allowed") << true << "1:u2:m7"
            << true;
        QTest::newRow("temporary refusal")
            << bounce("chat1", "u2@example.org", "wait", "resource-constraint") << true << ""
            << true;
        QTest::newRow("refusal from another sender")
            << bounce("chat1", "u3@example.org", "cancel", "not-allowed") << true << "" << true;
        QTest::newRow("cipher-text destroy order")
            << TestSupport::stanza("type=message.prop.type.ctrl;ctrl.msgtype=ciphertext_destroy;"
                                   "id=c1",
                                   "", "type='normal' from='ciphertextdestroy.example.org'")
            << true << "ctrl" << true;
        QTest::newRow("account named after the destroy component")
            << TestSupport::stanza("type=message.prop.type.ctrl;ctrl.msgtype=ciphertext_destroy",
                                   "", "type='normal' from='ciphertextdestroy@example.org'")
            << false << "" << true;
        QTest::newRow("system message")
            << TestSupport::stanza("type=message.prop.type.sys;sys.msgtype=collect_log", "{}",
                                   "type='normal' from='example.org'")
            << true << "sys" << true;
        QTest::newRow("normal but not a system message")
            << TestSupport::stanza("type=message.prop.type.chat", "x",
                                   "type='normal' from='example.org'")
            << false << "" << true;
    }
    void classification() {
        QFETCH(QString, xml);
        QFETCH(bool, consumed);
        QFETCH(QString, outcome);
        QFETCH(bool, chatTaskLeft);

        Harness h;
        h.pendingChat(QStringLiteral("chat1"), QStringLiteral("u2@example.org"));
        h.pendingChat(QStringLiteral("cs1"), QStringLiteral("customerservice.example.org"));
        auto *receipt = new ReadReceiptMessage(QStringLiteral("u2"), QStringLiteral("m7"));
        receipt->setUniqueId(QStringLiteral("ctrl1"));
        QVERIFY(
            h.manager.sendMessage(receipt, h.recorder.resultCallback(&Recorder::onCtrl), 10, 6));

        QCOMPARE(h.offer(xml), consumed);
        QStringList seen = h.recorder.results;
        for (const QString &call : qAsConst(h.sink.calls)) {
            if (call.startsWith(QLatin1String("ack:"))) seen << QStringLiteral("ctrl");
            if (call.startsWith(QLatin1String("logs:"))) seen << QStringLiteral("sys");
        }
        QCOMPARE(seen, outcome.isEmpty() ? QStringList() : QStringList{outcome});
        QCOMPARE(h.manager.hasTask(QStringLiteral("chat1")), chatTaskLeft);
        QVERIFY(h.received.isEmpty());
    }

    // Chat stanzas reach the session manager in arrival order, through the worker. An error
    // stanza with no pending task is none of them: the service passes an error on as its
    // sender wrote it (no number or time of its own), so it is taken in and dropped, and
    // nothing it says is stored as a message.
    void workerKeepsArrivalOrder() {
        Harness h;
        QStringList ids;
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("r%1").arg(i);
            if (i != 7) ids << id;
            QVERIFY(h.offer(chatStanza(id, QStringLiteral("u2@example.org/pc"),
                                       ";seqNo=1;timestamp=1", i == 7 ? "error" : "chat")));
        }
        // Not XML once serialised? The worker still answers; unknown chat types are dropped.
        QVERIFY(h.offer(TestSupport::stanza("type=message.prop.type.chat;chattype=nochat;id=x", "x",
                                            "type='chat' id='x'")));
        h.drain(19);
        QCOMPARE(h.received, ids);
    }

    // A pulled message goes to the worker whole and shares nothing with the pulling thread,
    // which lets its own go at once: the worker takes the document's handle over, and the
    // call's uid is a string of its own, not the caller's counted once more (Qt frees the call
    // object on whichever thread drops it last, an order the thread sanitizer cannot see). The
    // message still comes back stamped with the entry's number and time.
    void ownDocumentSharesNothing() {
        QThread thread;
        MessageWorker worker(&thread);
        QSharedPointer<ChatMessage> received;
        connect(
            &worker, &MessageWorker::receiveChatMessage, &worker,
            [&received](QSharedPointer<ChatMessage> message) { received = message; },
            Qt::DirectConnection);
        // The worker is kept busy, so that the call waits in its queue while it is looked at.
        QSemaphore busy;
        QSemaphore go;
        const auto end = qScopeGuard([&] {
            go.release();
            thread.quit();
            thread.wait();
        });
        QMetaObject::invokeMethod(
            &worker,
            [&] {
                busy.release();
                go.acquire();
            },
            Qt::QueuedConnection);
        busy.acquire();
        QDomDocument document;
        QVERIFY(document.setContent(
            chatStanza("p1", QStringLiteral("u2@example.org/pc"), ";seqNo=5;timestamp=1"), true));
        const ServiceEntry entry{QString::fromLatin1("p1"), 5, 77};
        QVERIFY(entry.uid.isDetached());
        worker.handleOwnDocument(std::move(document), -1, entry);
        QVERIFY(entry.uid.isDetached());
        QVERIFY(document.isNull());
        QSemaphore done;
        QMetaObject::invokeMethod(
            &worker, [&done] { done.release(); }, Qt::QueuedConnection);
        go.release();
        done.acquire();
        QVERIFY(received);
        QCOMPARE(received->uniqueId(), QStringLiteral("p1"));
        QCOMPARE(received->seqNo(), QStringLiteral("5"));
        QCOMPARE(received->timestamp(), QStringLiteral("77"));
        QCOMPARE(received->pulledTime(), quint64(77));
    }

    // The bytes a stanza crosses to the worker as load back into the same tree: names,
    // namespaces, attributes and text. (The toolkit's own serialiser, used before, is not
    // the reference here: it drops the namespace of a prefixed attribute.)
    void stanzaBytes_data() {
        QTest::addColumn<QString>("xml"); // empty: a tree built as the stream reader builds it
        QTest::newRow("chat with properties")
            << "<message xmlns='jabber:client' type='chat' id='m1' from='a@x/r'><body>Tom &amp; "
               "Jerry &lt;3 &gt; \"q\" 'a'</body><properties xmlns='urn:x:props'><property>"
               "<name>message.prop.id</name><value type='string'>m1</value></property>"
               "</properties></message>";
        QTest::newRow("prefixes and xml:lang")
            << "<message xmlns='jabber:client' xmlns:p='urn:x' xml:lang='en' p:flag='1'><p:ext>"
               "<p:in p:a='2'>x</p:in></p:ext><body xml:lang='de'>Hallo</body></message>";
        QTest::newRow("white space in attributes and text")
            << "<message xmlns='jabber:client' note='a&#9;b&#10;c&#13;d &quot;q&quot; &apos;'>"
               "<body>line1&#13;&#10;line2\ttab ]]&gt; end</body></message>";
        QTest::newRow("CDATA and comments")
            << "<message xmlns='jabber:client'><body><![CDATA[<b>x</b> & y]]></body><!-- c -->"
               "</message>";
        QTest::newRow("no namespace inside one")
            << "<message xmlns='jabber:client'><x "
               "xmlns=''><y/></x><z/><w xmlns='urn:w'/></message>";
        QTest::newRow("beyond ASCII")
            << QString::fromUtf8("<message xmlns='jabber:client'><body>\xe4\xbd\xa0\xe5\xa5\xbd "
                                 "\xf0\x9f\x98\x80 \xc3\xa9</body></message>");
        QTest::newRow("as the stream builds it") << QString();
    }
    void stanzaBytes() {
        QFETCH(QString, xml);
        QDomDocument source;
        if (xml.isEmpty()) {
            // Namespaced elements, plain attributes, the text in several nodes.
            QDomElement message = source.createElementNS("jabber:client", "message");
            message.setAttribute("id", "s&1");
            QDomElement body = source.createElementNS("jabber:client", "body");
            body.appendChild(source.createTextNode("a < b\r\n"));
            body.appendChild(source.createTextNode("& c"));
            message.appendChild(body);
            QDomElement ext = source.createElementNS("urn:x:props", "properties");
            ext.setAttributeNS("http://www.w3.org/XML/1998/namespace", "xml:lang", "en");
            message.appendChild(ext);
            source.appendChild(message);
        } else {
            QVERIFY(source.setContent(xml, true));
        }
        const QDomElement element = source.documentElement();
        const QByteArray bytes = MessageWorker::stanzaBytes(element);
        QDomDocument ours;
        QVERIFY2(ours.setContent(bytes, true), bytes.constData());
        QCOMPARE(tree(ours.documentElement()), tree(element));
    }

    void reflection_data() {
        QTest::addColumn<int>("lastSeq"); // 0: no message of the chat has a number
        QTest::addColumn<QString>("reflectedSeq");
        QTest::addColumn<QStringList>("pulls");
        QTest::addColumn<int>("storedSeq");
        QTest::newRow("gap") << 5 << "9" << QStringList{"u2:5:4"} << 9;
        QTest::newRow("next number") << 5 << "6" << QStringList() << 6;
        QTest::newRow("no numbered history") << 0 << "3" << QStringList{"u2:0:3"} << 3;
        QTest::newRow("no number") << 5 << "" << QStringList() << 0;
        QTest::newRow("not a number") << 5 << "x9" << QStringList() << 0;
        QTest::newRow("zero") << 5 << "0" << QStringList() << 0;
        // Beyond the stored 32 bits: no number (never cut onto another message's), no pull.
        QTest::newRow("above 32 bits") << 5 << "4294967297" << QStringList() << 0;
        QTest::newRow("32-bit maximum")
            << 2147483640 << "2147483647" << QStringList{"u2:2147483640:7"} << 2147483647;
        // More missing than a page: the page just before the reflected number.
        QTest::newRow("gap beyond a page") << 5 << "26" << QStringList{"u2:26:-20"} << 26;
        QTest::newRow("gap of a page") << 5 << "25" << QStringList{"u2:5:20"} << 25;
    }
    void reflection() {
        QFETCH(int, lastSeq);
        QFETCH(QString, reflectedSeq);
        QFETCH(QStringList, pulls);
        QFETCH(int, storedSeq);

        RegistryTest::Account account;
        QVERIFY(account.ok());
        RegistryTest::FakeTraffic traffic;
        Message *stored = MessageTest::storeBeforeReflection(lastSeq);

        Harness h;
        TestSupport::LogCapture log;
        h.pendingChat(QStringLiteral("m1"), QStringLiteral("u2@example.org"));
        QString extra = QStringLiteral(";timestamp=1700000000999");
        if (!reflectedSeq.isEmpty()) extra += QStringLiteral(";seqNo=") + reflectedSeq;
        QVERIFY(h.offer(chatStanza(QStringLiteral("m1"), kOwn, extra)));
        QTRY_COMPARE_WITH_TIMEOUT(h.recorder.results, QStringList{"0:m1"}, 10000);
        QCOMPARE(traffic.pulls, pulls);
        QCOMPARE(stored->timestamp(), QStringLiteral("1700000000999"));
        QCOMPARE(stored->seqNo(), storedSeq);
        QVERIFY(stored->requestedStatusTimestamp() > 1700000000000ull);
        QVERIFY(h.received.isEmpty());
        QCOMPARE(log.text().count(QStringLiteral("reflected sequence number out of range")),
                 reflectedSeq == QLatin1String("4294967297") ? 1 : 0);
    }

    // A reflection of a message the registry does not hold leaves the task running; one
    // from another account is an ordinary message and ends nothing.
    void reflectionThatEndsNothing() {
        RegistryTest::Account account;
        QVERIFY(account.ok());
        Harness h;
        h.pendingChat(QStringLiteral("gone"), QStringLiteral("u2@example.org"));
        QVERIFY(h.offer(chatStanza(QStringLiteral("gone"), kOwn, ";timestamp=17")));
        h.pendingChat(QStringLiteral("m2"), QStringLiteral("u2@example.org"));
        QVERIFY(h.offer(chatStanza(QStringLiteral("m2"), QStringLiteral("u2@example.org/pc"),
                                   ";timestamp=17")));
        h.drain(1);
        QCOMPARE(h.received, QStringList{"m2"});
        QVERIFY(h.manager.hasTask(QStringLiteral("gone")));
        QVERIFY(h.manager.hasTask(QStringLiteral("m2")));
        QVERIFY(h.recorder.results.isEmpty());
    }

    // A group message comes back from the group's room in the sender's name: in the own
    // name it is this client's reflection and ends the task; in anybody else's name, from
    // another room or from a host that is not the service's rooms, it ends nothing.
    void groupReflection_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the room, in the own name") << "u1_1@conference.example.org/u1" << true;
        QTest::newRow("the room, another member") << "u1_1@conference.example.org/u2" << false;
        QTest::newRow("another room") << "u1_2@conference.example.org/u1" << false;
        QTest::newRow("not the service's rooms") << "u1_1@conference.example.net/u1" << false;
        QTest::newRow("the room itself") << "u1_1@conference.example.org" << false;
    }
    void groupReflection() {
        QFETCH(QString, from);
        QFETCH(bool, ends);
        RegistryTest::Account account;
        QVERIFY(account.ok());
        RegistryTest::Spec own;
        own.uid = QStringLiteral("g1");
        own.with = QStringLiteral("u1_1");
        own.src = QStringLiteral("u1");
        own.received = false;
        Message *stored = RegistryTest::store(own);
        Harness h;
        h.pendingChat(QStringLiteral("g1"), QStringLiteral("u1_1@conference.example.org"));
        QVERIFY(h.offer(TestSupport::stanza(
            QStringLiteral("type=message.prop.type.chat;chattype=group;id=g1;seqNo=4;"
                           "with=u1_1@conference.example.org;timestamp=1700000000999"),
            QStringLiteral("hello"), QStringLiteral("type='chat' id='g1' from='%1'").arg(from))));
        if (ends) {
            QTRY_COMPARE_WITH_TIMEOUT(h.recorder.results, QStringList{"0:g1"}, 10000);
            QCOMPARE(stored->seqNo(), 4);
            QVERIFY(h.received.isEmpty());
        } else {
            h.drain(1);
            QCOMPARE(h.received, QStringList{"g1"});
            QVERIFY(h.manager.hasTask(QStringLiteral("g1")));
            QCOMPARE(stored->seqNo(), 0);
        }
    }

    // The client's receipt is written once, names the acknowledged id and goes to the
    // receipt component; it files no task. A receipt that cannot be written says which.
    void sendAckMessage() {
        QStringList written;
        bool writable = true;
        XmppMessageManager manager;
        manager.setStanzaWriter([&](const JxStanza &stanza) {
            QString xml;
            QXmlStreamWriter writer(&xml);
            stanza.toXml(&writer);
            written << xml;
            return writable;
        });
        auto *ack = new AckMessage;
        ack->setAckId(QStringLiteral("s42"));
        QVERIFY(manager.sendAckMessage(ack));
        QCOMPARE(written.size(), 1);
        QDomDocument doc;
        QVERIFY(doc.setContent(written.first(), true));
        QVERIFY(AckMessage::isAckMessage(doc.documentElement()));
        AckMessage read;
        read.parse(doc.documentElement());
        QCOMPARE(read.ackId(), QStringLiteral("s42"));
        QCOMPARE(doc.documentElement().attribute("to"),
                 QStringLiteral("serverreceipts.example.org"));
        QCOMPARE(manager.taskCount(), 0);

        writable = false;
        TestSupport::TempWorkingDir dir;
        TestSupport::LogCapture log;
        auto *lost = new AckMessage;
        lost->setAckId(QStringLiteral("s43"));
        QVERIFY(!manager.sendAckMessage(lost));
        QVERIFY(log.contains("ack message for s43 send failed."));
        QCOMPARE(written.size(), 2);
        QVERIFY(!manager.sendAckMessage(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestMessageManager)
#include "tst_messagemanager.moc"
