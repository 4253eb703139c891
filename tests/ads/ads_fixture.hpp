// A running engine with the ad manager on the simulated ads SDK, clocked by the test: the SDK
// answers only when the test moves its clock (pump), and then on the test's thread, so every
// step of a load or a show can be looked at in between.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ad_facade.hpp"
#include "ads/admob_ads_manager.hpp"
#include "platform/ads_sdk.hpp"
#include "platform/analytics.hpp"
#include "platform/application.hpp"
#include "platform/engine.hpp"
#include "platform/fallback_ads.hpp"
#include "platform/reflection.hpp"
#include "support/log_capture.hpp"

namespace spa::test {

inline void resetAdWorld() {
    auto& sim = ads::Simulation::instance();
    sim.setManual(true);
    sim.setFrameClocked(false);
    sim.reset();
    ads::MainLoopExecutor::instance().clear();
    ads::Zanther::reset();
    AdmobAdsManager::resetForTests();
    adsManager::instance = nullptr;
    appOpenManager::instance = nullptr;
    LoadingAds::Notify = nullptr;
    appOpenManager::utcNow = [] { return std::chrono::system_clock::now(); };
}

class AdsTest : public ::testing::Test {
protected:
    AdsTest() {
        registerAdFacadeComponents();
        resetAdWorld();
        settings.latency = 0.5;
        settings.autoclose = 3.0;
        settings.adapters = {{"com.spa.sim.MobileAds", true}};
        ads::Simulation::instance().configure(settings);
        engine.app().internetReachable = true;
    }
    ~AdsTest() override {
        resetAdWorld();
        ads::Simulation::instance().configure({});
    }

    void configure(const std::function<void(ads::AdSimSettings&)>& change) {
        change(settings);
        ads::Simulation::instance().configure(settings);
    }

    static void setField(Component& c, const std::string& name, const Json& value) {
        const FieldInfo* f = c.classInfo().field(name);
        ASSERT_NE(f, nullptr) << name;
        RefResolver r;
        r.object = [](std::string_view) -> GameObject* { return nullptr; };
        ASSERT_EQ(f->set(c, value, r), "") << name;
    }

    // The manager with a full set of (clearly fake) unit ids, as the start-up scene has it.
    AdmobAdsManager& addManager(bool started = true) {
        auto o = engine.createDetached("AdmobAdsManager");
        auto& m = o->addComponent<AdmobAdsManager>();
        for (const char* set : {"AndroidAdmob_ID.", "TestAdmob_ID."}) {
            const std::string p = set;
            const std::string tag = p[0] == 'A' ? "live" : "test";
            for (const char* id : {"ZantherId", "Zanther_Interstitial_ID", "Zanther_RewardedVideo", "Intersitial",
                                   "SmallBanner_1_Medium_Ecpm", "Small_banners_1_Low_Ecpm", "SmallBanner_2_Medium_Ecpm",
                                   "Small_banners_2_Low_Ecpm", "MediumBanner_Medium_Ecpm", "MediumBanner_Low_Ecpm",
                                   "RewardedVideo", "RewardedInt"})
                setField(m, p + id, "sim-" + tag + "-" + id);
        }
        setField(m, "DisableDebugLogs", false);
        engine.adopt(std::move(o));
        if (started) pump(1.5);  // start, the SDK's initialisation and the start-up loads
        return m;
    }

    // Moves the SDK's clock and the game by the same real time, a frame at a time.
    void pump(double seconds) {
        const int n = std::max(1, static_cast<int>(seconds * 60 + 0.5));
        for (int i = 0; i < n; ++i) {
            ads::Simulation::instance().advance(1.0 / 60);
            engine.runFrameSeconds(1.0 / 60);
        }
    }

    std::vector<std::string> events() { return engine.analytics().events(); }
    int count(const std::string& name) {
        const auto e = events();
        return static_cast<int>(std::count(e.begin(), e.end(), name));
    }
    bool onScreen() const { return ads::Simulation::instance().fullScreenOpen(); }

    LogCapture quiet;  // the ad code talks a lot; keep it off the console
    ads::AdSimSettings settings;
    Engine engine;
};

}  // namespace spa::test
