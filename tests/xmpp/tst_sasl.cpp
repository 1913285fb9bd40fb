// SASL elements and the service's two mechanisms: wire form, challenge parser, step
// machine, known-answer digests and the access token.

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "xmpp/JxSaslAuth.h"
#include "xmpp/JxSaslChallenge.h"
#include "xmpp/JxSaslClient.h"
#include "xmpp/JxSaslClientZIRADesktop.h"
#include "xmpp/JxSaslClientZIRADesktopSignaturePwd.h"
#include "xmpp/JxSaslFailure.h"
#include "xmpp/JxSaslResponse.h"
#include "xmpp/JxSaslSuccess.h"
#include "xmpptestutil.h"

namespace {
const char kZira[] = "ZIRA-DESKTOP";
const char kPrio[] = "PRIO-JMPWIMO-IMUSTVHLW-HPF";

// "k=v|k=v" in key order, for comparing parser output in a table.
QString flatten(const QMap<QByteArray, QByteArray> &map) {
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts << QString::fromUtf8(it.key() + '=' + it.value());
    return parts.join(QLatin1Char('|'));
}

JxSaslClient *makeMechanism(const QString &name, QObject *parent) {
    JxSaslClient *m = JxSaslClient::create(name, parent);
    m->setHost(QStringLiteral("example.org"));
    m->setUsername(QStringLiteral("u1001"));
    m->setPassword(QStringLiteral("secret"));
    m->setZIRASessionID(QStringLiteral("S1"));
    m->setPlatform(QStringLiteral("linux"));
    m->setVersion(QStringLiteral("1.2"));
    m->setResource(QStringLiteral("desk"));
    return m;
}
} // namespace

class TestSasl : public QObject {
    Q_OBJECT

private slots:
    void elementsWireForm_data();
    void elementsWireForm();
    void elementsParse();
    void createByExactName();
    void parseMessage_data();
    void parseMessage();
    void randomChallengesNeverCrash();
    void stepMachine_data();
    void stepMachine();
    void ziraResponseByteExact();
    void passwordDigestKnownAnswer();
    void passwordPayloadByteExact_data();
    void passwordPayloadByteExact();
    void extraParameterNamedLikeAFixedKey();
    void accessTokenFreshPerAttempt();
    void unsafeValuesRefused_data();
    void unsafeValuesRefused();
};

void TestSasl::elementsWireForm_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    QTest::newRow("auth without value has no text")
        << XmppTest::write(JxSaslAuth(QLatin1String(kZira)))
        << "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"ZIRA-DESKTOP\"/>";
    QTest::newRow("auth with value in Base64")
        << XmppTest::write(JxSaslAuth(QLatin1String(kPrio), QByteArray("\x00\x01xyz", 5)))
        << "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" "
           "mechanism=\"PRIO-JMPWIMO-IMUSTVHLW-HPF\">AAF4eXo=</auth>";
    QTest::newRow("response")
        << XmppTest::write(JxSaslResponse("a=b"))
        << "<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">YT1i</response>";
    QTest::newRow("empty response") << XmppTest::write(JxSaslResponse())
                                    << "<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"/>";
    QTest::newRow("challenge")
        << XmppTest::write(JxSaslChallenge("x"))
        << "<challenge xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">eA==</challenge>";
    QTest::newRow("success") << XmppTest::write(JxSaslSuccess())
                             << "<success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"/>";
    QTest::newRow("failure with condition")
        << XmppTest::write(JxSaslFailure(QStringLiteral("not-authorized")))
        << "<failure xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><not-authorized/></failure>";
    QTest::newRow("failure without condition")
        << XmppTest::write(JxSaslFailure())
        << "<failure xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"/>";
}

void TestSasl::elementsWireForm() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
}

void TestSasl::elementsParse() {
    QDomDocument doc;
    JxSaslChallenge challenge;
    // Characters outside the Base64 alphabet (here the line break and blanks) are skipped.
    challenge.parse(XmppTest::dom(
        QStringLiteral(
            "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>bm9u\n Y2U9\"</challenge>"),
        &doc));
    QCOMPARE(challenge.value(), QByteArray("nonce="));

    JxSaslAuth auth;
    auth.parse(XmppTest::dom(
        QStringLiteral("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='X'>YQ==</auth>"),
        &doc));
    QCOMPARE(auth.mechanism(), QStringLiteral("X"));
    QCOMPARE(auth.value(), QByteArray("a"));

    JxSaslFailure failure;
    failure.parse(XmppTest::dom(
        QStringLiteral(
            "<failure "
            "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><bad-auth/><text>x</text></failure>"),
        &doc));
    QCOMPARE(failure.condition(), QStringLiteral("bad-auth"));
    failure.parse(
        XmppTest::dom(QStringLiteral("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"), &doc));
    QCOMPARE(failure.condition(), QString());
}

