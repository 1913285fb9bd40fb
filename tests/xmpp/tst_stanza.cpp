#include "xmpp/JxIq.h"
#include "xmpp/JxStanza.h"
#include "xmpp/JxUtils.h"

#include "xmpptestutil.h"

#include <QtTest>

using XmppTest::write;

Q_DECLARE_METATYPE(JxStanza::Error)

namespace {

// The smallest concrete stanza: the base's parts inside a "s" element.
class PlainStanza : public JxStanza {
public:
    void toXml(QXmlStreamWriter *writer) const override {
        writer->writeStartElement(QStringLiteral("s"));
        error().toXml(writer);
        extensionsToXml(writer);
        writer->writeEndElement();
    }
};

template <typename T>
T parsed(const QString &xml) {
    QDomDocument doc;
    T stanza;
    stanza.parse(XmppTest::dom(xml, &doc));
    return stanza;
}

JxStanza::Error makeError(int code, int type, int condition, const QString &text) {
    JxStanza::Error e;
    e.setCode(code);
    e.setType(JxStanza::Error::Type(type));
    e.setCondition(JxStanza::Error::Condition(condition));
    e.setText(text);
    return e;
}

const QString stanzaNs = QStringLiteral("urn:ietf:params:xml:ns:xmpp-stanzas");

} // namespace

class TestJxStanza : public QObject {
    Q_OBJECT
private slots:
    void generatedIds();
    void errorTables();
    void errorWrite_data();
    void errorWrite();
    void errorParse_data();
    void errorParse();
    void commonAttributes();
    void extendedAddresses();
    void copyOnWrite();

    void iqWrite_data();
    void iqWrite();
    void iqParse_data();
    void iqParse();
    void iqErrorWrittenOnce();
    void iqPayloadHooks();
};

void TestJxStanza::generatedIds() {
    const quint32 start = JxStanza::s_uniqeIdNo.loadRelaxed();
    JxIq a(JxIq::Get);
    JxIq b(JxIq::Set);
    PlainStanza plain;
    plain.generateAndSetNextId();
    QCOMPARE(a.id(), QStringLiteral("jx%1").arg(start + 1));
    QCOMPARE(b.id(), QStringLiteral("jx%1").arg(start + 2));
    QCOMPARE(plain.id(), QStringLiteral("jx%1").arg(start + 3));
    const JxIq copy = b; // a copy shares the id, it takes no new one
    QCOMPARE(copy.id(), b.id());
    QVERIFY(PlainStanza().id().isEmpty()); // the base constructor generates nothing

    JxStanza::s_uniqeIdNo.storeRelaxed(0xFFFFFFFFu);
    JxIq wrapped(JxIq::Get);
    QCOMPARE(wrapped.id(), QStringLiteral("jx0"));
    JxStanza::s_uniqeIdNo.storeRelaxed(start + 3);
}

void TestJxStanza::errorTables() {
    JxStanza::Error e;
    QCOMPARE(int(e.type()), -1);
    QCOMPARE(int(e.condition()), -1);
    const QStringList conditions = {"bad-request",
                                    "conflict",
                                    "feature-not-implemented",
                                    "forbidden",
                                    "gone",
                                    "internal-server-error",
                                    "item-not-found",
                                    "jid-malformed",
                                    "not-acceptable",
                                    "not-allowed",
                                    "not-authorized",
                                    "payment-required",
                                    "recipient-unavailable",
                                    "redirect",
                                    "registration-required",
                                    "remote-server-not-found",
                                    "remote-server-timeout",
                                    "resource-constraint",
                                    "service-unavailable",
                                    "subscription-required",
                                    "undefined-condition",
                                    "unexpected-request"};
    for (int i = 0; i < conditions.size(); ++i) {
        e.setConditionFromStr(conditions.at(i));
        QCOMPARE(int(e.condition()), i);
        QCOMPARE(e.getConditionStr(), conditions.at(i));
    }
    const QStringList types = {"cancel", "continue", "modify", "auth", "wait"};
    for (int i = 0; i < types.size(); ++i) {
        e.setTypeFromStr(types.at(i));
        QCOMPARE(int(e.type()), i);
        QCOMPARE(e.getTypeStr(), types.at(i));
    }
    e.setTypeFromStr(QStringLiteral("Cancel"));
    QCOMPARE(int(e.type()), -1);
    e.setConditionFromStr(QStringLiteral("no-such"));
    QCOMPARE(int(e.condition()), -1);
    e.setCondition(JxStanza::Error::Condition(99));
    QCOMPARE(e.getConditionStr(), QString());
    QCOMPARE(JxStanza::Error::Conflict, 1);
    QCOMPARE(JxStanza::Error::NotAuthorized, 10);
    QCOMPARE(JxStanza::Error::UndefinedCondition, 20);
}

