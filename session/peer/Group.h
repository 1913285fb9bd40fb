#pragma once

// A multi-user room. A security group's messages are encrypted with the room's own key
// bundle, which the group hands to the key store whenever it changes (it never appears in a
// log or in toString). A group without a picture of its own shows one composed from the
// circular photos of up to five members; a group whose member list is hidden from the own
// user never shows member photos.

#include "core/lockedvalue.h"
#include "session/peer/Peer.h"

#include <QJsonObject>
#include <QVariantMap>

namespace wire {
class MucRoomInfo;
class MucRoomUpdateInfo;
} // namespace wire

namespace Xmpp {

class Group : public Peer {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(QString orvoId READ orvoId WRITE setOrvoId)
    Q_PROPERTY(QString createTime READ createTime WRITE setCreateTime)
    Q_PROPERTY(QString creator READ creator WRITE setCreator)
    Q_PROPERTY(QString owner READ owner WRITE setOwner)
    Q_PROPERTY(bool security READ security WRITE setSecurity)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar)
    Q_PROPERTY(QString news READ news WRITE setNews)
    Q_PROPERTY(QStringList members READ members WRITE setMembers)
    Q_PROPERTY(QStringList focusList READ focusList WRITE setFocusList)
    Q_PROPERTY(QVariantMap memberNicks READ memberNicks WRITE setMemberNicks)
    Q_PROPERTY(bool pushState READ pushState WRITE setPushState)
    Q_PROPERTY(bool voiceState READ voiceState WRITE setVoiceState)
    Q_PROPERTY(bool forbiddenState READ forbiddenState WRITE setForbiddenState)
    Q_PROPERTY(bool orvoIdSearchable READ orvoIdSearchable WRITE setOrvoIdSearchable)
    Q_PROPERTY(QString lastMessage READ lastMessage WRITE setLastMessage)
    Q_PROPERTY(QString firstUnreadMessage READ firstUnreadMessage WRITE setFirstUnreadMessage)
    Q_PROPERTY(QString lastAttention READ lastAttention WRITE setLastAttention)
    Q_PROPERTY(QString lastAT READ lastAT WRITE setLastAT)
    Q_PROPERTY(QVariantMap memberLastMessages READ memberLastMessages WRITE setMemberLastMessages)
    Q_PROPERTY(Xmpp::Peer::Switch screenshotPunish READ screenshotPunish WRITE setScreenshotPunish)
    Q_PROPERTY(
        bool groupPublicSwitchState READ groupPublicSwitchState WRITE setGroupPublicSwitchState)
    Q_PROPERTY(bool memberSendTopMessage READ memberSendTopMessage WRITE setMemberSendTopMessage)
    Q_PROPERTY(bool autoRequestAgree READ autoRequestAgree WRITE setAutoRequestAgree)
    Q_PROPERTY(QVariantMap groupManagers READ managers WRITE setManagers)
    Q_PROPERTY(int firstSeqNo READ firstSeqNo WRITE setFirstSeqNo)
    Q_PROPERTY(QString lastReply READ lastReply WRITE setLastReply)
    Q_PROPERTY(bool remoteDestroy READ remoteDestroy WRITE setRemoteDestoryState)
    Q_PROPERTY(QByteArray keyBundle READ keyBundle WRITE setKeyBundle)
    Q_PROPERTY(bool memberHide READ memberHide WRITE setMemberHide)

public:
    explicit Group(const QString &name);

    bool isGroup() const override { return true; }

    // What the chat list's workers read of a group (its name, owner, managers, member
    // nicknames and member hiding: whether a history page hides its tips, a member's name in
    // a search) while sync answers and pushes change it: each getter hands out a copy, and a
    // view by reference is for the window's thread, the one that assigns them.
    QString nickname() const { return _nickname.get(); }
    const QString &nicknameView() const { return _nickname.assignersView(); }
    void setNickname(const QString &v);
    QString orvoId() const override { return _orvoId; }
    void setOrvoId(const QString &v) override;
    QString createTime() const { return _createTime; }
    void setCreateTime(const QString &v);
    QString creator() const { return _creator; }
    void setCreator(const QString &v);
    QString owner() const { return _owner.get(); }
    const QString &ownerView() const { return _owner.assignersView(); }
    void setOwner(const QString &v);
    bool security() const { return _security; }
    void setSecurity(bool v);
    QString avatar() const override { return _avatar; }
    void setAvatar(const QString &v);
    const QString &news() const { return _news; }
    void setNews(const QString &v);
    QStringList members() const { return _members.get(); }
    // A member added or removed (not a reordering) recomposes the picture of a group
    // without one of its own.
    void setMembers(const QStringList &v);
    bool containsMember(const QString &member) const {
        return _members.with([&member](const QStringList &m) { return m.contains(member); });
    }
    QStringList focusList() const { return _focusList; }
    void setFocusList(const QStringList &v);
    QVariantMap memberNicks() const { return _memberNicks.get(); }
    void setMemberNicks(const QVariantMap &v);
    bool pushState() const override { return _pushState; }
    void setPushState(bool v);
    bool voiceState() const { return _voiceState; }
    void setVoiceState(bool v);
    bool forbiddenState() const { return _forbiddenState; }
    void setForbiddenState(bool v);
    bool orvoIdSearchable() const { return _orvoIdSearchable; }
    void setOrvoIdSearchable(bool v);
    QString lastMessage() const override { return _lastMessage.get(); }
    void setLastMessage(const QString &v) override;
    QString firstUnreadMessage() const override { return _firstUnreadMessage.get(); }
    void setFirstUnreadMessage(const QString &v) override;
    QString lastAttention() const { return _lastAttention.get(); }
    void setLastAttention(const QString &v);
    QString lastAT() const { return _lastAT; }
    void setLastAT(const QString &v);
    QVariantMap memberLastMessages() const { return _memberLastMessages; }
    void setMemberLastMessages(const QVariantMap &v);
    QString memberLastMessage(const QString &member) const;
    void setMemberLastMessage(const QString &member, const QString &uid);
    Switch screenshotPunish() const override { return _screenshotPunish; }
    void setScreenshotPunish(Switch v);
    bool groupPublicSwitchState() const { return _groupPublicSwitchState; }
    void setGroupPublicSwitchState(bool v);
    bool memberSendTopMessage() const { return _memberSendTopMessage; }
    void setMemberSendTopMessage(bool v);
    bool autoRequestAgree() const { return _autoRequestAgree; }
    void setAutoRequestAgree(bool v);
    // Manager name -> the same name.
    QVariantMap managers() const { return _managers.get(); }
    bool isManager(const QString &name) const {
        return _managers.with([&name](const QVariantMap &m) { return m.contains(name); });
    }
    void setManagers(const QVariantMap &v);
    // The managers with one more, or one fewer, or exactly those named, written through as
    // setManagers writes them.
    void addManager(const QString &name);
    void removeManager(const QString &name);
    void setManagerNames(const QStringList &names);
    int firstSeqNo() const override { return _firstSeqNo; }
    void setFirstSeqNo(int v) override;
    QString lastReply() const { return _lastReply; }
    void setLastReply(const QString &v);
    bool remoteDestroy() const { return _remoteDestroy; }
    void setRemoteDestoryState(bool v);
    QByteArray keyBundle() const { return _keyBundle; }
    // A changed bundle hands its key pairs to the key store.
    void setKeyBundle(const QByteArray &v);
    bool memberHide() const { return _memberHide.load(std::memory_order_relaxed); }
    void setMemberHide(bool v);

