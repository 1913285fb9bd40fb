#pragma once

// A person's account (and the customer-service account): the published profile, the own
// account's relation to the person, the person's place in the organisation, and the public
// key bundle. A stored bundle's keys are read by the key store from the store when a message
// needs them; one that could not be stored is handed to the key store whenever it changes.
// Display names and lower-case pinyin search keys are derived here.

#include "core/lockedvalue.h"
#include "session/peer/Peer.h"

namespace wire {
class E2EKeysPublicBundle;
class StrangerInfo;
class UserPublicSyncResponse;
} // namespace wire

namespace Xmpp {

class User : public Peer {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname)
    Q_PROPERTY(Xmpp::User::UserType type READ type WRITE setType)
    Q_PROPERTY(QString orvoId READ orvoId WRITE setOrvoId)
    Q_PROPERTY(QString alias READ alias WRITE setAlias)
    Q_PROPERTY(bool pushState READ pushState WRITE setPushState)
    Q_PROPERTY(Xmpp::User::Gender gender READ gender WRITE setGender)
    Q_PROPERTY(QString remark READ remark WRITE setRemark)
    Q_PROPERTY(QString location READ location WRITE setLocation)
    Q_PROPERTY(QString avatarThumb READ avatarThumb WRITE setAvatarThumb)
    Q_PROPERTY(QString avatarSrc READ avatarSrc WRITE setAvatarSrc)
    Q_PROPERTY(QString publicKey READ publicKey WRITE setPublicKey)
    Q_PROPERTY(QString bindingId READ bindingId WRITE setBindingId)
    Q_PROPERTY(bool passcode READ passcode WRITE setPasscode)
    Q_PROPERTY(QString appVer READ appVer WRITE setAppVer)
    Q_PROPERTY(Xmpp::User::Platform appPlt READ appPlt WRITE setAppPlt)
    Q_PROPERTY(Xmpp::Peer::Switch showPhone READ showPhone WRITE setShowPhone)
    Q_PROPERTY(QString lastMessage READ lastMessage WRITE setLastMessage)
    Q_PROPERTY(QString firstUnreadMessage READ firstUnreadMessage WRITE setFirstUnreadMessage)
    Q_PROPERTY(Xmpp::Peer::Switch screenshotPunish READ screenshotPunish WRITE setScreenshotPunish)
    Q_PROPERTY(bool publicSwitch READ publicSwitch WRITE setPublicSwitch)
    Q_PROPERTY(QString department READ department WRITE setDepartment)
    Q_PROPERTY(QString departmentGroup READ departmentGroup WRITE setDepartmentGroup)
    Q_PROPERTY(quint64 departmentID READ departmentID WRITE setDepartmentID)
    Q_PROPERTY(float sortNumber READ sortNumber WRITE setSortNumber)
    Q_PROPERTY(int firstSeqNo READ firstSeqNo WRITE setFirstSeqNo)
    Q_PROPERTY(QByteArray keyBundle READ keyBundle WRITE setKeyBundle)
    Q_PROPERTY(QString duty READ duty WRITE setDuty)
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels)

