// CRC-32 and MD5 of the foundation beside zlib's crc32 and OpenSSL's MD5, on the same
// buffers, with the ratio ours / reference printed at the end.

#include "core/types.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> buffer(size_t size) {
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

void Crc32Ours(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(hashCrc32(data.data(), uint32(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Crc32Zlib(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data.data(), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Md5Ours(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) benchmark::DoNotOptimize(hashMd5(data.data(), uint32(data.size()), digest));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Md5OpenSSL(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    unsigned char digest[16];
    unsigned int size = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(Crc32Ours)->Arg(64)->Arg(65536);
BENCHMARK(Crc32Zlib)->Arg(64)->Arg(65536);
BENCHMARK(Md5Ours)->Arg(64)->Arg(65536);
BENCHMARK(Md5OpenSSL)->Arg(64)->Arg(65536);

// Keeps the time per iteration of every run so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char *pairs[][2] = { { "Crc32Ours", "Crc32Zlib" }, { "Md5Ours", "Md5OpenSSL" } };
    for (const auto &pair : pairs) {
        for (const char *size : { "64", "65536" }) {
            const std::string ours = std::string(pair[0]) + "/" + size;
            const std::string reference = std::string(pair[1]) + "/" + size;
            if (reporter.times.count(ours) && reporter.times.count(reference) && reporter.times[reference] > 0) {
                std::printf("ratio %s / %s: %.2f\n", ours.c_str(), reference.c_str(),
                            reporter.times[ours] / reporter.times[reference]);
            }
        }
    }
    return 0;
}
