#pragma once

// The session manager: the one object through which the whole session runs. It owns the
// XMPP client and its protocol extensions, holds the connection state that the main window
// shows as a banner, and is the signal bus every screen listens to.
//
// The message traffic, synchronisation and server operations add their members, slots and
// signals to this same class from their own folders (session/traffic, session/sync,
// session/ops); the declarations below are those of the core, the login roads, the
// bootstrap and the connection errors, and the signals the registries already emit.
//
// Everything runs on the user-interface thread.

#include "protocol/GroupManagementIqs.h"
#include "protocol/XmppResultHandler.h"
#include "session/ops/PeerSearchIqs.h"
#include "session/traffic/EmptyOlderPages.h"
#include "session/traffic/KeyBundleWaits.h"
#include "session/traffic/MissingPulls.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSslError>
#include <QString>
#include <QVariant>

#include <functional>

#include "xmpp/JxClient.h"

namespace Local {
namespace DB {
class MessageWriteBatch;
} // namespace DB
} // namespace Local

class JxStanza;
class QDateTime;
class QDomElement;
class QNetworkReply;

namespace wire {
class MucVoteInfo;
class MucReviewInfo;
} // namespace wire

// ---- account data synchronisation (session/sync/) ----
namespace wire {
class FriendsSyncResponse;
class MucRoomSyncResponse;
class UserPublicSyncResponse;
class UserPrivateSyncResponse;
class OrvoPondraSyncResponse;
class ChannelsSyncResponse;
class GlobalParamsSyncResponse;
} // namespace wire

// The category records of the personal store's list (session/ops/CloudCategoryOps.cpp).
namespace wire {
class TavokDirectory;
} // namespace wire

// First argument of loginFailed.
enum XmppAuthFailCode : qint32 {
    XmppAuthFailUnknown = 0,              // a SASL failure text of no known form
    XmppAuthFailNotAuthorized = 401,      // credentials refused
    XmppAuthFailAccountLocked = 403,      // account locked
    XmppAuthFailConflict = 409,           // login conflict
    XmppAuthFailSessionsExceeded = 998,   // too many login sessions
    XmppAuthFailMustUpgrade = 1001,       // the client version must be upgraded
    XmppAuthFailBadPartnerToken = 1002,   // the partner's sign-on gave no usable credentials
    XmppAuthFailNoPartnerPlatform = 1003, // the deployment has no supported partner platform
    XmppAuthFailConnection = 9999,        // connection lost or refused
};

// First argument of xmppStreamError.
enum XmppStreamError : qint32 {
    XmppStreamErrorConflict = 1, // the server ended the session with a conflict
    XmppStreamErrorOther = 999,
};

namespace Xmpp {

class UserSettings;

// The credential given to tokenLogin; only a partner's single-sign-on token is handled.
enum XmppAuthType : int { XmppAuthTypePartnerToken = 1 };

class ChatMessage;
class Group;
class Message;
class Peer;
class PulledHistorySink;
class User;
class XmppIqManager;
class XmppMessageManager;
class XmppPresenceManager;
class RetryBackoff;

// The connection state the main window shows; stored only by updateOrvoConnectState.
enum OrvoConnectState : quint32 {
    OrvoConnectNone = 0,         // nothing started
    OrvoConnectDiscovering = 1,  // reserved for server discovery; no step sets it
    OrvoConnectDisconnected = 2, // logged out, or lost without automatic reconnection
    OrvoConnectConnecting = 3,   // discovery or a login road started
    OrvoConnectConnected = 4,    // discovery answered, or authenticated with a token
    OrvoConnectWaitReconnect = 5,
    OrvoConnectUpgradingDB = 6,
    OrvoConnectUpgradedDB = 7,
    OrvoConnectFetching = 8,
    OrvoConnectSessionsApplied = 9,
    OrvoConnectOnline = 10,
};

// ---- group polls and reviews (session/ops/PollOps.cpp, session/ops/ReviewOps.cpp) ----
// The type of peer names in signal arguments.
using PeerName = QString;

// The XMPP server's pinned authorities: the deployment's, else the built-in resources.
QList<QSslCertificate> xmppPinnedCertificates();
// The system's certificate authorities, which the XMPP login trusts beside the pinned ones.
// Reading them takes about a fifth of a second: the program starts reading them on a worker
// at its start (preloadSystemAuthorities), and the login takes them, waiting only for what
// is left of that read; without a preload the first call reads them itself.
void preloadSystemAuthorities();
// Waits for that read: the program calls it before it ends, so the reading thread never
// meets the TLS library's own clean-up at exit.
void finishSystemAuthorities();
QList<QSslCertificate> systemAuthorities();

class XmppManager : public QObject, public XmppCallBack {
    Q_OBJECT

public:
    XmppManager();
    ~XmppManager() override;

    XmppManager(const XmppManager &) = delete;
    XmppManager &operator=(const XmppManager &) = delete;

    JxClient *client() const { return m_client; }
    XmppIqManager *iqManager() const { return m_iqManager; }
    XmppPresenceManager *presenceManager() const { return m_presenceManager; }
    XmppMessageManager *messageManager() const { return m_messageManager; }

    // The client's state folded to 0 disconnected, 1 connecting, 2 connected.
    int state() const;
    // Tools and tests stand in for the client's state with their own; null restores it.
    void setStateSource(std::function<int()> source) { m_stateSource = std::move(source); }

    // Stores the value and emits orvoConnectStateChanged, also when it did not change.
    void updateOrvoConnectState(quint32 state);
    quint32 orvoConnectState() const { return m_orvoConnectState; }
    // The last streams ended because the server's data could not be read (too large, or
    // malformed): the reconnects wait longer, and the user is told.
    bool serverDataRefused() const;

    // The token the server accepted with the latest authentication; empty before the first
    // one and after the connection dropped.
    QString accessToken() const { return m_accessToken; }
    // The text that goes with the latest login failure.
    QString lastErrorText() const { return m_lastErrorText; }

    // Empties the pending friend requests and the groups whose join applications await the
    // own approval; emits userAndGroupInform when either held an entry.
    void clear();

    // Pending friend requests (filled by the server pushes): a newer request of the same
    // user replaces its text; emits userAndGroupInform.
    void addUserSubscription(const QString &user, const QString &text);
    int userSubscriptionsCount() const { return m_userSubscriptions.size(); }

    // ---- friend subscriptions (session/ops/SubscriptionOps.cpp) ----
    // The roster calls address the user's bare JID and tell only whether the presence was
    // written; no answer is awaited. A request whose answer was not written stays pending.
    QMap<QString, QString> userSubscriptions() const;
    // Only a pending user: removed, and userAndGroupInform when `inform`.
    void removeUserSubscription(const QString &user, bool inform);
    bool userIsOnSubscription(const QString &user) const;
    // Whether an own request to the user is still unanswered (the roster's ask).
    bool userSubscribed(const QString &user) const;
    bool subscribeUser(const QString &user, const QString &reason);
    // Accepts a request and forgets it; with `subscribeBack` also asks the user in turn.
    bool acceptUserSubscription(const QString &user, const QString &reason, bool subscribeBack);
    // A contact's request is only forgotten (false, nothing sent).
    bool rejectUserSubscription(const QString &user, const QString &reason);
    // Ends a friendship both ways: unsubscribe, then (only when that was written) refuse.
    bool unsubscribeUser(const QString &user, const QString &reason);
    // The add-friend request (10 s, 3 tries); only while connected.
    bool autoSubscribeUser(const QString &user);

    // ---- session layer start (session/login/sessionlayer.cpp) ----
    // Right after creation: the parts that need the finished manager (the synchronisation)
    // connect to its signals.
    void connectSubManagerSignals();

    // ---- server push extension (session/sync/XmppInfoSyncManager.h) ----
    // The client extension after the message manager that takes in the account-data pushes.
    class XmppInfoSyncManager *infoSyncManager() const;

    // ---- login roads ----

    // At start: discovers the cached discovery key, else the host in the file
    // "server_host" beside the application bundle, else the deployment's default host.
    void fetchServerConfig();
    // Password road ("PRIO-JMPWIMO-IMUSTVHLW-HPF"); false when a string is null.
    bool passwordLogin(const QString &user, const QString &password, const QString &resource,
                       bool autoReconnect);
    // Session-id road ("ZIRA-DESKTOP"), the verification code as password; false when the
    // user or the resource is null.
    bool login(const QString &user, const QString &password, const QString &resource,
               QString sessionId, bool autoReconnect);
    // Partner road: the partner's token is exchanged at its endpoint for the phone number
    // and password of the user, which then go through the password road. True when the
    // partner request was sent.
    bool tokenLogin(XmppAuthType type, const QString &token, const QString &resource);
    // Asks the application server for a verification code and a session id; the answer
    // comes as desktopLoginRequest.
    void sendLoginRequest(const QMap<QString, QString> &query);
    void desktopLoginRequestResult(QNetworkReply *reply);
    // Ends the session; true when it disconnected.
    bool logout(bool force);
    // Drops this account's partner push registration; the request id, or empty.
    QString unregisterPlombPush();
    // The user name configured for the XMPP login; empty before login.
    QString loginusername() const;

    // ---- bootstrap ----

