/*
 * Checks how JxPresence and JxMucItem turn XML into fields and fields back into XML. Most tests
 * push a small XML string through parsed() or parsedItem(), compare the getters, then compare the
 * exact text returned by write(), so both directions are pinned by the same input. The data-driven
 * tests take their rows from a slot of the same name ending in _data, and each row carries the
 * input, the expected values and the expected output. A few tests parse twice into one object, to
 * show that nothing from the first stanza survives into the second.
 */
#include "xmpp/JxMucItem.h"
#include "xmpp/JxPresence.h"

#include "xmpptestutil.h"

#include <QtTest>

using XmppTest::write;

namespace {

// The starting object is taken by value and parsed into, so a caller can choose the state that
// exists before parsing. That matters for the type: a type word the parser does not know leaves
// the constructed type in place, as a row of typesAndShows_data shows.
JxPresence parsed(const QString &xml, JxPresence into = JxPresence(JxPresence::Available)) {
    QDomDocument doc;
    into.parse(XmppTest::dom(xml, &doc));
    return into;
}

// Starts from a default item, so a field absent from the XML shows its default value in the tests.
JxMucItem parsedItem(const QString &xml) {
    QDomDocument doc;
    JxMucItem item;
    item.parse(XmppTest::dom(xml, &doc));
    return item;
}

// Puts the inner XML inside a presence in the jabber:client namespace, which children without
// their own xmlns inherit. The attrs text is appended straight after the xmlns attribute, so it
// must begin with a space.
QString client(const QString &inner, const QString &attrs = QString()) {
    return QStringLiteral("<presence xmlns='jabber:client'") + attrs + QLatin1Char('>') + inner +
           QStringLiteral("</presence>");
}

// Shared by writeGolden, which must produce it from setters, and roundTrip, which must reproduce
// it after parsing. The comparison is on text, so attribute order and child order count: id, to,
// from on the root, then show, status, priority, the two muc elements, the vCard update,
// capabilities and finally the extension. The root has no xmlns because write() emits none there.
const char fullXml[] =
    "<presence id=\"p1\" to=\"room@conf.lit/nick\" from=\"u@d/r\">"
    "<show>dnd</show><status>Busy &amp; away</status><priority>-1</priority>"
    "<x xmlns=\"http://jabber.org/protocol/muc\"><password>cauldron</password></x>"
    "<x xmlns=\"http://jabber.org/protocol/muc#user\">"
    "<item affiliation=\"member\" jid=\"hag66@shakespeare.lit/pda\" nick=\"thirdwitch\" "
    "role=\"participant\">"
    "<actor jid=\"crone1@shakespeare.lit\"/><reason>welcome</reason></item>"
    "<status code=\"110\"/><status code=\"210\"/></x>"
    "<x xmlns=\"vcard-temp:x:update\"><photo>01abff</photo></x>"
    "<c xmlns=\"http://jabber.org/protocol/caps\" hash=\"sha-1\" "
    "node=\"http://code.google.com/p/exodus\" "
    "ver=\"QgayPKawpkPSDYmwT/WM94uAlu0=\"/>"
    "<x xmlns=\"urn:service:push\"><p>1</p></x>"
    "</presence>";

} // namespace

// Qt Test runs the private slots as test functions in the order declared. A slot ending in _data
// is not run as a test itself; it fills the table for the slot it is named after, which then runs
// once per row.
class TestJxPresence : public QObject {
    Q_OBJECT
private slots:
    void writeGolden();
    void roundTrip();
    void emptyPresence();
    void typesAndShows_data();
    void typesAndShows();
    void priority_data();
    void priority();
    void vCardUpdate_data();
    void vCardUpdate();
    void capabilities();
    void mucParts();
    void unknownChildrenKept();
    void repeatedChildMalformed_data();
    void repeatedChildMalformed();
    void copyOnWrite();

    void mucItemStrings();
    void mucItemParse_data();
    void mucItemParse();
    void mucItemWrite();
};

