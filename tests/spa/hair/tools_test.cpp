// The hair spa's return-drag tools, each carried as its row says (the kit's drag test runs the
// rows) and, where it has one, what it does when it is created.
#include "kit/drag_family.hpp"

namespace spa::kittest {
namespace {

const std::vector<FamilyRow> kHairTools = familyRows({
    {"ShampooDarg", -0.5f, 22, false, "shampoparticle", Anim::Paused, false, true},
    {"DryerDrag", kFree, 42, false, "Dryerparticle", Anim::Paused, false, true},
    {"HairRemover", kFree, 41, true, "", Anim::Runs, false, true},
    {"HairTweser", kFree, -1, false, "", Anim::Runs, false, true},
    {"HairBurshSPa", kFree, -1, false, "", Anim::Runs, false, false},
    {"ShampooDRG", kFree, -1, false, "waterparticle", Anim::Paused, false, true},
    {"hairshampoodrag", kFree, -1, false, "waterparticle", Anim::Untouched, false, true},
    {"HairTowel", kFree, -1, false, "", Anim::Paused, false, false},
});

INSTANTIATE_TEST_SUITE_P(HairSpa, FamilyTest, ::testing::ValuesIn(kHairTools),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(DragRoomTest, HairToolsSetTheirAnimationsAndParticlesWhenCreated) {
    expectCreation({
        {"HairRemover", false, std::nullopt, false},
        {"HairTweser", false, std::nullopt, false},
        {"HairBurshSPa", false, std::nullopt, false},
        {"DryerDrag", std::nullopt, std::nullopt, true},
    });
}

}  // namespace
}  // namespace spa::kittest