    bool queryMyKeyBundle(int times);
    void afterQueryMyKeyBundleOnLogin();
    bool startFetch();
    bool fetchRoster();
    // Sends the plain available presence, state 10, xmppOnline.
    bool online();
    bool userIsOnline(const QString &name) const;
    // (online, "[Desktop Available]" / "[Mobile Available]" / "[Unavailable]")
    QPair<bool, QString> userOnlineDeviceStatus(const QString &name) const;
    // ---- server operations on the own account (session/ops/AccountOps.cpp) ----
    // Each returns the stanza id of its request, or an empty text when nothing was sent
    // (refused arguments, a failed first write, or a precondition not met).

    // Whether others find the own user by phone number (key "phonesearch") or by public id
    // ("orvoidsearch"); any other key sends nothing.
    QString setUserPropertiesSearchable(bool on, const QString &key);
    // One of the five user settings the server keeps ("sendDestroyReceipts",
    // "sendRecvReadReceipts", "showReceiptsLabel", "publicSwitch", "secModeSwitchHidden");
    // another key still sends the request, with no setting in it.
    QString setUserProperties(const QString &key, bool on);
    // Enters every group room. Starts the login's one chain of requests (a chain still
    // running is ended first): an error or a time-out asks again after a pause of 5 s that
    // doubles up to 5 min; a result ends the chain, and so do logout and a lost connection.
    bool joinAllGroups();
    // The security-key record of a user; only while connected with an own name.
    QString queryVelsk(const QString &userName);
    // Longer than five characters, else false and nothing sent. A success under the
    // password mechanism keeps the new password for the session, and in the saved account
    // when that account keeps a saved password.
    bool changePassword(const QString &newPassword);
    // Only for a contact the peer registry holds; false and nothing sent otherwise.
    bool setUserAlias(const QString &userName, const QString &alias);
    // The notification push of a user or a group. Answered by setPushStateResult; on
    // success the peer keeps the new state.
    QString setPushState(const QString &peerName, bool on);
    // Away and back; only while connected with an own name.
    QString sendAway();
    QString sendBack();
    // The partner platform's push token; only while connected with an own name.
    QString registerPlombPush();

    // ---- own profile (session/ops/ProfileOps.cpp) ----
    // The bool operations tell whether the request was written; their answers are dropped.

    // Plain comparison with the password the session signed in with (or changed to last);
    // nothing is hashed, sent or logged.
    bool checkOldPassword(const QString &text) const;
    bool setNickname(const QString &nickname);
    // The thumbnail first, then the full-size picture.
    bool setAvatar(const QString &thumbnail, const QString &full);
    bool setShowPhone(bool on);
    bool setScreenshotPunishment(bool on);
    // Duty and labels only while connected; the labels as the JSON array text of the list.
    bool setUserDuty(const QString &duty);
    bool setUserLabel(const QString &labels);
    // Answered by setDepartmentIDResult and setDepartmentGroupResult.
    QString setDepartmentID(quint64 departmentId);
    QString setDepartmentGroup(const QString &group);

    // ---- security-key record (session/ops/AccountOps.cpp) ----
    // The client never writes the record: these send nothing and report success.
    bool createVelsk(const QString &userName);
    bool updataVelsk(const QString &userName);
    bool deleteVelsk(const QString &userName);

    // ---- workspace applications (session/ops/WorkspaceOps.cpp) ----
    // One send of 60 s; only while connected with an own name. The answer is passed on
    // undecoded (requestWorkspaceReceived), no answer as requestWorkspaceFailed.
    QString requestWorkspace();

    // ---- group polls (session/ops/PollOps.cpp) ----
    // Attachments as (display name, address) pairs; those without an address are left
    // out. Only while connected; answered by createVoteResult.
    QString createGroupVote(const QString &group, const QString &subject,
                            const QStringList &options, unsigned int maxUserOptionCount,
                            const QList<QPair<QString, QString>> &attachments,
                            unsigned int visiblePersonnel);

    // ---- server operations on groups (session/ops/GroupOps.cpp) ----
    // Every request waits 10 s, 6 tries. Those with a handler hand it the IQ filled with
    // the reply; each returns the stanza id, whether or not the first write succeeded.
    QString createGroup(const QString &name, QStringList members, const QString &subject,
                        const QString &extra, bool memberHide);
    QString leaveGroup(const QString &group, XmppResultHandlerPtr handler);
    QString disbandGroup(const QString &group, XmppResultHandlerPtr handler);
    QString updateGroupPhoto(const QString &group, const QString &avatar,
                             XmppResultHandlerPtr handler);
    QString joinGroupApplication(const QString &group, const QString &reason,
                                 XmppResultHandlerPtr handler);
    // Without the own name; an empty list sends nothing and gives an empty id.
    QString inviteMembersToGroup(const QString &group, QStringList users);
    QString kickMembersFromGroup(const QString &group, const QStringList &users,
                                 XmppResultHandlerPtr handler);
    QString transferGroupOwner(const QString &group, const QString &newOwner,
                               XmppResultHandlerPtr handler);
    // Applications as (group, applicant) pairs: several applicants of one group in one call.
    QString acceptJoinGroupApplications(const GroupApplications &applications,
                                        XmppResultHandlerPtr handler);
    QString acceptJoinGroupApplicationsNoCB(const GroupApplications &applications);
    QString rejectJoinGroupApplications(const GroupApplications &applications,
                                        XmppResultHandlerPtr handler);
    QString rejectJoinGroupApplicationsNoCB(const GroupApplications &applications);
    // The switches signal the new state once the server confirmed it (result 0 and
    // return_code 0); anything else is logged as a failure.
    QString setGroupOrvoIdSearchable(const QString &group, bool on);
    QString setGroupPublicSwitch(const QString &group, bool on);
    QString setRemoteDestroySwitch(const QString &group, bool on);
    // Replaces the join-application records from the server; the applicants are searched.
    QString fetchGroupApplicationRecords();
    QMap<QString, QMap<QString, QVariant>> groupRequestingRecords() const {
        return m_groupRequestingRecords;
    }
    QMap<QString, QMap<QString, QVariant>> groupApprovalRecords() const {
        return m_groupApprovalRecords;
    }
    QMap<QString, int> groupRequestedCount() const { return m_groupRequestedCount; }
    QMap<QString, QMap<QString, QString>> usersRequestToJoinGroup() const {
        return m_usersRequestToJoinGroup;
    }

    // ---- property switches of groups and the own user (session/ops/PropertySwitchOps.cpp) ----
    // Each request carries the group name (for a group) and the one field it changes, and
    // returns whether it was written; nobody waits for the answer unless a signal is named.
    // Groups: 10 s, 6 tries.
    bool setGroupVoiceOnlyMode(const QString &group, bool on);
    bool setMembersMutedMode(const QString &group, bool on);
    bool setGroupMemberSendTopMessage(const QString &group, bool on);
    bool setGroupAutoRequestAgree(const QString &group, bool on);
    bool setGroupMemberHide(const QString &group, bool on);
    // Only while connected.
    bool setGroupName(const QString &group, const QString &name);
    // The own user (10 s, 3 tries) or a group; another user: false, nothing sent.
    bool setScreenshotPunish(const QString &peerName, bool on);
    // Only while connected; the own user (setOrvoIDResult) or a group
    // (setGroupOrvoIDResult); another user: false, nothing sent.
    bool setOrvoID(const QString &peerName, const QString &orvoId);
    // The own "publicSwitch" setting, the value text as given.
    bool setPublicSwitch(const QString &value);
    // Asks a user's last activity; the answer is not used.
    bool lastActivity(const QString &userName);

    // ---- group membership and rooms (session/ops/GroupOps.cpp, GroupApplicationOps.cpp) ----
    // The complete new manager list (empty: no managers); the id when written, else empty.
    QString manageManagersForGroup(const QString &group, const QStringList &managers,
                                   XmppResultHandlerPtr handler);
    // Drops decided applications from the approving records (a group left without
    // applicants goes); userAndGroupInform once for each group held.
    void clearGroupApprovalRecord(const GroupApplications &applications);
    // Empties the requesting and the approving records.
    void clearGroupApplicationRecords();
    int groupApprovalRecordsCount() const { return m_groupApprovalRecords.size(); }
    // One group's applicants -> reason; empty (and nothing added) for a group without any.
    QMap<QString, QVariant> groupApprovalRecords(const QString &group) const {
        return m_groupApprovalRecords.value(group);
    }
    // Whether the own user has applied to the group.
    bool groupApplicationState(const QString &group) const {
        return m_groupRequestingRecords.contains(group);
    }
    void resetApprovingGroupRecords(const QString &group);
    // Enters one group room as the own name, asking for what was said since `since`.
    bool joinGroup(const QString &group, const QDateTime &since);
    // The pause between the join-all repetitions (for the bootstrap's tests).
    RetryBackoff *joinAllGroupsRetry() const { return m_joinAllRetry; }

    // ---- searches (session/ops/SearchOps.cpp), 10 s, 6 tries; each returns the id its
    // signal carries ----
    QString searchUsers(const QString &keyword);
    QString searchGroups(const QString &keyword);
    // The group of a shared card: a successful search without any room marks it disbanded.
    QString searchGroupsForCardMsg(const QString &group);
    // Users, then groups with the same text, reported once by groupsSearched under the
    // returned id with the users first; the group step runs also when the user step failed.
    QString searchPeers(const QString &keyword);

