// The item lock: coins, the rewarded-video path through the facade, and the stored unlock.
#include <gtest/gtest.h>

#include "shell/item_lock.hpp"
#include "shell/keys.hpp"
#include "shell_fixture.hpp"

namespace spa {
namespace {

// Counts how often the item's action ran (bound as content would bind it).
class ItemAction : public Component {
    SPA_COMPONENT(ItemAction, Component)
public:
    int runs = 0;
    static void bind(ClassBuilder<ItemAction>& b) { b.op("use", &ItemAction::use); }
    void use() { ++runs; }
};

class ShellItemLock : public test::ShellTest {
protected:
    ShellItemLock() { Registry::instance().add<ItemAction>(); }
    UnlockItems& item(int id, bool coin, int amount) {
        action = &makeWith<ItemAction>("Action");
        lock = &make("Lock");
        return makeWith<UnlockItems>("Item", [&](UnlockItems& u) {
            u.item_Id = id;
            u.item_Lock = lock;
            u.coin = coin;
            u.value_Amount = amount;
            u.perform_Function = {Binding{Ref<GameObject>(&action->gameObject()), "ItemAction", "use", nullptr}};
        });
    }
    ItemAction* action = nullptr;
    GameObject* lock = nullptr;
};

TEST_F(ShellItemLock, CoinsUnlockWhenThereAreEnoughAndNeverRunTheAction) {
    struct Case {
        bool coin;
        int amount;
        int coins;  // "CoinCounter" (0 = absent, as in every real game)
        bool opens;
    };
    const std::vector<Case> cases = {
        {true, 0, 0, true},    // free item
        {true, 5, 0, false},   // coins are never earned, so this stays locked
        {true, 5, 5, true},
        {true, 5, 4, false},
        {false, 0, 0, false},  // not for coins at all
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coin " << c.coin << " amount " << c.amount << " coins " << c.coins);
        if (c.coins) Prefs::setInt(Keys::CoinCounter, c.coins);
        UnlockItems& u = item(++id, c.coin, c.amount);
        frames(1);
        EXPECT_TRUE(lock->activeSelf());
        u.unlockWithCoins();
        EXPECT_EQ(Prefs::getInt("Unlock_Item" + std::to_string(id)), c.opens ? 1 : 0);
        EXPECT_EQ(lock->activeSelf(), !c.opens);
        EXPECT_EQ(action->runs, 0);
        if (c.coins) {
            EXPECT_EQ(Prefs::getInt(Keys::CoinCounter), c.coins) << "coins are not spent";
        }
        engine.settings().deleteKey(Keys::CoinCounter);
    }
}

TEST_F(ShellItemLock, TheVideoPathAsksTheFacadeOnlyWhenThereIsOneAndPaysOutOnce) {
    UnlockItems& u = item(7, false, 0);
    frames(1);
    u.UnlockWithWatchVideo();  // no ad objects at all: nothing happens
    EXPECT_TRUE(lock->activeSelf());
    EXPECT_EQ(Prefs::getInt("Unlock_Item7"), 0);

    auto& ads = addFacade();
    u.UnlockWithWatchVideo();
    ASSERT_EQ(ads.calls, std::vector<std::string>{"ShowRewardedVideo"});
    EXPECT_TRUE(lock->activeSelf()) << "nothing until the reward arrives";
    u.popupActive();
    EXPECT_EQ(action->runs, 0) << "a locked item does nothing";
    ads.rewards[0]();
    ads.rewards[0]();  // a network that reports twice
    EXPECT_EQ(Prefs::getInt("Unlock_Item7"), 1);
    EXPECT_FALSE(lock->activeSelf());
    EXPECT_EQ(action->runs, 1);
    // Unlocked: using it runs the action and shows no ad.
    u.UnlockWithWatchVideo();
    u.popupActive();
    EXPECT_EQ(action->runs, 3);
    EXPECT_EQ(ads.calls.size(), 1u);
}

TEST_F(ShellItemLock, AnUnlockSurvivesTheSceneAndShowsAtTheNextStart) {
    UnlockItems& u = item(3, false, 0);
    u.unlockWatchVideo();
    EXPECT_EQ(action->runs, 1);
    ASSERT_TRUE(engine.loadSceneNow("CharacterSelect"));
    item(3, false, 0);  // another scene shows the same item
    frames(1);
    EXPECT_FALSE(lock->activeSelf());
    (void)u;
}

TEST_F(ShellItemLock, ARewardThatArrivesAfterTheItemIsGoneIsStillKept) {
    auto& ads = addFacade();
    engine.dontDestroyOnLoad(ads.gameObject());
    item(9, false, 0).UnlockWithWatchVideo();
    ASSERT_EQ(ads.rewards.size(), 1u);
    ASSERT_TRUE(engine.loadSceneNow("MainMenu"));  // the child left while the ad played
    ads.rewards[0]();
    EXPECT_EQ(Prefs::getInt("Unlock_Item9"), 1);
}

TEST(ShellUnlockItemsKey, IsThePrefixFollowedByTheIdInDecimal) {
    EXPECT_EQ(UnlockItems::keyFor(0), "Unlock_Item0");
    EXPECT_EQ(UnlockItems::keyFor(42), "Unlock_Item42");
    EXPECT_EQ(UnlockItems::keyFor(-3), "Unlock_Item-3");
}

}  // namespace
}  // namespace spa
