/*
 * Holds the key bundles of users and contacts and derives root, chain and head keys from them,
 * caching each result. A chain key comes from a root key, and root and head keys come from one
 * side's private and the other's public keys. Public keys are either handed over into _bundles or
 * read on demand from a PublicKeySource. Where locks are nested, the order is chain, root, head,
 * bundle; a change of keys takes all four, so that no derivation can store a result made from the
 * old ones.
 */
#include "crypto/keybundle.h"

#include "crypto/tsl_encrypt.h"

#include <QAtomicPointer>

#include <algorithm>

namespace {

constexpr int kPrivateKeySize = 32;
constexpr int kPublicKeySize = 64;
constexpr int kDerivedKeySize = 32;

bool isPrivateKey(const QByteArray &key) { return key.size() == kPrivateKeySize; }
bool isPublicKey(const QByteArray &key) { return key.size() == kPublicKeySize; }

// The pointer is valid only while the array lives and stays unchanged; it is passed straight to a
// primitive.
const unsigned char *keyBytes(const QByteArray &a) {
    return reinterpret_cast<const unsigned char *>(a.constData());
}

void wipe(QByteArray &a) {
    // begin() detaches an array that is shared, so other holders of the same bytes keep theirs and
    // only this copy is zeroed.
    if (!a.isEmpty()) std::fill(a.begin(), a.end(), '\0');
}

// Takes over a heap buffer handed out by the primitive layer: copies it, wipes and frees it.
QByteArray takeBuffer(unsigned char *buffer, int result, int expected) {
    // A buffer that came with an unexpected result is freed all the same, and the caller gets an
    // empty array, the sign of failure throughout this code.
    QByteArray out;
    if (buffer) {
        if (result == expected) out = QByteArray(reinterpret_cast<const char *>(buffer), expected);
        tsl_free(buffer, size_t(expected));
    }
    return out;
}

// The primitives read keys at their fixed sizes: anything of another size never reaches them.
QByteArray senderRootKey(const QByteArray &idPrivate, const QByteArray &otPrivate,
                         const QByteArray &peerSignPublic, const QByteArray &peerIdPublic,
                         const QByteArray &peerOtPublic) {
    if (!isPrivateKey(idPrivate) || !isPrivateKey(otPrivate) || !isPublicKey(peerSignPublic) ||
        !isPublicKey(peerIdPublic) || !isPublicKey(peerOtPublic))
        return QByteArray();
    unsigned char *root = nullptr;
    // The order of the arguments is part of the derivation: own identity and one-time private keys
    // first, then the peer's sign, identity and one-time public keys.
    const int r =
        tsl_sender_root_key(keyBytes(idPrivate), keyBytes(otPrivate), keyBytes(peerSignPublic),
                            keyBytes(peerIdPublic), keyBytes(peerOtPublic), &root);
    return takeBuffer(root, r, kDerivedKeySize);
}

QByteArray receiverRootKey(const QByteArray &peerIdPublic, const QByteArray &peerOtPublic,
                           const QByteArray &signPrivate, const QByteArray &idPrivate,
                           const QByteArray &otPrivate) {
    if (!isPublicKey(peerIdPublic) || !isPublicKey(peerOtPublic) || !isPrivateKey(signPrivate) ||
        !isPrivateKey(idPrivate) || !isPrivateKey(otPrivate))
        return QByteArray();
    unsigned char *root = nullptr;
    const int r =
        tsl_receiver_root_key(keyBytes(peerIdPublic), keyBytes(peerOtPublic), keyBytes(signPrivate),
                              keyBytes(idPrivate), keyBytes(otPrivate), &root);
    return takeBuffer(root, r, kDerivedKeySize);
}

QByteArray chainKeyOf(const QByteArray &root, int count) {
    // An empty root, as left by a failed derivation, ends here too.
    if (root.size() != kDerivedKeySize) return QByteArray();
    unsigned char *chain = nullptr;
    const int r = tsl_chain_key(keyBytes(root), count, &chain);
    return takeBuffer(chain, r, kDerivedKeySize);
}

QByteArray headKeyOf(const QByteArray &privateKey, const QByteArray &publicKey) {
    if (!isPrivateKey(privateKey) || !isPublicKey(publicKey)) return QByteArray();
    unsigned char *head = nullptr;
    tsl_message_headkey(keyBytes(privateKey), keyBytes(publicKey), &head);
    // The result of the call is not used; whether a buffer was handed out decides, so a null head
    // becomes an empty array.
    return takeBuffer(head, head ? kDerivedKeySize : 0, kDerivedKeySize);
}

bool validIndex(int index) { return index >= 0 && index < SMKeysBundle::kOnetimeKeyCount; }

} // namespace