void TestJxPresence::writeGolden() {
    JxPresence p(JxPresence::Available);
    p.setId(QStringLiteral("p1"));
    p.setTo(QStringLiteral("room@conf.lit/nick"));
    p.setFrom(QStringLiteral("u@d/r"));
    p.setAvailableStatusType(JxPresence::DND);
    // The raw ampersand must come out as &amp; in the golden text, which shows that escaping is
    // the writer's work and not the caller's.
    p.setStatusText(QStringLiteral("Busy & away"));
    p.setPriority(-1);
    p.setMucSupported(true);
    p.setMucPassword(QStringLiteral("cauldron"));
    JxMucItem item;
    item.setAffiliation(JxMucItem::MemberAffiliation);
    item.setRole(JxMucItem::ParticipantRole);
    item.setJid(QStringLiteral("hag66@shakespeare.lit/pda"));
    item.setNick(QStringLiteral("thirdwitch"));
    item.setActor(QStringLiteral("crone1@shakespeare.lit"));
    item.setReason(QStringLiteral("welcome"));
    p.setMucItem(item);
    p.setMucStatusCodes({110, 210});
    p.setVCardUpdateType(JxPresence::UpdatePhoto);
    // The hash is held as raw bytes, three here, and written as the lowercase hex digits 01abff.
    // The capability ver below is likewise set as decoded bytes and written as base64.
    p.setPhotoHash(QByteArray::fromHex("01abff"));
    p.setCapabilityHash(QStringLiteral("sha-1"));
    p.setCapabilityNode(QStringLiteral("http://code.google.com/p/exodus"));
    p.setCapabilityVer(QByteArray::fromBase64("QgayPKawpkPSDYmwT/WM94uAlu0="));
    JxElement push;
    push.setTagName(QStringLiteral("x"));
    push.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:service:push"));
    JxElement child;
    child.setTagName(QStringLiteral("p"));
    child.setValue(QStringLiteral("1"));
    push.appendChild(child);
    p.setExtensions({push});
    QCOMPARE(write(p), QString::fromLatin1(fullXml));
    // The language and type were left out of the golden text, so they are set afterwards and only
    // the opening tag is compared. It fixes xml:lang as the first attribute and type as the last;
    // the type was not written while it was Available.
    p.setLang(QStringLiteral("en"));
    p.setType(JxPresence::Unavailable);
    QVERIFY(write(p).startsWith(
        QStringLiteral("<presence xml:lang=\"en\" id=\"p1\" to=\"room@conf.lit/nick\" "
                       "from=\"u@d/r\" type=\"unavailable\">")));
}

void TestJxPresence::roundTrip() {
    QString xml = QString::fromLatin1(fullXml);
    // Index 10 is just past "<presence ", so the namespace becomes the first attribute. The parsed
    // children then sit in jabber:client, yet the text written at the end must equal fullXml,
    // which has no xmlns on the root.
    xml.insert(10, QStringLiteral("xmlns=\"jabber:client\" "));
    const JxPresence p = parsed(xml);
    QCOMPARE(p.availableStatusType(), JxPresence::DND);
    QCOMPARE(p.priority(), -1);
    QCOMPARE(p.mucPassword(), QStringLiteral("cauldron"));
    QCOMPARE(p.mucItem().nick(), QStringLiteral("thirdwitch"));
    QCOMPARE(p.mucStatusCodes(), QList<int>({110, 210}));
    QCOMPARE(p.photoHash(), QByteArray::fromHex("01abff"));
    QCOMPARE(p.capabilityVer().toBase64(), QByteArray("QgayPKawpkPSDYmwT/WM94uAlu0="));
    QCOMPARE(p.extensions().size(), 1);
    QCOMPARE(write(p), QString::fromLatin1(fullXml));
}

// Pins the defaults, and that a default is not written: Online, priority 0 and no vCard update all
// leave the element bare.
void TestJxPresence::emptyPresence() {
    const JxPresence p = parsed(QStringLiteral("<presence/>"));
    QCOMPARE(p.type(), JxPresence::Available);
    QCOMPARE(p.availableStatusType(), JxPresence::Online);
    QCOMPARE(p.priority(), 0);
    QVERIFY(p.statusText().isEmpty());
    QCOMPARE(p.vCardUpdateType(), JxPresence::UpdateNone);
    QVERIFY(!p.isMucSupported());
    QVERIFY(p.mucItem().isNull());
    QCOMPARE(write(p), QStringLiteral("<presence/>"));
}

