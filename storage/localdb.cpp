#include "storage/localdb.h"

#include "core/dbfolder.h"
#include "core/logs.h"
#include "core/version.h"
#include "crypto/EncryptManager.h"
#include "crypto/HeadKeyCipher.h"
#include "storage/dbkeys.h"
#include "storage/leveldbenv.h"
#include "storage/localpaths.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <QtEndian>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Local {
namespace DB {
namespace {

constexpr int kDatabaseKeySize = 32;
constexpr QDataStream::Version kValueStreamVersion = QDataStream::Qt_5_4;

// Everything below is touched only under gMutex (the handles included: a read of one
// while another thread closes it would use a deleted database).
QMutex gMutex;
std::unique_ptr<leveldb::DB> gInfoDB;
std::unique_ptr<leveldb::DB> gMessageDB;
QByteArray gHeadKey;
// The value cipher under gHeadKey, its key schedules made once per opening.
HeadKeyCipher gCipher;
QHash<QString, QVariant> gCache;
// The keys whose stored value was found unreadable since the databases opened.
QSet<QString> gUnreadable;

// The flushes running outside gMutex (flushWrites): the handles are not closed under them.
int gFlushing = 0;
QWaitCondition gFlushed;

// Moves with every opening and closing: a batch gathered for one opening of the message
// database is never written into another.
quint64 gOpening = 0;

// Values of a write batch serialised as they are written and encrypted together: a run of
// them, once it holds kSealRunBytes, on a thread of its own while the batch gathers more (a
// first sign-in writes the key bundles of thousands of friends, a hundred megabytes to
// encrypt); the last run when the batch is committed, on the committing thread. The cipher
// gives the same bytes for the same value wherever it runs.
constexpr int kSealRunBytes = 256 * 1024;
// Runs sealed at the same time at most; a further one waits for the oldest.
constexpr int kSealRunsAtOnce = 2;

struct SealRun {
    std::vector<QByteArray> stored; // serialised, then encrypted in place
    int bytes = 0;
    std::future<bool> sealed; // valid once the run is on its way
};

bool sealRun(const QByteArray &headKey, std::vector<QByteArray> &values) {
    HeadKeyCipher cipher;
    return cipher.setKey(headKey) && cipher.encryptAllInPlace(values);
}

// The open message write batch, if any: its thread, the opening it was made for, what it
// writes in order (a removal has no run) and the values it holds (none for a removal), which
// that thread's reads see first.
struct PendingBatch {
    struct Entry {
        std::string key;
        int run = -1; // -1: a removal
        int at = 0;
    };
    const std::unique_ptr<leveldb::DB> *db = nullptr; // the database it gathers for
    Qt::HANDLE thread = nullptr;
    quint64 opening = 0;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<SealRun>> runs; // the last one gathers
    int running = 0;                            // the first run not yet waited for
    QHash<QString, std::optional<QVariant>> values;
    // The keys' leading parts up to their last ':' (a stored object's prefix): a look for an
    // object the batch holds nothing of, nor the database, ends without making its keys.
    QSet<QString> prefixes;
    QString lastPrefix;
    bool failed = false;
    // Writes made as the batch commits (writeAtCommit), by key, in the order given.
    std::vector<std::pair<QString, std::function<void()>>> atCommit;

    void hold(const QString &key, std::optional<QVariant> value) {
        const int cut = key.lastIndexOf(QLatin1Char(':')) + 1;
        if (cut > 0 && (lastPrefix.size() != cut || QStringRef(&key, 0, cut) != lastPrefix)) {
            lastPrefix = key.left(cut);
            prefixes.insert(lastPrefix);
        }
        values.insert(key, std::move(value));
    }
    // Whether a key of `prefix` followed by a name without ':' may be among the values.
    bool mayHoldUnder(const QString &prefix) const {
        return !prefix.endsWith(QLatin1Char(':')) || prefixes.contains(prefix);
    }

    ~PendingBatch() { (void)waitRuns(int(runs.size())); }

    // Waits for the runs on their way before `end`; false when one did not seal.
    bool waitRuns(int end) {
        bool ok = true;
        for (; running < end && running < int(runs.size()); ++running) {
            SealRun &run = *runs[size_t(running)];
            if (run.sealed.valid()) ok = run.sealed.get() && ok;
        }
        return ok;
    }

    void add(const leveldb::Slice &key, QByteArray serialised, const QByteArray &headKey) {
        if (runs.empty() || runs.back()->sealed.valid())
            runs.push_back(std::make_unique<SealRun>());
        SealRun &run = *runs.back();
        entries.push_back({key.ToString(), int(runs.size()) - 1, int(run.stored.size())});
        run.bytes += serialised.size();
        run.stored.push_back(std::move(serialised));
        if (run.bytes < kSealRunBytes) return;
        const int last = int(runs.size()) - 1;
        if (last - running >= kSealRunsAtOnce && !waitRuns(last - kSealRunsAtOnce + 1))
            failed = true;
        std::vector<QByteArray> *values = &run.stored;
        try {
            run.sealed = std::async(std::launch::async,
                                    [headKey, values] { return sealRun(headKey, *values); });
        } catch (const std::system_error &) {
            // No thread to be had: this one seals the run.
            std::promise<bool> here;
            here.set_value(sealRun(headKey, *values));
            run.sealed = here.get_future();
        }
    }

