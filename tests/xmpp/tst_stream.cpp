// Stream-level elements and the connection configuration: features, bind, session, ping
// and non-SASL IQs in both directions, the client stream header, configuration defaults,
// JID rules and sharing.

#include <QCryptographicHash>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>

#include "core/freedmemory.h"
#include "streamfuzzcheck.h"
#include "support/TestSupport.h"
#include "xmpp/JxBindIq.h"
#include "xmpp/JxConfiguration.h"
#include "xmpp/JxLogger.h"
#include "xmpp/JxMessage.h"
#include "xmpp/JxNonSASLAuthIq.h"
#include "xmpp/JxOutgoingClient.h"
#include "xmpp/JxPingIq.h"
#include "xmpp/JxSessionIq.h"
#include "xmpp/JxStreamFeatures.h"
#include "xmpptestutil.h"

namespace {
// The wrapper declares the stream prefix, without which <stream:features> would not parse in a
// namespace-aware reader. It also makes jabber:client the default namespace, so a feature in the
// inner text must carry its own xmlns to be found in another one.
const QString kFeaturesOpen =
    QStringLiteral("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
                   "xmlns='jabber:client'><stream:features>");
const QString kFeaturesClose = QStringLiteral("</stream:features></stream:stream>");

// Parses the inner text inside a full stream document and takes the root's first child, the
// features element. If isStreamFeatures refuses that element, the result is a default-constructed
// object, so a recognition failure shows up as features missing from the comparison and not as a
// crash.
JxStreamFeatures features(const QString &inner) {
    QDomDocument doc;
    const QDomElement root = XmppTest::dom(kFeaturesOpen + inner + kFeaturesClose, &doc);
    const QDomElement element = root.firstChildElement();
    JxStreamFeatures f;
    if (JxStreamFeatures::isStreamFeatures(element)) f.parse(element);
    return f;
}
using StreamFuzz::FedStream;

// An indent of -1 makes QDom add no whitespace at all, so two trees give equal strings exactly
// when their markup is equal, and blanks in the result come from the stanza itself.
QString xmlOf(const QDomElement &element) {
    QString xml;
    QTextStream out(&xml);
    element.save(out, -1);
    return xml;
}

// A stream header followed by four top-level elements: features, message, presence and iq. Between
// them lie a space and a line feed, and inside are a two-byte character, references and a CDATA
// section, so cuts can land in each kind of token. The stream is left open. Several tests take
// just the part before <stream:features> as a header for their own stanzas.
const QByteArray kTranscript = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                               "xmlns:stream='http://etherx.jabber.org/streams' "
                               "id='s1' from='localhost' version='1.0'><stream:features><bind "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                               "</stream:features> <message from='u2@localhost/r' "
                               "type='chat'><body>h\xc3\xa9 &amp; &lt;x&gt;</body>"
                               "<x xmlns='urn:x'><![CDATA[a<b]]></x></message>\n<presence "
                               "from='u3@localhost/r'><status>s</status></presence>"
                               "<iq type='result' id='q1'><query xmlns='jabber:iq:roster'><item "
                               "jid='u4@localhost'/></query></iq>";

// Elements of a transcript as the stream hands them out: name, namespace and text.
QStringList readElements(FedStream &stream, const QByteArray &data, const QList<int> &cuts,
                         int *errors = nullptr) {
    // Feeds the data in the pieces that the cuts mark off and collects what is handed out. Cuts
    // are offsets into the data and must ascend: mid() takes a negative length as "up to the end",
    // so a cut smaller than the one before it would feed bytes twice. Equal cuts are fine and give
    // an empty read.
    QStringList seen;
    // There is no context object, so the lambda runs directly inside parseReceived. All elements
    // are therefore in the list by the time the last parseReceived call returns, without an event
    // loop.
    QObject::connect(&stream, &JxOutgoingClient::elementReceived,
                     [&seen](const QDomElement &e, bool &handled) {
                         // Null elements are reported as handled like the others but are left out
                         // of the list, so the counts that callers compare are counts of real
                         // elements.
                         if (!e.isNull())
                             seen << e.localName() + QLatin1Char('|') + e.namespaceURI() +
                                         QLatin1Char('|') + e.text();
                         handled = true;
                     });
    if (errors) QObject::connect(&stream, &JxOutgoingClient::error, [errors] { ++*errors; });
    // With cuts {5, 9} the reads are bytes 0 to 4, 5 to 8 and 9 to the end. With no cuts the loop
    // is skipped and the last call gets the whole data.
    int from = 0;
    for (const int cut : cuts) {
        stream.parseReceived(data.mid(from, cut - from));
        from = cut;
    }
    stream.parseReceived(data.mid(from));
    // The lambdas refer to the local list and to the caller's counter, so they must be gone before
    // the function returns and the stream is used again. The null receiver removes every
    // connection on these two signals, including any that a caller made itself.
    QObject::disconnect(&stream, &JxOutgoingClient::elementReceived, nullptr, nullptr);
    QObject::disconnect(&stream, &JxOutgoingClient::error, nullptr, nullptr);
    return seen;
}

// The releaser installed by largeAnswersAreLetGoAndReleased is a plain function, which cannot
// capture anything, so its count lives at namespace scope. That test sets it back to zero before
// it starts.
std::atomic<int> gStreamReleases{0};
void countStreamRelease() { ++gStreamReleases; }
} // namespace

// Qt Test runs the private slots in turn, and before a slot with a _data partner it runs that
// partner to fill the rows which QFETCH then reads by column name. The stream tests build their
// own FedStream, so they do not depend on the order. The releaser hooks of FreedMemory outlive a
// test, and the test that changes them puts them back.
class TestStream : public QObject {
    Q_OBJECT

private slots:
    void clientStreamHeader();
    void anyChunkingGivesTheSameElements();
    void largeReadsGiveTheSameElements();
    void traceForms_data();
    void traceForms();
    void sentTraceForm();
    void damagedInputReadAlikeInAnyCuts();
    void longTextsAsTheParserReadsThem_data();
    void longTextsAsTheParserReadsThem();
    void repeatedShortTextsKeepTheirOwn();
    void repeatedStanzasGetNodesOfTheirOwn();
    void finishedStanzasAreLetGo();
    void largeAnswersAreLetGoAndReleased();
    void fuzzCorpusReadsAlike();
    void hostileBytes_data();
    void hostileBytes();
    void featuresParse_data();
    void featuresParse();
    void featuresWrite();
    void iqsWrite_data();
    void iqsWrite();
    void iqsRecognise_data();
    void iqsRecognise();
    void nonSaslDigest();
    void configurationDefaults();
    void configurationJid_data();
    void configurationJid();
    void configurationIsAValue();
};

