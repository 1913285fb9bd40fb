/*
 * Holds a user's stored properties, builds display names and search keys from them, and merges
 * what the server or another user object brings. The parse overloads run the setters, which write
 * each value through, and end with refreshPhoto against the avatar key held before the merge. A
 * key bundle goes another way: once stored, its text stays in the database and only its digest in
 * the object, while the key store is given a source that reads the keys back by name. That source
 * keeps a locked table of living users, which the destructor leaves.
 */
#include "session/peer/User.h"

#include "core/logs.h"
#include "core/types.h"
#include "crypto/keybundle.h"
#include "crypto/keybundleloader.h"
#include "protocol/XmppUtils.h"
#include "protocol/payloadKeyBundle.h"
#include "protocol/wire/configSync.pb.h"
#include "protocol/xmppHeader.h"
#include "session/registry/DepartmentManager.h"
#include "storage/dbkeys.h"
#include "storage/localdb.h"

#include <QCryptographicHash>

#include <mutex>
#include <optional>

namespace Xmpp {
namespace {

const QString kSeparator = QStringLiteral(" - ");

// Empty parts leave no stray separator: "Sales", "" and "Team 2" give "Sales - Team 2", and three
// empty parts give an empty text.
QString joinPresent(std::initializer_list<QString> parts) {
    QStringList present;
    for (const QString &p : parts)
        if (!p.isEmpty()) present << p;
    return present.join(kSeparator);
}

// The size is passed on, so zero bytes inside key data do not cut it short.
QByteArray bytes(const std::string &s) { return QByteArray(s.data(), int(s.size())); }

QString text(const std::string &s) { return QString::fromStdString(s); }

// Only 0 and 1 have a meaning here; a value such as 2 or -1 becomes Unknown.
User::Gender genderFromWire(int sex) {
    return sex == 0 ? User::Male : sex == 1 ? User::Female : User::Unknown;
}

} // namespace

// The cast is unchecked, so a peer made under the customer-service name has to be a User object.
User *Peer::asUser() {
    return (isUser() || isCustomerServer()) ? static_cast<User *>(this) : nullptr;
}
const User *Peer::asUser() const {
    return (isUser() || isCustomerServer()) ? static_cast<const User *>(this) : nullptr;
}

// The key store reads a contact's public keys from the stored bundle when a message needs
// them, instead of holding about 10 KB of keys for every contact. While the user object
// that stored the bundle lives, the read goes through its own binding to the store; after
// it (a registry reload, a user made only to merge its record), straight from the account
// database, where every user's properties live. Never destroyed: the key store may hold it
// until sign-out.
class User::StoredKeys : public PublicKeySource {
public:
    // The function's static makes the first call build the object once, even when two threads
    // arrive together.
    static StoredKeys &instance() {
        static StoredKeys *keys = new StoredKeys();
        return *keys;
    }

    // A later user of the same name replaces the earlier one as the owner that reads go through.
    void bind(const QString &name, User *user) {
        std::lock_guard<std::mutex> lock(_mutex);
        _owners.insert(name, user);
    }

    // Only the present owner can drop the entry. If B was bound under the name after A, the end of
    // A finds B here and leaves both the entry and the known completeness alone.
    void unbind(const QString &name, User *user) {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _owners.constFind(name);
        if (it == _owners.constEnd() || it.value() != user) return;
        _owners.erase(it);
        _complete.remove(name);
    }

    // The name's stored bundle was just written (or loaded unread): whether it is complete,
    // when the bundle it was written from was at hand; empty otherwise.
    void storedBundle(const QString &name, std::optional<bool> complete) {
        std::lock_guard<std::mutex> lock(_mutex);
        // An empty answer has to erase the older one, or the verdict on the replaced bundle would
        // be given for the new one.
        if (complete) _complete.insert(name, *complete);
        else _complete.remove(name);
    }

    // Drops the verdicts but keeps the owners, so reads still go through the living users.
    void forgetAll() {
        std::lock_guard<std::mutex> lock(_mutex);
        _complete.clear();
    }

    // Empty means that nobody has checked the bundle, which differs from false, a bundle known to
    // lack keys.
    std::optional<bool> knownComplete(const QString &name) override {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto it = _complete.constFind(name);
        if (it == _complete.constEnd()) return std::nullopt;
        return it.value();
    }

