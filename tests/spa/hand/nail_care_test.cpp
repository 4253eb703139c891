// The hand spa's nail care in small scenes: the side bar's item buttons (indices outside 0 to 3
// change nothing, the spray's asks for an interstitial at every press), the nail cutter that
// reports only when the fifth nail's cut has ended (also when the cutter was put away and
// brought back in the middle of a cut), the spray whose last drop turns every drop's area back
// on, and the end without any ad object.
#include <climits>
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/animation.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/hand/after_wash.hpp"

namespace spa::kittest {
namespace {

// Common ground of the nail care tests. A test calls buildScene once before it touches the
// controller or the ad counter, then calls the controller's methods directly, with no pointer and
// no button press, so a disabled button does not block a call.
class NailCareTest : public StageRoomTest {
protected:
    // The controller with four items, buttons and button hands, the side bar and the forward
    // button, plus the item objects the test adds (as JSON object entries).
    void buildScene(const std::string& items, bool withAds = true, const std::string& extra = {}) {
        // The counter goes in before the controller's first frame, so a request made at its start
        // is already counted. Without ads the pointer stays null and the test must not read it.
        if (withAds) ads = &addAds();
        std::ostringstream s;
        s << R"({"name": "Sounds", "components": [{"type": "AudioSource", "playOnAwake": false},
                   {"type": "SoundMngr", "audiosource": ".", "AllClips": [)";
        // Sixteen named slots, 0 to 15, so the highest clip the tests ask about, 15, exists. The
        // comma goes before each entry except the first, which keeps the JSON valid.
        for (int i = 0; i < 16; ++i) s << (i ? "," : "") << "\"slot" << i << "\"";
        s << R"(]}]},
                {"name": "Confetti", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
                {"name": "Transition", "active": false},
                {"name": "Forward", "active": false},
                {"name": "SideBar", "components": [
                    {"type": "TweenAnimation", "id": "Open", "autoPlay": false, "to": [0, 0], "duration": 0.4},
                    {"type": "TweenAnimation", "id": "Back", "autoPlay": false, "to": [-5, 0], "duration": 0.4, "allowDuplicate": true}],
                 "children": [)";
        // Button k and Hint k belong to item k. The controller's lists below name them by these
        // paths in the same order, so a changed name or order has to be changed there too.
        for (int k = 0; k < 4; ++k)
            s << (k ? "," : "") << R"({"name": "Button)" << k << R"(", "components": [{"type": "Button"}]},
                   {"name": "Hint)" << k << R"("})";
        // The items text has to supply Item0 to Item3 as direct children here, because the
        // controller's allitems list looks them up by those paths.
        s << R"(]},
                {"name": "Items", "children": [)" << items << R"(]},
                {"name": "AfterWash", "components": [{"type": "AfterHandWashContoller", "transition": "Transition",
                    "leftsidebar": "SideBar", "forwardButton": "Forward", "finalparticles": "Confetti",
                    "allitems": ["Items/Item0", "Items/Item1", "Items/Item2", "Items/Item3"],
                    "allbuttons": ["SideBar/Button0", "SideBar/Button1", "SideBar/Button2", "SideBar/Button3"],
                    "buttonhand": ["SideBar/Hint0", "SideBar/Hint1", "SideBar/Hint2", "SideBar/Hint3"]}]})";
        // Extra objects become siblings of AfterWash at the root, so their paths start with their
        // own name, such as Nails/SmallNail1. The text must not bring a leading comma.
        if (!extra.empty()) s << "," << extra;
        build(s.str());
        controller = &need<AfterHandWashContoller>(*engine.findByPath("AfterWash"));
        // One frame lets the controller start, so the first item's unlocking and the first request
        // are done when a test begins.
        frame();
    }
    static std::string plainItems() {
        return R"({"name": "Item0", "active": false}, {"name": "Item1", "active": false},
                  {"name": "Item2", "active": false}, {"name": "Item3", "active": false})";
    }
    // Looks an object up by path, inactive ones included. A wrong path records a failure naming it
    // and then aborts, since a reference cannot stand for a missing object.
    GameObject& at(const std::string& path) {
        GameObject* o = engine.findByPath(path);
        if (!o) {
            ADD_FAILURE() << path;
            std::abort();
        }
        return *o;
    }
    bool buttonOn(int k) { return need<Button>(at("SideBar/Button" + std::to_string(k))).enabled(); }
    // Hand-overs played one of the cheers (clips 0 to 11).
    int cheers() const {
        // Summing over all twelve clips makes the count independent of which cheer was picked.
        int n = 0;
        for (int i = 0; i < 12; ++i) n += plays(i);
        return n;
    }
    // Jumps straight to p, touching nothing on the way. The two frames last 0.033 s, longer than
    // one 0.02 s physics step, so the contact has been sensed when the caller checks. They count
    // in the callers' timings.
    void moveTo(GameObject& o, Vec2 p) {
        o.transform().setPosition({p.x, p.y, 0});
        frames(2);
    }