void TestJxPresence::typesAndShows_data() {
    QTest::addColumn<QString>("xml");
    // The constructed, type and show columns hold enum values as plain integers, so reordering
    // JxPresence's enums breaks these rows. For type, 1 is Available and 2 is Unavailable; for
    // show, 0 is Online.
    QTest::addColumn<int>("constructed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("show");
    QTest::addColumn<QString>("written");
    // RFC 6121, 3.1.1 and 4.
    QTest::newRow("subscribe")
        << "<presence id='xk3h1v69' to='juliet@example.com' type='subscribe'/>" << 1 << 3 << 0
        << "<presence id=\"xk3h1v69\" to=\"juliet@example.com\" type=\"subscribe\"/>";
    QTest::newRow("probe") << "<presence type='probe'/>" << 1 << 7 << 0
                           << "<presence type=\"probe\"/>";
    QTest::newRow("away") << "<presence><show>away</show></presence>" << 1 << 1 << 1
                          << "<presence><show>away</show></presence>";
    QTest::newRow("invisible") << "<presence><show>invisible</show></presence>" << 1 << 1 << 5
                               << "<presence><show>invisible</show></presence>";
    // The object is built as Unavailable (2) and the word "available" is not recognised, so the
    // type stays 2 and is written as unavailable. Starting from Available would hide the
    // difference between keeping the type and resetting it.
    QTest::newRow("type word not in table")
        << "<presence type='available'/>" << 2 << 2 << 0 << "<presence type=\"unavailable\"/>";
    // Show words are matched with their case: "Away" is not "away", so the show stays at 0 and no
    // show element is written back.
    QTest::newRow("unknown show keeps value")
        << "<presence><show>Away</show></presence>" << 1 << 1 << 0 << "<presence/>";
    // The error child is written back along with its condition and that condition's namespace.
    QTest::newRow("error") << "<presence type='error'><error type='cancel'><gone "
                              "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>"
                           << 1 << 0 << 0
                           << "<presence type=\"error\"><error type=\"cancel\"><gone "
                              "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></presence>";
}

void TestJxPresence::typesAndShows() {
    QFETCH(QString, xml);
    QFETCH(int, constructed);
    QFETCH(int, type);
    QFETCH(int, show);
    QFETCH(QString, written);
    const JxPresence p = parsed(xml, JxPresence(JxPresence::Type(constructed)));
    QCOMPARE(int(p.type()), type);
    QCOMPARE(int(p.availableStatusType()), show);
    QCOMPARE(write(p), written);
}

void TestJxPresence::priority_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("positive") << "5" << 5 << "<presence><priority>5</priority></presence>";
    QTest::newRow("negative") << "-1" << -1 << "<presence><priority>-1</priority></presence>";
    // Text that is not a number reads as 0, and a priority of 0 is left out when writing, so the
    // element disappears.
    QTest::newRow("not a number") << "high" << 0 << "<presence/>";
    // XMPP limits priority to -128 to 127, but the parser and writer pass 300 through unchanged.
    // Code that needs the limit has to apply it itself.
    QTest::newRow("no range check")
        << "300" << 300 << "<presence><priority>300</priority></presence>";
}

void TestJxPresence::priority() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, written);
    const JxPresence p =
        parsed(client(QStringLiteral("<priority>") + text + QStringLiteral("</priority>")));
    QCOMPARE(p.priority(), value);
    QCOMPARE(write(p), written);
}

void TestJxPresence::vCardUpdate_data() {
    QTest::addColumn<QString>("inner");
    // The type column holds the enum value: 1 for an empty photo element, 2 for a photo with a
    // hash, 3 for an update without a photo child. The empty and the missing photo both give an
    // empty hash, so only the type tells them apart, and each must be written back in its own
    // form.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<QString>("written");
    // XEP-0153, 4.1.
    QTest::newRow("xep0153")
        << "<x xmlns='vcard-temp:x:update'><photo>sha1-hash-of-image</photo></x>" << 2
        << QByteArray::fromHex("a1afae")
        << "<presence><x xmlns=\"vcard-temp:x:update\"><photo>a1afae</photo></x></presence>";
    QTest::newRow("mixed case")
        << "<x xmlns='vcard-temp:x:update'><photo>aB0f</photo></x>" << 2
        << QByteArray("\xab\x0f", 2)
        << "<presence><x xmlns=\"vcard-temp:x:update\"><photo>ab0f</photo></x></presence>";
    QTest::newRow("empty photo")
        << "<x xmlns='vcard-temp:x:update'><photo/></x>" << 1 << QByteArray()
        << "<presence><x xmlns=\"vcard-temp:x:update\"><photo/></x></presence>";
    QTest::newRow("no photo") << "<x xmlns='vcard-temp:x:update'/>" << 3 << QByteArray()
                              << "<presence><x xmlns=\"vcard-temp:x:update\"/></presence>";
}

