// The foot spa's return-drag tools, each carried as its row says (the kit's drag test runs the
// rows) and, where it has one, what it does when it is created.
#include "kit/drag_family.hpp"

namespace spa::kittest {
namespace {

const std::vector<FamilyRow> kFootTools = familyRows({
    {"FootDrag", -0.5f, 45, false, "ShowerParticle", Anim::Untouched, false, true},
    {"WaxDrag2", -0.5f, 45, false, "ShowerParticle", Anim::Untouched, false, true},
    {"CrackRemover", kFree, 39, false, "", Anim::Paused, true, true},
    {"FootMasaj", kFree, -1, false, "", Anim::Paused, true, false},
    {"FootSoap", kFree, -1, false, "", Anim::Paused, false, true},
    {"FootWax", kFree, -1, false, "", Anim::Paused, false, true},
    {"FootTowel", kFree, -1, false, "", Anim::Paused, false, false},
});

INSTANTIATE_TEST_SUITE_P(FootSpa, FamilyTest, ::testing::ValuesIn(kFootTools),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(DragRoomTest, FootToolsSetTheirAnimationsAndParticlesWhenCreated) {
    expectCreation({
        {"CrackRemover", true, false, false},
        {"FootMasaj", true, false, false},
        {"FootDrag", std::nullopt, std::nullopt, true},
        {"WaxDrag2", std::nullopt, std::nullopt, false},
    });
}

}  // namespace
}  // namespace spa::kittest
