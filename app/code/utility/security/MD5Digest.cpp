/*
 * Upper-cases the hexadecimal MD5 digest of the text, taking only its bytes before the first zero
 * byte.
 */
#include "code/utility/security/MD5Digest.h"

#include <cctype>
#include <cstring>

#include "net/md5.h"

std::string MD5Digest::md5(const std::string& text) {
    std::string hex = net::md5Hex(std::string(text.c_str(), std::strlen(text.c_str())));
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}
