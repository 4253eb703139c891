// The steamer's switch (see stage.hpp).
#include "spa/facial/stage.hpp"

#include "platform/physics.hpp"

namespace spa {

// A missing steamercollider and an object without a polygon end the same way: one warning path,
// and no trigger changes state.
void SwitchOnOFF::set(bool on) {
    PolygonCollider2D* c = steamercollider ? steamercollider->getComponent<PolygonCollider2D>() : nullptr;
    if (!c) {
        warned_("no polygon", "SwitchOnOFF on \"{}\": the steamer has no polygon trigger to switch", gameObject().path());
        return;
    }
    c->setEnabled(on);
}

}  // namespace spa