// The header is compared byte for byte, including attribute order and quote style. It leaves the
// stream element open, since everything sent later is a child of it.
void TestStream::clientStreamHeader() {
    QCOMPARE(
        JxOutgoingClient::streamHeader(QStringLiteral("example.org")),
        QByteArray("<?xml version='1.0'?><stream:stream to='example.org' xmlns='jabber:client' "
                   "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>"));
    // A domain cannot add attributes to the header.
    QVERIFY(JxOutgoingClient::streamHeader(QStringLiteral("x' version='0.9"))
                .startsWith(
                    "<?xml version='1.0'?><stream:stream to='x&apos; version=&apos;0.9' xmlns="));
    QCOMPARE(JxOutgoingClient::startTlsRequest,
             QByteArray("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    // The end tag has to use the same prefix as the start tag in the header above, or the two
    // would not match as XML.
    QCOMPARE(JxOutgoingClient::streamRootElementEnd, QByteArray("</stream:stream>"));
}

// The uncut reading is the yardstick for all others. Its element count and one full text are
// checked against fixed values first, because a reader that was wrong in the same way for every
// cut would otherwise pass.
void TestStream::anyChunkingGivesTheSameElements() {
    FedStream whole;
    const QStringList expected = readElements(whole, kTranscript, {});
    QCOMPARE(expected.size(), 4);
    // The text of the message joins its body, with references resolved, and the CDATA content of
    // its second child: "hé & <x>" followed by "a<b".
    QCOMPARE(expected.at(1), QString::fromUtf8("message|jabber:client|h\xc3\xa9 & <x>a<b"));
    // The fixed seed gives the same cuts on every run, so a failing round can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        QList<int> cuts;
        // The upper limit of bounded() is exclusive: there are 1 to 11 cuts, each between 1 and
        // size - 1, so none falls on the very start or end. Duplicates can occur and give empty
        // reads.
        const int pieces = random.bounded(1, 12);
        for (int i = 0; i < pieces; ++i) cuts << random.bounded(1, kTranscript.size());
        // readElements needs ascending cuts, and the random ones come in any order.
        std::sort(cuts.begin(), cuts.end());
        // The transcript opens a new stream with its own XML declaration, so each round starts
        // with a fresh object.
        FedStream stream;
        QCOMPARE(readElements(stream, kTranscript, cuts), expected);
    }
    // Byte by byte, through every multi-byte character.
    QList<int> everyByte;
    for (int i = 1; i < kTranscript.size(); ++i) everyByte << i;
    FedStream slow;
    QCOMPARE(readElements(slow, kTranscript, everyByte), expected);
}

// A read larger than the reader is given at once (a socket read of a large answer, many
// stanzas in one read) is read in pieces, cut anywhere, through multi-byte characters and
// tags: every stanza comes out whole, in order, as from reads of a few bytes.
void TestStream::largeReadsGiveTheSameElements() {
    // Just the XML declaration and the open stream tag, so that the stanzas built below are
    // top-level elements of a running stream.
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    // One to four bytes a character, so that pieces end inside characters.
    const QString mixed = QString::fromUtf8("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80&<");
    // The pattern is 7 UTF-16 units long, as the emoji takes two, and the loop stops after 43886
    // repeats with 307202 units. Escaped and in UTF-8 each repeat takes 19 bytes, so this one body
    // is about 834 kB.
    QString large;
    while (large.size() < 300 * 1024) large += mixed;
    QByteArray data = head;
    QStringList expected;
    // Appends a stanza to the data and its expected reading to the list in one step, so the two
    // stay aligned. The text is escaped for the wire but kept unescaped in the expectation,
    // because the reader resolves the references.
    const auto add = [&](const QString &text, int id) {
        data += "<message type='chat' id='m" + QByteArray::number(id) + "'><body>" +
                text.toHtmlEscaped().toUtf8() + "</body></message>";
        expected << QStringLiteral("message|jabber:client|") + text;
    };
    add(large, 0);
    // Bodies of one to seven repeats give stanzas of differing length, so the reader's pieces end
    // at shifting places in them. The number at the end makes each text unique, and a lost,
    // doubled or swapped stanza shows in the comparison.
    for (int i = 1; i <= 3000; ++i) add(mixed.repeated(i % 7 + 1) + QString::number(i), i);
    // 102403 units are exactly 14629 repeats of the 7-unit pattern, so the shortened text does not
    // end inside the emoji's surrogate pair, which could not be written as valid UTF-8.
    add(large.left(100 * 1024 + 3), 3001);
    QVERIFY(data.size() > 600 * 1024);
    // Everything in one read, then three large reads, then a first read that ends right after the
    // "<" of the first stanza and leaves all the rest to the second.
    for (const QList<int> &cuts : {QList<int>{}, QList<int>{data.size() / 3, data.size() / 2},
                                   QList<int>{head.size() + 1}}) {
        FedStream stream;
        // The bound counts bytes per top-level element, so it has to exceed the first stanza's
        // roughly 834 kB, not the size of the whole data.
        stream.configuration().setMaxElementBytes(4 * 1024 * 1024);
        int errors = 0;
        const QStringList seen = readElements(stream, data, cuts, &errors);
        QCOMPARE(errors, 0);
        QCOMPARE(seen.size(), expected.size());
        QVERIFY(seen == expected);
    }
}

// What the trace shows of each element received and sent: its structure and attributes,
// namespaces where they change, every text that is not blank as its length, and nothing of
// an authentication payload. The received form is the same however the bytes are cut.
void TestStream::traceForms_data() {
    // Each row pairs the bytes of one stanza with the single trace line it must give. The default
    // namespace appears on the stanza itself, because it is inherited from the stream element and
    // the trace shows the stanza alone.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("trace");
    QTest::newRow("message")
        << QByteArray("<message from='u2@localhost/r' type='chat'><body>h\xc3\xa9 &amp; "
                      "&lt;x&gt;</body><x xmlns='urn:x'><![CDATA[a<b]]></x></message>")
        << "<message xmlns='jabber:client' from='u2@localhost/r' type='chat'><body>[8 chars]"
           "</body><x xmlns='urn:x'>[3 chars]</x></message>";
    // An element without content is shown in the short form. One that holds nothing but blanks
    // keeps separate start and end tags, with no length between them.
    QTest::newRow("empty and blank")
        << QByteArray("<presence><show/><status> \n </status></presence>")
        << "<presence xmlns='jabber:client'><show/><status></status>"
           "</presence>";
    // The namespace is compared with the parent's, not with that of the sibling before it: <c>
    // follows a roster query but has the namespace of the iq, so its own xmlns is not repeated.
    // The attribute value is shown with its reference resolved.
    QTest::newRow("namespace back to the parent's")
        << QByteArray("<iq type='result' id='q1'><query xmlns='jabber:iq:roster'><item "
                      "jid='a&amp;b@localhost'/></query><c xmlns='jabber:client'>x</c></iq>")
        << "<iq xmlns='jabber:client' type='result' id='q1'><query xmlns='jabber:iq:roster'>"
           "<item jid='a&b@localhost'/></query><c>[1 chars]</c></iq>";
    // Lengths count characters after references are resolved: 300 letters and one &amp; make 301.
    // The 400 spaces are blank and so show no length.
    QTest::newRow("long texts")
        << QByteArray("<message type='chat'><body>" + QByteArray(900, 'Q') +
                      "</body><x xmlns='urn:x'>" + QByteArray(300, 'a') + "&amp;</x><y>" +
                      QByteArray(400, ' ') + "</y></message>")
        << "<message xmlns='jabber:client' type='chat'><body>[900 chars]</body>"
           "<x xmlns='urn:x'>[301 chars]</x><y></y></message>";
    // The prefix of an attribute is kept in the trace, here the predefined xml prefix, which needs
    // no declaration.
    QTest::newRow("prefixed attribute")
        << QByteArray("<message xml:lang='en'><body>12345678901</body></message>")
        << "<message xmlns='jabber:client' xml:lang='en'><body>[11 chars]</body></message>";
    // For an element in the SASL namespace the line stops after the start tag, and a fixed note
    // takes the place of the content, so not even its length is shown.
    QTest::newRow("authentication payload")
        << QByteArray("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>c2VjcmV0</success>")
        << "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'> (payload not logged)";
}

// Runs each row three times: in one read, a byte at a time and seven bytes at a time. The trace
// must come out as exactly one line each time, whatever the pieces were.
void TestStream::traceForms() {
    QFETCH(QByteArray, received);
    QFETCH(QString, trace);
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    for (const int step : {0, 1, 7}) {
        // The logger is declared before the stream and therefore destroyed after it, so the
        // stream's pointer to it stays valid for the stream's whole life.
        JxLogger logger;
        // The lines are collected from the logger's message signal, so logging has to go to that
        // signal for the test to see anything.
        logger.setLoggingType(JxLogger::SignalLogging);
        QStringList lines;
        connect(&logger, &JxLogger::message,
                [&lines](JxLogger::MessageType type, const QString &text) {
                    if (type == JxLogger::ReceivedMessage) lines << text;
                });
        FedStream stream;
        stream.bindLogger(nullptr, &logger);
        stream.handleStart();
        stream.parseReceived(head);
        lines.clear(); // the stream header
        if (step == 0) {
            stream.parseReceived(received);
        } else {
            // mid() shortens the last piece by itself when fewer than step bytes remain.
            for (int i = 0; i < received.size(); i += step)
                stream.parseReceived(received.mid(i, step));
        }
        QCOMPARE(lines, QStringList(trace));
    }
}

// Sending fails here because there is no connection, and the trace is still expected. The return
// value and the line are checked separately for that reason.
void TestStream::sentTraceForm() {
    JxLogger logger;
    logger.setLoggingType(JxLogger::SignalLogging);
    QStringList lines;
    connect(&logger, &JxLogger::message, [&lines](JxLogger::MessageType type, const QString &text) {
        if (type == JxLogger::SentMessage) lines << text;
    });
    FedStream stream;
    stream.bindLogger(nullptr, &logger);
    JxPingIq ping;
    ping.setId(QStringLiteral("p1"));
    ping.setTo(QStringLiteral("localhost"));
    // Not connected: nothing goes out, but the attempt is traced as it would be written.
    QVERIFY(!stream.sendPacket(ping));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("<iq ")) &&
                 lines.first().contains(QStringLiteral(" id='p1'")) &&
                 lines.first().contains(QStringLiteral(" to='localhost'")) &&
                 lines.first().endsWith(QStringLiteral("<ping xmlns='urn:xmpp:ping'/></iq>")),
             qPrintable(lines.first()));

    // Messages, plain ASCII and not: the same form, every text by its length (references
    // read, characters beyond the basic plane counted twice), attribute values read.
    const struct {
        QString body;
        QString to;
        // Unlike the received form, these lines have no xmlns on the message: the writer leaves it
        // out, because it is the default namespace of the stream that the stanza would be sent in.
        QString expected;
    } messages[] = {
        {"hello", "u2@localhost",
         "<message id='m' to='u2@localhost' type='chat'><body>[5 chars]</body></message>"},
        {"a<b & \"c\"", "u2@localhost",
         "<message id='m' to='u2@localhost' type='chat'><body>[9 chars]</body></message>"},
        {"h\u00e9\U0001F600", "u\u00e9@localhost",
         "<message id='m' to='u\u00e9@localhost' type='chat'><body>[4 chars]</body></message>"},
        {"  ", "a&'b\"@localhost",
         "<message id='m' to='a&'b\"@localhost' type='chat'><body></body></message>"},
    };
    // One logger and one list serve all rows, so the list is emptied first and must then hold
    // exactly one line. The third row counts h, é and an emoji of two units as 4 characters, and
    // the last has a blank body that gets no length.
    for (const auto &row : messages) {
        lines.clear();
        JxMessage message;
        message.setId(QStringLiteral("m"));
        message.setTo(row.to);
        message.setType(JxMessage::Chat);
        message.setBody(row.body);
        QVERIFY(!stream.sendPacket(message));
        QCOMPARE(lines.size(), 1);
        QString line = lines.first();
        // Attributes in the order the writer wrote them.
        QCOMPARE(line, row.expected);
    }
}

