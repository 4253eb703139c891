// The back spa's return-drag tools, each carried as its row says (the kit's drag test runs the
// rows) and, where it has one, what it does when it is created.
#include "kit/drag_family.hpp"

namespace spa::kittest {
namespace {

const std::vector<FamilyRow> kBackTools = familyRows({
    {"Masaj", kFree, 39, false, "", Anim::Untouched, false, false},
    {"SoapS", kFree, -1, false, "SoapParticle", Anim::Paused, false, false},
    {"FirstTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"MoistureeCream", kFree, -1, false, "", Anim::Paused, false, false},
    {"Pimples", kFree, -1, false, "", Anim::Paused, false, false},
    {"WaxScrpt", kFree, -1, false, "", Anim::Paused, false, false},
});

INSTANTIATE_TEST_SUITE_P(BackSpa, FamilyTest, ::testing::ValuesIn(kBackTools),
                         [](const auto& p) { return std::string(p.param.cls); });

TEST_F(DragRoomTest, BackToolsSetTheirAnimationsAndParticlesWhenCreated) {
    expectCreation({
        {"SoapS", std::nullopt, std::nullopt, true},
    });
}

}  // namespace
}  // namespace spa::kittest
