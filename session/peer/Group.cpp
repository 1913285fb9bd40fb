#include "session/peer/Group.h"

#include "crypto/keybundle.h"
#include "protocol/XmppUtils.h"
#include "protocol/payloadKeyBundle.h"
#include "protocol/wire/configSync.pb.h"
#include "protocol/xmppHeader.h"
#include "session/login/sessionstate.h"
#include "session/peer/User.h"
#include "session/registry/Pinyin.h"
#include "storage/dbkeys.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace Xmpp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

QByteArray bytes(const std::string &s) { return QByteArray(s.data(), int(s.size())); }

QString beforeAt(const QString &jid) { return jid.section(QLatin1Char('@'), 0, 0); }

QVariantMap managerMap(const QStringList &names) {
    QVariantMap map;
    for (const QString &n : names) map.insert(n, n);
    return map;
}

// Tiles of the composed picture in design units of a 50 x 50 square (times 3 on the
// 150 x 150 canvas), by the number of members drawn (2 to 5).
struct Layout {
    int side;
    QPoint at[5];
};
const Layout kLayouts[4] = {
    {22, {{6, 6}, {22, 22}, {0, 0}, {0, 0}, {0, 0}}},
    {20, {{15, 2}, {4, 22}, {26, 22}, {0, 0}, {0, 0}}},
    {18, {{6, 6}, {6, 26}, {26, 6}, {26, 26}, {2, 2}}},
    {16, {{2, 12}, {8, 29}, {17, 2}, {26, 29}, {32, 12}}},
};
constexpr int kScale = 3;
constexpr int kCanvas = 150;
constexpr int kMaxDrawn = 5;

} // namespace

Group *Peer::asGroup() { return isGroup() ? static_cast<Group *>(this) : nullptr; }
const Group *Peer::asGroup() const {
    return isGroup() ? static_cast<const Group *>(this) : nullptr;
}

Group::Group(const QString &name) : Peer(name, QLatin1String(Local::DB::Key::GroupGenericKey)) {}

void Group::setNickname(const QString &v) {
    if (setSearchedText(_nickname, _nicknameChars, v, "nickname"))
        setDisplayNameChars(displayName());
}

void Group::setDisplayNameChars(const QString &text) {
    changeDisplayNameChars(_displayNameChars, text);
}

void Group::setOrvoId(const QString &v) {
    _orvoId = v;
    writeProperty("orvoId", v);
}

void Group::setCreateTime(const QString &v) {
    _createTime = v;
    writeProperty("createTime", v);
}

void Group::setCreator(const QString &v) {
    _creator = v;
    writeProperty("creator", v);
}

void Group::setOwner(const QString &v) {
    _owner.set(v);
    writeProperty("owner", v);
}

void Group::setSecurity(bool v) {
    _security = v;
    writeProperty("security", v);
}

void Group::setAvatar(const QString &v) {
    _avatar = v;
    writeProperty("avatar", v);
}

void Group::setNews(const QString &v) { setSearchedText(_news, _newsChars, v, "news"); }

void Group::setMembers(const QStringList &v) {
    bool changed = false;
    if (_avatar.isEmpty()) {
        QStringList added = v;
        const QStringList before = _members.get();
        for (const QString &old : before) {
            if (!added.contains(old)) {
                changed = true;
                break;
            }
            added.removeAll(old);
        }
        if (!changed && !added.isEmpty()) changed = true;
    }
    _members.set(v);
    writeProperty("members", v);
    if (changed) {
        resetComposedPhoto();
        refreshPhoto(_avatar);
    }
}

void Group::setFocusList(const QStringList &v) {
    _focusList = v;
    writeProperty("focusList", v);
}

void Group::setMemberNicks(const QVariantMap &v) {
    _memberNicks.set(v);
    writeProperty("memberNicks", v);
    setMemberNickCharsByNicks(v);
}

void Group::setMemberNickCharsByNicks(const QVariantMap &nicks) {
    _memberNicksChars.clear();
    for (auto it = nicks.cbegin(); it != nicks.cend(); ++it)
        _memberNicksChars.insert(it.key(), searchKey(it.value().toString(), QString(), false));
}

