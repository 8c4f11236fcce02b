/*
 * Hashes bytes with OpenSSL's one-shot EVP digest and writes the digest as lower-case hex. A
 * failed digest gives an empty text.
 */
#include "net/md5.h"

#include <openssl/evp.h>

namespace net {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr)) return "";
    return hexLower(digest, len);
}

std::string hexLower(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High nibble first, so byte 0x3f becomes "3f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace net