// Short texts go through the reader's name cache; texts that share a slot of it, in one
// stanza and across stanzas that are still held, each keep what they said.
void TestStream::repeatedShortTextsKeepTheirOwn() {
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    QByteArray data = head;
    // Repeats are kept apart by other words, and an empty text stands between them, so a text
    // taken from the wrong neighbour changes the list.
    const QList<QByteArray> words = {"k1z", "k2z", "k1z", "", "k3z", "k2z"};
    for (int stanza = 0; stanza < 2; ++stanza) {
        data += "<message type='chat'><properties>";
        for (const QByteArray &word : words) data += "<name>" + word + "</name>";
        data += "</properties></message>";
    }
    FedStream stream;
    // The elements are kept until the whole data was read and are compared only then. A second
    // stanza that overwrote a text of the first would go unnoticed if each were checked on
    // arrival.
    QList<QDomElement> held;
    QObject::connect(&stream, &JxOutgoingClient::elementReceived,
                     [&held](const QDomElement &e, bool &handled) {
                         if (!e.isNull()) held << e;
                         handled = true;
                     });
    stream.parseReceived(data);
    QCOMPARE(held.size(), 2);
    for (const QDomElement &message : held) {
        QStringList texts;
        // Walks message, properties, name. The empty <name> still counts as an element and yields
        // an empty string, so the list has six entries.
        for (QDomElement name = message.firstChildElement().firstChildElement(); !name.isNull();
             name = name.nextSiblingElement())
            texts << name.text();
        QCOMPARE(texts, QStringList({"k1z", "k2z", "k1z", "", "k3z", "k2z"}));
    }
}

// Stanzas that repeat names, attributes and texts (as every chat message does) get nodes
// that are the ones the DOM's own calls make: each in its stanza's document, every
// attribute with its text child, and none tied to another stanza's nodes, so changing a
// held stanza leaves the next ones as they were sent.
void TestStream::repeatedStanzasGetNodesOfTheirOwn() {
    // Compares six identical stanzas from one read with the tree that QDomDocument builds from the
    // same bytes, then changes the second to show that later ones do not share its nodes.
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    // Covers a prefixed element and attribute, namespace declarations and two equal <value>
    // siblings, which are the places where nodes could be shared by mistake.
    const QByteArray stanza = "<message xmlns='jabber:client' type='chat' to='u1@localhost/r' "
                              "from='u2@localhost/r'><body>hello</body><x xmlns='urn:x' "
                              "xmlns:p='urn:p' p:a='1' kind='k'><p:name>key</p:name><value "
                              "type='string'>v</value><value type='string'>v</value></x>"
                              "</message>";
    const int kRepeats = 6;
    QByteArray data = head;
    for (int i = 0; i < kRepeats; ++i) data += stanza;
    QDomDocument fresh;
    // The second argument turns on namespace processing. Without it QDom would keep xmlns as an
    // ordinary attribute and prefixed names unsplit, and the comparison with the stream's elements
    // would not be a fair one.
    QVERIFY(fresh.setContent(stanza, true));
    const QString expected = xmlOf(fresh.documentElement());

    FedStream stream;
    QList<QDomElement> held;
    // Problems are collected and compared after the read, because QCOMPARE and QVERIFY return from
    // the function they stand in, which here would be just the lambda.
    QStringList problems;
    QObject::connect(
        &stream, &JxOutgoingClient::elementReceived, [&](const QDomElement &e, bool &handled) {
            handled = true;
            if (e.isNull()) return;
            const QString at = QStringLiteral("stanza %1: ").arg(held.size());
            // This runs before the changes made further down, so the second stanza is still
            // compared in its unchanged form. The third and later ones show whether those changes
            // leaked.
            if (xmlOf(e) != expected) problems << at + xmlOf(e);
            // Every node, attributes and their texts included, belongs to the stanza's document
            // and to its parent.
            const QDomDocument document = e.ownerDocument();
            // The parent of a stanza must be its document, not the stream element: each stanza is
            // the root of a tree of its own.
            if (document.isNull() || e.parentNode() != document) problems << at + "document";
            // A breadth-first walk: nodes are taken from the front while children and attribute
            // texts are added at the back, until the list runs empty.
            QList<QDomNode> nodes{e};
            while (!nodes.isEmpty()) {
                const QDomNode node = nodes.takeFirst();
                if (node.ownerDocument() != document) problems << at + node.nodeName();
                // Text must come as plain text nodes, which QDom names "#text", as the DOM's own
                // parser would make them for this stanza.
                if (node.isText() && node.nodeName() != QLatin1String("#text"))
                    problems << at + node.nodeName();
                for (QDomNode child = node.firstChild(); !child.isNull();
                     child = child.nextSibling()) {
                    if (child.parentNode() != node) problems << at + child.nodeName();
                    nodes << child;
                }
                // Attributes are not children in the DOM, so the loop above does not meet them.
                // Each is checked here for its owner, and for a single text child that holds the
                // same value as the attribute.
                const QDomNamedNodeMap attributes = node.attributes();
                for (int a = 0; a < attributes.count(); ++a) {
                    const QDomAttr attribute = attributes.item(a).toAttr();
                    if (attribute.ownerElement() != node.toElement() ||
                        attribute.childNodes().count() != 1 ||
                        attribute.firstChild().nodeValue() != attribute.value())
                        problems << at + attribute.name();
                    // The attribute's text joins the walk, so its owner document is checked like
                    // that of any other node.
                    nodes << attribute.firstChild();
                }
            }
            // A consumer that changes what it was given, on the second stanza.
            if (held.size() == 1) {
                // The element arrives as const, but a copy of a QDomElement refers to the same
                // node, so changes through the copy reach the stanza that is kept.
                QDomElement message = e;
                QDomElement x = message.firstChildElement(QStringLiteral("x"));
                message.setAttribute(QStringLiteral("type"), QStringLiteral("changed"));
                x.setAttribute(QStringLiteral("kind"), QStringLiteral("changed"));
                // Reaches the text "key" inside <p:name>, the first child of <x>. The next two
                // statements change the second <value>: first its attribute, through the attribute
                // node, and then its tag name.
                x.firstChildElement().firstChild().toText().setData(QStringLiteral("changed"));
                x.lastChildElement()
                    .attributeNode(QStringLiteral("type"))
                    .setValue(QStringLiteral("changed"));
                x.lastChildElement().setTagName(QStringLiteral("changed"));
            }
            held << e;
        });
    stream.parseReceived(data);
    QCOMPARE(held.size(), kRepeats);
    QCOMPARE(problems, QStringList());
    // The changes stayed with the stanza they were made on.
    QCOMPARE(held.at(1).attribute(QStringLiteral("type")), QStringLiteral("changed"));
    QCOMPARE(held.at(1).firstChildElement(QStringLiteral("x")).lastChildElement().tagName(),
             QStringLiteral("changed"));
}

