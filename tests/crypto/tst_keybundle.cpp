// Key bundles and the key-bundle manager: two real parties, the group case, the caches
// and their invalidation, refusals, and the manager under many threads.

#include "crypto/keybundle.h"
#include "crypto/keybundleloader.h"
#include "crypto/tsl_encrypt.h"

#include "core/types.h"
#include "protocol/wire/keyBundle.pb.h"
#include "support/fakes/E2EKeyBundles.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using TestSupport::E2EKeyBundle;

namespace {

// A store of contacts' public bundles, as the session layer keeps them: which bundle each
// name has now, and how often the key store read one.
class BundleStore : public PublicKeySource {
public:
    void keep(const QString &name, const E2EKeyBundle *bundle) {
        std::lock_guard<std::mutex> lock(_mutex);
        _held[name] = bundle;
    }
    int reads() const { return _reads.load(); }

    bool readPublicKeys(const QString &name, SMKeys &keys) override {
        ++_reads;
        std::lock_guard<std::mutex> lock(_mutex);
        const E2EKeyBundle *b = _held.value(name);
        if (!b) return false;
        keys.setIDPublicKey(b->identity.second);
        keys.setSignPublicKey(b->sign.second);
        for (int i = 0; i < b->onetime.size(); ++i)
            keys.setOnetimePublicKey(i, b->onetime[i].second);
        return true;
    }

private:
    std::mutex _mutex;
    QHash<QString, const E2EKeyBundle *> _held;
    std::atomic<int> _reads{0};
};

QByteArray nextChainKey(const QByteArray &key) {
    unsigned char *out = nullptr;
    if (key.size() != 32 ||
        tsl_chain_key_next(reinterpret_cast<const unsigned char *>(key.constData()), &out) != 32)
        return QByteArray();
    QByteArray result(reinterpret_cast<const char *>(out), 32);
    tsl_free(out, 32);
    return result;
}

// The stored bytes of a contact's public bundle, as the session layer reads them back, and
// a store of such bytes whose readPublicKeys parses them and fills every key there; with
// `knows` it answers the completeness question from the parse of the bytes instead
// (Orvo::publicKeyBundleComplete), as a store that parsed them when storing does.
class StoredBytes : public PublicKeySource {
public:
    explicit StoredBytes(bool knows) : _knows(knows) {}
    void keep(const QString &name, const QByteArray &bytes) { _held.insert(name, bytes); }
    int reads() const { return _reads; }

    bool readPublicKeys(const QString &name, SMKeys &keys) override {
        ++_reads;
        const auto it = _held.constFind(name);
        if (it == _held.constEnd() || it.value().isEmpty()) return false;
        return Orvo::storePublicKeyBundle(keys, parsed(it.value())) > 0;
    }
    std::optional<bool> knownComplete(const QString &name) override {
        if (!_knows) return std::nullopt;
        return Orvo::publicKeyBundleComplete(parsed(_held.value(name)));
    }

private:
    // Whatever parses before the first fault, as the tolerant payload parse keeps it.
    static wire::E2EKeysPublicBundle parsed(const QByteArray &bytes) {
        wire::E2EKeysPublicBundle b;
        (void)b.ParsePartialFromArray(bytes.constData(), bytes.size());
        return b;
    }
    bool _knows;
    QHash<QString, QByteArray> _held;
    int _reads = 0;
};

} // namespace

class KeyBundleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void bundleHoldsHundredOnetimeKeys();
    void completenessIsRemembered_data();
    void completenessIsRemembered();
    void queryLists();
    void ratchetRunsToThousandAndWraps();
    void twoPartiesAgree_data();
    void twoPartiesAgree();
    void headKeysAgreeAndSelfNeedsOnlyIdentity();
    void groupPairUsesOneBundle();
    void refusals_data();
    void refusals();
    void pairsAreNotConcatenated();
    void newBundleInvalidatesDerivedKeys();
    void resetForgetsEverything();
    void bundlesFromTheWire();
    void stressManyThreads();
    void contactKeysReadWhenNeeded();
    void readBundlesAreFew();
    void knownCompletenessAsRead_data();
    void knownCompletenessAsRead();
    void sourceChangesUnderManyThreads();

private:
    std::unique_ptr<InitOpenSSL> _openssl;
    E2EKeyBundle _a, _b, _b2, _g;
};

