// tessaly-session-client: one client of the session layer in a process of its own, for
// tests that need several clients of one service (tst_localservice.cpp, the load check).
// It reads the deployment file tessaly-service wrote, keeps its data in the given folder
// and is driven line by line on standard input; it answers on standard output.
//
//   tessaly-session-client <deployment file> <data folder>
//
// Commands                                  Output
//   password <user> <password> [<resource>]  online | login-failed <code> | login-refused
//   request-code <user>                      session <id> | session-failed <code>
//   code <user> <session id> <code> [<resource>]  online | login-failed <code>
//   send <peer> <uid> <text>                 sent <uid> <result> <seq>
//   send-attention <group> <uid> <text>      sent <uid> <result> <seq> (as an attention message)
//   send-attention-media <group> <uid> <image|file|video|audio> <key> <bytes> <width>
//                        <height> <name>     sent <uid> <result> <seq> (an attention picture,
//                                              file, video or voice clip naming a stored
//                                              object, sent in the clear; nothing is
//                                              uploaded; a video's key may be
//                                              <video key>+<thumbnail key>, a voice clip's
//                                              width is its length in seconds)
//   send-attention-content <group> <uid> <card|article|share|poll|review> <JSON>
//                                            sent <uid> <result> <seq> (an attention message
//                                              of that content as the message layer reads
//                                              it; a poll or review is announced as the
//                                              server does: vote_id/review_id, subject,
//                                              options)
//   send-file <peer> <uid> <name> [<bytes>]  sent <uid> <result> <seq> (a file message; the
//                                              file itself is not uploaded; with bytes, the
//                                              message describes it as stored in the cloud
//                                              with that size, as a finished upload does)
//   contacts                                 contacts <name,...>
//   roster                                   roster <jid>=<subscription 0-3>,...
//   bundle <peer>                            bundle <peer> <0|1>
//   iq <element> <path> <payload or ->       iq <path> <result> <result text>
//   iq-set <element> <path> <text>           iq <path> <result> <result text> (a request of
//                                              type set whose <req> holds the text, as the
//                                              JSON requests are sent)
//   group <name> <member,...> <subject>      group-created <result> (0 once the client knows
//                                              the group and its key; "0 not-synced" if never)
//   group-members <name>                     group-members <name> <member,...> <bundle 0|1>
//   kick <group> <member>                    kicked <result>
//   invite <group> <member,...>              invite-sent <0|1> (members join at the answer)
//   group-info <name>                        group-info <name> <Base64 name> <manager,...>
//   unread <peer>                            unread <peer> <the chat's unread count, -1 for
//                                              a peer it does not know>
//   member-name <group> <member>             member-name <group> <member> <Base64 of the
//                                              member's name in the group>
//   destroy <peer> <uid,...|->               destroy-sent <0|1> (a remote destroy; - for the
//                                              whole chat)
//   clean-files <group> <uid,...>            clean-sent <0|1> (Clean File of the group's
//                                              files), then "files-cleaned <group> <result>
//                                              <uid,...> <Base64 of the service's words or ->"
//                                              once the service answered
//   delete <peer> <seq,...>                  delete-sent <0|1> (the messages on the server)
//   delete-session <peer>                    delete-sent <0|1> (the chat on the server)
//   decrypt <cipher file> <Base64 head> <out> decrypted <plaintext bytes, 0 on failure>
//   tasks                                    tasks <messages the client still delivers>
//   category-create <name>                   category-created <ok 0|1> <id>
//   categories                               categories <ok> <id>=<name>:<count>,...
//   category-rename <id> <name>              category-renamed <ok>
//   category-delete <id>                     category-deleted <ok>
//   category-file <id> <seq,...>             category-filed <ok> (the own cloud folder's)
//   category-files <id>                      category-files <ok> <total> <uid,...>
//   room-files <peer>                        room-files <uid>:<sender>,... (a chat's shared
//                                              files as its files page reads them; - for
//                                              none or a failed query)
//   settings                                 settings public <0|1> (the own switch)
//   public                                   public <total> <user>:<department>,...
//   directory <department>                   directory <ok> <department> <user,...>
//                                              <id>/<parent>/<count>/<name>|... (the tree)
//   organisation                             organisation <user>:<department>:<duty>,...
//                                              (the contacts in display order)
//   quiet                                    (nothing per stanza from here on)
//   send-many <peer> <count> <prefix>        sent-all <prefix> <ok> <failed>
//   counts                                   counts <sender>:<stanzas>:<distinct
//   seq>:<low>-<high>,... logout                                   signed-out
//   alias <user> <text>                      alias-set <ok 0|1> <user>
//   push <peer> <0|1>                        push-set <ok 0|1> <peer> <0|1>
//   peer-settings <user>                     peer-settings <user> <push 0|1> <Base64 of the
//                                              alias, or ->
//   search-bot <key>                         search-bot <key> <code> <name,...> (in answer order)
//   top-articles <index> <len>               top-articles <code> <total> <article id,...>
//   workspace                                workspace <code> <category>:<priority>/<app>
//                                              .<platform>/...|... (as the answer lists them)
//   transfer <group> <new owner>             transferred <result>
//   group-owner <group>                      group-owner <group> <owner or ->
//   read <user> <uid>                        read-sent <0|1> (the read receipt of a message
//                                              of a one-to-one chat)
//   read-group <group> <uid>                 read-sent <0|1> (the group read receipt)
//   burn <user> <uid>                        burn-sent <0|1> (the burn receipt of a message
//                                              of a one-to-one chat)
//   burn-group <group> <uid,...>             burn-sent <0|1> (the group burn receipt)
//   burn-mode <on|off>                       (what is sent from here on burns after reading
//                                              or not; nothing printed)
//   read-status <group> <uid>                read-status <group> <unread,...> <read,...>
//   search-groups <key>                      groups-found <result> <group,...> (not joined)
//   change-password <new password>           password-changed <ok 0|1>
//   nickname <text>                          nickname-sent <0|1>
//   avatar <thumbnail key> <full key>        avatar-sent <0|1>
//   show-phone <on|off>, screenshot-punish <on|off>   (sent, nothing printed)
//   profile <user>                           profile <user> <Base64 nickname> <public id or
//                                              -> <thumbnail or -> <full or -> <screenshot
//                                              punish 0|1> <show phone 0|1>
//   subscribe <user> <reason>, accept <user>, unsubscribe <user>   (sent, nothing printed)
//   requests                                 requests <user,...> (pending friend requests; -
//                                              for none)
//   leave <group>, disband <group>           left <result>, disbanded <result>
//   group-set <group> <name|punish|attention|autoagree|hide|muted|audio|public> <value>
//                                            (sent as the group's profile page sends it, the
//                                              switches with on or off; nothing printed but
//                                              for public: group-public <0|1> once the
//                                              server took it)
//   managers <group> <user,...|->            managers-sent <0|1> (the whole new list)
//   apply <group> <reason>                   applied <result> (to join a group)
//   approve <group> <user>                   approved <result> (the owner's or a manager's)
//   joined <group>                           joined <group> <0|1> (among the own groups)
//   applicants <group>                       applicants <group> <user,...|-> (the applications
//                                              to it this account decides on)
//   group-switches <group>                   group-switches <group> punish <0|1> attention
//                                              <0|1> autoagree <0|1> hide <0|1> muted <0|1>
//                                              audio <0|1> (- for a group it does not know)
//   history <peer>                           history <peer> <the chat's last uid or ->
//                                              <uid>:<type>:<seq>:<attention 0|1>,... (the
//                                              chat as the client holds it, oldest first; a
//                                              tip's type is 6.<tip kind>)
//   older <peer> <count>                     older-sent <0|1> (older history before the
//                                              oldest message held); "history-pulled <peer>"
//                                              once it is stored
//   pinned <group>                           pinned <group> <the bar's message uid or ->
//   pinned-list <group>                      pinned-list <group> <uid,...|-> (the group's
//                                              pinned messages the bar holds, newest first)
//   seen-pinned <group> <uid>                seen-pinned-sent <0|1> (the pinned message seen,
//                                              as closing the bar sees it: off the bar here,
//                                              and confirmed to the server)
//   attention <group>                        attention <group> <uid,...|-> (the group's
//                                              attention chain as held, newest first)
//   attention-page <group>                   attention-page <group> <uid,...|-> (the newest
//                                              page of the group's attention messages the
//                                              server lists, as the client keeps it), or
//                                              "attention-page <group> failed"
//   message <peer> <uid>                     message <peer> <uid> <key> <src or -> <Base64 of
//                                              its content> (the chat's message of that uid,
//                                              never another chat's), or "... -" for none
//   send-reply <peer> <uid> <quoted uid> <text>  sent <uid> <result> <seq> (a text quoting the
//                                              chat's message of that uid)
//   pin <group> <uid>                        (the control message that marks the group's
//                                              message of that uid for attention; nothing
//                                              printed)
//   capture <on|off>                         (from here on every message stanza the client
//                                              writes is printed as it goes out: "wire
//                                              <Base64 of the stanza's XML>")
//   dump <peer>                              dump <peer> <unread count or -1> <entries> (the
//                                              chat as the client holds it, oldest first,
//                                              "-" for none; an entry is <Base64 uid>:<type>:
//                                              <seq>:<attention 0|1>:<Base64 src>:<timestamp
//                                              or ->:<state>:<read state>:<Base64 content>)
// Events: "received <uid> <src> <seq> <Base64 of the text>" for every new message,
// "attachment <uid> <source key> <Base64 of the encryption head>" after it for a message
// with a stored file, "destroyed <peer> <uid,...>" for every remote destroy carried out or
// confirmed (of a whole chat's confirmed, the own messages up to its time), "self-updated" when the
// own profile or settings changed, "contacts-changed" when the contact list changed,
// "requests-changed" when the pending requests changed, "tip <chat> <type>" after "received" for a
// system tip, then "tip-text <chat> <Base64 of its sentence>", "unread-cleared <peer>" when another
// client of the account cleared a chat's unread count, "deleted <peer> <uid,...>" and
// "session-deleted <peer>" when another client of the account deleted messages or the chat on the
// server, "delete-failed <peer> <Base64 of the text for the user>" and "delete-session-failed ..."
// when the server kept them, "reflection <id> <seq>" and "receipt <id>" for the server's
// reflections and receipts, "stanza <id> <from> <control type or ->" for every other message stanza
// as it came. "ready" once the server is discovered; "error <text>" when a command cannot run.

