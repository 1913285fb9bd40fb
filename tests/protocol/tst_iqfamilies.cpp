#include <QDomDocument>
#include <QJsonDocument>
#include <QtTest>

#include "protocol/DeploymentSettings.h"
#include "protocol/GroupManagementIqs.h"
#include "protocol/GroupSwitchIqs.h"
#include "protocol/SessionTextIqs.h"
#include "protocol/SettingsPushIqs.h"
#include "protocol/UserAccountIqs.h"
#include "protocol/payloadConfigSync.h"
#include "protocol/xmppHeader.h"
#include "support/PythonScript.h"
#include "support/fakes/FakeSessionServices.h"
#include "wireTestHelpers.h"
#include "xmpp/xmpptestutil.h"

#include <functional>
#include <memory>

using namespace Xmpp;

using IqMaker = std::function<XmppIq *()>;
using IqReader = std::function<QString(XmppIq *)>;
Q_DECLARE_METATYPE(IqMaker)
Q_DECLARE_METATYPE(IqReader)

namespace {

const char *const kBase = "https://im.families.test";
const char *const kDomain = "im.test";

QString ns(const char *path) { return QLatin1String(kBase) + "/protocol/xmpp/iq/" + path; }

struct Written {
    QString type, to, element, xmlns, req;
    bool hasChild = false;
    bool hasReq = false;
};

// The IQ as the stream gets it, read back with a namespace-aware parser.
Written writtenForm(const JxIq &iq) {
    Written w;
    QDomDocument doc;
    const QString xml = XmppTest::write(iq);
    if (!doc.setContent(xml, true)) {
        qWarning("unparsable: %s", qPrintable(xml));
        return w;
    }
    const QDomElement root = doc.documentElement();
    w.type = root.attribute(QStringLiteral("type"));
    w.to = root.attribute(QStringLiteral("to"));
    const QDomElement child = root.firstChildElement();
    w.hasChild = !child.isNull();
    w.element = child.localName();
    w.xmlns = child.namespaceURI();
    const QDomElement req = child.firstChildElement(QStringLiteral("req"));
    w.hasReq = !req.isNull();
    w.req = req.text();
    return w;
}

template <typename T>
T *as(T *iq, JxIq::Type type) {
    iq->setRequestType(type);
    return iq;
}

// Parses a reply of the given type and payload into the IQ as the engine does.
void parseReply(JxIq *iq, const QString &type, const QString &inner) {
    QDomDocument doc;
    const QString xml =
        QStringLiteral("<iq xmlns='jabber:client' id='q1' type='%1'>%2</iq>").arg(type, inner);
    QVERIFY2(doc.setContent(xml, true), qPrintable(xml));
    iq->parse(doc.documentElement());
}

// The table's JSON texts use ' for ".
QString j(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char('"')); }

QString errorReply(const QString &text) {
    return QStringLiteral("<error type='cancel'><undefined-condition "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                          "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>%1</text></error>")
        .arg(text.toHtmlEscaped());
}

QString propertyResult(qint32 code, const QString &description) {
    wire::MucRoomSetPropertiesResponse response;
    response.mutable_result()->set_return_code(code);
    response.mutable_result()->set_description(description.toStdString());
    return QString::fromLatin1(protobuf::base64ByteArrayFrom(&response));
}

QString groupReader(XmppIq *iq) {
    auto *g = dynamic_cast<GroupManagementIq *>(iq);
    return QString::number(g->resultCode()) + QLatin1Char('|') + g->resultInfo();
}

QString switchReader(XmppIq *iq) {
    auto *g = dynamic_cast<GroupSwitchIq *>(iq);
    return QString::number(g->resultCode()) + QLatin1Char('|') + g->resultInfo();
}

struct WriteRow {
    const char *name;
    IqMaker make;
    const char *type;
    QString to;
    const char *element;
    QString xmlns;
    QString req;
};