// The reader lets go of a stanza's tree (its document goes, a held element is left without
// one) as soon as the next stanza starts when the stanza was large, and by the end of the
// next one when it was small: it never holds more than one finished tree.
void TestStream::finishedStanzasAreLetGo() {
    // Follows ownerDocument() of held elements from read to read. A held element keeps its own
    // nodes alive but not the document, so a null owner document tells that the reader dropped the
    // tree.
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    const QByteArray large = "<iq type='result' id='a'><data xmlns='urn:x'>" +
                             QByteArray(100 * 1024, 'Q') + "</data></iq>";
    const QByteArray small = "<message type='chat'><body>hello</body></message>";
    FedStream stream;
    stream.configuration().setMaxElementBytes(1024 * 1024);
    QList<QDomElement> held;
    QObject::connect(&stream, &JxOutgoingClient::elementReceived,
                     [&held](const QDomElement &e, bool &handled) {
                         handled = true;
                         if (!e.isNull()) held << e;
                     });
    // The large stanza is complete and nothing follows yet, so its document must still be there.
    stream.parseReceived(head + large);
    QCOMPARE(held.size(), 1);
    QVERIFY(!held.at(0).ownerDocument().isNull());
    // The start tag alone is enough to drop the large tree. The new stanza is still open, so
    // nothing more is handed out at this point.
    stream.parseReceived("<message type='chat'>");
    QVERIFY(held.at(0).ownerDocument().isNull());
    // Ends the second stanza, an empty message, and starts the third: 21 characters of start tag,
    // 6 of <body> and the first 3 letters of "hello". The document of the second is not checked
    // here, as a small one may stay until the third has ended.
    stream.parseReceived("</message>" + small.left(30));
    QCOMPARE(held.size(), 2);
    stream.parseReceived(small.mid(30));
    QCOMPARE(held.size(), 3);
    QVERIFY(held.at(1).ownerDocument().isNull());
    // The text was split between two reads as "hel" and "lo" and must come out whole.
    QCOMPARE(held.at(2).firstChildElement().text(), QStringLiteral("hello"));
}

// A stanza of a mebibyte or more (an answer such as the account's friends) is let go as
// soon as it was handled, and the memory it took is given back; smaller ones ask for the
// same only once 2 MiB were read since.
void TestStream::largeAnswersAreLetGoAndReleased() {
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    // The argument sizes the text only. The tags add a few dozen bytes, so answer(1024 * 1024)
    // lies just over one mebibyte.
    const auto answer = [](int characters) -> QByteArray {
        return "<iq type='result' id='a'><data xmlns='urn:x'>" + QByteArray(characters, 'Q') +
               "</data></iq>";
    };
    gStreamReleases = 0;
    // The previous releaser and delay are kept and put back at the end, because the setting
    // belongs to the process and not to this stream. With a delay of zero a release is due as soon
    // as events are processed.
    const FreedMemory::Releaser previous = FreedMemory::setReleaser(&countStreamRelease);
    const int previousDelay = FreedMemory::setReleaseDelay(0);
    FedStream stream;
    stream.configuration().setMaxElementBytes(4 * 1024 * 1024);
    QList<QDomElement> held;
    QObject::connect(&stream, &JxOutgoingClient::elementReceived,
                     [&held](const QDomElement &e, bool &handled) {
                         handled = true;
                         if (!e.isNull()) held << e;
                     });
    stream.parseReceived(head + answer(512 * 1024));
    QCOMPARE(held.size(), 1);
    QVERIFY(!held.at(0).ownerDocument().isNull());
    // A release runs from the event loop, so pending events are processed before the count is
    // taken. Otherwise a zero could just mean that a release had not run yet.
    QCoreApplication::processEvents();
    QCOMPARE(gStreamReleases.load(), 0);
    stream.parseReceived(answer(1024 * 1024));
    QCOMPARE(held.size(), 2);
    // No further stanza has started, yet the document is gone. The text can still be read below,
    // since the held element keeps its own nodes.
    QVERIFY(held.at(1).ownerDocument().isNull());
    QCOMPARE(held.at(1).firstChildElement().text().size(), 1024 * 1024);
    QTRY_COMPARE(gStreamReleases.load(), 1);
    // Twelve answers of 160 KiB make 1920 KiB, under the 2048 KiB that are needed, so the count
    // stays at one. The thirteenth brings the sum to 2080 KiB and causes the second release. The
    // sum must therefore have started anew at the release before.
    for (int i = 0; i < 12; ++i) stream.parseReceived(answer(160 * 1024));
    QCoreApplication::processEvents();
    QCOMPARE(gStreamReleases.load(), 1);
    stream.parseReceived(answer(160 * 1024));
    QTRY_COMPARE(gStreamReleases.load(), 2);
    FreedMemory::setReleaseDelay(previousDelay);
    FreedMemory::setReleaser(previous);
}

void TestStream::damagedInputReadAlikeInAnyCuts() {
    // Damaged transcripts, under element bounds low enough to be reached, give the same
    // elements and the same single error (or none) whether read at once or cut into reads;
    // the sanitizers watch the rest.
    QRandomGenerator random(7);
    // Markup characters together with bytes that start, continue or break UTF-8 sequences. The
    // array holds a NUL in its middle, so its length is taken with sizeof, less the terminator.
    // strlen would stop at the NUL.
    const char specials[] = "<>&;'\"/=!?[]-\x00\xff\xc3\xe2\x82\xed\xa0\xf4\x90 ";
    int errorsSeen = 0;
    int elementsSeen = 0;
    FedStream stream;
    for (int round = 0; round < 2000; ++round) {
        QByteArray data = kTranscript;
        // One to five edits, each removing at most 19 bytes, so at most 95 go. The transcript is
        // far longer, which keeps the data from becoming empty and bounded() from getting a zero
        // limit.
        const int edits = random.bounded(1, 6);
        for (int i = 0; i < edits; ++i) {
            const int at = random.bounded(data.size());
            switch (random.bounded(3)) {
            case 0: data[at] = specials[random.bounded(int(sizeof(specials)) - 1)]; break;
            case 1: data.remove(at, random.bounded(1, 20)); break;
            default:
                // Copies up to 39 bytes from elsewhere in the data, which can double tags, open
                // elements twice or place text between attributes. mid() shortens a copy that
                // would run past the end.
                data.insert(at, data.mid(random.bounded(data.size()), random.bounded(1, 40)));
                break;
            }
        }
        // The bounds vary from round to round, so some transcripts fail on size or node count and
        // others on their damage.
        StreamFuzz::applyBounds(stream.configuration(), uchar(random.bounded(256)));
        QList<int> cuts;
        // A cut can be 0 here, which makes the first read empty. Such a read must not change the
        // result.
        for (int i = random.bounded(1, 6); i > 0; --i) cuts << random.bounded(data.size());
        std::sort(cuts.begin(), cuts.end());
        StreamFuzz::Outcome whole;
        // An empty string means that the cut reading agreed with the uncut one. The failure
        // message gives the data percent-encoded, since the damaged bytes may not be printable,
        // and it can be turned back into the exact input.
        const QString problem = StreamFuzz::checkChunking(stream, data, cuts, &whole);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') +
                                               QString::fromLatin1(data.toPercentEncoding())));
        errorsSeen += whole.errors;
        elementsSeen += whole.elements.size();
    }
    // The comparison alone would also pass if every round failed at once or none did. These counts
    // make sure that both kinds of outcome turned up often.
    QVERIFY(errorsSeen > 200);
    QVERIFY(elementsSeen > 200);
}