void KeyBundleTest::initTestCase() {
    _openssl = std::make_unique<InitOpenSSL>();
    _a = E2EKeyBundle::generate(QStringLiteral("u1001"));
    _b = E2EKeyBundle::generate(QStringLiteral("u1002"));
    _b2 = E2EKeyBundle::generate(QStringLiteral("u1002")); // B's bundle after a re-key
    _g = E2EKeyBundle::generate(QStringLiteral("u1001_1700000000"));
    QCOMPARE(_a.onetime.size(), 100);
    QVERIFY(!_b.onetime.last().first.isEmpty());
}

void KeyBundleTest::bundleHoldsHundredOnetimeKeys() {
    SMKeysBundle bundle(QStringLiteral("x"));
    QCOMPARE(bundle.name(), QStringLiteral("x"));
    const SMKeyPair pair(QByteArray(32, 'p'), QByteArray(64, 'q'));
    bundle.setOnetimeKey(99, pair);
    bundle.setOnetimeKey(100, pair); // ignored
    bundle.setOnetimeKey(-1, pair);  // ignored
    bundle.setOnetimePublicKey(0, QByteArray(64, 'r'));
    QCOMPARE(bundle.onetimeKey(99), pair);
    QCOMPARE(bundle.onetimeKey(100), SMKeyPair());
    QCOMPARE(bundle.onetimeKey(-1), SMKeyPair());
    QCOMPARE(bundle.onetimeKey(0), SMKeyPair(QByteArray(), QByteArray(64, 'r')));
    QCOMPARE(bundle.onetimeKey(50), SMKeyPair());
}

void KeyBundleTest::completenessIsRemembered_data() {
    QTest::addColumn<bool>("entire");
    QTest::newRow("entire bundle") << true;
    QTest::newRow("public halves") << false;
}

void KeyBundleTest::completenessIsRemembered() {
    QFETCH(bool, entire);
    KeyBundleManager m;
    auto check = [&](const QString &name) {
        return entire ? m.checkEntireKeyBundle(name) : m.checkPublicKeyBundle(name);
    };
    QVERIFY(!check(_a.name)); // no bundle at all

    if (entire) _a.loadEntire(m);
    else _a.loadPublic(m);
    // One-time key 57 missing.
    if (entire) m.setOTKey(_a.name, 57, QByteArray(), QByteArray());
    else m.setOTPublicKey(_a.name, 57, QByteArray());
    QVERIFY(!check(_a.name));

    if (entire) m.setOTKey(_a.name, 57, _a.onetime[57].first, _a.onetime[57].second);
    else m.setOTPublicKey(_a.name, 57, _a.onetime[57].second);
    QVERIFY(check(_a.name));

    // Once found complete, it stays so until reset.
    m.setIDKey(_a.name, QByteArray(), QByteArray());
    QVERIFY(check(_a.name));
    m.reset();
    QVERIFY(!check(_a.name));

    // A public bundle is never complete in both halves.
    if (!entire) {
        _b.loadPublic(m);
        QVERIFY(m.checkPublicKeyBundle(_b.name));
        QVERIFY(!m.checkEntireKeyBundle(_b.name));
    }
}

void KeyBundleTest::queryLists() {
    KeyBundleManager m;
    m.addQuering(QStringLiteral("a"));
    m.addQuering(QStringLiteral("b"));
    m.addQuering(QStringLiteral("a"));
    QVERIFY(m.isQuering(QStringLiteral("a")));
    QVERIFY(!m.isQuering(QStringLiteral("A"))); // case-sensitive
    m.removeQuering(QStringLiteral("a"));
    QVERIFY(!m.isQuering(QStringLiteral("a"))); // no duplicate left behind
    QVERIFY(m.isQuering(QStringLiteral("b")));
    m.clearQueringList();
    QVERIFY(!m.isQuering(QStringLiteral("b")));

    m.addQueryFialed(QStringLiteral("c"));
    m.addQueryFialed(QStringLiteral("c"));
    QVERIFY(m.isQueryFialed(QStringLiteral("c")));
    m.clearQueryFailedList();
    QVERIFY(!m.isQueryFialed(QStringLiteral("c")));
}

void KeyBundleTest::ratchetRunsToThousandAndWraps() {
    KeyBundleManager m;
    const QString a = QStringLiteral("u1"), b = QStringLiteral("u2");
    for (int i = 1; i <= 1000; ++i) QCOMPARE(m.nextRatchetCount(a, b), i);
    QCOMPARE(m.nextRatchetCount(a, b), 1);
    QCOMPARE(m.nextRatchetCount(a, b), 2);
    // Other pairs keep their own counters, the reversed pair included.
    QCOMPARE(m.nextRatchetCount(b, a), 1);
    QCOMPARE(m.nextRatchetCount(QStringLiteral("u"), QStringLiteral("1u2")), 1);
}