SMKeysBundle::SMKeysBundle(const QString &name) : SMKeys(name) {
    _onetimeKeys.reserve(kOnetimeKeyCount);
    // The list is filled once to its full length, so any index that passes validIndex can be read
    // or assigned without a further check.
    for (int i = 0; i < kOnetimeKeyCount; ++i) _onetimeKeys.append(SMKeyPair());
}

SMKeyPair SMKeysBundle::onetimeKey(int index) const {
    // An index out of range reads like a slot that was never set: both keys are empty, which the
    // derivations take as a missing key.
    return validIndex(index) ? _onetimeKeys.at(index) : SMKeyPair();
}

void SMKeysBundle::setOnetimeKey(int index, const SMKeyPair &pair) {
    if (validIndex(index)) _onetimeKeys[index] = pair;
}

void SMKeysBundle::setOnetimePublicKey(int index, const QByteArray &key) {
    // Only the public half is replaced; a private key already in the slot stays.
    if (validIndex(index)) _onetimeKeys[index].second = key;
}

// ---- the process-wide manager ----

namespace {
QAtomicPointer<KeyBundleManager> gOverride;
}

KeyBundleManager *KeyBundleManager::shareInstance() {
    // An instance set through setShareInstance comes first, and while it is set the built-in one
    // is neither made nor initialised by this call.
    if (KeyBundleManager *test = gOverride.loadAcquire()) return test;
    static KeyBundleManager *instance = [] { // thread-safe, exactly once
        // Never deleted, so pointers to it stay valid until the process ends.
        auto *m = new KeyBundleManager();
        m->init();
        return m;
    }();
    return instance;
}

KeyBundleManager *KeyBundleManager::setShareInstance(KeyBundleManager *manager) {
    // Returns the instance set before, or null. Passing null brings the built-in instance back.
    // The pointer is only stored, so the caller keeps ownership and must clear it here before
    // deleting the object.
    return gOverride.fetchAndStoreOrdered(manager);
}

// Each lock is taken and released alone, so this can't deadlock with the nested locking in
// _changeBundle. It must not be called with one of these mutexes held.
void KeyBundleManager::reset() {
    {
        std::lock_guard<std::mutex> lock(_bundleMutex);
        _bundles.clear();
        _sources.clear();
        _readBundles.clear();
        _readOrder.clear();
        // A read from a source that is under way now sees another number when it ends, and
        // _withPublicBundle then does not keep its bundle.
        ++_sourceChanges;
        _checkedPublic.clear();
        _checkedEntire.clear();
        _querying.clear();
        _queryFailed.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_rootMutex);
        _rootKeys.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_chainMutex);
        _chainKeys.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_headMutex);
        _headKeys.clear();
    }
    {
        std::lock_guard<std::mutex> lock(_ratchetMutex);
        // Counting starts again at 1 for every pair.
        _ratchetCounts.clear();
    }
}

// ---- bundles ----

QSharedPointer<SMKeys> KeyBundleManager::_addNewKeyBundle(const QString &name) {
    // The caller holds _bundleMutex. An entry of the same name is replaced, while readers that
    // hold the old pointer keep the old bundle alive.
    QSharedPointer<SMKeys> bundle(new SMKeysBundle(name));
    _bundles.insert(name, bundle);
    return bundle;
}

QSharedPointer<SMKeys> KeyBundleManager::_bundleFor(const QString &name) {
    // The caller holds _bundleMutex. A name is either in _bundles or in _sources: creating its
    // bundle here takes it out of _sources, so from now on the source is not asked for it.
    const auto it = _bundles.constFind(name);
    if (it != _bundles.constEnd()) return it.value();
    QSharedPointer<SMKeys> bundle = _addNewKeyBundle(name);
    // A key handed over for a contact whose keys a source keeps joins those keys, as it
    // would have joined them had they been handed over too.
    if (PublicKeySource *source = _sources.take(name)) {
        // This read runs under _bundleMutex, so a source must not call back into the manager from
        // readPublicKeys: the mutex is not recursive.
        if (!source->readPublicKeys(name, *bundle)) {
            // A failed read may have filled part of the bundle, so the change starts from an empty
            // one.
            bundle = QSharedPointer<SMKeys>(new SMKeysBundle(name));
            _bundles.insert(name, bundle);
        }
        // The copy read earlier lacks the change about to be made.
        _forgetRead(name);
        ++_sourceChanges;
    }
    return bundle;
}