    QString displayName() const override { return _nickname.get(); }
    QString displayNameChars() const override { return _displayNameChars; }
    void setDisplayNameChars(const QString &text) override;
    const QString &nicknameChars() const { return _nicknameChars; }
    const QString &newsChars() const { return _newsChars; }
    QString memberNickChars(const QString &member) const { return _memberNicksChars.value(member); }
    QMap<QString, QString> memberNicksChars() const { return _memberNicksChars; }
    void setMemberNickCharsByNicks(const QVariantMap &nicks);
    int memberCount() const { return _memberCount; }
    void setMemberCount(int count) { _memberCount = count; }

    // Fill roads; each returns true. The merge keeps the target's members and nicknames when
    // the source carries none (a group from a search result).
    bool parse(Group *other);
    bool parse(const QJsonObject &room);
    bool parse(const wire::MucRoomInfo &info);
    bool parse(const wire::MucRoomUpdateInfo &info);

    void updatePhoto(const QString &previousAvatar) override;
    // The composed picture, or a blank handle when the same member photos are loaded as in
    // the last composition.
    PeerImagePtr _groupDefAssambleAvatar();
    // Photo blank, composition incomplete, no composed names: the next update composes.
    void resetComposedPhoto();
    // The members a composed picture draws (the first five), and whether one is among them.
    QStringList drawnMembers() const;
    bool drawsMember(const QString &member) const;
    // A member's photo changed: a composed picture that draws that member is drawn again
    // (the loaded names alone show no difference). True when the photo changed.
    bool memberPhotoChanged(const QString &member);

    QString toString() const;

    // Whether the group hides its members from the own user (not its owner nor a manager).
    bool hiddenFromSelf() const;

private:
    PeerImagePtr ownPicture() const;
    // The composition; force draws even when the same member photos are loaded as last time.
    PeerImagePtr compose(bool force);
    // Composes into the photo (true when it changed); fresh: nothing is shown yet or the own
    // picture just went, so the picture is drawn whatever the last composition showed.
    bool composeInto(bool fresh);

    LockedValue<QString> _nickname;
    QString _orvoId;
    QString _createTime;
    QString _creator;
    LockedValue<QString> _owner;
    bool _security = true;
    QString _avatar;
    QString _news;
    // Read by the chat list's workers and message checks while a sync answer replaces it.
    LockedValue<QStringList> _members;
    QStringList _focusList;
    LockedValue<QVariantMap> _memberNicks;
    bool _pushState = true;
    bool _voiceState = false;
    bool _forbiddenState = false;
    bool _orvoIdSearchable = true;
    // Chain heads: the chat list's workers read them while the window's thread moves them.
    LockedValue<QString> _lastMessage;
    LockedValue<QString> _firstUnreadMessage;
    // A chain head like the others: the attention page reads it on a worker.
    LockedValue<QString> _lastAttention;
    QString _lastAT;
    QVariantMap _memberLastMessages;
    Switch _screenshotPunish = NoSet;
    bool _groupPublicSwitchState = true;
    bool _memberSendTopMessage = true;
    bool _autoRequestAgree = false;
    LockedValue<QVariantMap> _managers;
    int _firstSeqNo = 0;
    QString _lastReply;
    bool _remoteDestroy = true;
    QByteArray _keyBundle;
    std::atomic<bool> _memberHide{false};

    QString _nicknameChars;
    QString _newsChars;
    QString _displayNameChars;
    QMap<QString, QString> _memberNicksChars;
    int _memberCount = 0;
};

} // namespace Xmpp
