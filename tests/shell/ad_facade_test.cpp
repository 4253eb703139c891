// The ad facade as game code sees it: looked up at every call, skipped when absent, the
// rewarded formats alternating and a reward granted at most once.
#include <gtest/gtest.h>

#include "ads/ad_facade.hpp"
#include "shell_fixture.hpp"

namespace spa {
namespace {

using test::RecordingHandler;
using test::ShellTest;
class ShellAdFacade : public ShellTest {};

TEST_F(ShellAdFacade, TheFacadeIsLookedUpEachTimeAndSkippedWhenAbsent) {
    EXPECT_EQ(Handler::find(), nullptr);
    Ads::pausePanelInterstitial();  // nothing there: nothing happens
    Ads::appOpen();
    auto& first = addFacade();
    auto& second = makeWith<RecordingHandler>("AnotherManager");
    EXPECT_EQ(Handler::find(), &first) << "the first in the running game";
    first.gameObject().setActive(false);
    EXPECT_EQ(Handler::find(), &second) << "an inactive one is not found";
    engine.destroy(second.gameObject());
    frames(1);
    EXPECT_EQ(Handler::find(), nullptr);
}

TEST_F(ShellAdFacade, RewardedRequestsAlternateStartingWithTheVideo) {
    auto& h = addFacade();
    for (int i = 0; i < 3; ++i) h.ShowRewardedAdsBoth([] {});
    EXPECT_EQ(h.calls, (std::vector<std::string>{"ShowRewardedVideo", "ShowRewardedInterstitialAd", "ShowRewardedVideo"}));
    EXPECT_EQ(h.a, 1);
    h.calls.clear();
    h.a = 7;  // content set something odd: no request at all
    h.ShowRewardedAdsBoth([] {});
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(h.a, 7);
}

TEST_F(ShellAdFacade, ARewardIsGrantedAtMostOncePerRequest) {
    auto& h = addFacade();
    int granted = 0;
    h.ShowRewardedAdsBoth([&] { ++granted; });
    ASSERT_EQ(h.rewards.size(), 1u);
    auto copy = h.rewards[0];  // the network keeps its own copy
    h.rewards[0]();
    h.rewards[0]();
    copy();
    EXPECT_EQ(granted, 1);
    h.ShowRewardVideo();  // the facade's own callback only logs
    ASSERT_EQ(h.rewards.size(), 2u);
    h.rewards[1]();
    h.ShowRewardedAdsBoth(nullptr);  // an empty callback is harmless
    h.rewards.back()();
}

TEST_F(ShellAdFacade, ShowIntRunsTheContinuationWithoutAPanel) {
    auto& h = addFacade();
    bool after = false;
    h.ShowInt([&] { after = true; }, true);
    EXPECT_TRUE(after);
    EXPECT_EQ(h.count("ShowInterstitialAd"), 1);
    h.ShowInt(nullptr, false);
}

TEST_F(ShellAdFacade, TheStandInAdObjectsCountWhatTheyAreAsked) {
    auto& pause = makeWith<adsManager>("adsManager");
    auto& open = makeWith<appOpenManager>("appOpen");
    frames(1);  // they take their instance when they start
    ASSERT_EQ(adsManager::instance.get(), &pause);
    ASSERT_EQ(appOpenManager::instance.get(), &open);
    Ads::pausePanelInterstitial();
    Ads::pausePanelInterstitial();
    Ads::appOpen();
    EXPECT_EQ(pause.requestCount(), 2);
    EXPECT_EQ(open.requestCount(), 1);
}

}  // namespace
}  // namespace spa
