// The picked friend's picture (see friend_picture.hpp).
#include "shell/friend_picture.hpp"

#include "platform/sprite_renderer.hpp"
#include "platform/ui.hpp"
#include "shell/character_select.hpp"

namespace spa {

void FriendPicture::bind(ClassBuilder<FriendPicture>& b) { b.field("pictures", &FriendPicture::pictures).naming(Names::Sprite); }

// Reads the pick once, on waking, so a later pick does not change an object already awake. The
// negative test comes first because the cast would turn -1 into a huge index. An object with both
// components gets both changed.
void FriendPicture::awake() {
    const int k = characterselect::picked();
    if (k < 0 || static_cast<std::size_t>(k) >= pictures.size() || pictures[static_cast<std::size_t>(k)].empty()) return;
    const std::string& picture = pictures[static_cast<std::size_t>(k)];
    if (auto* s = getComponent<SpriteRenderer>()) s->sprite = picture;
    if (auto* i = getComponent<Image>()) i->sprite = picture;
}

}  // namespace spa
