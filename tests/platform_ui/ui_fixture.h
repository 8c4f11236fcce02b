#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "sys/clock.h"
#include "sys/runloop.h"
#include "ui/application.h"
#include "ui/window.h"

// A fresh application with a key window, on a manual clock.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<sys::ManualClock>();
        sys::Clock::install(clock);
        sys::RunLoop::makeCurrentMain();
        ui::Application::shared().reset();
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        sys::RunLoop::current().drain();
    }
    void TearDown() override {
        sys::RunLoop::current().drain();
        ui::Application::shared().reset();
        sys::Clock::install(nullptr);
    }
    // Moves the clock and runs whatever became due.
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        sys::RunLoop::current().drain();
    }
    std::shared_ptr<sys::ManualClock> clock;
    std::shared_ptr<ui::Window> window;
};
