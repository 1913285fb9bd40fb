/*
 * Checks how a message stanza is written as XML and what is read back from it. One constant joins
 * the two directions: fullMessage must write exactly fullXml, and parsed must read that text into
 * the same fields and write it again unchanged, so a change to element or attribute order has to
 * be made there too. The other tests go through protocol examples, delay stamps, unknown children,
 * XHTML text that may not be well-formed, and shared copies. Most of them compare the written text
 * character for character.
 */
#include "xmpp/JxMessage.h"

#include "xmpptestutil.h"

#include <QtTest>

using XmppTest::write;

namespace {

// The document stays in scope until parse is done, because the element belongs to it. The message
// outlives it, so later checks see only what parse stored.
JxMessage parsed(const QString &xml) {
    QDomDocument doc;
    JxMessage m;
    m.parse(XmppTest::dom(xml, &doc));
    return m;
}

// Gives tag names in stored order and leaves out the namespace, so two extensions that share a tag
// look alike here.
QStringList extensionNames(const JxStanza &s) {
    QStringList names;
    for (const JxElement &e : s.extensions()) names << e.tagName();
    return names;
}

// A message with every field set, and its exact written form.
JxMessage fullMessage() {
    // The arguments are sender, receiver, body and thread. The body contains an ampersand and
    // angle brackets so that escaping is tested as well.
    JxMessage m(QStringLiteral("romeo@montague.lit/orchard"),
                QStringLiteral("juliet@capulet.lit/balcony"), QStringLiteral("B & <b>"),
                QStringLiteral("T"));
    // Set by hand before the receipt is requested further down; otherwise that request would
    // generate an id from a running counter and the written form would change from run to run.
    m.setId(QStringLiteral("m1"));
    m.setSubject(QStringLiteral("S"));
    JxStanza::Error err;
    err.setType(JxStanza::Error::Modify);
    err.setCondition(JxStanza::Error::BadRequest);
    m.setError(err);
    m.setState(JxMessage::Composing);
    m.setXhtml(QStringLiteral("<p>Hi <em>there</em></p>"));
    // The time is two hours ahead of UTC, so 09:12:03.007 has to be written as 07:12:03.007Z.
    m.setStamp(QDateTime(QDate(2019, 3, 5), QTime(9, 12, 3, 7), Qt::OffsetFromUTC, 7200));
    m.setReceiptId(QStringLiteral("r0"));
    m.setReceiptRequested(true);
    m.setAttentionRequested(true);
    m.setMucInvitationJid(QStringLiteral("room@conf.lit"));
    m.setMucInvitationPassword(QStringLiteral("pw"));
    m.setMucInvitationReason(QStringLiteral("join"));
    m.setMarkable(true);
    m.setMarker(JxMessage::Displayed);
    // Differs from the message's own id m1 and from the receipt id r0, so mixing up any two of the
    // three shows in the output.
    m.setMarkerId(QStringLiteral("m0"));
    m.setMarkedThread(QStringLiteral("T"));
    JxExtendedAddress a;
    a.setType(QStringLiteral("to"));
    a.setJid(QStringLiteral("a@b"));
    m.setExtendedAddresses({a});
    JxElement props;
    props.setTagName(QStringLiteral("props"));
    props.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:test:props"));
    JxElement p;
    p.setTagName(QStringLiteral("p"));
    p.setValue(QStringLiteral("v"));
    props.appendChild(p);
    // The only child without a field of its own; it has to come last in the written form.
    m.setExtensions({props});
    return m;
}

// The literals join into one string with no white space between elements. The order of children
// and attributes is part of what is tested, as the comparison is exact.
const char fullXml[] =
    "<message id=\"m1\" to=\"juliet@capulet.lit/balcony\" from=\"romeo@montague.lit/orchard\" "
    "type=\"chat\">"
    "<subject>S</subject><body>B &amp; &lt;b&gt;</body><thread>T</thread>"
    "<error type=\"modify\"><bad-request xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error>"
    "<composing xmlns=\"http://jabber.org/protocol/chatstates\"/>"
    "<html xmlns=\"http://jabber.org/protocol/xhtml-im\"><body "
    "xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<p>Hi <em>there</em></p></body></html>"
    "<delay xmlns=\"urn:xmpp:delay\" stamp=\"2019-03-05T07:12:03.007Z\"/>"
    "<received xmlns=\"urn:xmpp:receipts\" id=\"r0\"/>"
    "<request xmlns=\"urn:xmpp:receipts\"/>"
    "<attention xmlns=\"urn:xmpp:attention:0\"/>"
    "<x xmlns=\"jabber:x:conference\" jid=\"room@conf.lit\" password=\"pw\" reason=\"join\"/>"
    "<markable xmlns=\"urn:xmpp:chat-markers:0\"/>"
    "<displayed xmlns=\"urn:xmpp:chat-markers:0\" id=\"m0\" thread=\"T\"/>"
    "<addresses xmlns=\"http://jabber.org/protocol/address\"><address jid=\"a@b\" "
    "type=\"to\"/></addresses>"
    "<props xmlns=\"urn:test:props\"><p>v</p></props>"
    "</message>";

QString inClient(const QString &xml) {
    // Received stanzas sit in the client namespace of the stream.
    QString s = xml;
    // The first 8 characters must be exactly "<message"; they are replaced and the rest follows
    // unchanged, so "<message id='m1'>" becomes "<message xmlns="jabber:client" id='m1'>". Text
    // that starts in any other way would be damaged.
    return s.replace(0, 8, QStringLiteral("<message xmlns=\"jabber:client\""));
}

// Counts the elements below e but not e itself: for a body holding "<p>Hi <em>there</em></p>" the
// result is 2, one for p and one for em.
int elementCount(const QDomElement &e) {
    int n = 0;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        n += 1 + elementCount(c);
    return n;
}

} // namespace

