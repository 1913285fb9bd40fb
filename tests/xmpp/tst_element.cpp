#include "xmpp/JxElement.h"

#include "xmpptestutil.h"

#include <QtTest>

#include <thread>

using XmppTest::write;

class TestJxElement : public QObject {
    Q_OBJECT
private slots:
    void aliasing();
    void moveBetweenParents();
    void removeChild();
    void childOutlivesParent();
    void refusesCycles();
    void navigation();
    void fromDom_data();
    void fromDom();
    void writing();
    void sourceDomElement();
    void conversionOnFirstLook();
    void deepTree();
};

static JxElement element(const QString &name, const QString &value = QString()) {
    JxElement e;
    e.setTagName(name);
    e.setValue(value);
    return e;
}

void TestJxElement::aliasing() {
    JxElement a = element(QStringLiteral("a"));
    JxElement b = a;
    b.setValue(QStringLiteral("v"));
    b.setAttribute(QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(a.value(), QStringLiteral("v"));
    QCOMPARE(a.attribute(QStringLiteral("k")), QStringLiteral("1"));
    QVERIFY(a.isSameNode(b));

    // A handle to a child changes the tree that the parent writes.
    JxElement root = element(QStringLiteral("root"));
    root.appendChild(element(QStringLiteral("name"), QStringLiteral("old")));
    JxElement name = root.firstChildElement(QStringLiteral("name"));
    name.setValue(QStringLiteral("new"));
    name.setTagName(QStringLiteral("renamed"));
    QCOMPARE(write(root), QStringLiteral("<root><renamed>new</renamed></root>"));

    JxElement c;
    c = a; // assignment aliases too, and releases the node it held
    QVERIFY(c.isSameNode(a));
    QVERIFY(JxElement().isNull());
}

void TestJxElement::moveBetweenParents() {
    JxElement p1 = element(QStringLiteral("p1"));
    JxElement p2 = element(QStringLiteral("p2"));
    JxElement child = element(QStringLiteral("c"));
    p1.appendChild(child);
    p1.appendChild(child); // twice to the same parent: no effect
    QCOMPARE(write(p1), QStringLiteral("<p1><c/></p1>"));

    p2.appendChild(child);
    QCOMPARE(write(p1), QStringLiteral("<p1/>"));
    QCOMPARE(write(p2), QStringLiteral("<p2><c/></p2>"));
    QVERIFY(p1.firstChildElement().isNull());

    // The old parent dying must not take the moved child with it.
    {
        JxElement tmp = p1;
        p1 = JxElement();
    }
    child = JxElement();
    QCOMPARE(write(p2), QStringLiteral("<p2><c/></p2>"));
    QCOMPARE(p2.firstChildElement().tagName(), QStringLiteral("c"));
}

void TestJxElement::removeChild() {
    JxElement root = element(QStringLiteral("r"));
    JxElement a = element(QStringLiteral("a"));
    JxElement b = element(QStringLiteral("b"));
    root.appendChild(a);
    root.appendChild(b);
    JxElement stranger = element(QStringLiteral("s"));
    root.removeChild(stranger);
    b.removeChild(a); // a is not b's child
    QCOMPARE(write(root), QStringLiteral("<r><a/><b/></r>"));

    root.removeChild(a);
    QCOMPARE(write(root), QStringLiteral("<r><b/></r>"));
    QVERIFY(a.nextSiblingElement().isNull()); // detached: no parent any more
    a.setValue(QStringLiteral("x"));          // still alive through the handle
    root.appendChild(a);                      // re-appended at the end
    QCOMPARE(write(root), QStringLiteral("<r><b/><a>x</a></r>"));
}

void TestJxElement::childOutlivesParent() {
    JxElement child;
    JxElement grandChild;
    {
        JxElement parent = element(QStringLiteral("p"));
        child = element(QStringLiteral("c"));
        grandChild = element(QStringLiteral("g"));
        parent.appendChild(child);
        child.appendChild(grandChild);
        parent.appendChild(element(QStringLiteral("d")));
    }
    // The parent is gone; its surviving child has no parent to reach any more.
    QVERIFY(child.nextSiblingElement().isNull());
    QVERIFY(child.nextSiblingElement(QStringLiteral("d")).isNull());
    JxElement other = element(QStringLiteral("o"));
    other.appendChild(child);
    QCOMPARE(write(other), QStringLiteral("<o><c><g/></c></o>"));
    other.removeChild(child);
    child.removeChild(grandChild);
    QCOMPARE(write(child), QStringLiteral("<c/>"));
}

void TestJxElement::refusesCycles() {
    JxElement a = element(QStringLiteral("a"));
    JxElement b = element(QStringLiteral("b"));
    JxElement c = element(QStringLiteral("c"));
    a.appendChild(b);
    b.appendChild(c);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("below itself")));
    a.appendChild(a);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("below itself")));
    c.appendChild(a);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("below itself")));
    c.appendChild(b);
    QCOMPARE(write(a), QStringLiteral("<a><b><c/></b></a>"));
    // Appending a descendant higher up is a legal move.
    a.appendChild(c);
    QCOMPARE(write(a), QStringLiteral("<a><b/><c/></a>"));
}

