// SM3, SM4 and SM2 of our own beside OpenSSL's, measured in the same run.
// After the runs a table gives, per operation, both figures (best of five repetitions) and
// the ratio ours/OpenSSL (throughput or operations per second; above 1: ours is faster).

#include "crypto/sm2.h"
#include "crypto/sm3.h"
#include "crypto/sm4.h"
#include "crypto/sm4_blocks.h"

#include <benchmark/benchmark.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

// Runs each SM3, SM4 and SM2 operation on our code and on OpenSSL, prints the comparison tables,
// and can then test whether SM4's time varies with its input. SM3 and SM2 are registered
// statically through SM_BENCH, SM4 at run time by registerSm4(), which first asks which
// implementations this machine accepts. RatioReporter stores one time per benchmark name and the
// tables look it up by that name, so names tie registration and printing together. The SM4
// implementation is chosen by a global call, and code that forces one goes back to Auto when done.
const size_t kBuffer = 1 << 20;

// One random megabyte, filled on the first call and shared by both sides. The SM4 cases read their
// first bytes from it, so no case may be larger than kBuffer.
std::vector<unsigned char> &buffer() {
    static std::vector<unsigned char> b = [] {
        std::vector<unsigned char> v(kBuffer);
        RAND_bytes(v.data(), int(v.size()));
        return v;
    }();
    return b;
}

// Also the fixed input of the timing check, which uses kKey as the key and kIv as the block.
const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kIv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// ---- SM3 ----

void SM3_ours(benchmark::State &state) {
    unsigned char out[32];
    for (auto _ : state) {
        sm3(buffer().data(), int(kBuffer), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuffer));
}

void SM3_openssl(benchmark::State &state) {
    unsigned char out[32];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(buffer().data(), kBuffer, out, &len, EVP_sm3(), nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuffer));
}

// ---- SM4 ----
// Every operation for each of our implementations (forced in turn) beside OpenSSL's, whose
// figures include the EVP call it takes to do the same (an SM4 user cannot go beneath it).

enum class Sm4Op { CbcEncrypt, CbcValues, CbcDecrypt, Ecb, KeySchedule };

// A database's write batch: values of their own chains, each from the same IV.
constexpr int kValueBytes = 8192;

// The size must be whole blocks of 16, as padding is off, and for CbcValues a multiple of
// kValueBytes. It also picks the time unit and the form of the printed figure; the key schedule
// handles no data and has 0.
struct Sm4Case {
    const char *label;
    Sm4Op op;
    int bytes;
};

// The label is part of the benchmark's name and so of the key its time is stored under: two cases
// with one label would overwrite each other.
const Sm4Case kSm4Cases[] = {
    {"SM4-CBC encrypt, 1 MiB", Sm4Op::CbcEncrypt, int(kBuffer)},
    {"SM4-CBC decrypt, 1 MiB", Sm4Op::CbcDecrypt, int(kBuffer)},
    {"SM4-CBC encrypt, 1 MiB as values of 8 KiB", Sm4Op::CbcValues, int(kBuffer)},
    {"SM4-CBC encrypt, 1 block", Sm4Op::CbcEncrypt, 16},
    {"SM4-CBC decrypt, 1 block", Sm4Op::CbcDecrypt, 16},
    {"SM4-CBC encrypt, 3 blocks", Sm4Op::CbcEncrypt, 48},
    {"SM4-CBC decrypt, 3 blocks", Sm4Op::CbcDecrypt, 48},
    {"SM4 one block (ECB)", Sm4Op::Ecb, 16},
    {"SM4 key schedule", Sm4Op::KeySchedule, 0},
};

// The order of the columns in the SM4 table.
const Sm4Impl kSm4Impls[] = {Sm4Impl::Gfni, Sm4Impl::AesNi, Sm4Impl::Portable};

// Used for registering and for looking up alike, for example "SM4 key schedule/openssl".
std::string sm4Name(const Sm4Case &c, const char *who) { return std::string(c.label) + "/" + who; }