void TestJxPresence::vCardUpdate() {
    QFETCH(QString, inner);
    QFETCH(int, type);
    QFETCH(QByteArray, hash);
    QFETCH(QString, written);
    const JxPresence p = parsed(client(inner));
    QCOMPARE(int(p.vCardUpdateType()), type);
    QCOMPARE(p.photoHash(), hash);
    QCOMPARE(write(p), written);
    // A recognised x element must not be kept as an extension too, or it would be written twice.
    QVERIFY(p.extensions().isEmpty());
}

void TestJxPresence::capabilities() {
    // XEP-0115, 1.2, with a legacy ext attribute.
    const JxPresence p = parsed(
        client(QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' "
                              "node='http://code.google.com/p/exodus' "
                              "ver='QgayPKawpkPSDYmwT/WM94uAlu0=' ext='voice-v1  video-v1 '/>")));
    QCOMPARE(p.capabilityHash(), QStringLiteral("sha-1"));
    QCOMPARE(p.capabilityNode(), QStringLiteral("http://code.google.com/p/exodus"));
    // The 28 base64 characters with one padding sign decode to 20 bytes, the length of a SHA-1
    // digest. The getter returns these bytes, not the text.
    QCOMPARE(p.capabilityVer().size(), 20);
    // The input has a double space and a trailing space, so the split has to drop empty parts. The
    // list is readable but never goes out again, as the check on "ext=" shows.
    QCOMPARE(p.capabilityExt(), QStringList({"voice-v1", "video-v1"}));
    QVERIFY(!write(p).contains(QStringLiteral("ext=")));

    // Without a hash the element is read but not written back.
    const JxPresence noHash =
        parsed(client(QStringLiteral("<c xmlns='http://jabber.org/protocol/caps' node='n' "
                                     "ver='QgayPKawpkPSDYmwT/WM94uAlu0='/>")));
    QCOMPARE(noHash.capabilityNode(), QStringLiteral("n"));
    QCOMPARE(write(noHash), QStringLiteral("<presence/>"));

    // A "c" in another namespace is an extension.
    const JxPresence other = parsed(client(QStringLiteral("<c xmlns='urn:other' node='n'/>")));
    QVERIFY(other.capabilityNode().isEmpty());
    QCOMPARE(write(other),
             QStringLiteral("<presence><c xmlns=\"urn:other\" node=\"n\"/></presence>"));
}

void TestJxPresence::mucParts() {
    // XEP-0045, 7.2.3: presence of an occupant, with self-presence codes.
    JxPresence p = parsed(
        client(QStringLiteral(
                   "<x xmlns='http://jabber.org/protocol/muc#user'>"
                   "<item affiliation='member' role='participant' jid='hag66@shakespeare.lit/pda'/>"
                   "<status code='110'/><status code='210'/></x>"),
               QStringLiteral(" from='coven@chat.shakespeare.lit/thirdwitch' "
                              "to='hag66@shakespeare.lit/pda' id='n13mt3l'")));
    QCOMPARE(p.mucItem().affiliation(), JxMucItem::MemberAffiliation);
    QCOMPARE(p.mucItem().role(), JxMucItem::ParticipantRole);
    QCOMPARE(p.mucStatusCodes(), QList<int>({110, 210}));

    // A second muc#user element replaces the codes; it does not append.
    QDomDocument doc;
    // Parses into the same object on purpose. The code 'x' is not a number and is stored as 0
    // rather than skipped, so the list is {0} and not empty. The new element has no item, so the
    // item from the first parse must be gone.
    p.parse(
        XmppTest::dom(client(QStringLiteral(
                          "<x xmlns='http://jabber.org/protocol/muc#user'><status code='x'/></x>")),
                      &doc));
    QCOMPARE(p.mucStatusCodes(), QList<int>({0}));
    QVERIFY(p.mucItem().isNull());

    // XEP-0045, 7.2.1: the join presence, no password.
    const JxPresence join =
        parsed(client(QStringLiteral("<x xmlns='http://jabber.org/protocol/muc'/>")));
    // The mere presence of the muc element sets the flag; a password is not needed. Writing then
    // gives the element without a password child.
    QVERIFY(join.isMucSupported());
    QVERIFY(join.mucPassword().isEmpty());
    QCOMPARE(write(join),
             QStringLiteral("<presence><x xmlns=\"http://jabber.org/protocol/muc\"/></presence>"));
}

