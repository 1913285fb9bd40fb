#include "xmpp/JxDataForm.h"
#include "xmpp/JxDiscoveryIq.h"

#include "support/TestSupport.h"
#include "xmpptestutil.h"

#include <QCryptographicHash>
#include <QtTest>

using XmppTest::write;

Q_DECLARE_METATYPE(JxDiscoveryIq::Identity)

namespace {

JxDiscoveryIq parsedIq(const QString &xml, JxDiscoveryIq into = JxDiscoveryIq()) {
    QDomDocument doc;
    into.parse(XmppTest::dom(xml, &doc));
    return into;
}

JxDataForm parsedForm(const QString &xml) {
    QDomDocument doc;
    JxDataForm form;
    form.parse(XmppTest::dom(xml, &doc));
    return form;
}

JxDiscoveryIq::Identity identity(const QString &category, const QString &type, const QString &lang,
                                 const QString &name) {
    JxDiscoveryIq::Identity i;
    i.setCategory(category);
    i.setType(type);
    i.setLanguage(lang);
    i.setName(name);
    return i;
}

JxDataForm::Field field(const QString &key, const QVariant &value,
                        JxDataForm::Field::Type type = JxDataForm::Field::TextSingleField) {
    JxDataForm::Field f(type);
    f.setKey(key);
    f.setValue(value);
    return f;
}

QByteArray sha1(const QString &s) {
    return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1);
}

const QStringList capsFeatures = {
    "http://jabber.org/protocol/caps", "http://jabber.org/protocol/disco#info",
    "http://jabber.org/protocol/disco#items", "http://jabber.org/protocol/muc"};

} // namespace

class TestJxDiscovery : public QObject {
    Q_OBJECT
private slots:
    void capsSimpleExample();
    void capsComplexExample();
    void verificationOrdering_data();
    void verificationOrdering();
    void formWithoutFormType();
    void identityLanguage();
    void writeQueries();
    void parseAppends();
    void isDiscoveryIq_data();
    void isDiscoveryIq();

    void formUnknownType_data();
    void formUnknownType();
    void formFields();
    void formWrite();
    void formRoundTrip();
};

void TestJxDiscovery::capsSimpleExample() {
    // The simple example of XEP-0115, built in code and read from its published stanza.
    JxDiscoveryIq iq(JxIq::Result);
    iq.setIdentities({identity("client", "pc", "", "Exodus 0.9.1")});
    QStringList shuffled = capsFeatures;
    std::reverse(shuffled.begin(), shuffled.end());
    iq.setFeatures(shuffled);
    QCOMPARE(iq.verificationString().toBase64(), QByteArray("QgayPKawpkPSDYmwT/WM94uAlu0="));

    const JxDiscoveryIq read =
        parsedIq(QString::fromUtf8(TestSupport::readFixture("xmpp/fixtures/caps-simple.xml")));
    QCOMPARE(read.queryNode(),
             QStringLiteral("http://code.google.com/p/exodus#QgayPKawpkPSDYmwT/WM94uAlu0="));
    QCOMPARE(read.verificationString().toBase64(), QByteArray("QgayPKawpkPSDYmwT/WM94uAlu0="));
}

void TestJxDiscovery::capsComplexExample() {
    const QByteArray xml = TestSupport::readFixture("xmpp/fixtures/caps-complex.xml");
    QVERIFY(!xml.isEmpty());
    const JxDiscoveryIq iq = parsedIq(QString::fromUtf8(xml));
    QCOMPARE(iq.identities().size(), 2);
    QCOMPARE(iq.identities().at(1).language(), QStringLiteral("el"));
    QCOMPARE(iq.form().fields().size(), 6);
    QCOMPARE(iq.verificationString().toBase64(), QByteArray("q07IKJEyjvHSyhy//CH0CxmKi8w="));

    // What we write reads back to the same capabilities.
    const JxDiscoveryIq again = parsedIq(write(iq));
    QCOMPARE(again.verificationString(), iq.verificationString());
    QCOMPARE(write(again), write(iq));
}