void TestSasl::createByExactName() {
    QCOMPARE(JxSaslClient::availableMechanisms(),
             QStringList({QLatin1String(kZira), QLatin1String(kPrio)}));
    QObject parent;
    JxSaslClient *zira = JxSaslClient::create(QLatin1String(kZira), &parent);
    QVERIFY(qobject_cast<JxSaslClientZIRADesktop *>(zira));
    QCOMPARE(zira->parent(), &parent);
    QVERIFY(qobject_cast<JxSaslClientZIRADesktopSignaturePwd *>(
        JxSaslClient::create(QLatin1String(kPrio), &parent)));
    QVERIFY(!JxSaslClient::create(QStringLiteral("zira-desktop"), &parent));
    QVERIFY(!JxSaslClient::create(QStringLiteral("DIGEST-MD5"), &parent));

    // The client nonce: at most 43 characters of A-Z, a-z, 0-9, new for every object.
    const QByteArray nonce = static_cast<JxSaslClientZIRADesktop *>(zira)->clientNonce();
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{30,43}$"))
                .match(QString::fromLatin1(nonce))
                .hasMatch());
    QVERIFY(nonce != JxSaslClientZIRADesktop(nullptr).clientNonce());
}

void TestSasl::parseMessage_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warns");
    QTest::newRow("plain and quoted")
        << QByteArray("realm=\"r\",nonce=\"n1\",qop=\"auth\",charset=utf-8,algorithm=md5-sess")
        << "algorithm=md5-sess|charset=utf-8|nonce=n1|qop=auth|realm=r" << false;
    QTest::newRow("escaped quote kept, backslash removed")
        << QByteArray("realm=\"a\\\"b\",nonce=x") << "nonce=x|realm=a\"b" << false;
    QTest::newRow("double backslash") << QByteArray("realm=\"a\\\\b\"") << "realm=a\\b" << false;
    QTest::newRow("quoted qop list stays one value")
        << QByteArray("qop=\"auth,auth-int\",nonce=n") << "nonce=n|qop=auth,auth-int" << false;
    QTest::newRow("keys trimmed, unquoted values not")
        << QByteArray("  nonce = a b ,\tqop=auth") << "nonce= a b |qop=auth" << false;
    QTest::newRow("empty value counts")
        << QByteArray("nonce=,qop=auth") << "nonce=|qop=auth" << false;
    QTest::newRow("later duplicate wins") << QByteArray("nonce=a,nonce=b") << "nonce=b" << false;
    QTest::newRow("unterminated quote stops")
        << QByteArray("nonce=\"abc,qop=auth") << QString() << true;
    QTest::newRow("unterminated after entries")
        << QByteArray("qop=auth,realm=\"x") << "qop=auth" << true;
    QTest::newRow("no equals sign") << QByteArray("garbage") << QString() << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void TestSasl::parseMessage() {
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    if (warns) QTest::ignoreMessage(QtWarningMsg, "Unfinished quoted string");
    QCOMPARE(flatten(JxSaslClient::parseMessage(input)), expected);
}

void TestSasl::randomChallengesNeverCrash() {
    // Challenges come from the network: any bytes give a map or a refusal, never a crash.
    QRandomGenerator random(99);
    const QByteArray alphabet = QByteArrayLiteral("=,\"\\ \tnonceqopauthrealm\x00\xff");
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QObject parent;
    for (int round = 0; round < 3000; ++round) {
        QByteArray challenge;
        const int size = random.bounded(0, 80);
        for (int i = 0; i < size; ++i) challenge += alphabet.at(random.bounded(alphabet.size()));
        JxSaslClient *m =
            makeMechanism(round % 2 ? QLatin1String(kZira) : QLatin1String(kPrio), &parent);
        QByteArray out;
        m->respond(QByteArray(), out);
        if (m->respond(challenge, out)) QVERIFY(out.contains("response="));
        delete m;
    }
    qInstallMessageHandler(previous);
}

void TestSasl::stepMachine_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("warning");
    for (const char *name : {kZira, kPrio}) {
        const QString prefix = QLatin1String(name) + QLatin1Char(' ');
        const QString cls = QLatin1String(name) == QLatin1String(kZira)
                                ? QStringLiteral("JxSaslClientZIRADesktop")
                                : QStringLiteral("JxSaslClientZIRADesktopSignaturePwd");
        QTest::newRow(qPrintable(prefix + "no qop"))
            << QString(QLatin1String(name)) << QByteArray("nonce=\"n\"") << true << QString();
        QTest::newRow(qPrintable(prefix + "qop list"))
            << QString(QLatin1String(name)) << QByteArray("nonce=n,qop=\"auth-int,auth\"") << true
            << QString();
        QTest::newRow(qPrintable(prefix + "qop list with blank"))
            << QString(QLatin1String(name)) << QByteArray("nonce=n,qop=\"auth-int, auth\"") << false
            << cls + QStringLiteral(" : Invalid quality of protection");
        QTest::newRow(qPrintable(prefix + "no nonce"))
            << QString(QLatin1String(name)) << QByteArray("qop=auth") << false
            << cls + QStringLiteral(" : Invalid input on step 1 because of the lost of nonce");
    }
}