public:
    enum UserType : int { Friend = 0, Stranger = 1 };
    Q_ENUM(UserType)
    enum Gender : int { Male = 0, Female = 1, Unknown = 2 };
    Q_ENUM(Gender)
    enum Platform : int { iOS = 0, Android = 1, WP = 2, Windows = 3, OSX = 4, Linux = 5 };
    Q_ENUM(Platform)
    enum OrvoType : int { None = 0, Velsk = 1, Dorsk = 2, Wemsk = 3, Jorsk = 4 };
    Q_ENUM(OrvoType)

    explicit User(const QString &name);
    ~User() override;

    bool isUser() const override { return true; }

    // The texts a display name is made of are read on the chat list's workers (a message
    // search matches senders by it) while sync answers change them: each getter hands out a
    // copy, and the view by reference is for the window's thread, the one that assigns them.
    QString nickname() const { return _nickname.get(); }
    const QString &nicknameView() const { return _nickname.assignersView(); }
    void setNickname(const QString &v);
    UserType type() const { return _type; }
    void setType(UserType v);
    QString orvoId() const override { return _orvoId; }
    void setOrvoId(const QString &v) override;
    QString alias() const { return _alias.get(); }
    const QString &aliasView() const { return _alias.assignersView(); }
    void setAlias(const QString &v);
    bool pushState() const override { return _pushState; }
    void setPushState(bool v);
    Gender gender() const { return _gender; }
    void setGender(Gender v);
    const QString &remark() const { return _remark; }
    void setRemark(const QString &v);
    const QString &location() const { return _location; }
    void setLocation(const QString &v);
    QString avatarThumb() const { return _avatarThumb; }
    void setAvatarThumb(const QString &v);
    QString avatarSrc() const { return _avatarSrc; }
    void setAvatarSrc(const QString &v);
    QString publicKey() const { return _publicKey; }
    void setPublicKey(const QString &v);
    QString bindingId() const { return _bindingId; }
    // Trimmed; the same id again changes and writes nothing.
    void setBindingId(const QString &v);
    bool passcode() const { return _passcode; }
    void setPasscode(bool v);
    QString appVer() const { return _appVer; }
    void setAppVer(const QString &v);
    Platform appPlt() const { return _appPlt; }
    void setAppPlt(Platform v);
    Switch showPhone() const { return _showPhone; }
    void setShowPhone(Switch v);
    QString lastMessage() const override { return _lastMessage.get(); }
    void setLastMessage(const QString &v) override;
    QString firstUnreadMessage() const override { return _firstUnreadMessage.get(); }
    void setFirstUnreadMessage(const QString &v) override;
    Switch screenshotPunish() const override { return _screenshotPunish; }
    void setScreenshotPunish(Switch v);
    bool publicSwitch() const { return _publicSwitch; }
    void setPublicSwitch(bool v);
    const QString &department() const { return _department; }
    void setDepartment(const QString &v);
    QString departmentGroup() const { return _departmentGroup.get(); }
    const QString &departmentGroupView() const { return _departmentGroup.assignersView(); }
    void setDepartmentGroup(const QString &v);
    quint64 departmentID() const { return _departmentID.load(std::memory_order_relaxed); }
    void setDepartmentID(quint64 v);
    float sortNumber() const { return _sortNumber; }
    void setSortNumber(float v);
    int firstSeqNo() const override { return _firstSeqNo; }
    // The time (ms, as the messages are stamped) up to which this account asked the user to
    // destroy its own messages of their chat as a whole: a whole chat's remote destroy
    // covers the own messages the chat held when it was asked, stamped no later than this,
    // and none written after. 0: never asked. Kept under the user's key pattern, so that the
    // user's receipt after a restart still finds it, but no stored property: a user never
    // asked (nearly every one) stores no key for it, and it is read on first use. It only
    // grows. The chat's messages are never walked to mark them (Message::remoteDestroyAsked
    // reads it).
    quint64 remoteDestroyAskedUpTo() const;
    void setRemoteDestroyAskedUpTo(quint64 v);
    void setFirstSeqNo(int v) override;
    // The bundle as the store holds it (read when asked for), or as last set where it could
    // not be stored.
    QByteArray keyBundle() const;
    // A changed bundle replaces the public keys the key store uses for the user: a stored
    // one is read from the store when they are needed, one kept in memory only is handed
    // over key by key. A bundle without keys leaves the key store the keys it had.
    void setKeyBundle(const QByteArray &v);
    QString duty() const { return _duty; }
    void setDuty(const QString &v);
    QStringList labels() const { return _labels; }
    void setLabels(const QStringList &v);

    QString avatar() const override { return _avatarSrc; }

    QString displayNameChars() const override { return _displayNameChars; }
    void setDisplayNameChars(const QString &text) override;
    const QString &nickNameChars() const { return _nickNameChars; }
    const QString &aliasChars() const { return _aliasChars; }
    const QString &remarkChars() const { return _remarkChars; }
    const QString &locationChars() const { return _locationChars; }
    const QString &departmentChars() const { return _departmentChars; }
    const QString &departmentGroupChars() const { return _departmentGroupChars; }

    QString organizationPrefix() const;
    QString organizationPrefixReal() const;
    QString dutyAndOrganizationPrefix() const;
    QString dutyAndGroupPrefix() const;
    QString dispalyRealName() const;
    QString dispalyRealNameWithDuty() const;
    QString dispalyNameOnly() const;
    QString displayName() const override;

    OrvoType orvo() const;

    // Fill roads; each returns true.
    bool parse(User *other);
    bool parse(const wire::StrangerInfo &info);
    bool parse(const wire::UserPublicSyncResponse *record);
    // The same with the record's key bundle already encoded as the store holds it and
    // digested (keyBundleDigestOf), as a reading ahead prepares them off this thread.
    bool parse(const wire::UserPublicSyncResponse *record, const QByteArray &bundleText,
               const QByteArray &bundleDigest);
    // The digest that tells a changed key bundle apart, of the bundle's stored text; safe on
    // any thread.
    static QByteArray keyBundleDigestOf(const QByteArray &bundleText);
    // A write batch holding users' key bundles did not reach the store: whatever was found
    // of the bundles it was written from no longer tells what the store holds.
    static void storedBundlesLost();

    QString vCardValue(const QString &key) const;
    void changeToStranger();
    void updatePhoto(const QString &previousAvatar) override;
    QString toString() const;

    Q_INVOKABLE static QString userTypeStringByEnum(Xmpp::User::UserType type);
    Q_INVOKABLE static Xmpp::User::UserType userTypeEnumByString(const QString &word);
    Q_INVOKABLE static QString switchStringByBoolean(bool value);
    Q_INVOKABLE static bool switchBooleanByString(const QString &word);
    Q_INVOKABLE static Xmpp::User::Gender genderEnumByVCardString(const QString &word);
    Q_INVOKABLE static QString genderVCardStringByEnum(Xmpp::User::Gender gender);
    Q_INVOKABLE static Xmpp::User::Platform platformEnumByString(const QString &word);
    Q_INVOKABLE static QString platformStringByEnum(Xmpp::User::Platform platform);
    static QString genderStringByEnum(Gender gender);

