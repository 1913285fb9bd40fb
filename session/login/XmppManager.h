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
#include "session/traffic/KeyBundleWaits.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QVariant>

#include <functional>

#include "xmpp/JxClient.h"

class JxStanza;
class QDateTime;
class QDomElement;
class QNetworkReply;

namespace wire {
class MucVoteInfo;
class MucReviewInfo;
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

// The credential given to tokenLogin; only a partner's single-sign-on token is handled.
enum XmppAuthType : int { XmppAuthTypePartnerToken = 1 };

class Group;
class Message;
class Peer;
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

    // ---- session layer start (session/login/sessionlayer.cpp) ----
    // Right after creation: the parts that need the finished manager (the synchronisation)
    // connect to its signals.
    void connectSubManagerSignals();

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
    // The notification push of a user or a group.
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
    // Up to 1000 users or groups whose names match; always the id.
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

    // ---- key-bundle gating ----
    void friendBundleQueried(bool result, QString friendName);
    void mucroomBundleQueried(bool result, QString mucroomName);
    // The outcome other subsystems listen to: queued work ran (true) or was dropped.
    void peerBundleKeyQueried(bool result, QString peername);

    // ---- account and group operations ----
    void velskOperateReceived(Xmpp::XmppResult result, QString id, int operation, QString text);
    void changePasswordResult(bool ok, QString text);
    void setUserAliasResult(bool ok, QString user, QString alias);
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

    // ---- messages ----
    void newMessageReceived(Xmpp::Message *message);
    void deleteAllDialog();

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
    void onUsersSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsSearchedForCardMsg(Xmpp::XmppResult result, JxStanza *stanza);
    void onPeersSearched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupApplicationRecordsFetched(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupsCreateResult(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupOrvoIdSearchableChanged(Xmpp::XmppResult result, JxStanza *stanza);
    void onGroupPublicSwitchChanged(Xmpp::XmppResult result, JxStanza *stanza);
    void onRemoteDestroySwitchChanged(Xmpp::XmppResult result, JxStanza *stanza);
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

    // ---- changed-session synchronisation (session/traffic/SessionListSync.cpp) ----
    void onFetchChangedSessionResult(Xmpp::XmppResult result, JxStanza *stanza);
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