// Long plain texts (a chat message's Base64 body) reach the tree without the XML reader
// when they are whole in one read; texts that are not plain go through it. Either way every
// stanza's tree is the one the reader makes of the same bytes read a byte at a time, in one
// read or cut anywhere near the tags, and damaged ones read alike in any cuts.
void TestStream::longTextsAsTheParserReadsThem_data() {
    QTest::addColumn<QByteArray>("stanzas");
    // 608 plain characters, including the ones beside letters and digits that Base64 uses, "+",
    // "/" and "=".
    const QByteArray b64 = QByteArray(300, 'Q') + "+/09az==" + QByteArray(300, 'w');
    const QByteArray open = "<message xmlns='jabber:client' type='chat' id='m1'>";
    QTest::newRow("body") << open + "<body>" + b64 + "</body></message>";
    QTest::newRow("the stanza's own text") << open + b64 + "</message>";
    // Long texts before, inside and after child elements, with an empty element ahead of them and
    // a short text at the end, so order and parent of each text matter.
    QTest::newRow("mixed content")
        << open + "<x/><body>" + b64 + "<b>" + b64 + "</b>" + b64 + "<c/>tail</body></message>";
    QTest::newRow("namespaces") << open + "<x xmlns='urn:x'><p:y xmlns:p='urn:p' p:a='1'>" + b64 +
                                       "</p:y><z a='2'>" + b64 + "</z></x></message>";
    // The second body is the first in lower case, so a text that was reused from the earlier
    // stanza would show.
    QTest::newRow("several stanzas")
        << open + "<body>" + b64 + "</body></message>" +
               "<iq xmlns='jabber:client' type='set' id='i1'><q xmlns='urn:q'>" + b64 +
               "</q></iq>" + open + "<body>" + b64.toLower() + "</body><e>" + b64 +
               "</e></message>";
    // From here on the long run contains something that a plain copy of the bytes would get wrong
    // or that splits the text, beginning with a reference that has to be resolved.
    QTest::newRow("reference") << open + "<body>" + b64 + "&amp;" + b64 + "</body></message>";
    // XML reads "\r\n" and a lone "\r" as a line feed, so bytes copied as they are would differ
    // from what the reader gives.
    QTest::newRow("carriage return")
        << open + "<body>" + b64 + "\r\n" + b64 + "\r</body></message>";
    QTest::newRow("tab and line feed")
        << open + "<body>\n\t" + b64 + "\n" + b64 + "</body></message>";
    // A single "]" is legal in text, but "]]>" is not, so a bracket is a character that needs a
    // look at what follows it.
    QTest::newRow("bracket") << open + "<body>" + b64 + "]" + b64 + "</body></message>";
    // 0x7F is a control character in ASCII and yet allowed in XML 1.0, so the stanza must be
    // accepted with the character kept.
    QTest::newRow("delete and tabs")
        << open + "<body>" + b64 + "\t\x7f\t" + b64 + "</body></message>";
    QTest::newRow("beyond ASCII") << open + "<body>" + b64 + "\xc3\xa9" + b64 + "</body></message>";
    QTest::newRow("CDATA after it")
        << open + "<body>" + b64 + "<![CDATA[<x>]]>" + b64 + "</body></message>";
    QTest::newRow("comment after it")
        << open + "<body>" + b64 + "<!-- c -->" + b64 + "</body></message>";
    QTest::newRow("blanks around") << open + "<body>" + QByteArray(300, ' ') + "x" +
                                          QByteArray(300, ' ') + "</body></message>";
    // Texts of 255 and 256 characters in sibling elements, so both sides of the row's limit are
    // read in one stanza.
    QTest::newRow("just too short")
        << open + "<body>" + b64.left(255) + "</body><s>" + b64.left(256) + "</s></message>";
}

void TestStream::longTextsAsTheParserReadsThem() {
    QFETCH(QByteArray, stanzas);
    const QByteArray head = kTranscript.left(kTranscript.indexOf("<stream:features>"));
    const QByteArray data = head + stanzas;
    // Cuts at and around the start and the end of every text, one at a time.
    QList<int> places;
    // A cut at p splits the data between bytes p - 1 and p. For each bracket the four places run
    // from one byte before it to one byte beyond the byte that follows it. The header is left out,
    // as its reading does not vary by row.
    for (int i = head.size(); i < data.size(); ++i) {
        if (data.at(i) == '>' || data.at(i) == '<') {
            for (int d = -1; d <= 2; ++d) places << i + d;
        }
    }
    // Read a byte at a time, no text is whole in one read: the reader reads them all.
    QList<int> everyByte;
    for (int i = 1; i < data.size(); ++i) everyByte << i;
    FedStream stream;
    // This reading is the reference, and it must be free of errors and hold elements. Without
    // that, rows which all fail alike would count as equal.
    const StreamFuzz::Outcome expected = StreamFuzz::feed(stream, data, everyByte);
    QCOMPARE(expected.errors, 0);
    QVERIFY(!expected.elements.isEmpty());
    StreamFuzz::Outcome whole;
    QCOMPARE(StreamFuzz::checkChunking(stream, data, {}, &whole), QString());
    // checkChunking compares uncut and cut readings with each other, so this line is what ties
    // them to the byte-by-byte reference.
    QVERIFY(whole == expected);
    for (const int cut : places) {
        // The last ">" of the data yields cuts at and beyond the end, which split nothing.
        if (cut <= 0 || cut >= data.size()) continue;
        const StreamFuzz::Outcome pieces = StreamFuzz::feed(stream, data, {cut});
        QVERIFY2(pieces == whole, qPrintable(QString::number(cut)));
    }
    // Damaged, under low bounds too.
    QRandomGenerator random(11);
    const char specials[] = "<>&;'\"/=!?[]-\x00\xff\xc3\r ";
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = data;
        for (int i = random.bounded(1, 4); i > 0; --i) {
            // The lower limit keeps edits out of the header, so the damage falls on the stanzas.
            // Up to three edits remove at most 57 bytes, far less than a row's stanzas hold, so
            // the range does not become empty.
            const int at = random.bounded(head.size(), damaged.size());
            switch (random.bounded(3)) {
            case 0: damaged[at] = specials[random.bounded(int(sizeof(specials)) - 1)]; break;
            case 1: damaged.remove(at, random.bounded(1, 20)); break;
            default:
                damaged.insert(at,
                               damaged.mid(random.bounded(damaged.size()), random.bounded(1, 40)));
                break;
            }
        }
        // The rounds share one stream, so the even ones must put back the default configuration.
        // The bounds of the round before would otherwise stay in force.
        if (round % 2) StreamFuzz::applyBounds(stream.configuration(), uchar(random.bounded(256)));
        else stream.configuration() = JxConfiguration();
        QList<int> cuts;
        for (int i = random.bounded(1, 4); i > 0; --i) cuts << random.bounded(damaged.size());
        std::sort(cuts.begin(), cuts.end());
        const QString problem = StreamFuzz::checkChunking(stream, damaged, cuts);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') +
                                               QString::fromLatin1(damaged.toPercentEncoding())));
    }
}