    // ---- public directory (session/ops/DirectoryOps.cpp) ----
    // Pages of the organisation's public users and groups from the caller's index; empty
    // when the first write failed. Failures reach only the log.
    QString queryPublicUser(quint64 index, quint64 len, const QString &filter);
    QString queryPublicGroup(quint64 index, quint64 len, const QString &filter);
    // One page of a department's users. The filter is not sent; it comes back with the
    // answer, which is reported once whatever its outcome.
    QString queryDepartmentPublicUser(quint64 departmentId, quint64 index, quint64 len,
                                      const QString &filter);
    // Up to 1000 users or groups whose names match; empty when the first write failed, so that
    // no list waits for an answer to a request that was never sent.
    QString searchPublicUsers(const QString &keyword);
    QString searchPublicGroups(const QString &keyword);

    // ---- key-bundle gating (session/traffic/KeyBundleGate.cpp) ----
    // Encrypted traffic with a user or a group needs its key bundle. Callers test
    // hasKeyBundle; when it is false they queue their session work and call
    // queryKeyBundle, and peerBundleKeyQueried(ok, peer) runs (ok) or drops the work.
    using QueryKeyBundleInfo = Xmpp::QueryKeyBundleInfo;
    // True for channels, bots, the assistant and every peer whose bundle is present.
    bool hasKeyBundle(const QString &peer);
    // Starts the request of a missing user or group bundle (the own one through
    // queryMyKeyBundle); nothing while one is running for the peer.
    void queryKeyBundle(const QString &peer);
    // One query, attempt `times` (0 to 6); false when not connected or not written.
    bool queryFriendKeyBundle(int times, const QString &user);
    bool queryMucroomKeyBundle(int times, const QString &group);
    // The table takes the entry (null is ignored); take hands over the list of the
    // session own name, "_", peer, which the taker frees.
    void insertInfoAfterKeyBundle(QueryKeyBundleInfo *entry);
    QList<QueryKeyBundleInfo *> takeInfoAfterKeyBundle(const QString &peer);
    // Bootstrap step once the bot information is answered: empties the bundle manager's
    // querying and failed lists, announces contacts and groups, records the session
    // fetch time, asks the personal store's capacity and starts the session list.
    void checkKeys();
    void checkFriendKeys();
    void checkMucroomKeys();
    // When the bootstrap last ran checkKeys; status queries ask only about messages not
    // asked after it.
    QDateTime sessionFetchTime() const { return m_sessionFetchTime; }

    // ---- server receipts (session/traffic/SessionDeletion.cpp) ----
    // Confirms to the server a stanza the client has taken in; true when written.
    bool acknowledgeMessage(const QString &stanzaId);
    // The confirmation of a received message or handled control message; the unique id
    // is not part of it.
    void acknowledgeAndConfirmMessage(const QString &uniqueId, const QString &stanzaId);

    // ---- cloud capacity and upload tokens (session/ops/CloudCapacityOps.cpp) ----
    // Capacity of the personal store, a group's store and all single chats together; the
    // request id, empty when not connected or not sent. The answer is written to the
    // peer object and announced by sessionOrvoCloudCapacityUpdate.
    QString queryOrvoCloudCapacity();
    QString queryGroupCloudCapacity(const QString &group);
    QString queryTotalSingleCloudCapacity();
    // The object store's upload token for one file. The callback runs exactly once with
    // (ok, token, code, info): on success (true, token, 0, request id); else false, an
    // empty token, -1, -2 or the server's code, and the text for the user. When not
    // connected it runs inside this call, before it returns false: callers must be ready
    // for that. The token reaches only the callback.
    using UploadTokenCallback = std::function<void(bool, QString, int, QString)>;
    bool requestUploadToken(const QString &peer, const QString &policy, unsigned long long size,
                            UploadTokenCallback callback);
    // The chunk store's upload plan; the request id its two signals carry, or empty.
    QString requestSeaweedUploadToken(const QString &peer, unsigned long long size);

    // ---- session deletion and unread clearing (session/traffic/SessionDeletion.cpp) ----
    // The three requests hand their IQ to the engine (true when written); their outcome
    // is only logged.
    bool deleteSession(const QString &peer);
    // Only the positive numbers are sent; a list without any still sends the request.
    bool deleteSessionMsgs(const QString &peer, const QList<int> &seqNos);
    // Not connected: false. The assistant and the own chat: true, nothing sent.
    bool cleanSessionUnread(const QString &peer);
    // Removes locally every message of the chat older than the one with that number.
    void clearPeerMsgsBeforeSeqno(const QString &peer, int seqNo);

    // ---- chat message sending (session/traffic/ChatSending.cpp) ----
    // Addresses the message by its chat type ("single", "group", "channel", "bot"; any
    // other keeps its "to") and hands it to the delivery engine, 10 s, 6 tries; the engine
    // owns it from here. True when the first send was written; the handler (may be empty)
    // hears the final result either way.
    bool sendChatMessage(const QString &peerName, Xmpp::ChatMessage *message,
                         QSharedPointer<Xmpp::XmppAbstractResultHandler> handler);

    // ---- group polls (session/ops/PollOps.cpp) ----
    // Each sends one request (10 s, 3 tries) and returns its stanza id; empty when not
    // connected (nothing sent, no signal follows) or when the first write failed (the
    // engine still resends, so the signal may come: listeners match by group and poll).
    // Poll ids are 32-bit here, as the poll window keeps them.
    QString queryGroupVote(const QString &groupName, quint32 voteID);
    QString queryAllGroupVote(const QString &groupName);
    // The own account votes; feedback is sent only when not empty.
    QString groupVoteSubmit(const QString &groupName, quint32 voteID,
                            const QList<unsigned int> &optionIndexes, const QString &feedback);
    QString closeGroupVote(const QString &groupName, quint32 voteID);
    QString deleteGroupVote(const QString &groupName, quint32 voteID);

    // ---- group reviews (session/ops/ReviewOps.cpp) ----
    // As the poll requests (10 s, 3 tries, 32-bit ids). Attachments are (name, URL): those
    // without URL are left out, those without name are "reviewfile". Items are (name,
    // maximum score), numbered from 0 in list order; scores are (item id, score text).
    // Visibility: 0 only oneself, 1 owner and administrators, 2 all.
    QString createGroupReview(const QString &groupName, const QString &subject,
                              QList<QPair<QString, QString>> attachments, quint32 visibility,
                              const QList<QPair<QString, QString>> &items);
    QString queryAllGroupReview(const QString &groupName);
    QString queryGroupReview(const QString &groupName, quint32 reviewID);
    QString groupReviewSubmit(const QString &groupName, quint32 reviewID, const QString &feedback,
                              const QList<QPair<qulonglong, QString>> &scores);
    QString closeGroupReview(const QString &groupName, quint32 reviewID);
    QString deleteGroupReview(const QString &groupName, quint32 reviewID);

    // ---- channels (session/ops/ChannelOps.cpp) ----
    // Each returns the stanza id, or empty when not connected (no signal follows) or when
    // the first write failed (the engine still resends). Searches, subscribe and
    // unsubscribe wait 10 s, the article pages 30 s; 3 tries each. `exact` asks for an
    // equal name or id, else one that contains the key. Article pages start at `index`
    // (from 1) and hold at most `len` articles.
    QString searchChannelByKey(const QString &key, bool exact);
    QString searchChannelFromCard(const QString &channelId);
    QString subscribeChannel(const QString &channelName);
    QString unsubscribeChannel(const QString &channelName);
    QString queryChannelArticleHistory(const QString &channelName, quint64 index, quint64 len);
    QString queryChannelTopArticle(quint64 index, quint64 len);

    // ---- bots (session/ops/BotOps.cpp) ----
    // As the channel searches and subscriptions, each waiting 30 s, 3 tries.
    QString searchBotByKey(const QString &key, bool exact);
    QString searchBotFromCard(const QString &botId);
    QString subscribeBot(const QString &botName);
    QString unsubscribeBot(const QString &botName);

    // ---- version-coded synchronisation (session/sync/VersionSync.cpp) ----
    // The server answers with what changed since the versions the client holds; each
    // request returns whether the engine took it (false, logged, when no request could be
    // built). The single-section requests take the version to send; all 64 bits set
    // (-1) stands for the stored one. The group name is not part of the request: it
    // always covers every group.
    bool allSyncWithVersion();
    bool syncPublicInfoWithVersion(quint64 version);
    bool syncPrivateInfoWithVersion(quint64 version);
    bool syncPondraInfoWithVersion(quint64 version);
    bool syncFriendInfoWithVersion(quint64 version);
    bool syncGroupInfoWithVersion(const QString &groupName, quint64 version);
    bool syncChannelInfoWithVersion(quint64 version);
    bool syncGlobalParamWithVersion(quint64 version);
    // Every stored version of the own account back to 0 (the next requests ask for whole
    // sections), saved.
    void resetSyncVersion();
    // Logout: the own account's versions leave memory.
    void releaseSyncVersion();