void TestJxDiscovery::verificationOrdering_data() {
    QTest::addColumn<QList<JxDiscoveryIq::Identity>>("identities");
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<QString>("input"); // the string that is hashed
    QTest::newRow("empty") << QList<JxDiscoveryIq::Identity>() << QStringList() << "";
    QTest::newRow("repeated feature once, repeated identity twice")
        << QList<JxDiscoveryIq::Identity>{identity("client", "pc", "", "A"),
                                          identity("client", "pc", "", "A")}
        << QStringList{"b", "a", "b"} << "client/pc//A<client/pc//A<a<b<";
    QTest::newRow("name decides last")
        << QList<JxDiscoveryIq::Identity>{identity("client", "pc", "", "Zed"),
                                          identity("client", "pc", "", "Alpha")}
        << QStringList() << "client/pc//Alpha<client/pc//Zed<";
    QTest::newRow("upper case sorts first, not by locale")
        << QList<JxDiscoveryIq::Identity>{identity("client", "pc", "", ""),
                                          identity("Client", "pc", "", "")}
        << QStringList{"b", "B", "a", "_"} << "Client/pc//<client/pc//<B<_<a<b<";
    QTest::newRow("type before language")
        << QList<JxDiscoveryIq::Identity>{identity("c", "t2", "a", ""),
                                          identity("c", "t1", "z", "")}
        << QStringList() << "c/t1/z/<c/t2/a/<";
    QTest::newRow("percent signs copied")
        << QList<JxDiscoveryIq::Identity>{identity("%2", "%1", "", "50%")} << QStringList{"%1"}
        << "%2/%1//50%<%1<";
    QTest::newRow("utf16 order beyond the basic plane")
        << QList<JxDiscoveryIq::Identity>()
        << QStringList{QString::fromUtf8("\xef\xbd\x81"), QString::fromUtf8("\xf0\x9f\x98\x80")}
        << QString::fromUtf8("\xf0\x9f\x98\x80<\xef\xbd\x81<");
}

void TestJxDiscovery::verificationOrdering() {
    QFETCH(QList<JxDiscoveryIq::Identity>, identities);
    QFETCH(QStringList, features);
    QFETCH(QString, input);
    JxDiscoveryIq iq;
    iq.setIdentities(identities);
    iq.setFeatures(features);
    QCOMPARE(iq.verificationString(), sha1(input));
}

void TestJxDiscovery::formWithoutFormType() {
    JxDiscoveryIq iq;
    iq.setIdentities({identity("client", "pc", "", "T")});
    JxDataForm form(JxDataForm::Result);
    form.setFields({field("os", "Mac"), field("later", "x")});
    iq.setForm(form);
    QTest::ignoreMessage(QtWarningMsg, "JxDiscoveryIq form does not contain FORM_TYPE");
    QCOMPARE(iq.verificationString(), sha1("client/pc//T<"));

    // Field order in the form does not matter; list values are sorted.
    form.setFields({field("FORM_TYPE", "urn:t", JxDataForm::Field::HiddenField), field("zeta", "z"),
                    field("alpha", QStringList{"y", "x"}, JxDataForm::Field::TextMultiField)});
    iq.setForm(form);
    QCOMPARE(iq.verificationString(), sha1("client/pc//T<urn:t<alpha<x<y<zeta<z<"));
}

void TestJxDiscovery::identityLanguage() {
    const QString xml = QStringLiteral(
        "<iq type='result'><query xmlns='http://jabber.org/protocol/disco#info'>"
        "<identity xml:lang='de' category='client' type='pc' name='n'/></query></iq>");
    QCOMPARE(parsedIq(xml).identities().at(0).language(), QStringLiteral("de"));
    QDomDocument plain;
    QVERIFY(plain.setContent(xml, false));
    JxDiscoveryIq iq;
    iq.parse(plain.documentElement());
    QCOMPARE(iq.identities().at(0).language(), QStringLiteral("de"));
}

void TestJxDiscovery::writeQueries() {
    JxDiscoveryIq iq(JxIq::Result);
    iq.setId(QStringLiteral("d1"));
    iq.setIdentities({identity("client", "pc", "en", "Tessaly")});
    iq.setFeatures({"urn:a", ""});
    JxDiscoveryIq::Item item;
    item.setJid(QStringLiteral("conf.lit"));
    item.setName(QStringLiteral("Rooms"));
    iq.setItems({item});
    iq.setQueryNode(QStringLiteral("n#v"));
    iq.setQueryType(JxDiscoveryIq::DiscoInfo);
    QCOMPARE(write(iq),
             QStringLiteral(
                 "<iq id=\"d1\" type=\"result\"><query "
                 "xmlns=\"http://jabber.org/protocol/disco#info\" node=\"n#v\">"
                 "<identity xml:lang=\"en\" category=\"client\" name=\"Tessaly\" type=\"pc\"/>"
                 "<feature var=\"urn:a\"/><feature/></query></iq>"));
    iq.setQueryType(JxDiscoveryIq::DiscoItems);
    iq.setQueryNode(QString());
    iq.setForm(JxDataForm(JxDataForm::Result));
    QCOMPARE(
        write(iq),
        QStringLiteral(
            "<iq id=\"d1\" type=\"result\"><query xmlns=\"http://jabber.org/protocol/disco#items\">"
            "<item jid=\"conf.lit\" name=\"Rooms\"/><x xmlns=\"jabber:x:data\" "
            "type=\"result\"/></query></iq>"));
}

