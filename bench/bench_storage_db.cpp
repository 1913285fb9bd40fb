// The encrypted account database (data stream + SM4 over leveldb) beside plain leveldb
// with the same keys and value bytes, in the same run: 100,000 writes and 100,000 random
// reads of 200-byte values, and the open of an account's two databases holding them.
// Prints the ratios ours / plain leveldb (below 1: ours is faster), each side the fastest of
// its runs.
//
// leveldb compacts on one background thread per process, and a write waits for it when the
// compactions fall behind: so every run of the writes starts from an empty database of its
// own side with the other side's closed, and the reads start with both sides compacted.
// Neither side then pays for the other's compactions, nor for its own of an earlier run.

#include "BenchRatio.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "storage/localdb.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <leveldb/db.h>
#include <leveldb/options.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kValueSize = 200;
const QByteArray kKey(32, '\x42');
const QString kAccount = QStringLiteral("u1@bench");

struct Data {
    std::vector<QString> keys;
    std::vector<std::string> rawKeys;
    std::vector<QByteArray> values;
    std::vector<int> readOrder;
};

const Data &data() {
    static const Data d = [] {
        Data d;
        std::mt19937 rng(7);
        for (int i = 0; i < kRecords; ++i) {
            d.keys.push_back(QStringLiteral("message:%1:content").arg(i));
            d.rawKeys.push_back(d.keys.back().toStdString());
            QByteArray v(kValueSize, Qt::Uninitialized);
            for (char &c : v) c = char(rng());
            d.values.push_back(v);
            d.readOrder.push_back(int(rng() % kRecords));
        }
        return d;
    }();
    return d;
}

// The plain side: two folders, as an account has two databases.
QString plainPath(int which) { return cWorkingDir() + QStringLiteral("plain%1").arg(which); }

std::unique_ptr<leveldb::DB> openPlain(int which) {
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB *db = nullptr;
    leveldb::DB::Open(options, plainPath(which).toStdString(), &db);
    return std::unique_ptr<leveldb::DB>(db);
}

std::unique_ptr<leveldb::DB> gPlain;

// Neither side open.
void closeBoth() {
    Local::DB::closeDB();
    gPlain.reset();
}

void DB_write_ours(benchmark::State &state) {
    const Data &d = data();
    closeBoth();
    (void)Local::DB::removeDB(kAccount);
    if (!Local::DB::initDB(kAccount, kKey)) state.SkipWithError("open failed");
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            if (!Local::DB::setValueForKey(d.keys[i], d.values[i]))
                state.SkipWithError("write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void DB_write_leveldb(benchmark::State &state) {
    const Data &d = data();
    closeBoth();
    (void)leveldb::DestroyDB(plainPath(0).toStdString(), leveldb::Options());
    gPlain = openPlain(0);
    if (!gPlain) state.SkipWithError("open failed");
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            gPlain->Put(leveldb::WriteOptions(), d.rawKeys[i],
                        leveldb::Slice(d.values[i].constData(), size_t(d.values[i].size())));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Both sides read from fully compacted databases, so neither pays for the other's pending
// background compaction. Ours is left closed.
void settleBoth() {
    if (gPlain) gPlain->CompactRange(nullptr, nullptr);
    Local::DB::closeDB();
    for (const QString &path :
         {Local::DB::infoDBPath(kAccount), Local::DB::messageDBPath(kAccount)}) {
        leveldb::DB *db = nullptr;
        if (leveldb::DB::Open(leveldb::Options(), path.toStdString(), &db).ok()) {
            db->CompactRange(nullptr, nullptr);
            delete db;
        }
    }
}

void DB_read_ours(benchmark::State &state) {
    const Data &d = data();
    settleBoth();
    if (!Local::DB::initDB(kAccount, kKey)) state.SkipWithError("run with the write benchmark");
    for (auto _ : state) {
        for (int i : d.readOrder) {
            const QVariant v = Local::DB::valueForKey(d.keys[i]);
            if (v.toByteArray().size() != kValueSize) state.SkipWithError("read failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void DB_read_leveldb(benchmark::State &state) {
    const Data &d = data();
    if (!gPlain) state.SkipWithError("run with the write benchmark");
    settleBoth();
    if (!Local::DB::initDB(kAccount, kKey)) state.SkipWithError("open failed");
    std::string value;
    for (auto _ : state) {
        for (int i : d.readOrder) {
            if (!gPlain->Get(leveldb::ReadOptions(), d.rawKeys[i], &value).ok() ||
                value.size() != size_t(kValueSize))
                state.SkipWithError("read failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Open and close both databases holding the records (the logs of the writes are replayed
// by the first open, on both sides).
void DB_open_ours(benchmark::State &state) {
    Local::DB::closeDB();
    for (auto _ : state) {
        if (!Local::DB::initDB(kAccount, kKey)) state.SkipWithError("open failed");
        Local::DB::closeDB();
    }
}

void DB_open_leveldb(benchmark::State &state) {
    gPlain.reset();
    { // the second database of the plain side
        auto second = openPlain(1);
        second->Put(leveldb::WriteOptions(), "k", "v");
    }
    for (auto _ : state) {
        auto a = openPlain(0);
        auto b = openPlain(1);
        if (!a || !b) state.SkipWithError("open failed");
    }
}

// On a shared machine the least disturbed of the runs is the fairest comparison.
double fastest(const std::vector<double> &v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

#define DB_BENCH(fn, iterations)                                                                   \
    BENCHMARK(fn)                                                                                  \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(iterations)                                                                   \
        ->Repetitions(5)                                                                           \
        ->ComputeStatistics("min", fastest)                                                        \
        ->ReportAggregatesOnly(true)

DB_BENCH(DB_write_ours, 2);
DB_BENCH(DB_write_leveldb, 2);
DB_BENCH(DB_read_ours, 2);
DB_BENCH(DB_read_leveldb, 2);
DB_BENCH(DB_open_ours, 10);
DB_BENCH(DB_open_leveldb, 10);

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir dir;
    cForceWorkingDir(QDir(dir.path()).absolutePath() + QLatin1Char('/'));
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Local::DB::closeDB();
    gPlain.reset();
    for (const char *what : {"write", "read", "open"}) {
        const std::string suffix =
            std::string(what == std::string("open") ? "/iterations:10" : "/iterations:2") +
            "/repeats:5_min";
        reporter.printTimeRatio(std::string("DB_") + what + "_ours" + suffix,
                                std::string("DB_") + what + "_leveldb" + suffix);
    }
    return 0;
}
