#pragma once

// Who may send each kind of control message this client takes, and which stored messages it
// may then act on; and who may send a chat message of each chat type, and whose chat it then
// belongs to. A control message names its chat and its messages in its own body, and
// anyone can write a body: what it may do follows from where it came from, which the service
// stamps on every stanza. Every road a control message comes by (live chat stanzas, the
// cipher-text destruction component, stray stanzas, pulled history) is held to this one table:
// a kind that has no row is not handled, a sender outside its row changes nothing, and a
// message outside its reach is left alone.

#include <QString>
#include <QStringList>
#include <QVector>

namespace Xmpp {

class Group;
class Message;

// The addresses honest traffic comes from, one bit each.
enum ControlSender : unsigned {
    NoControlSender = 0,
    // A user's own account at the service's domain, any resource ("u2@<domain>/pc"); never
    // the own account, a room, a service or another domain.
    FromPeer = 1u << 0,
    // The remote-destroy service, which stamps the name of the user it acts for
    // ("u2@remotedestroy.<domain>"); stamped with the own name, it passes on a request of
    // the own account's other device and counts as that device (FromOwnDevice).
    FromDestroyService = 1u << 1,
    // The own account, any resource: another of its devices, or this one's own control
    // message reflected.
    FromOwnDevice = 1u << 2,
    // A member from inside a group's room, which the group service stamps with the member's
    // name ("<group>@conference.<domain>/<member>").
    FromRoomMember = 1u << 3,
    // The group message-status service ("mucmessagestatus.<domain>"), which reports on the
    // own group messages.
    FromStatusService = 1u << 4,
    // The cipher-text destruction component ("ciphertextdestroy.<domain>").
    FromCipherTextService = 1u << 5,
    // A channel's own address ("<channel>@channel.<domain>").
    FromChannel = 1u << 6,
    // A bot's own address ("<bot>@bot.<domain>").
    FromBot = 1u << 7,
    // The assistant account ("<assistant>.<domain>", or its fixed name at the domain, any
    // resource).
    FromAssistant = 1u << 8,
};

// Where a control message came from.
struct ControlOrigin {
    ControlSender sender = NoControlSender;
    // The user the peer or the destroy service speaks for, the group of a room, the own
    // name for an own device, the channel, the bot or the assistant; empty for the services.
    QString name;
    // The member inside the room.
    QString member;
};
ControlOrigin controlOrigin(const QString &from);

// Which stored messages a control message may act on, always within the one chat its
// sender speaks for.
enum class ControlReach {
    // It names none: calls, the cipher-text order, screenshot tips.
    NoMessage,
    // A receipt: from the chat's other side (the peer, the status service) the own messages
    // it reports on; from an own device the other side's messages that device answered.
    Receipt,
    // A burn receipt: as a receipt, and only messages that burn after reading.
    BurnReceipt,
    // A one-to-one remote destroy: its sender's own messages of the chat (a request names
    // only what its sender wrote): the other side's from the peer, the own account's from an
    // own device.
    SenderMessages,
    // A one-to-one destroy receipt: the own messages of the chat whose remote destroy this
    // account asked for and that still await it (Message::remoteDestroyAsked); from an own
    // device any message of the chat it names.
    AskedDestroys,
    // The sending member's own messages of the group; from an own device, the own messages of
    // the group it names.
    MemberMessages,
    // The group's file messages, whoever sent them: the owner's or a manager's Clean File of the
    // group's files (whether its sender held that role then is the dispatch's to judge).
    GroupFiles,
    // Any message of the group the sender speaks from inside.
    GroupMessage,
};

// A kind word that comes as a one-to-one and as a group form has a row for each (the
// group form of "bulk_remote_destroy", the "group_chat" screenshot); the group bulk destroy
// whose body says it cleans files is a form of its own.
enum class ControlForm { OneToOne, Group, GroupFiles };

struct ControlSenderRule {
    QString kind;
    ControlForm form;
    unsigned senders; // ControlSender bits
    ControlReach reach;
};

// Every row, in the dispatch's order.
const QVector<ControlSenderRule> &controlSenderRules();
// The row of a kind and form; null when the client takes no such control message.
const ControlSenderRule *controlSenderRule(const QString &kind,
                                           ControlForm form = ControlForm::OneToOne);
// Whether the rule lets that sender send it.
bool controlSenderAllowed(const ControlSenderRule &rule, const ControlOrigin &origin);

// Whether a stored message is one the rule's control message from `origin` may act on in
// `chat`.
bool withinControlReach(const Message &message, const QString &chat, const ControlSenderRule &rule,
                        const ControlOrigin &origin);

// What is refused is logged by kind, stanza and sender, never by what the message names.
void logControlRefusal(const QString &kind, const QString &stanzaId, const char *why,
                       const QString &from);

// Who may send a chat message of a chat type ("single", "group", "channel", "bot"). The
// sender a message names and the chat it names are both written by whoever sent it: only its
// "from", which the service stamps, tells who sent it, and the chat follows from that. A group
// message comes from its group's room, in the name of the member the room stamps; the own
// account's other devices speak for the own chats; nobody else can write in another's name.
struct ChatSenderRule {
    QString chatType;
    unsigned senders; // ControlSender bits
};
const QVector<ChatSenderRule> &chatSenderRules();

// Who sent a received chat message and whose chat it belongs to, as account names.
struct ChatOrigin {
    QString sender;
    // The chat that holds it: the other account of a one-to-one chat (whoever wrote), the
    // group, the channel or the bot.
    QString chat;
    // Written by the own account: on another device, or an own message coming back.
    bool fromSelf = false;
    // Why the message cannot be taken, null when it can; sender and chat are then empty.
    const char *refusal = nullptr;
    bool allowed() const { return refusal == nullptr; }
};
// From the message's chat type, its stanza's "from" and "to" and its "with" property.
ChatOrigin chatOrigin(const QString &chatType, const QString &from, const QString &to,
                      const QString &with);

// A refused chat message is logged by chat type, uid and sender, never by its content.
void logChatRefusal(const QString &chatType, const QString &uid, const char *why,
                    const QString &from);
// A chat message whose uid another chat's message holds (Messages::heldElsewhere) is
// refused, logged by chat type, stanza id, uid and sender.
void logUidCopyRefusal(const QString &chatType, const QString &stanzaId, const QString &uid,
                       const QString &from);

// ---- group pushes

// Who may change a group by each push the service sends about it. A push says which group it
// changes and who did it, and anybody can put a push's children into a stanza to the room,
// which then relays it in the sender's name: the service's own addresses (the server, its
// components, the room's bare address, which only the group service sends from) always
// count; the room in the name of a member only where that member holds the push's right in
// the group as it stands. (The room also passes an occupant's invitation on from its bare
// address, naming the occupant: that one is the occupant's word.) A settings push is one
// kind for each field it carries, and it counts only when its sender may set every one of
// them.
enum class GroupPush {
    Settings, // a settings push that carries no field this client knows
    Name,
    Avatar,
    Notice,
    PublicId,
    SearchableSwitch,
    MutedSwitch,
    VoiceOnlySwitch,
    ScreenshotPunishSwitch,
    PublicSwitch,
    MemberAttentionSwitch,
    AutoAgreeSwitch,
    RemoteDestroySwitch,
    MemberHideSwitch,
    OwnerChange,
    Managers,
    MemberAdded,   // a member joined (invited, or an application let in)
    MemberRemoved, // a member was removed by another
    MemberLeft,    // a member left
    Disband,
    MemberNickname, // a member's name in the group
    Invitation,     // the own account was invited
    JoinApplication,
    JoinAnswer, // the answer to the own application
    Membership, // a membership push that names no change this client knows
};

// The rights of a member sending from inside the room, one bit each.
enum GroupPushRight : unsigned {
    NoMemberRight = 0,
    // The group's owner, about anybody else.
    ByOwner = 1u << 0,
    // A manager, about anybody but the owner.
    ByManager = 1u << 1,
    // A manager, about a member who is neither the owner nor a manager.
    ByManagerOverMember = 1u << 2,
    // The member the push is about, itself.
    BySubject = 1u << 3,
};

struct GroupPushRule {
    GroupPush kind;
    const char *what; // the kind as the log names it
    unsigned members; // GroupPushRight bits
};

// Every row, one per kind.
const QVector<GroupPushRule> &groupPushRules();
const GroupPushRule &groupPushRule(GroupPush kind);

// The group's roles a push is judged by.
struct GroupRoles {
    QString owner;
    QStringList managers;
};

// Where a group push came from.
struct GroupPushOrigin {
    // The server, one of its components, the own bare account or the group's room without a
    // resource.
    bool service = false;
    // The member in whose name the group's room relays it.
    QString member;
    bool known() const { return service || !member.isEmpty(); }
};
GroupPushOrigin groupPushOrigin(const QString &from, const QString &group);

// Whether a member with those roles may send a push of the rule's kind about `subject` (the
// member it is about; empty where none).
bool groupPushAllowed(const GroupPushRule &rule, const QString &member, const GroupRoles &roles,
                      const QString &subject);

// What a member may do to the group's messages from inside its room: the owner and the
// managers pin (mark for attention) any message and destroy their own remotely at any time; a
// plain member pins only its own, while the group lets members pin and is not muted, and
// destroys its own only while the group allows remote destroy. A pin is judged by the group's
// roles and switches as they stood at `place`, the number of what is pinned (or of the pin) in
// the own session of the group, as the group's record of changes tells them
// (session/sync/GroupRoleHistory.h); 0: by the group as the registry holds it now. Past the
// newest change the record knows, the group now decides, so a live message is judged by it.
bool memberMayPin(const Group &group, const QString &member, const QString &author,
                  qint64 place = 0);
// Whether the member was the group's owner or one of its managers at `place`, as memberMayPin
// judges it (0: the group as the registry holds it now).
bool ownerOrManagerAt(const Group &group, const QString &member, qint64 place = 0);
bool memberMayDestroyRemotely(const Group &group, const QString &member);
// A received group message's attention mark stands only while its sender may pin it in its
// group at the message's place (memberMayPin of its own message at its seqNo), whichever road
// brought it: live, or a pulled page, which is held to the same rule so that nothing refused
// live is taken after Sync Data, and nothing is refused that the group let its sender mark
// then. False, and the mark cleared with one log line (once for the message at that place
// whatever roads offer it), when it may not; true for any other message. The verdict is kept
// for the session, so that a change noted later that dates the message otherwise judges it
// again (session/sync/MarkVerdicts.h). A mark another member put on the message (the member
// the service names, Message::markedBy) is judged by that member's right at the mark's place.
// With `mayWait`, a mark refused at a place the group's record of roles and switches does not
// reach back to (after Sync Data, on a new device) is off only while it waits: it is judged
// again once the pages below are read (MarkVerdicts::judgePending).
bool keepAttentionMark(Message &message, const Group *group, bool mayWait = false);

// A refused push is logged by kind, stanza and sender, never by what it says.
void logGroupPushRefusal(const GroupPushRule &rule, const QString &stanzaId, const char *why,
                         const QString &from);

} // namespace Xmpp