    void remove(const leveldb::Slice &key) { entries.push_back({key.ToString(), -1, 0}); }

    // The leveldb batch of every entry in order, the gathering run sealed here; false when a
    // value did not seal.
    bool seal(const QByteArray &headKey, leveldb::WriteBatch &out) {
        if (!runs.empty() && !runs.back()->sealed.valid() && !sealRun(headKey, runs.back()->stored))
            return false;
        if (!waitRuns(int(runs.size()))) return false;
        for (const Entry &entry : entries) {
            if (entry.run < 0) {
                out.Delete(entry.key);
                continue;
            }
            const QByteArray &stored = runs[size_t(entry.run)]->stored[size_t(entry.at)];
            out.Put(entry.key, leveldb::Slice(stored.constData(), size_t(stored.size())));
        }
        return true;
    }
};
std::unique_ptr<PendingBatch> gBatch;
// The leveldb batch of the last commit, whose bytes the next one reuses while commits of a
// like size come in a row: a first sign-in commits its friends some forty times a few
// megabytes, and each batch grew its bytes anew through a score of larger arrays, each of
// fresh pages. A commit of under a quarter of the kept room lets it go afterwards.
std::unique_ptr<leveldb::WriteBatch> gWrites;
size_t gWritesRoom = 0;
// The room of the last batch's entries, for the next batch: a received message opens two,
// and its properties grew a list of their own through five moves each time.
std::vector<PendingBatch::Entry> gSpareEntries;
constexpr size_t kKeptEntries = 256;

void keepEntries(PendingBatch &batch) {
    batch.entries.clear();
    if (batch.entries.capacity() <= kKeptEntries) gSpareEntries.swap(batch.entries);
}

// The open batch when it gathers for the handle's database and the calling thread made it.
PendingBatch *batchFor(const std::unique_ptr<leveldb::DB> &handle) {
    if (!gBatch || &handle != gBatch->db) return nullptr;
    return gBatch->thread == QThread::currentThreadId() ? gBatch.get() : nullptr;
}

#define DB_LOG(level, text) LOG_MODULE((level), DebugLogModuleDB, (text))

std::optional<QVariant> decodeStored(const QByteArray &stored, const QByteArray &key);
std::optional<QVariant> decodePlain(const QByteArray &plain);
bool sealLocked(const QVariant &value, QByteArray &stored);
bool serialiseLocked(const QVariant &value, QByteArray &stored);
QString loggedKeyShape(const QString &key);

leveldb::Slice keySlice(const QByteArray &utf8) {
    return leveldb::Slice(utf8.constData(), size_t(utf8.size()));
}

// The UTF-8 bytes of a key text. The usual key is short and ASCII: its bytes are made in
// place, without the allocation of QString::toUtf8, which is what any other key takes.
class KeyBytes {
public:
    explicit KeyBytes(const QString &key) {
        const int n = key.size();
        if (n <= kInline) {
            const QChar *chars = key.constData();
            ushort any = 0;
            for (int i = 0; i < n; ++i) {
                const ushort c = chars[i].unicode();
                any |= c;
                m_inline[i] = char(c);
            }
            if (any < 0x80) {
                m_slice = leveldb::Slice(m_inline, size_t(n));
                return;
            }
        }
        m_other = key.toUtf8();
        m_slice = keySlice(m_other);
    }
    KeyBytes(const KeyBytes &) = delete;
    KeyBytes &operator=(const KeyBytes &) = delete;

