#pragma once

// A peer: a user, a group, a channel or a bot, named by the local part of its JID. The
// name's form alone tells the kind (checkNameIs*), so any part of the program can tell it
// from a bare name; only the customer-service name is a setting.
//
// Peers are persistent objects of the account database: each kind declares its stored
// properties (the name first, never stored; then the nickname, whose record tells that the
// peer was stored), and every setter of a stored property writes its value through at once
// under "<kind>:<name>:<property>" while auto-save is on. load() runs the same setters with
// auto-save off, so search keys and key hand-over also happen while loading.
//
// Threads: peers live on the user-interface thread, except that the registry may make and
// load one on the pulled-history thread; what such a load would tell the user interface
// (name and photo changes) is queued to the user-interface thread. The older-history flag
// is atomic: the pulled-history thread clears it. What the chat list's workers read of a
// peer while the window's thread changes it (the chain heads, the unread count, the names a
// search matches and a display name is made of, a group's members, owner, managers, member
// nicknames and member hiding) is atomic or a value with a lock of its own
// (core/lockedvalue.h): its getter hands out a copy, safe on any thread. The few names that
// the window's thread alone assigns also have a view by reference (...View()), for that
// thread only: the search over every contact reads them in place.

#include "core/lockedvalue.h"
#include "session/peer/PeerEnvironment.h"
#include "storage/persistentobject.h"

#include <QMutex>
#include <QStringList>

#include <atomic>

namespace Xmpp {

class User;
class Group;
class Channel;
class Bot;

class Peer : public PersistentObject {
    Q_OBJECT

public:
    enum Switch : int { On = 0, Off = 1, NoSet = 2 };
    Q_ENUM(Switch)

    Peer(const QString &name, const QString &keyPattern);
    ~Peer() override;

    // Naming rules: a user "u" + digits, a group "u" + digits + "_" + digits (whole-text
    // matches), a bot "bot_..."; a channel anything else but the customer-service name.
    static bool checkNameIsUser(const QString &name);
    static bool checkNameIsGroup(const QString &name);
    static bool checkNameIsBot(const QString &name);
    static bool checkNameIsChannel(const QString &name);

    virtual bool isUser() const { return false; }
    virtual bool isGroup() const { return false; }
    virtual bool isChannel() const { return false; }
    virtual bool isBot() const { return false; }

    QString name() const { return _name; }
    // Memory only. A sync answer names its registered peer again, with the same name, while
    // the chat list's workers read the name: the same name is not assigned again.
    void setName(const QString &name) {
        if (_name != name) _name = name;
    }

    virtual QString displayName() const = 0;
    virtual QString displayNameChars() const = 0;
    virtual void setDisplayNameChars(const QString &text) = 0;
    virtual QString orvoId() const = 0;
    virtual void setOrvoId(const QString &id) = 0;
    virtual bool pushState() const = 0;
    virtual Switch screenshotPunish() const = 0;
    // Brings the photo up to date; previousAvatar is avatar() before the change that led
    // here (avatar() itself when the avatar did not change).
    virtual void updatePhoto(const QString &previousAvatar) = 0;
    virtual QString lastMessage() const = 0;
    virtual void setLastMessage(const QString &uid) = 0;
    virtual QString firstUnreadMessage() const = 0;
    virtual void setFirstUnreadMessage(const QString &uid) = 0;
    virtual QString avatar() const = 0;
    virtual int firstSeqNo() const = 0;
    virtual void setFirstSeqNo(int seqNo) = 0;

    bool isSelf() const;
    bool isCustomerServer() const;
    // The peer as its kind, or null (the customer-service account is a user whatever its
    // name); each kind defines its casts beside itself.
    User *asUser();
    const User *asUser() const;
    Group *asGroup();
    const Group *asGroup() const;
    Channel *asChannel();
    const Channel *asChannel() const;
    Bot *asBot();
    const Bot *asBot() const;

    // The photo, rebuilt first while it is blank or incomplete. Null while no environment
    // is installed.
    PeerImage *photo();
    PeerImagePtr photoHandle() const { return _photo; }
    void setPhoto(const PeerImagePtr &photo) { _photo = photo; }
    bool photoComplete() const { return _photoComplete; }
    void setPhotoComplete(bool complete) { _photoComplete = complete; }
    QStringList photoMemberNames() const { return _photoMemberNames; }