// Every request as the server receives it: IQ type, addressee, payload element in its
// namespace and the exact text of "req" (null: no "req").
QVector<WriteRow> writeRows() {
    QVector<WriteRow> rows;
    const QString d = QLatin1String(kDomain);
    auto row = [&rows](const char *name, IqMaker make, const char *type, const QString &to,
                       const char *element, const QString &xmlns, const QString &req) {
        // JSON is written with ' for " in this table.
        rows.append(WriteRow{name, make, type, to, element, xmlns, j(req)});
    };
    // Account.
    row(
        "public-id search off",
        [] {
            auto *iq = new UserIdSearchableIq;
            iq->setPhoneSearchable(true);
            iq->setIdSearchable(false);
            return iq;
        },
        "set", "", "user", ns("user#setsearchswitch"), "{'orvoidsearch':'off','phonesearch':''}");
    row(
        "phone search on",
        [] {
            auto *iq = new UserIdSearchableIq;
            iq->setPhoneSearchable(true);
            return iq;
        },
        "set", "", "user", ns("user#setsearchswitch"), "{'orvoidsearch':'','phonesearch':'on'}");
    row(
        "settings: the later entry only",
        [] {
            auto *iq = new UserSettingsIq;
            iq->setPublicSwitch(QStringLiteral("sendRecvReadReceipts"), QStringLiteral("on"));
            iq->setPublicSwitch(Constants::UserSettings::Key::SecModeSwitchHidden,
                                QStringLiteral("on"));
            return iq;
        },
        "set", "", "userpropertise", ns("userpropertiesset"), "{'secModeSwitchHidden':'on'}");
    row(
        "settings: nothing set", [] { return new UserSettingsIq; }, "set", "", "userpropertise",
        ns("userpropertiesset"), "{}");
    row(
        "join all", [] { return new joinAllGroupIq; }, "get", "", "joinallmucroom",
        ns("joinallmucroom"), QString());
    row(
        "security-key query",
        [] {
            auto *iq = new operateVelskIq;
            iq->setOperate(operateVelskIq::OperateQuery);
            QString payload = QStringLiteral("CgR1MTAw");
            iq->setContent(payload);
            return iq;
        },
        "get", "", "queryvelskdata", ns("queryvelskdata"), "CgR1MTAw");

    // Session text IQs.
    row(
        "pull", [] { return new ChatMsgReqeustIq(QStringLiteral("UA==")); }, "get", "",
        "sessionmessage", ns("sessionmessage"), "UA==");
    row(
        "pull, empty payload", [] { return new ChatMsgReqeustIq(QString()); }, "get", "",
        "sessionmessage", ns("sessionmessage"), "");
    row(
        "status", [] { return new ChatMsgStatusReqeustIq(QStringLiteral("Uw==")); }, "get", "",
        "sessionmessagestatus", ns("sessionmessagestatus"), "Uw==");
    row(
        "clean unread", [] { return new CleanSessionUnreadIq(QStringLiteral("Qw==")); }, "get", "",
        "session", ns("session#cleanunread"), "Qw==");
    row(
        "delete session", [] { return new DeleteSessionIq(QStringLiteral("RA==")); }, "get", "",
        "session", ns("session#delete"), "RA==");
    row(
        "delete messages",
        [] { return new DeleteSessionMsgsIq(QStringLiteral("TQ=="), QStringLiteral("u5")); }, "get",
        "", "singlechatmessage", ns("singlechatmessage#delete"), "TQ==");
    row(
        "sync", [] { return new SyncConfigIQ(QStringLiteral("Wg=="), SyncConfigIQ::SyncAll); },
        "get", "", "allinfosync", ns("allinfosync"), "Wg==");

    // Settings and push.
    row(
        "alias", [] { return new SetFriendAlias(QStringLiteral("u5"), QStringLiteral("Bob 张")); },
        "set", "", "userexproperties", ns("userexpropertiesset"), "{'alias':'Bob 张','name':'u5'}");
    row(
        "push off for a group",
        [] { return new SetPushState(QStringLiteral("u1_2@conference.im.test"), false); }, "set",
        "", "pushstatus", ns("userprop#pushstatus"),
        "{'jid':'u1_2@conference.im.test','pushstatus':'close'}");
    row(
        "push on", [] { return new SetPushState(QStringLiteral("u5@im.test"), true); }, "set", "",
        "pushstatus", ns("userprop#pushstatus"), "{'jid':'u5@im.test','pushstatus':'open'}");
    row(
        "away", [] { return new SetAwayIQ(QStringLiteral("u100"), true); }, "set", "", "pondrapush",
        ns("pondrapush"), "{'operation':'away','phonetype':'desktop','username':'u100'}");
    row(
        "back", [] { return new SetAwayIQ(QStringLiteral("u100"), false); }, "set", "",
        "pondrapush", ns("pondrapush"),
        "{'operation':'chat','phonetype':'desktop','username':'u100'}");
    row(
        "register push",
        [] {
            return new RegisterPushIQ(QStringLiteral("u100"), true, QStringLiteral("plomb"),
                                      QStringLiteral("tok-1"));
        },
        "set", "", "pondrapush", ns("pondrapush"),
        "{'deviceToken':'tok-1','operation':'add','phonetype':'desktop',"
        "'pushServiceType':'plomb','username':'u100'}");
    row(
        "unregister push",
        [] {
            return new RegisterPushIQ(QStringLiteral("u100"), false, QStringLiteral("plomb"),
                                      QStringLiteral("tok-1"));
        },
        "set", "", "pondrapush", ns("pondrapush"), "{'operation':'remove','username':'u100'}");

    // Group management.
    row(
        "create",
        [] {
            return new GroupCreateIq(QStringLiteral("u100_1700000000000"),
                                     {QStringLiteral("u5"), QStringLiteral("u6")},
                                     QStringLiteral("Team"), QStringLiteral("unused"), false);
        },
        "set", d, "create", ns("mucroom"),
        "{'description':{'avatarUrl':'','memberHide':'false','news':'',"
        "'only_audio':'false','only_owner_voice':'false','security':'security_group'},"
        "'isPublic':'false','members':['u5','u6'],'name':'u100_1700000000000',"
        "'reason':'','subject':'Team'}");
    row(
        "create, members hidden",
        [] { return new GroupCreateIq(QStringLiteral("g"), {}, QStringLiteral("S"), {}, true); },
        "set", d, "create", ns("mucroom"),
        "{'description':{'avatarUrl':'','memberHide':'true','news':'',"
        "'only_audio':'false','only_owner_voice':'false','security':'security_group'},"
        "'isPublic':'false','members':[],'name':'g','reason':'','subject':'S'}");
    row(
        "apply",
        [] { return new GroupJoinApplicationIq(QStringLiteral("u1_2"), QStringLiteral("hi")); },
        "set", d, "mucroom", ns("mucroom#sub"), "{'mucroomname':'u1_2','reason':'hi'}");
    row(
        "invite nobody", [] { return new GroupInviteMembersIq(QStringLiteral("u1_2"), {}); }, "set",
        d, "invitemember", ns("mucroom#invitemember"), "{'members':[],'name':'u1_2'}");
    row(
        "kick",
        [] {
            return new GroupKickMembersIq(QStringLiteral("u1_2"),
                                          {QStringLiteral("u9"), QStringLiteral("u3")});
        },
        "set", d, "kickmember", ns("mucroom#kickmember"),
        "{'membersToRemove':['u9','u3'],'name':'u1_2'}");
    row(
        "transfer", [] { return new GroupTranserIq(QStringLiteral("u1_2"), QStringLiteral("u7")); },
        "set", d, "mucroom", ns("mucroomownerchange"), "{'mucroom':'u1_2','owner':'u7'}");
    row(
        "accept one per group, given out of order",
        [] {
            return new GroupJoinAcceptIq({{QStringLiteral("u2_9"), QStringLiteral("u6")},
                                          {QStringLiteral("u1_2"), QStringLiteral("u5")}});
        },
        "set", d, "mucroom", ns("mucroom#reply"),
        "[{'mucroomname':'u1_2','reply':'allow','requester':'u5'},"
        "{'mucroomname':'u2_9','reply':'allow','requester':'u6'}]");
    row(
        "reject two applicants of one group",
        [] {
            return new GroupJoinRejectIq({{QStringLiteral("u2_9"), QStringLiteral("u8")},
                                          {QStringLiteral("u1_2"), QStringLiteral("u5")},
                                          {QStringLiteral("u2_9"), QStringLiteral("u6")}});
        },
        "set", d, "mucroom", ns("mucroom#reply"),
        "[{'mucroomname':'u1_2','reply':'reject','requester':'u5'},"
        "{'mucroomname':'u2_9','reply':'reject','requester':'u8'},"
        "{'mucroomname':'u2_9','reply':'reject','requester':'u6'}]");
    row(
        "accept nothing", [] { return new GroupJoinAcceptIq({}); }, "set", d, "mucroom",
        ns("mucroom#reply"), "[]");
    row(
        "leave", [] { return new GroupLeaveIq(QStringLiteral("u1_2")); }, "set", d, "quit",
        ns("mucroom#quit"), "{'name':'u1_2'}");
    row(
        "disband", [] { return new GroupDisbandIq(QStringLiteral("u1_2")); }, "set", d,
        "roomdestroy", ns("mucroom#roomdestroy"), "{'name':'u1_2'}");

    // Group switches: the payload is checked field by field below.
    const QString pSearch = QString::fromLatin1(
        protobuf::configSync::groupOrvoIdSearchable(QStringLiteral("u1_2"), false));
    row(
        "public-id searchable off",
        [] { return new GroupOrvoIdSearchableIq(QStringLiteral("u1_2"), false); }, "set", d,
        "mucroom", ns("mucroom#updatenew"), pSearch);
    return rows;
}

} // namespace