class TestJxMessage : public QObject {
    Q_OBJECT
private slots:
    void writeGolden();
    void roundTrip();
    void defaults();
    void readExamples_data();
    void readExamples();
    void receiptRequestGivesId();
    void delays();
    void extensionsKeptInOrder();
    void xhtmlSoundForm_data();
    void xhtmlSoundForm();
    void xhtmlWithoutDevice();
    void copyOnWrite();
};

void TestJxMessage::writeGolden() {
    QCOMPARE(write(fullMessage()), QString::fromLatin1(fullXml));
    JxMessage m = fullMessage();
    m.setLang(QStringLiteral("en"));
    // Only the start is compared, which is enough to show that the language comes before the id.
    QVERIFY(write(m).startsWith(QStringLiteral("<message xml:lang=\"en\" id=\"m1\"")));
}

void TestJxMessage::roundTrip() {
    const JxMessage m = parsed(inClient(QString::fromLatin1(fullXml)));
    QCOMPARE(m.type(), JxMessage::Chat);
    QCOMPARE(m.body(), QStringLiteral("B & <b>"));
    QCOMPARE(m.state(), JxMessage::Composing);
    QCOMPARE(m.xhtml(), QStringLiteral("<p>Hi <em>there</em></p>"));
    // The same moment as the 09:12:03.007 set at two hours ahead in fullMessage, now read as UTC.
    QCOMPARE(m.stamp(), QDateTime(QDate(2019, 3, 5), QTime(7, 12, 3, 7), Qt::UTC));
    QCOMPARE(m.receiptId(), QStringLiteral("r0"));
    QVERIFY(m.isReceiptRequested() && m.isAttentionRequested() && m.isMarkable());
    QCOMPARE(m.mucInvitationReason(), QStringLiteral("join"));
    QCOMPARE(m.marker(), JxMessage::Displayed);
    QCOMPARE(m.markedId(), QStringLiteral("m0"));
    QCOMPARE(m.markedThread(), QStringLiteral("T"));
    QCOMPARE(m.error().condition(), JxStanza::Error::BadRequest);
    QCOMPARE(m.extendedAddresses().size(), 1);
    // Unknown children, and the ones read but not on the known list, stay as extensions;
    // written back they appear once, never beside their field's own element.
    QCOMPARE(extensionNames(m), QStringList({"error", "markable", "displayed", "props"}));
    QCOMPARE(write(m), QString::fromLatin1(fullXml));
    // The written form carries no client namespace, so it is added again before the second
    // reading.
    QCOMPARE(write(parsed(inClient(write(m)))), QString::fromLatin1(fullXml));
}