void TestStream::fuzzCorpusReadsAlike() {
    // The stream fuzz target's committed corpus, replayed where libFuzzer is not built.
    const QDir corpus(TestSupport::fixturePath(QStringLiteral("xmpp/fixtures/stream")));
    const QStringList files = corpus.entryList(QDir::Files);
    // entryList() gives an empty list for a directory that does not exist, and the loop would then
    // pass without reading anything.
    QVERIFY(files.size() >= 5);
    FedStream stream;
    for (const QString &file : files) {
        QFile input(corpus.filePath(file));
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QString problem = StreamFuzz::checkInput(stream, input.readAll());
        QVERIFY2(problem.isEmpty(), qPrintable(file + QStringLiteral(": ") + problem));
    }
}

void TestStream::hostileBytes_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("maxNodes");
    QTest::addColumn<QStringList>("delivered"); // texts of the elements handed out
    QTest::addColumn<bool>("fails");
    // Rows that are not about a bound use the defaults. The two checks below pin the values,
    // because the expectations for long and wide stanzas depend on them.
    const int bytes = JxConfiguration().maxElementBytes();
    const int nodes = JxConfiguration().maxElementNodes();
    QCOMPARE(bytes, 8 * 1024 * 1024);
    QCOMPARE(nodes, 10000);
    // Three nodes: the stream element and its two namespace declarations.
    const QByteArray header = "<stream:stream xmlns='jabber:client' "
                              "xmlns:stream='http://etherx.jabber.org/streams'>";
    const auto message = [](const QByteArray &text) -> QByteArray {
        return "<message><body>" + text + "</body></message>";
    };

    // Bytes that are never UTF-8 end the stream; what came before them is still handled.
    const QList<QPair<const char *, QByteArray>> invalid = {
        {"0xFF", "\xff"},
        {"0xFF 0xFE", "\xff\xfe"},
        {"overlong two bytes", "\xc0\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf"},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf"},
        {"encoded surrogate", "\xed\xa0\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80"},
        {"0xF5", "\xf5\x80\x80\x80"},
        {"continuation without start", "\x80"},
        {"sequence cut short", "\xe2\x82"},
        {"NUL", QByteArray(1, '\0')},
        {"control character", "\x01"},
        {"U+FFFE, no XML character", "\xef\xbf\xbe"},
    };
    // The bad bytes follow "MARK" in the middle one of three messages. Just the first is
    // delivered: the second is broken, and the third comes after the stream has ended. The row for
    // NUL builds its array by count, since a literal would end at that character.
    for (const auto &row : invalid) {
        QTest::newRow(row.first) << header + message("before") + message("MARK" + row.second) +
                                        message("after")
                                 << bytes << nodes << QStringList{"before"} << true;
    }
    // Neighbours of the refused values, such as U+D7FF and U+E000 on either side of the
    // surrogates. The letters around each character show that the bytes next to it were not
    // swallowed.
    const QList<QPair<const char *, QByteArray>> valid = {
        {"two bytes", "\xc3\xa9"},
        {"three bytes", "\xe2\x82\xac"},
        {"four bytes", "\xf0\x9f\x98\x80"},
        {"last before the surrogates", "\xed\x9f\xbf"},
        {"first after the surrogates", "\xee\x80\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto &row : valid) {
        QTest::newRow(row.first) << header + message("a" + row.second + "b") << bytes << nodes
                                 << QStringList{QString::fromUtf8("a" + row.second + "b")} << false;
    }
    QTest::newRow("declared UTF-8")
        << "<?xml version='1.0' encoding='utf-8'?>" + header + message("x") << bytes << nodes
        << QStringList{"x"} << false;
    // The message is plain ASCII and would read the same in both encodings, so it is the
    // declaration itself that ends the stream, before any element is handed out.
    QTest::newRow("declared other encoding")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>" + header + message("x") << bytes << nodes
        << QStringList() << true;

    // Elements and attributes per top-level element.
    QTest::newRow("elements at the bound")
        << header + "<message>" + QByteArray("<a/>").repeated(9) + "</message>" + message("after")
        << bytes << 10 << QStringList{"", "after"} << false;
    // The message counts as a node itself: with nine children it makes 10 and fits, with ten it
    // makes 11. In the row that fits, the second message also arrives, so the count starts again
    // for each top-level element.
    QTest::newRow("elements beyond the bound")
        << header + "<message>" + QByteArray("<a/>").repeated(10) + "</message>" + message("after")
        << bytes << 10 << QStringList() << true;
    // Markup characters in attribute values, text, comments, CDATA and instructions count
    // for nothing: message, to, body and x are the four nodes.
    const QByteArray markupInText = header +
                                    "<message to='a=b&lt;c>d'><body>x = y > z == w</body>"
                                    "<!-- <a b='c'> - --><x><![CDATA[<a b='c'/> ]] ]> ]]></x>"
                                    "<?pi <a=b> ? ?></message>";
    // The delivered text joins the body and the CDATA content. The "]] ]>" inside it does not end
    // the section because of its space, and the comment and the instruction add nothing.
    QTest::newRow("markup in text not counted")
        << markupInText << bytes << 4 << QStringList{"x = y > z == w<a b='c'/> ]] ]> "} << false;
    // The header's three nodes still fit a bound of three, so it is the message with its four that
    // goes beyond it.
    QTest::newRow("markup in text, bound one lower")
        << markupInText << bytes << 3 << QStringList() << true;
    // The header has five nodes here: the element, two namespace declarations and two attributes.
    // It is held to the bound of four like a stanza, so the message after it is not read.
    QTest::newRow("stream header beyond the bound")
        << "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
           "a='1' b='2'>" +
               message("x")
        << bytes << 4 << QStringList() << true;
    QByteArray attributes;
    // The names a0 to a999 are distinct, because a repeated attribute name would make the tag
    // malformed and fail for another reason.
    for (int i = 0; i < 1000; ++i) attributes += " a" + QByteArray::number(i) + "=''";
    QTest::newRow("1000 attributes on one element")
        << header + "<message" + attributes + "/>" + message("after") << bytes << nodes
        << QStringList{"", "after"} << false;
    // 1002 nodes are far below the default bound of 10000, so what fails here is a separate limit
    // of 1000 attributes on one element.
    QTest::newRow("1001 attributes on one element")
        << header + "<message" + attributes + " z=''/>" + message("after") << bytes << nodes
        << QStringList() << true;

    // The same inside a stanza, where whole tags are taken at once when a read holds them.
    QTest::newRow("1000 attributes on a child element")
        << header + "<message><x" + attributes + "/></message>" + message("after") << bytes << nodes
        << QStringList{"", "after"} << false;
    QTest::newRow("1001 attributes on a child element")
        << header + "<message><x" + attributes + " z=''></x></message>" + message("after") << bytes
        << nodes << QStringList() << true;
    const QByteArray markupInValues =
        header + "<message><x a='=/>' b=\"'\"/><y c = \">\" ></y></message>";
    // Six nodes: message, x with a and b, y with c. The values hold "/>", a quote of the other
    // kind and ">", and one attribute has blanks around its "=", none of which may end a tag early
    // or add to the count.
    QTest::newRow("markup in a child's attribute values not counted")
        << markupInValues << bytes << 6 << QStringList{""} << false;
    QTest::newRow("markup in a child's attribute values, bound one lower")
        << markupInValues << bytes << 5 << QStringList() << true;
    // (Longer than the stream header, which is held to the bound as well.)
    const QByteArray childTags =
        "<message><body a='12345'>" + QByteArray(100, 'x') + "</body><c/></message>";
    // The stanza is 146 bytes long: 25 up to the end of the body's start tag, 100 of text, then 7,
    // 4 and 10 for the remaining tags. A bound of exactly that size lets it through.
    QTest::newRow("child tags within the bound")
        << header + childTags << int(childTags.size()) << nodes << QStringList{QString(100, 'x')}
        << false;
    for (const char *tag : {"<body a='12345'>", "</body>", "<c/>", "</message>"}) {
        // The offset just behind the tag, so a bound one lower is passed no later than at that
        // tag's last byte. For </body> the end is 25 + 100 + 7 = 132 and the bound 131.
        const int end = childTags.indexOf(tag) + int(qstrlen(tag));
        QTest::newRow(qPrintable(QStringLiteral("bytes beyond the bound at the end of ") + tag))
            << header + childTags << end - 1 << nodes << QStringList() << true;
    }

    // Bytes per top-level element, whitespace before it included.
    const QByteArray big = message(QByteArray(200, 'a')); // 232 bytes
    QTest::newRow("bytes at the bound") << header + big + message("after") << 232 << nodes
                                        << QStringList{QString(200, 'a'), "after"} << false;
    // The stanza is 15 bytes of start tags, 200 of text and 17 of end tags, 232 in all, so a bound
    // of 231 is one too few.
    QTest::newRow("bytes beyond the bound")
        << header + big + message("after") << 231 << nodes << QStringList() << true;
    // 200 blanks and a message of 33 bytes add up to 233, within 256. In the next row 300 blanks
    // go beyond the bound although no element ever starts.
    QTest::newRow("whitespace then an element within the bound")
        << header + QByteArray(200, ' ') + message("x") << 256 << nodes << QStringList{"x"}
        << false;
    QTest::newRow("endless whitespace")
        << header + QByteArray(300, ' ') << 256 << nodes << QStringList() << true;

    // After the server's stream end nothing is read, broken or not; the connection ends at
    // once, told once as lost (so that the client reconnects).
    QTest::newRow("stream end") << header + message("one") + "</stream:stream>" + message("two") +
                                       "\xff"
                                << bytes << nodes << QStringList{"one"} << true;
}