QSharedPointer<SMKeys> KeyBundleManager::_readFromSource(const QString &name,
                                                         PublicKeySource *source) {
    QSharedPointer<SMKeys> bundle(new SMKeysBundle(name));
    // A partly filled bundle is dropped and null returned, so callers see the whole set from the
    // source or nothing.
    if (!source->readPublicKeys(name, *bundle)) return QSharedPointer<SMKeys>();
    return bundle;
}

void KeyBundleManager::_keepRead(const QString &name, const QSharedPointer<SMKeys> &bundle) {
    // Removing an older entry first keeps the name once in _readOrder. The list runs from the
    // least to the most recently used name, and its front is evicted when the limit is passed.
    _forgetRead(name);
    _readBundles.insert(name, bundle);
    _readOrder.append(name);
    while (_readOrder.size() > kReadBundleLimit) _readBundles.remove(_readOrder.takeFirst());
}

void KeyBundleManager::_forgetRead(const QString &name) {
    // The list is searched only when the name was really kept, as both containers hold the same
    // names.
    if (_readBundles.remove(name)) _readOrder.removeOne(name);
}

template <typename R, typename Read>
R KeyBundleManager::_withPublicBundle(const QString &name, Read read) {
    // Runs read on the public keys of name, looking in the handed-over bundles, then in those kept
    // from an earlier read, then in the source. For an unknown name or a failed source read the
    // result is R(), an empty array or false. The caller must not hold _bundleMutex, and read must
    // not take it, since it may run under it.
    PublicKeySource *source = nullptr;
    quint64 changes = 0;
    {
        std::lock_guard<std::mutex> lock(_bundleMutex);
        if (const auto b = _bundles.value(name)) return read(*b);
        const auto kept = _readBundles.constFind(name);
        if (kept != _readBundles.constEnd()) {
            const QSharedPointer<SMKeys> bundle = kept.value();
            // Moving the name to the end marks it as just used, so _keepRead evicts others first.
            _readOrder.removeOne(name);
            _readOrder.append(name);
            return read(*bundle);
        }
        source = _sources.value(name);
        if (!source) return R();
        // Noted under the same lock as the source. If it is 7 here and another thread stores keys
        // during the read, it is 8 afterwards: the bundle still answers this call but is not kept.
        changes = _sourceChanges;
    }
    // Read without the bundle lock: other names stay served meanwhile. A bundle read once
    // is never changed, so it is read here without the lock too.
    const QSharedPointer<SMKeys> bundle = _readFromSource(name, source);
    if (!bundle) return R();
    {
        std::lock_guard<std::mutex> lock(_bundleMutex);
        // Kept only when nothing changed meanwhile: a change may have replaced the keys
        // just read.
        if (changes == _sourceChanges) _keepRead(name, bundle);
    }
    return read(*bundle);
}

void KeyBundleManager::publicKeysStored(const QString &name, PublicKeySource *source) {
    if (name.isEmpty() || !source) return;
    // The same four locks in the same order as in _changeBundle, for the same reason: no root,
    // chain or head key can be derived between the switch to the source and the dropping of the
    // old results.
    std::lock_guard<std::mutex> chainLock(_chainMutex);
    std::lock_guard<std::mutex> rootLock(_rootMutex);
    std::lock_guard<std::mutex> headLock(_headMutex);
    bool had = false;
    {
        std::lock_guard<std::mutex> bundleLock(_bundleMutex);
        const auto it = _bundles.find(name);
        if (it != _bundles.end()) {
            const SMKeys &held = *it.value();
            // A bundle with even one private key is not given up, and the source is then not
            // registered at all, since the private keys are read from _bundles alone.
            bool secret = !held.IDKey().first.isEmpty() || !held.signKey().first.isEmpty();
            for (int i = 0; !secret && i < SMKeysBundle::kOnetimeKeyCount; ++i)
                secret = !held.onetimeKey(i).first.isEmpty();
            if (secret) return;
            _bundles.erase(it);
            had = true;
        }
        // Known either by a bundle just erased or by an earlier source. A new name has no derived
        // keys, so the walk through the caches is spared.
        had = _sources.contains(name) || had;
        _forgetRead(name);
        _sources.insert(name, source);
        // Makes a read of the old keys that is still under way go unkept.
        ++_sourceChanges;
    }
    if (had) _invalidateDerived(name);
}

