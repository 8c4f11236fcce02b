/*
 * Draws randomness and computes digests, HMAC and constant-time comparisons through OpenSSL, and
 * password hashes through Nettle's PBKDF2-HMAC-SHA256. Results leave as lower-case hex from
 * to_hex, and from_hex reads back only that form. hash_password and verify_password both go
 * through pbkdf2. pbkdf2 holds one slot of a process-wide HashSlots, sized to the usable cores,
 * for the length of each hash; callers past that count block until an earlier hash ends.
 */
#include "crypto.h"

#include <nettle/pbkdf2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "cores.h"

namespace tobrin::server::crypto {
namespace {

std::string to_hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

bool from_hex(std::string_view hex, std::vector<unsigned char>& out) {
    // Odd lengths and upper-case digits are rejected, so only to_hex output parses.
    if (hex.size() % 2) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.resize(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = val(hex[2 * i]), lo = val(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

void fill_random(unsigned char* p, std::size_t n) {
    // Throws rather than hand back unfilled bytes.
    if (RAND_bytes(p, static_cast<int>(n)) != 1) throw std::runtime_error("no randomness");
}

std::string digest_hex(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) throw std::runtime_error("digest failed");
    return to_hex(out, len);
}

// Password hashes running at once, no more than there are cores: more would only make each take
// longer. Those waiting are let in in the order they came.
class HashSlots {
public:
    explicit HashSlots(unsigned slots) : free_(slots) {}
    void acquire() {
        std::unique_lock lock(mu_);
        const std::uint64_t ticket = next_++;
        // Tickets are served strictly in order. If the next ticket finds no free slot, it waits,
        // and later tickets wait behind it even if they could run.
        cv_.wait(lock, [&] { return ticket == serving_ && free_ > 0; });
        ++serving_;
        --free_;
        // Wakes the holder of the next ticket, who may take another free slot without waiting for
        // a release.
        cv_.notify_all();  // the next in line may find a slot too
    }
    void release() {
        {
            std::lock_guard lock(mu_);
            ++free_;
        }
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    unsigned free_;
    std::uint64_t next_ = 0, serving_ = 0;
};

std::vector<unsigned char> pbkdf2(std::string_view password, const std::vector<unsigned char>& salt, int iterations) {
    // Built on the first hash, with the core count read once; C++ makes that first construction
    // safe across threads.
    static HashSlots slots(usable_cores());
    struct Slot {
        Slot() { slots.acquire(); }
        ~Slot() { slots.release(); }
    } slot;
    if (iterations < 1) throw std::invalid_argument("pbkdf2 needs at least one round");
    std::vector<unsigned char> out(32);
    // Nettle's, not OpenSSL's: the same bytes in little over half the time, as it copies the keyed
    // hash states between rounds instead of allocating and wiping a context each round.
    pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), static_cast<unsigned>(iterations),
                       salt.size(), salt.data(), out.size(), out.data());
    return out;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    fill_random(buf.data(), buf.size());
    return to_hex(buf.data(), buf.size());
}

std::uint32_t random_below(std::uint32_t bound) {
    // Zero returns 0 without drawing.
    if (bound == 0) return 0;
    // Rejection sampling keeps the draw uniform.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
    for (;;) {
        std::uint32_t v;
        fill_random(reinterpret_cast<unsigned char*>(&v), sizeof v);
        if (v < limit) return v % bound;
    }
}

std::string random_password(std::size_t length) {
    static const std::string_view alphabet = "23456789abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string out;
    // Each character is drawn on its own, uniformly from the alphabet.
    for (std::size_t i = 0; i < length; ++i) out += alphabet[random_below(static_cast<std::uint32_t>(alphabet.size()))];
    return out;
}

std::string hash_password(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(16);
    // A fresh 16-byte salt makes every call's output differ for the same password. The iteration
    // count goes into the string, so verify_password uses the count the hash was made with.
    fill_random(salt.data(), salt.size());
    auto h = pbkdf2(password, salt, iterations);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + to_hex(salt.data(), salt.size()) + "$" +
           to_hex(h.data(), h.size());
}

bool verify_password(std::string_view password, std::string_view stored) {
    // pbkdf2-sha256$iter$salt$hash
    const std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix) return false;
    stored.remove_prefix(prefix.size());
    auto d1 = stored.find('$');
    if (d1 == std::string_view::npos) return false;
    auto d2 = stored.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : stored.substr(0, d1)) {
        // The check comes before multiplying. From at most 100000000, times 10 plus 9 is at most
        // 1000000009, below INT_MAX. An empty count stays 0 and is refused below.
        if (c < '0' || c > '9' || iterations > 100000000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    if (iterations < 1) return false;
    std::vector<unsigned char> salt, expected;
    // expected must be 32 bytes, the size pbkdf2 yields, so the comparison below covers equal
    // lengths. The salt may have any even hex length, empty included.
    if (!from_hex(stored.substr(d1 + 1, d2 - d1 - 1), salt) || !from_hex(stored.substr(d2 + 1), expected) ||
        expected.size() != 32)
        return false;
    auto got = pbkdf2(password, salt, iterations);
    // Takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
}

std::string md5_hex(std::string_view data) { return digest_hex(EVP_md5(), data); }
std::string sha256_hex(std::string_view data) { return digest_hex(EVP_sha256(), data); }

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len))
        throw std::runtime_error("hmac failed");
    return to_hex(out, len);
}

bool equal_secret(std::string_view a, std::string_view b) {
    // Only the length check returns early, so the length is not hidden.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tobrin::server::crypto