void TestSasl::stepMachine() {
    QFETCH(QString, mechanism);
    QFETCH(QByteArray, challenge);
    QFETCH(bool, accepted);
    QFETCH(QString, warning);
    QObject parent;
    JxSaslClient *m = makeMechanism(mechanism, &parent);
    QStringList warnings;
    connect(m, &JxLoggable::logMessage, [&](JxLogger::MessageType type, const QString &text) {
        if (type == JxLogger::WarningMessage) warnings << text;
    });

    QByteArray out = "junk";
    QVERIFY(m->respond("ignored at step 0", out));
    QCOMPARE(out, QByteArray());

    QCOMPARE(m->respond(challenge, out), accepted);
    if (!accepted) {
        QCOMPARE(out, QByteArray("result=\"failed-servererror\""));
        QCOMPARE(warnings, QStringList({warning}));
        QVERIFY(!m->extendParams().contains(QStringLiteral("access_token")));
        return;
    }
    QVERIFY(out.contains("response="));
    QVERIFY(warnings.isEmpty());
    // After the response every challenge is a failure, handed on unread.
    QVERIFY(!m->respond("result=\"failed-notauth\"", out));
    QCOMPARE(out, QByteArray("result=\"failed-notauth\""));
    QVERIFY(warnings.last().endsWith(QStringLiteral(" : Invalid step")));
}

void TestSasl::ziraResponseByteExact() {
    QObject parent;
    auto *m = static_cast<JxSaslClientZIRADesktop *>(makeMechanism(QLatin1String(kZira), &parent));
    m->setClientNonce("cnonce123");
    m->setPassword(QStringLiteral("secret"));
    m->setVersion(QStringLiteral("1.2"));
    m->addExtendParam(QStringLiteral("zz"), QStringLiteral("last"));
    QByteArray out;
    QVERIFY(m->respond(QByteArray(), out));
    QVERIFY(m->respond("realm=\"r\",nonce=\"abc\",qop=\"auth\"", out));
    const QByteArray token = m->extendParams().value(QStringLiteral("access_token")).toUtf8();
    QCOMPARE(token.size(), 32);
    // md5("abc:secret:cnonce123"), computed outside this code base.
    QCOMPARE(m->ziraResponse(), QByteArray("03c6cb64ffc83fbb53005979caddda4e"));
    QCOMPARE(out, "access_token=" + token +
                      ",app_plt=linux,cnonce=cnonce123,nonce=abc,qop=auth,response="
                      "03c6cb64ffc83fbb53005979caddda4e,"
                      "sessionId=S1,version_code==1.2,zz=last");

    // An empty password still proves something: md5 of nonce, two colons and cnonce.
    auto *empty =
        static_cast<JxSaslClientZIRADesktop *>(makeMechanism(QLatin1String(kZira), &parent));
    empty->setPassword(QString());
    empty->setClientNonce("c");
    QVERIFY(empty->respond(QByteArray(), out));
    QVERIFY(empty->respond("nonce=n", out));
    QCOMPARE(empty->ziraResponse(),
             QCryptographicHash::hash("n::c", QCryptographicHash::Md5).toHex());
    QCOMPARE(JxSaslClientZIRADesktop::serializeMessage({}), QByteArray());
}

void TestSasl::passwordDigestKnownAnswer() {
    // RFC 2831, section 4: user chris, password secret, realm elwood.innosoft.com.
    const QByteArray secret =
        QCryptographicHash::hash("chris:elwood.innosoft.com:secret", QCryptographicHash::Md5);
    QCOMPARE(JxSaslClientZIRADesktopSignaturePwd::calculateDigest(
                 "AUTHENTICATE", "imap/elwood.innosoft.com", secret, "OA6MG9tEQGm2hh",
                 "OA6MHXh6VqTrRk", "00000001"),
             QByteArray("d388dad90d4bbd760a152321f2143af7"));
}

void TestSasl::passwordPayloadByteExact_data() {
    QTest::addColumn<bool>("ldap");
    QTest::newRow("password") << false;
    QTest::newRow("directory login") << true;
}

