// Moving 256 MiB through the local object store (the tests' HTTPS stand-in): our upload and
// download tasks, plain and encrypted, beside curl moving the same bytes to the same server
// in the same run. Prints the ratios ours / curl (below 1: ours is faster) and, per run of
// ours, the growth of the peak resident memory over what was resident before it.

#include "BenchRatio.h"

#include "core/logs.h"
#include "core/settings.h"
#include "core/types.h"
#include "files/CloudFileManager.h"
#include "files/CloudFileTransmitterFactory.h"
#include "files/QNConf.h"
#include "servers/ObjectStoreServer.h"
#include "support/CloudResults.h"
#include "support/CloudTransferFixture.h"
#include "support/ProcessMemory.h"
#include "support/fakes/FakeCloudSessionServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

constexpr qint64 kSize = qint64(256) << 20;
constexpr double kMiB = 1024.0 * 1024.0;

struct Environment {
    TestServers::ObjectStoreServer store;
    TestSupport::FakeCloudSessionServices services;
    TestSupport::SelfAttachmentKeys keys;
    QString folder;
    QString source;
    QString caFile;
    QString head;
};
Environment *env = nullptr;

// Runs one transfer of ours and waits for its result; false unless it succeeded.
template <typename Request>
bool ours(benchmark::State &state, Request request) {
    TestSupport::CloudResults results;
    const qint64 before = TestSupport::residentBytes();
    TestSupport::resetPeakResident();
    if (!request(results.handler())) return false;
    // Blocks until an event comes, as the client's event loop does. The overload with a time
    // limit drops WaitForMoreEvents and would spin the thread the transfer runs on, taking the
    // processor from the store and the network thread on a busy machine.
    while (results.list.isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.counters["rss_growth_MiB"] = double(TestSupport::peakResidentBytes() - before) / kMiB;
    return results.list.first().result == CloudFileSucceed;
}

bool curl(const QStringList &args) {
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-sS"), QStringLiteral("--fail"),
                              QStringLiteral("--cacert"), env->caFile} +
                      args);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

QString url(const QString &key) { return env->store.baseUrl() + QLatin1Char('/') + key; }

QString freshTarget(const char *name) {
    const QString path = env->folder + QLatin1String(name);
    QFile::remove(path);
    return path;
}

void setBytes(benchmark::State &state) { state.SetBytesProcessed(state.iterations() * kSize); }

void OursUploadPlain(benchmark::State &state) {
    for (auto _ : state) {
        if (!ours(state, [](auto handler) {
                return fileManager()->upload("u1", {"up", "plain"}, env->source, handler, false,
                                             QString(), 20864, 0);
            }))
            state.SkipWithError("upload failed");
    }
    setBytes(state);
}

void CurlUpload(benchmark::State &state) {
    for (auto _ : state) {
        if (!curl({"-o", "/dev/null", "-F", "token=t", "-F", "key=curl", "-F",
                   "file=@" + env->source, env->store.baseUrl() + "/"}))
            state.SkipWithError("curl upload failed");
    }
    setBytes(state);
}

void OursDownloadPlain(benchmark::State &state) {
    for (auto _ : state) {
        const QString target = freshTarget("down.plain");
        if (!ours(state, [&](auto handler) {
                return fileManager()->downloadFile({"down", "plain"}, target, handler, 0, false,
                                                   QString(), 43200, 0);
            }))
            state.SkipWithError("download failed");
    }
    setBytes(state);
}

void CurlDownload(benchmark::State &state) {
    for (auto _ : state) {
        if (!curl({"-o", freshTarget("down.curl"), url("plain")}))
            state.SkipWithError("curl download failed");
    }
    setBytes(state);
}

void OursUploadEncrypted(benchmark::State &state) {
    for (auto _ : state) {
        if (!ours(state, [](auto handler) {
                return fileManager()->upload("u1", {"upe", "encrypted"}, env->source, handler, true,
                                             env->head, 20864, 0);
            }))
            state.SkipWithError("encrypted upload failed");
    }
    setBytes(state);
}

void OursDownloadEncrypted(benchmark::State &state) {
    for (auto _ : state) {
        const QString target = freshTarget("down.decrypted");
        if (!ours(state, [&](auto handler) {
                return fileManager()->downloadFile({"downe", "encrypted"}, target, handler, 0, true,
                                                   env->head, 43200, 0);
            }))
            state.SkipWithError("encrypted download failed");
    }
    setBytes(state);
}

bool prepare(const QString &folder) {
    env->folder = folder;
    cForceWorkingDir(folder);
    // The client always writes its debug log; so does ours here.
    logsInit();
    if (!env->store.start() || !env->store.recordBodies(false)) return false;
    env->caFile = folder + QStringLiteral("ca.pem");
    QFile ca(env->caFile);
    if (!ca.open(QIODevice::WriteOnly) || ca.write(env->store.caCertificate().toPem()) < 0)
        return false;
    ca.close();
    env->source = folder + QStringLiteral("source.bin");
    QFile source(env->source);
    if (!source.open(QIODevice::WriteOnly)) return false;
    std::mt19937_64 rng(11);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < kSize; written += block.size()) {
        for (int i = 0; i < block.size(); i += 8) {
            const quint64 v = rng();
            memcpy(block.data() + i, &v, 8);
        }
        if (source.write(block) != block.size()) return false;
    }
    source.close();

    env->services.authorities = {env->store.caCertificate()};
    env->services.tokenAnswer =
        TestSupport::FakeCloudSessionServices::TokenAnswer{true, "t", 0, QString()};
    cloudFile::setCloudSessionServices(&env->services);
    if (!QNConf::setUploadHost(env->store.baseUrl())) return false;
    cloudFile::initByVendor(QStringLiteral("qiniu"))
        ->setParams({{cloudFile::CloudFileTransmitterFactory::ParamsKeyQNDownloadUrlPrefix,
                      QVariant(env->store.baseUrl() + "/")}});

    if (!env->keys.setUp(QStringLiteral("u1"))) return false;
    env->head = env->keys.head;
    fileManager()->init();
    return true;
}

} // namespace

BENCHMARK(OursUploadPlain)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurlUpload)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OursDownloadPlain)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CurlDownload)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursUploadEncrypted)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursDownloadEncrypted)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    InitOpenSSL openssl;
    QTemporaryDir dir;
    Environment environment;
    env = &environment;
    if (!dir.isValid() || !prepare(QDir(dir.path()).absolutePath() + QLatin1Char('/'))) {
        std::fprintf(stderr, "object store stand-in or source file not ready\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians of three runs a side: the first download after the uploads is slow for whichever
    // side comes first (ours), and the median leaves that run out. The means follow.
    const std::string run = "/iterations:1/repeats:3/real_time_";
    const std::pair<std::string, std::string> pairs[] = {
        {"OursUploadPlain", "CurlUpload"},
        {"OursDownloadPlain", "CurlDownload"},
        {"OursUploadEncrypted", "CurlUpload"},
        {"OursDownloadEncrypted", "CurlDownload"},
    };
    for (const auto &pair : pairs)
        for (const char *statistic : {"median", "mean"})
            reporter.printTimeRatio(pair.first + run + statistic, pair.second + run + statistic);
    fileManager()->deinit();
    cloudFile::setCloudSessionServices(nullptr);
    logsClose();
    return 0;
}
