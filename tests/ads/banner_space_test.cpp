// The banner space rule: where a banner goes when the screen's UI takes part of its named
// place, and what a press on a banner does.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "platform/ads_sdk.hpp"

namespace spa {
namespace {

using ads::AdPos;
using ads::AdSize;
using ads::PixelRect;

bool clearOf(const PixelRect& r, const std::vector<PixelRect>& ui) {
    for (const auto& u : ui)
        if (r.overlaps(u)) return false;
    return true;
}

TEST(BannerSpace, ABannerTakesTheFreeSpaceOfItsNamedPlace) {
    // 1280 x 720: a point is 2 pixels; a small banner is 640x100, a medium rectangle 600x500.
    const PixelRect title{380, 40, 520, 70}, bar{300, 520, 680, 85}, gear{1120, 50, 108, 115};
    struct Case {
        const char* name;
        AdSize size;
        AdPos pos;
        std::vector<PixelRect> ui;
        PixelRect expect;  // w < 0: only "clear of the UI, on its edge" is checked
    };
    const std::vector<Case> cases{
        {"nothing in the way: the bare place at full size", AdSize::Banner, AdPos::TopLeft, {}, {0, 0, 640, 100}},
        {"bottom, nothing in the way", AdSize::Banner, AdPos::Bottom, {}, {320, 620, 640, 100}},
        {"a title in the corner's way: smaller, still in the corner", AdSize::Banner, AdPos::TopLeft, {title}, {0, 0, 352, 55}},  // 0.55 of full size: the next step that fits
        {"the centre between a title and a bar", AdSize::MediumRectangle, AdPos::Center, {title, bar}, {-1, -1, -1, -1}},
        {"top right beside a gear and a title: down the right edge", AdSize::Banner, AdPos::TopRight, {title, gear},
         {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect r = ads::placeBanner(c.size, c.pos, 1280, 720, c.ui);
        EXPECT_TRUE(clearOf(r, c.ui));
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1280 && r.y + r.h <= 720);
        const float standard = c.size == AdSize::Banner ? 640 : 600;
        EXPECT_GE(r.w, standard / 2 - 0.5f) << "never under half size";
        if (c.expect.w >= 0) {
            EXPECT_NEAR(r.x, c.expect.x, 1);
            EXPECT_NEAR(r.y, c.expect.y, 1);
            EXPECT_NEAR(r.w, c.expect.w, 1);
            EXPECT_NEAR(r.h, c.expect.h, 1);
        }
    }
    // The centre stays in the middle third across, between the title and the bar.
    const PixelRect mid = ads::placeBanner(AdSize::MediumRectangle, AdPos::Center, 1280, 720, {title, bar});
    EXPECT_NEAR(mid.x + mid.w / 2, 640, 1);
    EXPECT_GE(mid.y, title.y + title.h);
    EXPECT_LE(mid.y + mid.h, bar.y);
    // A corner keeps to its edge: top right beside the gear slides down the right edge.
    const PixelRect tr = ads::placeBanner(AdSize::Banner, AdPos::TopRight, 1280, 720, {title, gear});
    EXPECT_NEAR(tr.x + tr.w, 1280, 1);
}

TEST(BannerSpace, WithNoFreeSpotABannerSitsAtItsBarePlace) {
    const PixelRect wall{0, 0, 1280, 720};  // UI everywhere (the rule cannot help)
    const PixelRect r = ads::placeBanner(AdSize::Banner, AdPos::Top, 1280, 720, {wall});
    EXPECT_NEAR(r.x, 320, 1);
    EXPECT_NEAR(r.y, 0, 1);
    EXPECT_NEAR(r.w, 640, 1);
}

TEST(BannerSpace, AnEdgeBannerNeverMovesIntoTheMiddleOfTheScreen) {
    // The middle is where the scene is played: its tools and targets are world objects, which
    // the UI's rectangles do not show, so a banner there would cover them.
    const PixelRect bottomBar{0, 560, 1280, 160}, topBar{0, 0, 1280, 160};
    const PixelRect left{0, 0, 160, 720}, rightCol{1120, 0, 160, 720};
    struct Case {
        const char* name;
        AdPos pos;
        std::vector<PixelRect> ui;
    };
    const std::vector<Case> cases{
        {"bottom taken: another edge", AdPos::Bottom, {bottomBar}},
        {"bottom and top taken: a side", AdPos::Bottom, {bottomBar, topBar}},
        {"a corner whose edges are taken", AdPos::BottomLeft, {bottomBar, left}},
        {"every edge taken: the bare place", AdPos::Bottom, {bottomBar, topBar, left, rightCol}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect r = ads::placeBanner(AdSize::Banner, c.pos, 1280, 720, c.ui);
        const bool onEdge = r.x <= 0.5f || r.y <= 0.5f || r.x + r.w >= 1279.5f || r.y + r.h >= 719.5f;
        EXPECT_TRUE(onEdge) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    EXPECT_TRUE(clearOf(ads::placeBanner(AdSize::Banner, AdPos::Bottom, 1280, 720, {bottomBar}), {bottomBar}));
    // The centre banner (the loading screen's) is not an edge banner: it keeps its middle.
    const PixelRect mid = ads::placeBanner(AdSize::MediumRectangle, AdPos::Center, 1280, 720, {bottomBar});
    EXPECT_GT(mid.y, 0.5f);
}

TEST(BannerSpace, APhoneShapeUsesItsShortSideForPoints) {
    EXPECT_FLOAT_EQ(ads::pointSize(2340, 1080), 3);
    EXPECT_FLOAT_EQ(ads::pointSize(1080, 2340), 3);
    const PixelRect m = ads::bannerSize(AdSize::MediumRectangle, 1080, 2340);
    EXPECT_FLOAT_EQ(m.w, 900);
    EXPECT_FLOAT_EQ(m.h, 750);
    const PixelRect c = ads::placeBanner(AdSize::MediumRectangle, AdPos::Center, 1080, 2340, {});
    EXPECT_NEAR(c.x, 90, 1) << "centred across a narrow screen";
}

class BannerPress : public test::AdsTest {};

TEST_F(BannerPress, ABannerTakesThePressesOnItAndOnlyThose) {
    auto& m = addManager();
    pump(2.0);  // banners loaded
    m.Show_SmallBanner1();
    const auto on = ads::layoutBanners(1280, 720, {});
    ASSERT_EQ(on.size(), 1u);
    const PixelRect r = on[0].rect;
    EXPECT_TRUE(ads::pressOverlay(r.x + r.w / 2, r.y + r.h / 2, 1280, 720)) << "the banner takes a tap on it";
    EXPECT_EQ(ads::Simulation::instance().bannerTaps(), 1u);
    EXPECT_FALSE(ads::pressOverlay(640, 600, 1280, 720)) << "a tap beside it goes to the game";
    m.Hide_SmallBanner1Event();
    EXPECT_FALSE(ads::pressOverlay(r.x + r.w / 2, r.y + r.h / 2, 1280, 720)) << "a hidden banner takes nothing";
    EXPECT_EQ(ads::Simulation::instance().bannerTaps(), 1u);
}

TEST_F(BannerPress, ABannerKeepsItsSpotWhileItStaysFree) {
    auto& m = addManager();
    pump(2.0);
    m.Show_SmallBanner1();
    const PixelRect title{380, 40, 520, 70};
    const PixelRect first = ads::layoutBanners(1280, 720, {title})[0].rect;
    // The title moves away (a bounce): the banner does not follow it back to full size.
    const PixelRect again = ads::layoutBanners(1280, 720, {PixelRect{380, 10, 520, 70}})[0].rect;
    EXPECT_FLOAT_EQ(again.x, first.x);
    EXPECT_FLOAT_EQ(again.w, first.w);
    // Something lands on it: it moves.
    const PixelRect moved = ads::layoutBanners(1280, 720, {PixelRect{0, 0, 200, 60}})[0].rect;
    EXPECT_FALSE(moved.overlaps(PixelRect{0, 0, 200, 60}));
}

TEST_F(BannerPress, ABannerPushedOffItsEdgeGoesBackWhenTheEdgeIsFree) {
    // One screen's UI takes the banner's edge (a menu's title bar), the next screen leaves it
    // free: the banner does not stay at the side of the screen, over the next scene's play area.
    auto& m = addManager();
    pump(2.0);
    m.Show_SmallBanner1();
    const AdPos named = ads::layoutBanners(1280, 720, {})[0].banner->position();
    ASSERT_NE(named, AdPos::Center);
    const bool top = named == AdPos::Top || named == AdPos::TopLeft || named == AdPos::TopRight;
    const PixelRect bar = top ? PixelRect{0, 0, 1280, 160} : PixelRect{0, 560, 1280, 160};
    const PixelRect pushed = ads::layoutBanners(1280, 720, {bar})[0].rect;
    EXPECT_FALSE(pushed.overlaps(bar));
    const PixelRect back = ads::layoutBanners(1280, 720, {})[0].rect;
    EXPECT_TRUE(top ? back.y <= 0.5f : back.y + back.h >= 719.5f) << back.x << "," << back.y << " " << back.w << "x" << back.h;
    EXPECT_FLOAT_EQ(back.w, ads::placeBanner(AdSize::Banner, named, 1280, 720, {}).w) << "at its full size again";
}

}  // namespace
}  // namespace spa