void TestSasl::passwordPayloadByteExact() {
    QFETCH(bool, ldap);
    QObject parent;
    auto *m = static_cast<JxSaslClientZIRADesktopSignaturePwd *>(
        makeMechanism(QLatin1String(kPrio), &parent));
    m->setPassword(QStringLiteral("pw,1"));
    m->setLdap(ldap);
    m->setClientNonce("cnonce123");
    QByteArray out;
    QVERIFY(m->respond(QByteArray(), out));
    QVERIFY(m->respond("realm=\"example.org\",nonce=\"srvN\",qop=\"auth\"", out));
    const QByteArray token = m->extendParams().value(QStringLiteral("access_token")).toUtf8();
    // Digest computed outside this code base (Python's hashlib) for u1001 / example.org / pw,1.
    QByteArray expected =
        "username=\"u1001\",realm=\"example.org\",cnonce=\"cnonce123\",nc=00000001,qop=auth,"
        "digest-uri=\"xmpp/example.org\",response=6dbb6a57c1ad7372c358525dfd15b444,charset=utf-8,"
        "nonce=\"srvN\",platform=linux,appVersion=1.2,resource=desk,deviceName=Desktop";
    if (ldap) expected += ",alias=pw,1";
    expected += ",access_token=" + token;
    QCOMPARE(out, expected);
}

void TestSasl::extraParameterNamedLikeAFixedKey() {
    QObject parent;
    JxSaslClient *zira = makeMechanism(QLatin1String(kZira), &parent);
    JxSaslClient *prio = makeMechanism(QLatin1String(kPrio), &parent);
    QByteArray out;
    for (JxSaslClient *m : {zira, prio}) {
        m->addExtendParam(QStringLiteral("nonce"), QStringLiteral("mine"));
        QVERIFY(m->respond(QByteArray(), out));
        QVERIFY(m->respond("nonce=\"srv\"", out));
        if (m == zira) {
            QVERIFY(out.contains(",nonce=mine,"));
            QVERIFY(!out.contains("srv"));
        } else {
            QVERIFY(out.contains("nonce=\"srv\""));
            QVERIFY(out.endsWith(",nonce=mine"));
        }
    }
}

void TestSasl::accessTokenFreshPerAttempt() {
    QObject parent;
    QSet<QString> seen;
    for (const char *name : {kZira, kPrio, kZira}) {
        JxSaslClient *m = makeMechanism(QLatin1String(name), &parent);
        m->addExtendParam(QStringLiteral("access_token"), QStringLiteral("stale"));
        QByteArray out;
        QVERIFY(m->respond(QByteArray(), out));
        QVERIFY(!m->extendParams().value(QStringLiteral("access_token")).isEmpty());
        QVERIFY(m->respond("nonce=n", out));
        const QString token = m->extendParams().value(QStringLiteral("access_token"));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch(),
                 qPrintable(token));
        QVERIFY(!seen.contains(token));
        seen.insert(token);
        QVERIFY(out.contains("access_token=" + token.toUtf8()));
    }
}

void TestSasl::unsafeValuesRefused_data() {
    QTest::addColumn<QString>("mechanism");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("refused");
    QTest::newRow("password road, quote")
        << QString(kPrio) << "u1\",realm=\"evil" << QString() << true;
    QTest::newRow("password road, comma") << QString(kPrio) << "u1,alias=x" << QString() << true;
    QTest::newRow("password road, backslash") << QString(kPrio) << "u1\\" << QString() << true;
    QTest::newRow("password road, odd session id ignored") << QString(kPrio) << "u1"
                                                           << "a,b" << false;
    QTest::newRow("session road, comma") << QString(kZira) << ""
                                         << "S,response=0" << true;
    QTest::newRow("session road, quote") << QString(kZira) << ""
                                         << "S\"" << true;
    QTest::newRow("session road, user not sent") << QString(kZira) << "u,\""
                                                 << "S1" << false;
    QTest::newRow("plain values") << QString(kPrio) << "u1001"
                                  << "S1" << false;
}

void TestSasl::unsafeValuesRefused() {
    QFETCH(QString, mechanism);
    QFETCH(QString, user);
    QFETCH(QString, session);
    QFETCH(bool, refused);
    QCOMPARE(!JxSaslClient::parameterError(mechanism, user, session).isEmpty(), refused);
    // The mechanism itself refuses as well, whatever its caller checked.
    QObject parent;
    JxSaslClient *m = makeMechanism(mechanism, &parent);
    m->setUsername(user);
    m->setZIRASessionID(session);
    QByteArray out;
    QVERIFY(m->respond(QByteArray(), out));
    QCOMPARE(m->respond("nonce=n", out), !refused);
    if (refused) {
        QVERIFY(!out.contains("response="));
        QVERIFY(!out.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestSasl)
#include "tst_sasl.moc"
