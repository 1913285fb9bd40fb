// The registries at sign-in over an account of 10,000 chats (7,000 contacts and 3,000
// groups) holding 100,000 messages: the peer registry's load, the chat list's dialogs and
// the topic order, beside a plain leveldb read of the same keys (no decryption, no
// objects) in the same run; the resident memory the loaded registries add; and the local
// peer search over the 10,000 names by their pinyin keys. Prints the load ratio ours /
// plain leveldb and the search's median.

#include "BenchRatio.h"

#include "core/logs.h"
#include "core/settings.h"
#include "session/login/sessionstate.h"
#include "session/message/Message.h"
#include "session/peer/Group.h"
#include "session/peer/User.h"
#include "session/registry/Messages.h"
#include "session/registry/Peers.h"
#include "session/registry/TopicServer.h"
#include "storage/localdb.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <leveldb/db.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kUsers = 7000;
constexpr int kGroups = 3000;
// At least 1, since chat() takes each chat's last message from this loop, and at most 100, since
// chats are spaced 100 ms apart and their times would otherwise overlap.
constexpr int kPerChat = 10;
// writeAccount and signIn must pass the same key and account name, because signIn reopens the
// databases that writeAccount filled.
const QByteArray kKey(32, '\x42');
const QString kAccount = QStringLiteral("u1@bench");

// Filled once by writeAccount and then only read. Load_leveldb looks up exactly these raw key
// strings, so the lists decide how much work the reference does.
std::vector<std::string> gInfoKeys;    // what the sign-in reads from the account database
std::vector<std::string> gMessageKeys; // and from the message database

// Numbers start at 100, so userName(0) is "u100" and no contact collides with the own account
// "u1".
QString userName(int i) { return QStringLiteral("u%1").arg(100 + i); }
QString groupName(int i) { return QStringLiteral("u1_%1").arg(i); }