// Moves a contact from its source into _bundles, so that later lookups no longer depend on the
// source. Nothing happens for a name that is already there or has no source.
void KeyBundleManager::keepPublicKeys(const QString &name) {
    PublicKeySource *source = nullptr;
    {
        std::lock_guard<std::mutex> lock(_bundleMutex);
        if (_bundles.contains(name)) return;
        source = _sources.value(name);
        if (!source) return;
    }
    QSharedPointer<SMKeys> bundle = _readFromSource(name, source);
    // When the source can't deliver, an empty bundle takes its place, and the keys then count as
    // missing until they are set.
    if (!bundle) bundle = QSharedPointer<SMKeys>(new SMKeysBundle(name));
    std::lock_guard<std::mutex> lock(_bundleMutex);
    // The lock was free during the read. If another thread has since handed over keys or put
    // another source in place, that newer state stays and this bundle is dropped.
    if (_bundles.contains(name) || _sources.value(name) != source) return;
    _sources.remove(name);
    _forgetRead(name);
    ++_sourceChanges;
    _bundles.insert(name, bundle);
}

template <typename Change>
bool KeyBundleManager::_changeBundle(const QString &name, Change change) {
    // Every lock in its order: a derivation either finished before the change (and its
    // result is dropped below) or starts after it and sees the new keys.
    std::lock_guard<std::mutex> chainLock(_chainMutex);
    std::lock_guard<std::mutex> rootLock(_rootMutex);
    std::lock_guard<std::mutex> headLock(_headMutex);
    bool changed = false;
    {
        std::lock_guard<std::mutex> bundleLock(_bundleMutex);
        // change runs under all four locks, so it must not call the manager's own getters. It
        // returns whether it altered the bundle; setting the same key again gives false and leaves
        // the caches warm.
        changed = change(*_bundleFor(name));
    }
    if (changed) _invalidateDerived(name);
    // True stands for a handled call, not for an altered key: an index out of range ends here as
    // well.
    return true;
}

void KeyBundleManager::_invalidateDerived(const QString &name) {
    // The caller holds the chain, root and head locks. Chain keys are filed under the bytes of
    // their root, not under names, so the roots have to be collected before their entries go. A
    // change to b drops the pairs (a, b) and (b, c) but leaves (a, c).
    QList<QByteArray> staleRoots;
    for (auto it = _rootKeys.begin(); it != _rootKeys.end();) {
        if (it.key().pair.first == name || it.key().pair.second == name) {
            staleRoots << it.value().send << it.value().receive;
            it = _rootKeys.erase(it);
        } else {
            ++it;
        }
    }
    // Cached keys are dropped, not overwritten: callers on other threads may still hold
    // shared copies of them.
    for (const QByteArray &root : staleRoots) _chainKeys.remove(root);
    // Head keys are filed by pair, so they are found without the roots.
    for (auto it = _headKeys.begin(); it != _headKeys.end();) {
        if (it.key().first == name || it.key().second == name) {
            it = _headKeys.erase(it);
        } else {
            ++it;
        }
    }
}

bool KeyBundleManager::setIDKey(const QString &name, const QByteArray &privateKey,
                                const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        const SMKeyPair pair(privateKey, publicKey);
        // Both halves are compared, so a new private key beside the same public one still counts
        // as a change.
        if (b.IDKey() == pair) return false;
        b.setIDKey(pair);
        return true;
    });
}

bool KeyBundleManager::setSignKey(const QString &name, const QByteArray &privateKey,
                                  const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        const SMKeyPair pair(privateKey, publicKey);
        if (b.signKey() == pair) return false;
        b.setSignKey(pair);
        return true;
    });
}

bool KeyBundleManager::setOTKey(const QString &name, int index, const QByteArray &privateKey,
                                const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        const SMKeyPair pair(privateKey, publicKey);
        // The index is tested before the slot is read; one out of range changes nothing.
        if (!validIndex(index) || b.onetimeKey(index) == pair) return false;
        b.setOnetimeKey(index, pair);
        return true;
    });
}