#include "OwnSessionParts.h"

#include "core/deploymentfile.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "crypto/filecrypt.h"
#include "crypto/keybundle.h"
#include "protocol/IqNamespace.h"
#include "protocol/ProtoBufBaseIQ.h"
#include "protocol/XmppIqManager.h"
#include "protocol/XmppPresenceManager.h"
#include "protocol/payloadBotChannel.h"
#include "protocol/payloadPollReview.h"
#include "protocol/tessaly.pb.h"
#include "protocol/xmppHeader.h"
#include "session/login/LoginSettings.h"
#include "session/login/Server.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionlayer.h"
#include "session/login/sessionstate.h"
#include "session/message/Attachment.h"
#include "session/message/ChatMessage.h"
#include "session/message/Message.h"
#include "session/message/MessageFactory.h"
#include "session/message/ReceiptMessages.h"
#include "session/message/XmppMessageManager.h"
#include "session/message/XmppProperties.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/DepartmentManager.h"
#include "session/registry/GroupTopManager.h"
#include "session/registry/Messages.h"
#include "session/registry/NetworkMonitoring.h"
#include "session/registry/Peers.h"
#include "session/registry/Tips.h"
#include "session/sync/ManagerAccountSync.h"
#include "session/sync/UserSettings.h"
#include "storage/localdb.h"
#include "support/fakes/E2EKeyBundles.h"
#include "xmpp/JxClient.h"
#include "xmpp/JxClientExtension.h"
#include "xmpp/JxMessage.h"
#include "xmpp/JxRosterManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

using namespace Xmpp;