void sm4Ours(benchmark::State &state, Sm4Case c, Sm4Impl impl) {
    // Forced before the key is expanded, so that schedule and cipher run under the same
    // implementation.
    if (!sm4_force_impl(impl)) {
        state.SkipWithError("not on this CPU");
        return;
    }
    sm4_key_schedule ctx;
    // SM4 decrypts with the round keys in reverse order, hence a schedule of its own.
    if (c.op == Sm4Op::CbcDecrypt) sm4_setkey_dec(&ctx, kKey);
    else sm4_setkey_enc(&ctx, kKey);
    // At least one block, so that the key schedule case, with 0 bytes, still has a buffer to point
    // at.
    std::vector<unsigned char> out(std::max(c.bytes, 16));
    unsigned char iv[16];
    // 1 MiB makes 1048576 / 8192 = 128 chains of 512 blocks each; the small cases get none and do
    // not use them.
    std::vector<sm4_cbc_chain> chains(size_t(c.bytes / kValueBytes));
    for (auto _ : state) {
        switch (c.op) {
        case Sm4Op::CbcValues:
            for (size_t i = 0; i < chains.size(); ++i) {
                chains[i].input = buffer().data() + i * kValueBytes;
                chains[i].output = out.data() + i * kValueBytes;
                chains[i].blocks = kValueBytes / 16;
                std::copy(kIv, kIv + 16, chains[i].iv);
            }
            sm4_encrypt_cbc_chains(&ctx, chains.data(), chains.size());
            break;
        case Sm4Op::CbcEncrypt:
        case Sm4Op::CbcDecrypt:
            // The IV is copied afresh in each pass, so that each one starts its chain from kIv
            // whatever the call leaves in the array.
            std::copy(kIv, kIv + 16, iv);
            sm4_crypt_cbc(&ctx, c.op == Sm4Op::CbcEncrypt ? SM4_ENCRYPT : SM4_DECRYPT, c.bytes, iv,
                          buffer().data(), out.data());
            break;
        case Sm4Op::Ecb:
            sm4_crypt_ecb(&ctx, SM4_ENCRYPT, c.bytes, buffer().data(), out.data());
            break;
        case Sm4Op::KeySchedule: sm4_setkey_enc(&ctx, kKey); break;
        }
        benchmark::DoNotOptimize(out.data());
        // The key schedule case writes nothing but ctx, so without this its work could be
        // optimized away.
        benchmark::DoNotOptimize(ctx.sk);
    }
    // Later benchmarks would otherwise run under the implementation forced here.
    if (!sm4_force_impl(Sm4Impl::Auto)) state.SkipWithError("cannot return to the default");
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes);
}

void sm4Openssl(benchmark::State &state, Sm4Case c) {
    const int enc = c.op == Sm4Op::CbcDecrypt ? 0 : 1;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Sets cipher and key once; the context keeps both, so the loop hands over just what changes.
    EVP_CipherInit_ex(ctx, c.op == Sm4Op::Ecb ? EVP_sm4_ecb() : EVP_sm4_cbc(), nullptr, kKey, kIv,
                      enc);
    // With padding on, decryption would hold back the last block; without it the update yields
    // exactly as many bytes as it is given.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> out(std::max(c.bytes, 16));
    for (auto _ : state) {
        int len = 0;
        switch (c.op) {
        case Sm4Op::CbcEncrypt:
        case Sm4Op::CbcDecrypt:
            // Null cipher and key keep those already set, and the IV alone is put back. Without it
            // the chain would run on from the previous pass.
            EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, kIv, enc);
            EVP_CipherUpdate(ctx, out.data(), &len, buffer().data(), c.bytes);
            break;
        case Sm4Op::CbcValues:
            // One context handles one chain at a time, so the 128 values take 128 resets and
            // updates, where our side passes its chains in a single call.
            for (int at = 0; at < c.bytes; at += kValueBytes) {
                EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, kIv, enc);
                EVP_CipherUpdate(ctx, out.data() + at, &len, buffer().data() + at, kValueBytes);
            }
            break;
        // ECB carries nothing from block to block, so there is no state to reset.
        case Sm4Op::Ecb: EVP_CipherUpdate(ctx, out.data(), &len, buffer().data(), c.bytes); break;
        // Passing a key alone makes the context expand it again, which is the work to compare.
        case Sm4Op::KeySchedule: EVP_CipherInit_ex(ctx, nullptr, nullptr, kKey, nullptr, 1); break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes);
}

// ---- SM2 ----

struct Keys {
    // Private key, public key (x, then y) and digest, least significant byte first, as our
    // functions take them. OpenSSL's big-endian inputs are made by reversing.
    unsigned char d[32], q[64], e[32];
    unsigned char peerQ[64];
    // The same key pair for OpenSSL's sign and verify; the group, scalar and peer point below
    // serve its ECDH. They live as long as the process.
    EVP_PKEY *pkey = nullptr;
    EC_GROUP *group = nullptr;
    BIGNUM *dBn = nullptr;
    EC_POINT *peer = nullptr;

