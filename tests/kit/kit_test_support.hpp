// Shared by the kit's tests: an engine with a camera, pointer gestures at world points, the
// game's sound manager and haptic gate, and an ad object that counts its interstitial requests.
//
// The camera is the game's usual one (half-height 5 world units on a 1280 x 720 screen), so
// the world points in the tests read as they would in a scene file. Sounds go to a recording
// mixer, so a test sees which sound slot was played, not just that something plays.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_facade.hpp"
#include "kit/register.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/scene_loader.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"
#include "shell/sound.hpp"

namespace spa {
void registerCoreComponents();
}

namespace spa::kittest {

// The interstitial side of the ad objects: counts what the game asks for.
class CountingAds : public adsManager {
    SPA_COMPONENT(CountingAds, adsManager)
public:
    int requests = 0;
    void showInterstitial_Pause(bool pausePanel) override {
        EXPECT_TRUE(pausePanel);
        ++requests;
    }
};

// A mixer that writes down every clip it is asked to play.
class RecordingAudio : public AudioBackend {
public:
    explicit RecordingAudio(std::vector<std::string>& played) : played_(played) {}
    Voice play(const std::string& clip, bool, float) override {
        played_.push_back(clip);
        return ++next_;
    }
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    void setMuted(bool) override {}
    bool muted() const override { return false; }

private:
    std::vector<std::string>& played_;
    Voice next_ = 0;
};

template <class T> T& need(const GameObject& o) {
    T* t = o.getComponent<T>();
    if (!t) {
        ADD_FAILURE() << o.name() << " lacks the component the test expects";
        std::abort();
    }
    return *t;
}

inline std::string slotClip(int slot) { return "slot" + std::to_string(slot); }

class KitWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerCoreComponents();
        registerUiComponents();
        registerTweenComponents();
        registerMediaComponents();
        registerKitComponents();
        registerKitComponents();  // twice is harmless
    }

    KitWorld() {
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0, 0, -10});
        cam.addComponent<Camera>().orthographicSize = 5;
    }

    void SetUp() override {
        setAudioBackend(std::make_unique<RecordingAudio>(played));
        for (int i = 0; i < 48; ++i) AudioClips::add(slotClip(i), 0.5);
    }
    void TearDown() override { setAudioBackend(nullptr); }

    // The game's sound manager (slot N plays clip "slotN") and haptic gate.
    SoundManager& addSoundManager() {
        GameObject& o = engine.createObject("SoundManager");
        auto& src = o.addComponent<AudioSource>();
        src.playOnAwake = false;
        auto& sm = o.addComponent<SoundManager>();
        for (int i = 0; i < 48; ++i) sm.sounds.push_back(slotClip(i));
        sm.audiosource = &src;
        return sm;
    }
    Viberations& addHaptics() { return engine.createObject("Viberations").addComponent<Viberations>(); }
    CountingAds& addAds() {
        auto& ads = engine.createObject("Ads").addComponent<CountingAds>();
        adsManager::instance = &ads;
        return ads;
    }
    int plays(int slot) const {
        int n = 0;
        for (auto& c : played) n += c == slotClip(slot);
        return n;
    }

    // Objects written as in a scene file (a comma-separated list of object entries), built and
    // made live together as a scene is; returns the first.
    GameObject& build(const std::string& objects) {
        SceneBuild b;
        ContentError err;
        const std::string text = "{\"objects\": [" + objects + "]}";
        if (!SceneLoader(std::filesystem::temp_directory_path()).buildFromText(engine, text, "Kit.json", b, err)) {
            ADD_FAILURE() << err.text();
            std::abort();
        }
        GameObject* first = nullptr;
        for (auto& r : b.roots) {
            GameObject& g = engine.adopt(std::move(r));
            if (!first) first = &g;
        }
        return *first;
    }

    void frame(double seconds = 1.0 / 60) { engine.runFrameSeconds(seconds); }
    void frames(int n, double seconds = 1.0 / 60) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }
    Vec2 screenOf(Vec2 world) const { return engine.mainCamera()->worldToScreen({world.x, world.y, 0}); }
    void press(Vec2 world) {
        engine.pointerDown(screenOf(world));
        frame();
    }
    void dragTo(Vec2 world) {
        engine.pointerMove(screenOf(world));
        frame();
    }
    void release() {
        engine.pointerUp(engine.pointer().position);
        frame();
    }

    Engine engine;
    std::vector<std::string> played;
};

inline std::string show(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

inline void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    EXPECT_TRUE(std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
                std::fabs(actual.z - expected.z) <= tol)
        << "got " << show(actual) << ", expected " << show(expected);
}

}  // namespace spa::kittest