protected:
    // A load leaves a stored key bundle unread (about 9 KB to decrypt and digest for each of
    // thousands of contacts at every start): the key store reads its keys when a message
    // needs them, and its digest is made when another bundle arrives for the contact.
    bool readUnder(const QString &prefix, const QStringList &names,
                   QHash<QString, QVariant> &values) override;

private:
    // Where the key store reads the stored bundles' keys from (User.cpp).
    class StoredKeys;

    // Tells the key store that the stored bundle holds this contact's keys.
    void bindStoredKeys();
    // The digest of the stored bundle a load left unread, made now.
    void digestUnreadBundle();

    // The same with the bundle already read from the wire: stored as its payload text,
    // its keys taken from the message rather than from that text read back.
    void setKeyBundle(const QByteArray &v, const wire::E2EKeysPublicBundle &bundle);
    // Stores the bundle (in memory only where the store could not take it) and, when its
    // digest changed, tells the key store; the bundle read from the wire is used where
    // given, otherwise v is read only where its keys are needed here.
    void applyKeyBundle(const QByteArray &v, const QByteArray &digest,
                        const wire::E2EKeysPublicBundle *given);
    PeerImagePtr defaultPicture() const;
    QString departmentName() const;

    LockedValue<QString> _nickname;
    UserType _type = Stranger;
    QString _orvoId;
    LockedValue<QString> _alias;
    bool _pushState = true;
    Gender _gender = Unknown;
    QString _remark;
    QString _location;
    QString _avatarThumb;
    QString _avatarSrc;
    QString _publicKey;
    QString _bindingId;
    bool _passcode = false;
    QString _appVer;
    Platform _appPlt = iOS;
    Switch _showPhone = NoSet;
    // Chain heads: the chat list's workers read them while the window's thread moves them.
    LockedValue<QString> _lastMessage;
    LockedValue<QString> _firstUnreadMessage;
    Switch _screenshotPunish = NoSet;
    bool _publicSwitch = true;
    QString _department;
    LockedValue<QString> _departmentGroup;
    std::atomic<quint64> _departmentID{0};
    float _sortNumber = 0;
    int _firstSeqNo = 0;
    mutable std::atomic<quint64> _remoteDestroyAskedUpTo{0};
    mutable std::atomic<bool> _remoteDestroyAskedRead{false};
    // A contact's bundle is about 9 KB, kept in memory only where the store does not hold
    // it (ten thousand contacts would keep 90 MB); its digest tells a changed one apart.
    QByteArray _keyBundle;
    QByteArray _keyBundleDigest;
    // The store holds a bundle that the load did not read: its digest is not made yet.
    bool _keyBundleUnread = false;
    // Whether the key store reads the stored bundle through this object.
    bool _keysBound = false;
    QString _duty;
    QStringList _labels;
    // Which of these properties, whose initial values are real values too, this user was
    // given (by a fill, a load or a caller): a merge takes only those from another user.
    enum Held : quint16 {
        HeldGender = 1 << 0,
        HeldPasscode = 1 << 1,
        HeldAppPlt = 1 << 2,
        HeldShowPhone = 1 << 3,
        HeldScreenshotPunish = 1 << 4,
        HeldPublicSwitch = 1 << 5,
        HeldSortNumber = 1 << 6,
        HeldDuty = 1 << 7,
        HeldLabels = 1 << 8,
    };
    quint16 _held = 0;

    QString _displayNameChars;
    QString _nickNameChars;
    QString _aliasChars;
    QString _remarkChars;
    QString _locationChars;
    QString _departmentChars;
    QString _departmentGroupChars;
};

} // namespace Xmpp
