// The message-properties codec: one "property" per named text value inside one
// "properties" extension element.

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamWriter>
#include <QtTest>

#include "session/message/XmppProperties.h"
#include "support/PythonScript.h"

using Xmpp::XmppProperties;
using Xmpp::XmppProperty;

namespace {

QString write(const JxElement &element) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    element.toXml(&writer);
    return xml;
}

JxElement read(const QString &xml) {
    QDomDocument document;
    if (!document.setContent(xml, true)) return JxElement();
    return JxElement(document.documentElement());
}

// "name=value" of every property found by name, in name order.
QStringList found(const XmppProperties &properties) {
    QStringList result;
    const auto map = properties.properties();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result << it.key() + QLatin1Char('=') + it.value().propertyValue();
    return result;
}

QString propertyXml(const QString &name, const QString &value) {
    return QStringLiteral("<property><name>%1</name><value type='string'>%2</value></property>")
        .arg(name, value);
}

} // namespace

class TestProperties : public QObject {
    Q_OBJECT

private slots:
    void writtenForm();
    void roundTripKeepsText();
    void readsReceivedExtension_data();
    void readsReceivedExtension();
    void refusesOtherElements_data();
    void refusesOtherElements();
    void addAndRemoveKeepXmlInStep();
    void parsedXmlFollowsOrderOfReading();
    void propertyNullness_data();
    void propertyNullness();
    void elementTreeReadsWrittenExtension();
};

void TestProperties::writtenForm() {
    XmppProperties properties(XmppProperty(QStringLiteral("message.prop.type"),
                                           QStringLiteral("message.prop.type.chat")));
    properties.addProperty(XmppProperty(QStringLiteral("b"), QStringLiteral("2")));
    properties.addProperty(XmppProperty(QStringLiteral("a"), QStringLiteral("1")));
    // Children in the order of adding (not by name); every value typed "string".
    QCOMPARE(write(properties.element()),
             QStringLiteral("<properties xmlns=\"%1\">"
                            "<property><name>message.prop.type</name>"
                            "<value type=\"string\">message.prop.type.chat</value></property>"
                            "<property><name>b</name><value type=\"string\">2</value></property>"
                            "<property><name>a</name><value type=\"string\">1</value></property>"
                            "</properties>")
                 .arg(XmppProperties::xmlns()));
    QVERIFY(XmppProperties::xmlns().startsWith(QLatin1String("http")));
    QCOMPARE(write(XmppProperty().element()), QStringLiteral("<property/>"));
}

