// How the game moves between scenes: the start-up scene's loading bar, the loading scene
// "FakeLoading" that every button-made scene change passes through, the scene switcher the
// buttons call, the in-scene loading panel, the timed transition, the back key and the guard
// for an object that outlives its scene.
//
// The three loading bars differ only in their rate, their one-time mark and what happens when
// they are full, so the filling itself lives once (BarFill). It counts in double precision
// from the engine's tick clock and treats values within a hair of a mark as reaching it, so a
// bar "full in 5 s" is full on the frame that ends the fifth second, at any frame rate.
//
// A scene name that reaches a switch comes from content or from the settings store, both
// outside input: the switcher only sends the player to scenes that exist in this build (the
// others get a short "coming soon" note), and the loading scene never strands the player on
// an endless bar when its stored target cannot be built (it falls back to its home scene).
#pragma once

#include <functional>
#include <string>

#include "platform/animation.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

// Which scenes this build can load.
struct SceneCatalog {
    // Set by the app to its content loader's scene list. Unset, the content folder is looked
    // up the way the app does by default (SPA_CONTENT_DIR, the installed copy, the source tree).
    static inline std::function<bool(const std::string&)> existsHook;
    static bool exists(const std::string& name);
};

// A bar that fills at a fixed rate (per second of game time), clamped to 0..1.
class BarFill {
public:
    static constexpr double kEpsilon = 1e-6;
    // A bar is drawn by its fill amount only as a fill image; one that content left a plain
    // image would show full from the start, so the bar is made one (its fill direction stays
    // as content set it).
    static void makeFillImage(Image* bar);
    double value() const { return value_; }
    void set(double v, Image* bar);
    // One frame's worth of filling at perSecond (the frame of owner's engine).
    void advance(const Component& owner, double perSecond, Image* bar);
    bool reached(double mark) const { return value_ >= mark - kEpsilon; }

private:
    double value_ = 0;
};

// The start-up scene: fills its bar in 5 s, asks for the app-open ad as it passes 0.8, then
// opens SceneName directly.
class LoadingScene : public Component {
    SPA_COMPONENT(LoadingScene, Component)
public:
    static constexpr double kRate = 0.2;
    static constexpr double kAppOpenMark = 0.8;
    std::string SceneName;
    Ref<Image> fillBar;
    bool oneTime = false;  // the app-open request was made
    bool single = false;   // the scene load was issued
    static void bind(ClassBuilder<LoadingScene>& b);

    void awake() override;
    void start() override;
    void update() override;
    void describeState(Json& out) const override { out["fill"] = fill_.value(); }

private:
    BarFill fill_;
};

// The loading scene: a medium banner while the bar fills (about 5.6 s), the `loading` object
// from 90 %, then the scene stored under "sceneName" once the content has called
// loadingFalse.
class fakeLoading : public Component {
    SPA_COMPONENT(fakeLoading, Component)
public:
    static constexpr double kRate = 0.18;
    static constexpr double kShownMark = 0.9;
    Ref<Image> fillBar;
    bool onTime = false;     // the 90 % step ran
    bool loadScene = false;  // the final load was issued
    bool startNext = false;  // set by loadingFalse
    Ref<GameObject> loading;
    // Where the player goes when "sceneName" names nothing this build can load.
    std::string fallbackScene;
    static void bind(ClassBuilder<fakeLoading>& b);

    void awake() override;
    void update() override;
    void loadingFalse() { startNext = true; }
    void offBB();
    void describeState(Json& out) const override { out["fill"] = fill_.value(); }

private:
    void leave();
    BarFill fill_;
    bool fellBack_ = false;
};

// A loading panel inside a scene: a medium banner while its bar fills (10 s), then it hides.
class Fillloading : public Component {
    SPA_COMPONENT(Fillloading, Component)
public:
    static constexpr double kRate = 0.1;
    static constexpr double kBannerMark = 0.85;
    Ref<GameObject> Loadingpanel;
    Ref<Image> fillBar;
    bool onTime = false;  // the 85 % step ran
    static void bind(ClassBuilder<Fillloading>& b);

    void onEnable() override;
    void update() override;
    void offBB();
    void describeState(Json& out) const override { out["fill"] = fill_.value(); }

private:
    BarFill fill_;
};

// The scene switcher behind the buttons. Every switch goes through "FakeLoading".
class ChangeScen : public Component {
    SPA_COMPONENT(ChangeScen, Component)
public:
    static constexpr double kComingSoonSeconds = 2.0;
    bool mainMenu = false;  // continue with the stored "NextScene", whatever the button says
    // Shown for a moment instead of switching to a scene this build does not have yet.
    Ref<GameObject> comingSoon;
    static void bind(ClassBuilder<ChangeScen>& b);

    void loadscene(const std::string& scenename);
    void loadsceneDirect(const std::string& scenename);
    void showAd();

    // The scene the continue button opens for a stored "NextScene" value, or "" for none.
    static std::string continueTarget(const std::string& nextScene);

private:
    void switchTo(const std::string& target);
    Sequence showComingSoon();
};

// A transition animation, then a direct load (not through the loading scene).
class Transitions : public Component {
    SPA_COMPONENT(Transitions, Component)
public:
    static inline Ref<Transitions> Instance;
    Ref<Animator> Transition;  // has a trigger "Start"
    static void bind(ClassBuilder<Transitions>& b);

    void awake() override { Instance = this; }
    void NextScene(const std::string& SceneName);

private:
    Sequence play(std::string sceneName);
};

// The device back key (escape) quits the game from any scene.
class BgSoundController : public Component {
    SPA_COMPONENT(BgSoundController, Component)
public:
    static constexpr int kBackKey = 27;
    static inline Ref<BgSoundController> instance;
    void awake() override;
    void update() override;
};

// Keeps the first instance of an object; once OnoutLoad made it persistent, UpdateDOnt shows
// it only in the scenes at list positions 4 and 5.
class Dont_Destroy : public Component {
    SPA_COMPONENT(Dont_Destroy, Component)
public:
    static inline Ref<Dont_Destroy> instance;
    static void bind(ClassBuilder<Dont_Destroy>& b);
    void awake() override;
    void OnoutLoad();
    void UpdateDOnt();
};

}  // namespace spa
