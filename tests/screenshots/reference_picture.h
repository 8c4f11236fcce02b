#pragma once
// Comparing a painted picture with its reference in tests/screenshots/reference. A change in layout
// fails; a deliberate change is taken by running with TOBRIN_UPDATE_SCREENSHOTS=1 (the references
// are rewritten, and docs/home.png with them). A failing run leaves the actual picture and a
// difference picture (changed pixels in red) in <build>/screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "render/bitmap.h"

namespace shots {

namespace fs = std::filesystem;

// Pixels a point in the reference pictures: 1 keeps them small (the window test covers scale 2).
inline constexpr double kScale = 1;
// Anti-aliasing may move a channel a little between library versions; layout changes move more
// pixels than this allows.
inline constexpr int kChannelTolerance = 16;
inline constexpr double kAllowedFraction = 0.001;

inline fs::path referencePath(const std::string& name) {
    return fs::path(TOBRIN_SOURCE_DIR) / "tests" / "screenshots" / "reference" / (name + ".png");
}

inline bool updating() {
    const char* v = std::getenv("TOBRIN_UPDATE_SCREENSHOTS");
    return v && std::string(v) == "1";
}

// Compares with the reference (or rewrites it when updating).
inline void expectMatchesReference(const render::Bitmap& actual, const std::string& name) {
    ASSERT_FALSE(actual.isNull());
    const fs::path ref = referencePath(name);
    if (updating()) {
        ASSERT_TRUE(actual.writePng(ref.string())) << "cannot write " << ref;
        std::cout << "updated " << ref << "\n";
        // The README shows the home tab as the tests see it.
        if (name == "home") {
            EXPECT_TRUE(actual.writePng(TOBRIN_SOURCE_DIR "/docs/home.png"));
        }
        return;
    }
    render::Bitmap expected = render::Bitmap::readPng(ref.string(), kScale);
    const fs::path outDir = fs::path(TOBRIN_BINARY_DIR) / "screenshots";
    fs::create_directories(outDir);
    const fs::path actualPath = outDir / (name + ".png"), diffPath = outDir / (name + "-diff.png");
    if (expected.isNull()) {
        actual.writePng(actualPath.string());
        FAIL() << "no reference picture " << ref << " (the actual one is " << actualPath
               << "); run with TOBRIN_UPDATE_SCREENSHOTS=1 to take it";
    }
    auto diff = render::compare(actual, expected, kChannelTolerance);
    long allowed = long(kAllowedFraction * actual.width() * actual.height());
    if (diff.within(allowed)) {
        // Pictures of an earlier failure would only mislead.
        fs::remove(actualPath);
        fs::remove(diffPath);
        return;
    }
    actual.writePng(actualPath.string());
    if (diff.sameSize) render::writeDifference(actual, expected, kChannelTolerance, diffPath.string());
    ADD_FAILURE() << name << " differs from " << ref << ": "
                  << (diff.sameSize ? std::to_string(diff.differingPixels) + " pixels (allowed " +
                                          std::to_string(allowed) + "), largest channel change " +
                                          std::to_string(diff.maxChannelDelta)
                                    : std::string("another size ") + std::to_string(actual.width()) + "x" +
                                          std::to_string(actual.height()) + " against " +
                                          std::to_string(expected.width()) + "x" + std::to_string(expected.height()))
                  << "\n  actual: " << actualPath << "\n  difference: " << diffPath
                  << "\n  (a deliberate change: run with TOBRIN_UPDATE_SCREENSHOTS=1)";
}

}  // namespace shots
