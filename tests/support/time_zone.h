#pragma once
// Dates in the users' zone (UTC+8) for as long as the object lives, so a test's local calendar is
// the same on every machine; the zone there was before comes back afterwards.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace test {

class UsersTimeZone {
public:
    explicit UsersTimeZone(const char* zone = "Asia/Shanghai") {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~UsersTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UsersTimeZone(const UsersTimeZone&) = delete;
    UsersTimeZone& operator=(const UsersTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace test