void TestJxDiscovery::parseAppends() {
    // XEP-0030, items result; then a second payload into the same object.
    const QString items = QStringLiteral(
        "<iq from='shakespeare.lit' id='items1' to='romeo@montague.net/orchard' type='result'>"
        "<query xmlns='http://jabber.org/protocol/disco#items'>"
        "<item jid='people.shakespeare.lit' name='Directory of Characters'/>"
        "<item jid='plays.shakespeare.lit' name='Play-Specific Chatrooms'/>"
        "<item jid='mim.shakespeare.lit' name='Gateway to Marlowe IM' node='n'/></query></iq>");
    JxDiscoveryIq iq = parsedIq(items);
    QCOMPARE(iq.queryType(), JxDiscoveryIq::DiscoItems);
    QCOMPARE(iq.items().size(), 3);
    QCOMPARE(iq.items().at(2).node(), QStringLiteral("n"));
    iq = parsedIq(items, iq);
    QCOMPARE(iq.items().size(), 6);
    const QString info = QStringLiteral(
        "<iq type='result'><query xmlns='http://jabber.org/protocol/disco#info'><feature var='a'/>"
        "<unknown/></query></iq>");
    iq = parsedIq(info, iq);
    iq = parsedIq(info, iq);
    QCOMPARE(iq.queryType(), JxDiscoveryIq::DiscoInfo);
    QCOMPARE(iq.features(), QStringList({"a", "a"}));
}

void TestJxDiscovery::isDiscoveryIq_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("is");
    QTest::newRow("info") << "<iq><query xmlns='http://jabber.org/protocol/disco#info'/></iq>"
                          << true;
    QTest::newRow("items") << "<iq><query xmlns='http://jabber.org/protocol/disco#items'/></iq>"
                           << true;
    QTest::newRow("roster") << "<iq><query xmlns='jabber:iq:roster'/></iq>" << false;
    QTest::newRow("no query") << "<iq><ping xmlns='urn:xmpp:ping'/></iq>" << false;
}

void TestJxDiscovery::isDiscoveryIq() {
    QFETCH(QString, xml);
    QFETCH(bool, is);
    QDomDocument doc;
    QCOMPARE(JxDiscoveryIq::isDiscoveryIq(XmppTest::dom(xml, &doc)), is);
}

void TestJxDiscovery::formUnknownType_data() {
    QTest::addColumn<QString>("xml");
    QTest::newRow("missing") << "<x xmlns='jabber:x:data'><title>t</title></x>";
    QTest::newRow("capitals") << "<x xmlns='jabber:x:data' type='FORM'><title>t</title></x>";
}