bool KeyBundleManager::setIDPublicKey(const QString &name, const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        // Compares and sets the public half only, so an own private key is not lost when just the
        // public key is handed over again.
        if (b.IDKey().second == publicKey) return false;
        b.setIDPublicKey(publicKey);
        return true;
    });
}

bool KeyBundleManager::setSignPublicKey(const QString &name, const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        if (b.signKey().second == publicKey) return false;
        b.setSignPublicKey(publicKey);
        return true;
    });
}

bool KeyBundleManager::setOTPublicKey(const QString &name, int index, const QByteArray &publicKey) {
    return _changeBundle(name, [&](SMKeys &b) {
        if (!validIndex(index) || b.onetimeKey(index).second == publicKey) return false;
        b.setOnetimePublicKey(index, publicKey);
        return true;
    });
}

// Private keys are looked up in _bundles alone. A name known only through a source gives an empty
// array, and so does an unknown one.
QByteArray KeyBundleManager::_IDKeyPrivateByte(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    const auto b = _bundles.value(name);
    return b ? b->IDKey().first : QByteArray();
}

QByteArray KeyBundleManager::_IDKeyPublicByte(const QString &name) {
    // May read from a source, so it must be called without _bundleMutex held.
    return _withPublicBundle<QByteArray>(name, [](const SMKeys &b) { return b.IDKey().second; });
}

QByteArray KeyBundleManager::_signKeyPrivateByte(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    const auto b = _bundles.value(name);
    return b ? b->signKey().first : QByteArray();
}

QByteArray KeyBundleManager::_signKeyPublicByte(const QString &name) {
    return _withPublicBundle<QByteArray>(name, [](const SMKeys &b) { return b.signKey().second; });
}

QByteArray KeyBundleManager::_onetimeKeyPrivateByte(const QString &name, int index) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    const auto b = _bundles.value(name);
    return b ? b->onetimeKey(index).first : QByteArray();
}

QByteArray KeyBundleManager::_onetimeKeyPublicByte(const QString &name, int index) {
    return _withPublicBundle<QByteArray>(
        name, [index](const SMKeys &b) { return b.onetimeKey(index).second; });
}

// Tells whether the identity key, the sign key and all one-time keys of name are present, with
// their private halves too when entire is set. Only a positive answer is remembered; a name found
// incomplete is looked at again, so keys that arrive later are noticed.
bool KeyBundleManager::_checkBundle(const QString &name, bool entire) {
    auto present = [entire](const SMKeyPair &pair) {
        return !pair.second.isEmpty() && (!entire || !pair.first.isEmpty());
    };
    auto complete = [&present](const SMKeys &b) {
        if (!present(b.IDKey()) || !present(b.signKey())) return false;
        for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; ++i)
            if (!present(b.onetimeKey(i))) return false;
        return true;
    };
    QSet<QString> &checked = entire ? _checkedEntire : _checkedPublic;
    if (entire) {
        // Private keys are never sought in a source, so this path needs no read and can stay under
        // one lock.
        std::lock_guard<std::mutex> lock(_bundleMutex);
        const auto b = _bundles.value(name);
        if (!b) return false;
        // Tested after the bundle lookup, so a remembered answer does not count for a name that
        // has no bundle now.
        if (checked.contains(name)) return true;
        if (!complete(*b)) return false;
        checked.insert(name);
        return true;
    }
    PublicKeySource *source = nullptr;
    {
        // A name once found complete needs no read from its source.
        std::lock_guard<std::mutex> lock(_bundleMutex);
        if (checked.contains(name) && (_bundles.contains(name) || _sources.contains(name)))
            return true;
        // The keys come from the source unless handed over or read before (as in
        // _withPublicBundle): a source that knows the answer spares the read. The session
        // list of a first sign-in checks a thousand contacts just stored.
        if (!_bundles.contains(name) && !_readBundles.contains(name)) source = _sources.value(name);
    }
    // Asked without the lock. No value means the source can't tell, and the keys are then read and
    // checked one by one; false is taken as final for this call.
    if (const std::optional<bool> known = source ? source->knownComplete(name) : std::nullopt) {
        if (!*known) return false;
        std::lock_guard<std::mutex> lock(_bundleMutex);
        checked.insert(name);
        return true;
    }
    // Takes _bundleMutex itself, which is why the block above has released it and it is taken
    // again below.
    if (!_withPublicBundle<bool>(name, complete)) return false;
    std::lock_guard<std::mutex> lock(_bundleMutex);
    checked.insert(name);
    return true;
}

