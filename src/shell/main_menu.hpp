// The main menu: six mode buttons that unlock one after another, and the highlight that
// follows whichever mode the player scrolls under the menu's selector.
//
// The mode keys, trigger names and scenes come from the one table in shell/keys.hpp, so the
// menu, the continue button and the unlocking scenes cannot drift apart. The lists here are
// scene content (six entries each, in mode order); an entry that content left out or that
// has gone is skipped rather than trusted.
#pragma once

#include <vector>

#include "platform/physics.hpp"
#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

class MainSelection : public Component {
    SPA_COMPONENT(MainSelection, Component)
public:
    static constexpr double kTriggerDelay = 0.1;  // seconds before the selector starts to look
    std::vector<Ref<GameObject>> Circles;     // highlight circles, each with its own animation
    std::vector<Ref<GameObject>> roundcirle;  // rings, each with its own animation
    std::vector<Ref<GameObject>> allLocked;   // lock overlays
    std::vector<Ref<Button>> allButtons;      // mode buttons (same length as allLocked)
    static void bind(ClassBuilder<MainSelection>& b);

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void DisableAll();
    // Lights mode k up (what the selector does when a mode's trigger reaches it).
    void highlight(int k);
    // The mode lit up now, or -1.
    int highlighted() const;
    void describeState(Json& out) const override { out["highlighted"] = highlighted(); }

private:
    Sequence enableTrigger();
};

}  // namespace spa
