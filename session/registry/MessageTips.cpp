// System tips: the tip message (a stored message of type Tips holding the record's JSON),
// the pull of history a numbered tip runs ahead of, and the sentence shown for a tip.

#include "session/registry/Messages.h"

#include "core/logs.h"
#include "lang/lang.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/Peer.h"
#include "session/registry/Peers.h"
#include "session/registry/SessionTraffic.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUuid>

#include <optional>

namespace Xmpp {
namespace {

constexpr int kFileNameShown = 30;

Message::ChatType chatTypeOf(const QString &peer) {
    if (Peer::checkNameIsUser(peer) || peer == customerServer()) return Message::SingleChat;
    if (Peer::checkNameIsGroup(peer)) return Message::GroupChat;
    if (Peer::checkNameIsBot(peer)) return Message::BotChat;
    return Message::ChannelChat;
}

QString shortFileName(const QString &name) {
    return name.size() > kFileNameShown ? name.left(kFileNameShown - 2) + QStringLiteral("...")
                                        : name;
}

// The texts of the switch kinds: switched on, switched off.
LangKey switchKey(Tips::Type type, bool on) {
    struct Pair {
        Tips::Type type;
        LangKey opened, closed;
    };
    static const Pair pairs[] = {
        {Tips::ScreenshotPunishSwitched, lng_tips_group_screenshot_punish_opened__tagged,
         lng_tips_group_screenshot_punish_closed__tagged},
        {Tips::ForbiddenModeSwitched, lng_tips_group_forbidden_mode_opened__tagged,
         lng_tips_group_forbidden_mode_closed__tagged},
        {Tips::AudioModeSwitched, lng_tips_group_audio_mode_opened__tagged,
         lng_tips_group_audio_mode_closed__tagged},
        {Tips::PublicSwitched, lng_tips_group_public_switch_opened__tagged,
         lng_tips_group_public_switch_closed__tagged},
        {Tips::SearchableSwitched, lng_tips_group_orvoid_or_nickname_searchable_opened__tagged,
         lng_tips_group_orvoid_or_nickname_searchable_closed__tagged},
        {Tips::MemberAttentionSwitched, lng_tips_group_member_send_attention_opened__tagged,
         lng_tips_group_member_send_attention_closed__tagged},
        {Tips::AutoAgreeSwitched, lng_tips_group_auto_request_agree_opened__tagged,
         lng_tips_group_auto_request_agree_closed__tagged},
        {Tips::RemoteDestroySwitched, lng_tips_group_remote_destory_switch_opened__tagged,
         lng_tips_group_remote_destroy_switch_closed__tagged},
    };
    for (const Pair &p : pairs)
        if (p.type == type) return on ? p.opened : p.closed;
    return lngkeys_cnt;
}

// The kinds that name the group's other members: the own user joined or made the group.
bool namesOthers(Tips::Type type) {
    return type == Tips::JoinByInvitation || type == Tips::JoinByApplication ||
           type == Tips::GroupCreated;
}

// The group's other members as the tip keeps them: a JSON array of their node names in the
// tip's info, taken when the tip was made, so that the tip tells who were there then.
QString membersRecord(const Group *group, const QString &self) {
    QJsonArray names;
    if (group) {
        for (const QString &m : group->members())
            if (m != self) names.append(m);
    }
    return QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
}

// The member list a tip keeps; not set for a tip made before tips kept one.
std::optional<QStringList> keptMembers(const QString &info) {
    const QJsonDocument document = QJsonDocument::fromJson(info.toUtf8());
    if (!document.isArray()) return std::nullopt;
    QStringList names;
    for (const QJsonValue &name : document.array())
        if (name.isString()) names.append(name.toString());
    return names;
}

// The words of the roads in a tip's key, and of the two kinds of key only the registry gives:
// a tip of this client's own (a fresh id) and one moved aside from a wire uid.
QString roadWord(Messages::TipRoad road) {
    switch (road) {
    case Messages::TipRoad::Screenshot: return QStringLiteral("shot");
    case Messages::TipRoad::GroupPush: return QStringLiteral("push");
    case Messages::TipRoad::OwnerChange: return QStringLiteral("owner");
    }
    return QString();
}
const QString kLocalWord = QStringLiteral("local");
const QString kKeptWord = QStringLiteral("kept");

// The parts of a tip's key: (empty), road, chat, sender, id.
constexpr int kTipKeyParts = 5;

QString joinedTipKey(const QString &road, const QString &chat, const QString &sender,
                     const QString &id) {
    const QChar mark = Message::kChatKeyMark;
    return mark + road + mark + chat + mark + sender + mark + id;
}

// The wire id an earlier version kept the tip of that road and stanza id under.
QString earlierTipId(const QString &road, const QString &id) {
    if (road == roadWord(Messages::TipRoad::OwnerChange)) return id + QLatin1String("_owner");
    if (road == roadWord(Messages::TipRoad::Screenshot) ||
        road == roadWord(Messages::TipRoad::GroupPush))
        return id;
    return QString();
}

} // namespace

QString Messages::tipKey(TipRoad road, const QString &chat, const QString &sender,
                         const QString &id) {
    if (chat.isEmpty() || !Message::isWireUid(id) || chat.contains(Message::kChatKeyMark) ||
        sender.contains(Message::kChatKeyMark))
        return QString();
    return joinedTipKey(roadWord(road), chat, sender, id);
}

QString Messages::keptTipKey(const QString &chat, const QString &uid) {
    return joinedTipKey(kKeptWord, chat, QString(), uid);
}

Message *Messages::heldTip(const QString &chat, const QString &key) {
    const QStringList parts = key.split(Message::kChatKeyMark);
    if (chat.isEmpty() || parts.size() != kTipKeyParts || !parts.at(0).isEmpty() ||
        parts.at(2) != chat)
        return nullptr;
    const auto tipIn = [&](const QString &k) -> Message * {
        Message *m = registered(k);
        if (!m && Message::cached(k)) m = message(k);
        return m && m->with() == chat && m->type() == Message::Tips ? m : nullptr;
    };
    if (Message *m = tipIn(key)) return m;
    const QString earlier = earlierTipId(parts.at(1), parts.at(4));
    if (earlier.isEmpty()) return nullptr;
    for (const QString &k : {earlier, Message::chatKey(earlier, chat), keptTipKey(chat, earlier)})
        if (Message *m = tipIn(k)) return m;
    return nullptr;
}

Message *Messages::createTipsMessage(const QString &tipKey, const QString &peer, Tips::Type type,
                                     const QString &source, const QString &sourceNick,
                                     const QString &target, const QString &targetNick, bool sw,
                                     const QString &timestamp, const QString &seqNo,
                                     const QString &info) {
    if (peer.isEmpty() || type == Tips::None) {
        LOG_W(QStringLiteral("invalid peer or tips type for msg creation"));
        return nullptr;
    }
    // A tip of this client's own takes a fresh id; any other the key its origin gives.
    const QString key = tipKey.isEmpty()
                            ? joinedTipKey(kLocalWord, peer, QString(),
                                           QUuid::createUuid().toString(QUuid::WithoutBraces))
                            : tipKey;
    const QStringList parts = key.split(Message::kChatKeyMark);
    if (parts.size() != kTipKeyParts || !parts.at(0).isEmpty() || parts.at(2) != peer) {
        LOG_W(QStringLiteral("invalid key for tips message"));
        return nullptr;
    }
    {
        QMutexLocker locker(&_keyMutex);
        if (_tipsMaking.contains(key)) {
            LOG_W(QStringLiteral("duplicate tips message"));
            return nullptr;
        }
        _tipsMaking.insert(key);
    }
    const auto made = [this, &key](Message *m) {
        QMutexLocker locker(&_keyMutex);
        _tipsMaking.remove(key);
        return m;
    };
    if (heldTip(peer, key)) {
        LOG_W(QStringLiteral("duplicate tips message"));
        return made(nullptr);
    }
    // A tip naming the group's others keeps who they were, whoever joins or leaves later.
    const QString kept = namesOthers(type) && info.isEmpty()
                             ? membersRecord(peerData()->group(peer), selfName())
                             : info;
    const Tips record(type, source, sourceNick, target, targetNick, sw, kept);
    auto *m = new Message(key);
    m->setType(Message::Tips);
    m->setContent(record.dump());
    m->setWith(peer);
    m->setChatType(chatTypeOf(peer));
    m->setTimestamp(timestamp.isEmpty() ? QString::number(QDateTime::currentMSecsSinceEpoch())
                                        : timestamp);
    m->setSrc(QString());
    m->setDir(Message::Send);
    m->setState(Message::Success);
    m->setSecurity(true);
    m->setBurnType(Message::BurnNever);
    if (!seqNo.isEmpty()) {
        const int number = seqNo.toInt();
        m->setSeqNo(number);
        LOG_I(QStringLiteral("create tips with valid seqno for:%1").arg(key));
        if (Peer *p = peerData()->peer(peer)) {
            int local = 0;
            if (!p->lastMessage().isEmpty()) {
                if (Message *latest = latestMessageIncludeSeqNo(p->lastMessage(), true))
                    local = latest->seqNo();
            }
            if (number > local + 1) {
                LOG_W(QStringLiteral("new tips message received, request seq: %1, local seqno: %2")
                          .arg(number)
                          .arg(local));
                if (SessionTraffic *traffic = sessionTraffic()) {
                    if (local == 0) {
                        traffic->requestChatMsg(peer, quint64(number), -kPulledHistoryPage);
                    } else {
                        const HistoryPull pull = missingHistoryPull(local, number);
                        traffic->requestChatMsg(peer, pull.start, pull.length);
                    }
                }
            }
        }
    }
    addMessage(peer, m);
    cacheMessage(peer, m);
    return made(m);
}

QString Messages::tipsContent(const Message *message) {
    if (!message) return QString();
    Tips tip;
    tip.load(message->content());
    Peers *peers = peerData();
    const QString chat = message->with();
    const QString self = selfName();
    const QString you = lang(lng_from_you);
    // The own account where the sentence acts on it ("… hired you as manager") is not its
    // subject: the word loses the capital it has at the start of a tip.
    QString youActedOn = you;
    if (!youActedOn.isEmpty()) youActedOn[0] = youActedOn.at(0).toLower();
    // A member by the name he has in the group now. One the registry holds no user for (no
    // friend, or not yet known) goes by the name the group's record gives him, else by the
    // name the tip was made with, else by his account: a tip never leaves a member's slot
    // blank, and names him as the others are once he is known.
    const auto member = [&](const QString &u, const QString &madeWith = QString()) {
        const QString name = u.isEmpty() ? QString() : peers->groupMemberName(chat, u);
        if (!name.isEmpty()) return name;
        return madeWith.isEmpty() ? u : madeWith;
    };
    const auto ownOrMember = [&](const QString &u, const QString &madeWith = QString()) {
        return !self.isEmpty() && u == self ? you : member(u, madeWith);
    };
    const auto displayName = [&](const QString &name) {
        Peer *p = peers->peer(name);
        return p ? p->displayName() : QString();
    };
    // The members the tip kept, each by the name he has now; a tip that kept none names the
    // group's members of today.
    const auto others = [&]() {
        QStringList names;
        Group *group = peers->group(chat);
        if (!group) return QString();
        const std::optional<QStringList> kept = keptMembers(tip.info);
        for (const QString &m : kept ? *kept : group->members()) {
            if (m == self) continue;
            const QString name = member(m);
            if (!name.isEmpty()) names.append(name);
        }
        return names.join(lang(lng_tips_join_group_by_invitation_sep));
    };
    const QString owner = ownOrMember(tip.source, tip.sourceNick);
    switch (tip.type) {
    case Tips::Screenshot: {
        QString someone;
        if (!self.isEmpty() && tip.source == self) someone = you;
        else if (message->chatType() == Message::GroupChat) someone = member(tip.source);
        else someone = displayName(tip.source);
        return lng_tips_screenshot(lt_someone, someone);
    }
    case Tips::BecomeFriend: return lng_tips_become_friend(lt_someone, displayName(tip.source));
    case Tips::JoinByInvitation: {
        const QString list = others();
        return list.isEmpty() ? QString()
                              : QString(lng_tips_join_group_by_invitation(
                                    lt_owner, member(tip.source), lt_others, list));
    }
    case Tips::JoinByApplication: {
        const QString list = others();
        return list.isEmpty() ? QString()
                              : QString(lng_tips_join_group_by_application(lt_others, list));
    }
    case Tips::GroupCreated: {
        const QString list = others();
        return list.isEmpty() ? QString(lang(lng_tips_join_group_by_create_single))
                              : QString(lng_tips_join_group_by_create(lt_others, list));
    }
    case Tips::SomeoneJoinByInvitation:
        return lng_tips_someone_join_group_by_invitation(lt_owner, owner, lt_someone,
                                                         member(tip.target));
    case Tips::SomeoneJoinByApplication:
        if (!self.isEmpty() && tip.source == self)
            return lng_tips_someone_join_group_by_application_from_you(lt_owner, you, lt_someone,
                                                                       member(tip.target));
        return lng_tips_someone_join_group_by_application(lt_owner, member(tip.source), lt_someone,
                                                          member(tip.target));
    case Tips::SomeoneQuit:
        return lng_tips_someone_quit_group(lt_someone, member(tip.source, tip.sourceNick));
    case Tips::SomeoneKicked:
        return lng_tips_someone_be_kicked_from_group(lt_someone,
                                                     member(tip.target, tip.targetNick));
    case Tips::OwnerChanged:
        return lng_tips_group_owner_changed(
            lt_oldowner, owner, lt_newowner,
            !self.isEmpty() && tip.target == self ? youActedOn : member(tip.target));
    case Tips::NameChanged: return lng_tips_group_name_changed(lt_owner, owner);
    case Tips::NewsChanged: return lng_tips_group_news_changed(lt_owner, owner);
    case Tips::AvatarChanged: return lng_tips_group_avatar_changed(lt_owner, owner);
    case Tips::OrvoIdChanged: return lng_tips_group_orvoid_changed(lt_owner, owner);
    case Tips::ScreenshotPunishSwitched:
    case Tips::ForbiddenModeSwitched:
    case Tips::AudioModeSwitched:
    case Tips::PublicSwitched:
    case Tips::SearchableSwitched:
    case Tips::MemberAttentionSwitched:
    case Tips::AutoAgreeSwitched:
    case Tips::RemoteDestroySwitched: return lang(switchKey(tip.type, tip.sw)).tag(lt_owner, owner);
    case Tips::Info: return tip.info;
    case Tips::FileSendFailed:
        return lng_tips_message_file_send_failed(lt_filename, shortFileName(tip.info));
    case Tips::FileSendSucceeded:
        return lng_tips_message_file_send_succeed(lt_filename, shortFileName(tip.info));
    case Tips::FileReceived:
        return lng_tips_single_file_received(lt_filename, shortFileName(tip.info));
    case Tips::ManagerChanged: {
        const bool selfSource = !self.isEmpty() && tip.source == self;
        const bool selfTarget = !self.isEmpty() && tip.target == self;
        const QString boss = selfSource ? you : member(tip.source);
        const QString someone = selfTarget ? youActedOn : member(tip.target, tip.targetNick);
        if (selfSource || selfTarget)
            return tip.sw
                       ? lng_tips_group_set_someone_manager(lt_owner, boss, lt_someone, someone)
                       : lng_tips_group_unset_someone_manager(lt_owner, boss, lt_someone, someone);
        return tip.sw ? lng_tips_group_set_someone_manager_unrelated(lt_someone, someone)
                      : lng_tips_group_unset_someone_manager_unrelated(lt_someone, someone);
    }
    case Tips::ChannelSubscribed: return lng_channel_subscribe_succeed(lt_name, tip.sourceNick);
    case Tips::BotSubscribed: return lng_bot_subscribe_succeed(lt_name, tip.sourceNick);
    default: return QString();
    }
}

} // namespace Xmpp
