// UnlockItems: the lock of one selectable item. The item opens for good, under
// "Unlock_Item<id>", either by a rewarded video through the ad facade or for a coin amount;
// its action (content bindings) runs when an open item is used.
//
// A rewarded video pays out later, through a callback, and the player may have left the
// scene by then. The callback therefore holds the item weakly: if the item is still there
// it unlocks as usual; if it has gone, the unlock is still stored, so a watched video is
// never lost.
#pragma once

#include <string>

#include "platform/reflection.hpp"

namespace spa {

class UnlockItems : public Component {
    SPA_COMPONENT(UnlockItems, Component)
public:
    int item_Id = 0;
    Ref<GameObject> item_Lock;
    bool coin = false;
    int value_Amount = 0;
    Bindings perform_Function;
    static void bind(ClassBuilder<UnlockItems>& b);

    // "Unlock_Item" followed by the id in decimal.
    static std::string keyFor(int itemId);
    std::string key() const { return keyFor(item_Id); }
    bool unlocked() const;

    void start() override;
    void popupActive();
    void UnlockWithWatchVideo();
    void unlockWithCoins();
    void unlockWatchVideo() { reun(); }
    void reun();
};

}  // namespace spa