    Keys() {
        unsigned char rnd[32];
        // A zero return means that these random bytes gave no key, so new ones are drawn until a
        // pair comes out.
        do {
            RAND_bytes(rnd, 32);
        } while (!ecc_make_key(q, d, rnd));
        do {
            // The peer's private key overwrites the random bytes and is dropped, since the
            // exchange needs the peer's public half alone.
            RAND_bytes(rnd, 32);
        } while (!ecc_make_key(peerQ, rnd, rnd));
        // Random bytes take the place of a message digest; both sides sign these same 32 bytes.
        RAND_bytes(e, 32);

        unsigned char pub[65];
        // 4 marks an uncompressed point, followed by x and y of 32 bytes each: 65 in all.
        pub[0] = 4;
        // Each coordinate is reversed by itself, so pub[1] is q[31] and pub[33] is q[63].
        // Reversing all 64 bytes at once would swap x and y.
        std::reverse_copy(q, q + 32, pub + 1);
        std::reverse_copy(q + 32, q + 64, pub + 33);
        dBn = BN_lebin2bn(d, 32, nullptr);
        OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
        // The builder refers to dBn until the parameters are made from it, so the number must live
        // at least that long; it is kept afterwards for the ECDH.
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, dBn);
        OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof(pub));
        OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr);
        EVP_PKEY_fromdata_init(pctx);
        EVP_PKEY_fromdata(pctx, &pkey, EVP_PKEY_KEYPAIR, params);
        EVP_PKEY_CTX_free(pctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);

        group = EC_GROUP_new_by_curve_name(NID_sm2);
        peer = EC_POINT_new(group);
        BIGNUM *x = BN_lebin2bn(peerQ, 32, nullptr), *y = BN_lebin2bn(peerQ + 32, 32, nullptr);
        EC_POINT_set_affine_coordinates(group, peer, x, y, nullptr);
        BN_free(x);
        BN_free(y);
    }
};

Keys &keys() {
    // Made once, and fetched by each SM2 benchmark ahead of its loop, so key generation is not
    // measured.
    static Keys k;
    return k;
}

void SM2_sign_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char nonce[32], r[32], s[32];
    for (auto _ : state) {
        // Each signature needs a nonce of its own. Drawing it is timed because OpenSSL also draws
        // one inside its sign call.
        RAND_bytes(nonce, 32);
        benchmark::DoNotOptimize(ecdsa_sign(r, s, k.d, nonce, k.e));
    }
}

void SM2_sign_openssl(benchmark::State &state) {
    Keys &k = keys();
    unsigned char tbs[32], sig[128];
    // Done once before the loop, so the change of byte order does not count against OpenSSL.
    std::reverse_copy(k.e, k.e + 32, tbs);
    EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(k.pkey, nullptr);
    EVP_PKEY_sign_init(c);
    for (auto _ : state) {
        // The call takes the buffer's size here and writes back the signature's length, so it has
        // to be set again for each signature.
        size_t len = sizeof(sig);
        benchmark::DoNotOptimize(EVP_PKEY_sign(c, sig, &len, tbs, 32));
    }
    EVP_PKEY_CTX_free(c);
}

void SM2_verify_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char nonce[32], r[32], s[32];
    RAND_bytes(nonce, 32);
    // A genuine signature is made first, so the loop measures a verification that succeeds and not
    // an early refusal.
    ecdsa_sign(r, s, k.d, nonce, k.e);
    for (auto _ : state) {
        const int ok = ecdsa_verify(k.q, k.e, r, s);
        if (!ok) state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
}

void SM2_verify_openssl(benchmark::State &state) {
    Keys &k = keys();
    unsigned char tbs[32], sig[128];
    std::reverse_copy(k.e, k.e + 32, tbs);
    EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(k.pkey, nullptr);
    EVP_PKEY_sign_init(c);
    size_t len = sizeof(sig);
    EVP_PKEY_sign(c, sig, &len, tbs, 32);
    // The same context is switched from signing to verifying; sig and len stay as the signing left
    // them.
    EVP_PKEY_verify_init(c);
    for (auto _ : state) {
        const int ok = EVP_PKEY_verify(c, sig, len, tbs, 32);
        // Compared with 1 because errors can come back as negative values, which a plain truth
        // test would accept.
        if (ok != 1) state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
    EVP_PKEY_CTX_free(c);
}

void SM2_ECDH_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char z[32], secret[32];
    for (auto _ : state) {
        // New random bytes go into each exchange, and drawing them is part of the time.
        RAND_bytes(z, 32);
        benchmark::DoNotOptimize(ecdh_shared_secret(secret, k.peerQ, k.d, z));
    }
}

