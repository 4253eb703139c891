// What the shell's tests share: an engine with every component class registered, a scene
// provider that records what the game asked to load, helpers to build objects the way a
// scene file does (fields first, then the object goes live), and test doubles for the ad
// facade and the pause-panel interstitial object.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_facade.hpp"
#include "app/game_app.hpp"
#include "platform/application.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "shell/capture.hpp"
#include "shell/game_manager.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound.hpp"

namespace spa::test {

// Records every facade call by name; the rewarded calls keep their delegates so a test can
// pay out (or not).
class RecordingHandler : public Handler {
    SPA_COMPONENT(RecordingHandler, Handler)
public:
    std::vector<std::string> calls;
    std::vector<RewardUserDelegate> rewards;
    bool ready = false;

    int count(const std::string& name) const {
        int n = 0;
        for (auto& c : calls) n += c == name;
        return n;
    }
    bool IsInterstitialAdReady() override { return note("IsInterstitialAdReady"), ready; }
    void ShowInterstitialAd() override { note("ShowInterstitialAd"); }
    void LoadInterstitialAd() override { note("LoadInterstitialAd"); }
    bool IsSmallFirstBannerReady() override { return note("IsSmallFirstBannerReady"), ready; }
    void Load_SmallBanner1() override { note("Load_SmallBanner1"); }
    void Show_SmallBanner1() override { note("Show_SmallBanner1"); }
    void Hide_SmallBanner1Event() override { note("Hide_SmallBanner1Event"); }
    bool IsSecondBannerReady() override { return note("IsSecondBannerReady"), ready; }
    void Load_SmallBanner2() override { note("Load_SmallBanner2"); }
    void Show_SmallBanner2() override { note("Show_SmallBanner2"); }
    void Hide_SmallBanner2Event() override { note("Hide_SmallBanner2Event"); }
    bool IsMediumBannerReady() override { return note("IsMediumBannerReady"), ready; }
    void LoadMediumBanner() override { note("LoadMediumBanner"); }
    void ShowMediumBanner(AdPosition pos) override {
        note(pos == AdPosition::Center ? "ShowMediumBanner(Center)" : "ShowMediumBanner(other)");
    }
    void HideMediumBannerEvent() override { note("HideMediumBannerEvent"); }
    bool IsRewardedAdReady() override { return note("IsRewardedAdReady"), ready; }
    void LoadRewardedVideo() override { note("LoadRewardedVideo"); }
    void ShowRewardedVideo(RewardUserDelegate d) override {
        note("ShowRewardedVideo");
        rewards.push_back(std::move(d));
    }
    void LoadRewardedInterstitial() override { note("LoadRewardedInterstitial"); }
    void ShowRewardedInterstitialAd(RewardUserDelegate d) override {
        note("ShowRewardedInterstitialAd");
        rewards.push_back(std::move(d));
    }
    bool IsRewardedInterstitialAdReady() override { return note("IsRewardedInterstitialAdReady"), ready; }

private:
    void note(const char* what) { calls.emplace_back(what); }
};

// Counts pause-panel interstitial requests and what they passed.
class AdsManagerDouble : public adsManager {
    SPA_COMPONENT(AdsManagerDouble, adsManager)
public:
    std::vector<bool> requests;
    void showInterstitial_Pause(bool pausePanel) override { requests.push_back(pausePanel); }
};

class AppOpenDouble : public appOpenManager {
    SPA_COMPONENT(AppOpenDouble, appOpenManager)
public:
    int shown = 0;
    void showAppOpen() override { ++shown; }
};

// Remembers what was played (and muted) instead of mixing; installed for one test.
class RecordingAudio final : public AudioBackend {
public:
    std::vector<std::string> played;
    Voice play(const std::string& clipName, bool, float) override {
        played.push_back(clipName);
        return ++next_;
    }
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    void setMuted(bool m) override { muted_ = m; }
    bool muted() const override { return muted_; }

private:
    Voice next_ = 0;
    bool muted_ = false;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        registerAllComponents();
        engine.setSceneProvider([this](Engine&, const std::string& name, SceneBuild&, std::string& error) {
            loaded.push_back(name);
            if (failing.count(name)) {
                error = "scene '" + name + "' is broken in this test";
                return false;
            }
            return true;
        });
        engine.setSceneList({"Splash", "FakeLoading", "MainMenu", "CharacterSelect", "ASMRGame", "FacialSPA", "BackSPA"});
        // Every scene "exists" unless a test says otherwise.
        SceneCatalog::existsHook = [this](const std::string& name) { return !missing.count(name); };
        GameManager1::Instance() = GameManager1{};
    }
    ~ShellTest() override {
        SceneCatalog::existsHook = nullptr;
        CaptureScrn::takePicture = nullptr;
        if (audio) setAudioBackend(nullptr);
    }

    // Plays through a recording mixer from now on.
    RecordingAudio& recordAudio() {
        auto a = std::make_unique<RecordingAudio>();
        audio = a.get();
        setAudioBackend(std::move(a));
        return *audio;
    }
    // The game's sound object as the start-up scene places it: SoundManager playing through
    // SoundManager2's own source, music on the first child. Clips "s0".."s47" last 1 s.
    SoundManager& soundObject() {
        for (int i = 0; i < 48; ++i) AudioClips::add("s" + std::to_string(i), 1.0);
        AudioClips::add("music", 30.0);
        SoundManager* sm = nullptr;
        GameObject& o = make("SoundManager", [&](GameObject& g) {
            auto& src = g.addComponent<AudioSource>();
            src.playOnAwake = false;
            sm = &g.addComponent<SoundManager>();
            for (int i = 0; i < 48; ++i) sm->sounds.push_back("s" + std::to_string(i));
            sm->audiosource = &src;
            auto& s2 = g.addComponent<SoundManager2>();
            s2.SoundClips = {"s0", "s1"};
        });
        make("Music", [](GameObject& g) {
            auto& m = g.addComponent<AudioSource>();
            m.clip = "music";
            m.loop = true;
        }, &o);
        return *sm;
    }

    // An object built detached, shaped by `setup`, then made live (so awake sees its fields,
    // as with a scene file), in the engine that is current (a test may run a second one).
    GameObject& make(const std::string& name, const std::function<void(GameObject&)>& setup = {},
                     GameObject* parent = nullptr) {
        Engine& e = spa::engine();
        auto o = e.createDetached(name);
        if (setup) setup(*o);
        return e.adopt(std::move(o), parent);
    }
    template <class T> T& makeWith(const std::string& name, const std::function<void(T&)>& setup = {}) {
        T* out = nullptr;
        make(name, [&](GameObject& o) {
            out = &o.addComponent<T>();
            if (setup) setup(*out);
        });
        return *out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.runFrameSeconds(1.0 / 60);
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    RecordingHandler& addFacade() { return makeWith<RecordingHandler>("AdManager"); }
    AdsManagerDouble& addAdsManager() {
        auto& m = makeWith<AdsManagerDouble>("adsManager");
        adsManager::instance = &m;
        return m;
    }

    Engine engine;
    RecordingAudio* audio = nullptr;
    std::vector<std::string> loaded;  // scene loads the game asked for, in order
    std::set<std::string> missing;    // scenes "not in this build"
    std::set<std::string> failing;    // scenes whose build fails
};

}  // namespace spa::test