    // ---- synchronised sections (session/sync/SyncSections.cpp) ----
    // Each applies what its section lists to the peer registry, the own settings or the
    // server configuration; false only for a null section.
    bool onFriendsInfoSync(const wire::FriendsSyncResponse *section);
    bool onGroupsInfoSync(const wire::MucRoomSyncResponse *section);
    bool onPublicInfoSync(const wire::UserPublicSyncResponse *section);
    bool onPrivateInfoSync(const wire::UserPrivateSyncResponse *section);
    bool onCustomerServerSync(const wire::OrvoPondraSyncResponse *section);
    bool onChannelInfoSync(const wire::ChannelsSyncResponse *section);
    bool onGlobalParamSync(const wire::GlobalParamsSyncResponse *section);
    // Tells the listeners which of the own account's receipt switches and public switch a
    // change of its settings turned, from `before` to the cached settings now.
    void announceSwitchChanges(const UserSettings &before);

    // ---- bot information synchronisation (session/sync/BotSync.cpp) ----
    // Sends the subscribed bots held in memory with their versions (none while the stored
    // versions are of an older format); the answer comes as fetchAllBotInfoResult.
    void fetchAllBotInfo();
    // ---- cloud-folder categories (session/ops/CloudCategoryOps.cpp) ----
    // Each waits 10 s, 3 tries, without a connection check, and returns the request id,
    // or empty when the first write failed (the engine still resends, so the signal comes
    // all the same). `fromID` is the category the messages leave, -1 for a chat: it is not
    // sent, only reported back. Only the positive sequence numbers are sent.
    QString createOrvoCloudCategory(const QString &name, unsigned long long parentId);
    QString queryOrvoCloudCategory();
    QString deleteOrvoCloudCategory(unsigned long long id);
    QString modifyOrvoCloudCategoryName(unsigned long long id, const QString &name);
    QString setOrvoCloudCategoryMsg(unsigned long long id, const QVector<int> &seqNos,
                                    long long fromID);
    QString queryOrvoCloudCategoryMsg(unsigned long long id, unsigned long long index,
                                      unsigned long long len);

    // ---- session file queries (session/ops/SessionFileOps.cpp) ----
    // A page of a chat's file messages, 60 s, 3 tries, without a connection check; true
    // when the first write succeeded. A user chat is asked by content type, any other
    // chat newest first; querySingleFile asks any chat largest first. The filter is sent
    // only for a user chat; it always comes back with the page.
    bool querySessionFile(const QString &peer, unsigned int type, unsigned long long index,
                          unsigned long long length, const QString &filter);
    bool querySingleFile(const QString &peer, unsigned long long index, unsigned long long length,
                         const QString &filter);
    // ---- message pulls and status queries (session/traffic/MessagePulls.cpp,
    // session/traffic/StatusQueries.cpp) ----
    // Pulls `length` messages of the peer's session from `start` (negative: backwards);
    // without the peer's key bundle the pull waits for it and this returns true.
    bool requestChatMsg(const QString &peer, quint64 start, qint64 length);
    // Sends the pull of missing messages (120 s, 3 tries); true when the engine took it.
    bool execRequestChatMsg(const QString &sessionId, quint64 start, qint64 length);
    // Older history before the message `seq` (the oldest shown), at most `count`; one pull
    // per peer at a time. `seq` 0 (the chat shows nothing numbered): from where this
    // sign-in's pulls found nothing stored, if they did. True when the pull was sent,
    // scheduled or queued.
    bool fetchSessionOldHistoryMsg(const QString &peer, int seq, int count);
    // Schedules the older-history pull 500 ms later (`atOnce`: from the event loop's next
    // turn); false for an empty session or length 0.
    bool execFetchSessionOldHistoryMsg(const QString &sessionId, int start, int length,
                                       bool atOnce = false);
    // An older-history answer of the peer was read and stored nothing; `lowest` is the lowest
    // number its entries carry (0: it held none). The pull goes on below the page at once,
    // with twice the count (400 at most), while the chat has older entries; else it ends.
    // The page is not asked again in this sign-in. Manager's thread.
    void olderPageStoredNothing(const QString &peer, quint64 lowest);
    // A pull back from a chat's newest entry left the chat holding nothing numbered, and
    // nothing was found stored from `from` up (`back` the pull's length): the page below goes
    // out (20 entries below the newest alone, else twice the last, 400 at most), not past the
    // chat's first number nor, past the first page, far below the session list's last number.
    // False when none goes. Manager's thread.
    bool pullBelowEmptyNewest(const QString &peer, int from, qint64 back);
    // The pulls below a chat's newest entry ended storing nothing: the chat's row is told
    // (chatHeldEmpty) with the newest entry's time, once. Manager's thread.
    void newestPullsStoredNothing(const QString &peer);
    // A copy the chat held under the service's number `seqNo` was put aside: when the session
    // list counted it among the unread, held, that count now stands for nothing held, and
    // lowers the chat's count as a refused entry does. Manager's thread.
    void discountPutAside(const QString &chat, int seqNo);
    // Asks the server state of the own messages between the two uids (10 s, 6 tries).
    bool requestChatMsgStatus(Xmpp::Peer *peer, const QString &olderUid, const QString &newerUid);
    // Which members read a group message; the IQ id, empty when nothing was sent.
    QString fetchGroupMessageStatus(const QString &groupName, const QString &messageId);

    // ---- receiving chat messages (session/traffic/ReceiveRoad.cpp,
    // session/traffic/ServerStatus.cpp) ----
    // The message handling of older history reports to the manager through this sink (not
    // owned by the caller; lives as long as the manager).
    PulledHistorySink *pulledHistorySink() const;
    // ---- receipts, remote destroy and call control (session/traffic/Receipts.cpp,
    // RemoteDestroy.cpp, CallControl.cpp, LogReport.cpp) ----
    // Every control message goes to the message manager with 10 s and 6 tries. The QString
    // operations return the unique id of what they sent (the IQ id for the video invite),
    // empty when nothing was sent or the first write failed; the bool ones false only for a
    // failed write (and the call operations when not connected). The handler, possibly
    // empty, hears (result, peer, uid) once per uid when the delivery ends, and (0, peer,
    // uid) at once for the items the bulk reads answer themselves (burn-after-read, voice,
    // video and file messages, which are never read-receipted in bulk). Uids the message
    // registry does not hold are not receipted. Ids and uids are logged, never contents.
    QString singleMessageRead(const QString &uid, Xmpp::XmppResultHandlerPtr handler);
    QString userMessageRead(const QString &peer, const QString &uid,
                            Xmpp::XmppResultHandlerPtr handler);
    QString groupMessagesRead(const QString &group, const QStringList &uids,
                              Xmpp::XmppResultHandlerPtr handler, bool force);
    // Also called from the pulled-history thread: the receipt is then carried over to the
    // manager's thread (the settings cache and the registry lookup belong to it) and the
    // call returns an empty id.
    QString userMessageRecv(const QString &peer, const QString &uid,
                            Xmpp::XmppResultHandlerPtr handler);
    void userMessagesRead(const QString &peer, const QStringList &uids,
                          Xmpp::XmppResultHandlerPtr handler);
    QString userMessageBurnt(const QString &peer, const QString &uid,
                             Xmpp::XmppResultHandlerPtr handler);
    QString groupMessagesBurnt(const QString &group, const QStringList &uids,
                               Xmpp::XmppResultHandlerPtr handler);
    // Confirm a remote destroy the dispatch carried out; `receivedId` is the stanza id of
    // the command, `sender` the member who destroyed a whole room's history.
    bool messageDestroyed(const QString &peer, const QStringList &uids, const QString &receivedId);
    bool peerDestroyed(const QString &peer, const QString &sender, const QString &receivedId);
    // A peer's destroy kept for the account while it was away: the held messages it names
    // (none named: those of `who` up to `time`) that are still unread here are marked read
    // before the views hear of their going. The session list of this sign-in, made after the
    // destroy, left them out of its count, so their going lowers nothing (ReceiveRoad.cpp).
    void leaveKeptDestroyUncounted(const QString &peer, const QStringList &uids, const QString &who,
                                   quint64 time);
    // No uid: the whole conversation (a user) or the whole room history (a group).
    // Channels and bots: nothing sent, true. For a user the ids (wire uids or the keys the
    // messages are kept under) go out as wire uids, and the own messages asked for, the whole
    // conversation's at this moment, are marked as awaiting the peer's receipt
    // (Message::remoteDestroyAsked) once the request went out; the whole conversation's by one
    // record with the user, never by walking its messages.
    bool remoteDestroyMessages(const QString &peer, const QStringList &uids);
    // Clean File in a group, the owner's and the managers': a destroy of the group's file
    // messages named (any member's) on every member's devices. False when it could not be
    // written; else groupFilesCleaned tells how the service answered, and once it took it
    // the files go from here too (remoteDestroyReceived). An answer after the time-out was
    // told is told as well, as a second groupFilesCleaned.
    bool cleanGroupFiles(const QString &group, const QStringList &uids);
    // Marks the own messages of the chat with the user `peer` as asked to be destroyed as a
    // whole: those stamped no later than the chat's newest message now, by one record with
    // the user (the chat's messages are not walked). Nothing for a chat that holds none.
    static void markWholeChatDestroyAsked(const QString &peer);
    // Callees are maps whose "name" is a user name; the own name is skipped and the walk
    // stops at the first failed write (messages already sent stay sent).
    bool voipCall(const QString &callId, const QString &caller, const QString &subject,
                  const QList<QVariant> &callees, bool video, bool conference);
    bool voipCallDuringVideo(const QString &callId, const QString &caller, const QString &subject,
                             const QList<QVariant> &callees, const QList<QVariant> &invitees,
                             bool video, bool conference);
    // The second text is accepted and not used.
    bool voipKick(const QString &callId, const QString &unused, const QString &peer,
                  const QString &caller, const QList<QVariant> &callees);
    bool voipAudioCtrl(const QString &callId, const QString &unused, const QString &peer,
                       const QString &caller, const QList<QVariant> &callees, bool on);
    bool voipVideoCtrl(const QString &callId, const QString &unused, const QString &peer,
                       const QString &caller, const QList<QVariant> &callees, bool on);
    // The group video invitation IQ (10 s, 6 tries, answer not read).
    QString voipVideoInviteRequest(const QString &callId, const QString &subject,
                                   const QStringList &members, const QStringList &pushList);
    bool addMsgToAttention(const QString &group, const QString &uid);
    // Tells the application server (verified HTTPS, values percent-encoded) that the
    // collected logs are uploaded; the reply is not read. Always true.
    bool logsCollectionReport(const QString &collectId, const QString &logUrl);
    // ---- changed-session synchronisation (session/traffic/SessionListSync.cpp) ----
    // The bootstrap's step after the key check: tells the server what is held of every chat
    // (the own chat always) and applies the sessions added, changed and deleted since; a
    // successful answer ends the bootstrap (state 9, online, the groups). True when the
    // engine accepted the request.
    bool fetchSessions();