class TestIqFamilies : public QObject {
    Q_OBJECT

    TestSupport::FakeSessionServices m_session{QStringLiteral("u100"), QLatin1String(kDomain)};
    std::unique_ptr<TestSupport::ScopedSessionServices> m_useSession;

private slots:
    void initTestCase() {
        DeploymentSettings::setNamespaceBase(QLatin1String(kBase));
        m_useSession = std::make_unique<TestSupport::ScopedSessionServices>(&m_session);
    }
    void cleanupTestCase() {
        m_useSession.reset();
        DeploymentSettings::reset();
    }

    void writing_data() {
        QTest::addColumn<IqMaker>("make");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("xmlns");
        QTest::addColumn<QString>("req");
        for (const WriteRow &r : writeRows()) {
            QTest::newRow(r.name) << r.make << QString::fromLatin1(r.type) << r.to
                                  << QString::fromLatin1(r.element) << r.xmlns << r.req;
        }
    }
    void writing() {
        QFETCH(IqMaker, make);
        QFETCH(QString, type);
        QFETCH(QString, to);
        QFETCH(QString, element);
        QFETCH(QString, xmlns);
        QFETCH(QString, req);
        std::unique_ptr<XmppIq> iq(make());
        const Written w = writtenForm(*iq);
        QCOMPARE(w.type, type);
        QCOMPARE(w.to, to);
        QCOMPARE(w.element, element);
        QCOMPARE(w.xmlns, xmlns);
        QCOMPARE(w.hasReq, !req.isNull());
        QCOMPARE(w.req, req);
        // A resend writes the same.
        QCOMPARE(XmppTest::write(*iq), XmppTest::write(*iq));
    }