void Group::setPushState(bool v) {
    _pushState = v;
    writeProperty("pushState", v);
}

void Group::setVoiceState(bool v) {
    _voiceState = v;
    writeProperty("voiceState", v);
}

void Group::setForbiddenState(bool v) {
    _forbiddenState = v;
    writeProperty("forbiddenState", v);
}

void Group::setOrvoIdSearchable(bool v) {
    _orvoIdSearchable = v;
    writeProperty("orvoIdSearchable", v);
}

void Group::setLastMessage(const QString &v) {
    _lastMessage.set(v);
    writeProperty("lastMessage", v);
}

void Group::setFirstUnreadMessage(const QString &v) {
    _firstUnreadMessage.set(v);
    writeProperty("firstUnreadMessage", v);
}

void Group::setLastAttention(const QString &v) {
    _lastAttention.set(v);
    writeProperty("lastAttention", v);
}

void Group::setLastAT(const QString &v) {
    _lastAT = v;
    writeProperty("lastAT", v);
}

void Group::setMemberLastMessages(const QVariantMap &v) {
    _memberLastMessages = v;
    writeProperty("memberLastMessages", v);
}

QString Group::memberLastMessage(const QString &member) const {
    return _memberLastMessages.value(member).toString();
}

void Group::setMemberLastMessage(const QString &member, const QString &uid) {
    _memberLastMessages.insert(member, uid);
    writeProperty("memberLastMessages", _memberLastMessages);
}

void Group::setScreenshotPunish(Switch v) {
    _screenshotPunish = v;
    writeProperty("screenshotPunish", v);
}

void Group::setGroupPublicSwitchState(bool v) {
    _groupPublicSwitchState = v;
    writeProperty("groupPublicSwitchState", v);
}

void Group::setMemberSendTopMessage(bool v) {
    _memberSendTopMessage = v;
    writeProperty("memberSendTopMessage", v);
}

void Group::setAutoRequestAgree(bool v) {
    _autoRequestAgree = v;
    writeProperty("autoRequestAgree", v);
}

void Group::setManagers(const QVariantMap &v) {
    _managers.set(v);
    writeProperty("groupManagers", v);
}

void Group::addManager(const QString &name) {
    QVariantMap managers = _managers.get();
    managers.insert(name, name);
    setManagers(managers);
}

void Group::removeManager(const QString &name) {
    QVariantMap managers = _managers.get();
    if (managers.remove(name) > 0) setManagers(managers);
}

void Group::setManagerNames(const QStringList &names) { setManagers(managerMap(names)); }

void Group::setFirstSeqNo(int v) {
    _firstSeqNo = v;
    writeProperty("firstSeqNo", v);
}

void Group::setLastReply(const QString &v) {
    _lastReply = v;
    writeProperty("lastReply", v);
}

void Group::setRemoteDestoryState(bool v) {
    _remoteDestroy = v;
    writeProperty("remoteDestroy", v);
}

void Group::setKeyBundle(const QByteArray &v) {
    const QByteArray old = _keyBundle;
    _keyBundle = v;
    writeProperty("keyBundle", v);
    if (old == v) return;
    const wire::E2EKeysPrivateBundle bundle = protobuf::KeyBundle::e2eKeysPrivateBundle(v);
    KeyBundleManager *keys = KeyBundleManager::shareInstance();
    keys->setIDKey(name(), bytes(bundle.identitykey().privatekey()),
                   bytes(bundle.identitykey().publickey()));
    keys->setSignKey(name(), bytes(bundle.signedkey().privatekey()),
                     bytes(bundle.signedkey().publickey()));
    for (int i = 0; i < bundle.onetimeprekeys_size(); ++i)
        keys->setOTKey(name(), i, bytes(bundle.onetimeprekeys(i).privatekey()),
                       bytes(bundle.onetimeprekeys(i).publickey()));
}

void Group::setMemberHide(bool v) {
    _memberHide.store(v, std::memory_order_relaxed);
    writeProperty("memberHide", v);
}