    const leveldb::Slice &slice() const { return m_slice; }

private:
    static constexpr int kInline = 160;
    char m_inline[kInline];
    QByteArray m_other;
    leveldb::Slice m_slice;
};

// The stored form of the value being written, kept between writes (under gMutex) so that a
// write of a short value makes no array of its own. One of a long value is not kept.
QByteArray gSealed;
constexpr int kKeptSealedBytes = 64 * 1024;
constexpr size_t kBlockCacheBytes = 2u << 20;

// The database folder of a name under the data folder, created when missing.
QString prepareFolder(const QString &base, const QString &name) {
    QDir().mkpath(base);
    const QString path = base + _dbName(name) + QLatin1Char('/');
    DB_LOG(DebugLogLevelInfo, QStringLiteral("init db path:%1").arg(path));
    QDir().mkpath(path);
    return path;
}

// The tables' blocks last read, for both databases together. The system's file cache holds
// the tables as well, so a small cache is enough: leveldb's default gives each database
// 8 MiB of its own, which a cold start at 10,000 contacts fills.
leveldb::Cache *sharedBlockCache() {
    static leveldb::Cache *const cache = leveldb::NewLRUCache(kBlockCacheBytes);
    return cache;
}

std::unique_ptr<leveldb::DB> open(const QString &path, const char *what) {
    leveldb::Options options;
    options.env = unmappedLevelDbEnv();
    // A new database only in a folder without one: a folder whose "CURRENT" is gone is
    // refused (with the line below) and left as it is.
    options.create_if_missing = !LevelDbFolder::holdsDatabase(path);
    // Every value is ciphertext, which does not compress: leveldb would try each block and
    // keep it as it is. Blocks written either way read back the same.
    options.compression = leveldb::kNoCompression;
    options.block_cache = sharedBlockCache();
    leveldb::DB *db = nullptr;
    const leveldb::Status s =
        leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &db);
    if (!s.ok()) {
        DB_LOG(DebugLogLevelError,
               QStringLiteral("open %1 db file failed: %2")
                   .arg(QLatin1String(what), QString::fromStdString(s.ToString())));
        return nullptr;
    }
    std::unique_ptr<leveldb::DB> result(db);
    if (dbIsNew(db)) writeDBVersion(db);
    return result;
}

void closeLocked() {
    while (gFlushing > 0) gFlushed.wait(&gMutex);
    ++gOpening;
    gInfoDB.reset();
    gMessageDB.reset();
    gCache.clear();
    gUnreadable.clear();
    gHeadKey = QByteArray();
    gCipher.clear();
    gSealed = QByteArray();
    gWrites.reset();
    gWritesRoom = 0;
}

// The guards every read, write and removal shares.
bool usable(leveldb::DB *db, const QString &key) {
    return db && gHeadKey.size() == kDatabaseKeySize && !key.isEmpty();
}

// A stored value of `key` decrypted under the open databases' key and read, or none. One
// that does not decrypt is logged once per key while the databases stay open (a view that
// reads it again and again would otherwise fill the log), never with the value nor the key's
// identifiers. Under gMutex.
std::optional<QVariant> openLocked(const QString &key, const char *data, size_t size) {
    QByteArray plain;
    std::optional<QVariant> decoded = size % 16 == 0 && gCipher.decrypt(data, int(size), plain)
                                          ? decodePlain(plain)
                                          : std::nullopt;
    if (!decoded && !gUnreadable.contains(key)) {
        gUnreadable.insert(key);
        DB_LOG(DebugLogLevelError,
               QStringLiteral("stored value of %1 (%2 bytes) does not decrypt under the "
                              "account key: read as none")
                   .arg(loggedKeyShape(key))
                   .arg(size));
    }
    return decoded;
}

QVariant read(const std::unique_ptr<leveldb::DB> &handle, const QString &key, bool cache) {
    QMutexLocker lock(&gMutex);
    leveldb::DB *db = handle.get();
    if (!usable(db, key)) return QVariant();
    if (PendingBatch *batch = batchFor(handle)) {
        const auto pending = batch->values.constFind(key);
        if (pending != batch->values.constEnd()) return pending->value_or(QVariant());
    }
    if (cache) {
        const auto it = gCache.constFind(key);
        if (it != gCache.constEnd()) return it.value();
    }
    std::string stored;
    if (!db->Get(leveldb::ReadOptions(), KeyBytes(key).slice(), &stored).ok()) return QVariant();
    const std::optional<QVariant> decoded = openLocked(key, stored.data(), stored.size());
    if (!decoded) return QVariant();
    const QVariant &value = *decoded;
    if (value.isValid() && (cache || gCache.contains(key))) gCache.insert(key, value);
    return value;
}

// The values of the keys `prefix` + name for each of `names`, in one pass of an iterator
// over the prefix instead of one lookup per key: what read() gives for each key, absent ones
// left out. Keys under the prefix that are not asked for are stepped over undecrypted.
QHash<QString, QVariant> readUnderPrefix(const std::unique_ptr<leveldb::DB> &handle,
                                         const QString &prefix, const QStringList &names,
                                         const QString &deferredName = QString(),
                                         bool *deferred = nullptr) {
    QHash<QString, QVariant> found;
    if (deferred) *deferred = false;
    const QString deferredKey = deferredName.isEmpty() ? QString() : prefix + deferredName;
    QMutexLocker lock(&gMutex);
    leveldb::DB *db = handle.get();
    if (!usable(db, prefix) || names.isEmpty()) return found;
    const QByteArray start = prefix.toUtf8();
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    it->Seek(keySlice(start));
    // Nothing stored under the prefix nor gathered for it (a first sign-in looks for every
    // friend before storing it): none of the keys is made.
    if (!(it->Valid() && it->key().starts_with(keySlice(start)))) {
        const PendingBatch *batch = batchFor(handle);
        const bool colonFree = std::none_of(names.cbegin(), names.cend(), [](const QString &n) {
            return n.contains(QLatin1Char(':'));
        });
        if (!batch || (colonFree && !batch->mayHoldUnder(prefix))) return found;
    }
    QHash<QByteArray, QString> wanted;
    for (const QString &name : names) wanted.insert(name.toUtf8(), prefix + name);
    for (; it->Valid() && it->key().starts_with(keySlice(start)); it->Next()) {
        const leveldb::Slice k = it->key();
        const auto match = wanted.constFind(
            QByteArray::fromRawData(k.data() + start.size(), int(k.size() - size_t(start.size()))));
        if (match == wanted.constEnd()) continue;
        const QString &key = match.value();
        const leveldb::Slice v = it->value();
        // One block holds at most 6 bytes of a byte array: a longer stored form holds more.
        if (deferred && key == deferredKey && v.size() > 16) {
            *deferred = true;
            continue;
        }
        const std::optional<QVariant> decoded = openLocked(key, v.data(), v.size());
        if (!decoded) continue;
        if (decoded->isValid() && gCache.contains(key)) gCache.insert(key, *decoded);
        found.insert(key, *decoded);
    }
    // What the calling thread's open batch holds wins over the stored value.
    if (PendingBatch *batch = batchFor(handle)) {
        for (const QString &key : qAsConst(wanted)) {
            const auto pending = batch->values.constFind(key);
            if (pending == batch->values.constEnd()) continue;
            if (deferred && key == deferredKey) *deferred = false;
            if (pending->has_value()) found.insert(key, **pending);
            else found.remove(key);
        }
    }
    return found;
}

bool write(const std::unique_ptr<leveldb::DB> &handle, const QString &key, const QVariant &value) {
    QMutexLocker lock(&gMutex);
    leveldb::DB *db = handle.get();
    PendingBatch *batch = batchFor(handle);
    if (batch) {
        // Serialised now (a value that cannot be fails this write), encrypted with its run.
        QByteArray serialised;
        if (!usable(db, key) || !gCipher.isValid() || !serialiseLocked(value, serialised)) {
            batch->failed = true;
            return false;
        }
        batch->add(KeyBytes(key).slice(), std::move(serialised), gHeadKey);
        batch->hold(key, value);
        return true;
    }
    const bool sealed = usable(db, key) && sealLocked(value, gSealed);
    // Both leveldb calls below copy the bytes.
    struct Release {
        ~Release() {
            if (gSealed.capacity() > kKeptSealedBytes) gSealed = QByteArray();
        }
    } release;
    if (!sealed) {
        gSealed.clear();
        return false;
    }
    const KeyBytes keyBytes(key);
    if (!db->Put(leveldb::WriteOptions(), keyBytes.slice(), keySlice(gSealed)).ok()) return false;
    const auto it = gCache.find(key);
    if (it != gCache.end()) it.value() = value;
    return true;
}

bool remove(const std::unique_ptr<leveldb::DB> &handle, const QString &key) {
    QMutexLocker lock(&gMutex);
    leveldb::DB *db = handle.get();
    PendingBatch *batch = batchFor(handle);
    if (!usable(db, key)) {
        if (batch) batch->failed = true;
        return false;
    }
    if (batch) {
        batch->remove(KeyBytes(key).slice());
        batch->hold(key, std::nullopt);
        return true;
    }
    if (!db->Delete(leveldb::WriteOptions(), KeyBytes(key).slice()).ok()) return false;
    gCache.remove(key);
    return true;
}

// A value under another key decrypts to noise, and a damaged one to a value with damaged
// fields. Two kinds of those must never reach the toolkit's reader: a list whose count is
// far beyond the bytes there (the reader reserves the count before reading, and the
// allocation ends the program), and a GUI type (a pixmap may only be made on the GUI
// thread; reads run on worker threads too, and nothing stored here is one). So the
// serialised value is walked first: only the core types pass, and no list, text list or map
// may claim more entries than the bytes left could hold. Types the walk does not take apart
// check their own sizes when read.
class ValueWalk {
public:
    explicit ValueWalk(const QByteArray &bytes)
        : _p(reinterpret_cast<const uchar *>(bytes.constData())), _left(bytes.size()) {}