void KeyBundleTest::twoPartiesAgree_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::newRow("i0 n1") << 0 << 1;
    QTest::newRow("i1 n2") << 1 << 2;
    QTest::newRow("i57 n17") << 57 << 17;
    QTest::newRow("i66 n500") << 66 << 500;
    QTest::newRow("i99 n1000") << 99 << 1000;
}

void KeyBundleTest::twoPartiesAgree() {
    QFETCH(int, index);
    QFETCH(int, count);
    // Each side holds its own bundle whole and only the public halves of the other's.
    KeyBundleManager sideA, sideB;
    _a.loadEntire(sideA);
    _b.loadPublic(sideA);
    _b.loadEntire(sideB);
    _a.loadPublic(sideB);

    const QByteArray send = sideA.sendChainKey(_a.name, _b.name, index, count);
    QCOMPARE(send.size(), 32);
    QCOMPARE(sideB.receiveChainKey(_b.name, _a.name, index, count).toHex(), send.toHex());
    // And the other direction.
    QCOMPARE(sideB.sendChainKey(_b.name, _a.name, index, count).toHex(),
             sideA.receiveChainKey(_a.name, _b.name, index, count).toHex());
    QVERIFY(sideB.sendChainKey(_b.name, _a.name, index, count) != send);

    // The chain is SM3 iterated: key n + 1 is the hash of key n; counts 0 and 1 agree.
    QCOMPARE(sideA.sendChainKey(_a.name, _b.name, index, count + 1 > 1000 ? count : count + 1),
             count + 1 > 1000 ? send : nextChainKey(send));
    QCOMPARE(sideA.sendChainKey(_a.name, _b.name, index, 0),
             sideA.sendChainKey(_a.name, _b.name, index, 1));
    // Served again from the cache: the same key.
    QCOMPARE(sideA.sendChainKey(_a.name, _b.name, index, count), send);
    // Another one-time index gives another root.
    QVERIFY(sideA.sendChainKey(_a.name, _b.name, (index + 1) % 100, count) != send);
}

void KeyBundleTest::headKeysAgreeAndSelfNeedsOnlyIdentity() {
    KeyBundleManager sideA, sideB;
    _a.loadEntire(sideA);
    _b.loadPublic(sideA);
    _b.loadEntire(sideB);
    _a.loadPublic(sideB);
    const QByteArray head = sideA.headKey(_a.name, _b.name);
    QCOMPARE(head.size(), 32);
    QCOMPARE(sideB.headKey(_b.name, _a.name), head);

    KeyBundleManager own;
    own.setIDKey(_a.name, _a.identity.first, _a.identity.second);
    QCOMPARE(own.headKey(_a.name, _a.name).size(), 32);
    QVERIFY(own.sendChainKey(_a.name, _a.name, 3, 1).isEmpty()); // needs the whole bundle
}

void KeyBundleTest::groupPairUsesOneBundle() {
    // Every member holds the group's whole bundle; both names of the pair are the group's.
    KeyBundleManager member1, member2;
    _g.loadEntire(member1);
    _g.loadEntire(member2);
    for (int n : {1, 2, 999}) {
        const QByteArray send = member1.sendChainKey(_g.name, _g.name, 42, n);
        QCOMPARE(send.size(), 32);
        QCOMPARE(member2.receiveChainKey(_g.name, _g.name, 42, n), send);
        QCOMPARE(member2.sendChainKey(_g.name, _g.name, 42, n), send);
    }
    QCOMPARE(member1.headKey(_g.name, _g.name), member2.headKey(_g.name, _g.name));
}

void KeyBundleTest::refusals_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::newRow("index 100") << QString() << 100 << 1;
    QTest::newRow("index -1") << QString() << -1 << 1;
    QTest::newRow("count 1001") << QString() << 5 << 1001;
    QTest::newRow("count -1") << QString() << 5 << -1;
    QTest::newRow("count INT_MAX") << QString() << 5 << INT_MAX;
    QTest::newRow("peer bundle missing") << QStringLiteral("no peer") << 5 << 1;
    QTest::newRow("peer one-time key missing") << QStringLiteral("no ot") << 5 << 1;
    QTest::newRow("short public key") << QStringLiteral("short") << 5 << 1;
    QTest::newRow("point off the curve") << QStringLiteral("off curve") << 5 << 1;
    QTest::newRow("own private key missing") << QStringLiteral("no own") << 5 << 1;
}

