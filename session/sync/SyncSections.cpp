// The sections of the version-coded synchronisation applied: friends, groups with their
// members' public data, the own public profile and private settings, the assistant
// account, the subscribed channels and the server's global parameters. The caller keeps
// the lists whole and stores the versions; these only apply what a section lists.
//
// Where the registry holds no peer of a name, a temporary object is filled and handed to
// the registry, which copies it into its own object; a user's profile fills the object the
// registry then takes as its own.

#include "session/login/XmppManager.h"

#include "protocol/JidNames.h"
#include "protocol/payloadConfigSync.h"
#include "protocol/wire/configSync.pb.h"
#include "session/login/Server.h"
#include "session/login/sessionstate.h"
#include "session/peer/Channel.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/FriendsSection.h"
#include "session/sync/SecurityModeSwitch.h"
#include "session/sync/UserSettings.h"
#include "storage/localdb.h"

#include "core/logs.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <optional>

namespace Xmpp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

// The members a group's follow list names; not an array: none.
QStringList focusListFrom(const QString &json) {
    QStringList members;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray()) return members;
    for (const QJsonValue &value : doc.array()) members.append(value.toString());
    return members;
}

AppLockType appLockFrom(int wireLock, AppLockType current) {
    switch (wireLock) {
    case wire::DORSK_LOCK: return AppLockTypeDorsk;
    case wire::PATTERN_LOCK: return AppLockTypePattern;
    case wire::TOUCH_ID_LOCK: return AppLockTypeTouchID;
    case wire::CLOSE_LOCK: return AppLockTypeNone;
    default: return current;
    }
}

void securityModeOn() {
    if (SecurityModeSwitch *modeSwitch = securityModeSwitch()) modeSwitch->securityModeOper(true);
    else LOG_W(QStringLiteral("security mode switch not available: plain mode withdrawn"));
}

} // namespace

namespace {

using FriendEntry = protobuf::configSync::SyncAnswer::FriendEntry;

// A user's public profile applied to the registry's user of the name, or to a temporary one
// handed to the registry; a friend read ahead brings its key bundle encoded and digested.
void applyProfile(Peers *peers, const wire::UserPublicSyncResponse &entry,
                  const FriendEntry *prepared) {
    const QString name = text(entry.username());
    const auto parse = [&entry, prepared](User *user) {
        if (prepared) user->parse(&entry, prepared->bundleText, prepared->bundleDigest);
        else user->parse(&entry);
    };
    if (User *user = peers->user(name)) {
        parse(user);
        return;
    }
    // None of the name, stored or registered: the user filled here becomes the registry's
    // own, stored as it was filled (a temporary one merged into a new registry object would
    // be written twice, for each of ten thousand friends at a first sign-in).
    auto made = std::make_unique<User>(name);
    parse(made.get());
    peers->adoptUser(std::move(made), true);
}

void friendsNotStored() {
    LOG_W(QStringLiteral("friends were not all stored"));
    User::storedBundlesLost();
}

// The three passes over a friends section: `each(field, visit)` visits the entries of the
// added (2) or changed (3) friends in order, each with what was prepared of it or null;
// `removed` names the removed ones.
template <typename Entries>
void applyFriends(XmppManager *manager, Entries each, const QStringList &removed) {
    Peers *peers = peerData();
    // The friends' properties go to the account database a few hundred friends at a time,
    // in one write each, not one write per property.
    constexpr int kFriendsAWrite = 256;
    std::optional<Local::DB::AccountWriteBatch> batch(std::in_place);
    int gathered = 0;
    const auto written = [&batch, &gathered] {
        if (++gathered % kFriendsAWrite) return;
        if (!batch->commit()) friendsNotStored();
        batch.emplace();
    };
    each(2, [manager, peers, &written](const wire::UserPublicSyncResponse &entry,
                                       const FriendEntry *prepared) {
        const QString name = text(entry.username());
        peers->addContact(name, true);
        applyProfile(peers, entry, prepared);
        // Told also for a friend that was listed already: the profile may have changed.
        emit manager->peersUserAdded(peers->user(name));
        written();
    });
    each(3,
         [peers, &written](const wire::UserPublicSyncResponse &entry, const FriendEntry *prepared) {
             peers->addContact(text(entry.username()), true);
             applyProfile(peers, entry, prepared);
             written();
         });
    if (!batch->commit()) friendsNotStored();
    batch.reset();
    for (const QString &name : removed) peers->removeContact(name, true);
}

} // namespace

bool XmppManager::onFriendsInfoSync(const wire::FriendsSyncResponse *section) {
    if (!section) return false;
    QStringList removed;
    for (const std::string &name : section->deletefriends()) removed << text(name);
    applyFriends(
        this,
        [section](int field, const auto &visit) {
            for (const wire::UserPublicSyncResponse &entry :
                 field == 2 ? section->addfriends() : section->updatefriends())
                visit(entry, nullptr);
        },
        removed);
    return true;
}

