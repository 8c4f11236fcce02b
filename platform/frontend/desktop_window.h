#pragma once
// The phone screen in a desktop window (SDL2). It paints the key window when the display changes
// (frames at a modest rate while something moves) and hands the mouse's left button (down, moves,
// up), its wheel and the keyboard to ui::Input. Both are a source of the main run loop, served
// whenever the loop turns, in nested turns too: while a blocking request waits, the window still
// paints and takes input. Main thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "frontend/front_end.h"
#include "render/bitmap.h"

union SDL_Event;

namespace frontend {

class DesktopWindow {
public:
    // Opens the window at the screen's size in points times the screen's scale (scale 1 when the
    // display is too small for that) and adds it to the main run loop. nullptr when there is no
    // display; `error` says why.
    static std::unique_ptr<DesktopWindow> open(std::string* error = nullptr);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Handles the waiting input, repaints when needed, then turns the main loop for up to `wait`.
    // False once the window has been closed.
    bool step(std::chrono::milliseconds wait = std::chrono::milliseconds(15));
    // Turns the main loop until the window is closed.
    void run();
    bool isClosed() const { return closed_; }

    // Pixels per point in the window, and the native window's id (an X11 Window under X11, else 0).
    double pixelsPerPoint() const { return scale_; }
    std::uint64_t nativeWindow() const;
    // Frames painted so far (a test sees whether a change was painted).
    unsigned long paintedFrames() const { return frames_; }

private:
    DesktopWindow() = default;
    struct Impl;
    // The run loop's source: the waiting input, then a repaint when needed. It is looked at every
    // kServeInterval of real time (SDL's input does not wake the loop).
    void serve();
    void scheduleServe();
    void handle(const SDL_Event& event);
    bool needsPaint(double now) const;
    void paint(double now);
    void present();

    std::unique_ptr<Impl> impl_;
    double scale_ = 2;
    bool closed_ = false;
    bool exposed_ = true;
    unsigned long frames_ = 0;
    unsigned long long paintedGeneration_ = 0;
    double lastPaint_ = -1;
    long long paintedMinute_ = -1;
    render::Bitmap frame_;
    std::uint64_t serveTimer_ = 0;
};

}  // namespace frontend