void TestJxDiscovery::formUnknownType() {
    QFETCH(QString, xml);
    JxDataForm form(JxDataForm::Submit);
    form.setTitle(QStringLiteral("kept"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown form type")));
    QDomDocument doc;
    form.parse(XmppTest::dom(xml, &doc));
    QCOMPARE(form.type(), JxDataForm::Submit);
    QCOMPARE(form.title(), QStringLiteral("kept"));
    form.parse(QDomElement()); // a null element does nothing, silently
}

void TestJxDiscovery::formFields() {
    const JxDataForm form = parsedForm(QStringLiteral(
        "<x xmlns='jabber:x:data' type='form'>"
        "<field var='untyped'><value>u</value></field>"
        "<field var='b1' type='boolean'><value>true</value></field>"
        "<field var='b2' type='boolean'><value>1</value></field>"
        "<field var='b3' type='boolean'><value>True</value></field>"
        "<field var='b4' type='boolean'/>"
        "<field var='lm' type='list-multi'><value>1</value><value>2</value><value>3</value>"
        "<option label='One'><value>1</value></option><option><value/></option></field>"
        "<field var='ts' type='text-single'><option label='x'><value>y</value></option></field>"
        "<field var='empty' type='text-single'><value/></field>"
        "<field var='m' type='text-single'><media height='tall'><uri "
        "type='image/png'>cid:a</uri></media>"
        "<description>d</description><required>anything</required></field>"
        "<field var='nouri'><media xmlns='urn:xmpp:media-element' width='5'/></field>"
        "</x>"));
    const QList<JxDataForm::Field> f = form.fields();
    QCOMPARE(f.size(), 10);
    QCOMPARE(f.at(0).type(), JxDataForm::Field::TextSingleField);
    QCOMPARE(f.at(1).value(), QVariant(true));
    QCOMPARE(f.at(2).value(), QVariant(true));
    QCOMPARE(f.at(3).value(), QVariant(false));
    QCOMPARE(f.at(4).value(), QVariant(false));
    QCOMPARE(f.at(5).value().toStringList(), QStringList({"1", "2", "3"}));
    QCOMPARE(f.at(5).options().size(), 2);
    QVERIFY(f.at(6).options().isEmpty());
    QVERIFY(f.at(6).value().isNull());
    QVERIFY(!f.at(7).value().isNull());
    QCOMPARE(f.at(7).value().toString(), QString());
    QCOMPARE(f.at(8).media().height(), 0);
    QCOMPARE(f.at(8).media().width(), -1);
    QCOMPARE(f.at(8).description(), QStringLiteral("d"));
    QVERIFY(f.at(8).isRequired());
    QVERIFY(f.at(9).media().isNull());
}

void TestJxDiscovery::formWrite() {
    JxDataForm null;
    null.setFields({field("a", "b")});
    QCOMPARE(write(null), QString());

    JxDataForm form(JxDataForm::Submit);
    form.setTitle(QStringLiteral("T"));
    form.setInstructions(QStringLiteral("I"));
    JxDataForm::Field media = field("m", QString(), JxDataForm::Field::TextSingleField);
    JxDataForm::Media m;
    m.setHeight(0);
    m.setWidth(80);
    m.setUris({{"", "http://x/a.png"}, {"image/png", "cid:b"}});
    media.setMedia(m);
    media.setRequired(true);
    JxDataForm::Field list = field("l", "v", JxDataForm::Field::ListSingleField);
    list.setOptions({{"", ""}, {"Label", "v"}});
    list.setLabel(QStringLiteral("Pick"));
    list.setDescription(QStringLiteral("D"));
    JxDataForm::Field text = field("t", QString());
    text.setOptions({{"never", "written"}});
    form.setFields({field("b", QVariant(), JxDataForm::Field::BooleanField), media, list, text,
                    field("e", QStringLiteral(""), JxDataForm::Field::TextPrivateField),
                    field("jm", QStringList(), JxDataForm::Field::JidMultiField)});
    QCOMPARE(
        write(form),
        QStringLiteral(
            "<x xmlns=\"jabber:x:data\" "
            "type=\"submit\"><title>T</title><instructions>I</instructions>"
            "<field type=\"boolean\" var=\"b\"><value>0</value></field>"
            "<field type=\"text-single\" var=\"m\"><media xmlns=\"urn:xmpp:media-element\" "
            "width=\"80\">"
            "<uri>http://x/a.png</uri><uri "
            "type=\"image/png\">cid:b</uri></media><required/></field>"
            "<field type=\"list-single\" label=\"Pick\" "
            "var=\"l\"><value>v</value><option><value/></option>"
            "<option label=\"Label\"><value>v</value></option><description>D</description></field>"
            "<field type=\"text-single\" var=\"t\"/>"
            "<field type=\"text-private\" var=\"e\"><value/></field>"
            "<field type=\"jid-multi\" var=\"jm\"/></x>"));
}

void TestJxDiscovery::formRoundTrip() {
    const QString xml = QStringLiteral(
        "<x xmlns=\"jabber:x:data\" type=\"form\"><title>Bot Configuration</title>"
        "<field type=\"list-multi\" label=\"Features\" "
        "var=\"features\"><value>news</value><value>search</value>"
        "<option label=\"Contests\"><value>contests</value></option><option "
        "label=\"News\"><value>news</value></option>"
        "<required/></field>"
        "<field type=\"text-single\" var=\"ocr\"><media xmlns=\"urn:xmpp:media-element\" "
        "height=\"80\" width=\"290\">"
        "<uri type=\"image/jpeg\">http://www.victim.com/challenges/ocr.jpeg?F3A6292C</uri>"
        "<uri "
        "type=\"image/jpeg\">cid:sha1+f24030b8d91d233bac14777be5ab531ca3b9f102@bob.xmpp.org</uri></"
        "media></field>"
        "<field type=\"boolean\" var=\"public\"><value>1</value></field></x>");
    const JxDataForm form = parsedForm(xml);
    QCOMPARE(write(form), xml);
    JxDataForm copy = form;
    copy.fields().first().setLabel(QStringLiteral("changed"));
    QCOMPARE(form.fields().first().label(), QStringLiteral("Features"));
}

QTEST_GUILESS_MAIN(TestJxDiscovery)
#include "tst_discovery.moc"