    // Both pointers are set by buildScene and point to objects of the built scene; the fixture
    // does not free them.
    CountingAds* ads = nullptr;
    AfterHandWashContoller* controller = nullptr;
};

TEST_F(NailCareTest, TheFirstRunUnlocksOnlyTheFirstItemAndAsksForAnInterstitial) {
    buildScene(plainItems());
    EXPECT_TRUE(buttonOn(0));
    for (int k = 1; k < 4; ++k) EXPECT_FALSE(buttonOn(k)) << k;
    EXPECT_TRUE(at("SideBar/Hint0").activeSelf());
    EXPECT_FALSE(at("SideBar/Hint1").activeSelf());
    EXPECT_EQ(ads->requests, 1);
}

TEST_F(NailCareTest, AnItemIndexOutsideZeroToThreeChangesNothing) {
    buildScene(plainItems());
    controller->enableitems(1);  // item 1 shown, the bar away
    // Half a second outlasts the 0.4 s "Back" slide, so a slide found playing in the loop below
    // could come only from a bad index.
    frames(30);
    const int before = ads->requests;
    // -1 and 4 are the nearest values outside the range; INT_MIN and INT_MAX are the ends of int,
    // where arithmetic on the index could overflow.
    for (int bad : {-1, 4, 5, 99, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        controller->enableitems(bad);
        frame();
        EXPECT_TRUE(at("Items/Item1").activeSelf()) << "the shown item stays";
        for (int k : {0, 2, 3}) EXPECT_FALSE(at("Items/Item" + std::to_string(k)).activeSelf());
        EXPECT_FALSE(TweenAnimation::isPlaying(at("SideBar"), "Back")) << "the bar is not sent away again";
        EXPECT_EQ(ads->requests, before);
        EXPECT_TRUE(at("SideBar/Hint0").activeSelf()) << "no hint hand switched";
    }
}

TEST_F(NailCareTest, EachItemButtonShowsItsItemAndOnlyTheSprayAsksForAnAd) {
    buildScene(plainItems());
    struct Case {
        int item;
        int requests;  // asked for by this press
    };
    // Item 2 comes twice in a row and once more after item 3: each press asks again, even when the
    // spray is already out. The counts are differences, because the controller's start has already
    // made one request.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{2, 1}, Case{3, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.item);
        const int before = ads->requests;
        controller->enableitems(c.item);
        frame();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(at("Items/Item" + std::to_string(k)).activeSelf(), k == c.item);
        EXPECT_FALSE(at("SideBar/Hint" + std::to_string(c.item)).activeSelf());
        EXPECT_TRUE(TweenAnimation::isPlaying(at("SideBar"), "Back"));
        EXPECT_EQ(ads->requests - before, c.requests);
    }
}

// The cutter as item 1, below the nails.
std::string cutterItems() {
    // Item1 has no "active": false, so it starts switched on. The cutter waits at y = -5, clear of
    // the nails at y = 0. Its three lists follow nail order: entry k - 1 of each belongs to nail
    // k.
    std::ostringstream s;
    s << R"({"name": "Item0", "active": false},
            {"name": "Item1", "children": [{"name": "Cutter", "position": [0, -5], "components": [
                {"type": "BoxCollider2D", "size": [0.5, 0.5]},
                {"type": "TweenAnimation", "id": "Open", "autoPlay": false, "fields": {"type": "PunchScale"}, "punch": [0.2, 0.2]},
                {"type": "NailCuttingCollission", "nailcutter": "Items/Item1",
                 "smallnail": ["Nails/SmallNail1", "Nails/SmallNail2", "Nails/SmallNail3", "Nails/SmallNail4", "Nails/SmallNail5"],
                 "allcolliders": ["Nails/SmallNail1", "Nails/SmallNail2", "Nails/SmallNail3", "Nails/SmallNail4", "Nails/SmallNail5"],
                 "hand": ["Nails/Hand1", "Nails/Hand2", "Nails/Hand3", "Nails/Hand4", "Nails/Hand5"]}]}]},
            {"name": "Item2", "active": false}, {"name": "Item3", "active": false})";
    return s.str();
}

// The five long nails in a row, nail k at (2k, 0), with their hint hands.
std::string longNails() {
    // The spacing of 2 keeps the touches apart. A cutter at nail 3 covers x from 5.75 to 6.25,
    // while nail 2 ends at 4.25 and nail 4 begins at 7.75.
    std::ostringstream s;
    s << R"({"name": "Nails", "children": [)";
    for (int k = 1; k <= 5; ++k)
        s << (k > 1 ? "," : "") << R"({"name": "SmallNail)" << k << R"(", "position": [)" << 2 * k << R"(, 0], "components": [
                {"type": "BoxCollider2D", "size": [0.5, 0.5]}, {"type": "Animator"}]}, {"name": "Hand)" << k << R"("})";
    s << "]}";
    return s.str();
}

