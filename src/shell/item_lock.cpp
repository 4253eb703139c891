// The item lock (see item_lock.hpp).
#include "shell/item_lock.hpp"

#include <spdlog/spdlog.h>

#include "ads/ad_facade.hpp"
#include "platform/application.hpp"
#include "shell/keys.hpp"

namespace spa {

void UnlockItems::bind(ClassBuilder<UnlockItems>& b) {
    b.field("item_Id", &UnlockItems::item_Id).field("item_Lock", &UnlockItems::item_Lock);
    b.field("coin", &UnlockItems::coin).field("value_Amount", &UnlockItems::value_Amount);
    b.field("perform_Function", &UnlockItems::perform_Function);
    b.op("popupActive", &UnlockItems::popupActive).op("UnlockWithWatchVideo", &UnlockItems::UnlockWithWatchVideo);
    b.op("unlockWithCoins", &UnlockItems::unlockWithCoins).op("unlockWatchVideo", &UnlockItems::unlockWatchVideo);
    b.op("reun", &UnlockItems::reun);
}

// Item 12 is stored under "Unlock_Item12". Changing this form would lock items that players have
// already opened.
std::string UnlockItems::keyFor(int itemId) { return std::string(Keys::UnlockItemPrefix) + std::to_string(itemId); }

// The open value here is 1, not the 5 that mode keys use (Keys::Unlocked).
bool UnlockItems::unlocked() const { return Prefs::getInt(key()) == 1; }

void UnlockItems::start() {
    if (unlocked() && item_Lock) item_Lock->setActive(false);
}

void UnlockItems::popupActive() {
    // A locked item does nothing here; opening it is left to the other methods.
    if (unlocked()) invokeBindings(perform_Function);
}

void UnlockItems::UnlockWithWatchVideo() {
    // An item that is already open runs its action straight away, with no video.
    if (unlocked()) {
        invokeBindings(perform_Function);
        return;
    }
    Handler* h = Ads::facade();
    if (!h) return;
    // The key is copied now because it could not be asked of an item that has gone by the time the
    // reward arrives. In that case only the unlock is stored and the action does not run.
    h->ShowRewardedAdsBoth([self = Ref<UnlockItems>(this), k = key()] {
        if (UnlockItems* item = self.get()) {
            item->reun();
        } else if (Engine::currentOrNull()) {
            Prefs::setInt(k, 1);
            spdlog::debug("reward for {} arrived after its item was gone; stored", k);
        }
    });
}

void UnlockItems::reun() {
    // Stored before the action runs, so bindings that check unlocked() already find the item open.
    Prefs::setInt(key(), 1);
    if (item_Lock) item_Lock->setActive(false);
    invokeBindings(perform_Function);
}

void UnlockItems::unlockWithCoins() {
    if (unlocked() || !coin) return;
    // Having exactly the amount is enough: 100 coins open an item with value_Amount 100. Unlike
    // reun, this does not run the action.
    if (Prefs::getInt(Keys::CoinCounter) >= value_Amount) {
        Prefs::setInt(key(), 1);
        if (item_Lock) item_Lock->setActive(false);
    }
}

}  // namespace spa
