// Draws the player's friend: on an object with a SpriteRenderer or an Image, swaps the picture
// for the one of the friend picked in character select ("PickedFriend") when the object
// wakes. Content lists one picture per friend, in character select's order; with nobody picked
// (or a list too short) the content's own picture stays. Any scene that shows the player's
// character puts this beside its picture.
#pragma once

#include <string>
#include <vector>

#include "platform/reflection.hpp"

namespace spa {

class FriendPicture : public Component {
    SPA_COMPONENT(FriendPicture, Component)
public:
    std::vector<std::string> pictures;  // sprite names: friend 0, 1, 2
    static void bind(ClassBuilder<FriendPicture>& b);
    void awake() override;
};

}  // namespace spa