void TestJxMessage::defaults() {
    JxMessage m;
    // A message made in code starts as Chat, while one read without a type attribute is Normal, as
    // the check on r shows. The two defaults differ and must not be merged.
    QCOMPARE(m.type(), JxMessage::Chat);
    QCOMPARE(write(m), QStringLiteral("<message type=\"chat\"/>"));
    const JxMessage r = parsed(QStringLiteral("<message xmlns='jabber:client'><body/></message>"));
    QCOMPARE(r.type(), JxMessage::Normal);
    QCOMPARE(r.body(), QString());
    // The empty body element leaves no trace: it reads as an empty string, and an empty body is
    // not written.
    QCOMPARE(write(r), QStringLiteral("<message type=\"normal\"/>"));
    // Type names are compared with case, so 'CHAT' is an unknown value and falls back to Normal.
    QCOMPARE(parsed(QStringLiteral("<message type='CHAT'/>")).type(), JxMessage::Normal);
    // A marker with an empty id still writes the id; an empty thread is left out.
    m.setMarker(JxMessage::Acknowledged);
    QCOMPARE(write(m), QStringLiteral("<message type=\"chat\"><acknowledged "
                                      "xmlns=\"urn:xmpp:chat-markers:0\" id=\"\"/></message>"));
}

// A row checks only the fields it names. "ext=" with nothing after it means that no child was kept
// as an extension. Enum values appear as numbers: a missing type gives 1, chat 2, groupchat 3 and
// headline 4.
void TestJxMessage::readExamples_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("expect"); // field=value pairs separated by ";"
    // RFC 6121, 5.2.
    QTest::newRow("rfc6121 chat")
        << "<message from='juliet@example.com/balcony' id='ktx72v49' to='romeo@example.net' "
           "type='chat' xml:lang='en'>"
           "<body>Art thou not Romeo, and a "
           "Montague?</body><thread>e0ffe42b28561960c6b12b944a092794b9683a38</thread></message>"
        << "type=2;id=ktx72v49;body=Art thou not Romeo, and a "
           "Montague?;thread=e0ffe42b28561960c6b12b944a092794b9683a38;ext=";
    // XEP-0184, 5.
    QTest::newRow("xep0184 request")
        << "<message from='northumberland@shakespeare.lit/westminster' id='richard2-4.1.247' "
           "to='kingrichard@royalty.england.lit/throne'>"
           "<body>My lord, dispatch; read o'er these articles.</body><request "
           "xmlns='urn:xmpp:receipts'/></message>"
        << "type=1;request=1;receipt=;ext=";
    QTest::newRow("xep0184 received")
        << "<message from='kingrichard@royalty.england.lit/throne' id='bi29sg183b4v' "
           "to='northumberland@shakespeare.lit/westminster'>"
           "<received xmlns='urn:xmpp:receipts' id='richard2-4.1.247'/></message>"
        << "receipt=richard2-4.1.247;request=0;ext=";
    // A receipt without an id of its own falls back to the id of the message that carries it.
    QTest::newRow("received without id is own id")
        << "<message id='own'><received xmlns='urn:xmpp:receipts'/></message>"
        << "receipt=own;ext=";
    // The namespace decides whether the field is set, but the child is not kept as an extension
    // either, because its tag is a known one.
    QTest::newRow("request in other namespace") << "<message><request xmlns='urn:other'/></message>"
                                                << "request=0;ext=";
    // XEP-0085.
    QTest::newRow("xep0085 active") << "<message type='chat'><body>Hi</body><active "
                                       "xmlns='http://jabber.org/protocol/chatstates'/></message>"
                                    << "state=1;ext=";
    QTest::newRow("composing in wrong namespace")
        << "<message><composing xmlns='urn:other'/></message>"
        << "state=0;ext=";
    // The first child has a state's tag but the wrong namespace, so the search has to go on past
    // it to paused, which is 5. Stopping at the first matching tag would give 0.
    QTest::newRow("first state in the namespace wins")
        << "<message><active xmlns='urn:other'/><paused "
           "xmlns='http://jabber.org/protocol/chatstates'/></message>"
        << "state=5;ext=";
    // XEP-0333.
    QTest::newRow("xep0333 markable")
        << "<message id='message-1'><thread>sleeping</thread><body>My lord</body><markable "
           "xmlns='urn:xmpp:chat-markers:0'/></message>"
        << "markable=1;ext=markable";
    // The tag is the same as a receipt's, so the receipt id has to stay empty. The marked id is
    // the element's message-1, not the message's own message-2.
    QTest::newRow("xep0333 received marker")
        << "<message id='message-2'><received xmlns='urn:xmpp:chat-markers:0' id='message-1' "
           "thread='sleeping'/></message>"
        << "marker=1;markedId=message-1;markedThread=sleeping;receipt=;ext=received";
    // Each found by its namespace, not by which "received" comes first.
    QTest::newRow("marker beside a receipt")
        << "<message id='m'><received xmlns='urn:xmpp:receipts' id='a'/><received "
           "xmlns='urn:xmpp:chat-markers:0' id='b'/></message>"
        << "marker=1;markedId=b;receipt=a;ext=received";
    // XEP-0224.
    QTest::newRow("xep0224 attention")
        << "<message type='headline'><attention xmlns='urn:xmpp:attention:0'/></message>"
        << "type=4;attention=1;ext=";
    QTest::newRow("attention in other namespace")
        << "<message><attention xmlns='urn:other'/></message>"
        << "attention=0;ext=";
    // XEP-0249.
    QTest::newRow("xep0249 invitation")
        << "<message from='crone1@shakespeare.lit/desktop' to='hecate@shakespeare.lit'>"
           "<x xmlns='jabber:x:conference' jid='darkcave@macbeth.shakespeare.lit' "
           "password='cauldronburn' reason='Hey Hecate, this is the place for all good "
           "witches!'/></message>"
        << "invite=darkcave@macbeth.shakespeare.lit;invitePassword=cauldronburn;ext=";
    // XEP-0071, example 1 (with a link and a line break added): the inner markup of the
    // XHTML body, without the body's own tag, language and namespace.
    QTest::newRow("xep0071 bold")
        << "<message><body>hi!</body><html xmlns='http://jabber.org/protocol/xhtml-im'>"
           "<body xmlns='http://www.w3.org/1999/xhtml' xml:lang='en'>\n  <p "
           "style='font-weight:bold'>hi! "
           "<a href='http://x/?a=1'>l</a></p><br/>\n</body></html></message>"
        << "body=hi!;xhtml=<p style=\"font-weight:bold\">hi! <a "
           "href=\"http://x/?a=1\">l</a></p><br/>;ext=";
    // Here the outer html has the wrong namespace while its body has the right one; the outer one
    // alone is enough to refuse the markup.
    QTest::newRow("html in other namespace")
        << "<message><html xmlns='urn:other'><body "
           "xmlns='http://www.w3.org/1999/xhtml'>x</body></html></message>"
        << "xhtml=;ext=";
    // Several protocols use the tag x, so unlike request or attention it is kept when its
    // namespace is not known.
    QTest::newRow("unknown x kept")
        << "<message><x xmlns='urn:unknown' a='1'/><body>b</body></message>"
        << "body=b;ext=x";
    QTest::newRow("groupchat") << "<message type='groupchat'/>"
                               << "type=3;ext=";
}