void TestJxElement::navigation() {
    JxElement root = element(QStringLiteral("r"));
    for (const char *n : {"x", "y", "x", "z"}) root.appendChild(element(QLatin1String(n)));
    QStringList all;
    for (JxElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        all << e.tagName();
    QCOMPARE(all, QStringList({"x", "y", "x", "z"}));
    int xs = 0;
    for (JxElement e = root.firstChildElement(QStringLiteral("x")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("x"))) {
        ++xs;
    }
    QCOMPARE(xs, 2);
    QVERIFY(root.firstChildElement(QStringLiteral("none")).isNull());
    QVERIFY(root.nextSiblingElement().isNull());
}

void TestJxElement::fromDom_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("written"); // of the first child of the document element
    QTest::newRow("other namespace gets xmlns")
        << "<m xmlns='jabber:client'><x xmlns='urn:a'><y/></x></m>"
        << "<x xmlns=\"urn:a\"><y/></x>";
    QTest::newRow("parent namespace gets none")
        << "<m xmlns='jabber:client'><x><y xmlns='urn:b'/></x></m>"
        << "<x><y xmlns=\"urn:b\"/></x>";
    QTest::newRow("mixed content text first") << "<m><p>one<b>bold</b>two</p></m>"
                                              << "<p>onetwo<b>bold</b></p>";
    QTest::newRow("attributes sorted, empty dropped")
        << "<m><e z='1' a='2' m='' xmlns='urn:c'/></m>"
        << "<e xmlns=\"urn:c\" a=\"2\" z=\"1\"/>";
    QTest::newRow("escaping") << "<m><e a='&lt;&amp;'>&lt;&gt;&amp;</e></m>"
                              << "<e a=\"&lt;&amp;\">&lt;&gt;&amp;</e>";
    QTest::newRow("cdata is text") << "<m><e><![CDATA[<raw>]]></e></m>"
                                   << "<e>&lt;raw&gt;</e>";
    QTest::newRow("comment skipped") << "<m><e><!-- c -->t</e></m>"
                                     << "<e>t</e>";
    // The DOM parser hands over "-a" as the local name of "xml:-a": not writable as XML.
    QTest::newRow("unwritable names left out") << "<m><e xml:-a='1' b='2'><p:-x/></e></m>"
                                               << "<e b=\"2\"/>";
    // "::a" of "p:::a" read back as ":a", then "a": a name must stay the same once written.
    QTest::newRow("names with stray colons left out")
        << "<m><e p:::a='1' q::b='2' c='3'><r:::s/><t:u:/></e></m>"
        << "<e c=\"3\"/>";
}

void TestJxElement::fromDom() {
    QFETCH(QString, xml);
    QFETCH(QString, written);
    QDomDocument doc;
    const QDomElement root = XmppTest::dom(xml, &doc);
    QVERIFY(!root.isNull());
    const JxElement e(root.firstChildElement());
    QCOMPARE(write(e), written);

    // A detached DOM element with a namespace carries it as "xmlns".
    const JxElement top(root);
    if (!root.namespaceURI().isEmpty())
        QCOMPARE(top.attribute(QStringLiteral("xmlns")), root.namespaceURI());
}

void TestJxElement::writing() {
    JxElement e = element(QStringLiteral("e"), QStringLiteral("text"));
    e.setAttribute(QStringLiteral("zeta"), QStringLiteral("z"));
    e.setAttribute(QStringLiteral("empty"), QString());
    e.setAttribute(QStringLiteral("alpha"), QStringLiteral("a"));
    e.setAttribute(QStringLiteral("xmlns"), QString()); // written even when empty
    e.appendChild(JxElement());                         // a null child is skipped
    e.appendChild(element(QStringLiteral("c")));
    QCOMPARE(e.attributeNames(), QStringList({"alpha", "empty", "xmlns", "zeta"}));
    QCOMPARE(e.attribute(QStringLiteral("empty")), QString());
    QCOMPARE(e.attribute(QStringLiteral("missing")), QString());
    QCOMPARE(write(e), QStringLiteral("<e xmlns=\"\" alpha=\"a\" zeta=\"z\">text<c/></e>"));
    QCOMPARE(write(JxElement()), QString());
}