void TestJxStanza::errorWrite_data() {
    QTest::addColumn<JxStanza::Error>("error");
    QTest::addColumn<QString>("xml");
    QTest::newRow("code and text alone write nothing") << makeError(404, -1, -1, "gone") << "";
    QTest::newRow("type only") << makeError(0, 4, -1, "") << "<error type=\"wait\"/>";
    QTest::newRow("type and code")
        << makeError(500, 4, -1, "") << "<error type=\"wait\" code=\"500\"/>";
    QTest::newRow("full") << makeError(503, 0, 18, "Try later & again")
                          << "<error type=\"cancel\" code=\"503\"><service-unavailable xmlns=\"" +
                                 stanzaNs + "\"/><text xml:lang=\"en\" xmlns=\"" + stanzaNs +
                                 "\">Try later &amp; again</text></error>";
    QTest::newRow("condition only")
        << makeError(-5, -1, 0, "") << "<error><bad-request xmlns=\"" + stanzaNs + "\"/></error>";
}

void TestJxStanza::errorWrite() {
    QFETCH(JxStanza::Error, error);
    QFETCH(QString, xml);
    QCOMPARE(write(error), xml);
}

void TestJxStanza::errorParse_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<JxStanza::Error>("error");
    const QString ns = " xmlns='" + stanzaNs + "'";
    // RFC 6120, 8.3.2.
    QTest::newRow("rfc6120") << "<error type='cancel'><service-unavailable" + ns + "/><text" + ns +
                                    " xml:lang='en'>Service not available</text></error>"
                             << makeError(0, 0, 18, "Service not available");
    QTest::newRow("code not a number")
        << "<error code='x4' type='auth'><forbidden" + ns + "/></error>" << makeError(0, 3, 3, "");
    QTest::newRow("later condition wins")
        << "<error code='409'><conflict" + ns + "/><gone" + ns + "/></error>"
        << makeError(409, -1, 4, "");
    QTest::newRow("text in any namespace")
        << "<error type='modify'><text xmlns='urn:other'>t</text></error>"
        << makeError(0, 2, -1, "t");
    QTest::newRow("condition in other namespace ignored")
        << "<error type='cancel'><conflict xmlns='urn:other'/></error>" << makeError(0, 0, -1, "");
    QTest::newRow("unknown condition")
        << "<error type='cancel'><no-such" + ns + "/></error>" << makeError(0, 0, -1, "");
    QTest::newRow("unknown type") << "<error type='CANCEL'/>" << makeError(0, -1, -1, "");
}

void TestJxStanza::errorParse() {
    QFETCH(QString, xml);
    QFETCH(JxStanza::Error, error);
    QDomDocument doc;
    JxStanza::Error got;
    got.parse(XmppTest::dom(xml, &doc));
    QCOMPARE(got.code(), error.code());
    QCOMPARE(got.type(), error.type());
    QCOMPARE(got.condition(), error.condition());
    QCOMPARE(got.text(), error.text());
}

void TestJxStanza::commonAttributes() {
    const PlainStanza s = parsed<PlainStanza>(
        QStringLiteral("<s xmlns='jabber:client' from='a@b/c' to='d@e' id='i1' lang='de'>"
                       "<error type='wait'><resource-constraint "
                       "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></s>"));
    QCOMPARE(s.from(), QStringLiteral("a@b/c"));
    QCOMPARE(s.to(), QStringLiteral("d@e"));
    QCOMPARE(s.id(), QStringLiteral("i1"));
    QCOMPARE(s.lang(), QStringLiteral("de"));
    QCOMPARE(s.error().condition(), JxStanza::Error::ResourceConstraint);

    const PlainStanza empty = parsed<PlainStanza>(QStringLiteral("<s/>"));
    QVERIFY(empty.from().isEmpty() && empty.to().isEmpty() && empty.id().isEmpty() &&
            empty.lang().isEmpty());
    QCOMPARE(int(empty.error().type()), -1);
}