// One family character followed by one or two given ones. Every character here is a single QChar,
// so at() cannot cut one in half, and the unsigned modulo keeps the index in range.
QString chineseName(std::mt19937 &rng) {
    static const QString family = QString::fromUtf8("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given =
        QString::fromUtf8("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红梅");
    QString name(family.at(int(rng() % uint(family.size()))));
    for (int k = 0, n = 1 + int(rng() % 2); k < n; ++k)
        name += given.at(int(rng() % uint(given.size())));
    return name;
}

// propertyCount() also counts inherited properties, and index 0 is QObject's objectName, so the
// walk starts at 2. The two-argument arg() fills both places in one pass: id "u100-9" and a
// property p under "message:%1:%2" give "message:u100-9:p".
void propertyKeys(const QMetaObject &meta, const QString &pattern, const QString &id,
                  std::vector<std::string> &out) {
    for (int i = 2; i < meta.propertyCount(); ++i)
        out.push_back(pattern.arg(id, QLatin1String(meta.property(i).name())).toStdString());
}

// Writes the account through the program's own classes, as synchronisation and traffic
// would, and notes every key the sign-in reads.
void writeAccount() {
    if (!Local::DB::initDB(kAccount, kKey)) return;
    // The fixed seed gives the same names in each run, so the searches meet the same data from one
    // run to the next.
    std::mt19937 rng(7);
    QStringList contacts, groups;
    for (int i = 0; i < kUsers; ++i) {
        Xmpp::User u(userName(i));
        u.setNickname(chineseName(rng));
        u.setType(Xmpp::User::Friend);
        contacts << u.name();
    }
    {
        // The own account gets a nickname but is not added to the contacts list.
        Xmpp::User self(QStringLiteral("u1"));
        self.setNickname(QStringLiteral("Me"));
    }
    for (int i = 0; i < kGroups; ++i) {
        Xmpp::Group g(groupName(i));
        g.setNickname(chineseName(rng) + QString::fromUtf8("群"));
        g.setOwner(QStringLiteral("u1"));
        // The two contacts always differ: they would coincide only if 6i + 1 were a multiple of
        // 7000, and an odd number never is. Group 1 gets u101 and u108.
        g.setMembers({QStringLiteral("u1"), userName(i % kUsers), userName((i * 7 + 1) % kUsers)});
        groups << g.name();
    }
    // Writes one chat as a doubly linked chain of messages and points the peer at its newest.
    // index is the chat's place among all 10,000 and sets both its times and its topic.
    const auto chat = [&](const QString &peer, Xmpp::Peer *p, int index) {
        QString prev;
        for (int k = 0; k < kPerChat; ++k) {
            const QString uid = QStringLiteral("%1-%2").arg(peer).arg(k);
            Xmpp::Message m(uid);
            m.setType(Xmpp::Message::Text);
            // Only the newest message carries a topic. The modulo spreads 50 topics over the
            // chats, 200 chats to each: chat 123 gets "#topic23 news".
            m.setContent(k == kPerChat - 1 ? QStringLiteral("#topic%1 news").arg(index % 50)
                                           : QStringLiteral("message %1 of %2").arg(k).arg(peer));
            m.setWith(peer);
            m.setSrc(peer);
            // Chat 123, message 9 gets 1700000012309, so a chat with a higher index is newer as a
            // whole.
            m.setTimestamp(QString::number(1700000000000LL + index * 100 + k));
            m.setDir(Xmpp::Message::Recv);
            m.setReadState(Xmpp::Message::Read);
            m.setState(Xmpp::Message::Success);
            m.setSeqNo(k + 1);
            m.setPrev(prev);
            // The previous message's object went out of scope with its loop turn, so a temporary
            // under the same uid sets the forward link.
            if (!prev.isEmpty()) Xmpp::Message(prev).setNext(uid);
            prev = uid;
        }
        p->setLastMessage(prev);
        // Keys are noted for the newest message only, so the plain read covers one message per
        // chat, not all ten.
        propertyKeys(Xmpp::Message::staticMetaObject, QStringLiteral("message:%1:%2"), prev,
                     gMessageKeys);
        gMessageKeys.push_back(QStringLiteral("message:%1:security").arg(prev).toStdString());
    };
    for (int i = 0; i < kUsers; ++i) {
        Xmpp::User u(userName(i));
        // Auto-save is off only while the stored record is loaded. It must be on again before
        // chat() sets the last message, as nothing here saves the peer explicitly.
        u.setAutoSave(false);
        (void)u.load();
        u.setAutoSave(true);
        chat(u.name(), &u, i);
        propertyKeys(Xmpp::User::staticMetaObject, QStringLiteral("user:%1:%2"), u.name(),
                     gInfoKeys);
    }
    for (int i = 0; i < kGroups; ++i) {
        Xmpp::Group g(groupName(i));
        g.setAutoSave(false);
        (void)g.load();
        g.setAutoSave(true);
        // Groups continue the numbering after the users, so the first group is chat 7000.
        chat(g.name(), &g, kUsers + i);
        propertyKeys(Xmpp::Group::staticMetaObject, QStringLiteral("group:%1:%2"), g.name(),
                     gInfoKeys);
    }
    for (const char *k : {"contacts", "groups", "channels", "bots", "peer:sorted"})
        gInfoKeys.push_back(k);
    (void)Local::DB::setValueForKey(QStringLiteral("contacts"), contacts);
    (void)Local::DB::setValueForKey(QStringLiteral("groups"), groups);
    Local::DB::closeDB();
}

void signIn() {
    if (!Local::DB::initDB(kAccount, kKey)) return;
    Xmpp::peerData()->load();
    // The caller owns the returned dialogs, hence the delete; building them is part of the sign-in
    // being measured.
    qDeleteAll(Xmpp::messageData()->lastDialogs(true));
    TopicServer::shareInstance()->setOwner(QStringLiteral("u1"));
}

// Undoes signIn in reverse, emptying the registries while the database is still open. Each signIn
// needs its signOut, because leveldb locks a database to one opener and Load_leveldb opens the
// same files.
void signOut() {
    TopicServer::shareInstance()->clear();
    Xmpp::messageData()->clear();
    Xmpp::peerData()->clear();
    Local::DB::closeDB();
}

void Load_ours(benchmark::State &state) {
    for (auto _ : state) {
        signIn();
        // Signing out is kept off the clock, but it must happen so that the next signIn starts
        // from empty registries.
        state.PauseTiming();
        signOut();
        state.ResumeTiming();
    }
}

void Load_leveldb(benchmark::State &state) {
    std::string value;
    for (auto _ : state) {
        for (const QString &path :
             {Local::DB::infoDBPath(kAccount), Local::DB::messageDBPath(kAccount)}) {
            leveldb::DB *raw = nullptr;
            if (!leveldb::DB::Open(leveldb::Options(), path.toStdString(), &raw).ok()) {
                state.SkipWithError("open failed");
                break;
            }
            // Closes the database at the end of each pass, which releases its lock for the next
            // signIn. Opening and closing are both inside the timed loop.
            std::unique_ptr<leveldb::DB> db(raw);
            const auto &keys = path == Local::DB::infoDBPath(kAccount) ? gInfoKeys : gMessageKeys;
            // The status of Get is ignored, so a key without a value simply costs a lookup.
            for (const std::string &k : keys) db->Get(leveldb::ReadOptions(), k, &value);
        }
    }
}

// Every search timed on its own, so that the medians printed after the runs are those of
// one search (the per-run figures average five different keys). The processor time of the
// thread is kept beside the wall time: on a loaded machine the wall time also counts the
// time the search waited for a processor.
std::vector<double> gSearchMs, gSearchCpuMs;

// Counts the calling thread only; work done on another thread would not show up here.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Search_pinyin(benchmark::State &state) {
    signIn();
    // The iteration count of 5 uses each key once per run. "qun" is the pinyin of the character
    // that ends every group name.
    const QString keys[] = {QStringLiteral("zhang"), QStringLiteral("li"), QStringLiteral("wei"),
                            QStringLiteral("u12"), QStringLiteral("qun")};
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        // DoNotOptimize keeps the unused result from being optimised away. The result is a
        // temporary, so freeing it is timed too.
        benchmark::DoNotOptimize(Xmpp::peerData()->filterPeerByKey(keys[i++ % 5]));
        gSearchCpuMs.push_back(threadCpuMs() - cpuStart);
        gSearchMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    signOut();
}