void TestJxMessage::readExamples() {
    QFETCH(QString, xml);
    QFETCH(QString, expect);
    const JxMessage m = parsed(inClient(xml));
    for (const QString &pair : expect.split(QLatin1Char(';'))) {
        // The pair is cut at its first '=', so a value may contain more of them, as the XHTML row
        // with its attributes does. A value must not contain ';', since that separates the pairs.
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        QString got;
        // Flags come out as "0" or "1" and enums as their number. A key that matches no branch
        // ends in QFAIL, so a misspelt row cannot pass unnoticed.
        if (key == QLatin1String("type")) got = QString::number(m.type());
        else if (key == QLatin1String("id")) got = m.id();
        else if (key == QLatin1String("body")) got = m.body();
        else if (key == QLatin1String("thread")) got = m.thread();
        else if (key == QLatin1String("request")) got = QString::number(m.isReceiptRequested());
        else if (key == QLatin1String("receipt")) got = m.receiptId();
        else if (key == QLatin1String("state")) got = QString::number(m.state());
        else if (key == QLatin1String("markable")) got = QString::number(m.isMarkable());
        else if (key == QLatin1String("marker")) got = QString::number(m.marker());
        else if (key == QLatin1String("markedId")) got = m.markedId();
        else if (key == QLatin1String("markedThread")) got = m.markedThread();
        else if (key == QLatin1String("attention")) got = QString::number(m.isAttentionRequested());
        else if (key == QLatin1String("invite")) got = m.mucInvitationJid();
        else if (key == QLatin1String("invitePassword")) got = m.mucInvitationPassword();
        else if (key == QLatin1String("xhtml")) got = m.xhtml();
        else if (key == QLatin1String("ext")) got = extensionNames(m).join(QLatin1Char(','));
        else QFAIL(qPrintable(QStringLiteral("unknown key ") + key));
        QVERIFY2(got == value, qPrintable(key + QStringLiteral(": ") + got));
    }
    // Whatever was read writes out as XML that reads back to the same form.
    QCOMPARE(write(parsed(inClient(write(m)))), write(m));
}