void applyFriendsSection(XmppManager *manager, const protobuf::configSync::SyncAnswer &answer) {
    applyFriends(
        manager,
        [&answer](int field, const auto &visit) {
            // Parsed, encoded and digested on a thread of its own ahead of its use here.
            answer.forEachFriendAhead(
                field, &User::keyBundleDigestOf,
                [&visit](const FriendEntry &prepared) { visit(prepared.entry, &prepared); });
        },
        answer.removedFriends());
}

bool XmppManager::onPublicInfoSync(const wire::UserPublicSyncResponse *section) {
    if (!section) return false;
    applyProfile(peerData(), *section, nullptr);
    return true;
}

bool XmppManager::onGroupsInfoSync(const wire::MucRoomSyncResponse *section) {
    if (!section) return false;
    Peers *peers = peerData();
    // The registry joins a group only when the own user is among its members.
    const auto apply = [peers](const QString &name, const auto &info) {
        if (Group *group = peers->group(name)) {
            group->parse(info);
            peers->addGroup(group, true);
            return;
        }
        Group temporary(name);
        temporary.parse(info);
        peers->addGroup(&temporary, true);
    };
    // Members who are no friends: known users, stored, without telling anyone. First, so
    // that what the groups' signals start (a group's tips, its "joined" tip, its member
    // list) names them as it names friends.
    for (const wire::StrangerInfo &info : section->syncmucstrangers()) {
        const QString name = text(info.username());
        if (User *user = peers->user(name)) {
            user->parse(info);
            if (!user->autoSave()) {
                user->setAutoSave(true);
                user->save();
            }
            continue;
        }
        User temporary(name);
        temporary.parse(info);
        peers->addUser(&temporary, false);
    }
    for (const wire::MucRoomInfo &info : section->addmucrooms())
        apply(text(info.mucroommname()), info);
    for (const wire::MucRoomUpdateInfo &info : section->updatemucrooms())
        apply(text(info.mucroommname()), info);
    for (const std::string &name : section->deletemucrooms()) peers->removeGroup(text(name), true);
    return true;
}

bool XmppManager::onPrivateInfoSync(const wire::UserPrivateSyncResponse *section) {
    if (!section) return false;
    const QString ownJid = userSettingsName();
    UserSettings &settings = userSettings(ownJid);
    const UserSettings before = settings;
    // Writes the own user's stored properties; the registry's object is left as it is.
    User own(text(section->username()));
    const wire::UserPrivateSyncResponse &s = *section;
    if (s.has_senddestroyreceipts()) settings.sendDestroyReceipts = s.senddestroyreceipts();
    if (s.has_sendrecvreadreceipts()) settings.sendRecvReadReceipts = s.sendrecvreadreceipts();
    if (s.has_showreceiptslabel()) settings.showReceiptsLabel = s.showreceiptslabel();
    if (s.has_securitymodeautoclose())
        settings.security.securityModeAutoClose = s.securitymodeautoclose();
    if (s.has_applock())
        settings.security.appLock = appLockFrom(int(s.applock()), settings.security.appLock);
    if (s.has_phonesearch()) settings.phoneSearchable = s.phonesearch();
    if (s.has_orvoidsearch()) settings.orvoIdSearchable = s.orvoidsearch();
    if (s.has_pushsoundswitch()) own.setPushState(s.pushsoundswitch());
    if (s.has_secmodeswitchhidden())
        settings.security.secModeSwitchHidden = s.secmodeswitchhidden();
    if (s.has_publicswitch()) {
        own.setPublicSwitch(s.publicswitch());
        settings.publicSwitch = s.publicswitch();
    }
    // Memory only: the settings record does not carry it.
    if (s.has_id_card()) settings.idCard = text(s.id_card());

    Peers *peers = peerData();
    if (s.has_with_properties()) {
        const wire::UserPrivateWithProperties &with = s.with_properties();
        for (const wire::UserPrivateWithBoolean &entry : with.pushstatus()) {
            const QString name = Utils::jidToName(text(entry.with_id()));
            if (Peer::checkNameIsUser(name)) {
                if (User *user = peers->user(name)) user->setPushState(entry.value());
            } else if (Peer::checkNameIsGroup(name)) {
                if (Group *group = peers->group(name)) group->setPushState(entry.value());
            }
        }
        for (const wire::UserPrivateWithString &entry : with.alias())
            if (User *user = peers->user(text(entry.with_id())))
                user->setAlias(text(entry.value()));
        for (const wire::UserPrivateWithString &entry : with.focuslist())
            if (Group *group = peers->group(text(entry.with_id())))
                group->setFocusList(focusListFrom(text(entry.value())));
    }
    if (s.has_delwithproperties()) {
        const wire::DelUserPrivateWithProperties &del = s.delwithproperties();
        for (const std::string &name : del.delpushstatuswith())
            if (User *user = peers->user(text(name))) user->setPushState(true);
        for (const std::string &name : del.delaliaswith())
            if (User *user = peers->user(text(name))) user->setAlias(QString());
        for (const std::string &name : del.delfocuslistwith())
            if (Group *group = peers->group(text(name))) group->setFocusList(QStringList());
    }
    (void)saveUserSettings(ownJid);
    emit peersSelfUpdated();
    announceSwitchChanges(before);
    return true;
}

