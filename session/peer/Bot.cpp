#include "session/peer/Bot.h"

#include "protocol/wire/botChannel.pb.h"
#include "storage/dbkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Xmpp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

} // namespace

QList<OVBotMenuItem> OVBotMenuItem::fromJson(const QString &json) {
    QList<OVBotMenuItem> items;
    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        OVBotMenuItem item;
        item.name = o.value(QLatin1String("name")).toString();
        item.content = o.value(QLatin1String("content")).toString();
        item.type = mapToType(o.value(QLatin1String("type")).toInt());
        items.append(item);
    }
    return items;
}

QUrl OVBotMenuItem::linkTarget() const {
    if (type != Link) return QUrl();
    const QUrl url(content.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

Bot *Peer::asBot() { return isBot() ? static_cast<Bot *>(this) : nullptr; }
const Bot *Peer::asBot() const { return isBot() ? static_cast<const Bot *>(this) : nullptr; }

Bot::Bot(const QString &name) : Peer(name, QLatin1String(Local::DB::Key::BotGenericKey)) {}

void Bot::setNickname(const QString &v) {
    if (setSearchedText(_nickname, _nicknameChars, v, "nickname"))
        setDisplayNameChars(displayName());
}

void Bot::setDisplayNameChars(const QString &text) {
    changeDisplayNameChars(_displayNameChars, text);
}

void Bot::setOrvoId(const QString &v) {
    _orvoId = v;
    writeProperty("orvoId", v);
}

void Bot::setTitleImgKey(const QString &v) {
    const QString old = _titleImgKey;
    _titleImgKey = v;
    writeProperty("titleImgKey", v);
    refreshPhoto(old);
}

void Bot::setDescription(const QString &v) {
    _description = v;
    writeProperty("description", v);
}

void Bot::setManager(const QString &v) {
    _manager = v;
    writeProperty("manager", v);
}

void Bot::setMenuITemsJsonData(const QString &v) {
    _menuITemsJsonData = v;
    writeProperty("menuITemsJsonData", v);
}

void Bot::setPushState(bool v) {
    _pushState = v;
    _pushStateSet = true;
    writeProperty("pushState", v);
}

void Bot::setLastMessage(const QString &v) {
    _lastMessage.set(v);
    writeProperty("lastMessage", v);
}

void Bot::setFirstUnreadMessage(const QString &v) {
    _firstUnreadMessage.set(v);
    writeProperty("firstUnreadMessage", v);
}

void Bot::setFirstSeqNo(int v) {
    _firstSeqNo = v;
    writeProperty("firstSeqNo", v);
}

void Bot::setVersioncode(quint64 v) {
    _versioncode = v;
    writeProperty("versioncode", v);
}

void Bot::setCreateTime(quint64 v) {
    _createTime = v;
    writeProperty("createTime", v);
}

void Bot::setUpdateTime(quint64 v) {
    _updateTime = v;
    writeProperty("updateTime", v);
}

void Bot::setIsPublic(bool v) {
    _isPublic = v;
    writeProperty("isPublic", v);
}

bool Bot::parse(Bot *other) {
    if (!other || other->name() != name()) return false;
    if (_versioncode > other->versioncode()) return false;
    setNickname(other->nickname());
    if (!other->orvoId().isEmpty()) setOrvoId(other->orvoId());
    setTitleImgKey(other->titleImgKey());
    setDescription(other->description());
    setManager(other->manager());
    setMenuITemsJsonData(other->menuITemsJsonData());
    if (other->_pushStateSet) setPushState(other->pushState());
    if (!other->lastMessage().isEmpty()) setLastMessage(other->lastMessage());
    if (!other->firstUnreadMessage().isEmpty()) setFirstUnreadMessage(other->firstUnreadMessage());
    if (other->firstSeqNo() > 0) setFirstSeqNo(other->firstSeqNo());
    _screenshotPunish = other->screenshotPunish();
    setVersioncode(other->versioncode());
    setCreateTime(other->createTime());
    setUpdateTime(other->updateTime());
    setIsPublic(other->isPublic());
    return true;
}

bool Bot::parse(const wire::BotInfo &info) {
    setNickname(text(info.name()));
    if (info.has_bot_id()) setOrvoId(text(info.bot_id()));
    if (info.has_title_img_key()) setTitleImgKey(text(info.title_img_key()));
    if (info.has_description()) setDescription(text(info.description()));
    if (info.has_manager()) setManager(text(info.manager()));
    if (info.menu_size() == 0) {
        setMenuITemsJsonData(QString(""));
    } else {
        QJsonArray menu;
        for (const wire::BotMenuItem &item : info.menu()) {
            QJsonObject entry;
            entry.insert(QLatin1String("name"), text(item.name()));
            entry.insert(QLatin1String("content"), text(item.content()));
            entry.insert(QLatin1String("type"), OVBotMenuItem::mapToType(item.type()));
            menu.append(entry);
        }
        setMenuITemsJsonData(QString::fromUtf8(QJsonDocument(menu).toJson(QJsonDocument::Compact)));
    }
    if (info.has_versioncode()) setVersioncode(info.versioncode());
    if (info.has_create_time()) setCreateTime(info.create_time());
    if (info.has_update_time()) setUpdateTime(info.update_time());
    if (info.has_is_public()) setIsPublic(info.is_public());
    return true;
}

void Bot::updatePhoto(const QString &previousKey) {
    updateKeyedPhoto(previousKey, _titleImgKey, [this] {
        PeerEnvironment *env = peerEnvironment();
        return _titleImgKey.isEmpty() ? env->botDefAvatar() : env->cloudImage(name(), _titleImgKey);
    });
}

QString Bot::toString() const {
    return QStringLiteral("bot :") + name() + QStringLiteral(", nickname:") + nickname() +
           QStringLiteral(",_orvo_id:") + _orvoId + QStringLiteral(", _title_img_key:") +
           _titleImgKey + QStringLiteral(",_description:") + _description +
           QStringLiteral(", _manager:") + _manager + QStringLiteral(", _menus_json_data:") +
           _menuITemsJsonData + QStringLiteral(", _push_state:") +
           QString::number(int(_pushState)) + QStringLiteral(", _lastMsgUid:") +
           _lastMessage.get() + QStringLiteral(", _firstUnreadMessage:") +
           _firstUnreadMessage.get() + QStringLiteral(", _firstSeqNo:") +
           QString::number(_firstSeqNo) + QStringLiteral(", _displayNameChars:") +
           _displayNameChars + QStringLiteral(", _nickNameChars:") + _nicknameChars +
           QStringLiteral(", _screen_shot_punish:") + QString::number(int(_screenshotPunish)) +
           QStringLiteral(", _versionCode:") + QString::number(_versioncode) +
           QStringLiteral(", _create_time:") + QString::number(_createTime) +
           QStringLiteral(", _update_time:") + QString::number(_updateTime);
}

} // namespace Xmpp
