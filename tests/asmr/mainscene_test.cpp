// Mainscene's operations against the item table: the picker's three returns, the counted
// plasters, the wipe counter, the eye-plaster sequence and its cancel, the per-frame wipe-in,
// the dress-up bars, the photo timeline, and indices outside the lists.
#include <gtest/gtest.h>

#include "asmr/asmr_world.hpp"

namespace spa::asmrtest {
namespace {

using MainsceneTest = AsmrWorld;

// Calls Enableagain four times, one past the third return, to show that the later call neither
// brings the picker back nor closes item 6 or the box again.
TEST_F(MainsceneTest, ThePickerComesBackTwiceWithItsTweenAndTheThirdReturnOpensItem6) {
    auto& movein = item(4).addComponent<TweenAnimation>();
    movein.id = "Movein";
    movein.autoPlay = false;
    movein.to = {5, 0, 0};
    movein.duration = 0.5f;
    struct Row {
        int count;
        bool pickerShown, moving, item6, boxOn;
    };
    // Items start switched on, so item 6 must go off first or its check would pass without the
    // operation doing anything.
    item(6).setActive(false);
    const Row rows[] = {{1, true, true, false, false}, {2, true, true, false, false}, {3, false, false, true, true}, {4, false, false, true, true}};
    for (const Row& r : rows) {
        item(4).setActive(false);  // the picker went with its plaster
        frame();
        m->Enableagain();
        EXPECT_EQ(m->Pickercounter, r.count);
        EXPECT_EQ(on(4), r.pickerShown) << "return " << r.count;
        EXPECT_EQ(on(6), r.item6) << "return " << r.count;
        EXPECT_EQ(kittest::need<BoxCollider2D>(*item(2).parent()).enabled(), r.boxOn) << "return " << r.count;
        if (r.pickerShown) {
            frame();
            EXPECT_TRUE(TweenAnimation::isPlaying(item(4), "Movein")) << "return " << r.count;
        }
        // At 60 frames a second this is about 0.67 s, longer than the 0.5 s tween, so the next
        // return starts with no tween still moving.
        frames(40);
    }
    EXPECT_EQ(asmrPlays(3), 4) << "a task-finish cue on every return";
}

TEST_F(MainsceneTest, ThreePlastersShowItems12And9OnTheThirdCallAndEveryLaterOne) {
    for (int call = 1; call <= 4; ++call) {
        // Switched off again before each call, so calls 3 and 4 must each show the two items
        // themselves.
        item(12).setActive(false);
        item(9).setActive(false);
        m->Finishfirst3plasters();
        EXPECT_EQ(on(12), call >= 3) << "call " << call;
        EXPECT_EQ(on(9), call >= 3) << "call " << call;
    }
}

// The cue count goes 0, 1, 2 over three calls, so the sound belongs to the showing and not to the
// call.
TEST_F(MainsceneTest, RemoveWipeShowsNothingOnItsFirstCallAndItem61FromTheSecond) {
    item(61).setActive(false);
    m->Remove_wipe();
    EXPECT_FALSE(on(61));
    EXPECT_EQ(asmrPlays(3), 0);
    m->Remove_wipe();
    EXPECT_TRUE(on(61));
    EXPECT_EQ(asmrPlays(3), 1);
    m->Remove_wipe();
    EXPECT_EQ(asmrPlays(3), 2);
}

TEST_F(MainsceneTest, TheEyePlasterSequenceShowsTheEyesAt2sAndTheSoapAt3s) {
    for (int n : {16, 17, 30, 31}) item(n).setActive(false);
    gm().i = 7;
    m->Finisheyeplaster();
    // Checked before any frame passes: items 13 and 14 come at once, outside the timed steps.
    EXPECT_TRUE(on(13) && on(14));
    // 119 frames are 1.98 s, just before the eyes; 2 more make 121, or 2.02 s, and 61 more make
    // 182, or 3.03 s, just after the soap.
    frames(119);
    EXPECT_FALSE(on(16));
    frames(2);
    EXPECT_TRUE(on(16) && on(30) && on(31));
    EXPECT_TRUE(kittest::need<BlinkEffectCanvas>(item(30)).enabled());
    EXPECT_FALSE(on(17));
    frames(61);
    EXPECT_TRUE(on(17));
    EXPECT_TRUE(gm().check1);
    EXPECT_EQ(gm().i, 0);
}

// Stopped before its first step it leaves no trace; stopped between its steps, what the first
// step showed goes back (no eyes half open, no flags set by it).
TEST_F(MainsceneTest, EyePlasterWorkingCancelsTheEyePlasterSequenceAndLeavesItemsAndFlagsAsTheyWere) {
    // 1.0 s is 60 frames, before the first step at 2 s; 2.5 s is 150 frames, between that step and
    // the soap at 3 s.
    for (const double stopAt : {1.0, 2.5}) {
        SCOPED_TRACE(stopAt);
        for (int n : {16, 17, 30, 31}) item(n).setActive(false);
        gm().check1 = false;
        gm().i = 7;
        m->Finisheyeplaster();
        frames(static_cast<int>(stopAt * 60));
        m->Finish_Eyeplasterworking();
        // Runs well past the 3 s mark, since even the shorter case reaches frame 260, so a step
        // that had survived the cancel would show.
        frames(200);
        EXPECT_FALSE(on(16));
        EXPECT_FALSE(on(17));
        EXPECT_FALSE(gm().check1);
        EXPECT_EQ(gm().i, 7);
        EXPECT_FALSE(kittest::need<BlinkEffectCanvas>(item(30)).enabled());
        EXPECT_TRUE(gm().i_check10) << "the eyes are told to stay open";
        EXPECT_EQ(m->runningSequences(), 0);
    }
}

// Stopping every sequence does not lose the next tool: a sequence that brings one in is run to
// its end at once.
TEST_F(MainsceneTest, StoppingEverySequenceRunsTheOthersToTheirEndAtOnce) {
    // Items listed as shown are switched off beforehand and those listed as hidden are switched
    // on, so each expectation needs a real change.
    struct Row {
        const char* what;
        void (Mainscene::*op)();
        std::vector<int> shown, hidden;
    };
    const std::vector<Row> rows{
        {"Dropbottle1", &Mainscene::Dropbottle1, {93, 70}, {85}},
        {"Dropbottle2", &Mainscene::Dropbottle2, {95, 66}, {94, 85}},
        {"Removemask", &Mainscene::Removemask, {63}, {}},
        {"Finishtube", &Mainscene::Finishtube, {50, 51}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int n : r.shown) item(n).setActive(false);
        for (int n : r.hidden) item(n).setActive(true);
        (m->*r.op)();
        // One frame puts the sequence under way but far from its end. No frame runs between
        // CLoseeeyess and the checks, so the rest has to happen inside that call.
        frame();
        m->CLoseeeyess();
        for (int n : r.shown) EXPECT_TRUE(on(n)) << n;
        for (int n : r.hidden) EXPECT_FALSE(on(n)) << n;
    }
}

TEST_F(MainsceneTest, TheWipeInBringsItem46sChildToFullAlphaIn200FramesThenOpensItsGates) {
    for (int n : {46, 47, 48, 49}) {
        image(n).color = {1, 1, 1, 1};
        childImage(n).color = {1, 1, 1, 0};
    }
    for (int n : {52, 84}) item(n).setActive(false);
    m->Enable_boolean();
    // 199 steps of 0.005 give 0.995, still below full, and the 200th gives 1.0. The small
    // tolerance allows for float rounding over that many additions.
    frames(199);
    EXPECT_LT(childImage(46).color.a, 1.0f);
    frame();
    EXPECT_GE(childImage(46).color.a, 1.0f - 1e-4f) << "200 frames of +0.005";
    // Extra frames with the gate still closed: the second pair must stay at 0 however long it
    // waits.
    frames(50);
    EXPECT_EQ(childImage(47).color.a, 0) << "the second pair waits for check10";
    gm().check10 = true;
    frames(205);
    EXPECT_GE(childImage(47).color.a, 1.0f - 1e-3f);
    EXPECT_EQ(childImage(49).color.a, 0) << "the third waits for check11";
    gm().check11 = true;
    // A few frames more than the 200 a fade takes, to leave room for the steps around it before
    // the end is checked.
    frames(210);
    EXPECT_FALSE(m->Animenable);
    EXPECT_TRUE(on(52) && on(84));
    EXPECT_FALSE(on(50) || on(51));
}

TEST_F(MainsceneTest, TheWipeOutFadesItems67And68UntilAlpha0_1) {
    image(67).color = {1, 1, 1, 1};
    image(68).color = {1, 1, 1, 1};
    m->Enable_boolean1();
    // Going from 1.0 to 0.1 at 0.005 a frame takes 180 frames, so the wipe still runs at 179 and
    // is over at 181. The tolerance of 0.006 is a little more than one step.
    frames(179);
    EXPECT_TRUE(m->Animdisable);
    frames(2);
    EXPECT_FALSE(m->Animdisable);
    EXPECT_NEAR(image(67).color.a, 0.1f, 0.006f);
}

TEST_F(MainsceneTest, HairStyle3ShowsTheBackHairAnd4HidesIt) {
    struct Row {
        int style;
        bool back;
        const char* backSprite;
    };
    // The order matters: style 4 has a front sprite but no entry among the four back sprites, so
    // item 73 is hidden and keeps back3 from the row before.
    for (const Row& r : {Row{0, true, "back0"}, Row{3, true, "back3"}, Row{4, false, "back3"}}) {
        m->Hiars_change(r.style);
        EXPECT_EQ(on(73), r.back) << "style " << r.style;
        EXPECT_EQ(image(73).sprite, r.backSprite);
        EXPECT_EQ(image(74).sprite, "front" + std::to_string(r.style));
        EXPECT_EQ(image(24).sprite, "f6");
        EXPECT_TRUE(item(72).child(0)->activeSelf());
    }
}

TEST_F(MainsceneTest, AVariantOutsideItsListChangesNothing) {
    // A valid choice first gives known sprites to compare with, and the cues are counted after it
    // so that its own sound is left out.
    m->Hiars_change(2);
    const int cues = asmrPlays(3);
    for (int bad : {-1, 5, 99}) {
        m->Hiars_change(bad);
        m->Dress_change(bad);
        m->Lens_change(bad);
        m->Lips_change(bad);
        m->Select_teuzer(bad);
    }
    EXPECT_EQ(image(74).sprite, "front2");
    EXPECT_EQ(image(73).sprite, "back2");
    EXPECT_TRUE(on(73));
    EXPECT_EQ(asmrPlays(3), cues) << "no cue for a choice that did not happen";
    m->on({150, -3});
    // With 102 items the last index is 101, so 102 is the first one outside. The check is simply
    // that these calls return.
    m->off({102});
    SUCCEED() << "items outside the list are skipped";
}

TEST_F(MainsceneTest, TheLipsBarsNextButtonUnlocksTheFacialSpaEachTime) {
    // The second press starts from the first one's results, so it shows that repeating the button
    // leaves the unlock and the next scene in place.
    for (int press = 0; press < 2; ++press) {
        m->Falsepreviousbars3();
        EXPECT_FALSE(on(79));
        EXPECT_TRUE(on(81));
        EXPECT_TRUE(m->nextBtn->activeSelf());
        EXPECT_EQ(engine.settings().getInt("Facial"), 5);
        EXPECT_EQ(engine.settings().getString("NextScene"), "FacialSPA");
    }
}

TEST_F(MainsceneTest, ThePhotoFlashesThreeTimesOnItsTimelineAndTwoPressesOverlap) {
    item(87).setActive(false);
    m->Camera_clicked();
    EXPECT_EQ(asmrPlays(8), 1) << "a sound at once";
    // (frame at which to look, flash on, sounds so far); the flash is on 0.2-0.4, 0.6-0.8, 1.0-1.2 s
    struct Row {
        int frame;
        bool flash;
        int sounds;
    };
    // The frames fall in the middle of each 0.2 s stretch, such as 18 for 0.3 s and 42 for 0.7 s,
    // which leaves 6 frames of room on either side.
    const Row rows[] = {{6, false, 1}, {18, true, 1}, {30, false, 1}, {42, true, 2}, {54, false, 2}, {66, true, 2}, {78, false, 3}};
    int at = 0;
    for (const Row& r : rows) {
        frames(r.frame - at);
        at = r.frame;
        EXPECT_EQ(on(87), r.flash) << "frame " << r.frame;
        EXPECT_EQ(asmrPlays(8), r.sounds) << "frame " << r.frame;
    }
    // A second press 0.3 s into the first: both timelines switch the flash on their own.
    m->Camera_clicked();
    frames(18);
    m->Camera_clicked();
    EXPECT_EQ(m->runningSequences(), 2);
    // This is frame 31 of the first timeline, about 0.52 s, where its own flash is off from 0.4 to
    // 0.6 s. The second began at 0.3 s and flashes from 0.5 s, so the light can only be its own.
    frames(13);
    EXPECT_TRUE(on(87)) << "the second one's first flash";
    // Brings the total to frame 91; the second timeline's last flash ends at 0.3 + 1.2 = 1.5 s,
    // which is frame 90.
    frames(60);
    EXPECT_EQ(m->runningSequences(), 0);
    EXPECT_FALSE(on(87));
}

TEST_F(MainsceneTest, TheSceneStartResetsTheSharedStateTheFourthEyeFlagToo) {
    gm().i_check4 = true;
    gm().i = 12;
    gm().check13 = true;
    // The world's SetUp has already started the scene once, so the state is dirtied by hand and
    // start() is called again directly.
    m->start();
    EXPECT_FALSE(gm().i_check4);
    EXPECT_EQ(gm().i, 0);
    EXPECT_FALSE(gm().check13);
}

}  // namespace
}  // namespace spa::asmrtest