    // Python's compact, key-sorted json.dumps writes every JSON text of the table the same.
    void jsonMatchesPython() {
        QStringList texts;
        for (const WriteRow &r : writeRows()) {
            if (r.req.startsWith(QLatin1Char('{')) || r.req.startsWith(QLatin1Char('[')))
                texts << r.req;
        }
        const QString code = QStringLiteral(
            "import json, sys\n"
            "for line in sys.stdin.read().splitlines():\n"
            "    print(json.dumps(json.loads(line), sort_keys=True, separators=(',', ':'),"
            " ensure_ascii=False))\n");
        const TestSupport::PythonResult py =
            TestSupport::runPython(code, {}, texts.join(QLatin1Char('\n')).toUtf8());
        if (TestSupport::systemPython().isEmpty()) QSKIP("no /usr/bin/python3");
        QVERIFY2(py.ok, qPrintable(py.error));
        QCOMPARE(QString::fromUtf8(py.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts), texts);
    }

    // Reading the replies: what each class keeps of them.
    void reading_data() {
        QTest::addColumn<IqMaker>("make");
        QTest::addColumn<IqReader>("read");
        QTest::addColumn<QString>("replyType");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        const IqReader text = [](XmppIq *iq) { return iq->result(); };
        const IqMaker clean = [] { return new CleanSessionUnreadIq(QStringLiteral("Qw==")); };

        QTest::newRow("text IQ, other namespace")
            << clean << text << "result"
            << "<session xmlns='urn:else'><result>QUJD</result></session>"
            << "QUJD";
        QTest::newRow("text IQ, the first of two")
            << clean << text << "result"
            << "<session><result>Rmlyc3Q=</result></session><session><result>U2Vj</result></"
               "session>"
            << "Rmlyc3Q=";
        QTest::newRow("text IQ, first child of another name skipped")
            << clean << text << "result"
            << "<other><result>Tm8=</result></other><session><result>WWVz</result></session>"
            << "WWVz";
        QTest::newRow("text IQ, no result") << clean << text << "result"
                                            << "<session/>"
                                            << "";
        QTest::newRow("text IQ sent as set reads nothing")
            << IqMaker([] { return as(new DeleteSessionIq(QString()), JxIq::Set); }) << text
            << "result"
            << "<session><result>QUJD</result></session>"
            << "";
        QTest::newRow("sync: only through response()")
            << IqMaker([] { return new SyncConfigIQ(QString(), SyncConfigIQ::SyncSingle); })
            << IqReader([](XmppIq *iq) -> QString {
                   return static_cast<SyncConfigIQ *>(iq)->response() + QLatin1Char('|') +
                          iq->result();
               })
            << "result"
            << "<allinfosync><result>QUJD</result></allinfosync>"
            << "QUJD|";

        const IqReader join = [](XmppIq *iq) {
            return QString::number(static_cast<joinAllGroupIq *>(iq)->checkSuccess());
        };
        const IqMaker joinAll = [] { return new joinAllGroupIq; };
        QTest::newRow("join all, empty result") << joinAll << join << "result"
                                                << ""
                                                << "1";
        QTest::newRow("join all, error") << joinAll << join << "error" << errorReply("x") << "0";

        const IqMaker velsk = [] {
            auto *iq = new operateVelskIq;
            iq->setOperate(operateVelskIq::OperateQuery);
            return iq;
        };
        QTest::newRow("security key, first child of any name")
            << velsk << text << "result"
            << "<something xmlns='urn:x'><result>S0VZ</result></something>"
            << "S0VZ";
        QTest::newRow("security key, result only in a later child")
            << velsk << text << "result"
            << "<a/><queryvelskdata><result>S0VZ</result></queryvelskdata>"
            << "";
        QTest::newRow("security key, error") << velsk << text << "error" << errorReply("x") << "";

        const IqMaker leave = [] { return new GroupLeaveIq(QStringLiteral("u1_2")); };
        const IqReader group = groupReader;
        QTest::newRow("group, result") << leave << group << "result"
                                       << "<quit><result>done</result></quit>"
                                       << "0|done";
        QTest::newRow("group, error JSON")
            << leave << group << "error"
            << errorReply(j("{'description':'Not the owner','return_code':3}"))
            << "3|Not the owner";
        QTest::newRow("group, code as text")
            << leave << group << "error" << errorReply(j("{'description':'D','return_code':'7'}"))
            << "0|D";
        QTest::newRow("group, fractional code")
            << leave << group << "error" << errorReply(j("{'return_code':7.5}")) << "0|";
        QTest::newRow("group, error without text")
            << leave << group << "error" << QStringLiteral("<error type='cancel'/>") << "0|";
        QTest::newRow("group, error text not JSON")
            << leave << group << "error" << errorReply(QStringLiteral("oops")) << "0|";
        QTest::newRow("group, reply element of the request's name")
            << IqMaker([] { return new GroupCreateIq(QStringLiteral("g"), {}, {}, {}, false); })
            << group << "result"
            << "<mucroom><result>no</result></mucroom><create><result>yes</result></create>"
            << "0|yes";

        const IqMaker photo = [] {
            return new GroupEditPhotoIq(QStringLiteral("u1_2"), QString());
        };
        const IqReader property = switchReader;
        QTest::newRow("property, result")
            << photo << property << "result"
            << QStringLiteral("<mucroom><result>%1</result></mucroom>").arg(propertyResult(4, "No"))
            << "4|No";
        QTest::newRow("property, empty payload") << photo << property << "result"
                                                 << "<mucroom><result></result></mucroom>"
                                                 << "-1|Internal server error.";
        QTest::newRow("property, no element") << photo << property << "result"
                                              << ""
                                              << "-1|Internal server error.";
        QTest::newRow("property, error JSON")
            << photo << property << "error" << errorReply(j("{'description':'E','return_code':9}"))
            << "9|E";
    }
    void reading() {
        QFETCH(IqMaker, make);
        QFETCH(IqReader, read);
        QFETCH(QString, replyType);
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        std::unique_ptr<XmppIq> iq(make());
        parseReply(iq.get(), replyType, reply);
        QCOMPARE(read(iq.get()), expected);
    }