namespace {

void say(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The server's reflections of own messages and its receipts, seen ahead of the message
// manager (which consumes them).
class ServerStamps : public JxClientExtension {
public:
    // Quiet: nothing printed per stanza; the chat messages of others are only counted.
    bool quiet = false;
    // Per sender's account: the sequence numbers of the chat messages it delivered, each
    // as often as it came.
    QMap<QString, QList<int>> delivered;

    bool handleStanza(const QDomElement &element) override {
        if (element.tagName() != QLatin1String("message")) return false;
        const QDomElement received = element.firstChildElement(QStringLiteral("received"));
        if (!received.isNull()) {
            if (!quiet)
                say(QStringLiteral("receipt %1").arg(received.attribute(QStringLiteral("id"))));
            return false;
        }
        const QString from = element.attribute(QStringLiteral("from"));
        JxMessage message;
        message.parse(element);
        XmppProperties properties;
        for (const JxElement &extension : message.extensions())
            if (properties.parse(extension)) break;
        const auto value = [&properties](const char *name) {
            const QString v = properties.property(QLatin1String(name)).propertyValue();
            return v.isEmpty() ? QStringLiteral("-") : v;
        };
        // The own account's copy: from its own address, or in a group from the room in its
        // name.
        const QString node = from.section(QLatin1Char('@'), 0, 0);
        const bool own = node == selfName() || (Peer::checkNameIsGroup(node) &&
                                                from.section(QLatin1Char('/'), -1) == selfName());
        if (!own && value("message.prop.ctrl.msgtype") == QLatin1String("-") &&
            element.attribute(QStringLiteral("type")) != QLatin1String("error"))
            delivered[from.section(QLatin1Char('@'), 0, 0)] << value("message.prop.seqNo").toInt();
        if (quiet) return false;
        if (own)
            say(QStringLiteral("reflection %1 %2").arg(message.id(), value("message.prop.seqNo")));
        else
            say(QStringLiteral("stanza %1 %2 %3")
                    .arg(message.id(), from, value("message.prop.ctrl.msgtype")));
        return false;
    }
};

class Client : public QObject, public XmppCallBack {
public:
    Client(const QString &deployment, const QString &folder) {
        cForceWorkingDir(QDir(folder).absolutePath() + QLatin1Char('/'));
        logsInit();
        NetworkMonitoring::setProbeHost(QStringLiteral("localhost"));
        cSetSecurityMode(true);
        QString error;
        const std::optional<DeploymentFile> file = DeploymentFile::open(deployment, &error);
        if (!file || !LoginSettings::load(*file, QFileInfo(deployment).absolutePath(), &error)) {
            say(QStringLiteral("error deployment: %1").arg(error));
            return;
        }
        initXmpp();
        m = Xmpp::manager();
        connect(m, &XmppManager::serverDiscoverSucceed, this, [] { say("ready"); });
        connect(m, &XmppManager::loginSucceed, this, [this] {
            const QString self = selfName();
            opened = Local::DB::initDB(self + QStringLiteral("@") + server().xmppDomain,
                                       parts.bundles.headKey(self, self));
            Xmpp::loadData();
            m->startFetch();
        });
        connect(m, &XmppManager::xmppOnline, this, [] { say("online"); });
        connect(m, &XmppManager::groupMessageStatusFetched, this,
                [](const QString &, const QString &group, int, const QStringList &unread,
                   const QStringList &read) {
                    const auto joined = [](QStringList names) {
                        names.sort();
                        return names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(','));
                    };
                    say(QStringLiteral("read-status %1 %2 %3")
                            .arg(group, joined(unread), joined(read)));
                });
        connect(
            m, &XmppManager::groupsSearched, this,
            [this](const QString &id, XmppResult result, const PeerRefs &groups) {
                if (id != m_groupSearch) return;
                QStringList names;
                for (const auto &group : groups) names << group->name();
                names.sort();
                say(QStringLiteral("groups-found %1 %2")
                        .arg(int(result))
                        .arg(names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(','))));
            });
        connect(m, &XmppManager::peersGroupPublicSwitchChanged, this,
                [](bool on) { say(QStringLiteral("group-public %1").arg(on ? 1 : 0)); });
        connect(m, &XmppManager::setUserAliasResult, this,
                [](bool ok, const QString &user, const QString &) {
                    say(QStringLiteral("alias-set %1 %2").arg(ok ? 1 : 0).arg(user));
                });
        connect(
            m, &XmppManager::setPushStateResult, this, [](bool ok, const QString &peer, bool on) {
                say(QStringLiteral("push-set %1 %2 %3").arg(ok ? 1 : 0).arg(peer).arg(on ? 1 : 0));
            });
        // A sign-in started here reports its refusal the way the sign-in screen sees it: the
        // connection down with the server's reason.
        connect(m, &XmppManager::connectionChanged, this, [this] {
            if (m->state() == 0 && !m->lastErrorText().isEmpty()) say("login-refused");
        });
        connect(m, &XmppManager::changePasswordResult, this, [](bool ok, const QString &) {
            say(QStringLiteral("password-changed %1").arg(ok ? 1 : 0));
        });
        // The own public record and the channel subscriptions.
        connect(m, &XmppManager::setOrvoIDResult, this, [](int code, const QString &info) {
            say(QStringLiteral("orvoid-set %1 %2").arg(code).arg(info).trimmed());
        });
        connect(m, &XmppManager::subscribeChannelResult, this,
                [](const QString &name, int code, const QString &) {
                    say(QStringLiteral("channel-subscribe %1 %2").arg(name).arg(code));
                });
        connect(m, &XmppManager::unsubscribeChannelResult, this,
                [](const QString &name, int code, const QString &) {
                    say(QStringLiteral("channel-unsubscribe %1 %2").arg(name).arg(code));
                });
        connect(m, QOverload<XmppAuthFailCode, QString>::of(&XmppManager::loginFailed), this,
                [](XmppAuthFailCode code, const QString &) {
                    say(QStringLiteral("login-failed %1").arg(int(code)));
                });
        connect(m, &XmppManager::desktopLoginRequest, this, [](int code, const QString &id) {
            say(code == 0 ? QStringLiteral("session %1").arg(id)
                          : QStringLiteral("session-failed %1").arg(code));
        });
        connect(m, &XmppManager::groupCreated, this,
                [this](const QString &id, XmppResult result, const QString &) {
                    const QString name = m_creating.take(id);
                    if (result != XmppResultSuccess || name.isEmpty())
                        say(QStringLiteral("group-created %1").arg(int(result)));
                    else sayWhenGroupKnown(name, 0);
                });
        connect(m, &XmppManager::getGroupAttentionMsgsReceived, this,
                [this](const QString &id, const QString &, const QStringList &uids, bool) {
                    const QString group = m_attentionPages.take(id);
                    if (group.isEmpty()) return;
                    say(QStringLiteral("attention-page %1 %2")
                            .arg(group, uids.isEmpty() ? QStringLiteral("-")
                                                       : uids.join(QLatin1Char(','))));
                });
        connect(m, &XmppManager::getGroupAttentionMsgsFailed, this, [this](const QString &id) {
            const QString group = m_attentionPages.take(id);
            if (!group.isEmpty()) say(QStringLiteral("attention-page %1 failed").arg(group));
        });
        connect(m, &XmppManager::historyMsgPulled, this, [](Peer *peer) {
            if (peer) say(QStringLiteral("history-pulled ") + peer->name());
        });
        connect(m, &XmppManager::newMessageReceived, this, [this](Message *message) {
            if (stamps->quiet) return;
            say(QStringLiteral("received %1 %2 %3 %4")
                    .arg(message->uniqueId(), message->src())
                    .arg(message->seqNo())
                    .arg(QString::fromLatin1(message->content().toUtf8().toBase64())));
            if (message->type() == Message::Tips) {
                Tips tip;
                (void)tip.load(message->content());
                say(QStringLiteral("tip %1 %2").arg(message->with()).arg(int(tip.type)));
                say(QStringLiteral("tip-text %1 %2")
                        .arg(message->with(),
                             QString::fromLatin1(
                                 messageData()->tipsContent(message).toUtf8().toBase64())));
            }
            const Attachment file = message->attachment();
            if (!file.sourceKey().isEmpty())
                say(QStringLiteral("attachment %1 %2 %3")
                        .arg(message->uniqueId(), file.sourceKey(),
                             QString::fromLatin1(file.encryptHead().toUtf8().toBase64())));
        });
        connect(m, &XmppManager::createOrvoCloudCategoryResult, this,
                [](bool ok, unsigned long long id, const QString &) {
                    say(QStringLiteral("category-created %1 %2").arg(ok ? 1 : 0).arg(id));
                });
        connect(
            m, &XmppManager::queryOrvoCloudCategoryResult, this,
            [](bool ok, const QVector<wire::TavokDirectory *> &categories, const QString &) {
                QStringList out;
                for (const wire::TavokDirectory *c : categories)
                    out << QStringLiteral("%1=%2:%3")
                               .arg(c->directoryid())
                               .arg(QString::fromStdString(c->name()))
                               .arg(c->count());
                say(QStringLiteral("categories %1 %2")
                        .arg(ok ? 1 : 0)
                        .arg(out.join(QLatin1Char(','))));
            },
            Qt::DirectConnection);
        connect(m, &XmppManager::modifyOrvoCloudCategoryResult, this,
                [](bool ok, unsigned long long, const QString &) {
                    say(QStringLiteral("category-renamed %1").arg(ok ? 1 : 0));
                });
        connect(m, &XmppManager::deleteOrvoCloudCategoryResult, this,
                [](bool ok, unsigned long long, const QString &) {
                    say(QStringLiteral("category-deleted %1").arg(ok ? 1 : 0));
                });
        connect(m, &XmppManager::setOrvoCloudCategoryMsgResult, this,
                [](bool ok, unsigned long long, const QVector<int> &, unsigned long long,
                   const QString &) { say(QStringLiteral("category-filed %1").arg(ok ? 1 : 0)); });
        connect(
            m, &XmppManager::queryOrvoCloudCategoryMsgResult, this,
            [](bool ok, unsigned long long, QVector<Message *> &messages, unsigned long long total,
               const QString &) {
                QStringList ids;
                for (const Message *message : qAsConst(messages))
                    if (message) ids << message->uniqueId();
                say(QStringLiteral("category-files %1 %2 %3")
                        .arg(ok ? 1 : 0)
                        .arg(total)
                        .arg(ids.join(QLatin1Char(','))));
            },
            Qt::DirectConnection);
        connect(
            m, &XmppManager::sessionFileQueryReceived, this,
            [](QVector<Message *> *messages, qulonglong, const QString &) {
                QStringList out;
                for (const Message *message : messages ? *messages : QVector<Message *>())
                    if (message) out << message->uniqueId() + QLatin1Char(':') + message->src();
                say(QStringLiteral("room-files ") +
                    (out.isEmpty() ? QStringLiteral("-") : out.join(QLatin1Char(','))));
            },
            Qt::DirectConnection);
        connect(m, &XmppManager::sessionFileQueryFailed, this,
                [](const QString &) { say(QStringLiteral("room-files -")); });
        connect(
            m, &XmppManager::publicUserQueryReceived, this,
            [](const QString &, QVector<Peer *> *users, quint64 total, const QString &) {
                QStringList out;
                for (Peer *peer : users ? *users : QVector<Peer *>())
                    if (const User *user = peer ? peer->asUser() : nullptr)
                        out << QStringLiteral("%1:%2").arg(user->name()).arg(user->departmentID());
                say(QStringLiteral("public %1 %2").arg(total).arg(out.join(QLatin1Char(','))));
            },
            Qt::DirectConnection);
        connect(
            m, &XmppManager::queryDepartmentPublicUserResult, this,
            [](bool ok, quint64 department, const QVector<User *> &users, quint64, const QString &,
               const QString &) {
                QStringList people, tree;
                for (const User *user : users)
                    if (user) people << user->name();
                for (const DepartmentInfo &d : DepartmentManager::shareInstance()->departments())
                    tree << QStringLiteral("%1/%2/%3/%4")
                                .arg(d.id)
                                .arg(d.parentId)
                                .arg(d.memberCount)
                                .arg(d.name);
                say(QStringLiteral("directory %1 %2 %3 %4")
                        .arg(ok ? 1 : 0)
                        .arg(department)
                        .arg(people.join(QLatin1Char(',')), tree.join(QLatin1Char('|'))));
            },
            Qt::DirectConnection);
        // What a change made elsewhere (or the server's push about an own change) brings.
        connect(m, &XmppManager::peersSelfUpdated, this, [] { say("self-updated"); });
        connect(m, &XmppManager::peersContactsUpdated, this, [] { say("contacts-changed"); });
        connect(m, &XmppManager::userAndGroupInform, this, [] { say("requests-changed"); });
        // The tracked presences (a group room's join): confirmed by the server, or sent again.
        connect(m->presenceManager(), &XmppPresenceManager::taskFinish, this,
                [] { say("presence-confirmed"); });
        connect(m->presenceManager(), &XmppPresenceManager::taskResend, this,
                [] { say("presence-resent"); });
        connect(m, &XmppManager::cleanSessionUnreadReceived, this,
                [](const QString &peer) { say(QStringLiteral("unread-cleared %1").arg(peer)); });
        connect(m, &XmppManager::remoteDestroyReceived, this,
                [](const QString &peer, const QStringList &ids) {
                    // Those the chat screen would find unread as they go: each lowers the
                    // chat's count there.
                    QStringList unread;
                    for (const QString &id : ids) {
                        const Message *held = messageData()->messageIn(peer, id);
                        if (held && held->dir() == Message::Recv &&
                            held->readState() == Message::Unread)
                            unread << id;
                    }
                    if (!unread.isEmpty())
                        say(QStringLiteral("destroyed-unread %1 %2")
                                .arg(peer, unread.join(QLatin1Char(','))));
                    say(QStringLiteral("destroyed %1 %2").arg(peer, ids.join(QLatin1Char(','))));
                });
        // A whole chat's destroy of the own messages, confirmed (or asked by another own
        // device): the own messages up to its time, as the chat screen removes them.
        connect(
            m, &XmppManager::peerRemoteDestroyReceived, this,
            [](const QString &peer, const QString &who, quint64 upTo) {
                if (who != selfName()) return;
                QStringList ids;
                Messages *messages = messageData();
                for (const QString &key : messages->historyOldestFirst(peer)) {
                    const Message *message = messages->message(key);
                    if (message && message->src() == who && message->timestampUint() <= upTo)
                        ids << message->uniqueId();
                }
                if (!ids.isEmpty())
                    say(QStringLiteral("destroyed %1 %2").arg(peer, ids.join(QLatin1Char(','))));
            });
        connect(m, &XmppManager::groupFilesCleaned, this,
                [](const QString &group, const QStringList &uids, int result, const QString &why) {
                    say(QStringLiteral("files-cleaned %1 %2 %3 %4")
                            .arg(group)
                            .arg(result)
                            .arg(uids.join(QLatin1Char(',')),
                                 why.isEmpty() ? QStringLiteral("-")
                                               : QString::fromLatin1(why.toUtf8().toBase64())));
                });
        connect(m, &XmppManager::deleteLocalMsgReceived, this,
                [](const QString &peer, const QStringList &ids) {
                    say(QStringLiteral("deleted %1 %2").arg(peer, ids.join(QLatin1Char(','))));
                });
        connect(m, &XmppManager::deleteSessionReceived, this,
                [](const QString &peer) { say(QStringLiteral("session-deleted %1").arg(peer)); });
        const auto failed = [](const char *what) {
            return [what](const QString &peer, const QString &info) {
                say(QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(what), peer,
                             QString::fromLatin1(info.toUtf8().toBase64())));
            };
        };
        connect(m, &XmppManager::deleteSessionMsgsFailed, this, failed("delete-failed"));
        connect(m, &XmppManager::deleteSessionFailed, this, failed("delete-session-failed"));
        // The channel, bot and workspace windows' requests.
        connect(m, &XmppManager::searchBotResult, this,
                [](QString, QString key, QStringList names, int code, QString) {
                    say(QStringLiteral("search-bot %1 %2 %3")
                            .arg(key)
                            .arg(code)
                            .arg(names.join(QLatin1Char(','))));
                });
        connect(m, &XmppManager::queryChannelTopArticleResult, this,
                [](QString, QString json, quint64 total, int code, QString) {
                    QStringList ids;
                    for (const QJsonValue &article : QJsonDocument::fromJson(json.toUtf8()).array())
                        ids << article.toObject().value(QStringLiteral("article_id")).toString();
                    say(QStringLiteral("top-articles %1 %2 %3")
                            .arg(code)
                            .arg(total)
                            .arg(ids.join(QLatin1Char(','))));
                });
        connect(m, &XmppManager::requestWorkspaceFailed, this,
                [](QString) { say(QStringLiteral("workspace -1 ")); });
        connect(m, &XmppManager::requestWorkspaceReceived, this, [](QString, QByteArray content) {
            const wire::ExternalApplicationsResponse answer =
                protobuf::Workspace::getWorkspaceResponseFrom(content);
            QStringList categories;
            for (const wire::ExternalAppTypeWithApps &type : answer.externalapptypewithapps()) {
                QString line = QString::fromStdString(type.name()) + QLatin1Char(':') +
                               QString::number(type.priority());
                for (const wire::ExternalApplication &app : type.externalapplications())
                    line += QLatin1Char('/') + QString::fromStdString(app.name()) +
                            QLatin1Char('.') +
                            QString::number(int(app.externalapplicationplatform()));
                categories << line;
            }
            say(QStringLiteral("workspace %1 %2")
                    .arg(answer.has_result() ? int(answer.result().return_code()) : -1)
                    .arg(categories.join(QLatin1Char('|'))));
        });
        stamps = new ServerStamps;
        (void)m->client()->insertExtension(0, stamps); // the client's from here
    }

    void command(const QString &line) {
        const QStringList w = line.split(QLatin1Char(' '));
        const QString verb = w.value(0);
        if (!m) {
            say("error no session layer");
        } else if (verb == "password" && (w.size() == 3 || w.size() == 4)) {
            // A second client of one account needs a resource of its own.
            (void)m->passwordLogin(w[1], w[2], w.value(3, QStringLiteral("desktop-1")), false);
        } else if (verb == "request-code" && w.size() == 2) {
            m->sendLoginRequest({{QStringLiteral("username"), w[1]},
                                 {QStringLiteral("platform"), LoginSettings::platform()}});
        } else if (verb == "code" && (w.size() == 4 || w.size() == 5)) {
            (void)m->login(w[1], w[3], w.value(4, QStringLiteral("desktop-1")), w[2], false);
        } else if (verb == "send" && w.size() >= 4) {
            send(w[1], w[2], line.section(QLatin1Char(' '), 3));
        } else if (verb == "send-attention-media" && w.size() >= 9) {
            const QString kind = w[3];
            const Message::ChatMessageType type = kind == QLatin1String("image")   ? Message::Image
                                                  : kind == QLatin1String("video") ? Message::Video
                                                  : kind == QLatin1String("audio") ? Message::Audio
                                                                                   : Message::File;
            sendMedia(w[1], w[2], type, w[4], w[5].toLongLong(), w[6].toInt(), w[7].toInt(),
                      line.section(QLatin1Char(' '), 8));
        } else if (verb == "send-attention-content" && w.size() >= 5) {
            sendContent(w[1], w[2], w[3], line.section(QLatin1Char(' '), 4));
        } else if (verb == "send-attention" && w.size() >= 4) {
            send(w[1], w[2], line.section(QLatin1Char(' '), 3), true);
        } else if (verb == "send-file" && (w.size() == 4 || w.size() == 5)) {
            sendFile(w[1], w[2], w[3], w.size() == 5 ? w[4].toULongLong() : 0);
        } else if (verb == "contacts") {
            QStringList names = peerData()->contacts();
            names.sort();
            say(QStringLiteral("contacts ") + names.join(QLatin1Char(',')));
        } else if (verb == "roster") {
            QStringList out;
            JxRosterManager *roster = m->client()->rosterManager();
            for (const QString &bare : roster->getRosterBareJids())
                out << bare + QLatin1Char('=') +
                           QString::number(int(roster->getRosterEntry(bare).subscriptionType()));
            out.sort();
            say(QStringLiteral("roster ") + out.join(QLatin1Char(',')));
        } else if (verb == "bundle" && w.size() == 2) {
            say(QStringLiteral("bundle %1 %2").arg(w[1]).arg(m->hasKeyBundle(w[1]) ? 1 : 0));
        } else if ((verb == "iq" && w.size() == 4) || (verb == "iq-set" && w.size() >= 4)) {
            auto *iq = new ProtoBufBaseIQ();
            iq->setEle(w[1]);
            iq->setXmlns(iqNamespace(w[2]));
            if (verb == "iq-set") {
                iq->setContent(line.section(QLatin1Char(' '), 3));
                iq->setType(JxIq::Set);
            } else {
                iq->setContent(w[3] == QLatin1String("-") ? QString()
                                                          : w[3]); // "-": an empty <req>
                iq->setType(JxIq::Get);
            }
            m_iqPaths.insert(iq->id(), w[2]);
            (void)m->iqManager()->iqRequest(iq, resultCallback(&Client::onIq), 10, 1);
        } else if (verb == "group" && w.size() >= 4) {
            m_creating[m->createGroup(w[1], w[2].split(QLatin1Char(',')),
                                      line.section(QLatin1Char(' '), 3), QString(), false)] = w[1];
        } else if (verb == "group-members" && w.size() == 2) {
            const Group *group = peerData()->group(w[1]);
            QStringList members = group ? group->members() : QStringList();
            members.sort();
            say(QStringLiteral("group-members %1 %2 %3")
                    .arg(w[1], members.join(QLatin1Char(',')))
                    .arg(m->hasKeyBundle(w[1]) ? 1 : 0));
        } else if (verb == "unread" && w.size() == 2) {
            const Peer *peer = peerData()->peer(w[1]);
            say(QStringLiteral("unread %1 %2")
                    .arg(w[1])
                    .arg(peer ? int(peer->unreadNumber()) : -1));
        } else if (verb == "member-name" && w.size() == 3) {
            say(QStringLiteral("member-name %1 %2 %3")
                    .arg(w[1], w[2],
                         QString::fromLatin1(
                             peerData()->groupMemberNick(w[1], w[2]).toUtf8().toBase64())));
        } else if (verb == "group-info" && w.size() == 2) {
            Group *group = peerData()->group(w[1]);
            QStringList managers = group ? group->managers().keys() : QStringList();
            managers.sort();
            const QString name = group ? group->nickname() : QString();
            say(QStringLiteral("group-info %1 %2 %3")
                    .arg(w[1], QString::fromLatin1(name.toUtf8().toBase64()),
                         managers.join(QLatin1Char(','))));
        } else if (verb == "kick" && w.size() == 3) {
            (void)m->kickMembersFromGroup(w[1], {w[2]}, resultCallback(&Client::onKicked));
        } else if (verb == "invite" && w.size() == 3) {
            say(QStringLiteral("invite-sent %1")
                    .arg(m->inviteMembersToGroup(w[1], w[2].split(QLatin1Char(','))).isEmpty()
                             ? 0
                             : 1));
        } else if (verb == "destroy" && w.size() == 3) {
            const QStringList uids =
                w[2] == QLatin1String("-") ? QStringList() : w[2].split(QLatin1Char(','));
            say(QStringLiteral("destroy-sent %1")
                    .arg(m->remoteDestroyMessages(w[1], uids) ? 1 : 0));
        } else if (verb == "clean-files" && w.size() == 3) {
            say(QStringLiteral("clean-sent %1")
                    .arg(m->cleanGroupFiles(w[1], w[2].split(QLatin1Char(','))) ? 1 : 0));
        } else if (verb == "delete" && w.size() == 3) {
            QList<int> seqNos;
            for (const QString &n : w[2].split(QLatin1Char(','))) seqNos << n.toInt();
            say(QStringLiteral("delete-sent %1").arg(m->deleteSessionMsgs(w[1], seqNos) ? 1 : 0));
        } else if (verb == "delete-session" && w.size() == 2) {
            say(QStringLiteral("delete-sent %1").arg(m->deleteSession(w[1]) ? 1 : 0));
        } else if (verb == "decrypt" && w.size() == 4) {
            // With this account's own keys, as its client opens a downloaded file.
            QString plain = w[3];
            say(QStringLiteral("decrypted %1")
                    .arg(Orvo::fileDecryption(
                        w[1], plain, QString::fromUtf8(QByteArray::fromBase64(w[2].toLatin1())))));
        } else if (verb == "tasks") {
            say(QStringLiteral("tasks %1").arg(m->messageManager()->taskCount()));
        } else if (verb == "category-create" && w.size() == 2) {
            (void)m->createOrvoCloudCategory(w[1], 0);
        } else if (verb == "categories") {
            (void)m->queryOrvoCloudCategory();
        } else if (verb == "category-rename" && w.size() == 3) {
            (void)m->modifyOrvoCloudCategoryName(w[1].toULongLong(), w[2]);
        } else if (verb == "category-delete" && w.size() == 2) {
            (void)m->deleteOrvoCloudCategory(w[1].toULongLong());
        } else if (verb == "category-file" && w.size() == 3) {
            QVector<int> seqs;
            for (const QString &n : w[2].split(QLatin1Char(','))) seqs << n.toInt();
            (void)m->setOrvoCloudCategoryMsg(w[1].toULongLong(), seqs, -1);
        } else if (verb == "room-files" && w.size() == 2) {
            if (!m->querySessionFile(w[1], 0, 0, 24, QString())) say("room-files -");
        } else if (verb == "category-files" && w.size() == 2) {
            (void)m->queryOrvoCloudCategoryMsg(w[1].toULongLong(), 0, 100);
        } else if (verb == "settings") {
            say(QStringLiteral("settings public %1")
                    .arg(userSettings(userSettingsName(), false).publicSwitch ? 1 : 0));
        } else if (verb == "own-setting" && w.size() == 3) {
            (void)m->setUserProperties(w[1], w[2] == QLatin1String("on"));
        } else if (verb == "own-search" && w.size() == 3) {
            (void)m->setUserPropertiesSearchable(w[2] == QLatin1String("on"), w[1]);
        } else if (verb == "own-settings") {
            const UserSettings &own = userSettings(userSettingsName(), false);
            say(QStringLiteral("own-settings receipts %1 destroy %2 label %3 hidden %4 public %5 "
                               "phone %6 id %7 showphone %8 punish %9")
                    .arg(own.sendRecvReadReceipts)
                    .arg(own.sendDestroyReceipts)
                    .arg(own.showReceiptsLabel)
                    .arg(own.security.secModeSwitchHidden)
                    .arg(own.publicSwitch)
                    .arg(own.phoneSearchable)
                    .arg(own.orvoIdSearchable)
                    .arg(own.showPhoneToContacts)
                    .arg(own.security.screenshotPunish));
        } else if (verb == "public") {
            (void)m->queryPublicUser(0, 300, QString());
        } else if (verb == "directory" && w.size() == 2) {
            (void)m->queryDepartmentPublicUser(w[1].toULongLong(), 0, 300, QString());
        } else if (verb == "quiet") {
            stamps->quiet = true;
        } else if (verb == "send-many" && w.size() == 4) {
            m_many = {w[1], w[3], w[2].toInt(), 0, 0, 0};
            for (int i = 0; i < 20; ++i) sendNextOfMany();
        } else if (verb == "counts") {
            // "<sender>:<stanzas>:<distinct numbers>:<lowest>-<highest>"
            QStringList out;
            for (auto it = stamps->delivered.constBegin(); it != stamps->delivered.constEnd();
                 ++it) {
                QList<int> seqs = it.value();
                std::sort(seqs.begin(), seqs.end());
                const int distinct = int(std::unique(seqs.begin(), seqs.end()) - seqs.begin());
                out << QStringLiteral("%1:%2:%3:%4-%5")
                           .arg(it.key())
                           .arg(it.value().size())
                           .arg(distinct)
                           .arg(seqs.isEmpty() ? 0 : seqs.first())
                           .arg(seqs.isEmpty() ? 0 : seqs.at(distinct - 1));
            }
            say(QStringLiteral("counts ") + out.join(QLatin1Char(',')));
        } else if (verb == "organisation") {
            // The contacts in the contact tree's order, with their public records'
            // department and duty.
            QStringList out;
            for (const QString &name : peerData()->sortUsersByNameList(peerData()->contacts())) {
                if (User *user = peerData()->user(name))
                    out << QStringLiteral("%1:%2:%3")
                               .arg(name)
                               .arg(user->departmentID())
                               .arg(user->duty());
            }
            say(QStringLiteral("organisation ") + out.join(QLatin1Char(',')));
        } else if (verb == "logout") {
            m->logout(true);
            Xmpp::reset();
            Local::DB::closeDB();
            say("signed-out");
        } else if (verb == "alias" && w.size() == 3) {
            if (!m->setUserAlias(w[1], w[2])) say(QStringLiteral("alias-set 0 ") + w[1]);
        } else if (verb == "push" && w.size() == 3) {
            if (m->setPushState(w[1], w[2] == QLatin1String("1")).isEmpty())
                say(QStringLiteral("push-set 0 %1 %2").arg(w[1], w[2]));
        } else if (verb == "peer-settings" && w.size() == 2) {
            const User *user = Xmpp::peerData()->user(w[1]);
            const QByteArray alias = user ? user->alias().toUtf8().toBase64() : QByteArray();
            say(QStringLiteral("peer-settings %1 %2 %3")
                    .arg(w[1])
                    .arg(user && user->pushState() ? 1 : 0)
                    .arg(alias.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(alias)));
        } else if (verb == "search-bot" && w.size() == 2) {
            const QString key = w[1];
            // The bots' box asks so: a part of the name or the public id.
            (void)m->searchBotByKey(key, false);
        } else if (verb == "top-articles" && w.size() == 3) {
            (void)m->queryChannelTopArticle(w[1].toULongLong(), w[2].toULongLong());
        } else if (verb == "workspace") {
            (void)m->requestWorkspace();
            // ---- the group boxes' requests
        } else if (verb == "transfer" && w.size() == 3) {
            (void)m->transferGroupOwner(w[1], w[2], resultCallback(&Client::onTransferred));
        } else if (verb == "group-owner" && w.size() == 2) {
            const Group *group = peerData()->group(w[1]);
            say(QStringLiteral("group-owner %1 %2").arg(w[1], group ? group->owner() : "-"));
        } else if (verb == "read" && w.size() == 3) {
            say(QStringLiteral("read-sent %1")
                    .arg(m->userMessageRead(w[1], w[2], XmppCallBack::noCallback()).isEmpty() ? 0
                                                                                              : 1));
        } else if (verb == "read-group" && w.size() == 3) {
            say(QStringLiteral("read-sent %1")
                    .arg(m->groupMessagesRead(w[1], {w[2]}, XmppCallBack::noCallback(), true)
                                 .isEmpty()
                             ? 0
                             : 1));
        } else if (verb == "burn" && w.size() == 3) {
            say(QStringLiteral("burn-sent %1")
                    .arg(m->userMessageBurnt(w[1], w[2], XmppCallBack::noCallback()).isEmpty()
                             ? 0
                             : 1));
        } else if (verb == "burn-group" && w.size() == 3) {
            say(QStringLiteral("burn-sent %1")
                    .arg(m->groupMessagesBurnt(w[1], w[2].split(QLatin1Char(',')),
                                               XmppCallBack::noCallback())
                                 .isEmpty()
                             ? 0
                             : 1));
        } else if (verb == "burn-mode" && w.size() == 2) {
            cSetBurnMode(w[1] == QLatin1String("on"));
        } else if (verb == "read-status" && w.size() == 3) {
            if (m->fetchGroupMessageStatus(w[1], w[2]).isEmpty())
                say(QStringLiteral("read-status %1 - -").arg(w[1]));
        } else if (verb == "search-groups" && w.size() == 2) {
            m_groupSearch = m->searchGroups(w[1]);
            // ---- end of the group boxes' requests
        } else if (verb == "labels" && w.size() == 2) {
            say(QStringLiteral("labels-sent %1").arg(m->setUserLabel(w[1]) ? 1 : 0));
        } else if (verb == "orvoid" && w.size() == 2) {
            if (!m->setOrvoID(selfName(), w[1])) say(QStringLiteral("orvoid-set -1"));
        } else if (verb == "own-public") {
            const User *self = peerData()->user(selfName());
            say(QStringLiteral("own-public %1 %2")
                    .arg(self && !self->orvoId().isEmpty() ? self->orvoId() : QStringLiteral("-"))
                    .arg(self ? self->labels().join(QLatin1Char('|')) : QString()));
        } else if ((verb == "subscribe-channel" || verb == "unsubscribe-channel") &&
                   w.size() == 2) {
            (void)(verb == "subscribe-channel" ? m->subscribeChannel(w[1])
                                               : m->unsubscribeChannel(w[1]));
        } else if (verb == "channel-subscribed" && w.size() == 2) {
            say(QStringLiteral("channel-subscribed %1 %2")
                    .arg(w[1])
                    .arg(peerData()->isChannelSubsribed(w[1]) ? 1 : 0));
        } else if (verb == "nickname" && w.size() >= 2) {
            say(QStringLiteral("nickname-sent %1")
                    .arg(m->setNickname(line.section(QLatin1Char(' '), 1)) ? 1 : 0));
        } else if (verb == "avatar" && w.size() == 3) {
            say(QStringLiteral("avatar-sent %1").arg(m->setAvatar(w[1], w[2]) ? 1 : 0));
        } else if (verb == "show-phone" && w.size() == 2) {
            (void)m->setShowPhone(w[1] == QLatin1String("on"));
        } else if (verb == "screenshot-punish" && w.size() == 2) {
            (void)m->setScreenshotPunishment(w[1] == QLatin1String("on"));
        } else if (verb == "profile" && w.size() == 2) {
            const User *user = peerData()->user(w[1]);
            const auto word = [](const QString &text) {
                return text.isEmpty() ? QStringLiteral("-") : text;
            };
            say(QStringLiteral("profile %1 %2 %3 %4 %5 %6 %7")
                    .arg(w[1],
                         user ? QString::fromLatin1(user->nickname().toUtf8().toBase64()) : "-",
                         word(user ? user->orvoId() : QString()),
                         word(user ? user->avatarThumb() : QString()),
                         word(user ? user->avatarSrc() : QString()))
                    .arg(user && user->screenshotPunish() == Peer::On ? 1 : 0)
                    .arg(user && user->showPhone() == Peer::On ? 1 : 0));
        } else if (verb == "subscribe" && w.size() >= 2) {
            (void)m->subscribeUser(w[1], line.section(QLatin1Char(' '), 2));
        } else if (verb == "accept" && w.size() == 2) {
            (void)m->acceptUserSubscription(w[1], QString(), true);
        } else if (verb == "unsubscribe" && w.size() == 2) {
            (void)m->unsubscribeUser(w[1], QString());
        } else if (verb == "requests") {
            QStringList names = m->userSubscriptions().keys();
            names.sort();
            say(QStringLiteral("requests ") +
                (names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(','))));
        } else if (verb == "change-password" && w.size() == 2) {
            if (!m->changePassword(w[1])) say(QStringLiteral("password-changed 0"));
        } else if (verb == "leave" && w.size() == 2) {
            (void)m->leaveGroup(w[1], resultCallback(&Client::onLeft));
        } else if (verb == "disband" && w.size() == 2) {
            (void)m->disbandGroup(w[1], resultCallback(&Client::onDisbanded));
        } else if (verb == "group-set" && w.size() >= 4) {
            groupSet(w[1], w[2], line.section(QLatin1Char(' '), 3));
        } else if (verb == "managers" && w.size() == 3) {
            const QStringList managers =
                w[2] == QLatin1String("-") ? QStringList() : w[2].split(QLatin1Char(','));
            say(QStringLiteral("managers-sent %1")
                    .arg(m->manageManagersForGroup(w[1], managers, XmppCallBack::noCallback())
                                 .isEmpty()
                             ? 0
                             : 1));
        } else if (verb == "apply" && w.size() >= 3) {
            (void)m->joinGroupApplication(w[1], line.section(QLatin1Char(' '), 2),
                                          resultCallback(&Client::onApplied));
        } else if (verb == "approve" && w.size() == 3) {
            (void)m->acceptJoinGroupApplications({{w[1], w[2]}},
                                                 resultCallback(&Client::onApproved));
        } else if (verb == "joined" && w.size() == 2) {
            say(QStringLiteral("joined %1 %2")
                    .arg(w[1])
                    .arg(peerData()->joinedGroups().contains(w[1]) ? 1 : 0));
        } else if (verb == "applicants" && w.size() == 2) {
            const QStringList names = m->groupApprovalRecords(w[1]).keys();
            say(QStringLiteral("applicants %1 %2")
                    .arg(w[1],
                         names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(','))));
        } else if (verb == "history" && w.size() == 2) {
            const Peer *peer = peerData()->peer(w[1]);
            const QStringList held = chatHistory(w[1]);
            say(QStringLiteral("history %1 %2 %3")
                    .arg(w[1],
                         peer && !peer->lastMessage().isEmpty() ? peer->lastMessage()
                                                                : QStringLiteral("-"),
                         held.join(QLatin1Char(','))));
        } else if (verb == "older" && w.size() == 3) {
            int oldest = 0;
            for (const QString &uid : chatUids(w[1])) {
                const Message *message = messageData()->message(uid);
                if (message && message->seqNo() > 0) {
                    oldest = message->seqNo();
                    break;
                }
            }
            say(QStringLiteral("older-sent %1")
                    .arg(m->fetchSessionOldHistoryMsg(w[1], oldest, w[2].toInt()) ? 1 : 0));
        } else if (verb == "message" && w.size() == 3) {
            // The chat's message of a uid as it came over the wire (never another chat's).
            const Message *held = messageData()->messageIn(w[1], w[2]);
            if (!held) {
                say(QStringLiteral("message %1 %2 -").arg(w[1], w[2]));
                return;
            }
            say(QStringLiteral("message %1 %2 %3 %4 %5")
                    .arg(w[1], w[2], held->uniqueId(),
                         held->src().isEmpty() ? QStringLiteral("-") : held->src(),
                         QString::fromLatin1(held->content().toUtf8().toBase64())));
        } else if (verb == "send-reply" && w.size() >= 5) {
            const Message *quoted = messageData()->messageIn(w[1], w[3]);
            if (!quoted) {
                say(QStringLiteral("error no message ") + w[3]);
                return;
            }
            send(w[1], w[2], line.section(QLatin1Char(' '), 4), false, quoted);
        } else if (verb == "pin" && w.size() == 3) {
            const Message *named = messageData()->messageIn(w[1], w[2]);
            if (!named) {
                say(QStringLiteral("error no message ") + w[2]);
                return;
            }
            (void)m->messageManager()->sendMessage(
                new GroupAddMsgToAttentionMessage(w[1], named->uniqueId()),
                XmppCallBack::noCallback(), 10, 6);
        } else if (verb == "capture" && w.size() == 2) {
            if (w[1] != QLatin1String("on")) {
                m->messageManager()->setStanzaWriter({});
                return;
            }
            m->messageManager()->setStanzaWriter([this](const JxStanza &stanza) {
                QString xml;
                QXmlStreamWriter writer(&xml);
                stanza.toXml(&writer);
                say(QStringLiteral("wire ") + QString::fromLatin1(xml.toUtf8().toBase64()));
                JxClient *c = m->client();
                return c && c->sendPacket(stanza);
            });
        } else if (verb == "dump" && w.size() == 2) {
            const Peer *peer = peerData()->peer(w[1]);
            const auto b64 = [](const QString &text) {
                return QString::fromLatin1(text.toUtf8().toBase64());
            };
            QStringList out;
            for (const QString &uid : chatUids(w[1])) {
                const Message *message = messageData()->message(uid);
                out << QStringLiteral("%1:%2:%3:%4:%5:%6:%7:%8:%9")
                           .arg(b64(message->uniqueId()))
                           .arg(int(message->type()))
                           .arg(message->seqNo())
                           .arg(message->attention() ? 1 : 0)
                           .arg(b64(message->src()), message->timestamp().isEmpty()
                                                         ? QStringLiteral("-")
                                                         : message->timestamp())
                           .arg(int(message->state()))
                           .arg(int(message->readState()))
                           .arg(b64(message->content()));
            }
            say(QStringLiteral("dump %1 %2 %3")
                    .arg(w[1])
                    .arg(peer ? int(peer->unreadNumber()) : -1)
                    .arg(out.isEmpty() ? QStringLiteral("-") : out.join(QLatin1Char(','))));
        } else if (verb == "pinned" && w.size() == 2) {
            const QString top = GroupTopManager::shareInstance()->getGroupTopMsgs(w[1]);
            say(QStringLiteral("pinned %1 %2")
                    .arg(w[1], top.isEmpty() ? QStringLiteral("-") : top));
        } else if (verb == "pinned-list" && w.size() == 2) {
            const QStringList held =
                GroupTopManager::shareInstance()->getGroupTopMsgs(w[1], QString(), 1000);
            say(QStringLiteral("pinned-list %1 %2")
                    .arg(w[1], held.isEmpty() ? QStringLiteral("-") : held.join(QLatin1Char(','))));
        } else if (verb == "seen-pinned" && w.size() == 3) {
            // As the bar's close button: seen here at once, then told to the server by number.
            Message *seen = messageData()->messageIn(w[1], w[2]);
            if (!seen || seen->seqNo() <= 0) {
                say(QStringLiteral("seen-pinned-sent 0"));
                return;
            }
            seen->setTopIsRead(true);
            (void)GroupTopManager::shareInstance()->removeGroupTopMsg(w[1], seen->uniqueId());
            say(QStringLiteral("seen-pinned-sent %1")
                    .arg(m->confirmGroupTopMsgs(w[1], {quint64(seen->seqNo())}).isEmpty() ? 0 : 1));
        } else if (verb == "attention" && w.size() == 2) {
            const QStringList held = messageData()->loadGroupAttentionMsg(w[1], QString(), 1000);
            say(QStringLiteral("attention %1 %2")
                    .arg(w[1], held.isEmpty() ? QStringLiteral("-") : held.join(QLatin1Char(','))));
        } else if (verb == "attention-page" && w.size() == 2) {
            // The newest page: every number the group can have lies below the largest one.
            const QString id =
                m->fetchGroupAttentionMsgs(w[1], std::numeric_limits<int>::max(), 100);
            if (id.isEmpty()) say(QStringLiteral("attention-page %1 failed").arg(w[1]));
            else m_attentionPages.insert(id, w[1]);
        } else if (verb == "group-switches" && w.size() == 2) {
            const Group *g = peerData()->group(w[1]);
            if (!g) {
                say(QStringLiteral("group-switches %1 -").arg(w[1]));
                return;
            }
            say(QStringLiteral("group-switches %1 punish %2 attention %3 autoagree %4 hide %5 "
                               "muted %6 audio %7")
                    .arg(w[1])
                    .arg(g->screenshotPunish() == Peer::On ? 1 : 0)
                    .arg(g->memberSendTopMessage() ? 1 : 0)
                    .arg(g->autoRequestAgree() ? 1 : 0)
                    .arg(g->memberHide() ? 1 : 0)
                    .arg(g->forbiddenState() ? 1 : 0)
                    .arg(g->voiceState() ? 1 : 0));
        } else {
            say(QStringLiteral("error unknown command: ") + verb);
        }
    }

    void onIq(XmppResult result, JxStanza *stanza) {
        auto *iq = dynamic_cast<ProtoBufBaseIQ *>(stanza);
        say(QStringLiteral("iq %1 %2 %3")
                .arg(m_iqPaths.take(stanza ? stanza->id() : QString()))
                .arg(int(result))
                .arg(iq && !iq->result().isEmpty() ? iq->result() : QStringLiteral("-")));
    }

    void onKicked(XmppResult result, JxStanza *) {
        say(QStringLiteral("kicked %1").arg(int(result)));
    }

    void onTransferred(XmppResult result, JxStanza *) {
        say(QStringLiteral("transferred %1").arg(int(result)));
    }
    void onLeft(XmppResult result, JxStanza *) { say(QStringLiteral("left %1").arg(int(result))); }
    void onDisbanded(XmppResult result, JxStanza *) {
        say(QStringLiteral("disbanded %1").arg(int(result)));
    }
    void onApplied(XmppResult result, JxStanza *) {
        say(QStringLiteral("applied %1").arg(int(result)));
    }
    void onApproved(XmppResult result, JxStanza *) {
        say(QStringLiteral("approved %1").arg(int(result)));
    }

    // The uids of the chat's history chain, oldest first.
    static QStringList chatUids(const QString &name) {
        const Peer *peer = peerData()->peer(name);
        QStringList uids;
        QString uid = peer ? peer->lastMessage() : QString();
        while (!uid.isEmpty() && !uids.contains(uid)) {
            const Message *message = messageData()->message(uid);
            if (!message) break;
            uids.prepend(uid);
            uid = message->prev();
        }
        return uids;
    }
    static QStringList chatHistory(const QString &name) {
        QStringList out;
        for (const QString &uid : chatUids(name)) {
            const Message *message = messageData()->message(uid);
            QString type = QString::number(int(message->type()));
            if (message->type() == Message::Tips) {
                Tips tip;
                (void)tip.load(message->content());
                type += QLatin1Char('.') + QString::number(int(tip.type));
            }
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(uid, type)
                       .arg(message->seqNo())
                       .arg(message->attention() ? 1 : 0);
        }
        return out;
    }

    // A group property as the group's profile page changes it.
    void groupSet(const QString &group, const QString &what, const QString &value) {
        const bool on = value == QLatin1String("on");
        bool sent = false;
        if (what == QLatin1String("name")) sent = m->setGroupName(group, value);
        else if (what == QLatin1String("punish")) sent = m->setScreenshotPunish(group, on);
        else if (what == QLatin1String("attention"))
            sent = m->setGroupMemberSendTopMessage(group, on);
        else if (what == QLatin1String("autoagree")) sent = m->setGroupAutoRequestAgree(group, on);
        else if (what == QLatin1String("hide")) sent = m->setGroupMemberHide(group, on);
        else if (what == QLatin1String("muted")) sent = m->setMembersMutedMode(group, on);
        else if (what == QLatin1String("audio")) sent = m->setGroupVoiceOnlyMode(group, on);
        else if (what == QLatin1String("public"))
            sent = !m->setGroupPublicSwitch(group, on).isEmpty();
        if (!sent) say(QStringLiteral("error group-set %1 not sent").arg(what));
    }
    QString m_groupSearch;

    // A made group is answered once the own client knows it with its key: the server's answer
    // comes before the membership push and the group's key, and a message sent to the group
    // before them fails.
    QHash<QString, QString> m_creating; // request id -> group name
    void sayWhenGroupKnown(const QString &name, int tries) {
        if ((peerData()->group(name) && m->hasKeyBundle(name)) || tries >= 300) {
            say(QStringLiteral("group-created 0%1")
                    .arg(tries >= 300 ? QStringLiteral(" not-synced") : QString()));
            return;
        }
        QTimer::singleShot(100, this, [this, name, tries] { sayWhenGroupKnown(name, tries + 1); });
    }

    // Many messages to one peer, twenty on their way at a time.
    struct Many {
        QString peer, prefix;
        int count = 0, next = 0, ok = 0, failed = 0;
    } m_many;

    void sendNextOfMany() {
        if (m_many.next >= m_many.count) return;
        const QString uid = QStringLiteral("%1-%2").arg(m_many.prefix).arg(++m_many.next);
        send(m_many.peer, uid, QStringLiteral("load message %1").arg(m_many.next));
    }

    void onSent(XmppResult result, QString uid) {
        if (!m_many.prefix.isEmpty() && uid.startsWith(m_many.prefix + QLatin1Char('-'))) {
            (result == XmppResultSuccess ? m_many.ok : m_many.failed)++;
            if (m_many.ok + m_many.failed == m_many.count)
                say(QStringLiteral("sent-all %1 %2 %3")
                        .arg(m_many.prefix)
                        .arg(m_many.ok)
                        .arg(m_many.failed));
            sendNextOfMany();
            return;
        }
        Message *message = messageData()->message(uid);
        say(QStringLiteral("sent %1 %2 %3")
                .arg(uid)
                .arg(int(result))
                .arg(message ? message->seqNo() : -1));
    }

    void send(const QString &peer, const QString &uid, const QString &text, bool attention = false,
              const Message *quoted = nullptr) {
        std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(Message::Text));
        factory->setUniqueID(uid);
        factory->setAttention(attention);
        factory->setContent(text);
        factory->setWith(peer);
        Message *message = factory->create();
        if (attention) message->setAttentioner(Xmpp::selfName());
        if (quoted) message->quote(*quoted);
        // In its chat as the chat screen keeps it: the reflection and later pulls find it.
        messageData()->addMessage(peer, message);
        messageData()->cacheMessage(peer, message);
        std::unique_ptr<ChatMessage> wire(message->dump());
        if (!wire || wire->body().isEmpty()) {
            onSent(XmppResultFailure, uid);
            return;
        }
        (void)m->sendChatMessage(peer, wire.release(), resultCallback(&Client::onSent));
    }

    void sendMedia(const QString &peer, const QString &uid, Message::ChatMessageType type,
                   const QString &key, qint64 bytes, int width, int height, const QString &name) {
        std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(type));
        Attachment attachment;
        attachment.setSourceKey(key.section(QLatin1Char('+'), 0, 0));
        if (key.contains(QLatin1Char('+')))
            attachment.setThumbKey(key.section(QLatin1Char('+'), 1));
        attachment.setSourceUrl(QStringLiteral("/files/") + name);
        const bool sized = type == Message::Audio
                               ? attachment.setAudioLength(width)
                               : attachment.setWidth(width) && attachment.setHeight(height);
        if (!attachment.setSourceSize(bytes) || !sized) {
            say(QStringLiteral("error bad attachment"));
            return;
        }
        factory->setUniqueID(uid);
        factory->setAttention(true);
        factory->setAttachment(attachment);
        factory->setWith(peer);
        Message *message = factory->create();
        message->setAttentioner(Xmpp::selfName());
        // Nothing was encrypted for upload: no file keys to seal the body with.
        message->setSecurity(false);
        messageData()->addMessage(peer, message);
        messageData()->cacheMessage(peer, message);
        std::unique_ptr<ChatMessage> wire(message->dump());
        if (!wire || wire->body().isEmpty()) {
            onSent(XmppResultFailure, uid);
            return;
        }
        (void)m->sendChatMessage(peer, wire.release(), resultCallback(&Client::onSent));
    }

    // An attention message whose content the message layer writes: a card, articles or a
    // share go out as the chat screen sends them; a poll or review as the server announces
    // one in the group (the client itself only receives those).
    void sendContent(const QString &peer, const QString &uid, const QString &kind,
                     const QString &json) {
        const bool announcement = kind == QLatin1String("poll") || kind == QLatin1String("review");
        const Message::ChatMessageType type = kind == QLatin1String("article")
                                                  ? Message::ChannelArticle
                                              : kind == QLatin1String("share") ? Message::Share
                                                                               : Message::Card;
        std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(type));
        factory->setUniqueID(uid);
        factory->setAttention(true);
        factory->setContent(announcement ? QStringLiteral("{}") : json);
        factory->setWith(peer);
        Message *message = factory->create();
        message->setAttentioner(Xmpp::selfName());
        if (announcement) message->setSecurity(false);
        messageData()->addMessage(peer, message);
        messageData()->cacheMessage(peer, message);
        std::unique_ptr<ChatMessage> wire(message->dump());
        if (!wire || wire->body().isEmpty()) {
            onSent(XmppResultFailure, uid);
            return;
        }
        if (announcement) {
            const QJsonObject fields = QJsonDocument::fromJson(json.toUtf8()).object();
            std::string bytes;
            if (kind == QLatin1String("poll")) {
                wire::MucVoteMessageInfo poll;
                poll.set_muc_vote_id(quint64(fields.value(QLatin1String("vote_id")).toDouble()));
                poll.set_subject(
                    fields.value(QLatin1String("vote_subject")).toString().toStdString());
                for (const QJsonValue &option : fields.value(QLatin1String("options")).toArray())
                    poll.add_option_list(option.toString().toStdString());
                poll.set_max_user_option_count(1);
                bytes = poll.SerializeAsString();
                wire->setCtrlMsgType(QStringLiteral("muc_vote"));
            } else {
                wire::MucReviewMessageInfo review;
                review.set_muc_review_id(
                    quint64(fields.value(QLatin1String("review_id")).toDouble()));
                review.set_subject(
                    fields.value(QLatin1String("review_subject")).toString().toStdString());
                bytes = review.SerializeAsString();
                wire->setCtrlMsgType(QStringLiteral("muc_review"));
            }
            wire->setBody(
                QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toBase64()));
        }
        (void)m->sendChatMessage(peer, wire.release(), resultCallback(&Client::onSent));
    }

    // A file message as the chat screen sends one once its upload is done: the cloud key and
    // the file's name in its attachment.
    void sendFile(const QString &peer, const QString &uid, const QString &name, quint64 bytes) {
        std::unique_ptr<MessageFactory> factory(MessageFactory::factoryByType(Message::File));
        Attachment file;
        file.setSourceUrl(QStringLiteral("/tmp/") + name);
        file.setSourceKey(QStringLiteral("cloud-") + uid);
        file.setMimeType(QStringLiteral("application/pdf"));
        // The keys of the file, as its encryption for the upload makes them: the body is
        // sealed under them.
        Orvo::encryptAttachmentHead head;
        if (!Orvo::attachmentEncryptHead(Xmpp::selfName(), peer, name, head)) {
            onSent(XmppResultFailure, uid);
            return;
        }
        head.isSent = true;
        head.self = Xmpp::selfName();
        head.other = peer;
        file.setEncryptHead(head.dumpToJson());
        factory->setUniqueID(uid);
        factory->setContent(name);
        factory->setAttachment(file);
        factory->setWith(peer);
        Message *message = factory->create();
        if (bytes) {
            using namespace Xmpp::Constants::Message::Key;
            const QJsonObject storage{{StorageKeys, QJsonArray{file.sourceKey()}},
                                      {StorageSize, double(bytes)},
                                      {StorageFiles, QJsonArray{name}}};
            message->setStorage(
                QString::fromUtf8(QJsonDocument(storage).toJson(QJsonDocument::Compact)));
        }
        messageData()->addMessage(peer, message);
        messageData()->cacheMessage(peer, message);
        std::unique_ptr<ChatMessage> wire(message->dump());
        if (!wire || wire->body().isEmpty()) {
            onSent(XmppResultFailure, uid);
            return;
        }
        (void)m->sendChatMessage(peer, wire.release(), resultCallback(&Client::onSent));
    }

    OwnSessionParts parts;
    ManagerAccountSync sync;
    TestSupport::ScopedInstall<AccountSync, &setAccountSync> syncInstalled{&sync};
    XmppManager *m = nullptr;
    ServerStamps *stamps = nullptr; // owned by the XMPP client
    bool opened = false;
    QHash<QString, QString> m_iqPaths;
    QHash<QString, QString> m_attentionPages; // request id -> group
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    InitOpenSSL openssl;
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tessaly-session-client <deployment file> <data folder>\n");
        return 2;
    }
    Client client(args.at(1), args.at(2));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty()) client.command(line);
        }
    });
    const int status = app.exec();
    if (client.m) {
        if (client.m->state() == 2) {
            client.m->logout(true);
            Xmpp::reset();
            Local::DB::closeDB();
        }
        delete client.m;
    }
    return status;
}
