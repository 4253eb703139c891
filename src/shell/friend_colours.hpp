// The three friends' colours: one character picture serves every friend. Character art is
// drawn in friend 1's colours with class names on the shapes that change (see
// content/sprites/README.md); content/friends.json gives each friend's colours, and this
// turns them into the sprite stylesheets the platform applies before rasterising:
//   - the default stylesheet (every plain sprite name) is the friend picked in character
//     select ("PickedFriend"); with nobody picked, none: the files' own colours, friend 1's;
//   - named styles "friend1", "friend2", "friend3" for pictures that show one friend whatever
//     was picked (character select's row of three: "shell/character@friend2").
// They are published before every scene is built, so every scene draws the picked friend.
//
// The file is outside input: read once, each bad entry reported with its path and value and
// left out (that colour stays the file's own), a missing or broken file one message and the
// files' own colours for everyone. Colours are #RRGGBB only, so nothing but a colour reaches
// the stylesheet.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sprites.hpp"

namespace spa {

struct FriendColours {
    // The classes a character picture may carry, the property each sets, and the key in
    // friends.json it takes its colour from ("hair-line" strokes in the hair's shade).
    struct Slot {
        std::string_view cssClass, property, key;
    };
    static constexpr std::array<Slot, 7> kSlots{{
        {"skin", "fill", "skin"},
        {"skin-shade", "fill", "skin-shade"},
        {"hair", "fill", "hair"},
        {"hair-shade", "fill", "hair-shade"},
        {"hair-line", "stroke", "hair-shade"},
        {"dress", "fill", "dress"},
        {"dress-shade", "fill", "dress-shade"},
    }};
    static constexpr int kCount = 3;

    std::array<std::string, kCount> stylesheets;  // per friend; empty: the files' own colours

    // Reads <contentDir>/friends.json (problems logged, see above).
    static FriendColours read(const std::filesystem::path& contentDir);
    // Parses the file's text; `label` names it in messages.
    static FriendColours parse(std::string_view text, std::string_view label);

    // The sprite styles for this pick (0..2, anything else: nobody).
    SpriteStyles styles(int picked) const;

    // What the game uses: set once at start-up, published before each scene.
    static void use(FriendColours colours);
    static void publishFor(int picked);
    // Publishes for the friend stored under "PickedFriend".
    static void publishPicked();
};

}  // namespace spa