class NailCutterTest : public NailCareTest {
protected:
    // The base SetUp has to run before the scene is built. The cutter pointer stays good when
    // Item1 is put away, since the object is switched off and not destroyed.
    void SetUp() override {
        NailCareTest::SetUp();
        buildScene(cutterItems(), true, longNails());
        controller->enableitems(1);
        frame();
        cutter = &at("Items/Item1/Cutter");
    }
    // Puts the cutter on nail k, at x = 2k. This starts the cut; the nail falls later, so callers
    // run more frames to see its end.
    void cut(int k) { moveTo(*cutter, {2.0f * static_cast<float>(k), 0}); }
    GameObject* cutter = nullptr;
};

TEST_F(NailCutterTest, OnlyTheNextNailCanBeCutAndTheLastReportsWhenItsCutHasEnded) {
    EXPECT_FALSE(need<Animator>(at("Nails/SmallNail1")).enabled()) << "no nail falls before it is cut";
    cut(3);  // not yet its turn
    EXPECT_EQ(controller->nailimg, 0);
    // The four touches follow each other two frames apart, and nailimg rises at the touch, without
    // waiting for the earlier cuts to end.
    for (int k = 1; k <= 4; ++k) cut(k);
    EXPECT_EQ(controller->nailimg, 4);
    frames(30);  // the fifth cut half a second after the fourth: the fourth's ends during the fifth's
    cut(5);
    EXPECT_EQ(controller->nailimg, 5);
    frames(24);  // 0.4 s after the touch: the tip starts to fall
    EXPECT_TRUE(need<Animator>(at("Nails/SmallNail5")).enabled());
    EXPECT_TRUE(at("Nails/SmallNail5").activeSelf());
    EXPECT_FALSE(at("Nails/SmallNail4").activeSelf()) << "the fourth has fallen";
    EXPECT_FALSE(buttonOn(2)) << "the fourth cut's end does not report";
    // With the two frames of the move, 26 frames had run at the checks above, 44 have run after
    // this wait and 53 after the next: 0.43, 0.73 and 0.88 s. The end of the cut must fall between
    // the last two.
    frames(18);  // 0.7 s
    EXPECT_FALSE(buttonOn(2)) << "not before the fifth cut has ended";
    EXPECT_EQ(cheers(), 0);
    frames(9);  // 0.85 s
    EXPECT_FALSE(at("Nails/SmallNail5").activeSelf());
    EXPECT_TRUE(buttonOn(2));
    EXPECT_FALSE(buttonOn(1));
    EXPECT_EQ(cheers(), 1);
    EXPECT_FALSE(at("Items/Item1").activeSelf()) << "the cutter is put away";
}

TEST_F(NailCutterTest, PuttingTheCutterAwayInTheMiddleOfACutStillEndsItAndReportsOnce) {
    for (int k = 1; k <= 4; ++k) cut(k);
    // A second lets the fourth cut end, so the fifth is the one cut still under way when the
    // cutter is switched off.
    frames(60);
    cut(5);
    frames(12);                  // 0.2 s into the last cut
    controller->enableitems(1);  // its button pressed again: the cutter off and on
    frames(60);                  // a full cut later
    EXPECT_FALSE(at("Nails/SmallNail5").activeSelf()) << "the tip still falls";
    EXPECT_TRUE(buttonOn(2));
    EXPECT_EQ(cheers(), 1);
    // Another second leaves time for a second report, should both the interrupted cut and a
    // resumed one reach their end.
    frames(60);
    EXPECT_EQ(cheers(), 1) << "reported once";
}

// The spray (its own object "SprayChild") as item 2, below the drops.
std::string sprayItems() {
    // Entry k - 1 of each list belongs to drop k. The spray waits at y = -5, clear of the drops,
    // so nothing fills until a test moves it.
    std::ostringstream s;
    s << R"({"name": "Item0", "active": false}, {"name": "Item1", "active": false},
            {"name": "Item2", "children": [{"name": "SprayChild", "position": [0, -5], "components": [
                {"type": "CircleCollider2D", "radius": 0.3},
                {"type": "spotspraycollission",
                 "hand": ["Marks/Hand1", "Marks/Hand2", "Marks/Hand3", "Marks/Hand4"],
                 "itemcollider": ["Marks/SpraywaterDrop1", "Marks/SpraywaterDrop2", "Marks/SpraywaterDrop3", "Marks/SpraywaterDrop4"],
                 "smallspot": ["Marks/SmallSpot1", "Marks/SmallSpot2", "Marks/SmallSpot3", "Marks/SmallSpot4"]}]}]},
            {"name": "Item3", "active": false})";
    return s.str();
}

