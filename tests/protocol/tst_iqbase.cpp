/*
 * Checks the request stanza on its own, without a connection: the XML it writes, what a parsed
 * reply leaves in it, and how result handlers reach their receiver. The frame tests compare the
 * written XML with fixed text, which depends on the global language and namespace base that
 * initTestCase() saves or sets and cleanupTestCase() restores. The handler tests call handlers
 * directly on a Receiver that logs each call as text, and also after that receiver was destroyed,
 * revoked or assigned from another.
 */
#include <QtTest>

#include "core/settings.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/ProtoBufBaseIQ.h"
#include "protocol/XmppResultHandler.h"
#include "xmpp/xmpptestutil.h"

using namespace Xmpp;

namespace {

// Namespace processing is switched on, so elements report their namespace. The document is shared
// between calls and replaced by each one, so callers use one element at a time. Broken XML aborts
// the run, since it is an error in the test itself.
QDomElement element(const QString &xml) {
    static QDomDocument doc; // keeps the parsed nodes alive for the returned element
    doc = QDomDocument();
    if (!doc.setContent(xml, true)) qFatal("bad fixture");
    return doc.documentElement();
}

// A receiver of results: records each call of each of its handler functions.
class Receiver : public QObject, public XmppCallBack {
public:
    // Each entry starts with the number of the handler function, followed by its arguments, so a
    // call that lands in the wrong function shows up in the text.
    QStringList calls;
    void onStanza(XmppResult r, JxStanza *s) {
        calls << QStringLiteral("0:%1:%2").arg(r).arg(s ? s->id() : QString());
    }
    void onMessage(XmppResult r, QString id) { calls << QStringLiteral("1:%1:%2").arg(r).arg(id); }
    void onCtrl(XmppResult r, QString peer, QString id) {
        calls << QStringLiteral("2:%1:%2:%3").arg(r).arg(peer, id);
    }
    void onPage(QString peer, QVector<QString> uids, void *) {
        calls << QStringLiteral("3:%1:%2").arg(peer).arg(uids.size());
    }
    void onSearch(bool ok, int total, QVector<Xmpp::Message *>, void *) {
        calls << QStringLiteral("4:%1:%2").arg(ok).arg(total);
    }
    void onDialogs(QMap<QString, Xmpp::Dialog *> d, void *) {
        calls << QStringLiteral("5:%1").arg(d.size());
    }
    void revoke() { revokeCallbacks(); }
};

// Calls all six overloads with different values. A handler is bound to one function, so five of
// these calls must have no effect.
void callEverySlot(const XmppAbstractResultHandler &h, JxStanza *stanza) {
    h(XmppResultFailure, stanza);
    h(XmppResultSuccess, QStringLiteral("m1"));
    h(XmppResultTimeout, QStringLiteral("u5"), QStringLiteral("m2"));
    h(QStringLiteral("u6"), QVector<QString>{QStringLiteral("a"), QStringLiteral("b")}, nullptr);
    h(true, 7, QVector<Xmpp::Message *>(), nullptr);
    // The dialog pointer may be null because the receiver looks at the size of the map alone.
    h(QMap<QString, Xmpp::Dialog *>{{QStringLiteral("x"), nullptr}}, nullptr);
}

} // namespace

class TestIqBase : public QObject {
    Q_OBJECT

    int m_savedLang = 0;

private slots:
    void initTestCase() {
        // The language is global state that frame() changes for each row, so the original value is
        // kept for cleanupTestCase().
        m_savedLang = cLang();
        DeploymentSettings::setNamespaceBase(QStringLiteral("http://ns.test"));
    }
    void cleanupTestCase() {
        cSetLang(m_savedLang);
        DeploymentSettings::reset();
    }

