#pragma once
// A private data folder (and so a private Documents folder) for each test, fresh settings, and the
// debug log collected.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "sys/log.h"
#include "sys/paths.h"
#include "sys/settings.h"

namespace utiltest {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("tobrin-util-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        sys::Settings::shared().reset();
        sys::Settings::shared().set("data_dir", dir.string());
        sys::Settings::shared().set("log_level", "off");
        log = std::make_unique<sys::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        sys::Settings::shared().reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path documents() const { return sys::documentsDir(); }

    std::filesystem::path dir;
    std::unique_ptr<sys::LogCapture> log;
};

}  // namespace utiltest