// What an ECDH is in OpenSSL: the secret scalar times the peer point (its constant-time
// path), then the affine x.
void SM2_ECDH_openssl(benchmark::State &state) {
    Keys &k = keys();
    EC_POINT *r = EC_POINT_new(k.group);
    BIGNUM *x = BN_new();
    // Scratch numbers are kept here between passes, which spares their allocation in each one.
    BN_CTX *ctx = BN_CTX_new();
    for (auto _ : state) {
        // The null scalar leaves out the generator term, so r is dBn times the peer point alone.
        EC_POINT_mul(k.group, r, nullptr, k.peer, k.dBn, ctx);
        EC_POINT_get_affine_coordinates(k.group, r, x, nullptr, ctx);
        benchmark::DoNotOptimize(x);
    }
    BN_CTX_free(ctx);
    BN_free(x);
    EC_POINT_free(r);
}

// Each figure is the best of five repetitions: on a shared machine the least disturbed
// run is the fairest comparison of the two sides.
double fastest(const std::vector<double> &v) {
    // The empty case is handled first, as there would be no smallest element to read.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Registers a benchmark that reports aggregates alone, among them "min" from fastest().
// RatioReporter selects by that very name, so both have to change together.
#define SM_BENCH(fn, unit)                                                                         \
    BENCHMARK(fn)                                                                                  \
        ->Unit(unit)                                                                               \
        ->Repetitions(5)                                                                           \
        ->ComputeStatistics("min", fastest)                                                        \
        ->ReportAggregatesOnly(true)

SM_BENCH(SM3_ours, benchmark::kMillisecond);
SM_BENCH(SM3_openssl, benchmark::kMillisecond);
SM_BENCH(SM2_sign_ours, benchmark::kMicrosecond);
SM_BENCH(SM2_sign_openssl, benchmark::kMicrosecond);
SM_BENCH(SM2_verify_ours, benchmark::kMicrosecond);
SM_BENCH(SM2_verify_openssl, benchmark::kMicrosecond);
SM_BENCH(SM2_ECDH_ours, benchmark::kMicrosecond);
SM_BENCH(SM2_ECDH_openssl, benchmark::kMicrosecond);

// Collects the time per iteration of every run, then prints the comparison table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // Mean, median and the like are passed over, and so are failed runs; these leave no
            // entry, which the tables treat as a missing figure.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min" || r.error_occurred)
                continue;
            // The reported time is in the benchmark's own unit: 2.5 ms divided by 1000 gives
            // 0.0025 s. Cases in different units thus become comparable.
            const double secondsPerOp =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            // The function name comes without the suffix for repetitions, so the tables can look
            // it up as registered.
            seconds[r.run_name.function_name] = secondsPerOp;
        }
    }

    void printTable() const {
        struct Row {
            const char *label, *ours, *openssl;
            bool bytes;
        };
        const Row rows[] = {
            {"SM3, 1 MiB", "SM3_ours", "SM3_openssl", true},
            {"SM2 sign", "SM2_sign_ours", "SM2_sign_openssl", false},
            {"SM2 verify", "SM2_verify_ours", "SM2_verify_openssl", false},
            {"SM2 ECDH", "SM2_ECDH_ours", "SM2_ECDH_openssl", false},
        };
        std::printf("\n%-24s %16s %16s %8s\n", "operation", "ours", "OpenSSL", "ratio");
        for (const Row &row : rows) {
            const auto a = seconds.find(row.ours), b = seconds.find(row.openssl);
            // A filter may have left out either side; the row is then dropped.
            if (a == seconds.end() || b == seconds.end()) continue;
            // Times become rates, so a smaller time gives a larger figure: 0.002 s against 0.004 s
            // is 500 against 250 per second, a ratio of 2.00x.
            const double ours = 1.0 / a->second, theirs = 1.0 / b->second;
            // Turns passes per second into MiB per second; with a buffer of 1 MiB the factor is 1.
            const double scale = row.bytes ? double(kBuffer) / (1 << 20) : 1.0;
            std::printf("%-24s %11.1f %s %11.1f %s %7.2fx\n", row.label, ours * scale,
                        row.bytes ? "MiB/s" : "op/s ", theirs * scale,
                        row.bytes ? "MiB/s" : "op/s ", ours / theirs);
        }
    }

    // SM4: per operation OpenSSL's figure, then each of ours with the ratio ours/OpenSSL
    // (above 1: ours is faster). Throughput for 1 MiB, else the time of one call.
    void printSm4Table() const {
        bool any = false;
        // Without a single OpenSSL figure for SM4 not even the heading is printed.
        for (const Sm4Case &c : kSm4Cases) any = any || seconds.count(sm4Name(c, "openssl"));
        if (!any) return;
        std::printf("\n%-26s %13s", "operation", "OpenSSL");
        for (Sm4Impl impl : kSm4Impls) std::printf(" %21s", sm4_impl_name(impl));
        std::printf("\n");
        for (const Sm4Case &c : kSm4Cases) {
            const auto theirs = seconds.find(sm4Name(c, "openssl"));
            if (theirs == seconds.end()) continue;
            const bool large = c.bytes >= (1 << 20);
            // 1 MiB in 0.004 s prints as "250.0 MiB/s", one block in 0.00000025 s as "250 ns".
            auto figure = [&](double secondsPerOp) {
                char text[32];
                if (large)
                    std::snprintf(text, sizeof(text), "%.1f MiB/s",
                                  c.bytes / secondsPerOp / (1 << 20));
                else std::snprintf(text, sizeof(text), "%.0f ns", secondsPerOp * 1e9);
                return std::string(text);
            };
            std::printf("%-26s %13s", c.label, figure(theirs->second).c_str());
            for (Sm4Impl impl : kSm4Impls) {
                const auto ours = seconds.find(sm4Name(c, sm4_impl_name(impl)));
                // A dash keeps the columns aligned where an implementation did not run here or was
                // filtered out.
                if (ours == seconds.end()) {
                    std::printf(" %21s", "-");
                    continue;
                }
                std::printf(" %12s (%5.2fx)", figure(ours->second).c_str(),
                            theirs->second / ours->second);
            }
            std::printf("\n");
        }
    }

