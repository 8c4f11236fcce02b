/*
 * Plain value types for layout and drawing: points, sizes, rectangles with half-open containment
 * and overlap tests, insets, RGBA colours, fonts and text alignment. Each compares field by field
 * through a defaulted ==.
 */
#pragma once
#include <algorithm>
#include <string>

namespace ui {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    // Half-open: {0, 0, 10, 10} contains (0, 0) but not (10, 5), and a zero-width rectangle
    // contains nothing.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};
// Whether two rectangles share some area, and the area they share (empty when none).
inline bool overlaps(const Rect& a, const Rect& b) {
    // Strict comparisons, so rectangles that only touch along an edge, such as {0, 0, 10, 10} and
    // {10, 0, 5, 5}, do not overlap.
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}
inline Rect intersection(const Rect& a, const Rect& b) {
    double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    // Each side is clamped at zero, but the origin is still the larger of the origins: {0, 0, 10,
    // 10} and {20, 0, 5, 5} give {20, 0, 0, 5}.
    return {x, y, std::max(0.0, right - x), std::max(0.0, bottom - y)};
}

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// Components 0..1; a = alpha. clear() has alpha 0.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    // Divides by 255.0 in double: (255, 128, 0) gives (1, about 0.502, 0).
    static Color rgb255(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color orange() { return {1, 0.5, 0, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2 / 3.0, 2 / 3.0, 2 / 3.0, 1}; }
    static Color darkGray() { return {1 / 3.0, 1 / 3.0, 1 / 3.0, 1}; }
    // Only alpha counts: any zero or negative alpha is clear, whatever r, g and b are.
    bool isClear() const { return a <= 0; }
    bool operator==(const Color&) const = default;
    std::string describe() const;
};

struct Font {
    double size = 17;
    bool bold = false;
    static Font system(double s) { return {s, false}; }
    static Font boldSystem(double s) { return {s, true}; }
    bool operator==(const Font&) const = default;
};

enum class TextAlignment { Left, Center, Right };

}  // namespace ui
