// The push extension's profile side: a user's public profile changed, or the own account's
// private settings changed on another device. Values reach the peer registry and the own
// settings at once; the log says which setting changed to what number, never a profile text.

#include "session/sync/XmppInfoSyncManager.h"

#include "core/logs.h"
#include "protocol/JidNames.h"
#include "protocol/PushPayload.h"
#include "protocol/ServerOrigin.h"
#include "protocol/XmppUtils.h"
#include "protocol/tessaly.pb.h"
#include "session/login/XmppManager.h"
#include "session/login/sessionstate.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Peers.h"
#include "session/sync/PushSupport.h"
#include "session/sync/UserSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Xmpp {

namespace {

// Both names choose the handler in syncContactInfoUpdate and are also handed to pushPayloadFrom
// when the payload is decoded.
const char kPrivateSettings[] = "presence.privateprop.update.info";
const char kPublicProfile[] = "presence.prop.update.info";

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// The wire's lock kinds as the settings keep them; another value keeps the setting.
AppLockType lockKind(int kind, AppLockType current) {
    switch (kind) {
    case wire::DORSK_LOCK: return AppLockTypeDorsk;
    case wire::PATTERN_LOCK: return AppLockTypePattern;
    case wire::TOUCH_ID_LOCK: return AppLockTypeTouchID;
    case wire::CLOSE_LOCK: return AppLockTypeNone;
    default: return current;
    }
}

User::Gender gender(int sex) {
    // A number that is neither of the two becomes Unknown, whereas lockKind keeps the old setting
    // for a kind it does not know.
    if (sex == wire::Female) return User::Female;
    if (sex == wire::Male) return User::Male;
    return User::Unknown;
}

// A per-peer entry names the peer by name or by JID.
QString peerOf(const std::string &withId) { return Utils::jidToName(text(withId)); }

void logChange(const char *setting, int value) {
    LOG_I(QStringLiteral("sync info %1 change to %2").arg(QLatin1String(setting)).arg(value));
}

} // namespace

// Routes the push by its name. A sender who is not a user in the registry is turned down before
// the name is looked at, and a name that is neither of the two is turned down at the end.
bool XmppInfoSyncManager::syncContactInfoUpdate(const QString &, const QString &from,
                                                const QString &name, const QString &value) {
    const QString sender = Utils::jidToName(from);
    if (from.isEmpty() || sender.isEmpty() || !peerData()->user(sender)) {
        LOG_W(QStringLiteral("no such contact info update msg"));
        return false;
    }
    if (name == QLatin1String(kPrivateSettings)) {
        // Only the account itself, through the server, speaks of its private settings.
        if (sender != selfName() || !isServerOrigin(from)) {
            Push::refuse("private settings");
            return false;
        }
        return privateSettingsPush(value);
    }
    if (name == QLatin1String(kPublicProfile)) return publicProfilePush(from, value);
    return false;
}