bool Group::parse(Group *other) {
    if (!other) return false;
    const QString previous = _avatar;
    setAutoSave(other->autoSave());
    if (!other->orvoId().isEmpty()) setOrvoId(other->orvoId());
    if (!other->nickname().isEmpty()) setNickname(other->nickname());
    if (!other->createTime().isEmpty()) setCreateTime(other->createTime());
    if (!other->creator().isEmpty()) setCreator(other->creator());
    if (!other->owner().isEmpty()) setOwner(other->owner());
    if (!other->avatar().isEmpty()) setAvatar(other->avatar());
    setSecurity(other->security());
    setNews(other->news());
    // A group from a search result carries no members: keep ours rather than wipe them.
    if (!other->members().isEmpty()) setMembers(other->members());
    if (!other->memberNicks().isEmpty()) setMemberNicks(other->memberNicks());
    setPushState(other->pushState());
    setVoiceState(other->voiceState());
    setForbiddenState(other->forbiddenState());
    setOrvoIdSearchable(other->orvoIdSearchable());
    setScreenshotPunish(other->screenshotPunish());
    setRemoteDestoryState(other->remoteDestroy());
    if (!other->lastMessage().isEmpty()) setLastMessage(other->lastMessage());
    if (!other->firstUnreadMessage().isEmpty()) setFirstUnreadMessage(other->firstUnreadMessage());
    if (!other->lastAttention().isEmpty()) setLastAttention(other->lastAttention());
    if (!other->lastAT().isEmpty()) setLastAT(other->lastAT());
    setMemberLastMessages(other->memberLastMessages());
    setGroupPublicSwitchState(other->groupPublicSwitchState());
    setMemberSendTopMessage(other->memberSendTopMessage());
    setManagers(other->managers());
    setAutoRequestAgree(other->autoRequestAgree());
    const bool hideWas = memberHide();
    setMemberHide(other->memberHide());
    const bool hideChanged = hideWas != memberHide();
    if (hideChanged) resetComposedPhoto();
    refreshPhoto(hideChanged ? QString() : previous);
    if (other->firstSeqNo() > 0) setFirstSeqNo(other->firstSeqNo());
    return true;
}

bool Group::parse(const QJsonObject &room) {
    auto str = [&room](const char *key) { return room.value(QLatin1String(key)).toString(); };
    const QString previous = _avatar;
    setName(beforeAt(str("jid")));
    setOwner(str("owner"));
    setCreator(Utils::groupNameToCreator(name()));
    setCreateTime(Utils::groupNameToCreateTime(name()));
    setOrvoId(str("orvoid"));
    setOrvoIdSearchable(Utils::boolBySwitch(str("orvoidsearchswitch")));
    setNickname(str("subject"));
    setPushState(Utils::boolByState(str("pushstatus")));
    setScreenshotPunish(switchEnumByVCardString(str("screenshot_punish")));
    setRemoteDestoryState(switchEnumByVCardString(str("remoteDestorySwitch")) != On);
    const QJsonObject description = QJsonDocument::fromJson(str("description").toUtf8()).object();
    auto desc = [&description](const char *key) {
        return description.value(QLatin1String(key)).toString();
    };
    setVoiceState(Utils::boolByTruth(desc("only_audio")));
    setForbiddenState(Utils::boolByTruth(desc("only_owner_voice")));
    setSecurity(description.value(QLatin1String("security")) ==
                Constants::Group::Value::SecurityGroup);
    setNews(desc("news"));
    setAvatar(desc("avatarUrl"));
    setGroupPublicSwitchState(Utils::boolBySwitch(str("ispublic")));
    QStringList members;
    for (const QJsonValue &jid : room.value(QLatin1String("memlist")).toArray())
        members << beforeAt(jid.toString());
    QVariantMap nicks;
    const QJsonArray infos = QJsonDocument::fromJson(str("memberinfolist").toUtf8()).array();
    for (const QJsonValue &v : infos) {
        const QJsonObject o = v.toObject();
        nicks.insert(o.value(QLatin1String("username")).toString(),
                     o.value(QLatin1String("nickname")).toString());
    }
    setMembers(members);
    setMemberNicks(nicks);
    QStringList managers;
    for (const QJsonValue &jid : room.value(QLatin1String("managerlist")).toArray())
        managers << beforeAt(jid.toString());
    setManagers(managerMap(managers));
    refreshPhoto(previous);
    return true;
}

