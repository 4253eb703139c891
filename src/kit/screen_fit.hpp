// Keeps a spa scene's stage in view on any screen shape. The scenes are laid out for a 16:9
// landscape screen (17.8 x 10 world units, a 1280 x 720 canvas); on a taller screen (a phone held
// upright, a 4:3 tablet) the camera shows more height instead of cutting the sides off, and the
// canvases match the screen's width instead of its height, so the whole 1280 x 720 layout fits
// and keeps its size against the world (a tool bar's scroll step, given in world units, still
// moves its icons by one icon).
//
//   { "name": "Main Camera", "components": [ { "type": "Camera", "orthographicSize": 5 },
//                                            { "type": "ScreenFit", "minWidth": 17.77, "canvases": ["Canvas"] } ] }
#pragma once

#include <vector>

#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

class ScreenFit : public Component {
    SPA_COMPONENT(ScreenFit, Component)
public:
    float minWidth = 0;                 // world units always in view across the screen; 0: off
    std::vector<Ref<Canvas>> canvases;  // matched to the screen's width on screens taller than their layout
    static void bind(ClassBuilder<ScreenFit>& b);

    void awake() override;
    void layoutAside() override { awake(); }
    void update() override;
    // The orthographic size that shows at least minWidth across a screen of this shape (never
    // less than the size the camera was given).
    static float fittedSize(float baseSize, float minWidth, Vec2 screen);
    // 0 (match width) on a screen narrower than the layout's shape, else 1 (match height).
    static float fittedMatch(Vec2 reference, Vec2 screen);

private:
    void apply();
    float baseSize_ = 5;
    Vec2 applied_{};
};

void registerScreenFit();

}  // namespace spa
