#pragma once

// Key bundles of the signed-in user, of contacts and of groups, and the key-bundle
// manager that derives from them the root, chain and head keys of every pair of parties
// and hands out the sender's ratchet counts.
//
// A pair of parties is (own name, peer name) in a one-to-one chat and (group, group) in a
// group chat. Keys are byte arrays: private keys 32 bytes, public keys 64 bytes; an empty
// array means absent.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// A key pair: (private key, public key).
using SMKeyPair = QPair<QByteArray, QByteArray>;

// A bundle: identity key, sign key and the one-time keys numbered 0 to 99.
class SMKeys {
public:
    explicit SMKeys(const QString &name) : _name(name) {}
    virtual ~SMKeys() = default;

    QString name() const { return _name; }

    virtual SMKeyPair IDKey() const = 0;
    virtual void setIDKey(const SMKeyPair &pair) = 0;
    virtual void setIDPublicKey(const QByteArray &key) = 0;
    virtual SMKeyPair signKey() const = 0;
    virtual void setSignKey(const SMKeyPair &pair) = 0;
    virtual void setSignPublicKey(const QByteArray &key) = 0;
    virtual SMKeyPair onetimeKey(int index) const = 0;
    virtual void setOnetimeKey(int index, const SMKeyPair &pair) = 0;
    virtual void setOnetimePublicKey(int index, const QByteArray &key) = 0;

private:
    QString _name;
};

class SMKeysBundle : public SMKeys {
public:
    static constexpr int kOnetimeKeyCount = 100;

    explicit SMKeysBundle(const QString &name);

    SMKeyPair IDKey() const override { return _idKey; }
    void setIDKey(const SMKeyPair &pair) override { _idKey = pair; }
    void setIDPublicKey(const QByteArray &key) override { _idKey.second = key; }
    SMKeyPair signKey() const override { return _signKey; }
    void setSignKey(const SMKeyPair &pair) override { _signKey = pair; }
    void setSignPublicKey(const QByteArray &key) override { _signKey.second = key; }
    // An index outside 0 to 99 reads as an empty pair; setting it is ignored.
    SMKeyPair onetimeKey(int index) const override;
    void setOnetimeKey(int index, const SMKeyPair &pair) override;
    void setOnetimePublicKey(int index, const QByteArray &key) override;

private:
    SMKeyPair _idKey;
    SMKeyPair _signKey;
    QList<SMKeyPair> _onetimeKeys;
};

// Where the key store reads the public keys of a contact it does not hold itself: the
// bundle the session layer keeps for the name in the account's store. Holding the keys of
// every contact would cost about 10 KB each; a message needs those of one peer.
class PublicKeySource {
public:
    virtual ~PublicKeySource() = default;
    // Fills the public halves of the named contact's kept bundle into keys; false when
    // none is kept. Called from any thread, possibly while the key store holds its locks:
    // it must never call into a key store.
    virtual bool readPublicKeys(const QString &name, SMKeys &keys) = 0;
    // Whether reading the named contact's kept bundle would give every public key (as
    // readPublicKeys into an empty bundle, then each key looked at), where the source knows
    // it without reading the bundle: it found that out when it stored the bundle. Empty
    // when it does not know. The same threading rules as readPublicKeys.
    virtual std::optional<bool> knownComplete(const QString & /*name*/) { return std::nullopt; }
};

// Any thread may call every public operation. Locks, each guarding its own data, are
// taken only in the order chain, root, head, bundle (a later one never waits for an
// earlier one); the ratchet lock stands alone. Never call in while holding
// Orvo::velskMutex.
class KeyBundleManager {
public:
    // The process-wide manager, created on first use and never destroyed.
    static KeyBundleManager *shareInstance();
    // Points shareInstance() at another manager (tests); null goes back to the process
    // one. Returns the manager served before.
    static KeyBundleManager *setShareInstance(KeyBundleManager *manager);

    KeyBundleManager() = default;
    KeyBundleManager(const KeyBundleManager &) = delete;
    KeyBundleManager &operator=(const KeyBundleManager &) = delete;

    void init() {}
    // Forgets every bundle, list, derived key and ratchet count (sign-out).
    void reset();

    // Store a key pair or its public half, creating the bundle when the name has none.
    // A change drops the root, chain and head keys derived from the old keys of the name.
    // Always true.
    bool setIDKey(const QString &name, const QByteArray &privateKey, const QByteArray &publicKey);
    bool setSignKey(const QString &name, const QByteArray &privateKey, const QByteArray &publicKey);
    bool setOTKey(const QString &name, int index, const QByteArray &privateKey,
                  const QByteArray &publicKey);
    bool setIDPublicKey(const QString &name, const QByteArray &publicKey);
    bool setSignPublicKey(const QString &name, const QByteArray &publicKey);
    bool setOTPublicKey(const QString &name, int index, const QByteArray &publicKey);

