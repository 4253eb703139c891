// The objects the game keeps for its whole run: the first instance survives scene loads and
// a copy placed in a later scene removes its own object; once the kept one is gone, the next
// copy takes over.
#include <gtest/gtest.h>

#include "ads/ad_facade.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound.hpp"
#include "shell_fixture.hpp"

namespace spa {
namespace {

// Takes each kept component type through the same life: first instance, scene load, rejected copy,
// destruction, successor. Kept gives the typed test one way to read every class's static pointer,
// so a new type needs both a specialization and an entry in KeptTypes. Dont_Destroy is tested
// apart because it rejects copies too but goes away with its scene by default.
class ShellKeptObject : public test::ShellTest {};

// Declared without a body, so a type listed in KeptTypes without its own specialization fails to
// compile.
template <class T> struct Kept;
template <> struct Kept<SoundManager> {
    static SoundManager* get() { return SoundManager::instance.get(); }
};
template <> struct Kept<SoundManager2> {
    static SoundManager2* get() { return SoundManager2::Instance.get(); }
};
template <> struct Kept<Viberations> {
    static Viberations* get() { return Viberations::instance.get(); }
};
template <> struct Kept<BgSoundController> {
    static BgSoundController* get() { return BgSoundController::instance.get(); }
};
template <> struct Kept<adsManager> {
    static adsManager* get() { return adsManager::instance.get(); }
};
template <> struct Kept<appOpenManager> {
    static appOpenManager* get() { return appOpenManager::instance.get(); }
};

template <class T> class ShellPersistent : public test::ShellTest {};
using KeptTypes = ::testing::Types<SoundManager, SoundManager2, Viberations, BgSoundController, adsManager, appOpenManager>;
TYPED_TEST_SUITE(ShellPersistent, KeptTypes);

TYPED_TEST(ShellPersistent, FirstInstanceWinsAcrossSceneLoads) {
    // The base class depends on TypeParam here, so inherited members need this-> and the member
    // template needs the extra keyword to parse.
    TypeParam& first = this->template makeWith<TypeParam>("Kept");
    this->frames(1);
    ASSERT_EQ(Kept<TypeParam>::get(), &first);
    ASSERT_TRUE(this->engine.loadSceneNow("MainMenu"));
    this->frames(1);
    ASSERT_EQ(Kept<TypeParam>::get(), &first) << "survives the load";
    EXPECT_TRUE(first.gameObject().persistent());

    // A Ref tests false once its object is destroyed, where a plain pointer would dangle.
    Ref<GameObject> copy = &this->make("Copy", [](GameObject& o) { o.addComponent<TypeParam>(); });
    this->frames(2);
    EXPECT_FALSE(copy) << "the later copy removed its own object";
    EXPECT_EQ(Kept<TypeParam>::get(), &first);

    this->engine.destroy(first.gameObject());
    this->frames(1);
    // The test does not reset the static pointer; it has to read null just because its object is
    // gone.
    EXPECT_EQ(Kept<TypeParam>::get(), nullptr);
    TypeParam& next = this->template makeWith<TypeParam>("Next");
    this->frames(1);
    EXPECT_EQ(Kept<TypeParam>::get(), &next) << "a dead instance does not block the next one";
}

TEST_F(ShellKeptObject, DontDestroyKeepsItsFirstInstanceButOnlyPersistsOnRequest) {
    auto& first = makeWith<Dont_Destroy>("Keeper");
    Ref<GameObject> copy = &make("Copy", [](GameObject& o) { o.addComponent<Dont_Destroy>(); });
    frames(1);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(first.gameObject().persistent());
    ASSERT_TRUE(engine.loadSceneNow("MainMenu"));
    // The load destroyed the keeper, so the reference first must not be used from here on.
    EXPECT_EQ(Dont_Destroy::instance.get(), nullptr) << "not kept: gone with its scene";
    auto& again = makeWith<Dont_Destroy>("Keeper");
    // No frame has run since the object was made: the instance is claimed as it goes live.
    EXPECT_EQ(Dont_Destroy::instance.get(), &again);
}

}  // namespace
}  // namespace spa