void XmppManager::announceSwitchChanges(const UserSettings &before) {
    const UserSettings &now = userSettings(userSettingsName(), false);
    if (now.sendRecvReadReceipts != before.sendRecvReadReceipts)
        emit readReceiveReceiptsSwitchChanged(now.sendRecvReadReceipts);
    if (now.sendDestroyReceipts != before.sendDestroyReceipts)
        emit burnReceiptsSwitchChanged(now.sendDestroyReceipts);
    if (now.showReceiptsLabel != before.showReceiptsLabel)
        emit receiptsShowSwitchChanged(now.showReceiptsLabel);
    if (now.publicSwitch != before.publicSwitch) emit peersPublicSwitchChanged(now.publicSwitch);
}

bool XmppManager::onCustomerServerSync(const wire::OrvoPondraSyncResponse *section) {
    if (!section) return false;
    const QString name = text(section->username());
    User user(name);
    user.setGender(section->sex() == wire::Female ? User::Female : User::Male);
    user.setNickname(text(section->nickname()));
    user.setRemark(text(section->remark()));
    user.setLocation(text(section->region()));
    user.setAvatarThumb(text(section->photo_thumb_url()));
    user.setAvatarSrc(text(section->photo_original_url()));
    // An empty previous avatar makes the photo load again.
    user.updatePhoto(QString());
    Peers *peers = peerData();
    peers->addContact(name, true);
    peers->addUser(&user, true);
    setCustomerServer(name, true);
    return true;
}

bool XmppManager::onChannelInfoSync(const wire::ChannelsSyncResponse *section) {
    if (!section) return false;
    Peers *peers = peerData();
    for (const wire::ChannelInfo &info : section->addchannels()) {
        const QString name = text(info.inner_id());
        if (Channel *channel = peers->channel(name)) {
            channel->parse(info);
            peers->addSubscribedChannel(channel->name(), true);
        } else {
            Channel temporary(name);
            temporary.parse(info);
            peers->addChannel(&temporary, true);
            peers->addSubscribedChannel(name, true);
        }
        emit peersSubscribedChannelsAdded(name);
    }
    for (const std::string &id : section->deletechannels()) {
        const QString name = text(id);
        peers->removeSubscribedChannel(name, true);
        emit peersSubscribedChannelsRemoved(name);
    }
    return true;
}

bool XmppManager::onGlobalParamSync(const wire::GlobalParamsSyncResponse *section) {
    if (!section) return false;
    Server &config = server();
    ServerDynamicFunctionInfo &dynamic = config.dynamicFunctionInfo;
    if (section->has_auto_add_friend() && section->auto_add_friend() != dynamic.autoAddFriend) {
        dynamic.autoAddFriend = section->auto_add_friend();
        emit serverParamAutoAddFriendChange(dynamic.autoAddFriend);
    }
    if (section->has_forbidden_edit_user_basicinfo() &&
        section->forbidden_edit_user_basicinfo() != dynamic.forbiddenEditUserBasicinfo) {
        dynamic.forbiddenEditUserBasicinfo = section->forbidden_edit_user_basicinfo();
        emit serverForbiddenEditUserBasicinfoChange(dynamic.forbiddenEditUserBasicinfo);
    }
    if (section->has_support_plain_mode() &&
        section->support_plain_mode() != dynamic.supportPlainMode) {
        dynamic.supportPlainMode = section->support_plain_mode();
        // Withdrawing the plain mode forces security mode on; allowing it changes nothing.
        if (!dynamic.supportPlainMode) securityModeOn();
    }
    if (section->has_support_group_watermark() &&
        section->support_group_watermark() != dynamic.supportGroupWaterMark) {
        dynamic.supportGroupWaterMark = section->support_group_watermark();
        emit serverSupportGroupWaterMarkChange(dynamic.supportGroupWaterMark);
    }
    // No workspace record means the feature is off; its name and banner stay as they were.
    const bool workspace = section->has_workspace() && section->workspace().func_open();
    if (section->has_workspace()) {
        config.workspace.name = text(section->workspace().name());
        config.workspace.bannerUrl = text(section->workspace().banner_url());
    }
    if (workspace != config.functionInfo.workspace) {
        config.functionInfo.workspace = workspace;
        emit serverSupportWorkspaceChange(workspace);
    }
    return true;
}

} // namespace Xmpp
