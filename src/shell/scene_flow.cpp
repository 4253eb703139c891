// Start-up, the loading scene, the scene switcher and the small scene-flow helpers (see
// scene_flow.hpp for the shape).
#include "shell/scene_flow.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "platform/renderer.hpp"
#include "platform/scene_loader.hpp"
#include "shell/keys.hpp"
#include "shell/persistent.hpp"

namespace spa {

namespace {

void showMediumBanner() {
    // Without an ad object the banner calls do nothing, and the loading bars run on regardless.
    if (Handler* h = Ads::facade()) h->ShowMediumBanner(AdPosition::Center);
}

void hideMediumBanner() {
    if (Handler* h = Ads::facade()) h->HideMediumBannerEvent();
}

}  // namespace

// ---- SceneCatalog --------------------------------------------------------------------------

bool SceneCatalog::exists(const std::string& name) {
    // Checked first, so neither the hook nor the folder search is asked about a malformed name.
    if (!SceneLoader::validSceneName(name)) return false;
    if (existsHook) return existsHook(name);
    const std::filesystem::path content = findContentDir(std::filesystem::path("/proc/self/exe"));
    if (content.empty()) return false;
    // The folder is read again on each call when no hook is set; nothing is cached here.
    const auto names = SceneLoader(content).sceneNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- BarFill -------------------------------------------------------------------------------

void BarFill::makeFillImage(Image* bar) {
    if (bar && bar->type != ImageType::Filled) bar->type = ImageType::Filled;
}

void BarFill::set(double v, Image* bar) {
    // The value is kept even when there is no image, so a missing bar changes the picture but not
    // the timing.
    value_ = std::clamp(v, 0.0, 1.0);
    if (bar) bar->setFillAmount(static_cast<float>(value_));
}

void BarFill::advance(const Component& owner, double perSecond, Image* bar) {
    double next = value_ + perSecond * ticksToSeconds(owner.engine().clock().gameDelta);
    // Many small additions can end a hair below 1, so a sum within kEpsilon of full is stored as
    // exactly 1.
    if (next > 1.0 - kEpsilon) next = 1.0;
    set(next, bar);
}

// ---- LoadingScene --------------------------------------------------------------------------

void LoadingScene::bind(ClassBuilder<LoadingScene>& b) {
    b.field("SceneName", &LoadingScene::SceneName).naming(Names::Scene).field("fillBar", &LoadingScene::fillBar);
    b.field("oneTime", &LoadingScene::oneTime).field("single", &LoadingScene::single);
}

void LoadingScene::awake() {
    BarFill::makeFillImage(fillBar.get());
    fill_.set(0, fillBar.get());
    prewarmScene(SceneName);  // its pictures are made while the bar fills
}

void LoadingScene::start() {
    // Both flags are bound fields that content may have saved as true, which would skip the ad
    // request or the scene load.
    oneTime = false;
    single = false;
}

void LoadingScene::update() {
    // Tested before filling, so the load goes out on the update after the one that filled the bar.
    // single keeps later updates from issuing it again.
    if (fill_.reached(1.0)) {
        if (!single) {
            engine().loadScene(SceneName);
            single = true;
        }
        return;
    }
    fill_.advance(*this, kRate, fillBar.get());
    // At 0.2 per second the mark is passed after 4 s. Testing after the fill means a long frame
    // that jumps from 0.7 to 1 still makes the request.
    if (fill_.reached(kAppOpenMark) && !oneTime) {
        Ads::appOpen();  // one request per start, made whether or not the ad object exists
        oneTime = true;
    }
}

// ---- fakeLoading ---------------------------------------------------------------------------

void fakeLoading::bind(ClassBuilder<fakeLoading>& b) {
    b.field("fillBar", &fakeLoading::fillBar).field("onTime", &fakeLoading::onTime);
    b.field("loadScene", &fakeLoading::loadScene).field("startNext", &fakeLoading::startNext);
    b.field("loading", &fakeLoading::loading).field("fallbackScene", &fakeLoading::fallbackScene).naming(Names::Scene);
    b.op("loadingFalse", &fakeLoading::loadingFalse).op("offBB", &fakeLoading::offBB);
}

void fakeLoading::awake() {
    showMediumBanner();
    BarFill::makeFillImage(fillBar.get());
    fill_.set(0, fillBar.get());
    onTime = false;
    // ChangeScen::switchTo() stores this name before it opens the loading scene.
    prewarmScene(Prefs::getString(Keys::SceneName));  // its pictures are made while the bar fills
}

void fakeLoading::offBB() { hideMediumBanner(); }

void fakeLoading::update() {
    if (loadScene) {
        // Still here a frame after the load was issued: the scene could not be built (the
        // engine has said why). Go home once rather than leave the child on a full bar.
        if (!fellBack_) {
            fellBack_ = true;
            spdlog::warn("the loading screen could not open '{}'; going to '{}' instead",
                         Prefs::getString(Keys::SceneName), fallbackScene);
            // The loading scene is refused as its own fallback, since it would only load itself
            // again.
            if (!fallbackScene.empty() && fallbackScene != kLoadingSceneName) engine().loadScene(fallbackScene);
        }
        return;
    }
    fill_.advance(*this, kRate, fillBar.get());
    // At 0.18 per second this step comes at 5 s and the full bar at about 5.6 s, so the banner is
    // gone before the scene changes.
    if (fill_.reached(kShownMark) && !onTime) {
        offBB();
        if (loading) loading->setActive(true);
        onTime = true;
    }
    // The full bar and loadingFalse() may come in either order; the later of the two triggers the
    // departure.
    if (startNext && fill_.reached(1.0) && !loadScene) leave();
}

void fakeLoading::leave() {
    if (loading) loading->setActive(false);
    std::string target = Prefs::getString(Keys::SceneName);
    // A stored name equal to the loading scene exists but would lead straight back here, so it is
    // treated like one that cannot be opened.
    if (target == kLoadingSceneName || !SceneCatalog::exists(target)) {
        spdlog::warn("the loading screen was sent to '{}', which this build cannot open; going to '{}' instead", target,
                     fallbackScene);
        // Marks the fallback as used, so update() does not issue it a second time if this
        // component is still alive next frame.
        fellBack_ = true;
        target = fallbackScene;
    }
    // Set even when nothing can be loaded: it sends later updates into their early return, so
    // leave() runs once.
    loadScene = true;
    if (!target.empty() && target != kLoadingSceneName) engine().loadScene(target);
}

// ---- Fillloading ---------------------------------------------------------------------------

void Fillloading::bind(ClassBuilder<Fillloading>& b) {
    b.field("Loadingpanel", &Fillloading::Loadingpanel).field("fillBar", &Fillloading::fillBar);
    b.field("onTime", &Fillloading::onTime).op("offBB", &Fillloading::offBB);
}

void Fillloading::onEnable() {
    showMediumBanner();
    BarFill::makeFillImage(fillBar.get());
    // The fill is not reset here; update() empties it when the bar is full, which readies the
    // panel for its next showing.
    onTime = false;
}

void Fillloading::offBB() { hideMediumBanner(); }

void Fillloading::update() {
    fill_.advance(*this, kRate, fillBar.get());
    // At 0.1 per second the banner goes at 8.5 s, and the panel closes at 10 s.
    if (fill_.reached(kBannerMark) && !onTime) {
        offBB();
        onTime = true;
    }
    if (fill_.reached(1.0)) {
        fill_.set(0, fillBar.get());
        if (Loadingpanel) Loadingpanel->setActive(false);
    }
}

// ---- ChangeScen ----------------------------------------------------------------------------

void ChangeScen::bind(ClassBuilder<ChangeScen>& b) {
    b.field("mainMenu", &ChangeScen::mainMenu).field("comingSoon", &ChangeScen::comingSoon);
    b.op("loadscene", &ChangeScen::loadscene).naming(Names::Scene)
        .op("loadsceneDirect", &ChangeScen::loadsceneDirect).naming(Names::Scene);
    b.op("showAd", &ChangeScen::showAd);
}

std::string ChangeScen::continueTarget(const std::string& nextScene) {
    // Each stored mode scene continues into itself; anything else (the empty default, an
    // unknown name) means there is nothing to continue yet.
    return modeByScene(nextScene) ? nextScene : std::string();
}

void ChangeScen::loadscene(const std::string& scenename) {
    if (!mainMenu) {
        switchTo(scenename);
        return;
    }
    // In main menu mode the button's own scene name is ignored. With nothing to continue the tap
    // does nothing here, and MenuHint::ContinueTapped() gives the answer.
    const std::string target = continueTarget(Prefs::getString(Keys::NextScene));
    if (!target.empty()) switchTo(target);
}

void ChangeScen::loadsceneDirect(const std::string& scenename) { switchTo(scenename); }

// Only leaves a note in the settings; MainSelection::start() acts on it the next time the menu
// starts.
void ChangeScen::showAd() { Prefs::setInt(Keys::ShowMyAd, Keys::AdPending); }

void ChangeScen::switchTo(const std::string& target) {
    // A malformed name is a content mistake, so it is only logged. A proper name that this build
    // lacks gets the visible note below.
    if (!SceneLoader::validSceneName(target)) {
        spdlog::warn("button on '{}' asks for a scene called '{}', which cannot be a scene name", gameObject().path(),
                     target);
        return;
    }
    if (!SceneCatalog::exists(target)) {
        spdlog::info("'{}' is not in this build yet: showing \"coming soon\"", target);
        // Ends the timer of an earlier note. Otherwise a second tap 1.5 s after the first would
        // lose its note after 0.5 s instead of 2 s.
        stopAllSequences();
        startSequence(showComingSoon());
        return;
    }
    // Must be stored before the load: fakeLoading reads it in awake() to prewarm the pictures and
    // again in leave() to choose the scene.
    Prefs::setString(Keys::SceneName, target);
    engine().loadScene(std::string(kLoadingSceneName));
}

Sequence ChangeScen::showComingSoon() {
    if (comingSoon) comingSoon->setActive(true);
    co_await seconds(kComingSoonSeconds);
    if (comingSoon) comingSoon->setActive(false);
}

// ---- Transitions ---------------------------------------------------------------------------

void Transitions::bind(ClassBuilder<Transitions>& b) {
    b.field("Transition", &Transitions::Transition).op("NextScene", &Transitions::NextScene);
}

void Transitions::NextScene(const std::string& SceneName) { startSequence(play(SceneName)); }

// The name is taken by value because the sequence outlives the NextScene() call; a reference could
// dangle by the time the wait ends.
Sequence Transitions::play(std::string sceneName) {
    if (Transition) Transition->setTrigger("Start");
    // The wait is a fixed second, not tied to the animation's length, and the load follows even
    // when no Transition is set.
    co_await seconds(1);
    engine().loadScene(sceneName);
}

// ---- BgSoundController ---------------------------------------------------------------------

void BgSoundController::awake() { keepFirstInstance(instance, *this, true); }

void BgSoundController::update() {
    // A losing copy can still be updated before its deferred destruction, so only the kept
    // instance answers the key.
    if (isKept(instance, *this) && engine().keyHeld(kBackKey)) Application::quit(0);
}

// ---- Dont_Destroy --------------------------------------------------------------------------

void Dont_Destroy::bind(ClassBuilder<Dont_Destroy>& b) {
    b.op("OnoutLoad", &Dont_Destroy::OnoutLoad).op("UpdateDOnt", &Dont_Destroy::UpdateDOnt);
}

// Not persistent yet: until OnoutLoad() is called the object goes with its scene, and the next
// scene's copy becomes the kept one.
void Dont_Destroy::awake() { keepFirstInstance(instance, *this, false); }

void Dont_Destroy::OnoutLoad() { engine().dontDestroyOnLoad(gameObject()); }

void Dont_Destroy::UpdateDOnt() {
    const int index = engine().activeSceneIndex();
    // Works both ways: index 3 hides the object and index 4 shows it. The index is read once per
    // call, so a scene change needs another call.
    gameObject().setActive(index == 4 || index == 5);
}

}  // namespace spa