    enum Result { Bad, Fine, Opaque };

    Result variant(int depth) {
        quint32 type = 0;
        if (depth > kMaxDepth || !u32(type) || !skip(1)) return Bad;
        if (type >= quint32(QMetaType::FirstGuiType)) return Bad;
        switch (type) {
        case QMetaType::UnknownType: return Fine; // an invalid value has no data
        case QMetaType::Bool: return skip(1) ? Fine : Bad;
        case QMetaType::Int:
        case QMetaType::UInt: return skip(4) ? Fine : Bad;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: return skip(8) ? Fine : Bad;
        case QMetaType::QString:
        case QMetaType::QByteArray: return sized() ? Fine : Bad;
        case QMetaType::QStringList:
            return entries(4, [this](int) { return sized() ? Fine : Bad; });
        case QMetaType::QVariantList:
            return entries(
                5, [this](int d) { return variant(d); }, depth);
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            return entries(
                9, [this](int d) { return sized() ? variant(d) : Bad; }, depth);
        default: return Opaque;
        }
    }

private:
    static constexpr int kMaxDepth = 64;

    bool skip(qint64 n) {
        if (n > _left) return false;
        _p += n;
        _left -= n;
        return true;
    }
    bool u32(quint32 &v) {
        if (_left < 4) return false;
        v = (quint32(_p[0]) << 24) | (quint32(_p[1]) << 16) | (quint32(_p[2]) << 8) | _p[3];
        return skip(4);
    }
    // A length-prefixed text or byte array (0xFFFFFFFF: null, no bytes).
    bool sized() {
        quint32 n = 0;
        return u32(n) && (n == 0xFFFFFFFFu || skip(n));
    }
    template <typename Entry>
    Result entries(qint64 minimumSize, Entry entry, int depth = 0) {
        quint32 n = 0;
        if (!u32(n) || qint64(n) * minimumSize > _left) return Bad;
        for (quint32 i = 0; i < n; ++i) {
            const Result r = entry(depth + 1);
            if (r != Fine) return r;
        }
        return Fine;
    }

