// The building blocks of a treatment tool: what every soap, shower, towel, wax and cream does
// while its working part overlaps its targets, and how it ends its stage.
//
// Every treatment tool of the spa scenes follows one template: a guard on names or tags, a
// touch (haptic pulse, touch sound, working particles), then either a counted hit (one per
// target, a counter runs down) or a rate hit (per physics step, the target fades), and once
// the stage is done a completion made of a few standard steps. The tools differ in their
// names, numbers and the order of those steps, so the steps are small functions over the
// tool's own fields (its counter, its slideval) and a tool's trigger handler reads like its
// row in the scene's table:
//
//   void onTriggerEnter(Collider& other) override {
//       using namespace treatment;
//       if (!guard(*this, byTag("FootSoapChild"), other, byTag("SoapBuble"))) return;
//       touch({.vibrate = true, .soundSlot = 30}, all1.get());
//       if (countedHit(bubblecount, slideval, 0.025f, [&] { showImage(other); }) == Hit::Finished)
//           completion.run([&] { stopSound(); openStage<FootBarControl>(1); ... });
//   }
//
// Nothing here throws or needs its objects: a missing sound manager, slider, particle
// system or controller skips that step, so a half-built scene still plays. The three a spa
// scene must have (its stage controller, the progress slider, the sound manager) are also
// reported, once per kind for the run of the game (a scene that lacks one lacks it every
// frame). treatment_tool.hpp builds a tool class out of these blocks and its own values.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "kit/stages.hpp"
#include "platform/particles.hpp"
#include "platform/physics.hpp"
#include "platform/time.hpp"
#include "platform/ui.hpp"

namespace spa {
class SoundManager;
}