void KeyBundleTest::refusals() {
    QFETCH(QString, damage);
    QFETCH(int, index);
    QFETCH(int, count);
    KeyBundleManager m;
    _a.loadEntire(m);
    if (damage != QLatin1String("no peer")) _b.loadPublic(m);
    if (damage == QLatin1String("no ot")) m.setOTPublicKey(_b.name, 5, QByteArray());
    if (damage == QLatin1String("short")) m.setSignPublicKey(_b.name, _b.sign.second.left(63));
    if (damage == QLatin1String("off curve")) {
        QByteArray bad = _b.onetime[5].second;
        bad[40] = char(bad[40] ^ 1); // y changed: no longer on the curve
        m.setOTPublicKey(_b.name, 5, bad);
    }
    if (damage == QLatin1String("no own")) m.setIDKey(_a.name, QByteArray(), _a.identity.second);

    QVERIFY(m.sendChainKey(_a.name, _b.name, index, count).isEmpty());
    QVERIFY(m.receiveChainKey(_a.name, _b.name, index, count).isEmpty());
    // Nothing partial was stored: a sound request afterwards still works where it can.
    if (damage.isEmpty()) QCOMPARE(m.sendChainKey(_a.name, _b.name, 5, 1).size(), 32);
}

void KeyBundleTest::pairsAreNotConcatenated() {
    // ("ab", "c") and ("a", "bc") are different pairs; a cache keyed by the joined names
    // would serve one's keys for the other.
    E2EKeyBundle ab = E2EKeyBundle::generate(QStringLiteral("ab"));
    E2EKeyBundle c = E2EKeyBundle::generate(QStringLiteral("c"));
    E2EKeyBundle a = E2EKeyBundle::generate(QStringLiteral("a"));
    E2EKeyBundle bc = E2EKeyBundle::generate(QStringLiteral("bc"));
    KeyBundleManager m, fresh;
    for (const E2EKeyBundle *x : {&ab, &c, &a, &bc}) {
        x->loadEntire(m);
        x->loadEntire(fresh);
    }
    const QByteArray first = m.sendChainKey(ab.name, c.name, 7, 3);
    QCOMPARE(first.size(), 32);
    const QByteArray second = m.sendChainKey(a.name, bc.name, 7, 3);
    QCOMPARE(second, fresh.sendChainKey(a.name, bc.name, 7, 3));
    QVERIFY(second != first);

    QCOMPARE(m.nextRatchetCount(ab.name, c.name), 1);
    QCOMPARE(m.nextRatchetCount(a.name, bc.name), 1);
}

void KeyBundleTest::newBundleInvalidatesDerivedKeys() {
    KeyBundleManager m;
    _a.loadEntire(m);
    _b.loadPublic(m);
    const QByteArray oldChain = m.sendChainKey(_a.name, _b.name, 9, 4);
    const QByteArray oldReceive = m.receiveChainKey(_a.name, _b.name, 9, 4);
    const QByteArray oldHead = m.headKey(_a.name, _b.name);
    QCOMPARE(oldChain.size(), 32);

    // B re-keys; A receives B's new public bundle.
    _b2.loadPublic(m);
    KeyBundleManager expected;
    _a.loadEntire(expected);
    _b2.loadPublic(expected);
    const QByteArray newChain = m.sendChainKey(_a.name, _b.name, 9, 4);
    QCOMPARE(newChain, expected.sendChainKey(_a.name, _b.name, 9, 4));
    QVERIFY(newChain != oldChain);
    QCOMPARE(m.receiveChainKey(_a.name, _b.name, 9, 4),
             expected.receiveChainKey(_a.name, _b.name, 9, 4));
    QVERIFY(m.receiveChainKey(_a.name, _b.name, 9, 4) != oldReceive);
    QCOMPARE(m.headKey(_a.name, _b.name), expected.headKey(_a.name, _b.name));
    QVERIFY(m.headKey(_a.name, _b.name) != oldHead);

    // Setting the same keys again changes nothing, and the ratchet is not a derived key.
    m.nextRatchetCount(_a.name, _b.name);
    _b2.loadPublic(m);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 9, 4), newChain);
    QCOMPARE(m.nextRatchetCount(_a.name, _b.name), 2);

    // Changing the own keys drops them too.
    m.setIDKey(_a.name, _b.identity.first, _b.identity.second);
    QVERIFY(m.headKey(_a.name, _b.name) != expected.headKey(_a.name, _b.name));
}