    const uchar *_p;
    qint64 _left;
};

bool plausibleValue(const QByteArray &plain) {
    return ValueWalk(plain).variant(0) != ValueWalk::Bad;
}

// The stored value, or none when it is no value under that key (it does not decrypt, or
// decrypts to bytes that are no serialised value). A stored invalid value is a value.
std::optional<QVariant> decodeStored(const QByteArray &stored, const QByteArray &key) {
    if (stored.isEmpty() || stored.size() % 16 != 0) return std::nullopt;
    QByteArray plain;
    if (!EncryptManager::decryptHead_ECDH(stored, plain, key)) return std::nullopt;
    return decodePlain(plain);
}

std::optional<QVariant> decodePlain(const QByteArray &plain) {
    if (!plausibleValue(plain)) return std::nullopt;
    QDataStream stream(plain);
    stream.setVersion(kValueStreamVersion);
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok) return std::nullopt;
    return value;
}

// The serialised form of the kinds most values are (texts, byte arrays, whole numbers,
// flags), written straight into `out` in place of what it held: the bytes QDataStream writes
// for them at kValueStreamVersion (big-endian: type number, null flag, data), without the
// stream and the buffer device it needs (for a short value those cost more than the
// writing itself). Room is left for the padding. False, `out` unchanged, for other kinds.
bool writeCommonKind(const QVariant &value, QByteArray &out) {
    // Longer values take the stream, which has its own limits.
    constexpr qint64 kLongest = qint64(1) << 28;
    const int type = value.userType();
    const void *data = value.constData();
    qint64 body = 0;
    const QString *text = nullptr;
    const QByteArray *bytes = nullptr;
    switch (type) {
    case QMetaType::Bool: body = 1; break;
    case QMetaType::Int:
    case QMetaType::UInt: body = 4; break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: body = 8; break;
    case QMetaType::QString:
        text = static_cast<const QString *>(data);
        body = 4 + (text->isNull() ? 0 : 2 * qint64(text->size()));
        break;
    case QMetaType::QByteArray:
        bytes = static_cast<const QByteArray *>(data);
        body = 4 + (bytes->isNull() ? 0 : qint64(bytes->size()));
        break;
    default: return false;
    }
    if (body > kLongest) return false;
    constexpr int kHeader = 4 + 1;
    const int size = kHeader + int(body);
    out.reserve(qMax(out.capacity(), size + 16));
    out.resize(size);
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToBigEndian<quint32>(quint32(type), p);
    p[4] = uchar(value.data_ptr().is_null ? 1 : 0);
    p += kHeader;
    switch (type) {
    case QMetaType::Bool: *p = uchar(*static_cast<const bool *>(data) ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt: qToBigEndian<quint32>(*static_cast<const quint32 *>(data), p); break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: qToBigEndian<quint64>(*static_cast<const quint64 *>(data), p); break;
    case QMetaType::QString:
        if (text->isNull()) {
            qToBigEndian<quint32>(0xFFFFFFFFu, p);
        } else {
            qToBigEndian<quint32>(quint32(body - 4), p);
            qToBigEndian<quint16>(text->utf16(), text->size(), p + 4);
        }
        break;
    default: // QMetaType::QByteArray
        if (bytes->isNull()) {
            qToBigEndian<quint32>(0xFFFFFFFFu, p);
        } else {
            qToBigEndian<quint32>(quint32(body - 4), p);
            if (!bytes->isEmpty()) std::memcpy(p + 4, bytes->constData(), size_t(bytes->size()));
        }
        break;
    }
    return true;
}

// About the serialised size of a value, so that the bytes and their padding fit the array
// made for them at once (the kinds the stream writes; others start small and grow).
int plainSizeHint(const QVariant &value) {
    constexpr int kHeader = 4 + 1 + 4; // type, null flag, length
    if (value.userType() == QMetaType::QStringList) {
        int total = kHeader;
        for (const QString &text : value.toStringList()) total += 4 + 2 * text.size();
        return total;
    }
    return 64;
}

// The stored form of a value under the open databases' key, in `stored`: serialised, then
// padded and encrypted in the same array. The same bytes as encodeValue(value, gHeadKey).
// Under gMutex.
bool sealLocked(const QVariant &value, QByteArray &stored) {
    return serialiseLocked(value, stored) && gCipher.encryptInPlace(stored);
}

// The serialised form of a value, which sealLocked encrypts, in `stored`.
bool serialiseLocked(const QVariant &value, QByteArray &stored) {
    if (writeCommonKind(value, stored)) return true;
    QByteArray streamed;
    streamed.reserve(plainSizeHint(value) + 16);
    {
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream.setVersion(kValueStreamVersion);
        stream << value;
        if (stream.status() != QDataStream::Ok) return false;
    }
    stored = std::move(streamed);
    return true;
}

// A key as the log may show it: the shape of the key table (storage/dbkeys.h) with every
// identifier, name or number replaced by "*"; the property names stay. The identifiers are
// peers' and messages' names, which the log does not need to say which kind of value failed.
QString loggedKeyShape(const QString &key) {
    // Most specific first: "user:settings:<jid>" also has the shape "user:<id>:<property>".
    static const char *const kShapes[] = {
        Key::OrvoDBVersion,     Key::UpgradeSyncFlag,    Key::ContactsKey,
        Key::GroupsKey,         Key::ChannelsKey,        Key::BotsKey,
        Key::PeerSortedKey,     Key::SyncDBVersionKey,   Key::SyncVersionKey,
        Key::UserSettingsKey,   Key::GroupLastTopMsgKey, Key::TopicListKey,
        Key::MessageSeqnoKey,   Key::UserGenericKey,     Key::GroupGenericKey,
        Key::ChannelGenericKey, Key::BotGenericKey,      Key::MessageGenericKey,
        Key::TopicGenericKey,   Key::GroupRolesKey,
    };
    const QStringList parts = key.split(QLatin1Char(':'));
    for (const char *shape : kShapes) {
        const QStringList shapeParts = QString::fromLatin1(shape).split(QLatin1Char(':'));
        if (shapeParts.size() != parts.size()) continue;
        QStringList shown;
        bool fits = true;
        for (int i = 0; fits && i < parts.size(); ++i) {
            const QString &want = shapeParts.at(i);
            if (want == QLatin1String("%1")) {
                fits = !parts.at(i).isEmpty();
                shown << QStringLiteral("*");
            } else if (want == QLatin1String("%2")) {
                // The last part of a generic key is the property's own name; a second
                // identifier otherwise (the sequence number of "message:peer").
                fits = !parts.at(i).isEmpty();
                const bool property = shapeParts.size() == 3;
                shown << (property ? parts.at(i) : QStringLiteral("*"));
            } else {
                fits = parts.at(i) == want;
                shown << want;
            }
        }
        if (fits) return shown.join(QLatin1Char(':'));
    }
    if (key.startsWith(QLatin1String(Key::LocalFileKeyPrefix)))
        return QLatin1String(Key::LocalFileKeyPrefix) + QLatin1Char('*');
    return QStringLiteral("(a key of no known shape, %1 characters)").arg(key.size());
}

} // namespace

