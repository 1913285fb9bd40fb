// CRC-32 and MD5 of the foundation beside zlib's crc32 and OpenSSL's MD5, on the same
// buffers, with the ratio ours / reference printed at the end.

#include "core/types.h"

#include "BenchRatio.h"
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace {

// Measures the two digests against their library counterparts at 64 and 65,536 bytes, so that both
// the cost per call and the throughput show. Each benchmark fills its input through buffer()
// before its loop, which gives both sides the same bytes untimed. main() then puts together the
// names of the finished runs to print a ratio for each digest and size.
std::vector<unsigned char> buffer(size_t size) {
    std::vector<unsigned char> data(size);
    // The bytes run 7, 138, 13 and so on; as 131 is odd, each stretch of 256 holds every byte
    // value once.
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
    // 0 is zlib's starting value for a checksum taken in one call.
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data.data(), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Md5Ours(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state)
        benchmark::DoNotOptimize(hashMd5(data.data(), uint32(data.size()), digest));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Md5OpenSSL(benchmark::State &state) {
    const auto data = buffer(size_t(state.range(0)));
    unsigned char digest[16];
    unsigned int size = 0;
    for (auto _ : state) {
        // The one-shot call sets up and finishes its digest context each time, which weighs most
        // at 64 bytes.
        benchmark::DoNotOptimize(
            EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(Crc32Ours)->Arg(64)->Arg(65536);
BENCHMARK(Crc32Zlib)->Arg(64)->Arg(65536);
BENCHMARK(Md5Ours)->Arg(64)->Arg(65536);
BENCHMARK(Md5OpenSSL)->Arg(64)->Arg(65536);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ours comes first, as the ratio is the first name's time over the second's. The size is
    // appended the way the library names an Arg run, as in "Crc32Ours/64", so the sizes must match
    // those registered above.
    const char *pairs[][2] = {{"Crc32Ours", "Crc32Zlib"}, {"Md5Ours", "Md5OpenSSL"}};
    for (const auto &pair : pairs) {
        for (const char *size : {"64", "65536"}) {
            reporter.printTimeRatio(std::string(pair[0]) + "/" + size,
                                    std::string(pair[1]) + "/" + size);
        }
    }
    return 0;
}