void KeyBundleTest::resetForgetsEverything() {
    KeyBundleManager m;
    _a.loadEntire(m);
    _b.loadPublic(m);
    QVERIFY(!m.sendChainKey(_a.name, _b.name, 1, 1).isEmpty());
    QVERIFY(!m.headKey(_a.name, _b.name).isEmpty());
    m.nextRatchetCount(_a.name, _b.name);
    m.addQuering(_b.name);
    m.reset();
    QVERIFY(m.sendChainKey(_a.name, _b.name, 1, 1).isEmpty());
    QVERIFY(m.headKey(_a.name, _b.name).isEmpty());
    QCOMPARE(m.nextRatchetCount(_a.name, _b.name), 1);
    QVERIFY(!m.isQuering(_b.name));
}

void KeyBundleTest::bundlesFromTheWire() {
    auto std = [](const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); };

    // B's public bundle as the server hands it out, one-time key 1 left empty.
    wire::E2EKeysPublicBundle pub;
    pub.mutable_identitykey()->set_publickey(std(_b.identity.second));
    pub.mutable_signedkey()->set_publickey(std(_b.sign.second));
    for (int i = 0; i < 3; ++i)
        pub.add_onetimeprekeys()->set_publickey(i == 1 ? std::string() : std(_b.onetime[i].second));
    KeyBundleManager m, reference;
    _a.loadEntire(m);
    _a.loadEntire(reference);
    _b.loadPublic(reference);
    QCOMPARE(Orvo::storePublicKeyBundle(m, _b.name, pub), 4);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 0, 1),
             reference.sendChainKey(_a.name, _b.name, 0, 1));
    QVERIFY(m.sendChainKey(_a.name, _b.name, 1, 1).isEmpty());
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 2, 1),
             reference.sendChainKey(_a.name, _b.name, 2, 1));
    QVERIFY(!m.checkPublicKeyBundle(_b.name));

    // A whole bundle: complete, it serves the group pair; an empty half fails it, and the
    // keys stored before that half stay.
    wire::E2EKeysPrivateBundle whole;
    whole.mutable_identitykey()->set_publickey(std(_g.identity.second));
    whole.mutable_identitykey()->set_privatekey(std(_g.identity.first));
    whole.mutable_signedkey()->set_publickey(std(_g.sign.second));
    whole.mutable_signedkey()->set_privatekey(std(_g.sign.first));
    for (const SMKeyPair &pair : _g.onetime) {
        wire::E2EOneTimeKey *k = whole.add_onetimeprekeys();
        k->set_publickey(std(pair.second));
        k->set_privatekey(std(pair.first));
    }
    KeyBundleManager group;
    QVERIFY(Orvo::storePrivateKeyBundle(group, _g.name, whole));
    QVERIFY(group.checkEntireKeyBundle(_g.name));
    KeyBundleManager groupReference;
    _g.loadEntire(groupReference);
    QCOMPARE(group.sendChainKey(_g.name, _g.name, 99, 5),
             groupReference.sendChainKey(_g.name, _g.name, 99, 5));

    whole.mutable_onetimeprekeys(5)->clear_privatekey();
    KeyBundleManager broken;
    QVERIFY(!Orvo::storePrivateKeyBundle(broken, _g.name, whole));
    QVERIFY(!broken.checkEntireKeyBundle(_g.name));
    QCOMPARE(broken.headKey(_g.name, _g.name), groupReference.headKey(_g.name, _g.name));
    QCOMPARE(broken.sendChainKey(_g.name, _g.name, 4, 1),
             groupReference.sendChainKey(_g.name, _g.name, 4, 1));
    QVERIFY(broken.sendChainKey(_g.name, _g.name, 6, 1).isEmpty());
}

