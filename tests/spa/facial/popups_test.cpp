// The facial spa's four variant popups, each in a small scene of its own: the locks follow the
// stored keys (only 2 opens a variant), a second choice clears the first, a locked variant
// stays shown locked until its video pays, a paid video is kept even when the popup has gone,
// and the roller's popup opens the back spa when it first runs.
#include <sstream>

#include "kit/stage_scene.hpp"
#include "platform/application.hpp"
#include "shell/shell_fixture.hpp"
#include "spa/facial/popups.hpp"

namespace spa::kittest {
namespace {

// One popup class and the names its scene needs. The shared tests run once per row and read it
// through GetParam(), so a further popup of this kind is covered by adding a row rather than a
// test.
struct PopupRow {
    const char* cls;
    const char* prefix;
    // Index of the lock icon among a button's children, where Mark is 0: 2 means the order Mark,
    // Picture, Lock, and 1 means Mark, Lock, Picture.
    int lockChild;
    // JSON pasted into the popup's component. LIST is a placeholder for kSprites, and the object
    // names must be ones that buildPopup() creates.
    const char* fields;   // the class's own fields (sprite lists, preview, tool parts, opener)
    const char* preview;  // the object a choice shows
    const char* part;     // a tool part the close button makes usable
};

// Six entries, to match the six buttons V0 to V5.
const char* const kSprites = R"(["facial/a", "facial/b", "facial/c", "facial/d", "facial/e", "facial/f"])";

// The roller suite below takes its row by position, kPopups[2], so a row inserted above
// RoolerPopUp would change what that suite tests.
const std::vector<PopupRow> kPopups = {
    {"Popupcleaning", "soap", 2, R"("cleaningatoms": LIST, "Soap": "Preview", "soapchild": "Part", "soapparent": "Opener")", "Preview", "Part"},
    {"Cucumber", "cucumbr", 2, R"("Cucumber2": LIST, "C1": "Preview", "Childcucumber1": "Part", "Childcucumber2": "Part2", "parentcucumber": "Opener")",
     "Preview", "Part"},
    {"RoolerPopUp", "roller", 1, R"("cleaningatoms": LIST, "child": LIST, "RollerParent": "Preview", "childroler": "Part", "parentroller": "Opener")",
     "Preview", "Part"},
    {"LipsPopUp", "lipstick", 1, R"("LipsParent": LIST, "LipstickSprite": LIST, "LipstickParent": "Preview", "childlipstick": "Part", "parentlipstick": "Opener")",
     "Preview", "Part"},
};

class FacialPopupTest : public StageRoomTest, public ::testing::WithParamInterface<PopupRow> {
protected:
    void buildPopup() {
        const PopupRow& r = GetParam();
        std::string fields = r.fields;
        // The search restarts after each replacement until no LIST is left, since the roller and
        // lipstick rows hold two. It ends because kSprites does not itself contain LIST.
        for (std::size_t at; (at = fields.find("LIST")) != std::string::npos;) fields.replace(at, 4, kSprites);
        std::ostringstream s;
        s << R"({"name": "Buttons", "children": [)";
        for (int k = 0; k < 6; ++k) {
            s << (k ? "," : "") << R"({"name": "V)" << k << R"(", "children": [{"name": "Mark", "active": false}, )";
            s << (r.lockChild == 2 ? R"({"name": "Picture"}, {"name": "Lock"})" : R"({"name": "Lock"}, {"name": "Picture"})") << "]}";
        }
        // Close's button and the tool part's collider and animator start off, so a test that finds
        // them on knows the popup did it. Popup starts inactive, which gives a test time to store
        // keys before it first runs.
        s << R"(]},
            {"name": "Preview", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Head", "components": [{"type": "SpriteRenderer"}]}]},
            {"name": "Part", "components": [{"type": "BoxCollider2D", "enabled": false}, {"type": "Animator", "enabled": false}]},
            {"name": "Part2", "components": [{"type": "CircleCollider2D", "enabled": false}]},
            {"name": "Opener", "components": [{"type": "Button"}]},
            {"name": "Close", "components": [{"type": "Button", "enabled": false}, {"type": "Animator", "enabled": true}]},
            {"name": "Popup", "active": false, "components": [{"type": ")"
          << r.cls << R"(", "buttons": ["Buttons/V0", "Buttons/V1", "Buttons/V2", "Buttons/V3", "Buttons/V4", "Buttons/V5"],
               "closingbutton": "Close", )"
          << fields << "}]}";
        build(s.str());
        // Runs a frame while the popup is still inactive, so a popup that acted too early would
        // already have left its traces before open().
        frame();
    }
    // The popup first runs when it is shown.
    VariantPopup& open() {
        GameObject& o = at("Popup");
        o.setActive(true);
        frame();
        // The component is looked up by its class name, then cast to the base through which the
        // tests drive all four popups alike.
        return *dynamic_cast<VariantPopup*>(o.getComponent(GetParam().cls));
    }
    GameObject& at(const std::string& path) { return *engine.findByPath(path); }
    bool lockShown(int k) { return at("Buttons/V" + std::to_string(k)).child(GetParam().lockChild)->activeSelf(); }
    bool marked(int k) { return at("Buttons/V" + std::to_string(k) + "/Mark").activeSelf(); }
    std::string key(int k) const { return std::string(GetParam().prefix) + std::to_string(k); }
    // The handler keeps the callback of each requested video in rewards. A test makes a video pay
    // by calling its callback, and leaves it unpaid by not calling it.
    test::RecordingHandler& addFacade() { return engine.createObject("AdsManager").addComponent<test::RecordingHandler>(); }
};

TEST_P(FacialPopupTest, LocksFollowTheStoredKeysOnlyTwoOpens) {
    buildPopup();
    // The keys must be stored before open(), because the locks are checked right after the popup's
    // first frame.
    Prefs::setInt(key(3), 2);
    Prefs::setInt(key(4), 1);  // any value but 2 is locked
    open();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(lockShown(k)) << "variants 0-2 are never locked by code, so content's icon stays " << k;
    EXPECT_FALSE(lockShown(3));
    EXPECT_TRUE(lockShown(4));
    EXPECT_TRUE(lockShown(5)) << "an absent key reads as 0";
    // Preview is active in the scene data, so finding it hidden proves that the popup cleared it.
    EXPECT_FALSE(at("Preview").activeSelf()) << "the popup starts clear";
}

TEST_P(FacialPopupTest, ASecondChoiceClearsTheFirst) {
    buildPopup();
    addSoundManager();
    VariantPopup& p = open();
    p.selectionatoms(1);
    EXPECT_TRUE(marked(1));
    p.selectionatoms(2);
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(at(GetParam().preview).activeSelf());
    // Two choices, one sound each.
    EXPECT_EQ(plays(VariantPopup::kPickSound), 2);
    EXPECT_TRUE(need<Button>(at("Close")).enabled()) << "a choice lets the popup close";
    EXPECT_FALSE(need<Button>(at("Opener")).enabled()) << "the tool's opener is done";
    // Valid numbers are 0 to 5, one per button. A number outside that range must not even clear
    // the present mark.
    p.selectionatoms(9);  // no such variant: nothing changes
    EXPECT_TRUE(marked(2));
    // The close button makes the tool usable.
    EXPECT_FALSE(need<BoxCollider2D>(at("Part")).enabled());
    p.ColliderEnables();
    EXPECT_TRUE(need<BoxCollider2D>(at("Part")).enabled());
    EXPECT_TRUE(need<Animator>(at("Part")).enabled());
}

TEST_P(FacialPopupTest, ALockedVariantStaysLockedUntilItsVideoPays) {
    buildPopup();
    VariantPopup& p = open();
    p.unlockOnWatchVideo(4);  // no ad object: nothing at all
    EXPECT_TRUE(lockShown(4));
    // The ad object appears after the popup has started, so the popup has to look for it at the
    // tap and not once at its start.
    auto& facade = addFacade();
    p.unlockOnWatchVideo(4);
    ASSERT_EQ(facade.rewards.size(), 1u);
    EXPECT_TRUE(lockShown(4)) << "asking for the video is not being paid";
    EXPECT_FALSE(marked(4));
    EXPECT_FALSE(Prefs::hasKey(key(4)));
    p.unlockOnWatchVideo(4);  // the first never paid: the child asks again
    ASSERT_EQ(facade.rewards.size(), 2u);
    // Pays the second request only; the first callback is never called in this test.
    facade.rewards[1]();
    EXPECT_FALSE(lockShown(4));
    EXPECT_TRUE(marked(4));
    EXPECT_EQ(Prefs::getInt(key(4)), 2);
    EXPECT_EQ(p.rememberedId, 4);
    // Open now: its button chooses it at once, with no video.
    p.selectionatoms(0);
    // Choosing 0 just before took the mark off 4, so finding it on 4 again shows that this call
    // made the choice. The count staying at 2 shows that no video was asked for.
    p.unlockOnWatchVideo(4);
    EXPECT_EQ(facade.rewards.size(), 2u);
    EXPECT_TRUE(marked(4));
}

TEST_P(FacialPopupTest, AVideoThatPaysForAnEarlierTapOpensThatVariant) {
    buildPopup();
    VariantPopup& p = open();
    auto& facade = addFacade();
    p.unlockOnWatchVideo(3);
    p.unlockOnWatchVideo(5);
    // Variant 5 was tapped last, yet this callback must open 3. Each request therefore has to
    // carry its own number instead of reading the latest tap when it pays.
    facade.rewards[0]();  // the video asked for variant 3 pays last-but-one
    EXPECT_EQ(Prefs::getInt(key(3)), 2);
    EXPECT_FALSE(Prefs::hasKey(key(5)));
    EXPECT_TRUE(lockShown(5));
}

TEST_P(FacialPopupTest, AVideoPaidAfterThePopupWentIsKept) {
    buildPopup();
    open();
    auto& facade = addFacade();
    dynamic_cast<VariantPopup*>(at("Popup").getComponent(GetParam().cls))->unlockOnWatchVideo(5);
    engine.destroy(at("Popup"));
    // Lets the destruction finish before the video pays. The handler sits on an object of its own,
    // so its callbacks outlive the popup.
    frame();
    ASSERT_EQ(facade.rewards.size(), 1u);
    // The callback now runs with no popup behind it, so storing the key must not depend on the
    // popup object.
    facade.rewards[0]();
    EXPECT_EQ(Prefs::getInt(key(5)), 2);
}

INSTANTIATE_TEST_SUITE_P(FacialSpa, FacialPopupTest, ::testing::ValuesIn(kPopups), [](const auto& p) { return std::string(p.param.cls); });

// A separate suite, so that the test below runs on the roller's row alone. The tests written for
// FacialPopupTest are registered under that name and are not repeated here.
class FacialRollerPopupTest : public FacialPopupTest {};

TEST_P(FacialRollerPopupTest, OpensTheBackSpaWhenItFirstRuns) {
    buildPopup();
    EXPECT_FALSE(Prefs::hasKey("BackSpa")) << "not while the popup waits unseen";
    open();
    EXPECT_EQ(Prefs::getInt("BackSpa"), 5);
    EXPECT_EQ(Prefs::getString("NextScene"), "BackSPA");
}

INSTANTIATE_TEST_SUITE_P(FacialSpa, FacialRollerPopupTest, ::testing::Values(kPopups[2]), [](const auto& p) { return std::string(p.param.cls); });

// The soap popup's frame.
TEST_F(StageRoomTest, SoapPopupFrameOpensAndCloses) {
    build(R"({"name": "Back", "active": false},
             {"name": "Panel", "active": false, "components": [{"type": "TweenAnimation", "id": "Open", "autoPlay": false, "to": [0, 1]}]},
             {"name": "Frame", "components": [{"type": "PopUp1", "soappopup": "Panel", "popupback": "Back"}]})");
    auto& frameComp = need<PopUp1>(*engine.findByPath("Frame"));
    // No frame runs between the calls and their checks, so Panel and Back must switch within the
    // call itself, without waiting for Panel's tween.
    frameComp.clicksoap(7);
    EXPECT_TRUE(engine.findByPath("Panel")->activeSelf());
    EXPECT_TRUE(engine.findByPath("Back")->activeSelf());
    frameComp.closesoap(0);
    EXPECT_FALSE(engine.findByPath("Panel")->activeSelf());
    EXPECT_FALSE(engine.findByPath("Back")->activeSelf());
}

}  // namespace
}  // namespace spa::kittest
