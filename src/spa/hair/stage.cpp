// The hair bar's blink and the plucked hair's delayed switch-off (see stage.hpp).
#include "spa/hair/stage.hpp"

namespace spa {

Sequence HairBarAtom::blink() {
    for (;;) {
        co_await seconds(4);
        if (openeyes) openeyes->setActive(false);
        if (closeeyes) closeeyes->setActive(true);
        co_await seconds(0.1);
        if (closeeyes) closeeyes->setActive(false);
        if (openeyes) openeyes->setActive(true);
    }
}

Sequence objectDisable::later() {
    co_await seconds(3);
    gameObject().setActive(false);
}

}  // namespace spa
