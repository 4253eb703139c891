// Shows and hides scene objects from content bindings.
//
// A button or an animation event can only call an operation of a component, and a spa scene
// often just needs a look switched: the massager's switch shows its "on" face when tapped, a
// panel comes up with its tool. ActiveSwitch holds a list of objects and shows or hides entry
// k, so the content binds `ActiveSwitch.Show` / `ActiveSwitch.Hide` with k as the argument
// instead of each scene writing its own one-line component. An entry that is missing or gone
// is reported once and skipped.
#pragma once

#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"

namespace spa {

class ActiveSwitch : public Component {
    SPA_COMPONENT(ActiveSwitch, Component)
public:
    std::vector<Ref<GameObject>> objects;
    static void bind(ClassBuilder<ActiveSwitch>& b);

    void Show(int k) { set(k, true); }
    void Hide(int k) { set(k, false); }

private:
    void set(int k, bool active);
    WarnOnce warned_;
};

void registerActiveSwitch();

}  // namespace spa