void TestJxPresence::unknownChildrenKept() {
    // Mixes children that are kept with children that are dropped. The x and nick elements become
    // extensions in document order, while the status in a foreign namespace and the addresses
    // element appear neither in the list nor in the output. The x stands before show in the input
    // but after it in the output.
    const JxPresence p = parsed(
        client(QStringLiteral("<x xmlns='urn:service:push'>payload</x><show>chat</show>"
                              "<status xmlns='urn:other'>s</status><addresses xmlns='urn:any'/>"
                              "<nick xmlns='http://jabber.org/protocol/nick'>Romeo</nick>")));
    QStringList names;
    for (const JxElement &e : p.extensions()) names << e.tagName();
    QCOMPARE(names, QStringList({"x", "nick"}));
    // A status of another namespace is no status. Extensions come after every standard child.
    QVERIFY(p.statusText().isEmpty());
    QCOMPARE(
        write(p),
        QStringLiteral("<presence><show>chat</show><x xmlns=\"urn:service:push\">payload</x>"
                       "<nick xmlns=\"http://jabber.org/protocol/nick\">Romeo</nick></presence>"));
}

void TestJxPresence::repeatedChildMalformed_data() {
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("malformed");
    // The templates nest, so the inner ones are filled first: item goes into user's placeholder.
    // An empty QString gives an element without children. The three x forms differ only by
    // namespace, and that is what tells the kinds apart.
    const QString user = QStringLiteral("<x xmlns='http://jabber.org/protocol/muc#user'>%1</x>");
    const QString item = QStringLiteral("<item affiliation='member' role='participant'>%1</item>");
    const QString vcard = QStringLiteral("<x xmlns='vcard-temp:x:update'>%1</x>");
    const QString caps = QStringLiteral(
        "<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' node='n' ver='QgayPA=='/>");
    QTest::newRow("show") << "<show>dnd</show><show>chat</show>"
                          << "two show elements";
    QTest::newRow("status") << "<status>a</status><status>b</status>"
                            << "two status elements";
    // The two German statuses have a status without a language between them, so the check has to
    // remember each language seen and not just compare neighbours. The one without a language is
    // not read either: the status text is expected to be empty.
    QTest::newRow("status, twice in one language")
        << "<status xml:lang='de'>a</status><status>c</status><status xml:lang='de'>b</status>"
        << "two status elements";
    QTest::newRow("priority") << "<priority>1</priority><priority>9</priority>"
                              << "two priority elements";
    QTest::newRow("room's user data")
        << user.arg(item.arg(QString())) + user.arg(QString()) << "two muc#user elements";
    QTest::newRow("room's item") << user.arg(item.arg(QString()) + item.arg(QString()))
                                 << "two item elements";
    QTest::newRow("item's actor") << user.arg(item.arg("<actor jid='a@d'/><actor jid='b@d'/>"))
                                  << "two actor elements";
    QTest::newRow("item's reason")
        << user.arg(item.arg("<reason>a</reason><reason>b</reason>")) << "two reason elements";
    QTest::newRow("join element") << "<x xmlns='http://jabber.org/protocol/muc'/>"
                                     "<x xmlns='http://jabber.org/protocol/muc'/>"
                                  << "two muc elements";
    QTest::newRow("picture's update")
        << vcard.arg("<photo>01</photo>") + vcard.arg(QString()) << "two vCard update elements";
    QTest::newRow("photo") << vcard.arg("<photo>01</photo><photo>02</photo>")
                           << "two photo elements";
    QTest::newRow("capabilities") << caps + caps << "two capabilities elements";
    // Not repeated: several status codes, one child of each kind beside one of the same
    // name in another namespace, different kinds of "x".
    QTest::newRow("status codes") << user.arg(item.arg(QString()) +
                                              "<status code='110'/><status code='210'/>")
                                  << "";
    QTest::newRow("same name, another namespace")
        << "<show>dnd</show><show xmlns='urn:other'>chat</show><status>s</status>"
           "<status xmlns='urn:other'>t</status>"
        << "";
    // One status a language: the one without a language is read.
    QTest::newRow("status in two languages")
        << "<status xml:lang='de'>schlicht</status><status>plain</status>"
        << "";
    QTest::newRow("different kinds of x")
        << user.arg(item.arg(QString())) + vcard.arg("<photo>01</photo>") +
               "<x xmlns='http://jabber.org/protocol/muc'/><x xmlns='urn:service:push'>1</x>"
        << "";
}