void KeyBundleTest::stressManyThreads() {
    // Derivations, a setter that flips B's identity key between two values, completeness
    // checks, lists and ratchet counts from many threads at once. Every key handed out must
    // be the key of one of the two states, none may be stale once the flips stop, the
    // ratchet must hand out every count equally often, and nothing may deadlock.
    KeyBundleManager m;
    _a.loadEntire(m);
    _b.loadPublic(m);

    struct Expect {
        QByteArray send1, send2, recv1, recv2, head1, head2;
    };
    QVector<Expect> expect(4);
    for (int i = 0; i < 4; ++i) {
        KeyBundleManager e1, e2;
        _a.loadEntire(e1);
        _b.loadPublic(e1);
        _a.loadEntire(e2);
        _b.loadPublic(e2);
        e2.setIDPublicKey(_b.name, _b2.identity.second);
        expect[i] = {e1.sendChainKey(_a.name, _b.name, i, i + 1),
                     e2.sendChainKey(_a.name, _b.name, i, i + 1),
                     e1.receiveChainKey(_a.name, _b.name, i, i + 1),
                     e2.receiveChainKey(_a.name, _b.name, i, i + 1),
                     e1.headKey(_a.name, _b.name),
                     e2.headKey(_a.name, _b.name)};
    }

    constexpr int kThreads = 8;
    constexpr int kRounds = 250; // 8 x 250 = 2 full ratchet cycles
    std::atomic<int> wrongKeys{0};
    std::vector<int> ratchetSeen(1001, 0);
    std::mutex ratchetSeenMutex;
    // Standard threads and mutexes, so that a thread checker can follow every step.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const int i = (t + r) % 4;
                switch ((t + r) % 5) {
                case 0: {
                    const QByteArray k = m.sendChainKey(_a.name, _b.name, i, i + 1);
                    if (k.isEmpty() || (k != expect[i].send1 && k != expect[i].send2)) ++wrongKeys;
                    break;
                }
                case 1: {
                    const QByteArray k = m.receiveChainKey(_a.name, _b.name, i, i + 1);
                    if (k.isEmpty() || (k != expect[i].recv1 && k != expect[i].recv2)) ++wrongKeys;
                    break;
                }
                case 2: {
                    const QByteArray k = m.headKey(_a.name, _b.name);
                    if (k.isEmpty() || (k != expect[i].head1 && k != expect[i].head2)) ++wrongKeys;
                    break;
                }
                case 3:
                    if (r % 25 == 3)
                        m.setIDPublicKey(_b.name, ((t + r) % 2 ? _b2 : _b).identity.second);
                    m.checkPublicKeyBundle(_b.name);
                    m.checkEntireKeyBundle(_a.name);
                    break;
                default:
                    m.addQuering(_b.name);
                    m.isQuering(_b.name);
                    m.removeQuering(_b.name);
                    m.addQueryFialed(_b.name);
                    break;
                }
                const int count = m.nextRatchetCount(_a.name, QStringLiteral("stress"));
                std::lock_guard<std::mutex> lock(ratchetSeenMutex);
                ++ratchetSeen[size_t(count)];
            }
        });
    }
    for (std::thread &thread : threads) thread.join();

    QCOMPARE(wrongKeys.load(), 0);
    QCOMPARE(ratchetSeen[0], 0);
    for (int c = 1; c <= 1000; ++c) QCOMPARE(ratchetSeen[size_t(c)], kThreads * kRounds / 1000);

    // Once the flips stop, every key is that of the state now held.
    m.setIDPublicKey(_b.name, _b2.identity.second);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m.sendChainKey(_a.name, _b.name, i, i + 1), expect[i].send2);
        QCOMPARE(m.receiveChainKey(_a.name, _b.name, i, i + 1), expect[i].recv2);
    }
    QCOMPARE(m.headKey(_a.name, _b.name), expect[0].head2);
    m.setIDPublicKey(_b.name, _b.identity.second);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 1, 2), expect[1].send1);
    QCOMPARE(m.headKey(_a.name, _b.name), expect[0].head1);
}

