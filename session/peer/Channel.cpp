#include "session/peer/Channel.h"

#include "protocol/wire/common.pb.h"
#include "storage/dbkeys.h"

namespace Xmpp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

} // namespace

Channel *Peer::asChannel() { return isChannel() ? static_cast<Channel *>(this) : nullptr; }
const Channel *Peer::asChannel() const {
    return isChannel() ? static_cast<const Channel *>(this) : nullptr;
}

Channel::Channel(const QString &name)
    : Peer(name, QLatin1String(Local::DB::Key::ChannelGenericKey)) {}

void Channel::setNickname(const QString &v) {
    if (setSearchedText(_nickname, _nicknameChars, v, "nickname"))
        setDisplayNameChars(displayName());
}

void Channel::setDisplayNameChars(const QString &text) {
    changeDisplayNameChars(_displayNameChars, text);
}

void Channel::setOrvoId(const QString &v) {
    _orvoId = v;
    writeProperty("orvoId", v);
}

void Channel::setPushState(bool v) {
    _pushState = v;
    _pushStateSet = true;
    writeProperty("pushState", v);
}

void Channel::setDescription(const QString &v) {
    _description = v;
    writeProperty("description", v);
}

void Channel::setTitleImgKey(const QString &v) {
    const QString old = _titleImgKey;
    _titleImgKey = v;
    writeProperty("titleImgKey", v);
    refreshPhoto(old);
}

void Channel::setLastMessage(const QString &v) {
    _lastMessage.set(v);
    writeProperty("lastMessage", v);
}

void Channel::setFirstUnreadMessage(const QString &v) {
    _firstUnreadMessage.set(v);
    writeProperty("firstUnreadMessage", v);
}

void Channel::setOrganization(const QString &v) {
    setSearchedText(_organization, _organizationChars, v, "organization");
}

void Channel::setOrganizationDescription(const QString &v) {
    _organizationDescription = v;
    writeProperty("organizationDescription", v);
}

void Channel::setManager(const QString &v) {
    _manager = v;
    writeProperty("manager", v);
}

void Channel::setCreateTime(quint64 v) {
    _createTime = v;
    writeProperty("createTime", v);
}

void Channel::setUpdateTime(quint64 v) {
    _updateTime = v;
    writeProperty("updateTime", v);
}

void Channel::setJsonData(const QString &v) {
    _jsonData = v;
    writeProperty("jsonData", v);
}

void Channel::setFirstSeqNo(int v) {
    _firstSeqNo = v;
    writeProperty("firstSeqNo", v);
}

bool Channel::parse(Channel *other) {
    if (!other) return false;
    setNickname(other->nickname());
    setDescription(other->description());
    setOrganization(other->organization());
    setOrganizationDescription(other->organizationDescription());
    setManager(other->manager());
    setCreateTime(other->createTime());
    setUpdateTime(other->updateTime());
    if (!other->jsonData().isEmpty()) setJsonData(other->jsonData());
    setTitleImgKey(other->titleImgKey());
    if (other->_pushStateSet) setPushState(other->pushState());
    if (!other->orvoId().isEmpty()) setOrvoId(other->orvoId());
    _screenshotPunish = other->screenshotPunish();
    if (!other->lastMessage().isEmpty()) setLastMessage(other->lastMessage());
    if (!other->firstUnreadMessage().isEmpty()) setFirstUnreadMessage(other->firstUnreadMessage());
    if (other->firstSeqNo() > 0) setFirstSeqNo(other->firstSeqNo());
    return true;
}

bool Channel::parse(const wire::ChannelInfo &info) {
    setNickname(text(info.name()));
    if (info.has_channel_id()) setOrvoId(text(info.channel_id()));
    setTitleImgKey(text(info.title_img_key()));
    if (info.has_description()) setDescription(text(info.description()));
    setOrganization(text(info.organization()));
    if (info.has_organization_description())
        setOrganizationDescription(text(info.organization_description()));
    setManager(text(info.manager()));
    setCreateTime(info.create_time());
    setUpdateTime(info.update_time());
    return true;
}

void Channel::updatePhoto(const QString &previousKey) {
    updateKeyedPhoto(previousKey, _titleImgKey, [this] {
        PeerEnvironment *env = peerEnvironment();
        return _titleImgKey.isEmpty() ? env->channelDefAvatar()
                                      : env->cloudImage(name(), _titleImgKey);
    });
}

QString Channel::toString() const {
    return QStringLiteral("channel :") + name() + QStringLiteral(", nickname:") + nickname() +
           QStringLiteral(",_channel_id:") + _orvoId + QStringLiteral(",_description:") +
           _description + QStringLiteral(", _organization:") + _organization +
           QStringLiteral(", _organization_description") + _organizationDescription +
           QStringLiteral(", _manager:") + _manager + QStringLiteral(", _create_time:") +
           QString::number(_createTime) + QStringLiteral(", _update_time:") +
           QString::number(_updateTime) + QStringLiteral(", _json_data:") + _jsonData +
           QStringLiteral(", _title_img_key:") + _titleImgKey + QStringLiteral(", _push_state:") +
           QString::number(int(_pushState)) + QStringLiteral(", _screen_shot_punish:") +
           QString::number(int(_screenshotPunish)) + QStringLiteral(", _lastMsgUid:") +
           _lastMessage.get() + QStringLiteral(", _firstUnreadMessage:") +
           _firstUnreadMessage.get() + QStringLiteral(", _displayNameChars:") + _displayNameChars +
           QStringLiteral(", _firstSeqNo:") + QString::number(_firstSeqNo);
}

} // namespace Xmpp
