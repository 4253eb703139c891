// Easing curves for the tweens.
//
// The usual Penner family (sine, quad, cubic, quart, quint, expo, circ, back, elastic,
// bounce, in / out / in-out) plus the soft "spring" overshoot that hash-configured tweens
// offer. Every curve maps [0,1] onto a value that starts at exactly 0 and ends at exactly 1:
// the tweens snap to their targets on the last frame, and a curve that stops at 0.999
// (out-expo's textbook form) would leave a panel a hair short of its place. Back curves use
// the standard overshoot 1.70158 (out-back peaks at about 1.1 a little before t = 0.6).
//
// Two name tables: content enums use the short names ("OutBack"), hash tweens the
// "easeOutBack" / "linear" / "spring" spelling their call sites are written in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spa {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Spring,
};

constexpr float kBackOvershoot = 1.70158f;

// The eased progress for t in [0,1] (t is clamped): 0 at t <= 0 and exactly 1 at t >= 1.
// Back, elastic and spring curves leave [0,1] in between.
float ease(Ease e, float t);

// A punch: a decaying oscillation around 0 that is 0 at both ends. It swings out towards +1
// first, then `vibrato` half-swings in all, shrinking linearly; the swings back past the rest
// value are scaled by `elasticity` (0: never goes past the rest value, 1: as far as outwards).
float punchCurve(float t, int vibrato = 10, float elasticity = 1.0f);

// Content names ("Linear", "InSine", ... "Spring") with their enum values.
const std::vector<std::pair<std::string, int>>& easeNames();
std::string_view easeName(Ease e);
// Parses a hash-tween ease name: "linear", "spring", "easeOutBack"...; the short content
// names are accepted too. Case is ignored. Empty when the name is unknown.
std::optional<Ease> easeFromName(std::string_view name);
// The hash-tween spelling of a curve ("easeOutExpo", "linear", "spring").
std::string hashEaseName(Ease e);

}  // namespace spa