bool KeyBundleManager::checkEntireKeyBundle(const QString &name) {
    return _checkBundle(name, true);
}
bool KeyBundleManager::checkPublicKeyBundle(const QString &name) {
    return _checkBundle(name, false);
}

void KeyBundleManager::_moveToEnd(QStringList &list, const QString &name) {
    // Removing first keeps each name once in the list, with the latest added at the end.
    list.removeAll(name);
    list.append(name);
}

void KeyBundleManager::addQuering(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    _moveToEnd(_querying, name);
}

void KeyBundleManager::removeQuering(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    _querying.removeAll(name);
}

bool KeyBundleManager::isQuering(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    return _querying.contains(name);
}

void KeyBundleManager::clearQueringList() {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    _querying.clear();
}

void KeyBundleManager::addQueryFialed(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    // The two lists are independent: a name marked as failed stays among the running queries until
    // removeQuering or clearQueringList takes it out.
    _moveToEnd(_queryFailed, name);
}

bool KeyBundleManager::isQueryFialed(const QString &name) {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    return _queryFailed.contains(name);
}

void KeyBundleManager::clearQueryFailedList() {
    std::lock_guard<std::mutex> lock(_bundleMutex);
    _queryFailed.clear();
}

// ---- derivations ----

QByteArray KeyBundleManager::_generatedRootSendKey(const QString &self, const QString &peer,
                                                   int index) {
    // Each getter takes and releases _bundleMutex by itself. What keeps the five keys from one
    // state is _rootMutex, held by _rootKey around this call and needed by _changeBundle as well.
    // The first missing key ends the work, before the rest are fetched.
    const QByteArray idPrivate = _IDKeyPrivateByte(self);
    if (idPrivate.isEmpty()) return QByteArray();
    const QByteArray otPrivate = _onetimeKeyPrivateByte(self, index);
    if (otPrivate.isEmpty()) return QByteArray();
    const QByteArray peerSign = _signKeyPublicByte(peer);
    if (peerSign.isEmpty()) return QByteArray();
    const QByteArray peerId = _IDKeyPublicByte(peer);
    if (peerId.isEmpty()) return QByteArray();
    const QByteArray peerOt = _onetimeKeyPublicByte(peer, index);
    if (peerOt.isEmpty()) return QByteArray();
    return senderRootKey(idPrivate, otPrivate, peerSign, peerId, peerOt);
}

QByteArray KeyBundleManager::_generatedRootReceiveKey(const QString &self, const QString &peer,
                                                      int index) {
    // The counterpart of the send root: here the own sign key is used in its private half and the
    // peer's sign key not at all. The one-time keys of both sides are again taken at the same
    // index.
    const QByteArray signPrivate = _signKeyPrivateByte(self);
    if (signPrivate.isEmpty()) return QByteArray();
    const QByteArray idPrivate = _IDKeyPrivateByte(self);
    if (idPrivate.isEmpty()) return QByteArray();
    const QByteArray otPrivate = _onetimeKeyPrivateByte(self, index);
    if (otPrivate.isEmpty()) return QByteArray();
    const QByteArray peerId = _IDKeyPublicByte(peer);
    if (peerId.isEmpty()) return QByteArray();
    const QByteArray peerOt = _onetimeKeyPublicByte(peer, index);
    if (peerOt.isEmpty()) return QByteArray();
    return receiverRootKey(peerId, peerOt, signPrivate, idPrivate, otPrivate);
}

bool KeyBundleManager::_generatedRootKeys(const QString &self, const QString &peer, int index) {
    RootKeys keys;
    keys.send = _generatedRootSendKey(self, peer, index);
    if (keys.send.isEmpty()) return false;
    keys.receive = _generatedRootReceiveKey(self, peer, index);
    if (keys.receive.isEmpty()) {
        // Both roots are stored or neither, so an entry in _rootKeys can be used in either
        // direction without a check. The send root made in vain is zeroed.
        wipe(keys.send);
        return false;
    }
    _rootKeys.insert(RootId{PairKey(self, peer), index}, keys);
    return true;
}

