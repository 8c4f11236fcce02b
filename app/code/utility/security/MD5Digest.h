#pragma once
#include <string>

class MD5Digest {
public:
    // MD5 of the text's bytes up to the first zero byte, as 32 upper-case hexadecimal digits.
    static std::string md5(const std::string& text);
};
