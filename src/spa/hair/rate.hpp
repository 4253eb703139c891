// The towel's and the brush's per-step work on a world picture (see towel.hpp, brush.hpp).
#pragma once

#include "kit/treatment.hpp"
#include "platform/sprite_renderer.hpp"

namespace spa {

// A picture already faded to nothing goes; it fades by fadeRate, the tool's progress grows by
// progressRate (both per second); Finished while the slider is full. A target with nothing to
// fade still fills the slider.
inline treatment::Hit fadeAndFill(GameObject& target, float fadeRate, float progressRate, float& slideval,
                                  const Component* who) {
    if (auto* picture = target.getComponent<SpriteRenderer>()) return treatment::rateHit(*picture, fadeRate, progressRate, slideval);
    treatment::addProgress(slideval, progressRate * Time::deltaTime(), who);
    return treatment::sliderValue(slideval) >= 1 ? treatment::Hit::Finished : treatment::Hit::Counted;
}

}  // namespace spa
