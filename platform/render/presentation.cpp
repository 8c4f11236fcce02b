#include "render/presentation.h"

#include <algorithm>
#include <cmath>

#include "sys/clock.h"

namespace render {

double clockSeconds() { return sys::toSeconds(sys::Clock::current().now().time_since_epoch()); }

namespace {

// A cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1): solve x(s) = t, answer y(s).
double bezier(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {  // bisection: monotonic in s, exact enough for pixels
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t) lo = s; else hi = s;
    }
    return coord(y1, y2, s);
}

// Whether the animation is on its way (not yet started counts, not one that has ended and holds).
bool running(const ui::AnimationRecord& r, double now) {
    const ui::LayerAnimation& a = r.animation;
    if (a.repeatsForever()) return true;
    double total = std::max(a.duration, 1e-9) * (a.autoreverses ? 2 : 1) * std::max(1.0, a.repeatCount);
    return now - r.startedAt - r.delay < total;
}

// The fraction of one pass reached, or nothing when the animation does not show now.
bool fractionAt(const ui::AnimationRecord& r, double now, double& fraction) {
    const ui::LayerAnimation& a = r.animation;
    double elapsed = now - r.startedAt - r.delay;
    if (elapsed < 0) return false;
    double d = std::max(a.duration, 1e-9);
    bool endless = a.repeatsForever();
    double cycle = d * (a.autoreverses ? 2 : 1);
    double total = cycle * std::max(1.0, a.repeatCount);
    double local;
    if (!endless && elapsed >= total) {
        // Done: the final state only shows when the animation stays and fills forwards.
        bool holds = !a.removedOnCompletion && (a.fillMode == "forwards" || a.fillMode == "both");
        if (!holds) return false;
        local = a.autoreverses ? 0 : d;
    } else {
        local = std::fmod(elapsed, cycle);
        if (a.autoreverses && local > d) local = cycle - local;
    }
    fraction = easedFraction(a.effectiveTiming(), std::clamp(local / d, 0.0, 1.0));
    return true;
}

// The value of a key-frame list at fraction f (key times spread evenly when not given).
std::vector<double> keyframeValue(const ui::LayerAnimation& a, double f) {
    const auto& vals = a.values;
    if (vals.empty()) return {};
    if (vals.size() == 1) return vals[0];
    std::vector<double> times = a.keyTimes;
    if (times.size() != vals.size()) {
        times.clear();
        for (size_t i = 0; i < vals.size(); ++i) times.push_back(double(i) / double(vals.size() - 1));
    }
    if (f <= times.front()) return vals.front();
    for (size_t i = 0; i + 1 < vals.size(); ++i) {
        if (f <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            double u = span > 0 ? (f - times[i]) / span : 1;
            std::vector<double> out(std::min(vals[i].size(), vals[i + 1].size()));
            for (size_t k = 0; k < out.size(); ++k) out[k] = vals[i][k] + (vals[i + 1][k] - vals[i][k]) * u;
            return out;
        }
    }
    return vals.back();
}

std::vector<double> basicValue(const ui::LayerAnimation& a, double f) {
    std::vector<double> out(std::min(a.from.size(), a.to.size()));
    for (size_t k = 0; k < out.size(); ++k) out[k] = a.from[k] + (a.to[k] - a.from[k]) * f;
    return out;
}

}  // namespace

double easedFraction(const std::string& timing, double t) {
    if (timing == ui::timing::kLinear) return t;
    if (timing == ui::timing::kEaseIn) return bezier(0.42, 0, 1, 1, t);
    if (timing == ui::timing::kEaseOut) return bezier(0, 0, 0.58, 1, t);
    if (timing == ui::timing::kEaseInEaseOut) return bezier(0.42, 0, 0.58, 1, t);
    return bezier(0.25, 0.1, 0.25, 1, t);
}

Presentation presentationAt(const ui::View& v, double now) {
    Presentation p{v.frame(), v.rotation(), v.alpha()};
    for (const ui::AnimationRecord& r : v.animations()) {
        const ui::LayerAnimation& a = r.animation;
        // View animations (animate()) apply their final values at once; only layer animations
        // carry the values to show on the way.
        bool viewAnimation = a.from.empty() && a.to.empty() && a.values.empty();
        if (a.kind == ui::LayerAnimation::Kind::Transition || viewAnimation) continue;
        double f;
        if (!fractionAt(r, now, f)) continue;
        std::vector<double> val =
            a.kind == ui::LayerAnimation::Kind::Keyframe ? keyframeValue(a, f) : basicValue(a, f);
        if (val.empty()) continue;
        const std::string& key = a.keyPath;
        if (key == "transform.rotation" || key == "transform.rotation.z") {
            p.rotation = val[0];
            p.turning = running(r, now);
        } else if (key == "position" && val.size() >= 2) {
            p.frame.x = val[0] - p.frame.width / 2;
            p.frame.y = val[1] - p.frame.height / 2;
        } else if (key == "position.x") {
            p.frame.x = val[0] - p.frame.width / 2;
        } else if (key == "position.y") {
            p.frame.y = val[0] - p.frame.height / 2;
        } else if (key == "opacity") {
            p.alpha = std::clamp(val[0], 0.0, 1.0);
        }
    }
    return p;
}

bool hasMovingContent(const ui::View& root, double now) {
    if (root.isHidden() || root.alpha() <= 0.001) return false;
    if (root.changesWithTime()) return true;
    for (const ui::AnimationRecord& r : root.animations()) {
        const ui::LayerAnimation& a = r.animation;
        bool viewAnimation = a.from.empty() && a.to.empty() && a.values.empty();
        if (a.kind == ui::LayerAnimation::Kind::Transition || viewAnimation) continue;
        if (a.repeatsForever()) return true;
        double total = std::max(a.duration, 1e-9) * (a.autoreverses ? 2 : 1) * std::max(1.0, a.repeatCount);
        // Until the end (and a little past it, so the final state is painted once).
        if (now < r.startedAt + r.delay + total + 0.05) return true;
    }
    for (const auto& child : root.subviews())
        if (hasMovingContent(*child, now)) return true;
    return false;
}

}  // namespace render