QMutex &databaseMutex() { return gMutex; }

bool dbIsNew(leveldb::DB *db) {
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    it->SeekToFirst();
    return !it->Valid();
}

void writeDBVersion(leveldb::DB *db) {
    const leveldb::Status s =
        db->Put(leveldb::WriteOptions(), Key::OrvoDBVersion, leveldb::Slice(appVersionStr()));
    if (!s.ok()) {
        DB_LOG(DebugLogLevelError, QStringLiteral("write db version failed: %1")
                                       .arg(QString::fromStdString(s.ToString())));
    }
}

QString _dbName(const QString &name) {
    return toFilePart(md5Prefix64(QString(name + QStringLiteral("gm")).toUtf8())) +
           QStringLiteral("00");
}

QString _oldDbName(const QString &name) { return toFilePart(md5Prefix64(name.toUtf8())); }

QString infoDBPath(const QString &name) { return dataFolderPath() + _dbName(name) + '/'; }

QString messageDBPath(const QString &name) {
    return dataFolderPath() + _dbName(name + QStringLiteral("message")) + '/';
}

QByteArray encodeValue(const QVariant &value, const QByteArray &key) {
    QByteArray plain;
    {
        QDataStream stream(&plain, QIODevice::WriteOnly);
        stream.setVersion(kValueStreamVersion);
        stream << value;
        if (stream.status() != QDataStream::Ok) return QByteArray();
    }
    QByteArray cipher;
    if (!EncryptManager::encryptHead_ECDH(plain, cipher, key)) return QByteArray();
    return cipher;
}