    // ---- group attention and pinned messages (session/traffic/GroupAttention.cpp) ----
    // Each returns the request id; empty when not connected, without an own name, for an
    // empty group, or when the first write failed. A marking or a confirmation takes effect
    // when the server's push arrives; their replies are not read. The pages count back
    // from seqNo.
    QString groupAttentionMsgSet(const QString &group, quint64 seqNo, bool isAttention);
    QString fetchGroupAttentionMsgs(const QString &group, int seqNo, int count);
    QString confirmGroupTopMsgs(const QString &group, const QList<quint64> &seqNos);
    QString fetchGroupTopMsgs(const QString &group, int seqNo, int count);

signals:
    // ---- cloud capacity and upload tokens ----
    // `info` is the request id on success, else the text for the user; `peer` is empty
    // when the answer names no peer.
    void sessionOrvoCloudCapacityUpdate(bool ok, QString peer, QString info);
    void getSeaweedChunksUploadTokenSucc(QString id, QString publicUrl, QString fid,
                                         unsigned long long chunkSize, QStringList chunkFids);
    void getSeaweedChunksUploadTokenFailed(QString id, int code, QString info);

    // ---- session deletion and unread clearing ----
    void deleteSessionReceived(QString peer);
    void deleteLocalMsgReceived(QString peer, QStringList uids);
    void cleanSessionUnreadReceived(QString peer);
    // The server refused, or never answered, a delete of the chat with `peer` (the whole
    // session) or of some of its messages: they are gone here only and stay on the server
    // and the account's other devices. `info` is the text for the user.
    void deleteSessionFailed(QString peer, QString info);
    void deleteSessionMsgsFailed(QString peer, QString info);

    // ---- key-bundle gating ----
    void friendBundleQueried(bool result, QString friendName);
    void mucroomBundleQueried(bool result, QString mucroomName);
    // The outcome other subsystems listen to: queued work ran (true) or was dropped.
    void peerBundleKeyQueried(bool result, QString peername);

    // ---- account and group operations ----
    void velskOperateReceived(Xmpp::XmppResult result, QString id, int operation, QString text);
    void changePasswordResult(bool ok, QString text);
    void setUserAliasResult(bool ok, QString user, QString alias);
    // The end of setPushState: the peer's name and the state asked for; false on a refusal
    // or when no answer came.
    void setPushStateResult(bool ok, QString peer, bool on);
    void groupApplicationRecordsFetched();
    // Found groups are owned by the shared pointers; users belong to the peer registry.
    void usersSearched(QString id, Xmpp::XmppResult result, QVector<Xmpp::Peer *> users);
    void groupsSearched(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs peers);
    void groupsSearchedForCardMsg(QString name, Xmpp::XmppResult result, Xmpp::PeerRefs groups,
                                  bool found);
    void groupCreated(QString id, Xmpp::XmppResult result, QString info);
    void peersGroupOrvoIdSearchableChanged(bool on);
    void peersGroupPublicSwitchChanged(bool on);
    void peersRemoteDestorySwitchChanged(bool on);

    // ---- property switches ----
    // The server's return code (0 success) and its description.
    void setOrvoIDResult(int code, QString text);
    void setGroupOrvoIDResult(int code, QString text);

    // ---- public directory (session/ops/DirectoryOps.cpp) ----
    // The users of a page and of a department query exist only while the signal is
    // delivered: receivers copy what they keep. Groups belong to the peer registry; the
    // users of the public search are owned by the shared pointers.
    void publicUserQueryReceived(QString id, QVector<Xmpp::Peer *> *users, quint64 totalCount,
                                 QString filter);
    void publicGroupQueryReceived(QString id, QVector<Xmpp::Peer *> *groups, quint64 totalCount,
                                  QString filter);
    void queryDepartmentPublicUserResult(bool ok, quint64 departmentId,
                                         const QVector<Xmpp::User *> &users, quint64 totalCount,
                                         QString filter, QString info);
    void publicUsersSearchReceived(QString id, Xmpp::XmppResult result, Xmpp::PeerRefs users);
    // A failed page of public users (also one asked with a filter) or of a department, by
    // the id its request returned, so a waiting view can stop waiting.
    void directoryQueryFailed(QString id);
    void publicGroupsSearchReceived(QString id, Xmpp::XmppResult result,
                                    QVector<Xmpp::Peer *> groups);

    // ---- group polls and reviews (session/ops/PollOps.cpp, session/ops/ReviewOps.cpp) ----
    // `flag` is true on success, `info` empty then and the user text of the failure
    // otherwise; group name and poll or review id are those of the request. The records
    // (`vinfo` a wire::MucVoteInfo, `rinfo` a wire::MucReviewInfo, the lists and their
    // entries) are copies freed as soon as the signal returns: connect directly, copy what
    // is kept, delete nothing. They are null on failure; a successful list is never null.
    void queryGroupVoteResult(bool flag, Xmpp::PeerName groupName, void *vinfo, QString info);
    void queryGroupVoteListResult(bool flag, Xmpp::PeerName groupName,
                                  QList<wire::MucVoteInfo *> *list, QString info);
    // errorCode: 0, -1 failed, -2 timed out, else the server's return_code.
    void submitGroupVoteResult(bool flag, Xmpp::PeerName groupName, qulonglong voteID, QString info,
                               int errorCode);
    void closeGroupVoteResult(bool flag, Xmpp::PeerName groupName, qulonglong voteID, QString info);
    void deleteGroupVoteResult(bool flag, Xmpp::PeerName groupName, qulonglong voteID,
                               QString info);
    // createID is the id createGroupReview returned; reviewID the new review's id (0 when
    // the answer holds none), all 64 bits set on failure.
    void createReviewResult(bool flag, Xmpp::PeerName groupName, QString createID,
                            qulonglong reviewID, QString info);
    void queryGroupReviewListResult(bool flag, Xmpp::PeerName groupName,
                                    QList<wire::MucReviewInfo *> *list, QString info);
    void queryGroupReviewResult(bool flag, Xmpp::PeerName groupName, void *rinfo, QString info);
    void submitGroupReviewResult(bool flag, Xmpp::PeerName groupName, qulonglong reviewID,
                                 QString info, int errorCode);
    void closeGroupReviewResult(bool flag, Xmpp::PeerName groupName, qulonglong reviewID,
                                QString info);
    void deleteGroupReviewResult(bool flag, Xmpp::PeerName groupName, qulonglong reviewID,
                                 QString info);

    // ---- channels and bots (session/ops/ChannelOps.cpp, session/ops/BotOps.cpp) ----
    // Error codes: 0 accepted (info empty), -1 failed, -2 no answer (info the user text),
    // else the server's return_code with its description. `id` is the id the request
    // returned; found peers are in the registry (announced before this signal), listed by
    // name in the answer's order. Article texts are compact JSON: one array of one article
    // per string in `articleContent`, one array of all in `articlesJson`.
    void searchChannelResult(QString id, QString key, QStringList resultIDs, int errorcode,
                             QString info);
    void subscribeChannelResult(QString channelName, int errorCode, QString info);
    void unsubscribeChannelResult(QString channelName, int errorCode, QString info);
    void queryChannelArticleHistoryResult(QString id, QString channelName,
                                          QStringList articleContent, quint64 total, int errorcode,
                                          QString info);
    void queryChannelTopArticleResult(QString id, QString articlesJson, quint64 total,
                                      int errorcode, QString info);
    void searchBotResult(QString id, QString key, QStringList resultIDs, int errorcode,
                         QString info);
    void subscribeBotResult(QString botName, int errorCode, QString info);
    void unsubscribeBotResult(QString botName, int errorCode, QString info);

