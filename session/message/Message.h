#pragma once

// A message of a chat as the client keeps and shows it: one object per message, identified
// by its unique id, each property stored under its own key "message:<uid>:<name>" of the
// message database. There is no save step: every setter that changes a stored property
// writes that one property at once while auto-save is on (always, except while load()
// runs, which assigns through the same setters, so their guards apply to loaded values).
//
// A message object has no lock: one object must not be changed from two threads at once.
// Its debug text (toString) holds neither the content nor the attachment.

#include "storage/persistentobject.h"

#include <QStringList>

#include <memory>

namespace Xmpp {

class Attachment;
class ChatMessage;

class Message : public PersistentObject {
    Q_OBJECT
    // Declaration order is storage order: load() visits the properties in this order, and
    // "content" (the first stored one) tells whether the message exists at all.
    Q_PROPERTY(QString uniqueId READ uniqueId WRITE setUniqueId)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(MessageStatus state READ state WRITE setState)
    Q_PROPERTY(ReadStatus readState READ readState WRITE setReadState)
    Q_PROPERTY(QString with READ with WRITE setWith)
    Q_PROPERTY(QString src READ src WRITE setSrc)
    Q_PROPERTY(QString timestamp READ timestamp WRITE setTimestamp)
    Q_PROPERTY(ChatMessageType type READ type WRITE setType)
    Q_PROPERTY(MessageDir dir READ dir WRITE setDir)
    Q_PROPERTY(ChatType chatType READ chatType WRITE setChatType)
    Q_PROPERTY(bool security READ security WRITE setSecurity)
    Q_PROPERTY(MessageBurnType burnType READ burnType WRITE setBurnType)
    // Stored as the attachment's local JSON form.
    Q_PROPERTY(QString attachment READ storedAttachment WRITE setStoredAttachment)
    Q_PROPERTY(bool attention READ attention WRITE setAttention)
    Q_PROPERTY(QString attentioner READ attentioner WRITE setAttentioner)
    Q_PROPERTY(QStringList atNames READ atNames WRITE setAtNames)
    Q_PROPERTY(QString sourceDevice READ sourceDevice WRITE setSourceDevice)
    Q_PROPERTY(QString withDevice READ withDevice WRITE setWithDevice)
    Q_PROPERTY(QString prev READ prev WRITE setPrev)
    Q_PROPERTY(QString next READ next WRITE setNext)
    Q_PROPERTY(QString prevFrom READ prevFrom WRITE setPrevFrom)
    Q_PROPERTY(QString nextFrom READ nextFrom WRITE setNextFrom)
    Q_PROPERTY(QString prevAttention READ prevAttention WRITE setPrevAttention)
    Q_PROPERTY(QString nextAttention READ nextAttention WRITE setNextAttention)
    Q_PROPERTY(QString prevUnread READ prevUnread WRITE setPrevUnread)
    Q_PROPERTY(QString nextUnread READ nextUnread WRITE setNextUnread)
    // Declared 64-bit for the stored format; the number itself is kept in 32 bits.
    Q_PROPERTY(quint64 seqNo READ storedSeqNo WRITE setStoredSeqNo)
    Q_PROPERTY(QString storage READ storage WRITE setStorage)
    Q_PROPERTY(bool replyInfo READ getReplyState WRITE setReplyState)
    Q_PROPERTY(bool topIsRead READ topIsRead WRITE setTopIsRead)
    Q_PROPERTY(bool mediaIsRead READ mediaIsRead WRITE setMediaIsRead)
    Q_PROPERTY(bool unreadable READ unreadable WRITE setUnreadable)
    Q_PROPERTY(bool remoteDestroyAsked READ remoteDestroyAsked WRITE setRemoteDestroyAsked)

public:
    enum MessageStatus : int { Inprogress = 0, Success = 1, Error = 2, Hide = 3, Downloading = 4 };
    Q_ENUM(MessageStatus)

    enum ReadStatus : int {
        Read = 0,
        Unread = 1,
        Sent = 2,
        peerReceived = 3,
        peerRead = 4,
        peerDestroyed = 5,
        peerRemoteDestroyed = 6,
        peerRemoteDestroying = 7,
        peerGroupRemoteDestroyed = 8,
        peerGroupRemoteDestroying = 9,
        peerGroupRemoteDestroyingStart = 10,
        groupUnread = 11,
        groupSomeoneRead = 12,
        groupAllRead = 13,
        groupUnburnt = 14,
        groupSomeoneBurnt = 15,
        groupAllBurnt = 16
    };
    Q_ENUM(ReadStatus)