void TestStream::hostileBytes() {
    QFETCH(QByteArray, data);
    QFETCH(int, maxBytes);
    QFETCH(int, maxNodes);
    QFETCH(QStringList, delivered);
    QFETCH(bool, fails);
    // At once, byte by byte (every multi-byte character split across reads), and in halves.
    QList<int> everyByte;
    for (int i = 1; i < data.size(); ++i) everyByte << i;
    // The three readings must agree both on the texts and on the failure, so an invalid sequence
    // has to be noticed when its bytes arrive in separate reads too.
    for (const QList<int> &cuts : {QList<int>(), everyByte, QList<int>{data.size() / 2}}) {
        FedStream stream;
        stream.configuration().setMaxElementBytes(maxBytes);
        stream.configuration().setMaxElementNodes(maxNodes);
        stream.handleStart();
        int errors = 0;
        QStringList texts;
        // section() from the third field on drops name and namespace and keeps any "|" that
        // belongs to the text.
        for (const QString &element : readElements(stream, data, cuts, &errors))
            texts << element.section(QLatin1Char('|'), 2);
        QCOMPARE(texts, delivered);
        // readElements goes on feeding the remaining pieces after a failure, so this also shows
        // that a failed stream stays silent: one error, however many reads follow.
        QCOMPARE(errors, fails ? 1 : 0);
    }
}

void TestStream::featuresParse_data() {
    QTest::addColumn<QString>("inner");
    // The digits are the mode values: 0 for absent, 1 for offered and 2 for required, as the
    // starttls rows show. The lists behind them are joined with commas in the order received.
    QTest::addColumn<QString>("expected"); // bind session auth tls | mechanisms | compression
    QTest::newRow("starttls required")
        << "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
        << "0002||";
    QTest::newRow("starttls offered") << "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"
                                      << "0001||";
    QTest::newRow("starttls other namespace")
        << "<starttls xmlns='urn:other'><required/></starttls>"
        << "0000||";
    // The first <bind> is in a wrong namespace, and the search does not go on to the valid one
    // behind it, so the mode stays 0.
    QTest::newRow("only the first bind counts")
        << "<bind xmlns='urn:wrong'/><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
        << "0000||";
    QTest::newRow("bind, session, non-SASL")
        << "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/><session "
           "xmlns='urn:ietf:params:xml:ns:xmpp-session'/>"
           "<auth xmlns='http://jabber.org/features/iq-auth'/>"
        << "1110||";
    QTest::newRow("mechanisms keep order and duplicates")
        << "<mechanisms "
           "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>B</mechanism><mechanism>A</"
           "mechanism>"
           "<mechanism>B</mechanism></mechanisms>"
        << "0000|B,A,B|";
    QTest::newRow("mechanisms other namespace")
        << "<mechanisms xmlns='urn:x'><mechanism>A</mechanism></mechanisms>"
        << "0000||";
    QTest::newRow("compression")
        << "<compression xmlns='http://jabber.org/features/compress'><method>zlib</method>"
           "<method>lzw</method></compression>"
        << "0000||zlib,lzw";
}

void TestStream::featuresParse() {
    QFETCH(QString, inner);
    QFETCH(QString, expected);
    const JxStreamFeatures f = features(inner);
    // The two lists go into one arg() call, which fills %5 and %6 together. In separate calls a
    // "%" and digit inside a mechanism name could be taken for a placeholder.
    const QString got = QStringLiteral("%1%2%3%4|%5|%6")
                            .arg(f.bindMode())
                            .arg(f.sessionMode())
                            .arg(f.nonSaslAuthMode())
                            .arg(f.tlsMode())
                            .arg(f.authMechanisms().join(QLatin1Char(',')),
                                 f.compressionMethods().join(QLatin1Char(',')));
    QCOMPARE(got, expected);
}

// An untouched object writes a bare element, using the stream prefix without declaring it, since
// the stream header does that. Otherwise the order is fixed by the writer: compression comes
// before the mechanisms, although it was set after them.
void TestStream::featuresWrite() {
    JxStreamFeatures f;
    QCOMPARE(XmppTest::write(f), QStringLiteral("<stream:features/>"));
    f.setBindMode(JxStreamFeatures::Offered);
    f.setTlsMode(JxStreamFeatures::Required);
    f.setAuthMechanisms({QStringLiteral("ZIRA-DESKTOP")});
    f.setCompressionMethods({QStringLiteral("zlib")});
    QCOMPARE(XmppTest::write(f),
             QStringLiteral(
                 "<stream:features><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"/>"
                 "<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"><required/></starttls>"
                 "<compression "
                 "xmlns=\"http://jabber.org/features/compress\"><method>zlib</method></compression>"
                 "<mechanisms "
                 "xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><mechanism>ZIRA-DESKTOP</mechanism>"
                 "</mechanisms></stream:features>"));
}

void TestStream::iqsWrite_data() {
    // The stanzas are written while the table is filled, and iqsWrite just compares two strings.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    JxBindIq bind(JxIq::Set);
    bind.setId(QStringLiteral("b1"));
    bind.setResource(QStringLiteral("desk"));
    QTest::newRow("bind")
        << XmppTest::write(bind)
        << "<iq id=\"b1\" type=\"set\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
           "<resource>desk</resource></bind></iq>";
    // Without a resource the bind element is empty, with no empty <resource> inside, which leaves
    // the choice of a resource to the server.
    JxBindIq emptyBind(JxIq::Set);
    emptyBind.setId(QStringLiteral("b2"));
    QTest::newRow("empty bind")
        << XmppTest::write(emptyBind)
        << "<iq id=\"b2\" type=\"set\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"/></iq>";
    JxSessionIq session(JxIq::Set);
    session.setId(QStringLiteral("s1"));
    session.setTo(QStringLiteral("example.org"));
    QTest::newRow("session") << XmppTest::write(session)
                             << "<iq id=\"s1\" to=\"example.org\" type=\"set\"><session "
                                "xmlns=\"urn:ietf:params:xml:ns:xmpp-session\"/></iq>";
    // No type is given for the ping, so the row also checks that a new one is a get. The non-SASL
    // iq below likewise comes out as a set by itself.
    JxPingIq ping;
    ping.setId(QStringLiteral("p1"));
    ping.setTo(QStringLiteral("example.org"));
    QTest::newRow("ping")
        << XmppTest::write(ping)
        << "<iq id=\"p1\" to=\"example.org\" type=\"get\"><ping xmlns=\"urn:xmpp:ping\"/></iq>";
    JxNonSASLAuthIq auth;
    auth.setId(QStringLiteral("a1"));
    auth.setUsername(QStringLiteral("u1"));
    // The digest is the SHA-1 of the stream id followed by the password. With an empty password
    // that leaves the hash of "sid" alone, and the digest element is still written.
    auth.setDigest(QStringLiteral("sid"), QString());
    auth.setResource(QStringLiteral("r"));
    QTest::newRow("non-SASL with digest of an empty password")
        << XmppTest::write(auth)
        << "<iq id=\"a1\" type=\"set\"><query "
           "xmlns=\"jabber:iq:auth\"><username>u1</username><digest>" +
               QString::fromLatin1(
                   QCryptographicHash::hash("sid", QCryptographicHash::Sha1).toHex()) +
               "</digest><resource>r</resource></query></iq>";
}