    // ---- own profile, workspace and polls (session/ops/ProfileOps.cpp,
    // session/ops/WorkspaceOps.cpp, session/ops/PollOps.cpp) ----
    // info: the request id on success, else the text shown for the failure.
    void setDepartmentIDResult(bool ok, unsigned long long departmentId, QString info);
    void setDepartmentGroupResult(bool ok, QString group, QString info);
    // content: the reply's Base64 text as it came; the listener decodes it.
    void requestWorkspaceReceived(QString id, QByteArray content);
    void requestWorkspaceFailed(QString id);
    // voteId: the new poll on success, all 64 bits set on failure.
    void createVoteResult(bool ok, QString group, QString id, unsigned long long voteId,
                          QString info);

    // ---- connection and login ----
    void xmppOnline();
    void orvoConnectStateChanged();
    void upgradingDB();
    void upgradedDB();
    void sslFatalError();
    void serverDiscoverFailed();
    void serverDiscoverSucceed();
    void connectionChanged();
    void loginSucceed();
    void reloginSucceed();
    void loginFailed(XmppAuthFailCode failCode, QString description);
    void loginFailed(XmppAuthFailCode failCode);
    void logoutSucceed();
    void desktopLoginRequest(int returnCode, QString sessionID);
    void xmppStreamError(XmppStreamError errorCode, QString errroInfo);
    void queryMyKeyBundleFiled(QString errorInfo);
    void verifyPasscodeWhenFirstLogin();

    // ---- server parameters ----
    void serverParamAutoAddFriendChange(bool value);
    void serverForbiddenEditUserBasicinfoChange(bool value);
    void serverSupportGroupWaterMarkChange(bool value);
    void serverSupportWorkspaceChange(bool value);

    // ---- requests and memberships ----
    void userSubscribedReqeust();
    void groupJoinReqeust();
    void userAndGroupInform();
    void groupDestroyed();

    // ---- peers (the peer registry emits most of them) ----
    void newPeerAdded(QString name);
    void peersLoaded();
    void peersUserAdded(Xmpp::User *user);
    void peersUserUpdated(Xmpp::User *user);
    void peersPeerRemoved(Xmpp::Peer *peer);
    void peersContactsUpdated();
    void peersGroupAdded(Xmpp::Group *group);
    void peersGroupsUpdated();
    void peersGroupUpdated(Xmpp::Group *group);
    void peersGroupMembersRemoved(Xmpp::Peer *group, QStringList members);
    void peersContactsFetched();
    void peersGroupsFetched();
    void peersSubscribedChannelsUpdated();
    void peersSubscribedChannelsAdded(QString channel);
    void peersSubscribedChannelsRemoved(QString channel);
    void peersChannelsAdded(QString channel);
    void peersChannelsUpdated(QString channel);
    void peersChannelsRemoved(QString channel);
    void peersSubscribedBotsUpdated();
    void peersSubscribedBotsAdded(QString bot);
    void peersSubscribedBotsRemoved(QString bot);
    void peersBotsAdded(QString bot);
    void peersBotsUpdated(QString bot);
    void peersBotsRemoved(QString bot);
    void peersSelfUpdated();
    void peersSelfOrvoChanged();
    // The own account's public switch changed its value (as the receipt switches above).
    void peersPublicSwitchChanged(bool on);

    // ---- messages ----
    void newMessageReceived(Xmpp::Message *message);
    void deleteAllDialog();
    // The chat's row in the chat list changed: its unread count went up with a received
    // message, or was set by the server (cleared elsewhere, or by the changed sessions).
    void updateDialog(QString peerName);
    // A message's item is to leave the views. Declared for them; nothing emits it yet (the
    // removals are announced by deleteLocalMsgReceived and remoteDestroyReceived).
    void destroyMsgItem(QString peerName, QString uid);

    // ---- version-coded synchronisation ----
    // The answer to a request of all sections has been applied.
    void allSyncFetched();
    // A synchronisation applied the friends section (the contacts) or the groups section.
    void contactsFetched();
    void groupsFetched();
    // Older history of a group arrived. Declared for the views that follow it; nothing emits
    // it yet: older history of every chat is announced by historyMsgPulled.
    void groupHistoryFetched(QString groupName);
    // A switch of the own account changed its value, by a synchronisation of the private
    // section or by a push of the private settings: whether delivery and read receipts are
    // sent, whether burn receipts are sent, whether receipt labels are shown.
    void readReceiveReceiptsSwitchChanged(bool on);
    void burnReceiptsSwitchChanged(bool on);
    void receiptsShowSwitchChanged(bool on);
    // ---- bot information synchronisation ----
    // code 0 success, -1 failure, -2 time-out, else the server's return_code; information
    // empty on success, else the text for the user.
    void fetchAllBotInfoResult(QString id, int code, QString information);
    // ---- cloud-folder categories (session/ops/CloudCategoryOps.cpp) ----
    // `info` is the request id on success, else the text for the user. Ids, sequence
    // numbers (as passed in) and source category are those of the request; fromID -1
    // comes back with all bits set. The category records and the page vector exist only
    // while the signal is delivered: connect directly, copy what is kept, free nothing.
    // The messages of a page belong to the message registry.
    void createOrvoCloudCategoryResult(bool ok, unsigned long long id, QString info);
    void queryOrvoCloudCategoryResult(bool ok, QVector<wire::TavokDirectory *> categories,
                                      QString info);
    void deleteOrvoCloudCategoryResult(bool ok, unsigned long long id, QString info);
    void modifyOrvoCloudCategoryResult(bool ok, unsigned long long id, QString info);
    void setOrvoCloudCategoryMsgResult(bool ok, unsigned long long id, QVector<int> seqNos,
                                       unsigned long long fromID, QString info);
    void queryOrvoCloudCategoryMsgResult(bool ok, unsigned long long id,
                                         QVector<Xmpp::Message *> &messages,
                                         unsigned long long totalCount, QString info);

    // ---- session file queries (session/ops/SessionFileOps.cpp) ----
    // Only on success. The vector exists only while the signal is delivered (connect
    // directly and copy it); its messages belong to the message registry. `total` is the
    // server's count (0 when it gave none), `filter` the request's.
    void sessionFileQueryReceived(QVector<Xmpp::Message *> *msgs, qulonglong total,
                                  QString filter = QString());
    void singleFileQueryReceived(QVector<Xmpp::Message *> *msgs, qulonglong total,
                                 QString filter = QString());
    // A page query that failed or went unanswered (every try spent), or whose reply was
    // unreadable or refused; `filter` is the request's.
    void sessionFileQueryFailed(QString filter);
    void singleFileQueryFailed(QString filter);
    // ---- message pulls and status queries ----
    // The read state of a group message; the lists hold only current members.
    void groupMessageStatusFetched(QString id, QString groupName, int burnType,
                                   QStringList unreadMembers, QStringList readMembers);
    // Older history of the peer was stored (emitted from the pulled-history thread's sink).
    void historyMsgPulled(Xmpp::Peer *peer);
    // The newest entry of a chat with history on the service stored nothing (refused, or an
    // event that tells no tip) and the chat holds nothing numbered: it keeps a row in the
    // chat list at the entry's time on the service (ms; 0: not told), and scrolls its history
    // from the service once opened.
    void chatHeldEmpty(QString peer, qulonglong time);

    // ---- receiving chat messages ----
    // A message that arrived live (no pulled status waited for it) was stored.
    void onlineNewMessageReceived(Xmpp::Message *message);
    void receiveAttentionMsg(Xmpp::PeerName name);
    void receiveAtMsg(Xmpp::PeerName name);
    void receiveReplayMsg(Xmpp::PeerName name);
    // Another sender's later copy of a uid in `chat`, kept under `key`, was put aside for
    // the earlier message of that uid, which takes the key: the views drop the copy (the
    // item of that key from `sender`) before the earlier message comes.
    void copyPutAside(Xmpp::PeerName chat, QString key, QString sender);
    // A tip an earlier version kept under a message's uid (or the chat's key of it) was moved
    // aside for the message of that uid: the registry keeps it under `to` now (empty: it went
    // as a copy goes), in its place in `chat`, and `from` may already name the message. The
    // views drop what they show of `from` in `chat` and show the tip as `to`, before the
    // message comes.
    void tipMovedAside(Xmpp::PeerName chat, QString from, QString to);
    // Server states applied to a stored message raise the receipt signals below (the chat
    // and the message's unique id), as received receipts do.
    // ---- received control and system messages (session/traffic/ControlSink.cpp) ----
    // What the message manager's dispatch reports, on the user-interface thread; the
    // receipt signals also come from server states applied to stored messages.
    void recvReceiptReceived(QString peer, QString messageId);
    void readReceiptReceived(QString peer, QString messageId);
    void burnReceiptReceived(QString peer, QStringList messageIds);
    void groupSomeoneReadReceiptReceived(QString group, QString messageId);
    void groupAllReadReceiptReceived(QString group, QString messageId);
    void groupSomeoneBurntReceiptReceived(QString group, QString messageId);
    void groupAllBurntReceiptReceived(QString group, QString messageId);
    void remoteDestroyReceived(QString peer, QStringList messageIds);
    void peerRemoteDestroyReceived(QString peer, QString who, quint64 time);
    // The answer to cleanGroupFiles: XmppResultSuccess once the service took it, else the
    // failure (with the service's own words on a refusal) or the time-out; after a time-out,
    // the service's late answer (taken or refused) once more.
    void groupFilesCleaned(QString group, QStringList uids, int result, QString why);
    void incomingVoipCall(QString peer, QString callId, QString subject, QString caller,
                          QList<QVariant> callees, bool video, bool conference);
    void incomingVoipKick(QString peer, QString callId, QString caller, QList<QVariant> callees);
    void incomingVoipAudioCtrl(QString peer, QString callId, QString caller,
                               QList<QVariant> callees, bool flag);
    void incomingVoipVideoCtrl(QString peer, QString callId, QString caller,
                               QList<QVariant> callees, bool flag);
    void translateAttention(QString from, QString body);
    void logsCollectionCmdReceived(QString collectId, QString startTime, QString endTime);
    // ---- changed-session synchronisation ----
    void peerUnreadUpdate(QString peer);
    void deleteDialog(QString peerName);

