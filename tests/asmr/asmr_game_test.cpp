// The ASMR makeover played through the built game by the automation driver with pointer input
// only (asmr_game.script, next to this file): which items switch on and off at each step, in
// the order the script asks, the facial-spa unlock, and the Facial card open on the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_game.hpp"

namespace spa {
namespace {

using nlohmann::json;

// The driver's answers in order; each read takes the next line and names the script line's
// query in its failure message.
class Lines {
public:
    // Takes the list by value and moves it in, so the references next() hands out point into this
    // object's own vector, which is not resized afterwards.
    explicit Lines(std::vector<json> l) : lines_(std::move(l)) {}
    // Moves on by one answer per call, whatever that answer holds, so a query added to the script
    // without a read at the same place here shifts the later checks onto the wrong lines. The name
    // passed in is used only in failure messages.
    const json& next(const char* what) {
        // Static because the function returns a reference: a plain local would be gone before the
        // caller could look at it.
        static const json none;
        if (at_ >= lines_.size()) {
            ADD_FAILURE() << "no answer left for " << what;
            return none;
        }
        const json& l = lines_[at_++];
        // An EXPECT and not an ASSERT, since a failing ASSERT does a bare return and this function
        // has to return a value. A driver error is reported here and reading goes on.
        EXPECT_FALSE(l.contains("error")) << what << ": " << l.dump();
        return l;
    }
    // Compares the path in the answer with the one asked for, which shows at once when script and
    // test are out of step. The flag read is activeInHierarchy, so an item that is on itself
    // counts as off under a parent that is off; an answer without the flag reads as false.
    bool active(const char* path) {
        const json& l = next(path);
        EXPECT_EQ(l.value("path", ""), path);
        return l.value("activeInHierarchy", false);
    }
    // Gives a copy, or a null json when the answer has no value. Null equals no number, string or
    // bool, so the comparison at the call fails as an ordinary expectation.
    json value(const char* path) {
        const json& l = next(path);
        EXPECT_EQ(l.value("path", ""), path);
        return l.contains("value") ? l["value"] : json();
    }
    // Counts the paths in a search by name, 0 when the answer lists none. The name is not compared
    // with the answer, so only the order of the calls ties the two together.
    std::size_t found(const char* name) { return next(name).value("paths", json::array()).size(); }
    json pref(const char* key) { return next(key)["value"]; }
    std::string scene() { return next("scene").value("scene", ""); }
    std::size_t left() const { return lines_.size() - at_; }

private:
    std::vector<json> lines_;
    // Index of the next unread answer. It grows only while it is below the list's size, so the
    // subtraction in left() cannot wrap.
    std::size_t at_ = 0;
};

// The game plays the whole script first and the test then reads the recorded answers, so each
// check speaks of the moment its query ran and not of the final state. That is why one path can be
// on, off and on again further down.
TEST(ASMRGameScene, PlaysFromTheFirstPlasterToTheForwardButton) {
    // The script is found from the content folder, so content and tests must stay side by side in
    // the source tree.
    const auto script = std::filesystem::path(SPA_SOURCE_CONTENT) / ".." / "tests" / "asmr" / "asmr_game.script";
    test::TempDir data;
    // The data folder is new and empty, which the later check that Facial is still null depends
    // on.
    const auto run = test::runGame({"--headless", "--data-dir", data.path().string(), "--content", SPA_SOURCE_CONTENT,
                                    "--scene", "ASMRGame", "--script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    Lines a(run.lines());
    const std::string D = "Canvas/Steps/DressUp";
    const std::string T = "Canvas/Steps/Tweezers";
    // Points into its argument. A temporary such as D + "/HairBar" lives until the end of the full
    // expression, long enough for the active() call; do not keep the pointer in a variable.
    auto at = [](const std::string& s) { return s.c_str(); };

    EXPECT_EQ(a.scene(), "ASMRGame");
    // plasters
    EXPECT_TRUE(a.active("Canvas/Picker"));
    EXPECT_FALSE(a.active("Canvas/EyePlaster"));
    EXPECT_FALSE(a.active("Canvas/Picker")) << "the picker goes with the plaster it took";
    EXPECT_EQ(a.value("Canvas/Face/Plasters/damagskin1"), true) << "its peel runs";
    EXPECT_FALSE(a.active("Canvas/PlasterHint"));
    EXPECT_FALSE(a.active("Canvas/Face/Plasters/damagskin1")) << "peeled off";
    EXPECT_TRUE(a.active("Canvas/Picker")) << "the picker is back";
    // One read per returned picker. The first two returns bring it back; at 3 it stays hidden and
    // the eye plaster opens instead.
    EXPECT_EQ(a.value("Mainscene"), 1);
    EXPECT_EQ(a.value("Mainscene"), 2);
    EXPECT_EQ(a.value("Mainscene"), 3);
    EXPECT_FALSE(a.active("Canvas/Picker")) << "the third return hides it";
    EXPECT_TRUE(a.active("Canvas/EyePlaster")) << "and opens item 6";
    EXPECT_TRUE(a.active("Canvas/EyePlaster/Glow")) << "three plasters: item 12";
    EXPECT_TRUE(a.active("Canvas/Face/CheekSparkles")) << "three plasters: item 9";
    // the eye plaster
    EXPECT_FALSE(a.active("Canvas/Face/LeftEye"));
    EXPECT_FALSE(a.active("Canvas/Face/Plasters")) << "the plasters' parent goes 1.5 s after the tap";
    // Two reads around the 2 s mark, off and then on, hold the delay from both sides. The soap
    // below is held the same way 1 s later.
    EXPECT_FALSE(a.active("Canvas/Face/LeftEye")) << "not before 2 s";
    EXPECT_TRUE(a.active("Canvas/Face/LeftEye"));
    EXPECT_EQ(a.value("Canvas/Face/LeftEye"), true) << "blinking";
    EXPECT_TRUE(a.active("Canvas/SoapHint"));
    EXPECT_FALSE(a.active("Canvas/Soaptool")) << "the soap 1 s after the eyes";
    EXPECT_TRUE(a.active("Canvas/Soaptool"));
    EXPECT_FALSE(a.active("Canvas/EyePlaster")) << "emptied and gone";
    // soap
    EXPECT_TRUE(a.active("Canvas/Soaptool"));
    EXPECT_FALSE(a.active("Canvas/Face/SoapSpots")) << "the spots 2 s after the first press";
    EXPECT_FALSE(a.active("Canvas/SoapHint"));
    EXPECT_TRUE(a.active("Canvas/Face/SoapSpots"));
    // A destroyed object is searched for by name and must give 0 paths, which is a stronger result
    // than being switched off.
    EXPECT_EQ(a.found("Soaptool"), 0u) << "the 80th spot destroys the soap";
    EXPECT_TRUE(a.active("Canvas/Shower"));
    EXPECT_TRUE(a.active("Canvas/Face/TowelFront"));
    EXPECT_FALSE(a.active("Canvas/Face/Dirt1"));
    EXPECT_EQ(a.value("Canvas/Face/Head"), "asmr/face_fresh");
    // shower
    EXPECT_TRUE(a.active("Canvas/Shower")) << "still there right after the 80th rinse";
    EXPECT_FALSE(a.active("Canvas/Shower")) << "gone 1 s later";
    EXPECT_FALSE(a.active("Canvas/Face/LeftEye")) << "eyes closed for the rest of the treatment";
    EXPECT_FALSE(a.active("Canvas/NextMarker")) << "item 84 was shown, and the opened step hid it";
    EXPECT_TRUE(a.active("Canvas/Steps/Cream"));
    EXPECT_FALSE(a.active("Canvas/NextMarker"));
    // cream
    EXPECT_EQ(a.found("TubeHint"), 1u);
    // The count goes from 1 to 4, so three more dabs follow the one made by hand.
    EXPECT_EQ(a.value("Canvas/Steps/Cream/tube/Tip"), 1) << "the first dab by hand";
    EXPECT_EQ(a.value("Canvas/Steps/Cream/tube/Tip"), 4) << "the others by itself";
    EXPECT_FALSE(a.active("Canvas/Hands")) << "the hands 1.3 s after the fourth dab";
    EXPECT_EQ(a.found("TubeHint"), 0u) << "item 88 destroyed with them";
    EXPECT_TRUE(a.active("Canvas/Hands"));
    EXPECT_TRUE(a.active("Canvas/Face/CreamLayer"));
    // Mainscene answered with a counter earlier and answers with a flag here. The path check
    // cannot tell such queries apart, so their order in the script matters.
    EXPECT_EQ(a.value("Mainscene"), true) << "the wipe-in runs";
    const json forehead = a.value("Canvas/Face/CreamLayer/Forehead/Glow");
    // Index 3 is the alpha of an r, g, b, a colour. At 0.005 a frame, 200 frames add up to 1.0.
    EXPECT_GE(forehead[3].get<double>(), 1.0) << "200 frames bring the first glow to full";
    EXPECT_EQ(a.value("Canvas/Face/CreamLayer/Chin/Glow")[3], 0) << "the chin waits for the third gate";
    EXPECT_EQ(a.value("Mainscene"), false) << "the wipe-in is over";
    EXPECT_FALSE(a.active("Canvas/Hands"));
    EXPECT_FALSE(a.active("Canvas/Face/FreshGlow")) << "item 52 came and opened the next step";
    EXPECT_FALSE(a.active("Canvas/NextMarker"));
    EXPECT_FALSE(a.active("Canvas/Steps/Cream"));
    EXPECT_TRUE(a.active("Canvas/Steps/Tweezers"));
    // tweezers
    EXPECT_FALSE(a.active(at(T + "/TweezersBar"))) << "the bar closes on a choice";
    EXPECT_TRUE(a.active(at(T + "/TweezersTool/Look")));
    {
        // Uses next() directly because the component list is needed and not a single value. The
        // pimple itself remains; only its collider must be missing.
        const json& pimple = a.next("pimple1");
        EXPECT_FALSE(pimple["components"].contains("BoxCollider2D")) << "plucked";
    }
    EXPECT_EQ(a.found("TweezersTool"), 0u) << "the tweezers go 3.2 s after the fifth pimple";
    EXPECT_TRUE(a.active("Canvas/PimpleWipe"));
    EXPECT_TRUE(a.active("Canvas/PimplesDone"));
    EXPECT_FALSE(a.active(at(T + "/Pimples/pimple3"))) << "the pimples go 1.3 s after Remove_pimplesss";
    EXPECT_FALSE(a.active("Canvas/Steps/Tweezers"));
    EXPECT_TRUE(a.active("Canvas/Steps/TowelOff"));
    // towel off
    EXPECT_EQ(a.value("Mainscene"), true) << "the wipe-out runs";
    EXPECT_TRUE(a.active("Canvas/Face/LeftEye")) << "the eyes open again";
    EXPECT_EQ(a.value("Mainscene"), false);
    EXPECT_FALSE(a.active("Canvas/Face/TowelFront"));
    EXPECT_FALSE(a.active("Canvas/NextMarker"));
    EXPECT_TRUE(a.active(at(D)));
    EXPECT_TRUE(a.active(at(D + "/HairBar")));
    // dress-up
    EXPECT_FALSE(a.active(at(D + "/HairBar/Next"))) << "no next button before a choice";
    EXPECT_TRUE(a.active("Canvas/Face/BackHair")) << "style 3 has its back hair";
    EXPECT_EQ(a.value("Canvas/Face/FrontHair"), "asmr/hair_front_3");
    EXPECT_TRUE(a.active(at(D + "/HairBar/Next")));
    EXPECT_FALSE(a.active("Canvas/Face/BackHair")) << "style 4 has none";
    // The third read shows that the back hair returns after style 4 had switched it off.
    EXPECT_TRUE(a.active("Canvas/Face/BackHair"));
    EXPECT_EQ(a.value("Canvas/Face/Head"), "asmr/face_dressup");
    EXPECT_FALSE(a.active(at(D + "/HairBar")));
    EXPECT_TRUE(a.active(at(D + "/DressBar")));
    EXPECT_EQ(a.value("Canvas/Face/Dress"), "asmr/dress_2");
    EXPECT_TRUE(a.active(at(D + "/LensBar")));
    EXPECT_EQ(a.value("Canvas/Face/RightEye/RightLens"), "asmr/lens_1");
    EXPECT_TRUE(a.active(at(D + "/LipsBar")));
    EXPECT_TRUE(a.active("Canvas/Face/Lips"));
    EXPECT_TRUE(a.pref("Facial").is_null()) << "nothing unlocked before the lips bar's next button";
    // Forward is off here and on a few lines below, so the lips bar's next button has to be what
    // opens it.
    EXPECT_FALSE(a.active(at(D + "/Closing/Forward")));
    EXPECT_EQ(a.pref("Facial"), 5);
    EXPECT_EQ(a.pref("NextScene"), "FacialSPA");
    EXPECT_FALSE(a.active(at(D + "/LipsBar")));
    EXPECT_TRUE(a.active(at(D + "/Closing")));
    EXPECT_TRUE(a.active(at(D + "/Closing/Forward")));
    // photo and forward
    EXPECT_TRUE(a.active("Canvas/Flash")) << "on at 0.2 s";
    // The flash is on from 0.2 to 0.4 s, 0.6 to 0.8 s and 1.0 to 1.2 s; these reads see the end of
    // the first flash and then the end of the last.
    EXPECT_FALSE(a.active("Canvas/Flash")) << "off at 0.4 s";
    EXPECT_FALSE(a.active("Canvas/Flash")) << "off after 1.2 s";
    EXPECT_EQ(a.pref("sceneName"), "MainMenu");
    // The way back passes through the loading scene, so two scene reads are needed before the menu
    // can be checked.
    EXPECT_EQ(a.scene(), "FakeLoading");
    EXPECT_EQ(a.scene(), "MainMenu");
    EXPECT_EQ(a.value("Canvas/Modes/Viewport/Content/FacialSPA"), true) << "the Facial card is open";
    // Nothing may be left over: an extra answer means the script asks something this test does not
    // check.
    EXPECT_EQ(a.left(), 0u);
}

}  // namespace
}  // namespace spa