    enum ChatMessageType : int {
        Unknown = 0,
        Text = 1,
        Audio = 2,
        Image = 3,
        Video = 4,
        File = 5,
        Tips = 6,
        Card = 7,
        GroupVote = 8,
        GroupReview = 9,
        ChannelArticle = 10,
        Share = 11
    };
    Q_ENUM(ChatMessageType)

    enum MessageDir : int { Send = 0, Recv = 1 };
    Q_ENUM(MessageDir)

    enum ChatType : int { SingleChat = 0, GroupChat = 1, ChannelChat = 2, BotChat = 3 };
    Q_ENUM(ChatType)

    enum MessageBurnType : int { BurnNever = 0, BurnShould = 1 };
    Q_ENUM(MessageBurnType)

    // Bound to its keys, with every property at its default; reads and writes nothing.
    explicit Message(const QString &uid);
    ~Message() override;

    // Fills the message from storage; false when the uid is empty, nothing is stored under
    // its "content" key, or the program started quitting. A key without a stored value
    // leaves its property at the default.
    [[nodiscard]] bool load();

    // Whether a message of that uid is stored (its "timestamp" key holds a value).
    Q_INVOKABLE static bool cached(const QString &uid);
    // One stored value of a message without building it; invalid when none is stored.
    Q_INVOKABLE static QVariant valueByIDAndValueName(const QString &uid, const QString &valueName,
                                                      bool cache);

    // The key the message is kept under: part of every stored key and of every link and
    // index that names it, never a stored value. Only assigns.
    //
    // A message is its chat and its uid. The uid is chosen by whoever sent the message, so
    // a stanza may carry the uid of another chat's message: the one held keeps the uid as
    // its key, and an arriving message of another chat with that uid is refused as a copy
    // (unless a pull proves the held one the later, Messages::putAsideLaterElsewhere). A
    // message stored before that rule is kept under its chat's key instead (the uid, the mark,
    // the chat: chatKey). A tip is kept under a key of its own that begins with the mark
    // (Messages::tipKey), which no uid reaches. What goes out on the wire is the uid alone
    // (wireUid), and an id that came in over the wire names a message only together with its
    // chat (Messages::messageIn).
    QString uniqueId() const { return _uniqueId; }
    void setUniqueId(const QString &uid) { _uniqueId = uid; }
    // The uid its sender gave it (the key without the chat part).
    QString wireUid() const { return wireUidOf(_uniqueId); }

    // Marks the chat part of a chat's key. No uid that comes over the wire may hold it.
    static constexpr QChar kChatKeyMark = QChar(0x00A7);
    // The key of the message of `chat` with that uid when another chat holds the uid.
    static QString chatKey(const QString &uid, const QString &chat);
    // The uid a key stands for.
    static QString wireUidOf(const QString &key);
    // Whether a uid from the wire can name a message: not empty and free of the mark.
    static bool isWireUid(const QString &uid);
    // The accounts a received mention property names: the strings of its JSON array, each
    // compared exactly (the form of the message reading table, which the service reads too).
    static QStringList mentionedNames(const QString &value);

    QString content() const { return _content; }
    void setContent(const QString &content);
    MessageStatus state() const { return _state; }
    void setState(MessageStatus state);
    ReadStatus readState() const { return _readState; }
    // Callers check canUpdateReadState first.
    void setReadState(ReadStatus state);
    QString with() const { return _with; }
    void setWith(const QString &with);
    QString src() const { return _src; }
    void setSrc(const QString &src);
    // Decimal milliseconds since the Unix epoch.
    QString timestamp() const { return _timestamp; }
    void setTimestamp(const QString &timestamp);
    ChatMessageType type() const { return _type; }
    void setType(ChatMessageType type);
    MessageDir dir() const { return _dir; }
    void setDir(MessageDir dir);
    ChatType chatType() const { return _chatType; }
    void setChatType(ChatType type);
    bool security() const { return _security; }
    void setSecurity(bool on);
    MessageBurnType burnType() const { return _burnType; }
    // Whether a message read from `msg` burns (a destroy on the server takes it): what its
    // sender asked, but a poll and a review never do.
    static MessageBurnType burnTypeOf(const ChatMessage &msg);
    void setBurnType(MessageBurnType type);