void TestJxElement::sourceDomElement() {
    QVERIFY(JxElement().sourceDomElement().isNull());
    QDomDocument doc;
    const QDomElement root =
        XmppTest::dom(QStringLiteral("<m xmlns='jabber:client'><x xmlns='urn:a' k='v'>t<!-- c "
                                     "--><a/><b n='1'><c>deep</c></b>u</x></m>"),
                      &doc);
    const JxElement e(root.firstChildElement());
    const QDomElement source = e.sourceDomElement();
    QCOMPARE(source.tagName(), QStringLiteral("x"));
    QCOMPARE(source.namespaceURI(), QStringLiteral("urn:a"));
    QCOMPARE(source.attribute(QStringLiteral("k")), QStringLiteral("v"));
    QCOMPARE(source.text(), QStringLiteral("tdeepu"));

    // A descendant finds its own form, in its namespace, even after it moved elsewhere
    // and its first parent is gone.
    JxElement c = e.firstChildElement(QStringLiteral("b")).firstChildElement();
    JxElement other;
    other.setTagName(QStringLiteral("o"));
    other.appendChild(c);
    const QDomElement cSource = c.sourceDomElement();
    QCOMPARE(cSource.tagName(), QStringLiteral("c"));
    QCOMPARE(cSource.namespaceURI(), QStringLiteral("urn:a"));
    QCOMPARE(cSource.text(), QStringLiteral("deep"));
    QCOMPARE(
        e.firstChildElement(QStringLiteral("b")).sourceDomElement().attribute(QStringLiteral("n")),
        QStringLiteral("1"));

    // Elements built in code have no source.
    QVERIFY(other.sourceDomElement().isNull());

    // The source outlives every handle to the document it was read from (a message's parts
    // are converted on the worker thread and read elsewhere long after).
    JxElement kept;
    {
        QDomDocument gone;
        kept = JxElement(
            XmppTest::dom(QStringLiteral("<m xmlns='jabber:client'><x xmlns='urn:a'>t</x></m>"),
                          &gone)
                .firstChildElement());
    }
    QCOMPARE(kept.sourceDomElement().namespaceURI(), QStringLiteral("urn:a"));
    QCOMPARE(kept.sourceDomElement().text(), QStringLiteral("t"));
}

// A converted element's tree is made from the DOM the first time any handle looks at it or
// changes it, once, whichever handle and thread that is.
void TestJxElement::conversionOnFirstLook() {
    const QString xml = QStringLiteral("<m><x xmlns='urn:a' k='v'>t<a/><b n='1'>u</b></x></m>");
    const QString written = QStringLiteral("<x xmlns=\"urn:a\" k=\"v\">t<a/><b n=\"1\">u</b></x>");
    {
        // Its source written out first: the tree is still there to convert.
        QDomDocument doc;
        const JxElement e(XmppTest::dom(xml, &doc).firstChildElement());
        const JxElement copy = e;
        QCOMPARE(e.sourceDomElement().attribute(QStringLiteral("k")), QStringLiteral("v"));
        QCOMPARE(write(copy), written);
        QVERIFY(copy.firstChildElement(QStringLiteral("b")).nextSiblingElement().isNull());
    }
    {
        // Appended before anything looked at it, below a built element and as a parent.
        QDomDocument doc;
        const QDomElement x = XmppTest::dom(xml, &doc).firstChildElement();
        JxElement parent = element(QStringLiteral("p"));
        parent.appendChild(JxElement(x));
        QCOMPARE(write(parent), QStringLiteral("<p>") + written + QStringLiteral("</p>"));
        JxElement host(x);
        host.appendChild(element(QStringLiteral("c")));
        QCOMPARE(write(host),
                 QString(written).replace(QStringLiteral("</x>"), QStringLiteral("<c/></x>")));
        // A change through a handle made before the conversion shows through the other.
        JxElement first(x);
        JxElement second = first;
        first.setAttribute(QStringLiteral("k"), QStringLiteral("w"));
        QCOMPARE(second.attribute(QStringLiteral("k")), QStringLiteral("w"));
        QCOMPARE(second.firstChildElement().tagName(), QStringLiteral("a"));
    }
    // Handles on two threads looking at once convert the tree once: each child appears once.
    for (int round = 0; round < 50; ++round) {
        QDomDocument doc;
        const JxElement e(XmppTest::dom(xml, &doc).firstChildElement());
        JxElement a = e, b = e;
        QString seenA, seenB;
        std::thread one([&a, &seenA] { seenA = write(a); });
        std::thread two([&b, &seenB] { seenB = write(b); });
        one.join();
        two.join();
        QCOMPARE(seenA, written);
        QCOMPARE(seenB, written);
    }
}

void TestJxElement::deepTree() {
    // Building, writing and freeing a very deep tree must not recurse once per level.
    const int depth = 100000;
    JxElement top = element(QStringLiteral("a"));
    {
        JxElement cur = top;
        for (int i = 1; i < depth; ++i) {
            JxElement next = element(QStringLiteral("a"));
            cur.appendChild(next);
            cur = next;
        }
    }
    const QString out = write(top);
    QCOMPARE(out.size(), (depth - 1) * 7 + 4);
    QVERIFY(out.startsWith(QStringLiteral("<a><a>")) && out.endsWith(QStringLiteral("</a></a>")));
    top = JxElement(); // frees the whole chain

    // Conversion from a DOM tree of some depth.
    const int domDepth = 1000;
    QString xml;
    for (int i = 0; i < domDepth; ++i) xml += QStringLiteral("<a>");
    for (int i = 0; i < domDepth; ++i) xml += QStringLiteral("</a>");
    QDomDocument doc;
    const JxElement converted(XmppTest::dom(xml, &doc));
    QCOMPARE(write(converted).size(), (domDepth - 1) * 7 + 4);
}

QTEST_GUILESS_MAIN(TestJxElement)
#include "tst_element.moc"
