/*
 * Gives each test a fresh temporary data folder, shared settings reset with logging off, a manual
 * clock installed as the process clock, and a cleared run loop. TearDown undoes each of these and
 * deletes the folder.
 */
#pragma once
// A private data folder and fresh settings for each test, and the manual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "sys/clock.h"
#include "sys/runloop.h"
#include "sys/settings.h"

namespace testenv {

inline std::filesystem::path makeTempDir(const std::string& prefix) {
    std::random_device rd;
    // Two random_device draws keep the folder name from colliding between test processes.
    // create_directories does not fail when the folder already exists.
    auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class SysTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("tobrin-sys");
        sys::Settings::shared().reset();
        sys::Settings::shared().set("data_dir", dir.string());
        sys::Settings::shared().set("log_level", "off");
        clock = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock);
        sys::RunLoop::current().clearForTests();
    }
    void TearDown() override {
        sys::RunLoop::current().clearForTests();
        sys::Clock::install(nullptr);
        sys::Settings::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::shared_ptr<sys::ManualClock> clock;
};

}  // namespace testenv