    Attachment attachment() const;
    void setAttachment(const Attachment &attachment);
    // The preview of an article or web page, written with the whole attachment.
    void setAttachmentArticleInfo(const QString &title, const QString &url, const QString &desc,
                                  const QString &imgUrl);
    // The quoted message, written with the whole attachment; the reply state is the
    // caller's (setReplyState).
    void setReplyInfo(const QString &content, ChatMessageType type, const QString &src,
                      const QString &uid, const QString &encryptHead);
    // Makes this message a reply quoting `quoted` (a file message by its attachment as a
    // body carries it, any other by its text), which it names by its wire uid: the key it
    // is kept under here never goes out.
    void quote(const Message &quoted);

    bool attention() const { return _attention; }
    void setAttention(bool on);
    QString attentioner() const { return _attentioner; }
    void setAttentioner(const QString &attentioner);
    // Who marked the message for attention and at which place of the own session, as the
    // service's entry says (ChatMessage::serviceMarker); empty only for a mark sent with the
    // message itself.
    // Read where the mark is judged; not stored.
    QString markedBy() const { return _markedBy; }
    qint64 markPlace() const { return _markPlace; }
    void setServiceMark(const QString &marker, qint64 place) {
        _markedBy = marker;
        _markPlace = place;
    }
    QStringList atNames() const { return _atNames; }
    void setAtNames(const QStringList &names);
    QString sourceDevice() const { return _sourceDevice; }
    void setSourceDevice(const QString &device);
    QString withDevice() const { return _withDevice; }
    void setWithDevice(const QString &device);

    // The links of the history, attention and unread chains. A link to the message itself
    // or to the present value changes nothing and writes nothing; linking both neighbours is
    // the registry's work.
    QString prev() const { return _prev; }
    void setPrev(const QString &uid);
    QString next() const { return _next; }
    void setNext(const QString &uid);
    QString prevFrom() const { return _prevFrom; }
    void setPrevFrom(const QString &uid);
    QString nextFrom() const { return _nextFrom; }
    void setNextFrom(const QString &uid);
    QString prevAttention() const { return _prevAttention; }
    void setPrevAttention(const QString &uid);
    QString nextAttention() const { return _nextAttention; }
    void setNextAttention(const QString &uid);
    QString prevUnread() const { return _prevUnread; }
    void setPrevUnread(const QString &uid);
    QString nextUnread() const { return _nextUnread; }
    void setNextUnread(const QString &uid);

    // The server's sequence number within the chat; 0 until assigned. A number above 0 also
    // writes the chat's index "message:peer:<with>:<n>" = uid, unless another message of the
    // chat holds that number (an older index key stays; the registry removes it with the
    // message, when it is still this message's).
    int seqNo() const { return _seqNo; }
    void setSeqNo(int n);
    // Whether the stored message `uid` is of `chat` and holds the number n itself: only then
    // is the chat's index key of n its.
    static bool holdsNumber(const QString &uid, const QString &chat, int n);
    // Whether the service's entry of that number (0: none given) can be this message. Within
    // a chat the service may keep two entries under one uid (a copy of it, a second stanza
    // with its id): what the wire says of an entry reaches only the message of its number,
    // unless either side has none to tell.
    bool isEntryNumbered(quint64 seqNo) const {
        return seqNo == 0 || _seqNo <= 0 || quint64(_seqNo) == seqNo;
    }

    // Compact JSON ("keys", "size", "files") of where the message's files lie in the cloud.
    QString storage() const { return _storage; }
    void setStorage(const QString &storage);
    // Whether the message quotes another one (the quoted data is in the attachment).
    bool getReplyState() const { return _replyInfo; }
    void setReplyState(bool on);
    // An unchanged value writes nothing.
    bool topIsRead() const { return _topIsRead; }
    void setTopIsRead(bool on);
    bool mediaIsRead() const { return _mediaIsRead; }
    void setMediaIsRead(bool on);
    // A received encrypted message whose head or body did not verify or decrypt: its content
    // is the encrypted body as it came, which the chat shows as a message that could not be
    // read, and no delivery receipt goes out for it. Written only when it changes (a readable
    // message stores no key for it).
    bool unreadable() const { return _unreadable; }
    void setUnreadable(bool on);
    // An own message whose remote destroy this account asked the other side of its chat
    // for, awaiting that side's receipt: only such a message does a receipt remove. Kept
    // with the message, so that a receipt after a restart still finds it; written only when
    // it changes (a message never asked about stores no key for it). A whole chat's request
    // is kept with the chat's user instead (User::remoteDestroyAskedUpTo): it covers the own
    // messages of that chat stamped no later than the newest message the chat held then.
    bool remoteDestroyAsked() const;
    void setRemoteDestroyAsked(bool on);

