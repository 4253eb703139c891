// The hand spa's return-drag tools, each carried as its row says (the kit's drag test runs the
// rows) and, where it has one, what it does when it is created.
#include "kit/drag_family.hpp"

namespace spa::kittest {
namespace {

const std::vector<FamilyRow> kHandTools = familyRows({
    {"HandDrag", -1, 35, false, "waterparticle", Anim::Paused, false, true},
    {"spotpolishdrag", kFree, -1, false, "particles", Anim::Untouched, false, false},
    {"HandSoap", kFree, -1, false, "", Anim::Paused, false, true},
    {"HandWax", kFree, -1, false, "", Anim::Paused, false, true},
    {"HandMoisture", kFree, -1, false, "", Anim::Paused, false, false},
    {"HandMoistureRemove", kFree, -1, false, "", Anim::Paused, false, false},
    {"HandWaxTowel", kFree, -1, false, "", Anim::Paused, false, false},
    {"NailCutterDrag", kFree, -1, false, "", Anim::Untouched, false, false},
});

INSTANTIATE_TEST_SUITE_P(HandSpa, FamilyTest, ::testing::ValuesIn(kHandTools),
                         [](const auto& p) { return std::string(p.param.cls); });

}  // namespace
}  // namespace spa::kittest
