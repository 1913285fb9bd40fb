// SM3, SM4-CBC and SM2 of our own beside OpenSSL's, measured in the same run.
// After the runs a table gives, per operation, both figures (best of five repetitions) and
// the ratio ours/OpenSSL (throughput or operations per second; above 1: ours is faster).

#include "crypto/sm2.h"
#include "crypto/sm3.h"
#include "crypto/sm4.h"

#include <benchmark/benchmark.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const size_t kBuffer = 1 << 20;

std::vector<unsigned char> &buffer() {
    static std::vector<unsigned char> b = [] {
        std::vector<unsigned char> v(kBuffer);
        RAND_bytes(v.data(), int(v.size()));
        return v;
    }();
    return b;
}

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

// ---- SM4-CBC ----

void cbcOurs(benchmark::State &state, int mode) {
    sm4_key_schedule ctx;
    if (mode == SM4_ENCRYPT) sm4_setkey_enc(&ctx, kKey);
    else sm4_setkey_dec(&ctx, kKey);
    std::vector<unsigned char> out(kBuffer);
    unsigned char iv[16];
    for (auto _ : state) {
        std::copy(kIv, kIv + 16, iv);
        sm4_crypt_cbc(&ctx, mode, int(kBuffer), iv, buffer().data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuffer));
}

void cbcOpenssl(benchmark::State &state, int enc) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_sm4_cbc(), nullptr, kKey, kIv, enc);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> out(kBuffer);
    for (auto _ : state) {
        int len = 0;
        EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, kIv, enc);
        EVP_CipherUpdate(ctx, out.data(), &len, buffer().data(), int(kBuffer));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBuffer));
}

void SM4_CBC_encrypt_ours(benchmark::State &s) { cbcOurs(s, SM4_ENCRYPT); }
void SM4_CBC_encrypt_openssl(benchmark::State &s) { cbcOpenssl(s, 1); }
void SM4_CBC_decrypt_ours(benchmark::State &s) { cbcOurs(s, SM4_DECRYPT); }
void SM4_CBC_decrypt_openssl(benchmark::State &s) { cbcOpenssl(s, 0); }

// ---- SM2 ----

struct Keys {
    unsigned char d[32], q[64], e[32];
    unsigned char peerQ[64];
    EVP_PKEY *pkey = nullptr;
    EC_GROUP *group = nullptr;
    BIGNUM *dBn = nullptr;
    EC_POINT *peer = nullptr;

    Keys() {
        unsigned char rnd[32];
        do {
            RAND_bytes(rnd, 32);
        } while (!ecc_make_key(q, d, rnd));
        do {
            RAND_bytes(rnd, 32);
        } while (!ecc_make_key(peerQ, rnd, rnd));
        RAND_bytes(e, 32);

        unsigned char pub[65];
        pub[0] = 4;
        std::reverse_copy(q, q + 32, pub + 1);
        std::reverse_copy(q + 32, q + 64, pub + 33);
        dBn = BN_lebin2bn(d, 32, nullptr);
        OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0);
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
    static Keys k;
    return k;
}

void SM2_sign_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char nonce[32], r[32], s[32];
    for (auto _ : state) {
        RAND_bytes(nonce, 32);
        benchmark::DoNotOptimize(ecdsa_sign(r, s, k.d, nonce, k.e));
    }
}

void SM2_sign_openssl(benchmark::State &state) {
    Keys &k = keys();
    unsigned char tbs[32], sig[128];
    std::reverse_copy(k.e, k.e + 32, tbs);
    EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(k.pkey, nullptr);
    EVP_PKEY_sign_init(c);
    for (auto _ : state) {
        size_t len = sizeof(sig);
        benchmark::DoNotOptimize(EVP_PKEY_sign(c, sig, &len, tbs, 32));
    }
    EVP_PKEY_CTX_free(c);
}

void SM2_verify_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char nonce[32], r[32], s[32];
    RAND_bytes(nonce, 32);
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
    EVP_PKEY_verify_init(c);
    for (auto _ : state) {
        const int ok = EVP_PKEY_verify(c, sig, len, tbs, 32);
        if (ok != 1) state.SkipWithError("verification failed");
        benchmark::DoNotOptimize(ok);
    }
    EVP_PKEY_CTX_free(c);
}

void SM2_ECDH_ours(benchmark::State &state) {
    Keys &k = keys();
    unsigned char z[32], secret[32];
    for (auto _ : state) {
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
    BN_CTX *ctx = BN_CTX_new();
    for (auto _ : state) {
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
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

#define SM_BENCH(fn, unit)                                                                         \
    BENCHMARK(fn)                                                                                  \
        ->Unit(unit)                                                                               \
        ->Repetitions(5)                                                                           \
        ->ComputeStatistics("min", fastest)                                                        \
        ->ReportAggregatesOnly(true)

SM_BENCH(SM3_ours, benchmark::kMillisecond);
SM_BENCH(SM3_openssl, benchmark::kMillisecond);
SM_BENCH(SM4_CBC_encrypt_ours, benchmark::kMillisecond);
SM_BENCH(SM4_CBC_encrypt_openssl, benchmark::kMillisecond);
SM_BENCH(SM4_CBC_decrypt_ours, benchmark::kMillisecond);
SM_BENCH(SM4_CBC_decrypt_openssl, benchmark::kMillisecond);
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
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "min" || r.error_occurred)
                continue;
            const double secondsPerOp =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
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
            {"SM4-CBC encrypt, 1 MiB", "SM4_CBC_encrypt_ours", "SM4_CBC_encrypt_openssl", true},
            {"SM4-CBC decrypt, 1 MiB", "SM4_CBC_decrypt_ours", "SM4_CBC_decrypt_openssl", true},
            {"SM2 sign", "SM2_sign_ours", "SM2_sign_openssl", false},
            {"SM2 verify", "SM2_verify_ours", "SM2_verify_openssl", false},
            {"SM2 ECDH", "SM2_ECDH_ours", "SM2_ECDH_openssl", false},
        };
        std::printf("\n%-24s %16s %16s %8s\n", "operation", "ours", "OpenSSL", "ratio");
        for (const Row &row : rows) {
            const auto a = seconds.find(row.ours), b = seconds.find(row.openssl);
            if (a == seconds.end() || b == seconds.end()) continue;
            const double ours = 1.0 / a->second, theirs = 1.0 / b->second;
            const double scale = row.bytes ? double(kBuffer) / (1 << 20) : 1.0;
            std::printf("%-24s %11.1f %s %11.1f %s %7.2fx\n", row.label, ours * scale,
                        row.bytes ? "MiB/s" : "op/s ", theirs * scale,
                        row.bytes ? "MiB/s" : "op/s ", ours / theirs);
        }
    }

private:
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