void TestStream::iqsWrite() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

void TestStream::iqsRecognise_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("kinds"); // b s p n for bind, session, ping, non-SASL
    QTest::newRow("bind result")
        << "<iq type='result'><bind "
           "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>u@d/r</jid></bind></iq>"
        << "b";
    QTest::newRow("ping get") << "<iq type='get'><ping xmlns='urn:xmpp:ping'/></iq>"
                              << "p";
    // Namespace and name are those of a ping, but just the get is a request that wants an answer,
    // so the result is not recognised.
    QTest::newRow("ping result is no ping")
        << "<iq type='result'><ping xmlns='urn:xmpp:ping'/></iq>"
        << "";
    QTest::newRow("ping other namespace") << "<iq type='get'><ping xmlns='urn:x'/></iq>"
                                          << "";
    QTest::newRow("session")
        << "<iq type='result'><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></iq>"
        << "s";
    QTest::newRow("non-SASL")
        << "<iq type='result'><query xmlns='jabber:iq:auth'><digest/></query></iq>"
        << "n";
    // The auth query is the second child. Recognition looks at the first <query> alone, which is
    // the roster's.
    QTest::newRow("first query decides")
        << "<iq type='result'><query xmlns='jabber:iq:roster'/><query xmlns='jabber:iq:auth'/></iq>"
        << "";
}

void TestStream::iqsRecognise() {
    QFETCH(QString, xml);
    QFETCH(QString, kinds);
    QDomDocument doc;
    const QDomElement e = XmppTest::dom(xml, &doc);
    QString got;
    // All four recognisers see every element, so a row also shows that the other three refuse it.
    if (JxBindIq::isBindIq(e)) got += QLatin1Char('b');
    if (JxSessionIq::isSessionIq(e)) got += QLatin1Char('s');
    if (JxPingIq::isPingIq(e)) got += QLatin1Char('p');
    if (JxNonSASLAuthIq::isNonSASLAuthIq(e)) got += QLatin1Char('n');
    QCOMPARE(got, kinds);
    // For the bind row the parsing is checked as well. The object starts with its default type and
    // must take over "result" from the stanza.
    if (kinds == QLatin1String("b")) {
        JxBindIq bind;
        bind.parse(e);
        QCOMPARE(bind.jid(), QStringLiteral("u@d/r"));
        QCOMPARE(bind.type(), JxIq::Result);
    }
}

void TestStream::nonSaslDigest() {
    JxNonSASLAuthIq auth;
    auth.setDigest(QStringLiteral("3EE948B0"), QStringLiteral("Calli0pe"));
    // XEP-0078, example 5.
    QCOMPARE(auth.digest().toHex(), QByteArray("48fc78be9ec8f86d8ce1c39c320c97c21d62334d"));
    QDomDocument doc;
    JxNonSASLAuthIq parsed;
    parsed.parse(XmppTest::dom(
        QStringLiteral("<iq type='set'><query xmlns='jabber:iq:auth'><username>bill</username>"
                       "<digest>48fc78be9ec8f86d8ce1c39c320c97c21d62334d</digest>"
                       "<resource>globe</resource></query></iq>"),
        &doc));
    QCOMPARE(parsed.username(), QStringLiteral("bill"));
    // The stanza carries the digest as hex while digest() holds the raw bytes, so equality here
    // shows that parsing decodes it.
    QCOMPARE(parsed.digest(), auth.digest());
    QCOMPARE(parsed.resource(), QStringLiteral("globe"));
}

// Pins what a client gets without setting anything. A changed default would alter the behaviour of
// every caller that relies on it, so it should fail here first.
void TestStream::configurationDefaults() {
    const JxConfiguration c;
    QCOMPARE(c.port(), 5222);
    QCOMPARE(c.resource(), QStringLiteral("Jx"));
    QCOMPARE(c.keepAliveInterval(), 60);
    QCOMPARE(c.keepAliveTimeout(), 20);
    QVERIFY(c.autoReconnectionEnabled());
    QVERIFY(c.useSASLAuthentication());
    QVERIFY(c.useNonSASLAuthentication());
    QVERIFY(!c.ignoreSslErrors());
    QVERIFY(!c.allowUnencryptedAuthentication());
    QCOMPARE(c.streamSecurityMode(), JxConfiguration::TlsWhenOffered);
    QCOMPARE(c.nonSASLAuthMechanism(), JxConfiguration::NonSaslSha1Digest);
    QCOMPARE(c.saslAuthMechanism(), QStringLiteral("PRIO-JMPWIMO-IMUSTVHLW-HPF"));
    QVERIFY(c.sendInitialPresence());
    QVERIFY(c.sendRosterRequest());
    QVERIFY(!c.autoAcceptSubscriptions());
    QVERIFY(c.host().isEmpty() && c.domain().isEmpty() && c.user().isEmpty() &&
            c.password().isEmpty());
    QVERIFY(c.caCertificates().isEmpty() && c.pinnedCertificates().isEmpty() &&
            c.extendParams().isEmpty());
    // A default-constructed QNetworkProxy has the type DefaultProxy, which makes a socket follow
    // the application's proxy setting.
    QCOMPARE(c.networkProxy().type(), QNetworkProxy().type());
}

void TestStream::configurationJid_data() {
    QTest::addColumn<QString>("setJid");
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("bare");
    QTest::newRow("resource kept") << "u@d"
                                   << "u@d/r"
                                   << "u@d";
    QTest::newRow("resource replaced") << "u@d/r2"
                                       << "u@d/r2"
                                       << "u@d";
    // A bare domain clears the user set before, and the result is "d" and not "d/r", although a
    // resource is set.
    QTest::newRow("domain only") << "d"
                                 << "d"
                                 << "d";
}

void TestStream::configurationJid() {
    QFETCH(QString, setJid);
    QFETCH(QString, jid);
    QFETCH(QString, bare);
    // User, domain and resource are filled first, so each row shows which of them setJid replaces.
    // "u@d" replaces user and domain and leaves "r", which gives "u@d/r".
    JxConfiguration c;
    c.setUser(QStringLiteral("x"));
    c.setDomain(QStringLiteral("y"));
    c.setResource(QStringLiteral("r"));
    c.setJid(setJid);
    QCOMPARE(c.jid(), jid);
    QCOMPARE(c.jidBare(), bare);
}

void TestStream::configurationIsAValue() {
    JxConfiguration a;
    a.setUser(QStringLiteral("u"));
    a.setExtendParams({{QStringLiteral("k"), QStringLiteral("v")}});
    // Both sides are changed after the copy: the new user and parameters of b must not reach a,
    // and the new port of a must not reach b. This holds for the map of parameters as well as for
    // plain values.
    JxConfiguration b = a;
    b.setUser(QStringLiteral("other"));
    b.setExtendParams({});
    a.setPort(1);
    QCOMPARE(a.user(), QStringLiteral("u"));
    QCOMPARE(a.extendParams().value(QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(b.port(), 5222);
    QVERIFY(b.extendParams().isEmpty());
}

// Runs with a QCoreApplication, so the tests need no display but still have the event loop that
// the release test waits on.
QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