// A child the client reads given twice makes the presence malformed (its reader refuses it
// whole) and is read as none given; the first kind found is named. Parsing again clears it.
void TestJxPresence::repeatedChildMalformed() {
    QFETCH(QString, inner);
    QFETCH(QString, malformed);
    // Not const, because the same object is parsed again at the end to show that the malformed
    // text is reset.
    JxPresence p = parsed(client(inner));
    QCOMPARE(p.malformed(), malformed);
    // Applies to the two-language row alone. The German status comes first in the input, so taking
    // simply the first status would fail here.
    if (inner.contains(QLatin1String("<status>plain")))
        QCOMPARE(p.statusText(), QStringLiteral("plain"));
    if (!malformed.isEmpty()) {
        // These three checks run for every malformed row. They fit because a malformed row either
        // repeats show, status or priority or leaves them at their defaults; keep that in mind
        // when adding a row that mixes a single valid one with another repeated child.
        QCOMPARE(p.availableStatusType(), JxPresence::Online);
        QVERIFY(p.statusText().isEmpty());
        QCOMPARE(p.priority(), 0);
        // The expected message text selects which further fields must be empty, so rewording a
        // message can silently switch a check off. Rows for a repeated actor or reason match none
        // of these words and are checked only by the message and the three defaults above.
        if (malformed.contains("item") || malformed.contains("muc#user"))
            QVERIFY(p.mucItem().isNull());
        if (malformed.contains("photo") || malformed.contains("vCard"))
            QCOMPARE(p.vCardUpdateType(), JxPresence::UpdateNone);
        if (malformed.contains("capabilities")) QVERIFY(p.capabilityNode().isEmpty());
        // "muc elements" matches the join element's message but not "two muc#user elements", where
        // the words are not adjacent.
        if (malformed.contains("muc elements")) QVERIFY(!p.isMucSupported());
    }
    QDomDocument doc;
    p.parse(XmppTest::dom(client(QStringLiteral("<show>away</show>")), &doc));
    QVERIFY(p.malformed().isEmpty());
}

void TestJxPresence::copyOnWrite() {
    JxPresence a;
    a.setStatusText(QStringLiteral("one"));
    // After the copy, a setter on b must detach b's data first; if both still shared it, a would
    // read "two".
    JxPresence b = a;
    b.setStatusText(QStringLiteral("two"));
    QCOMPARE(a.statusText(), QStringLiteral("one"));
}

void TestJxPresence::mucItemStrings() {
    // The position in the list is the expected enum value, so the order here mirrors the enum.
    // Index 0 stands for no affiliation and the loop skips it. The word "none" is a real value: 2
    // as an affiliation but 1 as a role.
    const QStringList affiliations = {"", "outcast", "none", "member", "admin", "owner"};
    for (int i = 1; i < affiliations.size(); ++i) {
        QCOMPARE(int(JxMucItem::affiliationFromString(affiliations.at(i))), i);
        QCOMPARE(JxMucItem::affiliationToString(JxMucItem::Affiliation(i)), affiliations.at(i));
    }
    const QStringList roles = {"", "none", "visitor", "participant", "moderator"};
    for (int i = 1; i < roles.size(); ++i) {
        QCOMPARE(int(JxMucItem::roleFromString(roles.at(i))), i);
        QCOMPARE(JxMucItem::roleToString(JxMucItem::Role(i)), roles.at(i));
    }
    // The conversion functions match case exactly and give 0 otherwise. JxMucItem::parse is more
    // lenient: the mixed case row of mucItemParse_data reads the same two words as 5 and 4.
    QCOMPARE(int(JxMucItem::affiliationFromString(QStringLiteral("Owner"))), 0);
    QCOMPARE(int(JxMucItem::roleFromString(QStringLiteral("MODERATOR"))), 0);
    QCOMPARE(JxMucItem::affiliationToString(JxMucItem::Affiliation(9)), QString());
    QCOMPARE(JxMucItem::roleToString(JxMucItem::Role(-1)), QString());
}