    // ---- group attention and pinned messages ----
    // The server's pushes (the numbers as it sent them); the manager applies them itself.
    void groupAttentionMsgsSetByPresence(QString groupname, QList<quint64> seqnos,
                                         bool isAttention);
    void groupTopMsgsConfrimByPresence(QString groupname, QList<quint64> seqnos);
    void msgAttentionChanged(QString groupname, QString uuid);
    void groupTopConfirmed(QString groupname);
    // The page's messages are in the registry; allDownloaded when the server gave fewer
    // entries than asked (unreadable ones count).
    void getGroupAttentionMsgsReceived(QString id, QString peer, QStringList uids,
                                       bool attentionMsgsAllDownloaded);
    void getGroupAttentionMsgsFailed(QString id);
    // content: the reply's Base64 text as it came; the pinned-message manager decodes it.
    void getGroupTopMsgsReceived(QString id, QByteArray content);
    void getGroupTopMsgsFailed(QString id);

public slots:
    // Connected to the client; they do nothing.
    void onXmppPresenceReceived();
    void onXmppIqReceived();

    // Bootstrap.
    void onXmppConnected();
    void onQueryMyKeyBundleResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onDBUpgradeFinish();
    void onRosterReceived();
    void onRosterAdded(const QString &bareJid);
    void onRosterRemoved(const QString &bareJid);
    void onPresenceChanged(const QString &bareJid, const QString &resource);

    // Connection errors.
    void onXmppDisconnected();
    void onXmppError(JxClient::Error error, const QDomElement &element);
    void onSaslError(const QByteArray &text);
    void onSslErrors(const QList<QSslError> &errors);

    // Key-bundle gating: the outcome chain.
    void onFriendKeysQueried(bool result, const QString &name);
    void onMucroomKeysQueried(bool result, const QString &name);
    void onPeerBundleKeysQueried(bool result, const QString &peername);

    // Session pushes of the server (the presence manager calls them). Sequence numbers
    // keep their 64 bits; one beyond the local 32-bit range matches no message.
    void onDeleteSessionPresence(const QString &sessionId);
    void onDeleteSessionMsgsPresence(const QString &sessionId, const QVector<quint64> &seqNos);
    void onCleanSessionUnreadPresence(const QString &sessionId);
    void onDeleteAllMessage();

    // ---- own profile (session/ops/ProfileOps.cpp) ----
    // The answer to a settings get: the own account's settings take its map, are saved
    // and peersSelfUpdated is emitted; an answer without settings changes nothing.
    void onUserSettingsFetched(Xmpp::XmppResult result, JxStanza *stanza);

