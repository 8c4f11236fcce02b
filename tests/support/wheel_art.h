#pragma once
// The lucky wheel's picture as the artwork generator draws it: one face colour per prize, so a
// test can tell from the pixels which prize a sector holds.
#include <cmath>
#include <optional>

#include "ui/geometry.h"

namespace wheelart {

struct Prize {
    long long points;
    ui::Color face;
};

inline const Prize kPrizes[] = {
    {10, ui::Color::rgb255(0xff, 0xf7, 0xd9)},  {20, ui::Color::rgb255(0xbf, 0x80, 0xe6)},
    {50, ui::Color::rgb255(0x59, 0xb3, 0xf2)},  {100, ui::Color::rgb255(0x8c, 0xcc, 0x4d)},
    {500, ui::Color::rgb255(0xf2, 0x59, 0x59)}, {1000, ui::Color::rgb255(0xff, 0x8c, 0x1a)},
    {2000, ui::Color::rgb255(0xff, 0xd1, 0x1a)},
};

// The prize whose face colour `c` is (within a small tolerance), if any.
inline std::optional<long long> prizeOfColour(ui::Color c) {
    for (const Prize& p : kPrizes) {
        if (std::abs(p.face.r - c.r) < 0.06 && std::abs(p.face.g - c.g) < 0.06 && std::abs(p.face.b - c.b) < 0.06)
            return p.points;
    }
    return std::nullopt;
}

}  // namespace wheelart