    void frame_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        // Starts with the base set in initTestCase(); both have to change together.
        const QString ns = QStringLiteral("http://ns.test/protocol/xmpp/iq/mucvote#create");
        QTest::newRow("chinese set")
            << 1 << int(JxIq::Set) << QString() << "QUJD"
            << "<iq id=\"ID\" type=\"set\" xml:lang=\"zh-cn\"><mucvote xmlns=\"" + ns +
                   "\"><req>QUJD</req></mucvote></iq>";
        QTest::newRow("english get")
            << 0 << int(JxIq::Get) << QString() << "QUJD"
            << "<iq id=\"ID\" type=\"get\" xml:lang=\"en\"><mucvote xmlns=\"" + ns +
                   "\"><req>QUJD</req></mucvote></iq>";
        // Languages -1 and -2 stand for no built-in choice and fall back to "en", as 0 does.
        QTest::newRow("custom language file")
            << -1 << int(JxIq::Get) << QString() << "QUJD"
            << "<iq id=\"ID\" type=\"get\" xml:lang=\"en\"><mucvote xmlns=\"" + ns +
                   "\"><req>QUJD</req></mucvote></iq>";
        // The address adds a "to" attribute, which the rows above leave out altogether. An empty
        // content still writes an open and a close tag for req instead of dropping it.
        QTest::newRow("no language chosen, addressed, empty req")
            << -2 << int(JxIq::Set) << "xmpp.test" << QString()
            << "<iq id=\"ID\" to=\"xmpp.test\" type=\"set\" xml:lang=\"en\"><mucvote xmlns=\"" +
                   ns + "\"><req></req></mucvote></iq>";
    }
    void frame() {
        QFETCH(int, lang);
        QFETCH(int, type);
        QFETCH(QString, to);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        // Set before writing, because the language decides the xml:lang attribute.
        cSetLang(lang);
        ProtoBufBaseIQ iq;
        iq.setRequestType(JxIq::Type(type));
        iq.setTo(to);
        iq.setEle(QStringLiteral("mucvote"));
        iq.setXmlns(iqNamespaceForTest());
        iq.setContent(content);
        QVERIFY(iq.id().startsWith(QLatin1String("jx")));
        // The id is generated anew for each request, so the expected text holds the placeholder
        // "ID". The replacement is case-sensitive and leaves the attribute name "id" alone. It
        // works on a copy, as replace() changes its string.
        QCOMPARE(XmppTest::write(iq), QString(expected).replace(QLatin1String("ID"), iq.id()));
    }

    // What a reply leaves in the request object: result text, type, request type.
    void replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("errorCondition");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("result")
            << "<iq type='result' id='a'><x xmlns='n'><result>UkVT</result></x></iq>"
            << "UkVT" << int(JxIq::Result) << int(JxStanza::Error::NoCondition) << "";
        // The result is taken from the first child whatever its name or namespace; the second
        // child's "no" must be ignored.
        QTest::newRow("result element in any first child")
            << "<iq type='result' "
               "id='a'><other><result>T0s=</result></other><x><result>no</result></x></iq>"
            << "T0s=" << int(JxIq::Result) << int(JxStanza::Error::NoCondition) << "";
        QTest::newRow("result without result element")
            << "<iq type='result' id='a'><x><req>q</req></x></iq>"
            << "" << int(JxIq::Result) << int(JxStanza::Error::NoCondition) << "";
        QTest::newRow("result without child")
            << "<iq type='result' id='a'/>"
            << "" << int(JxIq::Result) << int(JxStanza::Error::NoCondition) << "";
        // The reply carries a result element as well, but for an error the result text stays empty
        // and the server's JSON is found in the error text.
        QTest::newRow("error")
            << "<iq type='error' id='a'><x><result>UkVT</result></x><error type='cancel'>"
               "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
               "<text "
               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>{\"return_code\":3}</text></error></iq>"
            << "" << int(JxIq::Error) << int(JxStanza::Error::ServiceUnavailable)
            << "{\"return_code\":3}";
    }
    void replies() {
        QFETCH(QString, reply);
        QFETCH(QString, result);
        QFETCH(int, type);
        QFETCH(int, errorCondition);
        QFETCH(QString, errorText);
        ProtoBufBaseIQ iq;
        iq.setRequestType(JxIq::Set);
        iq.parse(element(reply));
        QCOMPARE(iq.result(), result);
        QCOMPARE(int(iq.type()), type);
        QCOMPARE(int(iq.error().condition()), errorCondition);
        QCOMPARE(iq.error().text(), errorText);
        // parse() changes type() to that of the reply, while requestType() still tells what was
        // sent.
        QCOMPARE(iq.requestType(), JxIq::Set);
    }

    void newIqIsGet() {
        XmppIq iq;
        QCOMPARE(iq.type(), JxIq::Get);
        QCOMPARE(iq.requestType(), JxIq::Get);
        QVERIFY(iq.result().isEmpty());
        XmppIq other;
        // Ids must differ between live requests, since replies are matched by id.
        QVERIFY(other.id() != iq.id());
    }

    // Each handler reaches only the member function it was built for.
    void handlerDispatchBySlot_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("call");
        // The second number is the first argument: for slots 0 to 2 it shows failure as 1, success
        // as 0 and timeout as 2.
        QTest::newRow("0") << 0 << "0:1:jxS";
        QTest::newRow("1") << 1 << "1:0:m1";
        QTest::newRow("2") << 2 << "2:2:u5:m2";
        QTest::newRow("3") << 3 << "3:u6:2";
        QTest::newRow("4") << 4 << "4:1:7";
        QTest::newRow("5") << 5 << "5:1";
    }
    void handlerDispatchBySlot() {
        QFETCH(int, slot);
        QFETCH(QString, call);
        Receiver r;
        // Stays null if a row names a slot without a case, which the check after the switch
        // reports.
        QSharedPointer<XmppAbstractResultHandler> h;
        switch (slot) {
        case 0: h = r.resultCallback(&Receiver::onStanza); break;
        case 1: h = r.resultCallback(&Receiver::onMessage); break;
        case 2: h = r.resultCallback(&Receiver::onCtrl); break;
        case 3: h = r.resultCallback(&Receiver::onPage); break;
        case 4: h = r.resultCallback(&Receiver::onSearch); break;
        case 5: h = r.resultCallback(&Receiver::onDialogs); break;
        }
        QVERIFY(h);
        XmppIq stanza;
        stanza.setId(QStringLiteral("jxS"));
        callEverySlot(*h, &stanza);
        QCOMPARE(r.calls, QStringList{call});
    }

    // A result that arrives after its receiver is gone is dropped, not delivered to
    // freed memory (the sanitizer build would catch the latter).
    void handlerNeverReachesDestroyedOwner() {
        // Allocated on the heap so that it can be destroyed while the handler lives on.
        auto *r = new Receiver;
        const auto h = r->resultCallback(&Receiver::onStanza);
        XmppIq stanza;
        (*h)(XmppResultSuccess, &stanza);
        // Proves that the handler works at first, so the silence after the deletion means
        // something.
        QCOMPARE(r->calls.size(), 1);
        auto owned = h.dynamicCast<XmppOwnedResultHandler>();
        QVERIFY(owned);
        // Receiver has two bases, so the cast picks the XmppCallBack part, the pointer type that
        // owner() is compared with.
        QCOMPARE(owned->owner(), static_cast<XmppCallBack *>(r));
        delete r;
        // The handler notices the deletion by itself. The two calls that follow, one to the bound
        // overload and one to another, must then do nothing.
        QCOMPARE(owned->owner(), nullptr);
        (*h)(XmppResultSuccess, &stanza);
        (*h)(XmppResultSuccess, QStringLiteral("m"));
    }

    // Revoking silences the handlers made so far but not the receiver: one made afterwards
    // delivers again, so "new" is recorded and "old" is not.
    void revokedHandlersAreInert() {
        Receiver r;
        const auto before = r.resultCallback(&Receiver::onMessage);
        r.revoke();
        const auto after = r.resultCallback(&Receiver::onMessage);
        (*before)(XmppResultSuccess, QStringLiteral("old"));
        (*after)(XmppResultSuccess, QStringLiteral("new"));
        QCOMPARE(r.calls, QStringList{QStringLiteral("1:0:new")});
    }

    void copiedOwnerHasItsOwnGuard() {
        auto *original = new Receiver;
        Receiver copy;
        // Assigns just the callback part, as a QObject cannot be copied. If the assignment shared
        // the original's guard, deleting the original would silence the copy's handlers too.
        static_cast<XmppCallBack &>(copy) = *original;
        const auto h = copy.resultCallback(&Receiver::onMessage);
        delete original;
        (*h)(XmppResultSuccess, QStringLiteral("m"));
        QCOMPARE(copy.calls.size(), 1);
    }

    // The absence of a callback is a null pointer and not a handler that does nothing, so code
    // that receives one has to test it before calling.
    void noCallbackIsNull() { QVERIFY(XmppCallBack::noCallback().isNull()); }

private:
    // Spelled out in full instead of being built by the namespace helper, so that the frame tests
    // depend on the stanza code alone for this part.
    static QString iqNamespaceForTest() {
        return QStringLiteral("http://ns.test/protocol/xmpp/iq/mucvote#create");
    }
};

QTEST_GUILESS_MAIN(TestIqBase)
#include "tst_iqbase.moc"
