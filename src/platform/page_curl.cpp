// PageCurl: moves curlAmount toward 1 while enabled (see page_curl.hpp).
#include "platform/page_curl.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine.hpp"

namespace spa {

void PageCurl::bind(ClassBuilder<PageCurl>& b) {
    b.field("curlAmount", &PageCurl::curlAmount).field("curlSpeed", &PageCurl::curlSpeed).op("resetCurl", &PageCurl::resetCurl);
}

void PageCurl::update() {
    // Content may hold anything here; a bad value curls nothing rather than spreading NaN.
    const float amount = std::isfinite(curlAmount) ? std::clamp(curlAmount, 0.0f, 1.0f) : 0.0f;
    const float speed = std::isfinite(curlSpeed) && curlSpeed > 0 ? curlSpeed : 0.0f;
    const float dt = static_cast<float>(ticksToSeconds(engine().clock().gameDelta));
    curlAmount = std::min(1.0f, amount + speed * dt);
}

void PageCurl::describeState(Json& out) const { out["curlAmount"] = curlAmount; }

}  // namespace spa