// Copies the pushed values into the own settings, then applies the per-peer lists, and asks for
// the private section at the end. False means that nothing was changed.
bool XmppInfoSyncManager::privateSettingsPush(const QString &value) {
    const auto whole = protobuf::pushPayloadFrom<wire::UserPrivateSyncResponse>(
        QLatin1String(kPrivateSettings), value.toLatin1());
    if (!whole) return false;
    const wire::UserPrivateSyncResponse &pushed = *whole;
    // The payload has to name the own account as well; the check in syncContactInfoUpdate covers
    // only where the push came from.
    if (text(pushed.username()) != selfName()) {
        LOG_W(QStringLiteral("user private sync, ignore it"));
        return false;
    }

    UserSettings &settings = userSettings(userSettingsName(), false);
    // A copy and not a second reference: settings is changed in place below, and
    // announceSwitchChanges has to be given the old values.
    const UserSettings before = settings;
    bool present = false;
    if (pushed.has_applock()) {
        // A lock kind that is not known leaves the value as it was, but the field still counts as
        // present, so the settings are saved and announced.
        settings.security.appLock = lockKind(pushed.applock(), settings.security.appLock);
        logChange("applock", settings.security.appLock);
        present = true;
    }
    // Ties a wire field to the setting it goes to. The setting pointer leads into the live
    // settings object, so writing through it changes the account's settings at once.
    struct Row {
        bool (wire::UserPrivateSyncResponse::*has)() const;
        bool (wire::UserPrivateSyncResponse::*value)() const;
        bool *setting;
        const char *name;
    };
    const Row rows[] = {
        {&wire::UserPrivateSyncResponse::has_secmodeswitchhidden,
         &wire::UserPrivateSyncResponse::secmodeswitchhidden,
         &settings.security.secModeSwitchHidden, "secModeSwitchHidden"},
        {&wire::UserPrivateSyncResponse::has_phonesearch,
         &wire::UserPrivateSyncResponse::phonesearch, &settings.phoneSearchable, "phoneSearchable"},
        {&wire::UserPrivateSyncResponse::has_orvoidsearch,
         &wire::UserPrivateSyncResponse::orvoidsearch, &settings.orvoIdSearchable,
         "orvoIdSearchable"},
        {&wire::UserPrivateSyncResponse::has_showreceiptslabel,
         &wire::UserPrivateSyncResponse::showreceiptslabel, &settings.showReceiptsLabel,
         "showReceiptsLabel"},
        {&wire::UserPrivateSyncResponse::has_senddestroyreceipts,
         &wire::UserPrivateSyncResponse::senddestroyreceipts, &settings.sendDestroyReceipts,
         "sendDestroyReceipts"},
        {&wire::UserPrivateSyncResponse::has_sendrecvreadreceipts,
         &wire::UserPrivateSyncResponse::sendrecvreadreceipts, &settings.sendRecvReadReceipts,
         "sendRecvReadReceipts"},
        {&wire::UserPrivateSyncResponse::has_publicswitch,
         &wire::UserPrivateSyncResponse::publicswitch, &settings.publicSwitch, "publicSwitch"},
    };
    for (const Row &row : rows) {
        // A field not sent must not reach the setting, since its getter would return the default.
        // A push carrying only phonesearch as false thus sets phoneSearchable to false and leaves
        // the other six rows alone.
        if (!(pushed.*row.has)()) continue;
        *row.setting = (pushed.*row.value)();
        logChange(row.name, *row.setting ? 1 : 0);
        present = true;
    }
    if (present) {
        (void)saveUserSettings(userSettingsName());
        emit m_manager->peersSelfUpdated();
        // Called after all rows are applied, so that the full new state stands against the old
        // one.
        m_manager->announceSwitchChanges(before);
    }

    if (pushed.has_with_properties()) {
        const wire::UserPrivateWithProperties &lists = pushed.with_properties();
        // The id may name a user or a group, so the form of the name selects where to look; a peer
        // that is not held is skipped.
        for (const wire::UserPrivateWithBoolean &entry : lists.pushstatus()) {
            const QString peer = peerOf(entry.with_id());
            if (User *user = Peer::checkNameIsUser(peer) ? peerData()->user(peer) : nullptr) {
                user->setPushState(entry.value());
                emit m_manager->peersUserUpdated(user);
            } else if (Group *group =
                           Peer::checkNameIsGroup(peer) ? peerData()->group(peer) : nullptr) {
                group->setPushState(entry.value());
                emit m_manager->peersGroupUpdated(group);
            }
        }
        // An empty text is set like any other and so clears the alias.
        for (const wire::UserPrivateWithString &entry : lists.alias()) {
            if (User *user = peerData()->user(peerOf(entry.with_id()))) {
                user->setAlias(text(entry.value()));
                emit m_manager->peersUserUpdated(user);
            }
        }
        for (const wire::UserPrivateWithString &entry : lists.focuslist()) {
            if (Group *group = peerData()->group(peerOf(entry.with_id()))) {
                QStringList focus;
                const QJsonArray array =
                    QJsonDocument::fromJson(QByteArray::fromStdString(entry.value())).array();
                // Going through toVariant lets an entry written as a number come out as text,
                // where QJsonValue::toString would give an empty string. A value that is not a
                // JSON array yields an empty array, and the focus list is then emptied.
                for (const QJsonValue &member : array) focus << member.toVariant().toString();
                group->setFocusList(focus);
                emit m_manager->peersGroupUpdated(group);
            }
        }
    }
    // Runs also for a push that changed nothing, to bring the section in step.
    syncPrivateInfo();
    return true;
}

