// Objects shown and hidden by bindings (see active_switch.hpp).
#include "kit/active_switch.hpp"

#include <string>

namespace spa {

void ActiveSwitch::bind(ClassBuilder<ActiveSwitch>& b) {
    b.field("objects", &ActiveSwitch::objects);
    b.op("Show", &ActiveSwitch::Show).op("Hide", &ActiveSwitch::Hide);
}

void ActiveSwitch::set(int k, bool active) {
    // The sign is tested before the cast, because -1 cast to size_t would become a huge index. An
    // entry out of range and a reference whose object is gone both end up as null.
    GameObject* o = k >= 0 && static_cast<std::size_t>(k) < objects.size() ? objects[static_cast<std::size_t>(k)].get() : nullptr;
    if (!o) {
        // The entry number is the warning's key, so each bad entry gets its own report.
        warned_(std::to_string(k), "ActiveSwitch on \"{}\": no object at entry {} (of {})", gameObject().path(), k,
                objects.size());
        return;
    }
    o->setActive(active);
}

void registerActiveSwitch() { Registry::instance().add<ActiveSwitch>(); }

}  // namespace spa