QByteArray KeyBundleManager::_rootKey(const QString &self, const QString &peer, int index,
                                      bool send) {
    if (!validIndex(index)) return QByteArray();
    // Held through lookup and derivation, so two threads asking for the same root derive it once.
    // A failure is not stored, and the next call tries again with the keys held by then.
    std::lock_guard<std::mutex> lock(_rootMutex);
    const RootId id{PairKey(self, peer), index};
    if (!_rootKeys.contains(id) && !_generatedRootKeys(self, peer, index)) return QByteArray();
    const RootKeys &keys = _rootKeys[id];
    // Returned as a copy made under the lock; the reference into the map must not outlive it.
    return send ? keys.send : keys.receive;
}

QByteArray KeyBundleManager::_generatedChainKeys(const QString &self, const QString &peer,
                                                 int index, int count, bool send) {
    // The caller holds _chainMutex, and _rootKey takes _rootMutex inside it, which is the fixed
    // order. As a change of keys needs _chainMutex too, the root can't be invalidated between this
    // read and the insert below.
    const QByteArray root = _rootKey(self, peer, index, send);
    if (root.isEmpty()) return QByteArray();
    const QByteArray chain = chainKeyOf(root, count);
    if (!chain.isEmpty()) _chainKeys[root].insert(count, chain);
    return chain;
}

QByteArray KeyBundleManager::_chainKey(const QString &self, const QString &peer, int index,
                                       int count, bool send) {
    // Counts outside the ratchet's cycle never come from a sound sender; refusing them keeps
    // a crafted head from costing billions of hash rounds.
    if (!validIndex(index) || count < 0 || count > kMaxRatchetCount) return QByteArray();
    // Read before _chainMutex is taken, as the key for the lookup. Send and receive chains share
    // _chainKeys and are told apart by their roots.
    const QByteArray root = _rootKey(self, peer, index, send);
    if (root.isEmpty()) return QByteArray();
    std::lock_guard<std::mutex> lock(_chainMutex);
    const auto chains = _chainKeys.constFind(root);
    if (chains != _chainKeys.constEnd()) {
        // Found by exact count, so messages that arrive out of order each get their own key:
        // asking for 5 and then for 3 derives both, and a repeat of either comes from here.
        const auto key = chains.value().constFind(count);
        if (key != chains.value().constEnd()) return key.value();
    }
    // The root may have changed since it was read; the derivation reads it again.
    return _generatedChainKeys(self, peer, index, count, send);
}

QByteArray KeyBundleManager::sendChainKey(const QString &self, const QString &peer, int index,
                                          int count) {
    return _chainKey(self, peer, index, count, true);
}

QByteArray KeyBundleManager::receiveChainKey(const QString &self, const QString &peer, int index,
                                             int count) {
    return _chainKey(self, peer, index, count, false);
}

QByteArray KeyBundleManager::_generatedHeadKey(const QString &self, const QString &peer) {
    // Only the two identity keys go into a head key: no one-time index and no count, so it stays
    // the same for a pair until one of these keys changes.
    const QByteArray idPrivate = _IDKeyPrivateByte(self);
    if (idPrivate.isEmpty()) return QByteArray();
    const QByteArray peerId = _IDKeyPublicByte(peer);
    if (peerId.isEmpty()) return QByteArray();
    return headKeyOf(idPrivate, peerId);
}

QByteArray KeyBundleManager::headKey(const QString &self, const QString &peer) {
    // Held through the derivation, so that a change of keys waits until the result is stored and
    // then drops it.
    std::lock_guard<std::mutex> lock(_headMutex);
    // The pair is ordered: (a, b) and (b, a) are separate entries, each made with the private key
    // of its first name.
    const PairKey id(self, peer);
    const auto it = _headKeys.constFind(id);
    if (it != _headKeys.constEnd()) return it.value();
    const QByteArray head = _generatedHeadKey(self, peer);
    // An empty result is not cached, so the head key becomes available as soon as the missing keys
    // are set.
    if (!head.isEmpty()) _headKeys.insert(id, head);
    return head;
}

int KeyBundleManager::nextRatchetCount(const QString &self, const QString &peer) {
    std::lock_guard<std::mutex> lock(_ratchetMutex);
    // A new pair starts from 0, so its first count is 1.
    int &count = _ratchetCounts[PairKey(self, peer)];
    // After kMaxRatchetCount the count returns to 1, which keeps it within the range that
    // _chainKey accepts.
    count = count < kMaxRatchetCount ? count + 1 : 1;
    return count;
}