void TestJxStanza::extendedAddresses() {
    // XEP-0033 example, plus entries that must be dropped.
    const PlainStanza s = parsed<PlainStanza>(
        QStringLiteral("<s><addresses xmlns='http://jabber.org/protocol/address'>"
                       "<address type='to' jid='hildjj@jabber.org/Work' desc='Joe Hildebrand'/>"
                       "<address type='cc' jid='jer@jabber.org/Home' delivered='true'/>"
                       "<address type='bcc' jid='x@y' delivered='TRUE'/>"
                       "<address jid='notype@y'/>"
                       "<address type='to'/>"
                       "</addresses></s>"));
    const QList<JxExtendedAddress> list = s.extendedAddresses();
    QCOMPARE(list.size(), 3);
    // Found by their namespace: addresses of another one are none.
    QVERIFY(parsed<PlainStanza>(QStringLiteral("<s><addresses xmlns='urn:any'><address "
                                               "type='to' jid='a@b'/></addresses></s>"))
                .extendedAddresses()
                .isEmpty());
    QCOMPARE(list.at(0).description(), QStringLiteral("Joe Hildebrand"));
    QVERIFY(!list.at(0).isDelivered());
    QVERIFY(list.at(1).isDelivered());
    QVERIFY(!list.at(2).isDelivered());
    QCOMPARE(write(s),
             QStringLiteral(
                 "<s><addresses xmlns=\"http://jabber.org/protocol/address\">"
                 "<address desc=\"Joe Hildebrand\" jid=\"hildjj@jabber.org/Work\" type=\"to\"/>"
                 "<address delivered=\"true\" jid=\"jer@jabber.org/Home\" type=\"cc\"/>"
                 "<address jid=\"x@y\" type=\"bcc\"/></addresses></s>"));

    JxExtendedAddress noJid;
    noJid.setType(QStringLiteral("to"));
    QVERIFY(!noJid.isValid());
    QCOMPARE(write(noJid), QStringLiteral("<address jid=\"\" type=\"to\"/>"));
}

void TestJxStanza::copyOnWrite() {
    JxIq a(JxIq::Get);
    a.setTo(QStringLiteral("x@y"));
    JxIq b = a;
    b.setTo(QStringLiteral("z@y"));
    b.setType(JxIq::Set);
    QCOMPARE(a.to(), QStringLiteral("x@y"));
    QCOMPARE(a.type(), JxIq::Get);
    // Extensions alias their trees: a list copy does not copy them.
    JxElement ext;
    ext.setTagName(QStringLiteral("e"));
    a.setExtensions({ext});
    JxIq c = a;
    c.extensions().first().setValue(QStringLiteral("shared"));
    QCOMPARE(a.extensions().first().value(), QStringLiteral("shared"));
}

void TestJxStanza::iqWrite_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("xml"); // %1 = the generated id
    QTest::newRow("get all attributes") << 1 << "a@b"
                                        << "c@d/r"
                                        << "<iq id=\"%1\" to=\"a@b\" from=\"c@d/r\" type=\"get\"/>";
    QTest::newRow("no to") << 2 << ""
                           << "c@d"
                           << "<iq id=\"%1\" from=\"c@d\" type=\"set\"/>";
    QTest::newRow("result") << 3 << ""
                            << ""
                            << "<iq id=\"%1\" type=\"result\"/>";
    QTest::newRow("error") << 0 << "s"
                           << ""
                           << "<iq id=\"%1\" to=\"s\" type=\"error\"/>";
}

void TestJxStanza::iqWrite() {
    QFETCH(int, type);
    QFETCH(QString, to);
    QFETCH(QString, from);
    QFETCH(QString, xml);
    JxIq iq{JxIq::Type(type)};
    iq.setTo(to);
    iq.setFrom(from);
    iq.setLang(QStringLiteral("en")); // never written for an IQ
    QCOMPARE(write(iq), xml.arg(iq.id()));
}

void TestJxStanza::iqParse_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("rewritten");
    // RFC 6121, 2.1.3: roster get.
    QTest::newRow("roster get")
        << "<iq xmlns='jabber:client' from='juliet@example.com/balcony' id='bv1bs71f' type='get'>"
           "<query xmlns='jabber:iq:roster'/></iq>"
        << 1 << "bv1bs71f" << QStringList{"query"}
        << "<iq id=\"bv1bs71f\" from=\"juliet@example.com/balcony\" type=\"get\">"
           "<query xmlns=\"jabber:iq:roster\"/></iq>";
    // RFC 6120, 7.6.1: bind result.
    QTest::newRow("bind result")
        << "<iq xmlns='jabber:client' id='tn281v37' type='result'>"
           "<bind "
           "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>juliet@im.example.com/4db06f06</jid></"
           "bind></iq>"
        << 3 << "tn281v37" << QStringList{"bind"}
        << "<iq id=\"tn281v37\" type=\"result\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
           "<jid>juliet@im.example.com/4db06f06</jid></bind></iq>";
    QTest::newRow("type in capitals keeps constructed")
        << "<iq id='x' type='RESULT'/>" << 1 << "x" << QStringList{}
        << "<iq id=\"x\" type=\"get\"/>";
    QTest::newRow("no attributes") << "<iq/>" << 1 << "" << QStringList{} << "<iq type=\"get\"/>";
}