namespace spa::treatment {

// ---- the objects a spa scene must have -------------------------------------------------------

// Reports, once per kind of object for the run, that the scene lacks it; who (may be null) is
// the component that wanted it.
void warnMissing(std::string_view what, std::string_view consequence, const Component* who = nullptr);
// Forgets what was reported (tests; a scene reloaded reports again).
void forgetMissing();
// The scene's sound manager (the given one first) and progress slider, reported when absent.
SoundManager* soundManager(const Component* who = nullptr, SoundManager* own = nullptr);
ToolSlider* slider(const Component* who = nullptr);

// ---- 1. guard ------------------------------------------------------------------------------

// How a tool's working part or a target is recognised: by its exact name or its exact tag.
struct Key {
    enum class By { Name, Tag };
    By by = By::Name;
    std::string_view text;
    bool matches(const GameObject& o) const { return by == By::Name ? o.name() == text : o.tag() == text; }
};
constexpr Key byName(std::string_view n) { return {Key::By::Name, n}; }
constexpr Key byTag(std::string_view t) { return {Key::By::Tag, t}; }

// The overlap counts only between the tool's own working object and one of its targets.
inline bool guard(const Component& self, Key own, const Collider& other, Key target) {
    return own.matches(self.gameObject()) && target.matches(other.gameObject());
}

// ---- 2. touch ------------------------------------------------------------------------------

struct Touch {
    bool vibrate = true;
    int soundSlot = -1;  // played only while the sound source is idle; -1: none
};
// Haptic pulse, touch sound, and the working particles started if they are not playing.
void touch(const Touch& t, ParticleSystem* working = nullptr);
// True the first time (for tools that play their working effect once on their first touch).
inline bool firstTime(bool& flag) { return std::exchange(flag, false); }
void startIfIdle(ParticleSystem* p);

// ---- progress ------------------------------------------------------------------------------

// Adds to the tool's own progress and shows the shared slider at that value.
void addProgress(float& slideval, float add, const Component* who = nullptr);
// The shared slider's value (the tool's own value when the scene has no slider).
float sliderValue(float slideval);

// ---- 3. and 4. hits --------------------------------------------------------------------------

enum class Hit {
    Ignored,   // the counter had run out: nothing changed
    Counted,
    Finished,  // this hit finished the stage: run the completion
};

// A counted tool: unless the counter is already below 0, show the progress, change the target,
// count down; the hit that takes the counter from 1 to 0 finishes the stage.
template <class Change> Hit countedHit(int& counter, float& slideval, float step, Change&& changeTarget) {
    if (counter < 0) return Hit::Ignored;
    addProgress(slideval, step);
    std::forward<Change>(changeTarget)();
    --counter;
    return counter == 0 ? Hit::Finished : Hit::Counted;
}

// Anything the game fades: a UI image or a world sprite (a colour with alpha on an object).
template <class G>
concept Tinted = requires(G& g) {
    { g.color } -> std::convertible_to<Color>;
    { g.gameObject() } -> std::same_as<GameObject&>;
};

// Alpha change by perSecond x the frame time: with the colour kept, or set back to white.
template <Tinted G> void fade(G& g, float perSecond) { g.color.a += perSecond * Time::deltaTime(); }
template <Tinted G> void fadeWhite(G& g, float perSecond) {
    g.color = Color{1, 1, 1, g.color.a + perSecond * Time::deltaTime()};
}

// The same change for several images at once (the dirt layers a shower rinses); null entries
// are skipped.
template <Tinted G> void fadeWhite(std::initializer_list<G*> images, float perSecond) {
    for (G* g : images)
        if (g) fadeWhite(*g, perSecond);
}

// A rate tool, once per physics step of the overlap: a target already faded to nothing is
// switched off (so it goes one step after reaching 0, not in the same one); the target fades
// by fadeRate and the progress grows by progressRate, both per second; the stage is done when
// the slider is full.
template <Tinted G> Hit rateHit(G& target, float fadeRate, float progressRate, float& slideval) {
    if (target.color.a <= 0) target.gameObject().setActive(false);
    fade(target, -fadeRate);
    addProgress(slideval, progressRate * Time::deltaTime());
    return sliderValue(slideval) >= 1 ? Hit::Finished : Hit::Counted;
}

// ---- 5. completion ---------------------------------------------------------------------------

// Runs a tool's completion once. A tool that destroys itself still hears the rest of the
// frame's overlaps (destruction waits for the end of the frame), so a rate tool whose slider
// stays full would otherwise open the next stage twice.
class Completion {
public:
    template <class Steps> bool run(Steps&& steps) {
        if (done_) return false;
        done_ = true;
        std::forward<Steps>(steps)();
        return true;
    }
    bool done() const { return done_; }

private:
    bool done_ = false;
};

void stopSound(const Component* who = nullptr);
void playSound(int slot, const Component* who = nullptr);
void playSoundIfIdle(int slot, const Component* who = nullptr);
void swapParticles(ParticleSystem* working, ParticleSystem* finishing);
// The tool's icon in the tool bar goes to alpha 0.7, its colour kept.
template <Tinted G> void dimIcon(G* icon) {
    if (icon) icon->color.a = 0.7f;
}
void activate(GameObject* o);
void deactivate(GameObject* o);
void destroy(GameObject* o);
// Eyes closed: the closed-eye object shown, the open one hidden; eyes open the other way.
void eyesClosed(GameObject* open, GameObject* closed);
void eyesOpen(GameObject* open, GameObject* closed);
// Enables the trigger area of children 0 to n - 1 of parent, so the next tool finds the spots
// this one laid; returns how many it enabled (fewer when the parent has fewer children).
int enableColliders(GameObject* parent, int n);

// Opens the next stage on the scene's controller.
template <class Controller> void openStage(int next, const Component* who = nullptr) {
    if (Controller* c = Controller::Instance.get())
        c->FacialContol(next);
    else
        warnMissing(Controller::staticClassName(), "the next stage does not open", who);
}
// ... and slides the tool bar back as a finished tool does in that scene.
template <class Controller> void openStageAndSlideBar(int next, const Component* who = nullptr) {
    if (Controller* c = Controller::Instance.get()) {
        c->FacialContol(next);
        c->toolBarAfterStage();
    } else {
        warnMissing(Controller::staticClassName(), "the next stage does not open", who);
    }
}

}  // namespace spa::treatment