private:
    // Best time of one iteration in seconds, by benchmark name.
    std::map<std::string, double> seconds;
};

void registerSm4() {
    for (const Sm4Case &c : kSm4Cases) {
        const benchmark::TimeUnit unit =
            c.bytes >= (1 << 20) ? benchmark::kMillisecond : benchmark::kNanosecond;
        benchmark::RegisterBenchmark(sm4Name(c, "openssl").c_str(), sm4Openssl, c)
            ->Unit(unit)
            ->Repetitions(5)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
        for (Sm4Impl impl : kSm4Impls) {
            // Forcing serves as the test for support: an implementation that is refused is not
            // registered at all.
            if (!sm4_force_impl(impl)) continue;
            benchmark::RegisterBenchmark(sm4Name(c, sm4_impl_name(impl)).c_str(), sm4Ours, c, impl)
                ->Unit(unit)
                ->Repetitions(5)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true);
        }
    }
    // Going on with the last one forced would make everything after this run under the wrong
    // choice, so the program stops.
    if (!sm4_force_impl(Sm4Impl::Auto)) std::abort();
}

// ---- Timing check ----
// Welch's t between the times of one call on fixed input (key and block) and on random
// input, taken interleaved in random order. Both classes read their inputs from arrays of the
// same layout, so that only the values differ. |t| above 4.5 would say that the time depends
// on the data; the figures are printed, never asserted.