void TestJxStanza::iqParse() {
    QFETCH(QString, xml);
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(QStringList, extensions);
    QFETCH(QString, rewritten);
    const JxIq iq = parsed<JxIq>(xml); // constructed as Get
    QCOMPARE(int(iq.type()), type);
    QCOMPARE(iq.id(), id);
    QStringList names;
    for (const JxElement &e : iq.extensions()) names << e.tagName();
    QCOMPARE(names, extensions);
    QCOMPARE(write(iq), rewritten);
    // What is written reads back to the same thing.
    const JxIq again = parsed<JxIq>(write(iq));
    QCOMPARE(write(again), rewritten);
}

void TestJxStanza::iqErrorWrittenOnce() {
    // RFC 6120, 7.6.2.2 (resource binding refused), with the payload echoed back.
    const QString xml = QStringLiteral(
        "<iq xmlns='jabber:client' id='l3b1vs75' type='error'>"
        "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><resource>balcony</resource></bind>"
        "<error type='modify'><bad-request "
        "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
    const JxIq iq = parsed<JxIq>(xml);
    QCOMPARE(iq.type(), JxIq::Error);
    QCOMPARE(iq.error().condition(), JxStanza::Error::BadRequest);
    QCOMPARE(iq.extensions().size(), 2); // payload and error, as received
    QCOMPARE(iq.extensions().at(1).tagName(), QStringLiteral("error"));
    const QString expected = QStringLiteral(
        "<iq id=\"l3b1vs75\" type=\"error\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
        "<resource>balcony</resource></bind><error type=\"modify\"><bad-request "
        "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>");
    QCOMPARE(write(iq), expected);
    QCOMPARE(write(parsed<JxIq>(write(iq))), expected);

    // An error child the table cannot express still goes out once, as it came.
    const JxIq odd = parsed<JxIq>(
        QStringLiteral("<iq xmlns='jabber:client' id='o' type='error'><error code='999'/></iq>"));
    QCOMPARE(write(odd), QStringLiteral("<iq id=\"o\" type=\"error\"><error code=\"999\"/></iq>"));
}

namespace {
// A payload IQ as the other layers write them.
class PayloadIq : public JxIq {
public:
    PayloadIq() : JxIq(JxIq::Set) {}
    QString item;
    void parseElementFromChild(const QDomElement &element) override {
        seenType = type();
        item = element.firstChildElement(QStringLiteral("query")).attribute(QStringLiteral("item"));
    }
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override {
        writer->writeStartElement(QStringLiteral("query"));
        writer->writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:test"));
        helperToXmlAddAttribute(writer, QStringLiteral("item"), item);
        writer->writeEndElement();
    }
    JxIq::Type seenType = JxIq::Get;
};
} // namespace

void TestJxStanza::iqPayloadHooks() {
    PayloadIq iq;
    iq.setId(QStringLiteral("p1"));
    iq.item = QStringLiteral("v");
    JxStanza::Error err;
    err.setType(JxStanza::Error::Cancel);
    err.setCondition(JxStanza::Error::ItemNotFound);
    iq.setError(err);
    // The payload comes before the error.
    QCOMPARE(write(iq),
             QStringLiteral(
                 "<iq id=\"p1\" type=\"set\"><query xmlns=\"urn:test\" item=\"v\"/><error "
                 "type=\"cancel\">"
                 "<item-not-found xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"));
    // The hook runs after the type is read.
    const PayloadIq back =
        parsed<PayloadIq>(QStringLiteral("<iq type='result'><query item='w'/></iq>"));
    QCOMPARE(back.seenType, JxIq::Result);
    QCOMPARE(back.item, QStringLiteral("w"));

    JxIq plain(JxIq::Result);
    plain.setId(QStringLiteral("e"));
    JxElement ext;
    ext.setTagName(QStringLiteral("x"));
    ext.setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:x"));
    plain.setExtensions({ext});
    plain.setError(err);
    QCOMPARE(write(plain),
             QStringLiteral(
                 "<iq id=\"e\" type=\"result\"><x xmlns=\"urn:x\"/><error type=\"cancel\">"
                 "<item-not-found xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"));
}

QTEST_GUILESS_MAIN(TestJxStanza)
#include "tst_stanza.moc"