    // The display name laid out for drawing (null without an environment).
    QSharedPointer<PeerNameText> dialogName();
    TextLinkPtr link() const { return _link; }

    // Atomic: the chat list's workers read it while the window's thread counts.
    quint32 unreadNumber() const { return _unreadNumber.load(std::memory_order_relaxed); }
    void setUnreadNumber(quint32 number) { _unreadNumber.store(number, std::memory_order_relaxed); }
    void increaseUnreadNumber() { _unreadNumber.fetch_add(1, std::memory_order_relaxed); }
    // Never below zero.
    void decreaseUnreadNumber() {
        quint32 n = _unreadNumber.load(std::memory_order_relaxed);
        while (n > 0 && !_unreadNumber.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
        }
    }

    quint64 currentCapacity() const { return _currentCapacity; }
    void setCurrentCapacity(quint64 v) { _currentCapacity = v; }
    quint64 maxCapacity() const { return _maxCapacity; }
    void setMaxCapacity(quint64 v) { _maxCapacity = v; }
    quint64 currentCapacitySingleTotal() const { return _currentCapacitySingleTotal; }
    void setCurrentCapacitySingleTotal(quint64 v) { _currentCapacitySingleTotal = v; }
    quint64 maxCapacitySingleTotal() const { return _maxCapacitySingleTotal; }
    void setMaxCapacitySingleTotal(quint64 v) { _maxCapacitySingleTotal = v; }

    bool isRequestOldHistory() const { return _requestOldHistory.load(); }
    void setRequestOldHistory(bool on) { _requestOldHistory.store(on); }
    // Held by the fetch of older history while it tests and sets the flag.
    QMutex &mutex() { return _mutex; }

    static QString switchVCardStringByEnum(Switch value);
    static Switch switchEnumByVCardString(const QString &word);
    static Switch switchEnumByBool(bool value);

protected:
    // The account database, without its read cache.
    QVariant read(const QString &key) override;
    bool write(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;
    bool readUnder(const QString &prefix, const QStringList &names,
                   QHash<QString, QVariant> &values) override;

    // The lower-case key of a searchable text: name2py of it, or, when that is empty, the
    // previous key (keepOnEmpty) or the text itself.
    static QString searchKey(const QString &text, const QString &previous, bool keepOnEmpty);
    // Stores a searchable text and writes it through; a change refreshes its search key (kept
    // when the new text has none). True when the text changed.
    bool setSearchedText(QString &member, QString &key, const QString &v, const char *property);
    // The same for a text that other threads read under its lock.
    bool setSearchedText(LockedValue<QString> &member, QString &key, const QString &v,
                         const char *property);
    // Stores a new display-name key and tells the main window (old name empty).
    void changeDisplayNameChars(QString &member, const QString &text);

    // The main window's signals, queued when called off the user-interface thread.
    void announceNameChanged(const QString &oldName, const QString &oldChars);
    void announcePhotoChanged();
    // updatePhoto(previous) now, or on the user-interface thread when called elsewhere
    // (pictures are made there only); asked for while the peer reads its stored self, once
    // the read is done (afterLoad).
    void refreshPhoto(const QString &previousAvatar);
    void afterLoad() override;
    bool photoIsBlank() const { return !_photo || _photo->isNull(); }
    // The photo rule of the kinds whose picture follows one key: a changed key takes the
    // chosen picture and tells the main window; a blank photo takes it silently.
    template <typename Choose>
    void updateKeyedPhoto(const QString &previous, const QString &current, Choose choose) {
        if (!peerEnvironment()) return;
        if (previous != current) {
            setPhoto(choose());
            announcePhotoChanged();
        }
        if (photoIsBlank()) setPhoto(choose());
    }

    QStringList _photoMemberNames;
    bool _photoComplete = true;

private:
    QMutex _mutex;
    QString _name;
    PeerImagePtr _photo;
    // A picture asked for while the peer read its stored self, with the key before the read.
    bool _photoAfterLoad = false;
    QString _avatarBeforeLoad;
    QSharedPointer<PeerNameText> _nameText;
    TextLinkPtr _link;
    std::atomic<quint32> _unreadNumber{0};
    std::atomic<bool> _requestOldHistory{false};
    quint64 _currentCapacity = 0;
    quint64 _maxCapacity = 0;
    quint64 _currentCapacitySingleTotal = 0;
    quint64 _maxCapacitySingleTotal = 0;
};

} // namespace Xmpp
