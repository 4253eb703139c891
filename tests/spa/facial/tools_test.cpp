// The facial spa's return-drag tools, each carried as its row says (the kit's drag test runs the
// rows) and, where it has one, what it does when it is created.
#include "kit/drag_family.hpp"

namespace spa::kittest {
namespace {

// The first entry of a row is the class name. It also becomes the name of that row's test below,
// so it must be unique and hold only letters, digits and underscores.
const std::vector<FamilyRow> kFacialTools = familyRows({
    {"DrahShower", -1, 43, false, "ShowerParticle", Anim::Untouched, false, true},
    {"RollerStone", kFree, 22, false, "", Anim::Paused, true, true},
    {"Tweeser", kFree, -1, false, "", Anim::Runs, false, true},
    {"GreenMask", kFree, -1, false, "", Anim::Paused, false, true},
    {"PimpleRemover", kFree, -1, false, "", Anim::Paused, false, true},
    {"SOAP", kFree, -1, false, "", Anim::Paused, false, true},
    {"BlackMask", kFree, -1, false, "", Anim::Paused, false, false},
    {"CucumberD", kFree, -1, false, "", Anim::Paused, false, false},
    {"FicalHand", kFree, -1, false, "", Anim::Paused, false, false},
    {"Lipstik", kFree, -1, false, "", Anim::Paused, false, false},
    {"Streamer", kFree, -1, false, "", Anim::Untouched, false, true},
    {"TOWEL1", kFree, -1, false, "", Anim::Untouched, false, false},
});

INSTANTIATE_TEST_SUITE_P(FacialSpa, FamilyTest, ::testing::ValuesIn(kFacialTools),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(DragRoomTest, FacialToolsSetTheirAnimationsAndParticlesWhenCreated) {
    expectCreation({
        {"RollerStone", std::nullopt, false, false},
    });
}

TEST_F(DragRoomTest, SomeFacialToolsSpellTheirFieldsTheirOwnWay) {
    // Field names are matched by exact spelling, so Screenpoint and screenPoint count as two
    // names, and field() gives null for one that the class does not have.
    for (const char* cls : {"CucumberD", "RollerStone", "Streamer", "Lipstik"}) {
        const ClassInfo* info = Registry::instance().find(cls);
        // Stops the test if the class is not registered, because info is dereferenced next.
        ASSERT_NE(info, nullptr);
        for (const char* f : {"Screenpoint", "Offset", "startposition", "startparent"}) EXPECT_NE(info->field(f), nullptr) << cls << "." << f;
        // The other spelling must be absent, so these four classes do not answer to both.
        EXPECT_EQ(info->field("screenPoint"), nullptr) << cls;
    }
    // SOAP is the contrast: it does have screenPoint, which shows that the null results above come
    // from those classes and not from the lookup.
    const ClassInfo* soap = Registry::instance().find("SOAP");
    ASSERT_NE(soap, nullptr);
    EXPECT_NE(soap->field("screenPoint"), nullptr);
}

}  // namespace
}  // namespace spa::kittest
