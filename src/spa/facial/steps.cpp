// The facial spa's shared steps (see steps.hpp).
#include "spa/facial/steps.hpp"

#include "platform/sprite_renderer.hpp"
#include "platform/ui.hpp"

namespace spa::facial {

// Each kind of picture found on the object is switched, so one carrying both changes both. A null
// object is ignored.
void showPicture(GameObject* o, bool shown) {
    if (!o) return;
    if (Image* i = o->getComponent<Image>()) i->setEnabled(shown);
    if (SpriteRenderer* r = o->getComponent<SpriteRenderer>()) r->setEnabled(shown);
}

// Visibility is left alone: a picture hidden by showPicture stays hidden at any alpha.
void setPictureAlpha(GameObject* o, float alpha) {
    if (!o) return;
    if (Image* i = o->getComponent<Image>()) i->color.a = alpha;
    if (SpriteRenderer* r = o->getComponent<SpriteRenderer>()) r->color.a = alpha;
}

}  // namespace spa::facial
