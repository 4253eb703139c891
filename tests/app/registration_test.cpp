// Everything the app registers goes in under its own name: no class refused as a duplicate,
// and every name leads back to the one class that carries it.
#include <gtest/gtest.h>

#include <set>

#include "app/game_app.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

TEST(AppRegistrationTest, EveryClassHasAUniqueName) {
    registerAllComponents();
    registerAllComponents();  // a second run changes nothing
    const Registry& r = Registry::instance();
    EXPECT_TRUE(r.refused().empty()) << "refused as duplicates: " << ::testing::PrintToString(r.refused());

    std::set<std::string> names;
    for (const ClassInfo* c : r.all()) {
        EXPECT_TRUE(names.insert(c->name).second) << c->name;
        EXPECT_EQ(r.find(c->name), c) << c->name;
        // A class's base is registered too, under its own name (content may ask for either).
        if (c->base) {
            EXPECT_EQ(r.find(c->base->name), c->base) << c->name << " -> " << c->base->name;
        }
    }
    // A few from each room, so an empty list cannot pass.
    for (const char* cls : {"Button", "TweenAnimation", "AudioSource", "SoundManager", "SOAP", "FootBarControl"})
        EXPECT_NE(r.find(cls), nullptr) << cls;
}

}  // namespace
}  // namespace spa