void TestJxMessage::receiptRequestGivesId() {
    // The counter is shared by the whole process, so its value depends on what ran before. It is
    // read first and the expected id is worked out from it: a counter at 41 gives "jx42".
    const quint32 before = JxStanza::s_uniqeIdNo.loadRelaxed();
    JxMessage m;
    QVERIFY(m.id().isEmpty()); // the constructor generates none
    m.setReceiptRequested(false);
    // Only a request for a receipt creates an id; turning the request off does not.
    QVERIFY(m.id().isEmpty());
    m.setReceiptRequested(true);
    QCOMPARE(m.id(), QStringLiteral("jx%1").arg(before + 1));
    m.setReceiptRequested(true);
    // The second request finds an id already set and keeps it, so the counter is not used again.
    QCOMPARE(m.id(), QStringLiteral("jx%1").arg(before + 1));
    JxMessage withId;
    withId.setId(QStringLiteral("mine"));
    withId.setReceiptRequested(true);
    // An id chosen by the caller is never replaced, since a receipt has to refer to the id that
    // was sent.
    QCOMPARE(withId.id(), QStringLiteral("mine"));
}

void TestJxMessage::delays() {
    // XEP-0203 wins over the legacy form of XEP-0091.
    const JxMessage both =
        parsed(QStringLiteral("<message><x xmlns='jabber:x:delay' from='capulet.com' "
                              "stamp='20020910T23:08:25'>Offline Storage</x>"
                              "<delay xmlns='urn:xmpp:delay' from='capulet.com' "
                              "stamp='2002-09-10T23:41:07Z'>Offline Storage</delay></message>"));
    // 23:41:07 comes from the delay element; the legacy x, although first in the document, would
    // have given 23:08:25.
    QCOMPARE(both.stamp(), QDateTime(QDate(2002, 9, 10), QTime(23, 41, 7), Qt::UTC));
    // The legacy element must not survive as an extension either, or the message would go out with
    // two different times.
    QVERIFY(!write(both).contains(QStringLiteral("jabber:x:delay")));

    const JxMessage legacy =
        parsed(QStringLiteral("<message><x xmlns='jabber:x:delay' from='capulet.com' "
                              "stamp='20020910T23:08:25'>Offline Storage</x></message>"));
    // The legacy form names no time zone, and its time is taken as UTC.
    QCOMPARE(legacy.stamp(), QDateTime(QDate(2002, 9, 10), QTime(23, 8, 25), Qt::UTC));
    // A stamp read in the legacy form is written in that form again. The sender and the text of
    // the delay are not kept.
    QCOMPARE(write(legacy), QStringLiteral("<message type=\"normal\"><x xmlns=\"jabber:x:delay\" "
                                           "stamp=\"20020910T23:08:25\"/></message>"));

    // An unreadable XEP-0203 stamp leaves room for the legacy one.
    const JxMessage bad =
        parsed(QStringLiteral("<message><delay xmlns='urn:xmpp:delay' stamp='yesterday'/><x "
                              "xmlns='jabber:x:delay' stamp='20020910T23:08:25'/></message>"));
    QCOMPARE(bad.stamp(), QDateTime(QDate(2002, 9, 10), QTime(23, 8, 25), Qt::UTC));
    // With no legacy element to fall back on, the unreadable stamp leaves the message without a
    // valid time.
    QVERIFY(!parsed(QStringLiteral("<message><delay xmlns='urn:xmpp:delay' stamp='x'/></message>"))
                 .stamp()
                 .isValid());

    JxMessage fresh;
    // A time set in code is written in the newer form. 09:12:03 at two hours ahead becomes
    // 07:12:03Z, and the milliseconds are left out because they are zero; fullXml shows them at 7.
    fresh.setStamp(QDateTime(QDate(2019, 3, 5), QTime(9, 12, 3), Qt::OffsetFromUTC, 7200));
    QCOMPARE(write(fresh), QStringLiteral("<message type=\"chat\"><delay xmlns=\"urn:xmpp:delay\" "
                                          "stamp=\"2019-03-05T07:12:03Z\"/></message>"));
}