    // When the read or burn status was last asked of the server; in memory only. All bits
    // set after construction, 0 after a successful load.
    quint64 requestedStatusTimestamp() const { return _requestedStatusTimestamp; }
    void setRequestedStatusTimestamp(quint64 ms) { _requestedStatusTimestamp = ms; }

    // A received message not yet read.
    bool unread() const { return _dir == Recv && _readState == Unread; }
    // Whether the @ names hold the own name (case-sensitive).
    bool AT() const;
    // The read-state order: a received message only moves down (Unread to Read), a sent one
    // only up (Sent, peerReceived, peerRead, ...), so a late receipt never moves it back.
    bool canUpdateReadState(ReadStatus status) const;

    bool isCardMessage() const { return _type == Card; }
    bool hasAttchment() const;
    bool isMediaMessage() const;

    // The timestamp as a number, 0 when it is none.
    quint64 timestampUint() const;
    // Counts the times any message's timestamp was replaced by a different one (a first
    // timestamp on a new object does not count): what a registry knows about the order of
    // the messages it linked holds only while this stays the same.
    static quint64 timestampChanges();
    // Counts every write that gave any message a different timestamp, a first one included:
    // an order by time built over registered messages holds only while this stays the same.
    static quint64 timestampWrites();
    bool operator<(const Message &other) const { return timestampUint() < other.timestampUint(); }
    bool operator<=(const Message &other) const { return timestampUint() <= other.timestampUint(); }
    bool operator>(const Message &other) const { return timestampUint() > other.timestampUint(); }
    bool operator>=(const Message &other) const { return timestampUint() >= other.timestampUint(); }

    // Developer's description; holds neither the content nor the attachment.
    Q_INVOKABLE QString toString() const;

    // The wire message to send, or null: an assembly that failed (empty body) marks this
    // message Error and gives null, so it never reaches the delivery engine; a kind that is
    // never sent gives null and changes nothing.
    Xmpp::ChatMessage *assemble();

public slots:
    // Fills this message from a received wire message whose body is already decrypted.
    // Always true.
    bool parse(Xmpp::ChatMessage *msg);
    // The wire message of this outgoing message (owned by the caller), or null for a kind
    // that is never sent. An encrypted kind whose encryption fails comes back with an empty
    // body and only its class properties.
    Xmpp::ChatMessage *dump() const;

protected:
    QVariant read(const QString &key) override;
    bool write(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;
    bool readUnder(const QString &prefix, const QStringList &names,
                   QHash<QString, QVariant> &values) override;

private:
    QString storedAttachment() const;
    void setStoredAttachment(const QString &json);
    quint64 storedSeqNo() const { return quint64(_seqNo); }
    void setStoredSeqNo(quint64 n) { setSeqNo(int(n)); }
    // The link setters' guard and write.
    void setLink(QString &field, const char *name, const QString &uid);
    void writeAttachment();

    QString _uniqueId;
    QString _content;
    MessageStatus _state = Success;
    ReadStatus _readState = Unread;
    QString _with;
    QString _src;
    QString _timestamp;
    ChatMessageType _type = Unknown;
    MessageDir _dir = Recv;
    ChatType _chatType = SingleChat;
    bool _security = false;
    MessageBurnType _burnType = BurnNever;
    // Null while the record is the empty one, as for most messages (a text, a tip): an empty
    // record in every message of a large history would cost as much as its text.
    std::unique_ptr<Attachment> _attachment;
    const Attachment &attachmentRecord() const;
    // The record to change, made on the first change.
    Attachment &editAttachment();
    void keepAttachment(const Attachment &attachment);
    bool _attention = false;
    QString _attentioner;
    QString _markedBy;
    qint64 _markPlace = 0;
    QStringList _atNames;
    QString _sourceDevice;
    QString _withDevice;
    QString _prev;
    QString _next;
    QString _prevFrom;
    QString _nextFrom;
    QString _prevAttention;
    QString _nextAttention;
    QString _prevUnread;
    QString _nextUnread;
    int _seqNo = 0;
    QString _storage;
    bool _replyInfo = false;
    bool _topIsRead = false;
    bool _mediaIsRead = false;
    bool _unreadable = false;
    bool _remoteDestroyAsked = false;
    quint64 _requestedStatusTimestamp = ~quint64(0);
};

} // namespace Xmpp