// The search's two parts, for one key.
void Search_users(benchmark::State &state) {
    signIn();
    for (auto _ : state) benchmark::DoNotOptimize(Xmpp::peerData()->filterUserByKey("zhang"));
    signOut();
}
void Search_groups(benchmark::State &state) {
    signIn();
    for (auto _ : state) benchmark::DoNotOptimize(Xmpp::peerData()->filterGroupByKey("zhang"));
    signOut();
}
// With no fixed iteration count the library may call these functions several times to find one,
// signing in anew each time, outside the timed loop.
BENCHMARK(Search_users)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_groups)->Unit(benchmark::kMillisecond);

double fastest(const std::vector<double> &v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Sorts a copy and takes the upper middle for an even count: 1, 2, 3, 4 gives 3. The 45 pinyin
// searches give the 23rd.
double median(const std::vector<double> &v) {
    if (v.empty()) return 0.0;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

// Linux only: takes the number from a line such as "VmRSS:   12345 kB", giving 12345, or -1 if it
// cannot be read.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The iterations, repetitions and statistic name form the run name that main passes to
// printTimeRatio, so a change here must be repeated there.
BENCHMARK(Load_ours)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(Load_leveldb)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(Search_pinyin)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(9)
    ->ComputeStatistics("median_of_runs", median)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    // Must live until the end of main: its destructor deletes the directory.
    QTemporaryDir dir;
    cForceWorkingDir(QDir(dir.path()).absolutePath() + QLatin1Char('/'));
    Xmpp::setSelf(QStringLiteral("u1"));
    writeAccount();
    // The fixture's freed objects go back to the system first, so that the load cannot
    // hide its growth in them.
    malloc_trim(0);
    const qint64 before = residentKb();
    const size_t heapBefore = mallinfo2().uordblks;
    signIn();
    // Taken before signOut, with the database still open, so memory held by leveldb is counted
    // along with the registries.
    const qint64 after = residentKb();
    const size_t heapAfter = mallinfo2().uordblks;
    signOut();
    std::printf("resident memory added by the loaded registries: %lld KB (heap in use: %lld KB)\n",
                static_cast<long long>(after - before),
                static_cast<long long>((qint64(heapAfter) - qint64(heapBefore)) / 1024));
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTimeRatio("Load_ours/iterations:1/repeats:3_min",
                            "Load_leveldb/iterations:1/repeats:3_min");
    // Empty when a benchmark filter leaves out Search_pinyin; max_element would then return an end
    // iterator that must not be dereferenced.
    if (!gSearchMs.empty())
        std::printf("peer search over %d names, %d searches: median %.3f ms (processor time "
                    "%.3f ms), slowest %.3f ms\n",
                    kUsers + kGroups, int(gSearchMs.size()), median(gSearchMs),
                    median(gSearchCpuMs), *std::max_element(gSearchMs.begin(), gSearchMs.end()));
    return 0;
}