void TestJxMessage::extensionsKeptInOrder() {
    // The message model reads its properties as the first extension: no known child may
    // take that place, and unknown ones keep document order.
    const JxMessage m = parsed(inClient(QStringLiteral(
        "<message type='chat'><body>b</body><properties xmlns='urn:app'><p>1</p></properties>"
        "<active xmlns='http://jabber.org/protocol/chatstates'/><request "
        "xmlns='urn:xmpp:receipts'/>"
        "<other xmlns='urn:o'/><x xmlns='jabber:x:oob'><url>u</url></x></message>")));
    // active and request stand between the unknown children in the input, and taking them out must
    // not disturb the order of the rest.
    QCOMPARE(extensionNames(m), QStringList({"properties", "other", "x"}));
    QCOMPARE(m.extensions().first().firstChildElement().value(), QStringLiteral("1"));
    const QString out = write(m);
    // Extensions are written after the known elements, so the text has to end with these three in
    // their original order.
    QVERIFY(out.endsWith(
        QStringLiteral("<properties xmlns=\"urn:app\"><p>1</p></properties><other xmlns=\"urn:o\"/>"
                       "<x xmlns=\"jabber:x:oob\"><url>u</url></x></message>")));
}

// With asMarkup true the text is well-formed content and goes out as elements. With false the
// whole text goes out escaped, as plain characters, and no part of it is treated as markup.
void TestJxMessage::xhtmlSoundForm_data() {
    QTest::addColumn<QString>("xhtml");
    QTest::addColumn<bool>("asMarkup");
    QTest::newRow("markup") << "<p>Hi <em>there</em></p>" << true;
    QTest::newRow("empty element") << "line<br/>next" << true;
    // The predefined entities and numeric references need no declaration, so they count as
    // well-formed.
    QTest::newRow("references") << "&lt;b&gt; &amp; &#169;" << true;
    QTest::newRow("plain text") << "no markup at all" << true;
    QTest::newRow("bare ampersand") << "fish & chips" << false;
    QTest::newRow("unclosed") << "<p>open" << false;
    QTest::newRow("stray close") << "text</p>" << false;
    // Written unchanged, this text would close the wrapper elements early and place a second
    // message in the stream.
    QTest::newRow("stream injection")
        << "</body></html><message to='victim@x'><body>forged</body></message><html><body>"
        << false;
    // A lone closing tag is enough to end the wrapping body, so a balanced look elsewhere in the
    // output proves nothing.
    QTest::newRow("close only own body") << "</body>" << false;
    // XML itself does not define nbsp, unlike amp or lt, so the reference cannot be resolved and
    // the text goes out as characters.
    QTest::newRow("unknown entity") << "a&nbsp;b" << false;
    // XML allows a processing instruction inside an element, yet it is refused here; being
    // well-formed is not enough.
    QTest::newRow("processing instruction") << "<?evil x?>" << false;
    QTest::newRow("doctype") << "<!DOCTYPE x [<!ENTITY a 'b'>]>" << false;
    // The prefix has no namespace declaration, so this fails only where namespaces are processed.
    QTest::newRow("undeclared prefix") << "<a:b>x</a:b>" << false;
}