void KeyBundleTest::contactKeysReadWhenNeeded() {
    // B's keys are kept by the store, not handed over: nothing is read until A encrypts to
    // B, and then every key is the one a manager holding B's keys derives.
    BundleStore store;
    store.keep(_b.name, &_b);
    KeyBundleManager m, reference;
    _a.loadEntire(m);
    _a.loadEntire(reference);
    _b.loadPublic(reference);
    m.publicKeysStored(_b.name, &store);
    QCOMPARE(store.reads(), 0);
    const QByteArray send = m.sendChainKey(_a.name, _b.name, 3, 2);
    QCOMPARE(send.size(), 32);
    QCOMPARE(send, reference.sendChainKey(_a.name, _b.name, 3, 2));
    QCOMPARE(m.receiveChainKey(_a.name, _b.name, 3, 2),
             reference.receiveChainKey(_a.name, _b.name, 3, 2));
    QCOMPARE(m.headKey(_a.name, _b.name), reference.headKey(_a.name, _b.name));
    QVERIFY(m.checkPublicKeyBundle(_b.name));
    QVERIFY(!m.checkEntireKeyBundle(_b.name));
    QCOMPARE(store.reads(), 1);
    // A name the store was never told of has no keys, and nothing is asked for it.
    QVERIFY(m.sendChainKey(_a.name, QStringLiteral("u1003"), 3, 2).isEmpty());
    QCOMPARE(store.reads(), 1);

    // B re-keys: the changed bundle replaces the keys and everything derived from them.
    store.keep(_b.name, &_b2);
    m.publicKeysStored(_b.name, &store);
    KeyBundleManager rekeyed;
    _a.loadEntire(rekeyed);
    _b2.loadPublic(rekeyed);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 3, 2), rekeyed.sendChainKey(_a.name, _b.name, 3, 2));
    QCOMPARE(m.headKey(_a.name, _b.name), rekeyed.headKey(_a.name, _b.name));
    QVERIFY(m.headKey(_a.name, _b.name) != reference.headKey(_a.name, _b.name));

    // Keys handed over since B's were kept by the store (B's bundle in memory only) join
    // the store's keys, as they would have joined keys handed over; a stored bundle then
    // replaces them again.
    m.setIDPublicKey(_b.name, _b.identity.second);
    QVERIFY(m.checkPublicKeyBundle(_b.name));
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 5, 1), [&] {
        KeyBundleManager mixed;
        _a.loadEntire(mixed);
        _b2.loadPublic(mixed);
        mixed.setIDPublicKey(_b.name, _b.identity.second);
        return mixed.sendChainKey(_a.name, _b.name, 5, 1);
    }());
    m.publicKeysStored(_b.name, &store);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 5, 1), rekeyed.sendChainKey(_a.name, _b.name, 5, 1));

    // Before the store loses B's bundle the manager takes the keys over.
    m.keepPublicKeys(_b.name);
    store.keep(_b.name, nullptr);
    QCOMPARE(m.sendChainKey(_a.name, _b.name, 6, 1), rekeyed.sendChainKey(_a.name, _b.name, 6, 1));

    // An own bundle, with its private keys, is never replaced by a stored public one.
    store.keep(_a.name, &_b);
    m.publicKeysStored(_a.name, &store);
    QVERIFY(m.checkEntireKeyBundle(_a.name));
    QCOMPARE(m.headKey(_a.name, _a.name), reference.headKey(_a.name, _a.name));

    // Sign-out forgets which names the store keeps.
    store.keep(_b.name, &_b);
    m.publicKeysStored(_b.name, &store);
    m.reset();
    _a.loadEntire(m);
    QVERIFY(m.sendChainKey(_a.name, _b.name, 3, 2).isEmpty());
    QVERIFY(!m.checkPublicKeyBundle(_b.name));
}

void KeyBundleTest::readBundlesAreFew() {
    // Contacts past the limit push the least recently used bundle out: it is read again
    // when next needed, while the one just used is not.
    BundleStore store;
    KeyBundleManager m;
    _a.loadEntire(m);
    const int count = KeyBundleManager::kReadBundleLimit + 1;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("u%1").arg(2000 + i);
        store.keep(names.last(), &_b);
        m.publicKeysStored(names.last(), &store);
    }
    for (const QString &name : names) QCOMPARE(m.sendChainKey(_a.name, name, 0, 1).size(), 32);
    QCOMPARE(store.reads(), count);
    // Another one-time index needs the peer's keys again.
    QVERIFY(!m.sendChainKey(_a.name, names.last(), 1, 1).isEmpty());
    QCOMPARE(store.reads(), count);
    QVERIFY(!m.sendChainKey(_a.name, names.first(), 1, 1).isEmpty());
    QCOMPARE(store.reads(), count + 1);
}

void KeyBundleTest::knownCompletenessAsRead_data() {
    // The bytes of a bundle: identity, sign key and one-time keys, each a key's bytes or empty.
    const auto bytesOf = [](bool identity, bool sign, int onetime, int emptyAt = -1) {
        wire::E2EKeysPublicBundle b;
        if (identity) b.mutable_identitykey()->set_publickey(std::string(64, 'i'));
        else b.mutable_identitykey();
        if (sign) b.mutable_signedkey()->set_publickey(std::string(64, 's'));
        for (int i = 0; i < onetime; ++i)
            b.add_onetimeprekeys()->set_publickey(i == emptyAt ? std::string()
                                                               : std::string(64, 'o'));
        const std::string out = b.SerializePartialAsString();
        return QByteArray(out.data(), int(out.size()));
    };
    const QByteArray whole = bytesOf(true, true, 100);
    // One-time key 50's field made one of wire type 7: the parse stops there.
    QByteArray flipped = whole;
    flipped[bytesOf(true, true, 50).size()] = char(0xFF);

    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete") << whole << true;
    QTest::newRow("more one-time keys than used") << bytesOf(true, true, 101) << true;
    QTest::newRow("an empty one past the used ones") << bytesOf(true, true, 101, 100) << true;
    QTest::newRow("99 one-time keys") << bytesOf(true, true, 99) << false;
    QTest::newRow("one-time key 57 empty") << bytesOf(true, true, 100, 57) << false;
    QTest::newRow("one-time key 0 empty") << bytesOf(true, true, 100, 0) << false;
    QTest::newRow("no identity key") << bytesOf(false, true, 100) << false;
    QTest::newRow("no sign key") << bytesOf(true, false, 100) << false;
    QTest::newRow("no keys") << bytesOf(false, false, 0) << false;
    QTest::newRow("nothing stored") << QByteArray() << false;
    QTest::newRow("cut off halfway") << whole.left(whole.size() / 2) << false;
    // The parse keeps the part of the last key before the cut: every key is there.
    QTest::newRow("cut off in the last key") << whole.left(whole.size() - 3) << true;
    QTest::newRow("corrupt halfway") << flipped << false;
    QTest::newRow("not a bundle") << QByteArray("\x0a\xff\xff\xff\xff\x0f", 6) << false;
}

