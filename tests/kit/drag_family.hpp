// The return-drag family's table, shared by the kit's drag tests and the scene rooms' tests:
// each room lists the rows of its own tool classes, the kit's test carries every row through
// the same steps (CarriesAsItsRowSays) and checks that every registered tool class has a row.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "app/game_app.hpp"
#include "kit/drag_tools.hpp"
#include "kit_test_support.hpp"
#include "platform/animation.hpp"
#include "platform/particles.hpp"

namespace spa::kittest {

enum class Anim { Untouched, Paused, Runs };

struct FamilyRow {
    const char* cls;
    float cap;  // NaN: free
    int slot;   // -1: none
    bool onPress;
    const char* particles;  // "" : none
    Anim own;
    bool childRuns;
    bool stopsSound;
};

inline void PrintTo(const FamilyRow& r, std::ostream* os) { *os << r.cls; }

inline constexpr float kFree = std::numeric_limits<float>::quiet_NaN();

// Every room's rows, gathered as the test files' tables are made.
inline std::vector<FamilyRow>& allFamilyRows() {
    static std::vector<FamilyRow> rows;
    return rows;
}
inline std::vector<FamilyRow> familyRows(std::vector<FamilyRow> rows) {
    allFamilyRows().insert(allFamilyRows().end(), rows.begin(), rows.end());
    return rows;
}

// With every room's classes registered, as the game has them.
class DragRoomTest : public KitWorld {
protected:
    static void SetUpTestSuite() {
        KitWorld::SetUpTestSuite();
        registerAllComponents();
    }

    struct CreationCase {
        const char* cls;
        std::optional<bool> own, child;  // expected after creation (both start enabled)
        bool stopsParticles;
    };
    // What the classes do to their animations and particles when they are created.
    void expectCreation(const std::vector<CreationCase>& cases) {
        for (const CreationCase& c : cases) {
            SCOPED_TRACE(c.cls);
            const ClassInfo* info = Registry::instance().find(c.cls);
            ASSERT_NE(info, nullptr);
            // Built and made live at once, as a scene is: the particles are a child that plays
            // when it wakes, which is after the tool has woken.
            // Each animator starts the other way round from what creation should leave it at.
            auto onOff = [](const std::optional<bool>& after) { return after && *after ? "false" : "true"; };
            GameObject& live = build(std::string(R"({"name": "T", "components": [{"type": "Animator", "enabled": )") + onOff(c.own) +
                                     R"(}, {"type": ")" + c.cls + R"("}],
                "children": [{"name": "Child", "components": [{"type": "Animator", "enabled": )" + onOff(c.child) +
                                     R"(}, {"type": "ParticleSystem"}]}]})");
            auto& own = need<Animator>(live);
            auto& childAnim = need<Animator>(*live.child(0));
            auto& ps = need<ParticleSystem>(*live.child(0));
            dynamic_cast<ReturnDrag&>(*live.getComponent(c.cls)).particle = &ps;
            EXPECT_TRUE(ps.isPlaying());
            frame();
            if (c.own) {
                EXPECT_EQ(own.enabled(), *c.own);
            }
            if (c.child) {
                EXPECT_EQ(childAnim.enabled(), *c.child);
            }
            EXPECT_EQ(ps.isPlaying(), !c.stopsParticles);
        }
    }
};

class FamilyTest : public DragRoomTest, public ::testing::WithParamInterface<FamilyRow> {};

}  // namespace spa::kittest