// Four drops at (2k, 0), faded out, each on a spot, with their hint hands.
std::string sprayMarks() {
    // Drops start at alpha 0 and fill while sprayed. Two circles of radius 0.3 meet within 0.6, so
    // with drops 2 apart the spray reaches one at a time. It also overlaps that drop's spot, just
    // 0.1 higher.
    std::ostringstream s;
    s << R"({"name": "Marks", "children": [)";
    for (int k = 1; k <= 4; ++k)
        s << (k > 1 ? "," : "") << R"({"name": "SpraywaterDrop)" << k << R"(", "position": [)" << 2 * k << R"(, 0], "components": [
                {"type": "CircleCollider2D", "radius": 0.3}, {"type": "SpriteRenderer", "color": [1, 1, 1, 0]}]},
              {"name": "SmallSpot)" << k << R"(", "position": [)" << 2 * k << R"(, 0.1], "components": [
                {"type": "CircleCollider2D", "radius": 0.3}, {"type": "SpriteRenderer"}]},
              {"name": "Hand)" << k << R"("})";
    s << "]}";
    return s.str();
}

TEST_F(NailCareTest, TheSpraysLastDropTurnsEveryDropsAreaBackOnBeforeTheSprayGoes) {
    buildScene(sprayItems(), true, sprayMarks());
    // The two earlier hand-overs are called in order, in place of playing the remover and the
    // cutter, to bring the nail care to the spray.
    controller->gotonext();
    controller->gotonextSpray();
    controller->enableitems(2);
    frame();
    GameObject& spray = at("Items/Item2/SprayChild");
    auto area = [&](int k) { return need<CircleCollider2D>(at("Marks/SpraywaterDrop" + std::to_string(k))).enabled(); };
    auto alpha = [&](int k) { return need<SpriteRenderer>(at("Marks/SpraywaterDrop" + std::to_string(k))).color.a; };
    EXPECT_TRUE(area(1));
    for (int k = 2; k <= 4; ++k) EXPECT_FALSE(area(k)) << "only the first drop to begin with";
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        moveTo(spray, {2.0f * static_cast<float>(k), 0});
        // Filling from 0 to 1 takes 1 / 0.3 = 3.33 s, which is already 200 frames. The two frames
        // in moveTo give the small margin, so a shorter wait could leave alpha below 1.
        frames(200);  // 0.3 a second fills a drop in 3.4 s
        EXPECT_GE(alpha(k), 1.0f);
        // The filled drop's area goes off as the next one's comes on: after k = 2, drop 3 alone is
        // on.
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(area(j), j == k + 1) << "only the next drop can be sprayed: " << j;
        EXPECT_TRUE(at("Marks/Hand" + std::to_string(k + 1)).activeSelf());
    }
    EXPECT_FALSE(buttonOn(3));
    // The fourth drop has no successor. Drops 1 to 3 were off until now, so finding all four on
    // shows that the last fill switched them back.
    moveTo(spray, {8, 0});
    frames(200);
    for (int j = 1; j <= 4; ++j) EXPECT_TRUE(area(j)) << j;
    EXPECT_FALSE(at("Items/Item2").activeSelf()) << "the spray is put away";
    EXPECT_TRUE(buttonOn(3));
    EXPECT_FALSE(buttonOn(2));
}

TEST_F(NailCareTest, WithoutAnyAdObjectTheNailCareStillEndsOnTheForwardButton) {
    buildScene(plainItems(), false);
    controller->nailcutting();
    // 270 frames are 4.5 s, past the 4.2 s the side bar waits after the wash ends, so the delayed
    // start also runs without an ad object.
    frames(4 * 60 + 30);
    // The hand-overs go in stage order, each standing for one finished item. The fourth, further
    // down, ends the nail care and leaves no button enabled.
    controller->gotonext();
    controller->gotonextSpray();
    controller->gotonextSpraycleaner();
    EXPECT_TRUE(buttonOn(3));
    controller->gotonextSpraycleaner2();
    frame();
    EXPECT_TRUE(at("Forward").activeSelf());
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(buttonOn(k)) << k;
    EXPECT_EQ(plays(15), 2) << "the big sparkle when the wash ended and when the nails are done";
}

}  // namespace
}  // namespace spa::kittest