void TestProperties::roundTripKeepsText() {
    const QStringList values = {QStringLiteral("<a href=\"x\">&amp; 'q' > </a>"),
                                QStringLiteral("  padded  "),
                                QStringLiteral("多语言 ✓ \U0001F600"),
                                QStringLiteral("line\nbreak\ttab"),
                                QStringLiteral("eyJrIjoiYiJ9+/=="),
                                QStringLiteral("]]>")};
    XmppProperties written;
    for (int i = 0; i < values.size(); ++i)
        written.addProperty(XmppProperty(QStringLiteral("k&<%1>").arg(i), values.at(i)));

    XmppProperties parsed;
    QVERIFY(parsed.parse(read(write(written.element()))));
    QCOMPARE(parsed.properties().size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(parsed.property(QStringLiteral("k&<%1>").arg(i)).propertyValue(), values.at(i));
}

void TestProperties::readsReceivedExtension_data() {
    QTest::addColumn<QString>("children");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("why"); // empty: read
    const QString before = propertyXml(QStringLiteral("a"), QStringLiteral("1"));
    const QString after = propertyXml(QStringLiteral("z"), QStringLiteral("26"));
    const QStringList neighbours = {QStringLiteral("a=1"), QStringLiteral("z=26")};
    auto row = [&](const char *name, const QString &middle, const QStringList &extra) {
        QStringList expected = neighbours + extra;
        expected.sort();
        QTest::newRow(name) << before + middle + after << expected << QString();
    };
    // One bad property refuses the whole element, as the service would read it otherwise.
    auto refused = [&](const char *name, const QString &middle,
                       const char *why = "a malformed property") {
        QTest::newRow(name) << before + middle + after << QStringList() << QString::fromLatin1(why);
    };
    refused("value missing", QStringLiteral("<property><name>m</name></property>"));
    refused("name missing", QStringLiteral("<property><value>v</value></property>"));
    refused("other tag first",
            QStringLiteral("<property><x/><name>m</name><value>v</value></property>"));
    refused("other child tag", QStringLiteral("<item><name>m</name><value>v</value></item>"));
    refused("empty property", QStringLiteral("<property/>"));
    refused("text only", QStringLiteral("<property>m=v</property>"));
    refused("extra children after value",
            QStringLiteral("<property><name>m</name><value>v</value><junk/></property>"));
    refused("value with markup inside",
            QStringLiteral("<property><name>m</name><value>v<b>bold</b></value></property>"));
    refused("two names",
            QStringLiteral("<property><name>m</name><name>n</name><value>v</value></property>"));
    refused(
        "name in another namespace",
        QStringLiteral("<property><name xmlns='urn:other'>m</name><value>v</value></property>"));
    refused(
        "value in another namespace",
        QStringLiteral("<property><name>m</name><value xmlns='urn:other'>v</value></property>"));
    refused(
        "property in another namespace",
        QStringLiteral("<property xmlns='urn:other'><name>m</name><value>v</value></property>"));
    refused("repeated name, another value", propertyXml(QStringLiteral("a"), QStringLiteral("2")),
            "a repeated property");
    refused("repeated name, the same value", propertyXml(QStringLiteral("a"), QStringLiteral("1")),
            "a repeated property");
    // Read as they stand.
    row("name and value swapped",
        QStringLiteral("<property><value type='string'>v</value><name>m</name></property>"),
        {QStringLiteral("m=v")});
    row("declared int",
        QStringLiteral("<property><name>m</name><value type='integer'>042</value>"
                       "</property>"),
        {QStringLiteral("m=042")});
    row("text split by a comment",
        QStringLiteral("<property><name>m</name><value>v<!-- c -->w</value></property>"),
        {QStringLiteral("m=vw")});
    row("text in CDATA sections",
        QStringLiteral("<property><name><![CDATA[m]]></name><value>v<![CDATA[<w>]]></value>"
                       "</property>"),
        {QStringLiteral("m=v<w>")});
    row("empty name and value",
        QStringLiteral("<property><name/><value type='string'></value></property>"),
        {QStringLiteral("=")});
}

void TestProperties::readsReceivedExtension() {
    QFETCH(QString, children);
    QFETCH(QStringList, expected);
    QFETCH(QString, why);
    const QString xml = QStringLiteral("<properties xmlns='%1'>").arg(XmppProperties::xmlns()) +
                        children + QStringLiteral("</properties>");
    QDomDocument document;
    QVERIFY(document.setContent(xml, true));
    XmppProperties properties;
    XmppProperties fromDom;
    QString whyConverted;
    QString whyDom;
    QCOMPARE(properties.parse(read(xml), &whyConverted), why.isEmpty());
    QCOMPARE(fromDom.parse(document.documentElement(), &whyDom), why.isEmpty());
    QCOMPARE(whyConverted, why);
    QCOMPARE(whyDom, why);
    QCOMPARE(found(properties), expected);
    QCOMPARE(found(fromDom), expected);
    if (!why.isEmpty()) return;
    // The extension's own element holds exactly what is found by name.
    XmppProperties reread;
    QVERIFY(reread.parse(properties.element()));
    QCOMPARE(found(reread), expected);
    // Read straight from the DOM (a received message's extension is), the same XML, in the
    // same order.
    QCOMPARE(write(fromDom.element()), write(properties.element()));

    // The same children in an element of no namespace or another one: no properties of the
    // service at all.
    for (const QString &open :
         {QStringLiteral("<properties>"), QStringLiteral("<properties xmlns='urn:other'>")}) {
        const QString other = open + children + QStringLiteral("</properties>");
        QDomDocument otherDocument;
        QVERIFY(otherDocument.setContent(other, true));
        XmppProperties none;
        QString otherWhy;
        QVERIFY(!none.parse(read(other), &otherWhy));
        QCOMPARE(otherWhy, QStringLiteral("properties in another namespace"));
        QVERIFY(!none.parse(otherDocument.documentElement()));
        QVERIFY(none.properties().isEmpty());
    }
}

void TestProperties::refusesOtherElements_data() {
    QTest::addColumn<QString>("xml");
    QTest::newRow("a property") << propertyXml(QStringLiteral("a"), QStringLiteral("1"));
    QTest::newRow("another tag") << QStringLiteral("<props>%1</props>")
                                        .arg(propertyXml(QStringLiteral("a"), QStringLiteral("1")));
}

void TestProperties::refusesOtherElements() {
    QFETCH(QString, xml);
    XmppProperties properties(XmppProperty(QStringLiteral("kept"), QStringLiteral("k")));
    QVERIFY(!properties.parse(read(xml)));
    QCOMPARE(found(properties), QStringList{QStringLiteral("kept=k")});
    QDomDocument document;
    QVERIFY(document.setContent(xml, true));
    QVERIFY(!properties.parse(document.documentElement()));
    QVERIFY(!properties.parse(QDomElement()));
    QCOMPARE(found(properties), QStringList{QStringLiteral("kept=k")});
    QVERIFY(properties.parse(
        read(QStringLiteral("<properties xmlns='%1'/>").arg(XmppProperties::xmlns()))));
    QCOMPARE(found(properties), QStringList{QStringLiteral("kept=k")});
}

void TestProperties::addAndRemoveKeepXmlInStep() {
    XmppProperties properties;
    for (const char *name : {"a", "b", "c"})
        properties.addProperty(XmppProperty(QLatin1String(name), QStringLiteral("v")));
    properties.removeProperty(QStringLiteral("b"));
    properties.removeProperty(QStringLiteral("absent"));
    properties.addProperty(XmppProperty(QStringLiteral("a"), QStringLiteral("new")));
    QCOMPARE(properties.property(QStringLiteral("b")).propertyValue(), QString());
    QVERIFY(properties.property(QStringLiteral("b")).propertyValue().isNull());
    const QString xml = write(properties.element());
    QVERIFY2(!xml.contains(QLatin1String("<name>b</name>")), qPrintable(xml));
    QCOMPARE(xml.count(QLatin1String("<name>a</name>")), 1);
    QVERIFY(xml.indexOf(QLatin1String("<name>c</name>")) <
            xml.indexOf(QLatin1String("<name>a</name>")));
    QVERIFY(xml.contains(QLatin1String("<value type=\"string\">new</value>")));

    // A property is a value: changing a copy touches neither the original nor the XML.
    XmppProperty copy = properties.property(QStringLiteral("c"));
    copy.setProperty(QStringLiteral("c"), QStringLiteral("changed"));
    QCOMPARE(properties.property(QStringLiteral("c")).propertyValue(), QStringLiteral("v"));
    QCOMPARE(write(properties.element()), xml);
}

// Read properties and added ones share one XML in the order they came: a name read again
// (by a later parse) moves last, whether it was read or added before, and removing one read drops
// its element.
void TestProperties::parsedXmlFollowsOrderOfReading() {
    const auto p = [](const char *name, const char *value) -> QString {
        return propertyXml(QLatin1String(name), QLatin1String(value));
    };
    const auto written = [](const QString &children) -> QString {
        return QStringLiteral("<properties xmlns=\"%1\">").arg(XmppProperties::xmlns()) +
               QString(children).replace(QLatin1Char('\''), QLatin1Char('"')) +
               QStringLiteral("</properties>");
    };
    XmppProperties properties(XmppProperty(QStringLiteral("c"), QStringLiteral("0")));
    properties.addProperty(XmppProperty(QStringLiteral("d"), QStringLiteral("0")));
    QVERIFY(properties.parse(read(written(p("a", "1") + p("b", "2") + p("c", "3")))));
    QVERIFY(properties.parse(read(written(p("a", "4")))));
    QCOMPARE(write(properties.element()),
             written(p("d", "0") + p("b", "2") + p("c", "3") + p("a", "4")));
    properties.removeProperty(QStringLiteral("b"));
    properties.addProperty(XmppProperty(QStringLiteral("d"), QStringLiteral("5")));
    QVERIFY(properties.parse(read(written(p("e", "6")))));
    properties.removeProperty(QStringLiteral("e"));
    QVERIFY(properties.parse(read(written(p("c", "7")))));
    QCOMPARE(write(properties.element()), written(p("a", "4") + p("d", "5") + p("c", "7")));
    QCOMPARE(found(properties),
             (QStringList{QStringLiteral("a=4"), QStringLiteral("c=7"), QStringLiteral("d=5")}));
}

void TestProperties::propertyNullness_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("null");
    QTest::newRow("both") << "n"
                          << "v" << false;
    QTest::newRow("blank value counts") << "n"
                                        << " " << false;
    QTest::newRow("empty value") << "n"
                                 << "" << true;
    QTest::newRow("null value") << "n" << QString() << true;
    QTest::newRow("empty name") << ""
                                << "v" << true;
}

