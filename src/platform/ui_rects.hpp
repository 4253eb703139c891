// What the scene's UI shows where: the screen rectangles of its visible titles, buttons,
// bars and pictures, for anything that must stay clear of them (the simulated banners find
// their space from these, and tests check that nothing covers them).
//
// Every active graphic of the draw list that can be seen (alpha above a trace) counts, cut to
// the masks above it and to the screen, except backdrops: a picture that takes no presses and
// covers a third of the screen or more (backgrounds, shades), or anything over nine tenths of
// it, is what a banner sits on, not what it covers. Text counts by the box its letters take (measured in the game's font when a measure
// is given), not by its whole rect, so a wide title box does not fence off empty space.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace spa {

class Engine;

struct UiScreenRect {
    std::string path;  // the graphic's object
    std::string kind;  // "text", "image" or "raw image"
    float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin top-left, y down
};

// (text, pixels high, wrap width in pixels, horizontal align 0/1/2) -> the size it takes.
using MeasureText = std::function<std::optional<Vec2>(const std::string&, int, int, int)>;

std::vector<UiScreenRect> visibleUiRects(const Engine& e, const MeasureText& measure = {});

// The world things a player presses or carries, as screen rectangles (kind "world"): every
// enabled trigger area that receives the pointer on an active object with a component that
// answers a press or a drag (a tool, a switch), by its area's bounding box through the main
// camera, cut to the screen. A banner over one would take the press meant for it.
std::vector<UiScreenRect> pressableWorldRects(const Engine& e);

}  // namespace spa