bool Group::parse(const wire::MucRoomInfo &info) {
    const QString previous = _avatar;
    if (info.has_mucroommname()) setName(text(info.mucroommname()));
    if (info.has_owner()) setOwner(text(info.owner()));
    setCreator(Utils::groupNameToCreator(name()));
    setCreateTime(Utils::groupNameToCreateTime(name()));
    if (info.has_orvoid()) setOrvoId(text(info.orvoid()));
    if (info.has_orvoidsearch()) setOrvoIdSearchable(info.orvoidsearch());
    if (info.has_subject()) setNickname(text(info.subject()));
    if (info.has_screenshot_punish())
        setScreenshotPunish(switchEnumByBool(info.screenshot_punish()));
    if (info.has_only_audio()) setVoiceState(info.only_audio());
    if (info.has_only_owner_voice()) setForbiddenState(info.only_owner_voice());
    if (info.has_security()) setSecurity(info.security());
    if (info.has_news()) setNews(text(info.news()));
    if (info.has_avatarurl()) setAvatar(text(info.avatarurl()));
    if (info.has_ispublic()) setGroupPublicSwitchState(info.ispublic());
    if (info.has_membersendtopmessage()) setMemberSendTopMessage(info.membersendtopmessage());
    if (info.has_autorequestagree()) setAutoRequestAgree(info.autorequestagree());
    if (info.has_remotedestroyallowed()) setRemoteDestoryState(info.remotedestroyallowed());
    const bool hideWas = memberHide();
    if (info.has_memberhide()) setMemberHide(info.memberhide());
    if (info.memberinfolist_size() > 0) {
        QStringList members;
        QVariantMap nicks;
        for (const wire::MucMemberInfo &m : info.memberinfolist()) {
            if (!m.has_username() || m.username().empty()) continue;
            members << text(m.username());
            nicks.insert(text(m.username()), text(m.nickname()));
        }
        if (members.isEmpty()) members << owner();
        setMembers(members);
        setMemberNicks(nicks);
    }
    if (info.has_emptymucroommanagers() && info.emptymucroommanagers()) {
        setManagers(QVariantMap());
    } else if (info.mucroommanagers_size() > 0) {
        QStringList managers;
        for (const std::string &m : info.mucroommanagers()) managers << text(m);
        setManagers(managerMap(managers));
    }
    const bool hideChanged = hideWas != memberHide();
    if (hideChanged) resetComposedPhoto();
    refreshPhoto(hideChanged ? QString() : previous);
    if (info.has_privatekeybundle())
        setKeyBundle(protobuf::base64ByteArrayFrom(&info.privatekeybundle()));
    return true;
}