void TestProperties::propertyNullness() {
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, null);
    QCOMPARE(XmppProperty(name, value).isNull(), null);
    QVERIFY(XmppProperty().isNull());
}

void TestProperties::elementTreeReadsWrittenExtension() {
    XmppProperties properties;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("message.prop.body"), QStringLiteral("<tag attr=\"1\">&amp;'</tag>")},
        {QStringLiteral("message.prop.uni"), QStringLiteral("多语言 ✓ \U0001F600")},
        {QStringLiteral("message.prop.spaces"), QStringLiteral(" \t lead and trail ")}};
    for (const auto &v : values) properties.addProperty(XmppProperty(v.first, v.second));

    // ElementTree, told the namespace, lists [name, value, type] of each property.
    const char *code = R"PY(
import sys, json, xml.etree.ElementTree as ET
ns = '{' + sys.argv[1] + '}'
root = ET.fromstring(sys.stdin.buffer.read())
assert root.tag == ns + 'properties', root.tag
out = [[p.find(ns + 'name').text, p.find(ns + 'value').text, p.find(ns + 'value').get('type')]
       for p in root.findall(ns + 'property')]
sys.stdout.write(json.dumps(out))
)PY";
    const TestSupport::PythonResult result = TestSupport::runPython(
        QString::fromLatin1(code), {XmppProperties::xmlns()}, write(properties.element()).toUtf8());
    if (TestSupport::systemPython().isEmpty()) QSKIP("no python3");
    QVERIFY2(result.ok, qPrintable(result.error));
    const QJsonArray list = QJsonDocument::fromJson(result.output).array();
    QCOMPARE(list.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(list.at(i).toArray().at(0).toString(), values.at(i).first);
        QCOMPARE(list.at(i).toArray().at(1).toString(), values.at(i).second);
        QCOMPARE(list.at(i).toArray().at(2).toString(), QStringLiteral("string"));
    }
}

QTEST_GUILESS_MAIN(TestProperties)
#include "tst_properties.moc"
