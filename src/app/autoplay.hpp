// The autoplay: one player that plays the whole game from a fresh install to the end of the
// unlock chain with the pointer only, as a child would, and says what it cost.
//
// It knows no scene. Each time it is free to act it reads what the scene on screen offers and
// picks one gesture:
//   - an ad on top (the consent form, a full-screen ad): its button, pressed where it is drawn;
//   - a button that loads a scene not played yet (lowest scene index first: the unlock order);
//   - a tool to carry: an object that follows the pointer (a world trigger area whose
//     component answers the pointer drag, or a UI element that takes drags) with a trigger
//     area of its own, its working part; the targets are the live trigger areas its overlap
//     rules accept (a treatment tool's target name or tag) or, without rules to read, every
//     live area outside the tools. The sweep passes the working part over every target,
//     nearest first, and is repeated while the scene still changes;
//   - a thing to press (a trigger area whose component answers the press), a button that leads
//     on ("Next", "Forward" ...), any other button that is not a setting, a lock or an ad;
//   - last, a button that leaves the scene ("Home", "Back", or one that loads a scene already
//     played), only once the scene has been quiet for a while.
// A gesture that changes nothing (the scene's fingerprint: live trigger areas and their
// alpha, interactable buttons, sliders, treatment counters, the open stage) counts against its
// candidate, so the player moves on to the next one. A watchdog per scene ends the run with
// what it was stuck on.
//
// The pointer goes the same way as the driver's press/drag/release/tap: through the
// front-end's press filter (an ad on top takes the press), then the engine's pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace spa {

class GameApp;

struct AutoplayOptions {
    bool window = false;      // a window at real time, so a person can watch
    bool draw = false;        // headless: draw every frame (what a window costs, without one)
    double speed = 1;         // window: game frames per shown frame
    std::string summaryFile;  // the JSON summary goes here (empty: standard output)
    double sceneLimit = 900;  // game seconds one visit of a scene may take
    double quietLimit = 60;   // game seconds without any change before the player gives up
    bool verbose = false;     // also a line for every gesture tried
    std::string until;        // a scene: the run ends (well) once the player has left it
    // The share of gestures (0..1) that are a child's play instead of the next step: scribbles
    // anywhere, a tool carried part of the way and dropped, a tap on whatever answers taps. The
    // chain must still be played through (nothing a child does may leave a scene stuck).
    double mischief = 0;
    std::uint64_t mischiefSeed = 1;  // the mischief's random numbers (the game's --seed)
};

// Plays the chain; 0 when it finished, 1 when the player got stuck or the game quit early,
// 2 when the game could not start.
int runAutoplay(GameApp& app, const AutoplayOptions& options);

namespace autoplay {

// How much a candidate gesture is preferred (lower first) and how long the scene must have
// been quiet before it is tried.
enum class Tier : int {
    NewScene = 1,      // a button that loads a scene not played yet
    Sweep = 2,         // carry a tool over its targets
    LeadOn = 3,        // "Next", "Forward", "Continue" ... that stays in the scene
    Press = 4,         // a trigger area that answers a press
    Button = 5,        // any other button
    TapTool = 6,       // press and release a tool without moving it
    LeaveForward = 7,  // a leading-on button that leaves for a scene already played
    Leave = 8,         // "Home", "Back" or another way out
    Never = 100,       // settings, sounds, pictures, locks, ads, promotions
};

// What the player reads off a button.
struct ButtonFacts {
    std::string name;                     // the object's name
    std::vector<std::string> operations;  // its click bindings, "Class.operation"
    std::string scene;                    // a scene of the game its click loads (empty: none)
    bool sceneVisited = false;            // ... which this run has played already
    bool locked = false;                  // a lock shows on it
};

// The words of a name: "SwitchOff" -> switch, off; "Hair_bar2" -> hair, bar, 2.
std::vector<std::string> nameWords(const std::string& name);
Tier buttonTier(const ButtonFacts& b);
// Game seconds the scene must have been quiet before a candidate of this tier is tried.
double quietNeeded(Tier t);

// How often a candidate has been tried in this visit of its scene, and how many of those
// tries in a row changed nothing.
struct Tries {
    int tries = 0;
    int fruitless = 0;
};
bool mayTry(Tier t, const Tries& r);

// Where the pointer must go so that a working part that sits at `working` while the pointer
// holds the tool at `press` passes over every target: nearest target first, each point kept
// inside the screen (pixels, origin bottom-left).
std::vector<Vec2> sweepGoals(Vec2 press, Vec2 working, std::vector<Vec2> targets, Vec2 screen);
// A few targets are scrubbed: the pointer leaves each goal by `away` and comes back, `times`
// times, so a tool that counts the starts of its overlaps (a lipstick's strokes) gets many.
std::vector<Vec2> scrubGoals(const std::vector<Vec2>& goals, Vec2 away, int times);
// The pointer's position for each frame from `from` through the goals, at most maxStep pixels
// per frame, resting `dwell` frames on each goal.
std::vector<Vec2> pointerPath(Vec2 from, const std::vector<Vec2>& goals, float maxStep, int dwell);

// Ends a scene's visit that goes nowhere: too long without any change, or too long in all.
class Watchdog {
public:
    Watchdog(double sceneLimit, double quietLimit) : sceneLimit_(sceneLimit), quietLimit_(quietLimit) {}
    void enterScene(double now) { sceneStart_ = lastChange_ = now; }
    void changed(double now) { lastChange_ = now; }
    double quietFor(double now) const { return now - lastChange_; }
    // Why the visit should end, or nothing.
    std::optional<std::string> check(double now) const;

private:
    double sceneLimit_, quietLimit_;
    double sceneStart_ = 0, lastChange_ = 0;
};

}  // namespace autoplay
}  // namespace spa