void TestJxMessage::xhtmlSoundForm() {
    QFETCH(QString, xhtml);
    QFETCH(bool, asMarkup);
    JxMessage m;
    m.setXhtml(xhtml);
    const QString out = write(m);

    // Whatever the text, the output is one well-formed message and nothing more.
    QDomDocument doc;
    QString err;
    // The parser accepts a single root element, so a second message after the first would already
    // fail here.
    QVERIFY2(doc.setContent(out, true, &err), qPrintable(err + QStringLiteral(": ") + out));
    const QDomElement root = doc.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("message"));
    QCOMPARE(root.attribute(QStringLiteral("to")), QString());
    // The message has no other field set, so the html wrapper has to be its only child.
    QCOMPARE(root.childNodes().size(), 1);
    const QDomElement body = root.firstChildElement().firstChildElement(QStringLiteral("body"));
    if (asMarkup) {
        // The same markup arrives: same text, same elements.
        QDomDocument ref;
        // The reference wraps the same text in a body of its own, and its parsed form gives the
        // expected text and element count. Comparing strings would fail on harmless differences
        // such as the quotes around attributes.
        QVERIFY(ref.setContent(QStringLiteral("<body xmlns='http://www.w3.org/1999/xhtml'>") +
                                   xhtml + QStringLiteral("</body>"),
                               true));
        QCOMPARE(body.text(), ref.documentElement().text());
        QCOMPARE(elementCount(body), elementCount(ref.documentElement()));
    } else {
        // No child element at all, and the text reads back character for character: the escaping
        // neither lost nor added anything.
        QVERIFY(body.firstChildElement().isNull());
        QCOMPARE(body.text(), xhtml);
    }
}

// A writer on a string has no device behind it, so the markup cannot be put into one directly and
// must still land at the right place in the output. The attribute, given in single quotes, comes
// out in double quotes.
void TestJxMessage::xhtmlWithoutDevice() {
    JxMessage m;
    m.setXhtml(QStringLiteral("<p class='c'>Hi <em>there</em></p>"));
    QString out;
    QXmlStreamWriter writer(&out);
    m.toXml(&writer);
    QCOMPARE(out,
             QStringLiteral(
                 "<message type=\"chat\"><html xmlns=\"http://jabber.org/protocol/xhtml-im\">"
                 "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p class=\"c\">Hi <em>there</em></p>"
                 "</body></html></message>"));
}

void TestJxMessage::copyOnWrite() {
    JxMessage a;
    a.setBody(QStringLiteral("one"));
    // The copy is made before any change to b, so the two may share their data at this point, and
    // each setter on b has to separate them first.
    JxMessage b = a;
    b.setBody(QStringLiteral("two"));
    b.setTo(QStringLiteral("x@y"));
    QCOMPARE(a.body(), QStringLiteral("one"));
    // Checks a second field, since a setter that skipped the separation would change a as well.
    QVERIFY(a.to().isEmpty());
}

QTEST_GUILESS_MAIN(TestJxMessage)
#include "tst_message.moc"
