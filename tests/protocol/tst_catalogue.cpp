#include <QtTest>

#include "protocol/AccountIqs.h"
#include "protocol/BotChannelIqs.h"
#include "protocol/DeploymentSettings.h"
#include "protocol/FileIqs.h"
#include "protocol/GroupPropertyIqs.h"
#include "protocol/KeyBundleIqs.h"
#include "protocol/PollReviewIqs.h"
#include "protocol/SearchIqs.h"
#include "protocol/SessionIqs.h"
#include "xmpp/xmpptestutil.h"

#include <functional>
#include <memory>

using namespace Xmpp;

using IqFactory = std::function<ProtoBufBaseIQ *()>;
Q_DECLARE_METATYPE(IqFactory)

namespace {

// What a sending operation does for classes that leave element and namespace to it.
template <typename T>
T *sent(T *iq) {
    iq->setEle(T::eleName);
    iq->setXmlns(T::xlns);
    return iq;
}

// Parses a reply into the IQ the way the request engine does.
void parseReply(JxIq *iq, const QString &xml) {
    QDomDocument doc;
    QVERIFY2(doc.setContent(xml, true), qPrintable(xml));
    iq->parse(doc.documentElement());
}

const char *const kBase = "https://im.catalogue.test";

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DeploymentSettings::setNamespaceBase(QLatin1String(kBase)); }
    void cleanupTestCase() { DeploymentSettings::reset(); }

    // Each class as its sender builds it: the payload element, its namespace under the
    // configured base, and the IQ type actually written.
    void classes_data() {
        QTest::addColumn<IqFactory>("make");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        auto row = [](const char *name, IqFactory f, const char *element, const char *path,
                      const char *type) {
            QTest::newRow(name) << f << QString::fromLatin1(element) << QString::fromLatin1(path)
                                << QString::fromLatin1(type);
        };
        // Element and namespace set by the constructor.
        row(
            "FriendKeyBundleQuery",
            [] { return new FriendKeyBundleQuery(2, QStringLiteral("u1")); },
            "friendkeysbundlequery", "friendkeysbundlequery", "get");
        row(
            "MucroomKeyBundleQuery",
            [] { return new MucroomKeyBundleQuery(1, QStringLiteral("u1_2")); },
            "mucroomkeysbundlequery", "mucroomkeysbundlequery", "get");
        row(
            "MyKeyBundleQuery", [] { return new MyKeyBundleQuery(0); }, "keysbundlequery",
            "keysbundlequery", "get");
        row(
            "GroupAttentionMsgsGetIQ",
            [] { return new GroupAttentionMsgsGetIQ(QStringLiteral("u1_2"), 20); },
            "sessiongroupattentionmessage", "sessiongroupattentionmessage", "get");
        row(
            "GroupAttentionMsgSetIQ",
            [] { return new GroupAttentionMsgSetIQ(QStringLiteral("u1_2"), 5, true); },
            "attentionmessagemanagement", "attentionmessagemanagement", "set");
        row(
            "GroupTopMsgConfirmIQ", [] { return new GroupTopMsgConfirmIQ(QStringLiteral("u1_2")); },
            "sessiongrouptopmessageconfirm", "sessiongrouptopmessageconfirm", "set");
        row(
            "GroupTopMsgsGetIQ", [] { return new GroupTopMsgsGetIQ(QStringLiteral("u1_2"), 3); },
            "sessiongrouptopmessagequery", "sessiongrouptopmessagequery", "get");
        row(
            "RequestWorkspaceIQ", [] { return new RequestWorkspaceIQ; }, "externalapplications",
            "externalapplications", "get");
        // Element and namespace set by the sender from the class statics.
        row(
            "MucVideoInvite",
            [] {
                return sent(new MucVideoInvite(QStringLiteral("c"), QStringLiteral("s"), {}, {}));
            },
            "mcuinviterequest", "mcuinviterequest", "get");
        row(
            "ChangedMessageSync", [] { return sent(new ChangedMessageSync); }, "changedmessagesync",
            "changedmessagesync", "get");
        row(
            "CloudFileQuery",
            [] { return sent(new CloudFileQuery(QStringLiteral("u1_2"), QStringLiteral("f"))); },
            "capacitymanagement", "capacitymanagement", "get");
        row(
            "SetUserPublic",
            [] {
                auto *iq = sent(new SetUserPublic);
                iq->setRequestType(JxIq::Set);
                return iq;
            },
            "userpublicinfo", "userpublicinfo", "set");
        row(
            "GroupPropertySetMessage",
            [] { return sent(new GroupPropertySetMessage(QStringLiteral("u1_2"))); }, "mucroom",
            "mucroom#updatenew", "set");
        row(
            "OrvoIDSetMessage", [] { return sent(new OrvoIDSetMessage); }, "userpublicinfo",
            "userpublicinfo", "set");
        row(
            "GroupOrvoIDSetMessage",
            [] { return sent(new GroupOrvoIDSetMessage(QStringLiteral("u1_2"))); }, "mucroom",
            "mucroom#updatenew", "set");
        row(
            "AutoAddUser", [] { return sent(new AutoAddUser(QStringLiteral("u9"))); }, "addfriend",
            "addfriend", "set");
        row(
            "OrvoCloudCreateCategory",
            [] { return sent(new OrvoCloudCreateCategory(QStringLiteral("n"), 0)); },
            "tavokdirectorycreate", "tavokdirectorycreate", "set");
        row(
            "OrvoCloudQueryCategory",
            [] {
                auto *iq = sent(new OrvoCloudQueryCategory);
                iq->setRequestType(JxIq::Get);
                return iq;
            },
            "tavokdirectoryquery", "tavokdirectoryquery", "get");
        row(
            "OrvoCloudDeleteCategory", [] { return sent(new OrvoCloudDeleteCategory(4)); },
            "tavokdirectorydelete", "tavokdirectorydelete", "set");
        row(
            "OrvoCloudModifyCategory",
            [] { return sent(new OrvoCloudModifyCategory(QStringLiteral("n"), 4)); },
            "tavokdirectorymodify", "tavokdirectorymodify", "set");
        row(
            "OrvoCloudSetCategoryMsg",
            [] {
                return sent(new OrvoCloudSetCategoryMsg(4, {1, 2}, 3));
            },
            "tavokmessageset", "tavokmessageset", "set");
        row(
            "OrvoCloudQueryCategoryMsg",
            [] { return sent(new OrvoCloudQueryCategoryMsg(4, 0, 20)); },
            "tavokmessagedirectoryquery", "tavokmessagedirectoryquery", "get");
        row(
            "SetDepartment",
            [] {
                auto *iq = new SetDepartment(12);
                iq->setEle(SetUserPublic::eleName);
                iq->setXmlns(SetUserPublic::xlns);
                return iq;
            },
            "userpublicinfo", "userpublicinfo", "set");
        row(
            "SetDepartmentGroup",
            [] {
                auto *iq = new SetDepartmentGroup(QStringLiteral("g"));
                iq->setEle(SetUserPublic::eleName);
                iq->setXmlns(SetUserPublic::xlns);
                return iq;
            },
            "userpublicinfo", "userpublicinfo", "set");
        row(
            "PublicPeerQuery",
            [] {
                auto *iq = new PublicPeerQuery;
                iq->setEle(QStringLiteral("publicmuc"));
                iq->setXmlns(iqNamespace(QStringLiteral("publicmuc")));
                return iq;
            },
            "publicmuc", "publicmuc", "get");
        row(
            "DepartmentPublicPeerQuery",
            [] { return sent(new DepartmentPublicPeerQuery(3, QString())); },
            "publicuserdepartment", "publicuserdepartment", "get");
        row(
            "SeaweedfsSessionCapacityQuery",
            [] { return sent(new SeaweedfsSessionCapacityQuery(QStringLiteral("u1"))); },
            "seaweedfscapacity", "seaweedfscapacity", "get");
        row(
            "requestUploadTokenIq",
            [] { return sent(new requestUploadTokenIq(QStringLiteral("u2"), nullptr)); },
            "uploadtoken", "uploadtoken", "get");
        row(
            "SeaweedfsUploadTokenRequest",
            [] { return sent(new SeaweedfsUploadTokenRequest(QStringLiteral("u1_u2"), 9)); },
            "seaweedfschunksuploadtoken", "seaweedfschunksuploadtoken", "get");
        row(
            "CreateGroupVote", [] { return sent(new CreateGroupVote(QStringLiteral("g"))); },
            "mucvote", "mucvote#create", "set");
        row(
            "QueryGroupVote", [] { return sent(new QueryGroupVote(QStringLiteral("g"), 1)); },
            "mucvote", "mucvote#query", "get");
        row(
            "QueryGroupVoteList", [] { return sent(new QueryGroupVoteList(QStringLiteral("g"))); },
            "mucvote", "mucvote#list", "get");
        row(
            "PollerGroupVote", [] { return sent(new PollerGroupVote(QStringLiteral("g"), 1)); },
            "mucvote", "mucvote#vote", "set");
        row(
            "CloseGroupVote", [] { return sent(new CloseGroupVote(QStringLiteral("g"), 1)); },
            "mucvote", "mucvote#close", "set");
        row(
            "DeleteGroupVote", [] { return sent(new DeleteGroupVote(QStringLiteral("g"), 1)); },
            "mucvote", "mucvote#delete", "set");
        row(
            "CreateGroupReview", [] { return sent(new CreateGroupReview(QStringLiteral("g"))); },
            "mucreview", "mucreview#create", "set");
        row(
            "QueryGroupReviewList",
            [] { return sent(new QueryGroupReviewList(QStringLiteral("g"))); }, "mucreview",
            "mucreview#list", "get");
        row(
            "QueryGroupReview", [] { return sent(new QueryGroupReview(QStringLiteral("g"), 1)); },
            "mucreview", "mucreview#query", "get");
        row(
            "SubmitGroupReview", [] { return sent(new SubmitGroupReview(QStringLiteral("g"), 1)); },
            "mucreview", "mucreview#review", "set");
        row(
            "CloseGroupReview", [] { return sent(new CloseGroupReview(QStringLiteral("g"), 1)); },
            "mucreview", "mucreview#close", "set");
        row(
            "DeleteGroupReview", [] { return sent(new DeleteGroupReview(QStringLiteral("g"), 1)); },
            "mucreview", "mucreview#delete", "set");
        row(
            "SearchChannelByKey", [] { return sent(new SearchChannelByKey(QStringLiteral("k"))); },
            "querychannel", "querychannel", "get");
        row(
            "SubscribeChannel", [] { return sent(new SubscribeChannel(QStringLiteral("c"))); },
            "subscribechannel", "subscribechannel", "set");
        row(
            "UnsubscribeChannel", [] { return sent(new UnsubscribeChannel(QStringLiteral("c"))); },
            "unsubscribechannel", "unsubscribechannel", "set");
        row(
            "ChannelHistoryQuery",
            [] { return sent(new ChannelHistoryQuery(QStringLiteral("c"))); },
            "channelarticlehistory", "channelarticlehistory", "get");
        row(
            "ChannelTopArticleQuery", [] { return sent(new ChannelTopArticleQuery); }, "toparticle",
            "toparticle", "get");
        row(
            "SearchBotByKey", [] { return sent(new SearchBotByKey(QStringLiteral("k"))); },
            "querybot", "querybot", "get");
        row(
            "SubscribeBot", [] { return sent(new SubscribeBot(QStringLiteral("b"))); },
            "subscribebot", "subscribebot", "set");
        row(
            "UnsubscribeBot", [] { return sent(new UnsubscribeBot(QStringLiteral("b"))); },
            "unsubscribebot", "unsubscribebot", "set");
        row(
            "SyncAllBotsInfo", [] { return sent(new SyncAllBotsInfo); }, "allbotsinfosync",
            "allbotsinfosync", "get");
    }
    void classes() {
        QFETCH(IqFactory, make);
        QFETCH(QString, element);
        QFETCH(QString, path);
        QFETCH(QString, type);
        std::unique_ptr<ProtoBufBaseIQ> iq(make());
        iq->setContent(QStringLiteral("UEFZ"));

        QDomDocument doc;
        QVERIFY(doc.setContent(XmppTest::write(*iq), true));
        const QDomElement frame = doc.documentElement();
        QCOMPARE(frame.attribute(QStringLiteral("type")), type);
        QVERIFY(!frame.hasAttribute(QStringLiteral("to")));
        const QDomElement payload = frame.firstChildElement();
        QCOMPARE(payload.localName(), element);
        QCOMPARE(payload.namespaceURI(), QLatin1String(kBase) + "/protocol/xmpp/iq/" + path);
        QCOMPARE(payload.firstChildElement(QStringLiteral("req")).text(), QStringLiteral("UEFZ"));
    }

    // The namespace statics follow the configured base, also after start-up.
    void staticsFollowTheBase() {
        QCOMPARE(QString(CreateGroupVote::xlns),
                 QLatin1String(kBase) + "/protocol/xmpp/iq/mucvote#create");
        DeploymentSettings::setNamespaceBase(QStringLiteral("http://other.test"));
        QCOMPARE(QString(CreateGroupVote::xlns),
                 QStringLiteral("http://other.test/protocol/xmpp/iq/mucvote#create"));
        MyKeyBundleQuery own(1);
        QCOMPARE(own.xmlns(), QStringLiteral("http://other.test/protocol/xmpp/iq/keysbundlequery"));
        DeploymentSettings::setNamespaceBase(QLatin1String(kBase));
        QCOMPARE(CreateGroupVote::eleName, QStringLiteral("mucvote"));
    }

    // Poll and review ids keep all 64 bits of the wire schema's ids.
    void idsAre64Bit() {
        const quint64 big = (quint64(1) << 40) + 7;
        QCOMPARE(PollerGroupVote(QStringLiteral("g"), big).voteID(), big);
        QCOMPARE(CloseGroupVote(QStringLiteral("g"), big).voteID(), big);
        QCOMPARE(DeleteGroupVote(QStringLiteral("g"), big).voteID(), big);
        QCOMPARE(SubmitGroupReview(QStringLiteral("g"), big).reviewID(), big);
        QCOMPARE(CloseGroupReview(QStringLiteral("g"), big).reviewID(), big);
        QCOMPARE(DeleteGroupReview(QStringLiteral("g"), big).reviewID(), big);
        QCOMPARE(OrvoCloudSetCategoryMsg(big, {3, 4}, big + 1).fromID(), big + 1);
        QCOMPARE(DepartmentPublicPeerQuery(big, QStringLiteral("f")).departmentID(), big);
    }

    void requestParametersReadBack() {
        const FriendKeyBundleQuery friendQuery(3, QStringLiteral("u7"));
        QCOMPARE(friendQuery.times(), 3);
        QCOMPARE(friendQuery.name(), QStringLiteral("u7"));
        const OrvoCloudSetCategoryMsg setMsg(5, {1, 9}, 2);
        QCOMPARE(setMsg.seqNos(), (QVector<int>{1, 9}));
        QCOMPARE(setMsg.dirID(), quint64(5));
        PublicPeerQuery peers;
        QCOMPARE(peers.requestType(), JxIq::Get);
        peers.setFilter(QStringLiteral("abc"));
        QCOMPARE(peers.filter(), QStringLiteral("abc"));
        const GroupAttentionMsgsGetIQ attention(QStringLiteral("u1_2"), 20);
        QCOMPARE(attention.groupName(), QStringLiteral("u1_2"));
        QCOMPARE(attention.len(), 20);
    }

    void uploadTokenCallback() {
        QStringList calls;
        requestUploadTokenIq iq(
            QStringLiteral("u2"), [&](bool ok, QString token, int code, QString text) {
                calls << QStringLiteral("%1|%2|%3|%4").arg(ok).arg(token).arg(code).arg(text);
            });
        QCOMPARE(iq.requestType(), JxIq::Get);
        iq.callBack(true, QStringLiteral("tok"), 0, iq.id());
        iq.callBack(false, QString(), 5, QStringLiteral("denied"));
        QCOMPARE(calls, (QStringList{QStringLiteral("1|tok|0|") + iq.id(),
                                     QStringLiteral("0||5|denied")}));
        requestUploadTokenIq silent(QStringLiteral("u2"), nullptr);
        silent.callBack(true, QString(), 0, QString()); // no callback: nothing happens
    }

    // The three classes that read the server's JSON explanation from an error reply.
    void errorJson_data() {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("errorInfo");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("result");
        const QString err = QStringLiteral(
            "<iq type='%1' id='x'><error type='cancel'><undefined-condition "
            "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text>%2</text></error></iq>");
        const QString numeric = QStringLiteral("{\"description\":\"id taken\",\"return_code\":7}");
        const QString stringCode =
            QStringLiteral("{\"description\":\"id taken\",\"return_code\":\"7\"}");
        const QString ok =
            QStringLiteral("<iq type='result' id='x'><p><result>T0s=</result></p></iq>");
        for (const char *cls : {"user", "group"}) {
            QTest::addRow("%s numeric code", cls)
                << cls << err.arg("error", numeric) << "id taken" << 7 << "";
            QTest::addRow("%s code as string", cls)
                << cls << err.arg("error", stringCode) << "id taken" << 0 << "";
            QTest::addRow("%s not json", cls) << cls << err.arg("error", "oops") << "" << 0 << "";
            QTest::addRow("%s no text", cls)
                << cls << "<iq type='error' id='x'><error type='cancel'/></iq>"
                << "" << 0 << "";
            QTest::addRow("%s no error", cls) << cls << "<iq type='error' id='x'/>"
                                              << "" << 0 << "";
            QTest::addRow("%s success", cls) << cls << ok << "" << 0 << "T0s=";
        }
        QTest::newRow("category description")
            << "category" << err.arg("error", numeric) << "id taken" << 0 << "";
        QTest::newRow("category type in capitals")
            << "category" << err.arg("ERROR", numeric) << "id taken" << 0 << "";
        QTest::newRow("category description not text")
            << "category" << err.arg("error", "{\"description\":5}") << "" << 0 << "";
        QTest::newRow("category no text")
            << "category"
            << "<iq type='error' id='x'><error><other>{}</other></error></iq>"
            << "" << 0 << "";
        QTest::newRow("category no error")
            << "category"
            << "<iq type='error' id='x'><text>{\"description\":\"d\"}</text></iq>"
            << "" << 0 << "";
        QTest::newRow("category success") << "category" << ok << "" << 0 << "T0s=";
    }
    void errorJson() {
        QFETCH(QString, cls);
        QFETCH(QString, reply);
        QFETCH(QString, errorInfo);
        QFETCH(int, errorCode);
        QFETCH(QString, result);
        if (cls == QLatin1String("user")) {
            OrvoIDSetMessage iq;
            parseReply(&iq, reply);
            QCOMPARE(iq.errorInfo(), errorInfo);
            QCOMPARE(iq.errorCode(), errorCode);
            QCOMPARE(iq.result(), result);
        } else if (cls == QLatin1String("group")) {
            GroupOrvoIDSetMessage iq(QStringLiteral("u1_2"));
            parseReply(&iq, reply);
            QCOMPARE(iq.errorInfo(), errorInfo);
            QCOMPARE(iq.errorCode(), errorCode);
            QCOMPARE(iq.result(), result);
        } else {
            OrvoCloudCreateCategory iq(QStringLiteral("n"), 0);
            parseReply(&iq, reply);
            QCOMPARE(iq.errorInfo(), errorInfo);
            QCOMPARE(iq.result(), result);
        }
    }

    // The public-id readers only read an error that answers a set request.
    void publicIdErrorNeedsSetRequest() {
        OrvoIDSetMessage iq;
        iq.setRequestType(JxIq::Get);
        parseReply(
            &iq,
            QStringLiteral(
                "<iq type='error' id='x'><error><text>{\"description\":\"d\",\"return_code\":3}"
                "</text></error></iq>"));
        QVERIFY(iq.errorInfo().isEmpty());
        QCOMPARE(iq.errorCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
