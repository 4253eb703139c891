// The page-curl effect on bandages and plasters: the corner of a plaster curls up as the
// child peels it. The game only switches the effect on (enabled) and reads how far it has
// curled; drawing the curl is the renderer's job. Curling runs on scaled game time.
#pragma once

#include "platform/object.hpp"
#include "platform/reflection.hpp"

namespace spa {

class PageCurl : public Component {
    SPA_COMPONENT(PageCurl, Component)
public:
    float curlAmount = 0;  // 0 flat .. 1 fully curled
    float curlSpeed = 1;   // curl per second while enabled

    static void bind(ClassBuilder<PageCurl>& b);
    void resetCurl() { curlAmount = 0; }
    void update() override;
    void describeState(Json& out) const override;
};

}  // namespace spa