void KeyBundleTest::knownCompletenessAsRead() {
    // A store that knows whether the stored bundle is complete answers the key check as
    // reading its keys does, without a read; either way a complete one is remembered.
    QFETCH(QByteArray, stored);
    QFETCH(bool, complete);
    const QString name = QStringLiteral("u2001");
    StoredBytes reading(false), knowing(true);
    reading.keep(name, stored);
    knowing.keep(name, stored);
    KeyBundleManager byRead, byKnown;
    byRead.publicKeysStored(name, &reading);
    byKnown.publicKeysStored(name, &knowing);
    QCOMPARE(byRead.checkPublicKeyBundle(name), complete);
    QCOMPARE(byKnown.checkPublicKeyBundle(name), complete);
    QCOMPARE(knowing.reads(), 0);
    QVERIFY(!byKnown.checkEntireKeyBundle(name));
    QCOMPARE(Orvo::publicKeyBundleComplete([&] {
                 wire::E2EKeysPublicBundle b;
                 (void)b.ParsePartialFromArray(stored.constData(), stored.size());
                 return b;
             }()),
             complete);

    // Keys handed over for the name join the stored ones: the check then looks at those,
    // whatever the store knows.
    byKnown.setIDPublicKey(name, QByteArray(64, 'j'));
    byRead.setIDPublicKey(name, QByteArray(64, 'j'));
    QCOMPARE(byKnown.checkPublicKeyBundle(name), byRead.checkPublicKeyBundle(name));
}

void KeyBundleTest::sourceChangesUnderManyThreads() {
    // Derivations on many threads while B's stored bundle flips between two states: every
    // key handed out belongs to one of them, and once the flips stop, to the last.
    BundleStore store;
    store.keep(_b.name, &_b);
    KeyBundleManager m, one, two;
    for (KeyBundleManager *x : {&m, &one, &two}) _a.loadEntire(*x);
    _b.loadPublic(one);
    _b2.loadPublic(two);
    m.publicKeysStored(_b.name, &store);

    constexpr int kThreads = 6;
    constexpr int kRounds = 120;
    std::atomic<int> wrongKeys{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const int i = (t * kRounds + r) % SMKeysBundle::kOnetimeKeyCount;
                if (t == 0 && r % 10 == 0) {
                    store.keep(_b.name, r % 20 ? &_b2 : &_b);
                    m.publicKeysStored(_b.name, &store);
                    continue;
                }
                const QByteArray k = m.sendChainKey(_a.name, _b.name, i, 1);
                if (k != one.sendChainKey(_a.name, _b.name, i, 1) &&
                    k != two.sendChainKey(_a.name, _b.name, i, 1))
                    ++wrongKeys;
                const QByteArray h = m.headKey(_a.name, _b.name);
                if (h != one.headKey(_a.name, _b.name) && h != two.headKey(_a.name, _b.name))
                    ++wrongKeys;
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    QCOMPARE(wrongKeys.load(), 0);
    store.keep(_b.name, &_b2);
    m.publicKeysStored(_b.name, &store);
    for (int i = 0; i < SMKeysBundle::kOnetimeKeyCount; i += 7)
        QCOMPARE(m.sendChainKey(_a.name, _b.name, i, 1), two.sendChainKey(_a.name, _b.name, i, 1));
    QCOMPARE(m.headKey(_a.name, _b.name), two.headKey(_a.name, _b.name));
}

QTEST_GUILESS_MAIN(KeyBundleTest)
#include "tst_keybundle.moc"