// The profile to change is the one named in the payload; from serves only to decide whether the
// sender may speak of it. Each field is applied only if present, and the closing signals follow
// once all are in.
bool XmppInfoSyncManager::publicProfilePush(const QString &from, const QString &value) {
    const auto whole = protobuf::pushPayloadFrom<wire::UserPublicPresenceMessage>(
        QLatin1String(kPublicProfile), value.toLatin1());
    if (!whole) return false;
    const wire::UserPublicPresenceMessage &pushed = *whole;
    const QString name = text(pushed.username());
    // A user speaks only of the own profile; the own account and the server of anyone's.
    if (!isUserOrigin(from, name) && !isServerOrigin(from)) {
        Push::refuse("public profile");
        return false;
    }
    User *user = peerData()->user(name);
    // A push without update fields ends here and starts no sync.
    if (!user || !pushed.has_update_fields()) return false;

    const bool own = name == selfName();
    // Null for another user's profile, so the switches below reach the own settings only when the
    // profile is the own one.
    UserSettings *settings = own ? &userSettings(userSettingsName(), false) : nullptr;
    const wire::UserPublicSetRequest &fields = pushed.update_fields();
    bool changed = false;
    bool settingsChanged = false;
    bool orvoChanged = false;

    if (fields.has_sex()) {
        user->setGender(gender(fields.sex()));
        changed = true;
    }
    if (fields.has_orvoid()) {
        user->setOrvoId(text(fields.orvoid()));
        // For the own account the change is saved and told here already; as changed is set too,
        // peersSelfUpdated is sent once more at the end.
        if (own) {
            (void)saveUserSettings(userSettingsName());
            emit m_manager->peersSelfUpdated();
        }
        changed = true;
    }
    if (fields.has_region()) {
        user->setLocation(text(fields.region()));
        changed = true;
    }
    if (fields.has_remark()) {
        user->setRemark(text(fields.remark()));
        changed = true;
    }
    // An empty nickname is ignored, so the user keeps the name held so far; other texts, such as
    // region or remark, are set even when empty.
    if (fields.has_nickname() && !fields.nickname().empty()) {
        user->setNickname(text(fields.nickname()));
        changed = true;
    }
    if (fields.has_passcode()) {
        user->setPasscode(fields.passcode());
        changed = true;
    }
    if (fields.has_binding_id()) {
        // Has to come before the test below, which asks the user for the key state with the new id
        // in place.
        user->setBindingId(text(fields.binding_id()));
        // The own security key was unbound: the interface leaves the key screens.
        orvoChanged = own && user->orvo() == User::None;
        changed = true;
    }
    if (fields.has_photo_thumb_url()) {
        user->setAvatarThumb(text(fields.photo_thumb_url()));
        changed = true;
    }
    if (fields.has_photo_original_url()) {
        // Taken before setAvatarSrc replaces it, because updatePhoto is given the old address.
        const QString previous = user->avatarSrc();
        user->setAvatarSrc(text(fields.photo_original_url()));
        user->updatePhoto(previous);
        changed = true;
    }
    if (fields.has_screenshot_punish()) {
        user->setScreenshotPunish(Peer::switchEnumByBool(fields.screenshot_punish()));
        // The own switch is held twice, in the user record as a Peer::Switch and in the settings
        // as a bool, and both have to change together.
        if (settings) {
            settings->security.screenshotPunish = fields.screenshot_punish();
            settingsChanged = true;
        }
        changed = true;
    }
    if (fields.has_show_phone_switch()) {
        user->setShowPhone(Peer::switchEnumByBool(fields.show_phone_switch()));
        if (settings) {
            settings->showPhoneToContacts = fields.show_phone_switch();
            settingsChanged = true;
        }
        changed = true;
    }
    if (fields.has_departmentid()) {
        user->setDepartmentID(fields.departmentid());
        changed = true;
    }
    if (fields.has_group()) {
        user->setDepartmentGroup(text(fields.group()));
        changed = true;
    }
    if (fields.has_sortnumber()) {
        user->setSortNumber(fields.sortnumber());
        changed = true;
    }
    if (fields.has_duty()) {
        user->setDuty(text(fields.duty()));
        changed = true;
    }
    if (fields.has_label()) {
        user->setLabels(Utils::fromJsonArrayString(text(fields.label())));
        changed = true;
    }

    if (changed) {
        // Saved once for both switches, after the last field is applied.
        if (settingsChanged) (void)saveUserSettings(userSettingsName());
        if (own) emit m_manager->peersSelfUpdated();
        else emit m_manager->peersUserUpdated(user);
    }
    if (orvoChanged) emit m_manager->peersSelfOrvoChanged();
    syncPublicInfo();
    return true;
}

} // namespace Xmpp