void TestJxPresence::mucItemParse_data() {
    QTest::addColumn<QString>("xml");
    // A row needs all five commas even when fields are empty, because the test indexes the split
    // list. The reason comes last since it may contain commas itself.
    QTest::addColumn<QString>("fields"); // affiliation,role,jid,nick,actor,reason
    QTest::addColumn<QString>("written");
    // XEP-0045, 9.2: a kick with actor and reason.
    QTest::newRow("xep0045 kick") << "<item affiliation='none' role='none' nick='pistol'><actor "
                                     "nick='Fluellen' jid='fluellen@shakespeare.lit'/>"
                                     "<reason>Avaunt, you cullion!</reason></item>"
                                  << "2,1,,pistol,fluellen@shakespeare.lit,Avaunt, you cullion!"
                                  << "<item affiliation=\"none\" nick=\"pistol\" "
                                     "role=\"none\"><actor jid=\"fluellen@shakespeare.lit\"/>"
                                     "<reason>Avaunt, you cullion!</reason></item>";
    QTest::newRow("mixed case") << "<item affiliation='Owner' role='MODERATOR'/>"
                                << "5,4,,,,"
                                << "<item affiliation=\"owner\" role=\"moderator\"/>";
    // Unknown words read as 0 and their attributes are not written, so the jid alone remains.
    QTest::newRow("unknown words") << "<item affiliation='king' role='jester' jid='a@b'/>"
                                   << "0,0,a@b,,,"
                                   << "<item jid=\"a@b\"/>";
    // An actor without a jid reads as an empty actor, and neither it nor an empty reason is
    // written back.
    QTest::newRow("actor by nick only, empty reason")
        << "<item role='visitor'><actor nick='x'/><reason/></item>"
        << "0,2,,,,"
        << "<item role=\"visitor\"/>";
    QTest::newRow("empty") << "<item/>"
                           << "0,0,,,,"
                           << "<item/>";
}

void TestJxPresence::mucItemParse() {
    QFETCH(QString, xml);
    QFETCH(QString, fields);
    QFETCH(QString, written);
    const JxMucItem item = parsedItem(xml);
    const QStringList f = fields.split(QLatin1Char(','));
    QCOMPARE(int(item.affiliation()), f.at(0).toInt());
    QCOMPARE(int(item.role()), f.at(1).toInt());
    QCOMPARE(item.jid(), f.at(2));
    QCOMPARE(item.nick(), f.at(3));
    QCOMPARE(item.actor(), f.at(4));
    // Joins the rest of the list again, since the split also cut the reason: "Avaunt" and " you
    // cullion!" become one text with its comma.
    QCOMPARE(item.reason(), f.mid(5).join(QLatin1Char(',')));
    QCOMPARE(write(item), written);
    // The output is parsed and written once more and must not change, so whatever the first pass
    // normalised is stable afterwards.
    const JxMucItem again = parsedItem(write(item));
    QCOMPARE(write(again), written);
}

// An item counts as null until a field is set, and one field, here the role, is enough to change
// that. A null item can still be written and gives a bare element.
void TestJxPresence::mucItemWrite() {
    JxMucItem item;
    QVERIFY(item.isNull());
    QCOMPARE(write(item), QStringLiteral("<item/>"));
    item.setRole(JxMucItem::ModeratorRole);
    QVERIFY(!item.isNull());
    QCOMPARE(write(item), QStringLiteral("<item role=\"moderator\"/>"));
}

// Builds a main() with a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJxPresence)
#include "tst_presence.moc"