    // The property payloads decoded by protoc against the schema: the group and the one
    // field, present also when false or empty.
    void propertyPayloads_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("decoded");
        using namespace protobuf::configSync;
        const QString g = QStringLiteral("u1_2");
        QTest::newRow("searchable off")
            << groupOrvoIdSearchable(g, false) << "mucroommname: \"u1_2\"\norvoidsearch: false";
        QTest::newRow("public on")
            << groupPublicSwitch(g, true) << "mucroommname: \"u1_2\"\nisPublic: true";
        QTest::newRow("avatar empty")
            << groupAvatar(g, QString()) << "mucroommname: \"u1_2\"\navatarUrl: \"\"";
        QTest::newRow("remote destroy off")
            << groupRemoteDestroyAllowed(g, false)
            << "mucroommname: \"u1_2\"\nremoteDestroyAllowed: false";
    }
    void propertyPayloads() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, decoded);
        const QString got = WireTest::decodeWithSchema(
            QByteArray::fromBase64(payload), QStringLiteral("wire.MucRoomSetPropertiesRequest"));
        if (got.isNull()) QSKIP("protoc not found");
        QCOMPARE(got, decoded);
    }

    // Characters that XML reserves stay the password's own: escaped on the wire, read
    // back unchanged.
    void passwordEscaped() {
        const QString password = QStringLiteral("a<b>&\"c'");
        ChangePasswordIQ iq(QStringLiteral("u100"), password);
        const QString xml = XmppTest::write(iq);
        QVERIFY(xml.contains(QStringLiteral("&lt;b&gt;&amp;")));
        QDomDocument doc;
        QVERIFY(doc.setContent(xml, true));
        const QDomElement query = doc.documentElement().firstChildElement();
        QCOMPARE(query.namespaceURI(), QStringLiteral("jabber:iq:register"));
        QCOMPARE(query.firstChildElement(QStringLiteral("username")).text(),
                 QStringLiteral("u100"));
        QCOMPARE(query.firstChildElement(QStringLiteral("password")).text(), password);
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("type")), QStringLiteral("set"));
        QVERIFY(!doc.documentElement().hasAttribute(QStringLiteral("to")));
    }

    // A security-key request without an operation writes no child at all.
    void velskWithoutOperation() {
        operateVelskIq iq;
        iq.setContent(QStringLiteral("CgR1MTAw"));
        QVERIFY(!writtenForm(iq).hasChild);
    }
};

QTEST_GUILESS_MAIN(TestIqFamilies)
#include "tst_iqfamilies.moc"