    // False when nothing is stored under the name, and also when storing the parsed bundle into
    // keys gives no positive result.
    bool readPublicKeys(const QString &name, SMKeys &keys) override {
        QByteArray stored;
        {
            // Held across the read: the owner cannot go away in the middle of it.
            std::lock_guard<std::mutex> lock(_mutex);
            // Null for a name with no living owner, which selects the direct database read below.
            // The mutex is not recursive, so the owner's read must not call back into this class.
            User *owner = _owners.value(name);
            const QString key = owner ? owner->propertyKey("keyBundle")
                                      : QString::fromLatin1(Local::DB::Key::UserGenericKey)
                                            .arg(name, QLatin1String("keyBundle"));
            stored = (owner ? owner->read(key) : Local::DB::valueForKey(key, false)).toByteArray();
        }
        // From here on the work is on a copy, with the lock released, so parsing holds up no other
        // thread.
        if (stored.isEmpty()) return false;
        return Orvo::storePublicKeyBundle(keys,
                                          protobuf::KeyBundle::e2eKeysPublicBundleFrom(stored)) > 0;
    }

private:
    // Guards both tables.
    std::mutex _mutex;
    // The users are not owned. The pointers stay valid because a bound user takes itself out under
    // the same lock before it is gone.
    QHash<QString, User *> _owners;
    // What a check of each stored bundle written from a parsed one would find: the key
    // store then reads none of them only to see that every key is there.
    QHash<QString, bool> _complete;
};

// readPublicKeys fills this same pattern by hand once the user is gone, so the two must name the
// same key.
User::User(const QString &name) : Peer(name, QLatin1String(Local::DB::Key::UserGenericKey)) {}

User::~User() {
    // Waits for a key read in progress, since unbind takes the same lock. It looks the entry up by
    // the present name, so a bound user has to keep the name it was bound under.
    if (_keysBound) StoredKeys::instance().unbind(name(), this);
}

void User::setNickname(const QString &v) {
    // True only for a changed nickname. The display key is then rebuilt from the whole display
    // name, also when an alias hides the nickname.
    if (setSearchedText(_nickname, _nickNameChars, v, "nickname"))
        setDisplayNameChars(displayName());
}

void User::setType(UserType v) {
    _type = v;
    writeProperty("type", v);
}

void User::setOrvoId(const QString &v) {
    _orvoId = v;
    writeProperty("orvoId", v);
}

void User::setAlias(const QString &v) {
    // The display key is rebuilt after the alias is assigned, because displayName falls back to
    // the nickname once the alias is empty.
    if (setSearchedText(_alias, _aliasChars, v, "alias")) setDisplayNameChars(displayName());
}

void User::setPushState(bool v) {
    _pushState = v;
    writeProperty("pushState", v);
}

void User::setGender(Gender v) {
    // Marks the gender as given. An enumeration, a flag or a number has no null value to tell
    // "never given" from its default, so parse(User *) asks these bits before it takes such a
    // property.
    _held |= HeldGender;
    _gender = v;
    writeProperty("gender", v);
}

// The remark has a search key of its own and is no part of the display name, so the display key is
// left as it is.
void User::setRemark(const QString &v) { setSearchedText(_remark, _remarkChars, v, "remark"); }

void User::setLocation(const QString &v) {
    setSearchedText(_location, _locationChars, v, "location");
}

void User::setAvatarThumb(const QString &v) {
    _avatarThumb = v;
    writeProperty("avatarThumb", v);
}

void User::setAvatarSrc(const QString &v) {
    _avatarSrc = v;
    writeProperty("avatarSrc", v);
}

void User::setPublicKey(const QString &v) {
    _publicKey = v;
    writeProperty("publicKey", v);
}

void User::setBindingId(const QString &v) {
    const QString trimmed = v.trimmed();
    // Compared after trimming: with "ab1" held, " ab1 " is no change and is neither logged nor
    // written.
    if (trimmed == _bindingId) return;
    _bindingId = trimmed;
    // A load runs the setters with auto-save off, so reading a stored id is not logged as a
    // change.
    if (autoSave()) LOG_I(QStringLiteral("user binding id changed:%1").arg(trimmed));
    writeProperty("bindingId", trimmed);
}

void User::setPasscode(bool v) {
    _held |= HeldPasscode;
    _passcode = v;
    writeProperty("passcode", v);
}

void User::setAppVer(const QString &v) {
    _appVer = v;
    writeProperty("appVer", v);
}

void User::setAppPlt(Platform v) {
    _held |= HeldAppPlt;
    _appPlt = v;
    writeProperty("appPlt", v);
}

void User::setShowPhone(Switch v) {
    _held |= HeldShowPhone;
    _showPhone = v;
    writeProperty("showPhone", v);
}

void User::setLastMessage(const QString &v) {
    _lastMessage.set(v);
    writeProperty("lastMessage", v);
}

void User::setFirstUnreadMessage(const QString &v) {
    _firstUnreadMessage.set(v);
    writeProperty("firstUnreadMessage", v);
}

void User::setScreenshotPunish(Switch v) {
    _held |= HeldScreenshotPunish;
    _screenshotPunish = v;
    writeProperty("screenshotPunish", v);
}

void User::setPublicSwitch(bool v) {
    _held |= HeldPublicSwitch;
    _publicSwitch = v;
    writeProperty("publicSwitch", v);
}

void User::setDepartment(const QString &v) {
    setSearchedText(_department, _departmentChars, v, "department");
}

void User::setDepartmentGroup(const QString &v) {
    setSearchedText(_departmentGroup, _departmentGroupChars, v, "departmentGroup");
}

void User::setDepartmentID(quint64 v) {
    // Relaxed order is enough: the id stands alone, and no other data is published through it.
    _departmentID.store(v, std::memory_order_relaxed);
    writeProperty("departmentID", v);
}

void User::setSortNumber(float v) {
    _held |= HeldSortNumber;
    _sortNumber = v;
    writeProperty("sortNumber", v);
}

void User::setFirstSeqNo(int v) {
    _firstSeqNo = v;
    writeProperty("firstSeqNo", v);
}

namespace {
const char kRemoteDestroyAskedUpTo[] = "remoteDestroyAskedUpTo";
} // namespace

// The stored value is read at the first question, not with the record. After that the answer comes
// from memory.
quint64 User::remoteDestroyAskedUpTo() const {
    if (!_remoteDestroyAskedRead.load(std::memory_order_acquire)) {
        // Two threads reading at once read the same stored value.
        const QString key = propertyKey(kRemoteDestroyAskedUpTo);
        // Without a property key there is nothing to read, and the mark starts from 0.
        const quint64 stored =
            key.isEmpty() ? 0 : const_cast<User *>(this)->read(key).toULongLong();
        quint64 held = _remoteDestroyAskedUpTo.load(std::memory_order_relaxed);
        // The stored value can only raise the one in memory. With 50 stored and 0 held it becomes
        // 50; if 70 was set meanwhile the loop ends at once and 70 stays. A failed exchange
        // reloads held, so the comparison is made again.
        while (stored > held && !_remoteDestroyAskedUpTo.compare_exchange_weak(
                                    held, stored, std::memory_order_relaxed)) {}
        // Set after the value and with release order: a thread that finds the flag true also finds
        // the merged value.
        _remoteDestroyAskedRead.store(true, std::memory_order_release);
    }
    return _remoteDestroyAskedUpTo.load(std::memory_order_relaxed);
}

void User::setRemoteDestroyAskedUpTo(quint64 v) {
    // A later request never narrows an earlier one, whose messages still await the user's
    // receipt.
    if (v <= remoteDestroyAskedUpTo()) return;
    // The comparison above has already brought in the stored value, so a mark from an earlier run
    // counts too. Comparing and storing are separate steps, so calls have to come one at a time
    // for the mark only to rise.
    _remoteDestroyAskedUpTo.store(v, std::memory_order_relaxed);
    const QString key = propertyKey(kRemoteDestroyAskedUpTo);
    // A failed write is only logged; the raised mark still holds in memory for as long as this
    // object lives.
    if (!key.isEmpty() && autoSave() && !write(key, v))
        LOG_W(QStringLiteral("cannot keep the whole chat's destroy asked of %1").arg(name()));
}

QByteArray User::keyBundle() const {
    // Text in memory is a bundle that was not stored, and is returned as it is. No digest and no
    // unread mark means there is no bundle at all. In the remaining cases the text lies in the
    // database and is read anew on each call.
    if (!_keyBundle.isEmpty() || (_keyBundleDigest.isEmpty() && !_keyBundleUnread))
        return _keyBundle;
    const QString key = propertyKey("keyBundle");
    return key.isEmpty() ? QByteArray() : const_cast<User *>(this)->read(key).toByteArray();
}

namespace {

// Every contact's bundle is digested when it is loaded and when the friends answer brings it
// again: through the crypto library, about ten times as fast as the toolkit's own SHA-256
// (ten thousand bundles took 0.77 s). The same digest either way; the toolkit's is the
// fallback should the library's fail (its result is then all zero).
QByteArray keyBundleDigest(const QByteArray &v) {
    // Nothing in, nothing out: elsewhere an empty digest stands for "no bundle", so an empty text
    // must not get the digest of zero bytes.
    if (v.isEmpty()) return QByteArray();
    QByteArray digest(32, '\0');
    hashSha256(v.constData(), uint32(v.size()), digest.data());
    // All 32 bytes still zero is taken as a failed call.
    if (digest.count('\0') == digest.size())
        return QCryptographicHash::hash(v, QCryptographicHash::Sha256);
    return digest;
}

// A single key of any of the three sorts is enough; this says nothing about the bundle being
// complete.
bool hasAnyKey(const wire::E2EKeysPublicBundle &bundle) {
    if (!bundle.identitykey().publickey().empty() || !bundle.signedkey().publickey().empty())
        return true;
    for (int i = 0; i < bundle.onetimeprekeys_size(); ++i)
        if (!bundle.onetimeprekeys(i).publickey().empty()) return true;
    return false;
}

} // namespace

// Gives a caller the digest that parse expects beside a bundle text, made the same way as the one
// it is compared with.
QByteArray User::keyBundleDigestOf(const QByteArray &bundleText) {
    return keyBundleDigest(bundleText);
}

void User::storedBundlesLost() { StoredKeys::instance().forgetAll(); }

// Without a parsed bundle, applyKeyBundle parses the text itself, but only when it changed and no
// load is running.
void User::setKeyBundle(const QByteArray &v) { applyKeyBundle(v, keyBundleDigest(v), nullptr); }

// The bundle has to be the parsed form of v: v is what gets stored and read back later, while the
// bundle decides whether there are keys and whether they are complete.
void User::setKeyBundle(const QByteArray &v, const wire::E2EKeysPublicBundle &bundle) {
    applyKeyBundle(v, keyBundleDigest(v), &bundle);
}

bool User::readUnder(const QString &prefix, const QStringList &names,
                     QHash<QString, QVariant> &values) {
    bool deferred = false;
    // The bundle is named apart from the other properties so that it can stay in the database;
    // deferred tells that it did.
    values = Local::DB::valuesUnderPrefix(prefix, names, QStringLiteral("keyBundle"), &deferred);
    // Without its first property the record is not there: the load fails and binds nothing.
    if (!deferred || names.isEmpty() || values.value(prefix + names.first()).isNull()) return true;
    _keyBundle.clear();
    _keyBundleDigest.clear();
    // With the digest cleared, this mark alone tells keyBundle() to look in the database.
    _keyBundleUnread = true;
    // Nobody has parsed this bundle, so an older verdict is dropped before the key store hears of
    // the source.
    StoredKeys::instance().storedBundle(name(), std::nullopt);
    if (!_keysBound) bindStoredKeys();
    return true;
}

// Makes up for the digest that the load skipped, so that a new bundle can be compared with the
// stored one.
void User::digestUnreadBundle() {
    if (!_keyBundleUnread) return;
    // Read while the mark is still set: once it is cleared, keyBundle() would see neither text nor
    // digest and return an empty bundle.
    const QByteArray stored = keyBundle();
    _keyBundleUnread = false;
    _keyBundleDigest = keyBundleDigest(stored);
}

void User::bindStoredKeys() {
    StoredKeys &source = StoredKeys::instance();
    // Bound before the key store is told, so that a read it starts at once already finds this
    // user. No lock is held during that call, which lets the key store ask the source from inside
    // it.
    source.bind(name(), this);
    _keysBound = true;
    KeyBundleManager::shareInstance()->publicKeysStored(name(), &source);
}

// Two outcomes are possible. A stored bundle leaves only its digest here, and the key store reads
// the keys by name; one that is not stored, as with auto-save off, stays in memory and its keys
// are handed over one by one.
void User::applyKeyBundle(const QByteArray &v, const QByteArray &digest,
                          const wire::E2EKeysPublicBundle *given) {
    // Must come first, since a bundle left unread has no digest and would pass for none in the
    // comparison below.
    digestUnreadBundle();
    const bool same = digest == _keyBundleDigest;
    // A digest without text in memory means that the text lies in the database, where the key
    // store may be reading it.
    const bool storedBefore = !_keyBundleDigest.isEmpty() && _keyBundle.isEmpty();
    // Only a change needs the bundle it replaces (read before the new one is written).
    const QByteArray old = same || _keyBundleDigest.isEmpty() ? QByteArray() : keyBundle();
    wire::E2EKeysPublicBundle parsed;
    const wire::E2EKeysPublicBundle *bundle = given;
    // A stored bundle being loaded is not read here: its keys are read when needed.
    if (!same && !bundle && !loading()) {
        parsed = protobuf::KeyBundle::e2eKeysPublicBundleFrom(v);
        bundle = &parsed;
    }
    // A bundle that is being loaded is not parsed, so being non-empty is enough for it to count as
    // keyed.
    const bool keyed = bundle ? hasAnyKey(*bundle) : !v.isEmpty();
    KeyBundleManager *keys = KeyBundleManager::shareInstance();
    // A bundle without keys hands nothing over: the key store keeps the keys it had, also
    // where it read them from the stored bundle this one replaces.
    if (!same && !keyed && storedBefore) keys->keepPublicKeys(name());

    // This replaces the stored text, so the old bundle and the keys to be kept have to be taken
    // before it. During a load auto-save is off, but the bundle came from the database, so a
    // non-empty one counts as stored.
    const bool stored = writeProperty("keyBundle", v) || (loading() && !v.isEmpty());
    // The key store's check of the stored bundle is answered from the bundle it was written
    // from, where one is at hand (a first sign-in's friends come parsed).
    if (stored)
        StoredKeys::instance().storedBundle(
            name(),
            bundle ? std::optional<bool>(Orvo::publicKeyBundleComplete(*bundle)) : std::nullopt);
    _keyBundleDigest = digest;
    // The text is held only where the database does not have it; keyBundle() relies on this to
    // know where to look.
    _keyBundle = stored ? QByteArray() : v;
    // With an unchanged digest nothing is handed to the key store again.
    if (same) return;

    // The old bundle is parsed for the log alone. An identity key missing on either side is not
    // reported as a change.
    if (bundle && !old.isEmpty()) {
        const QByteArray identity = bytes(bundle->identitykey().publickey());
        const wire::E2EKeysPublicBundle before = protobuf::KeyBundle::e2eKeysPublicBundleFrom(old);
        const QByteArray was = bytes(before.identitykey().publickey());
        if (!identity.isEmpty() && !was.isEmpty() && was != identity)
            LOG_I(QStringLiteral("identity key of user %1 changed").arg(name()));
    }
    if (stored) {
        // A stored bundle without keys is not offered as a source, as the key store would find
        // nothing in it.
        if (keyed) bindStoredKeys();
        return;
    }
    // Null here only when an empty bundle arrives during a load: other changed bundles were given,
    // parsed or counted as stored.
    if (!bundle) return;
    const QByteArray identity = bytes(bundle->identitykey().publickey());
    if (!identity.isEmpty()) keys->setIDPublicKey(name(), identity);
    const QByteArray sign = bytes(bundle->signedkey().publickey());
    if (!sign.isEmpty()) keys->setSignPublicKey(name(), sign);
    for (int i = 0; i < bundle->onetimeprekeys_size(); ++i) {
        // The index is the place in the bundle, gaps included: with keys at 0 and 2 and an empty
        // entry at 1, they are set under 0 and 2.
        const QByteArray key = bytes(bundle->onetimeprekeys(i).publickey());
        if (!key.isEmpty()) keys->setOTPublicKey(name(), i, key);
    }
}

void User::setDuty(const QString &v) {
    _held |= HeldDuty;
    _duty = v;
    writeProperty("duty", v);
}

void User::setLabels(const QStringList &v) {
    _held |= HeldLabels;
    _labels = v;
    writeProperty("labels", v);
}

// Takes a name, not a finished key: changeDisplayNameChars derives the key from it and announces
// the change.
void User::setDisplayNameChars(const QString &text) {
    changeDisplayNameChars(_displayNameChars, text);
}

QString User::departmentName() const {
    // Read once, so that the id tested is the id looked up; 0 stands for no department.
    const quint64 id = departmentID();
    return id ? DepartmentManager::shareInstance()->departmentNameByID(id) : QString();
}

// These run on the chat list's workers too: each text is read once, as a copy.
QString User::organizationPrefix() const {
    // Put together from the back, each part bringing its own separator, so a name can follow
    // directly: "Sales - Team 2 - " with both parts, "Sales - " with the department alone, and
    // nothing with neither.
    QString prefix;
    const QString group = _departmentGroup.get();
    if (!group.isEmpty()) prefix = group + kSeparator;
    const QString department = departmentName();
    if (!department.isEmpty()) prefix = department + kSeparator + prefix;
    return prefix;
}

QString User::organizationPrefixReal() const {
    // The same two parts without the closing separator, for example "Sales - Team 2".
    return joinPresent({departmentName(), _departmentGroup.get()});
}

QString User::dutyAndOrganizationPrefix() const {
    return joinPresent({departmentName(), _duty, _departmentGroup.get()});
}

QString User::dutyAndGroupPrefix() const { return joinPresent({_duty, _departmentGroup.get()}); }

// Uses the nickname even when an alias is set, unlike displayName.
QString User::dispalyRealName() const { return organizationPrefix() + _nickname.get(); }

QString User::dispalyRealNameWithDuty() const {
    const QString prefix = dutyAndOrganizationPrefix();
    const QString nickname = _nickname.get();
    // The separator is added only after a prefix: "Sales - Lead - Team 2 - Ann" with all parts,
    // and plain "Ann" with none.
    return prefix.isEmpty() ? nickname : prefix + kSeparator + nickname;
}

// The alias taken once: asked whether it is empty and then read again, it could be emptied
// in between, and the name would be blank.
QString User::dispalyNameOnly() const {
    const QString alias = _alias.get();
    return alias.isEmpty() ? _nickname.get() : alias;
}

// With department "Sales", group "Team 2", nickname "Ann" and alias "Bob" this gives "Sales - Team
// 2 - Bob".
QString User::displayName() const { return organizationPrefix() + dispalyNameOnly(); }

User::OrvoType User::orvo() const {
    namespace Value = Constants::Message::Value;
    // None is given for an empty id only; an id whose word matches none of those below counts as
    // Velsk.
    if (_bindingId.isEmpty()) return None;
    const QString word = Utils::bindingIdToOrvoType(_bindingId);
    if (word == Value::Dorsk) return Dorsk;
    if (word == Value::Jorsk) return Jorsk;
    if (word == Value::Wemsk) return Wemsk;
    return Velsk;
}

// Merges another user object into this one. Type, alias, push state and key bundle are not taken
// over.
bool User::parse(User *other) {
    if (!other) return false;
    // Comes before the setters, because it decides whether they write: merging from a user with
    // auto-save off changes memory only, and this user keeps that setting afterwards.
    setAutoSave(other->autoSave());
    const QString previous = _avatarSrc;
    // A property the other user was never given is not taken: a search answer carries
    // neither the contact's switches nor her labels, and must not reset what is known.
    const auto holds = [other](Held property) { return (other->_held & property) != 0; };
    // An empty nickname never replaces a known one.
    if (!other->nickname().isEmpty()) setNickname(other->nickname());
    if (holds(HeldGender)) setGender(other->gender());
    // For this and the other properties tested with isNull, a null text was never given, while an
    // empty one that is not null is taken and clears the old value.
    if (!other->remark().isNull()) setRemark(other->remark());
    if (!other->location().isNull()) setLocation(other->location());
    if (!other->avatarThumb().isNull()) setAvatarThumb(other->avatarThumb());
    if (!other->avatarSrc().isNull()) setAvatarSrc(other->avatarSrc());
    if (!other->publicKey().isNull()) setPublicKey(other->publicKey());
    if (!other->bindingId().isNull()) {
        LOG_I(QStringLiteral("user parse by user update binding id"));
        setBindingId(other->bindingId());
    }
    if (!other->orvoId().isEmpty()) setOrvoId(other->orvoId());
    if (holds(HeldPasscode)) setPasscode(other->passcode());
    if (!other->appVer().isNull()) setAppVer(other->appVer());
    if (holds(HeldAppPlt)) setAppPlt(other->appPlt());
    if (holds(HeldShowPhone)) setShowPhone(other->showPhone());
    if (holds(HeldScreenshotPunish)) setScreenshotPunish(other->screenshotPunish());
    if (holds(HeldPublicSwitch)) setPublicSwitch(other->publicSwitch());
    if (!other->department().isEmpty()) setDepartment(other->department());
    if (!other->departmentGroup().isEmpty()) setDepartmentGroup(other->departmentGroup());
    // 0 is read as "no department given", so a merge cannot take a user out of a department.
    if (other->departmentID() != 0) setDepartmentID(other->departmentID());
    if (!other->lastMessage().isEmpty()) setLastMessage(other->lastMessage());
    if (!other->firstUnreadMessage().isEmpty()) setFirstUnreadMessage(other->firstUnreadMessage());
    if (holds(HeldSortNumber)) setSortNumber(other->sortNumber());
    if (other->firstSeqNo() > 0) setFirstSeqNo(other->firstSeqNo());
    if (holds(HeldDuty)) setDuty(other->duty());
    if (holds(HeldLabels)) setLabels(other->labels());
    // Asked for last, because the default picture depends on both the avatar key and the gender
    // merged above.
    refreshPhoto(previous);
    return true;
}

// Takes only the fields present in the answer; the others keep their values. Auto-save stays as it
// is, so it decides whether the merge is written.
bool User::parse(const wire::StrangerInfo &info) {
    const QString previous = _avatarSrc;
    if (info.has_nickname()) setNickname(text(info.nickname()));
    if (info.has_sex()) setGender(genderFromWire(info.sex()));
    if (info.has_region()) setLocation(text(info.region()));
    if (info.has_remark()) setRemark(text(info.remark()));
    if (info.has_photo_thumb_url()) setAvatarThumb(text(info.photo_thumb_url()));
    if (info.has_photo_original_url()) setAvatarSrc(text(info.photo_original_url()));
    if (info.has_orvoid()) setOrvoId(text(info.orvoid()));
    if (info.has_departmentid()) setDepartmentID(info.departmentid());
    if (info.has_group()) setDepartmentGroup(text(info.group()));
    if (info.has_sortnumber()) setSortNumber(info.sortnumber());
    if (info.has_publickeybundle())
        setKeyBundle(protobuf::base64ByteArrayFrom(&info.publickeybundle()),
                     info.publickeybundle());
    if (info.has_duty()) setDuty(text(info.duty()));
    refreshPhoto(previous);
    return true;
}

bool User::parse(const wire::UserPublicSyncResponse *record) {
    // A null record is passed on too, and the overload below accepts it. Without a bundle the
    // empty text and digest are never looked at.
    if (!record || !record->has_publickeybundle()) return parse(record, QByteArray(), QByteArray());
    const QByteArray text = protobuf::base64ByteArrayFrom(&record->publickeybundle());
    return parse(record, text, keyBundleDigest(text));
}

// The text and digest must belong to the record's own bundle: they are stored and compared as
// given, without a check. A caller can therefore prepare them beforehand.
bool User::parse(const wire::UserPublicSyncResponse *record, const QByteArray &bundleText,
                 const QByteArray &bundleDigest) {
    // A missing record counts as nothing to merge and succeeds, whereas parse(User *) returns
    // false for null.
    if (!record) return true;
    const wire::UserPublicSyncResponse &r = *record;
    const QString previous = _avatarSrc;
    if (r.has_nickname()) setNickname(text(r.nickname()));
    if (r.has_sex()) setGender(genderFromWire(r.sex()));
    if (r.has_remark()) setRemark(text(r.remark()));
    if (r.has_region()) setLocation(text(r.region()));
    // The full-size avatar comes only together with the thumbnail.
    if (r.has_photo_thumb_url()) {
        setAvatarThumb(text(r.photo_thumb_url()));
        // Taken without asking whether it is present: a missing address gives the field's default,
        // so the old full-size avatar does not outlive its thumbnail.
        setAvatarSrc(text(r.photo_original_url()));
    }
    if (r.has_binding_id()) {
        LOG_I(QStringLiteral("user parse by UserPublicSyncResponse update binding id"));
        setBindingId(text(r.binding_id()));
    }
    if (r.has_public_key()) setPublicKey(text(r.public_key()));
    if (r.has_app_plt()) {
        // The wire counts Android first; the stored enumeration counts iOS first.
        static const Platform fromWire[] = {Android, iOS, WP, Windows, OSX, Linux};
        const int code = r.app_plt();
        // Code 0 becomes Android and 1 becomes iOS; a code outside 0 to 5, such as 6, leaves the
        // known platform as it was.
        if (code >= 0 && code <= 5) setAppPlt(fromWire[code]);
    }
    if (r.has_app_ver()) setAppVer(text(r.app_ver()));
    if (r.has_show_phone_switch()) {
        // For the own account the switch goes to the user settings in memory as well as to this
        // record.
        if (isSelf())
            if (PeerEnvironment *env = peerEnvironment())
                env->setOwnShowPhone(r.show_phone_switch());
        // The conversion is needed because On is 0 and Off is 1: a plain cast would turn true into
        // Off.
        setShowPhone(switchEnumByBool(r.show_phone_switch()));
    }
    if (r.has_orvoid()) setOrvoId(text(r.orvoid()));
    if (r.has_passcode()) setPasscode(r.passcode());
    if (r.has_screenshot_punish()) {
        if (isSelf())
            if (PeerEnvironment *env = peerEnvironment())
                env->setOwnScreenshotPunish(r.screenshot_punish());
        setScreenshotPunish(switchEnumByBool(r.screenshot_punish()));
    }
    if (r.has_departmentid()) setDepartmentID(r.departmentid());
    if (r.has_group()) setDepartmentGroup(text(r.group()));
    if (r.has_sortnumber()) setSortNumber(r.sortnumber());
    if (r.has_publickeybundle()) applyKeyBundle(bundleText, bundleDigest, &r.publickeybundle());
    if (r.has_duty()) setDuty(text(r.duty()));
    // The labels arrive as the text of one JSON array and replace the whole list.
    if (r.has_label()) setLabels(Utils::fromJsonArrayString(text(r.label())));
    refreshPhoto(previous);
    return true;
}

// An unknown key gives a null text, and so do an unknown gender and a switch that is NoSet, so a
// null result does not tell these apart.
QString User::vCardValue(const QString &key) const {
    namespace Basic = Constants::UserVCard::Key::Basic;
    namespace Ext = Constants::UserVCard::Key::Extension;
    if (key == Basic::Nickname) return _nickname.get();
    if (key == Basic::Location) return _location;
    if (key == Ext::Gender) return genderVCardStringByEnum(_gender);
    if (key == Ext::Remark) return _remark;
    if (key == Ext::AvatarThumbUrl) return _avatarThumb;
    if (key == Ext::AvatarUrl) return _avatarSrc;
    if (key == Ext::PublicKey) return _publicKey;
    if (key == Ext::BindingId) return _bindingId;
    if (key == Ext::Passcode) return switchStringByBoolean(_passcode);
    if (key == Ext::AppPlt) return platformStringByEnum(_appPlt);
    if (key == Ext::AppVer) return _appVer;
    if (key == Ext::ShowPhone) return switchVCardStringByEnum(_showPhone);
    if (key == Ext::ScreenshotPunish) return switchVCardStringByEnum(_screenshotPunish);
    return QString();
}

void User::changeToStranger() {
    setType(Stranger);
    // Emptying the alias also rebuilds the display key, now from the nickname.
    setAlias(QString(""));
    setPushState(true);
}

// An avatar key wins over the gender. Without one, an Unknown gender gets picture 0, the same as
// Male.
PeerImagePtr User::defaultPicture() const {
    PeerEnvironment *env = peerEnvironment();
    if (!env) return PeerImagePtr();
    if (!_avatarSrc.isEmpty()) return env->cloudImage(name(), _avatarSrc);
    return env->userDefAvatar(_gender == Female ? 1 : 0);
}

void User::updatePhoto(const QString &previousAvatar) {
    // Going from key "a" to "b" chooses a new picture and tells both the main window and the
    // lookup. With the same key twice only a blank photo is filled, and nobody is told.
    const bool changed = previousAvatar != _avatarSrc;
    updateKeyedPhoto(previousAvatar, _avatarSrc, [this] { return defaultPicture(); });
    // A group's composed picture tells its members apart by name only: a new photo of one
    // of them is none of its business unless told.
    if (changed && peerEnvironment())
        if (PeerLookup *lookup = peerLookup()) lookup->userPhotoChanged(name());
}

// Leaves out the department, duty, labels and key bundle.
QString User::toString() const {
    return QStringLiteral("User: name ") + name() + QStringLiteral(", type ") +
           userTypeStringByEnum(_type) + QStringLiteral(", orvoId ") + _orvoId +
           QStringLiteral(", alias ") + _alias.get() + QStringLiteral(", pushState ") +
           switchStringByBoolean(_pushState) + QStringLiteral(", nickname ") + _nickname.get() +
           QStringLiteral(", gender ") + genderStringByEnum(_gender) + QStringLiteral(", remark ") +
           _remark + QStringLiteral(", location ") + _location + QStringLiteral(", avatarThumb ") +
           _avatarThumb + QStringLiteral(", avatarSrc ") + _avatarSrc +
           QStringLiteral(", publicKey ") + _publicKey + QStringLiteral(", bindingId ") +
           _bindingId + QStringLiteral(", passcode ") + switchStringByBoolean(_passcode) +
           QStringLiteral(", appVer ") + _appVer + QStringLiteral(", appPlt ") +
           platformStringByEnum(_appPlt) + QStringLiteral(", showPhone ") +
           switchVCardStringByEnum(_showPhone) + QStringLiteral(", screenshotPunish ") +
           switchVCardStringByEnum(_screenshotPunish) + QStringLiteral(", lastMessage ") +
           _lastMessage.get() + QStringLiteral(", firstUnreadMessage ") +
           _firstUnreadMessage.get() + QStringLiteral(", publicSwitch ") +
           switchStringByBoolean(_publicSwitch) + QStringLiteral(", unreadNumber ") +
           QString::number(unreadNumber()) + QStringLiteral(", sortNumber:") +
           QString::number(double(_sortNumber), 'g', 6) + QStringLiteral(", _firstSeqNo:") +
           QString::number(_firstSeqNo);
}

QString User::userTypeStringByEnum(UserType type) {
    namespace V = Constants::UserVCard::Value;
    return type == Friend ? V::UserTypeFriend : V::UserTypeStranger;
}

// A word other than the friend word, an empty one included, reads as Stranger.
User::UserType User::userTypeEnumByString(const QString &word) {
    return word == Constants::UserVCard::Value::UserTypeFriend ? Friend : Stranger;
}

QString User::switchStringByBoolean(bool value) { return Utils::switchByBool(value); }

bool User::switchBooleanByString(const QString &word) { return Utils::boolBySwitch(word); }

User::Gender User::genderEnumByVCardString(const QString &word) {
    namespace V = Constants::UserVCard::Value;
    if (word == V::GenderMaleVCard) return Male;
    if (word == V::GenderFemaleVCard) return Female;
    return Unknown;
}

// Unknown has no word of its own and gives a null text.
QString User::genderVCardStringByEnum(Gender gender) {
    namespace V = Constants::UserVCard::Value;
    return gender == Male     ? V::GenderMaleVCard
           : gender == Female ? V::GenderFemaleVCard
                              : QString();
}

// Uses a separate pair of constants from the vCard ones that genderEnumByVCardString compares
// with.
QString User::genderStringByEnum(Gender gender) {
    namespace V = Constants::UserVCard::Value;
    return gender == Male ? V::GenderMale : gender == Female ? V::GenderFemale : QString();
}

namespace {
const QString &platformWord(int i) {
    namespace V = Constants::UserVCard::Value;
    // The order has to follow the Platform enumeration, whose values are used as the index.
    static const QString words[] = {V::PltIOS,     V::PltAndroid, V::PltWP,
                                    V::PltWindows, V::PltOSX,     V::PltLinux};
    // An index outside 0 to 5 falls back to 1, the Android word, which matches the default of
    // platformEnumByString.
    return words[(i >= 0 && i <= 5) ? i : 1];
}
} // namespace

User::Platform User::platformEnumByString(const QString &word) {
    // Searches the same table backwards, so both directions agree; a word not in it gives Android.
    for (int i = 0; i <= 5; ++i)
        if (platformWord(i) == word) return Platform(i);
    return Android;
}

QString User::platformStringByEnum(Platform platform) { return platformWord(int(platform)); }

} // namespace Xmpp
