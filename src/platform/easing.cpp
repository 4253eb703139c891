// The easing curves, computed in double and handed back as float. The end points are
// answered before any formula runs, so every curve ends on exactly 0 and 1 whatever its
// formula's rounding (in-back's 2.70158 - 1.70158 is not 1 in float).
#include "platform/easing.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace spa {

namespace {

constexpr double kPiD = 3.14159265358979323846;

// Four parabolas of equal steepness, each reaching 1 where it meets the next. n1 is d1 squared, so
// the first gets to 7.5625 / 7.5625 = 1 at t = 1 / 2.75. The later ones are shifted to their own
// middle and lifted: the second is 0.75 at its middle and 0.25 higher at its edges.
double outBounce(double t) {
    constexpr double n1 = 7.5625, d1 = 2.75;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5 / d1;
        return n1 * t * t + 0.75;
    }
    if (t < 2.5 / d1) {
        t -= 2.25 / d1;
        return n1 * t * t + 0.9375;
    }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

// The bare formulas, for t strictly between 0 and 1, which ease() ensures. They do not hold beyond
// that: OutExpo gives about 0.99902 at t = 1, and InCirc takes the root of a negative number past
// it.
double curve(Ease e, double t) {
    const double c1 = kBackOvershoot;
    const double c2 = c1 * 1.525;
    const double c3 = c1 + 1;
    // With a sine argument that grows by 10 * t, c4 makes one full wobble last 0.3 of the run; c5,
    // used with 20 * t, makes it 0.225.
    const double c4 = 2 * kPiD / 3;
    const double c5 = 2 * kPiD / 4.5;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPiD / 2);
        case Ease::OutSine: return std::sin(t * kPiD / 2);
        case Ease::InOutSine: return -(std::cos(kPiD * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3);
        case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Ease::InQuart: return std::pow(t, 4);
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4);
        case Ease::InOutQuart: return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
        case Ease::InQuint: return std::pow(t, 5);
        case Ease::OutQuint: return 1 - std::pow(1 - t, 5);
        case Ease::InOutQuint: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
        case Ease::InExpo: return std::pow(2, 10 * t - 10);
        case Ease::OutExpo: return 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                           : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
        case Ease::InOutBack:
            return t < 0.5 ? (std::pow(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                           : (std::pow(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InElastic: return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * c4);
        case Ease::OutElastic: return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * c4) + 1;
        case Ease::InOutElastic:
            return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c5)) / 2
                           : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c5)) / 2 + 1;
        // Bouncing in is bouncing out played backwards and upside down. InOutBounce joins the two
        // at half size: t = 0.25 gives (1 - outBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
        case Ease::Spring:
            // Overshoots softly, wobbles and settles; the (1 - t) factors make it land on 1.
            return (std::sin(t * kPiD * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
    }
    // Reached only by a value outside the enumerators, which then behaves as linear.
    return t;
}

// The size check keeps b[i] in range. The casts are needed because std::tolower is undefined for a
// negative char other than EOF.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

float ease(Ease e, float t) {
    if (!(t > 0)) return 0.0f;  // NaN lands here too
    if (t >= 1) return 1.0f;
    return static_cast<float>(curve(e, static_cast<double>(t)));
}

// The sine makes `swings` half-waves over the run and (1 - t) shrinks them. With vibrato 2 and
// elasticity 0.5, t = 0.25 gives 0.75 * 1 = 0.75, and t = 0.75 gives 0.25 * -1 * 0.5 = -0.125.
float punchCurve(float t, int vibrato, float elasticity) {
    if (!(t > 0) || t >= 1) return 0.0f;
    // Zero or a negative vibrato still makes one outward swing.
    const double swings = std::max(1, vibrato);
    // Finiteness is tested first because std::clamp hands a NaN back, and it would spread into the
    // result.
    const double back = std::isfinite(elasticity) ? std::clamp(static_cast<double>(elasticity), 0.0, 1.0) : 1.0;
    double w = std::sin(kPiD * swings * t);
    if (w < 0) w *= back;
    return static_cast<float>((1.0 - t) * w);
}

// A name's position in the list is its enum value, so the list must keep the exact order of Ease:
// a curve added to one goes to the same place in the other. The table is built once, on the first
// call.
const std::vector<std::pair<std::string, int>>& easeNames() {
    static const std::vector<std::pair<std::string, int>> names = [] {
        const char* list[] = {"Linear",    "InSine",    "OutSine",    "InOutSine",    "InQuad",    "OutQuad",
                              "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",   "OutQuart",
                              "InOutQuart", "InQuint",  "OutQuint",   "InOutQuint",   "InExpo",    "OutExpo",
                              "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc",    "InBack",    "OutBack",
                              "InOutBack", "InElastic", "OutElastic", "InOutElastic", "InBounce",  "OutBounce",
                              "InOutBounce", "Spring"};
        std::vector<std::pair<std::string, int>> out;
        int i = 0;
        for (const char* n : list) out.emplace_back(n, i++);
        return out;
    }();
    return names;
}

// The view points into the static table, so it stays valid for the caller. A value past the table
// reads as "Linear", matching the fallback in curve().
std::string_view easeName(Ease e) {
    const auto& names = easeNames();
    const auto i = static_cast<std::size_t>(e);
    return i < names.size() ? std::string_view(names[i].first) : std::string_view("Linear");
}

std::string hashEaseName(Ease e) {
    if (e == Ease::Linear) return "linear";
    if (e == Ease::Spring) return "spring";
    return "ease" + std::string(easeName(e));
}

// Compares against both spellings of each curve, so "OutBack" and "EASEOUTBACK" both give
// Ease::OutBack. "easeLinear" gives nothing, since hashEaseName() puts no prefix on that curve.
std::optional<Ease> easeFromName(std::string_view name) {
    for (const auto& [n, v] : easeNames()) {
        const Ease e = static_cast<Ease>(v);
        if (equalsNoCase(name, n) || equalsNoCase(name, hashEaseName(e))) return e;
    }
    return std::nullopt;
}

}  // namespace spa