uint64_t ticks() {
#if defined(__x86_64__)
    // rdtscp waits for the instructions before it to finish before it reads the counter, so the
    // timed call is not cut short. aux receives a processor number that is not used.
    unsigned aux;
    return __rdtscp(&aux);
#else
    // The unit differs from the counter's, which does not matter: t is a ratio without a unit.
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// Running count, mean and sum of squared deviations for two classes, so no sample has to be kept.
// Adding 2 and then 4 gives mean 3 and m2 2, a variance of 2 / (2 - 1) = 2.
struct Welch {
    double n[2] = {0, 0}, mean[2] = {0, 0}, m2[2] = {0, 0};
    void add(int cls, double x) {
        n[cls] += 1;
        const double d = x - mean[cls];
        mean[cls] += d / n[cls];
        // One factor is the distance to the old mean, the other to the new one, so this must
        // follow the update of the mean.
        m2[cls] += d * (x - mean[cls]);
    }
    double t() const {
        // Each class needs at least two samples with some spread, or the divisions have no
        // meaning.
        const double v0 = m2[0] / (n[0] - 1), v1 = m2[1] / (n[1] - 1);
        // A positive result means that class 0, the fixed input, took longer on average.
        return (mean[0] - mean[1]) / std::sqrt(v0 / n[0] + v1 / n[1]);
    }
};

// batches x perBatch samples of op(i) on input i; the slowest percent are left out (the
// same cut for both classes: interrupts and migrations, not the cipher).
template <class Prepare, class Op>
double welchT(Prepare prepare, Op op) {
    // perBatch must equal the one in timingCheck(), whose arrays op(i) indexes.
    const int batches = 40, perBatch = 10000;
    std::vector<uint8_t> cls(perBatch);
    std::vector<double> times(perBatch);
    std::vector<std::pair<int, double>> all;
    all.reserve(size_t(batches) * perBatch);
    for (int b = 0; b < batches; ++b) {
        RAND_bytes(cls.data(), perBatch);
        // The low bit of a random byte assigns the sample to class 0 or 1 with even chances.
        for (int i = 0; i < perBatch; ++i) cls[i] &= 1;
        // The whole batch of inputs is made before the clock is first read.
        prepare(cls);
        for (int i = 0; i < perBatch; ++i) {
            const uint64_t t0 = ticks();
            op(i);
            times[i] = double(ticks() - t0);
        }
        // Stored after the batch, so that no bookkeeping comes between two timed calls.
        for (int i = 0; i < perBatch; ++i) all.emplace_back(cls[i], times[i]);
    }
    std::vector<double> sorted;
    for (const auto &s : all) sorted.push_back(s.second);
    // Puts the value of rank 99 percent in its place without a full sort: of 400,000 samples the
    // one at index 396,000.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 99 / 100, sorted.end());
    const double cut = sorted[sorted.size() * 99 / 100];
    Welch w;
    for (const auto &s : all)
        if (s.second <= cut) w.add(s.first, s.second);
    return w.t();
}

void timingCheck() {
    const int perBatch = 10000;
    // One key, block and schedule per sample, so both classes walk through memory alike.
    std::vector<std::array<unsigned char, 16>> keys(perBatch), blocks(perBatch);
    std::vector<sm4_key_schedule> schedules(perBatch);
    unsigned char out[16];
    std::printf("\nTiming check (Welch's t, fixed against random input, 400000 samples; "
                "|t| < 4.5: no dependence seen)\n");
    for (Sm4Impl impl : kSm4Impls) {
        if (!sm4_force_impl(impl)) continue;
        auto prepare = [&](const std::vector<uint8_t> &cls) {
            for (int i = 0; i < perBatch; ++i) {
                if (cls[i]) {
                    RAND_bytes(keys[i].data(), 16);
                    RAND_bytes(blocks[i].data(), 16);
                } else {
                    std::copy(kKey, kKey + 16, keys[i].begin());
                    std::copy(kIv, kIv + 16, blocks[i].begin());
                }
                // Expanded in advance, so the block test times the cipher alone; the key test then
                // expands the same key again on the clock.
                sm4_setkey_enc(&schedules[i], keys[i].data());
            }
        };
        const double tBlock = welchT(prepare, [&](int i) {
            sm4_crypt_ecb(&schedules[i], SM4_ENCRYPT, 16, blocks[i].data(), out);
        });
        const double tKey =
            welchT(prepare, [&](int i) { sm4_setkey_enc(&schedules[i], keys[i].data()); });
        std::printf("%-10s one block: t = %6.2f   key schedule: t = %6.2f\n", sm4_impl_name(impl),
                    tBlock, tKey);
    }
    if (!sm4_force_impl(Sm4Impl::Auto)) std::abort();
}

} // namespace

int main(int argc, char **argv) {
    // The timing check runs unless a filter leaves SM4 out.
    bool sm4Wanted = true;
    // Read before Initialize, which removes the flags it knows from argv.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_filter=", 0) == 0 && arg.find("SM4") == std::string::npos)
            sm4Wanted = false;
    }
    benchmark::Initialize(&argc, argv);
    // SM4 has to be registered before the run starts, or its cases would not take part.
    registerSm4();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    reporter.printSm4Table();
    if (sm4Wanted) timingCheck();
    benchmark::Shutdown();
    return 0;
}