QVariant decodeValue(const QByteArray &stored, const QByteArray &key) {
    return decodeStored(stored, key).value_or(QVariant());
}

bool initDB(const QString &name, const QByteArray &key) {
    QMutexLocker lock(&gMutex);
    DB_LOG(DebugLogLevelInfo, QStringLiteral("init db, headkey length:%1").arg(key.size()));
    // Never two handles on one folder, nor the previous account's key or cache.
    closeLocked();
    const QString base = dataFolderPath();
    gInfoDB = open(prepareFolder(base, name), "info");
    if (!gInfoDB) return false;
    gMessageDB = open(prepareFolder(base, name + QStringLiteral("message")), "message");
    if (!gMessageDB) return false;
    gCache.clear();
    gHeadKey = key;
    (void)gCipher.setKey(key);
    return true;
}

void closeDB() {
    QMutexLocker lock(&gMutex);
    closeLocked();
}

bool isOpen() {
    QMutexLocker lock(&gMutex);
    return gInfoDB || gMessageDB;
}

quint64 opening() {
    QMutexLocker lock(&gMutex);
    return gOpening;
}

void flushWrites() {
    QMutexLocker lock(&gMutex);
    const std::array<leveldb::DB *, 2> dbs = {gInfoDB.get(), gMessageDB.get()};
    // The flush may wait for a compaction leveldb runs meanwhile, seconds after a large burst
    // of writes: it runs without the lock, which every read and write takes (leveldb's own
    // calls may run side by side), and a close waits for it.
    ++gFlushing;
    lock.unlock();
    // A range past every key (the keys are text): leveldb writes its memtable out first, and
    // no table holds a key of the range, so nothing else is compacted.
    const leveldb::Slice past("\xff\xff\xff\xff");
    for (leveldb::DB *db : dbs) {
        if (db) db->CompactRange(&past, &past);
    }
    lock.relock();
    --gFlushing;
    gFlushed.wakeAll();
}

quint64 heldWriteBytes() {
    QMutexLocker lock(&gMutex);
    quint64 total = 0;
    for (leveldb::DB *db : {gInfoDB.get(), gMessageDB.get()}) {
        // The property counts the shared block cache in as well.
        std::string usage;
        if (!db || !db->GetProperty("leveldb.approximate-memory-usage", &usage)) continue;
        const quint64 held = std::stoull(usage);
        const quint64 cached = sharedBlockCache()->TotalCharge();
        total += held > cached ? held - cached : 0;
    }
    return total;
}

bool removeDB(const QString &name) { return removeDBKeeping(name, {}); }

bool removeDBKeeping(const QString &name, const QStringList &kept) {
    QMutexLocker lock(&gMutex);
    if (gInfoDB || gMessageDB) return false;
    // The kept values as stored: read without the key, written back as they were.
    QVector<QPair<std::string, std::string>> values;
    const QString info = infoDBPath(name);
    if (!kept.isEmpty() && LevelDbFolder::holdsDatabase(info)) {
        if (std::unique_ptr<leveldb::DB> db = open(info, "info")) {
            for (const QString &key : kept) {
                std::string value;
                const std::string text = key.toStdString();
                if (db->Get(leveldb::ReadOptions(), text, &value).ok())
                    values.append({text, value});
            }
        }
    }
    bool removed = QDir(info).removeRecursively();
    removed = QDir(messageDBPath(name)).removeRecursively() && removed;
    if (!removed || values.isEmpty()) return removed;
    std::unique_ptr<leveldb::DB> fresh = open(prepareFolder(dataFolderPath(), name), "info");
    if (!fresh) return false;
    for (const auto &value : qAsConst(values)) {
        const leveldb::Status s = fresh->Put(leveldb::WriteOptions(), value.first, value.second);
        if (!s.ok()) {
            DB_LOG(DebugLogLevelError, QStringLiteral("a kept value was not written back: %1")
                                           .arg(QString::fromStdString(s.ToString())));
            return false;
        }
    }
    return true;
}

