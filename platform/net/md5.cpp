#include "net/md5.h"

#include <glib.h>

namespace net {

// GLib's digest: the library is loaded anyway (the text stack needs it), libcrypto is not.
std::string md5Hex(std::string_view bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    if (!hex) return "";
    std::string out(hex);
    g_free(hex);
    return out;
}

std::string hexLower(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace net