    // The named contact's public keys are now kept by the source (stored, changed or loaded
    // there): the store forgets the public keys it was handed for the name (never a bundle
    // with a private key, the own one or a group's) and what it derived from them, and
    // reads the keys from the source when they are needed, keeping the last few it read.
    // A key handed over for the name afterwards is added to the source's keys, which the
    // store then holds itself.
    void publicKeysStored(const QString &name, PublicKeySource *source);
    // The source is about to lose the name's keys (its bundle is cleared): the store reads
    // them once more and holds them, as if they had been handed over key by key.
    void keepPublicKeys(const QString &name);
    // How many bundles read from a source are kept at most.
    static constexpr int kReadBundleLimit = 32;

    // Whether every key (both halves, or the public halves) of the named bundle is
    // present. A name found complete is remembered as complete until reset().
    bool checkEntireKeyBundle(const QString &name);
    bool checkPublicKeyBundle(const QString &name);

    void addQuering(const QString &name);
    void removeQuering(const QString &name);
    bool isQuering(const QString &name);
    void clearQueringList();
    void addQueryFialed(const QString &name);
    bool isQueryFialed(const QString &name);
    void clearQueryFailedList();

    // Chain key number count (0 to 1000; 0 and 1 give the same key) of the pair's send or
    // receive root key for one-time index 0 to 99; empty when not available.
    QByteArray sendChainKey(const QString &self, const QString &peer, int index, int count);
    QByteArray receiveChainKey(const QString &self, const QString &peer, int index, int count);
    // The head key of the pair; headKey(A, B) on A's side equals headKey(B, A) on B's.
    QByteArray headKey(const QString &self, const QString &peer);
    // 1, 2, ..., 1000, 1, ... for each pair.
    int nextRatchetCount(const QString &self, const QString &peer);

    static constexpr int kMaxRatchetCount = 1000;

private:
    using PairKey = QPair<QString, QString>;
    struct RootId {
        PairKey pair;
        int index;
        bool operator==(const RootId &o) const { return index == o.index && pair == o.pair; }
    };
    friend uint qHash(const RootId &id, uint seed) { return qHash(id.pair, seed) ^ uint(id.index); }
    struct RootKeys {
        QByteArray send;
        QByteArray receive;
    };

    QSharedPointer<SMKeys> _addNewKeyBundle(const QString &name); // bundle lock held
    QSharedPointer<SMKeys> _bundleFor(const QString &name);       // bundle lock held
    // Runs read on the name's public keys: the bundle handed over, one read before, or
    // one read now from the source. A default R when the name has none.
    template <typename R, typename Read>
    R _withPublicBundle(const QString &name, Read read);
    QSharedPointer<SMKeys> _readFromSource(const QString &name, PublicKeySource *source);
    void _keepRead(const QString &name, const QSharedPointer<SMKeys> &bundle); // bundle lock held
    void _forgetRead(const QString &name);                                     // bundle lock held
    QByteArray _IDKeyPrivateByte(const QString &name);
    QByteArray _IDKeyPublicByte(const QString &name);
    QByteArray _signKeyPrivateByte(const QString &name);
    QByteArray _signKeyPublicByte(const QString &name);
    QByteArray _onetimeKeyPrivateByte(const QString &name, int index);
    QByteArray _onetimeKeyPublicByte(const QString &name, int index);

    QByteArray _generatedRootSendKey(const QString &self, const QString &peer, int index);
    QByteArray _generatedRootReceiveKey(const QString &self, const QString &peer, int index);
    bool _generatedRootKeys(const QString &self, const QString &peer, int index); // root lock held
    QByteArray _rootKey(const QString &self, const QString &peer, int index, bool send);
    QByteArray _chainKey(const QString &self, const QString &peer, int index, int count, bool send);
    QByteArray _generatedChainKeys(const QString &self, const QString &peer, int index, int count,
                                   bool send); // chain lock held
    QByteArray _generatedHeadKey(const QString &self, const QString &peer);

    // Applies a change to one bundle; when it changed any key, drops what was derived
    // from the name's old keys.
    template <typename Change>
    bool _changeBundle(const QString &name, Change change);
    void _invalidateDerived(const QString &name); // chain, root and head locks held

    bool _checkBundle(const QString &name, bool entire);
    static void _moveToEnd(QStringList &list, const QString &name);

    // Standard mutexes: thread checkers follow them (and their order) exactly.
    std::mutex _chainMutex;
    QHash<QByteArray, QHash<int, QByteArray>> _chainKeys;

    std::mutex _rootMutex;
    QHash<RootId, RootKeys> _rootKeys;

    std::mutex _headMutex;
    QHash<PairKey, QByteArray> _headKeys;

    std::mutex _bundleMutex;
    QHash<QString, QSharedPointer<SMKeys>> _bundles;
    // Contacts whose public keys a source keeps, the few bundles last read from one
    // (least recently used first in the order), and a count that every change of these
    // raises, so that a read racing a change is not kept.
    QHash<QString, PublicKeySource *> _sources;
    QHash<QString, QSharedPointer<SMKeys>> _readBundles;
    QStringList _readOrder;
    quint64 _sourceChanges = 0;
    // Names found complete (looked up once per message received).
    QSet<QString> _checkedPublic;
    QSet<QString> _checkedEntire;
    QStringList _querying;
    QStringList _queryFailed;

    std::mutex _ratchetMutex;
    QHash<PairKey, int> _ratchetCounts;
};