    // ---- version-coded synchronisation (session/sync/VersionSync.cpp) ----
    void onConfigSyncResult(Xmpp::XmppResult result, JxStanza *stanza);
    // Continues the bootstrap with the bot information.
    void onAllSyncFetched();
    // ---- bot information synchronisation (session/sync/BotSync.cpp) ----
    void onFetchAllBotInfo(Xmpp::XmppResult result, JxStanza *stanza);
    // Continues the bootstrap with checkKeys once the pending bot request is answered,
    // whatever its outcome.
    void onAllBotInfoFetched(QString id, int code, QString information);
    // ---- receiving chat messages (session/traffic/ServerStatus.cpp) ----
    // Applies a server state (0..8; anything else only marks the time) to a stored
    // message. Any thread: the signals reach their receivers on the manager's thread.
    void updateMsgStatusFromServer(int status, Xmpp::Message *message);

private slots:
    // Result handlers; the engine calls each once per request with the request IQ.
    // ---- group polls (session/ops/PollOps.cpp) ----
    void onQueryGroupVoteResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryGroupVoteListResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onSubmitGroupVoteResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onCloseGroupVoteResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onDeleteGroupVoteResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- group reviews (session/ops/ReviewOps.cpp) ----
    void onCreateReviewResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryGroupReviewListResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryGroupReviewResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onSubmitGroupReviewResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onCloseGroupReviewResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onDeleteGroupReviewResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- channels (session/ops/ChannelOps.cpp) ----
    void onSearchChannel(Xmpp::XmppResult result, JxStanza *stanza);
    void onSubscribeChannel(Xmpp::XmppResult result, JxStanza *stanza);
    void onUnsubscribeChannel(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryChannelArticleHistoryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryChannelTopArticleResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- bots (session/ops/BotOps.cpp) ----
    void onSearchBot(Xmpp::XmppResult result, JxStanza *stanza);
    void onSubscribeBot(Xmpp::XmppResult result, JxStanza *stanza);
    void onUnsubscribeBot(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- message pulls and status queries (session/traffic/MessagePulls.cpp,
    // session/traffic/StatusQueries.cpp) ----
    void onRequestChatMsgResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onRequestChatStatusMsgResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupMessageStatusFetched(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- receiving chat messages (session/traffic/ReceiveRoad.cpp) ----
    void onXmppMessageReceived(Xmpp::ChatMessage *message);
    // Stores and announces a message whose chat has its key bundle. `madeHere`: the object
    // was made for this delivery (not the registry's), so a refusal erases and frees it.
    // `written`: the open batch that gathered the message's properties, committed with its
    // link into the chat (one database write for the message); null to open one here.
    // `pulledStatus`: the state a pull brought with the message's stanza, -1 for a live one.
    void execReceiveChatMsg(Xmpp::Message *message, bool madeHere = false,
                            Local::DB::MessageWriteBatch *written = nullptr, int pulledStatus = -1);

    // ---- cloud-folder categories (session/ops/CloudCategoryOps.cpp) ----
    void onCreateOrvoCloudCategoryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryOrvoCloudCategoryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onDeleteOrvoCloudCategoryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onModifyOrvoCloudCategoryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onSetOrvoCloudCategoryMsgResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryOrvoCloudCategoryMsgResult(Xmpp::XmppResult result, JxStanza *stanza);

    // ---- session file queries (session/ops/SessionFileOps.cpp) ----
    void onQuerySingleSessionFile(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryGroupSessionFile(Xmpp::XmppResult result, JxStanza *stanza);
    void onQuerySingleFileResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- group attention and pinned messages (session/traffic/GroupAttention.cpp) ----
    // Pushed numbers beyond the 32-bit local range name no local message.
    void onGroupAttentionMsgsSet(const QString &groupname, const QList<quint64> &seqnos,
                                 bool isAttention);
    void onGroupTopMsgsConfrim(const QString &groupname, const QList<quint64> &seqnos);

private:
    // ---- cloud capacity and upload tokens (session/ops/CloudCapacityOps.cpp) ----
    QString sendCapacityQuery(const QString &sessionId);
    void onQueryOrvoCloudCapacityResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onRequestUploadtokenResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onRequestSeaweedUploadToken(Xmpp::XmppResult result, JxStanza *stanza);

    // ---- session deletion and unread clearing (session/traffic/SessionDeletion.cpp) ----
    void onDeleteSessionResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onDeleteSessionMsgsResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onCleanSessionUnreadResult(Xmpp::XmppResult result, JxStanza *stanza);
    // Hands the presence manager's session pushes to the slots above.
    void installSessionPushes();

    // ---- key-bundle gating (session/traffic/KeyBundleGate.cpp) ----
    void connectKeyBundleSignals();
    void onQueryFriendKeyBundleResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryMucroomBundleResult(Xmpp::XmppResult result, JxStanza *stanza);
    // The end of one query: the success; or after a failure the next attempt while they
    // last (counts 0 to 6), then the failure, once.
    void finishPeerKeyBundle(bool group, int times, const QString &name, bool done);
    KeyBundleWaits m_keyBundleWaits;
    QDateTime m_sessionFetchTime;

    static quint32 optionFor(const QString &host);
    void finishOwnKeyBundle(int times, bool ok);
    // Result handlers of the operations.
    void onAllGroupsJoined(Xmpp::XmppResult result, JxStanza *stanza);
    void onVelskOperateResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onChangedPwd(Xmpp::XmppResult result, JxStanza *stanza);
    void onSetUserAlias(Xmpp::XmppResult result, JxStanza *stanza);
    void onSetPushState(Xmpp::XmppResult result, JxStanza *stanza);
    void onUsersSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsSearchedForCardMsg(Xmpp::XmppResult result, JxStanza *stanza);
    void onPeersSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupApplicationRecordsFetched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsCreateResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupOrvoIdSearchableChanged(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupPublicSwitchChanged(Xmpp::XmppResult result, JxStanza *stanza);
    void onRemoteDestroySwitchChanged(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- property switches (session/ops/PropertySwitchOps.cpp) ----
    void onSetOrvoID(Xmpp::XmppResult result, JxStanza *stanza);
    void onSetGroupOrvoID(Xmpp::XmppResult result, JxStanza *stanza);
    void onLastActivityResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- public directory (session/ops/DirectoryOps.cpp) ----
    void onPublicUserQueryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onPublicGroupQueryResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onQueryDepartmentPublicUserResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onPublicUsersSearchResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onPublicGroupsSearchResult(Xmpp::XmppResult result, JxStanza *stanza);
    // ---- group rooms (session/ops/AccountOps.cpp) ----
    // Ends the join-all chain: the pending pause and the request in flight are dropped.
    void stopJoinAllGroups();
    bool sendJoinAllGroups();

    // ---- own profile, workspace and polls (session/ops/ProfileOps.cpp,
    // session/ops/WorkspaceOps.cpp, session/ops/PollOps.cpp) ----
    void onSetDepartmentResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onSetDepartmentGroupResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onRequestWorkspaceResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onCreateVoteResult(Xmpp::XmppResult result, JxStanza *stanza);

    // ---- account data synchronisation (session/sync/VersionSync.cpp) ----
    // The bootstrap's links: allSyncFetched and fetchAllBotInfoResult to their slots.
    void connectSyncSignals();
    // ---- message pulls (session/traffic/MessagePulls.cpp) ----
    // An older-history pull of the peer ended without stored messages: another may start.
    void endOlderHistoryPull(const QString &peer);

    // ---- receiving chat messages (session/traffic/ReceiveRoad.cpp,
    // session/traffic/ServerStatus.cpp) ----
    // Connects the message manager's received messages and installs the older-history sink.
    void connectReceiveRoad();
    // Gives the registry's tip listener back as connectReceiveRoad found it.
    void disconnectReceiveRoad();
    // Runs `emission` on the manager's thread: at once there, else queued.
    void emitOnOwnThread(std::function<void()> emission);
    PulledHistorySink *m_pulledHistorySink = nullptr; // child QObject
    // The registry's listener of moved tips before this manager's, put back when it goes.
    std::function<void(const QString &, const QString &, const QString &)> m_previousTipMoved;
    // How often the same missing messages were asked for in this sign-in.
    MissingPulls m_missingPulls;
    // And the same page of older history: a page that brings nothing the chat can show (its
    // messages gone here, or refused) leaves the chat at its top, which asks for it again.
    MissingPulls m_olderPulls{false};
    // Where older history goes on below pages that stored nothing, in this sign-in.
    EmptyOlderPages m_emptyOlderPages;
    // The older-history page of each chat whose answer is being stored: its start and its
    // (negative) length, as the request named them.
    struct OlderPage {
        quint64 start = 0;
        qint64 length = 0;
    };
    QHash<QString, OlderPage> m_olderPagesAnswered;
    // fetchSessionOldHistoryMsg, the page sent at once or after the pause.
    bool startOlderPull(const QString &peer, int seq, int count, bool atOnce);
    // ---- receipts, remote destroy and call control (session/traffic/) ----
    // Hands the message manager's dispatch to the manager (ControlSink.cpp).
    void installControlSink();
    // ---- changed-session synchronisation (session/traffic/SessionListSync.cpp) ----
    void onFetchChangedSessionResult(Xmpp::XmppResult result, JxStanza *stanza);
    // The last number of each chat the session list of this sign-in counted the unread
    // messages up to: the list's count holds what of them could be read then, so a message
    // of such a number that arrives live afterwards (kept for the account while it was
    // away) is counted no second time, and one gone before the list lowers no count.
    QHash<QString, quint64> m_listedLast;
    bool listCounted(const QString &chat, int seq) const {
        return seq > 0 && quint64(seq) <= m_listedLast.value(chat, 0);
    }
    // A held message a pull finds gone (burnt, destroyed) that the list covers was gone when
    // the list counted, and was not counted here: it is marked read before its state is
    // applied, so that its going lowers no count (ReceiveRoad.cpp).
    void leaveListedGoneUncounted(int status, Message *message) const;
    // The live copies the list covers whose state no pull of this sign-in told yet, by
    // "<chat>\n<wire uid>": one destroyed before a pull tells it was most likely destroyed
    // while the account was away, which the list left out, and is marked read before the
    // views hear of its going, so that it lowers no count. A pull that finds it readable
    // takes it out (the list counted it).
    QSet<QString> m_listedUntold;
    void leaveUntoldUncounted(const QString &chat, const QStringList &uids);
    // What the session list counted of each chat at this sign-in, and what this sign-in's
    // pulls found of the entries it covers: the list counts the newest readable entries
    // from others, the service's reading of them, so an entry among those that the client
    // refused or dropped (nothing held under its number) lowers the count once. An entry
    // not seen yet counts as readable, so that no honest message is left uncounted.
    struct ListedUnread {
        quint64 last = 0;
        quint32 counted = 0;
        // The count as the list and the discounts left it: one found lower was read since,
        // and what the list counted is no longer there to lower.
        quint32 standing = 0;
        QMap<int, bool> counts; // number -> counted by the list (held, or refused)
        QSet<int> unheld;       // refused or dropped, counted by the list
        QSet<int> discounted;   // lowered the count already
        // The pull again of the entries the count can reach, asked at sign-in (start,
        // length; length 0: none), and the lowest number of those that go through the
        // receiving road when not held: the held history's span. Those below it (all of a
        // chat pulled afresh) are read for the count alone, and store nothing.
        quint64 recountStart = 0;
        qint64 recountLength = 0;
        quint64 recountRoadFrom = 0;
    };
    QHash<QString, ListedUnread> m_listedUnread;

public:
    // An entry of a pulled page, as the unread count of the session list is held to it.
    struct PulledEntry {
        int seq = 0;
        int status = 0;
        QString content; // the stanza kept
        // Read for the count alone: nothing of it goes through the receiving road.
        bool countOnly = false;
    };

private:
    void discountUnheldEntries(const QString &chat, const QList<PulledEntry> &entries);
    // At sign-in, a chat whose listed count is more than its held unread messages and the
    // gap can stand for has the entries the count can reach pulled again from its newest held
    // number `local` (those not held alone go through the receiving road), to be held to the
    // count; one whose pulls bring only its newest entry and the page before it (local 0:
    // pulled afresh) has the newest entries the count covers pulled for the count.
    void pullUnexplainedUnread(const QString &name, const Peer *peer, qint64 local, qint64 last,
                               quint64 first, quint32 unread);
    // ---- group attention and pinned messages (session/traffic/GroupAttention.cpp) ----
    void connectGroupAttentionSignals();
    bool canSendGroupAttention(const QString &group) const;
    void onGetGroupAttentionMsgsResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onGetGroupTopMsgsResult(Xmpp::XmppResult result, JxStanza *stanza);

    JxClient *m_client = nullptr; // owned
    quint32 m_orvoConnectState = OrvoConnectNone;
    QString m_accessToken;
    QString m_lastErrorText;
    XmppIqManager *m_iqManager = nullptr;             // owned by the client, as its extension
    XmppPresenceManager *m_presenceManager = nullptr; // likewise
    XmppMessageManager *m_messageManager = nullptr;   // likewise

    // Pending friend requests: user name -> the text that came with the request.
    QMap<QString, QString> m_userSubscriptions;
    // Applications to groups the own user decides on: group -> (applicant -> reason).
    QMap<QString, QMap<QString, QVariant>> m_groupApprovalRecords;
    // The own applications: group -> (own name -> reason).
    QMap<QString, QMap<QString, QVariant>> m_groupRequestingRecords;
    QMap<QString, int> m_groupRequestedCount;
    QMap<QString, QMap<QString, QString>> m_usersRequestToJoinGroup;
    // The join-all chain of this login: its pause and the id of the request in flight.
    RetryBackoff *m_joinAllRetry = nullptr; // child
    QString m_joinAllId;

    class Services;
    Services *m_services = nullptr;
    std::function<int()> m_stateSource;
};

// The user text of a failed (-1) or timed-out (-2) server request; any other code is an
// unknown error.
QString orvoErrorCodeToString(qint64 code);

// The one session manager, or null before it is created. The first manager constructed
// becomes it, until it is destroyed.
XmppManager *manager();
// True when the manager exists and its client is connected.
bool connected();

} // namespace Xmpp

Q_DECLARE_METATYPE(XmppAuthFailCode)
Q_DECLARE_METATYPE(XmppStreamError)