bool Group::parse(const wire::MucRoomUpdateInfo &info) {
    if (info.has_owner()) setOwner(text(info.owner()));
    if (info.has_subject()) setNickname(text(info.subject()));
    if (info.has_news()) setNews(text(info.news()));
    if (info.has_security()) setSecurity(info.security());
    const QString previous = _avatar;
    if (info.has_avatarurl()) setAvatar(text(info.avatarurl()));
    if (info.has_only_owner_voice()) setForbiddenState(info.only_owner_voice());
    if (info.has_only_audio()) setVoiceState(info.only_audio());
    if (info.has_orvoid()) setOrvoId(text(info.orvoid()));
    if (info.has_orvoidsearch()) setOrvoIdSearchable(info.orvoidsearch());
    if (info.has_screenshot_punish())
        setScreenshotPunish(switchEnumByBool(info.screenshot_punish()));

    QStringList members = _members.get();
    QVariantMap nicks = _memberNicks.get();
    auto addOrUpdate = [&](const wire::MucMemberInfo &m) {
        if (!m.has_username() || m.username().empty()) return;
        const QString user = text(m.username());
        if (!members.contains(user)) members << user;
        nicks.insert(user, text(m.nickname()));
    };
    for (const wire::MucMemberUpdateInfo &batch : info.memberinfolist()) {
        for (const wire::MucMemberInfo &m : batch.addmucmembers()) addOrUpdate(m);
        for (const wire::MucMemberInfo &m : batch.updatemucmembers()) addOrUpdate(m);
        for (const std::string &gone : batch.deletemucmembers()) {
            members.removeAll(text(gone));
            nicks.remove(text(gone));
        }
    }
    if (members.isEmpty()) members << owner();
    if (info.memberinfolist_size() > 0) {
        setMembers(members);
        setMemberNicks(nicks);
    }

    if (info.has_ispublic()) setGroupPublicSwitchState(info.ispublic());
    if (info.has_membersendtopmessage()) setMemberSendTopMessage(info.membersendtopmessage());
    bool managersChanged = false;
    if (info.has_emptymucroommanagers() && info.emptymucroommanagers()) {
        if (!_managers.with([](const QVariantMap &m) { return m.isEmpty(); })) {
            setManagers(QVariantMap());
            managersChanged = true;
        }
    } else if (info.mucroommanagers_size() > 0) {
        QStringList managers;
        for (const std::string &m : info.mucroommanagers()) managers << text(m);
        setManagers(managerMap(managers));
        managersChanged = true;
    }
    if (info.has_autorequestagree()) setAutoRequestAgree(info.autorequestagree());
    const bool hideWas = memberHide();
    if (info.has_memberhide()) setMemberHide(info.memberhide());
    if (info.has_remotedestroyallowed()) setRemoteDestoryState(info.remotedestroyallowed());

    const bool hideChanged = hideWas != memberHide();
    if (hideChanged) resetComposedPhoto();
    if (memberHide() || managersChanged) {
        resetComposedPhoto();
        refreshPhoto(QString());
    }
    refreshPhoto(hideChanged ? QString() : previous);
    return true;
}

void Group::resetComposedPhoto() {
    setPhoto(PeerImagePtr());
    _photoComplete = false;
    _photoMemberNames.clear();
}

QStringList Group::drawnMembers() const {
    return _members.with([](const QStringList &members) { return members.mid(0, kMaxDrawn); });
}

bool Group::drawsMember(const QString &member) const { return drawnMembers().contains(member); }

bool Group::memberPhotoChanged(const QString &member) {
    if (!_avatar.isEmpty() || hiddenFromSelf() || photoIsBlank()) return false;
    if (!drawsMember(member)) return false;
    if (!composeInto(true)) return false;
    announcePhotoChanged();
    return true;
}

bool Group::hiddenFromSelf() const {
    if (!memberHide()) return false;
    const QString self = selfName();
    return self != owner() && !isManager(self);
}

PeerImagePtr Group::ownPicture() const {
    PeerEnvironment *env = peerEnvironment();
    return env ? env->cloudImage(name(), _avatar) : PeerImagePtr();
}

PeerImagePtr Group::_groupDefAssambleAvatar() { return compose(false); }

PeerImagePtr Group::compose(bool force) {
    PeerEnvironment *env = peerEnvironment();
    if (!env) return PeerImagePtr();
    const QStringList members = _members.get();
    if (members.isEmpty()) return env->groupDefAvatar();
    PeerLookup *lookup = peerLookup();
    auto userOf = [lookup](const QString &member) {
        return lookup ? lookup->user(member) : nullptr;
    };
    if (members.size() == 1) {
        _photoComplete = true;
        User *user = userOf(members.first());
        PeerImage *photo = user ? user->photo() : nullptr;
        return photo ? user->photoHandle() : env->groupDefAvatar();
    }

    const int n = qMin(kMaxDrawn, members.size());
    QStringList difference = _photoMemberNames;
    _photoMemberNames.clear();
    int loaded = 0;
    QVector<PeerImagePtr> photos(n);
    for (int k = 0; k < n; ++k) {
        const QString &member = members.at(k);
        User *user = userOf(member);
        if (!user) continue;
        PeerImage *photo = user->photo();
        if (!photo) continue;
        photos[k] = user->photoHandle();
        if (!photo->loaded()) photo->load();
        if (photo->loaded()) {
            ++loaded;
            _photoMemberNames << member;
            if (difference.contains(member)) difference.removeAll(member);
            else difference << member;
        }
    }
    if (difference.isEmpty() && !force) return PeerImagePtr();

    const Layout &layout = kLayouts[n - 2];
    const int side = layout.side * kScale;
    QImage canvas(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int k = 0; k < n; ++k) {
            PeerImagePtr photo = photos.at(k) ? photos.at(k) : env->userDefAvatar(0);
            if (!photo) continue;
            p.drawPixmap(layout.at[k] * kScale, photo->pixCircled(side, side));
        }
    }
    _photoComplete = (loaded == n);
    return env->localImage(QPixmap::fromImage(canvas), QByteArrayLiteral("PNG"));
}

