// Everything the app registers goes in under its own name: no class refused as a duplicate,
// and every name leads back to the one class that carries it.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <nlohmann/json.hpp>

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

// A class's default instance, made on its own and never added to an object, reads every field
// (a writer comparing values with the defaults does this): no getter may reach for an object,
// a transform or an engine that is not there.
TEST(AppRegistrationTest, EveryFieldReadsOnADefaultInstance) {
    registerAllComponents();
    int read = 0;
    for (const ClassInfo* c : Registry::instance().all()) {
        if (!c->create) continue;
        const std::unique_ptr<Component> instance = c->create();
        ASSERT_NE(instance, nullptr) << c->name;
        EXPECT_FALSE(instance->attached());
        for (const FieldInfo* f : c->allFields()) {
            if (!f->get) continue;
            SCOPED_TRACE(c->name + "." + f->name);
            (void)f->get(*instance);
            ++read;
        }
    }
    EXPECT_GT(read, 100);
    const ClassInfo* rect = Registry::instance().find("RectTransform");
    ASSERT_NE(rect, nullptr);
    const auto detached = rect->create();
    EXPECT_EQ(rect->field("anchoredPosition")->get(*detached), (Json{0, 0}));
}

}  // namespace
}  // namespace spa