namespace {

bool openBatch(const std::unique_ptr<leveldb::DB> &db) {
    QMutexLocker lock(&gMutex);
    if (gBatch) return false;
    gBatch = std::make_unique<PendingBatch>();
    gBatch->entries.swap(gSpareEntries);
    gBatch->db = &db;
    gBatch->thread = QThread::currentThreadId();
    gBatch->opening = gOpening;
    return true;
}

void dropBatch() {
    QMutexLocker lock(&gMutex);
    if (gBatch) keepEntries(*gBatch);
    gBatch.reset();
}

bool commitBatch(const char *kind) {
    QMutexLocker lock(&gMutex);
    const std::unique_ptr<PendingBatch> batch = std::move(gBatch);
    struct Keep {
        PendingBatch *batch;
        ~Keep() {
            if (batch) keepEntries(*batch);
        }
    } keep{batch.get()};
    const std::unique_ptr<leveldb::DB> &db = *batch->db;
    if (batch->failed || batch->opening != gOpening || !db) return false;
    if (batch->values.isEmpty()) return true;
    if (!gWrites) gWrites = std::make_unique<leveldb::WriteBatch>();
    leveldb::WriteBatch &writes = *gWrites;
    writes.Clear();
    struct Room {
        ~Room() {
            const size_t size = gWrites->ApproximateSize();
            if (size < gWritesRoom / 4) {
                gWrites.reset();
                gWritesRoom = 0;
            } else {
                gWritesRoom = std::max(gWritesRoom, size);
            }
        }
    } room;
    if (!batch->seal(gHeadKey, writes)) {
        DB_LOG(DebugLogLevelError, QStringLiteral("%1 write batch of %2 keys did not seal")
                                       .arg(QLatin1String(kind))
                                       .arg(batch->values.size()));
        return false;
    }
    const leveldb::Status s = db->Write(leveldb::WriteOptions(), &writes);
    if (!s.ok()) {
        DB_LOG(DebugLogLevelError, QStringLiteral("%1 write batch of %2 keys failed: %3")
                                       .arg(QLatin1String(kind))
                                       .arg(batch->values.size())
                                       .arg(QString::fromStdString(s.ToString())));
        return false;
    }
    // A cached key takes its new value, as a single write gives it; a removed one leaves. The
    // cache holds a few settings, a batch thousands of keys: the smaller one is walked.
    if (gCache.size() < batch->values.size()) {
        for (auto cached = gCache.begin(); cached != gCache.end();) {
            const auto it = batch->values.constFind(cached.key());
            if (it == batch->values.constEnd()) {
                ++cached;
            } else if (it.value()) {
                cached.value() = *it.value();
                ++cached;
            } else {
                cached = gCache.erase(cached);
            }
        }
        return true;
    }
    for (auto it = batch->values.constBegin(); it != batch->values.constEnd(); ++it) {
        const auto cached = gCache.find(it.key());
        if (cached == gCache.end()) continue;
        if (it.value()) cached.value() = *it.value();
        else gCache.erase(cached);
    }
    return true;
}

} // namespace

MessageWriteBatch::MessageWriteBatch() : m_gathering(openBatch(gMessageDB)) {}

MessageWriteBatch::~MessageWriteBatch() {
    if (m_gathering) dropBatch();
}

bool MessageWriteBatch::commit() {
    if (!m_gathering) return true;
    // The writes made now join the batch (still this thread's) before it is sealed; they run
    // without the database's lock.
    std::vector<std::pair<QString, std::function<void()>>> atCommit;
    {
        QMutexLocker lock(&gMutex);
        if (PendingBatch *batch = batchFor(gMessageDB)) atCommit.swap(batch->atCommit);
    }
    for (auto &write : atCommit) write.second();
    atCommit.clear();
    m_gathering = false;
    return commitBatch("message");
}

AccountWriteBatch::AccountWriteBatch() : m_gathering(openBatch(gInfoDB)) {}

AccountWriteBatch::~AccountWriteBatch() {
    if (m_gathering) dropBatch();
}

bool AccountWriteBatch::commit() {
    if (!m_gathering) return true;
    m_gathering = false;
    return commitBatch("account");
}

bool cacheContains(const QString &key) {
    QMutexLocker lock(&gMutex);
    return gCache.contains(key);
}

QVariant valueForKey(const QString &key, bool cache) { return read(gInfoDB, key, cache); }
bool setValueForKey(const QString &key, const QVariant &value) {
    return write(gInfoDB, key, value);
}
bool removeKey(const QString &key) { return remove(gInfoDB, key); }

QVariant messageValueForKey(const QString &key, bool cache) { return read(gMessageDB, key, cache); }
QHash<QString, QVariant> valuesUnderPrefix(const QString &prefix, const QStringList &names) {
    return readUnderPrefix(gInfoDB, prefix, names);
}
QHash<QString, QVariant> valuesUnderPrefix(const QString &prefix, const QStringList &names,
                                           const QString &deferredName, bool *deferred) {
    return readUnderPrefix(gInfoDB, prefix, names, deferredName, deferred);
}
QHash<QString, QVariant> messageValuesUnderPrefix(const QString &prefix, const QStringList &names) {
    return readUnderPrefix(gMessageDB, prefix, names);
}
bool setMessageValueForKey(const QString &key, const QVariant &value) {
    return write(gMessageDB, key, value);
}
bool removeMessageKey(const QString &key) { return remove(gMessageDB, key); }

bool writeAtCommit(const QString &key, std::function<void()> write) {
    QMutexLocker lock(&gMutex);
    PendingBatch *batch = batchFor(gMessageDB);
    if (!batch || !write) return false;
    for (auto &held : batch->atCommit) {
        if (held.first != key) continue;
        std::swap(held.second, write); // the one it replaces ends after the lock
        lock.unlock();
        return true;
    }
    batch->atCommit.emplace_back(key, std::move(write));
    return true;
}

} // namespace DB
} // namespace Local
