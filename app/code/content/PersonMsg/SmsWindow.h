#pragma once
// The text-message window shared by the three screens that ask the server to send a text message
// (password recovery, registration, withdrawal-password recovery): while it is closed, each of
// them refuses with kSmsWindowClosedText. One request closes it for all three for 60 seconds.
//
// The window is closed before the request goes out, so a second tap while the request is still
// waiting is refused; the one-shot timer that reopens it starts when the reply or the failure has
// arrived, so the window stays closed for 60 seconds after it. The timer sets the flag (it does
// not invert it): no sequence of requests can leave the window inverted.
#include <memory>

#include "sys/clock.h"
#include "sys/runloop.h"

// 1: a text message may be requested now; 0: one was requested less than 60 seconds ago.
// Set to 1 at launch. Touched on the main thread only.
extern unsigned char isTimer;

namespace sms {

inline constexpr double kWindowSeconds = 60.0;
inline constexpr const char* kSmsWindowClosedText = "60秒内只能发送一次短信";

inline bool windowOpen() { return isTimer != 0; }

// Before the request: closes the window.
inline void closeWindow() { isTimer = 0; }

// After the reply or the failure: starts the screen's one-shot timer on the main run loop, which
// calls the screen's timerFired() 60 seconds later. The timer holds the screen until then, so the
// window reopens even when the user has left that screen.
template <class Screen>
void reopenLater(const std::weak_ptr<Screen>& screen) {
    sys::RunLoop::main().addTimer(sys::seconds(kWindowSeconds), [held = screen.lock()] {
        if (held) held->timerFired();
    });
}

// What each screen's timerFired() does.
inline void reopenWindow() { isTimer = 1; }

}  // namespace sms