bool Group::composeInto(bool fresh) {
    // Nothing shown yet, or the own picture just went: a composition must not be skipped
    // for showing the same member photos as an earlier one.
    const PeerImagePtr composed = compose(fresh);
    if (!composed || composed->isNull()) return false;
    setPhoto(composed);
    return true;
}

void Group::updatePhoto(const QString &previousAvatar) {
    PeerEnvironment *env = peerEnvironment();
    if (!env) return;
    bool changed = false;
    if (hiddenFromSelf()) {
        if (photoIsBlank() || previousAvatar != _avatar) {
            setPhoto(_avatar.isEmpty() ? env->groupDefAvatar() : ownPicture());
            changed = true;
        }
    } else {
        if (previousAvatar != _avatar) {
            if (!_avatar.isEmpty()) setPhoto(ownPicture());
            else composeInto(true);
            changed = true;
        }
        if (photoIsBlank()) {
            if (!_avatar.isEmpty()) {
                setPhoto(ownPicture());
                changed = true;
            } else if (composeInto(true)) {
                changed = true;
            }
        } else if (!_photoComplete && _avatar.isEmpty()) {
            if (composeInto(false)) changed = true;
        }
    }
    if (changed) announcePhotoChanged();
}

QString Group::toString() const {
    using namespace Utils;
    return QStringLiteral("Group: name ") + name() + QStringLiteral(", orvoId ") + _orvoId +
           QStringLiteral(", nickname ") + nickname() + QStringLiteral(", createTime ") +
           _createTime + QStringLiteral(", creator ") + _creator + QStringLiteral(", owner ") +
           owner() + QStringLiteral(", security ") + truthByBool(_security) +
           QStringLiteral(", avatar ") + _avatar + QStringLiteral(", news ") + _news +
           QStringLiteral(", members ") + stringByList(_members.get()) +
           QStringLiteral(", focusList ") + stringByList(_focusList) +
           QStringLiteral(", memberNicks ") + stringByMap(memberNicks()) +
           QStringLiteral(", pushState ") + stateByBool(_pushState) +
           QStringLiteral(", screenshotPunish ") + switchVCardStringByEnum(_screenshotPunish) +
           QStringLiteral(", voiceState ") + truthByBool(_voiceState) +
           QStringLiteral(", forbiddenState ") + truthByBool(_forbiddenState) +
           QStringLiteral(", orvoIdSearchable ") + switchByBool(_orvoIdSearchable) +
           QStringLiteral(", lastMessage ") + _lastMessage.get() +
           QStringLiteral(", firstUnreadMessage ") + _firstUnreadMessage.get() +
           QStringLiteral(", lastAttention ") + lastAttention() + QStringLiteral(", lastAT ") +
           _lastAT + QStringLiteral(", groupPublicSwitchstate ") +
           truthByBool(_groupPublicSwitchState) + QStringLiteral(", _memberSendTopMessage ") +
           truthByBool(_memberSendTopMessage) + QStringLiteral(", unreadNumber ") +
           QString::number(unreadNumber()) + QStringLiteral(", autoRequestAgree ") +
           truthByBool(_autoRequestAgree) + QStringLiteral(", _firstSeqNo:") +
           QString::number(_firstSeqNo) + QStringLiteral(", _memberHide:") +
           truthByBool(memberHide());
}

} // namespace Xmpp
