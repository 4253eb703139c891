// The friends' colours as sprite stylesheets (see friend_colours.hpp).
#include "shell/friend_colours.hpp"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/application.hpp"
#include "shell/keys.hpp"

namespace spa {

namespace {

// Accepts exactly seven characters, so "#fff" and "#12345g" both fail. The text is pasted into a
// stylesheet as it stands, so anything looser could break the rule around it.
bool isHexColour(const nlohmann::json& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 7 || s[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Short, printable form of a value for a message.
std::string shown(const nlohmann::json& v) {
    std::string s = v.dump();
    // Keeps 57 characters and adds three dots, so a long value comes out at exactly 60.
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

// Made on first call, so publishing before use() works and simply gives empty stylesheets.
FriendColours& inUse() {
    static FriendColours colours;
    return colours;
}

}  // namespace

FriendColours FriendColours::parse(std::string_view text, std::string_view label) {
    FriendColours out;
    // The last two arguments turn exceptions off and allow comments in the file. Broken text
    // therefore comes back as a discarded value, which the next test catches.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
    // The order matters: a key may only be looked up once the value is known to be an object that
    // contains it.
    if (j.is_discarded() || !j.is_object() || !j.contains("friends") || !j["friends"].is_array()) {
        spdlog::warn("{}: not a JSON object with a \"friends\" list; every friend is drawn in the picture files' "
                     "own colours",
                     label);
        return out;
    }
    const nlohmann::json& list = j["friends"];
    // A wrong count is reported but does not stop the parse: entries past the third are ignored,
    // and friends without an entry keep an empty stylesheet.
    if (list.size() != kCount)
        spdlog::warn("{}: \"friends\" lists {} friends, the game has {}; the missing ones are drawn in the picture "
                     "files' own colours",
                     label, list.size(), kCount);
    for (std::size_t k = 0; k < list.size() && k < kCount; ++k) {
        const nlohmann::json& f = list[k];
        const std::string at = std::string(label) + ": friends[" + std::to_string(k) + "]";
        if (!f.is_object()) {
            spdlog::warn("{}: {} is not an object of colours; drawing her in the files' own colours", at, shown(f));
            continue;
        }
        std::string css;
        // One key can feed two classes: a "hair-shade" of "#402010" gives
        // .hair-shade{fill:#402010}.hair-line{stroke:#402010}. A key that is absent is skipped
        // without a message.
        for (const Slot& slot : kSlots) {
            const auto it = f.find(std::string(slot.key));
            if (it == f.end()) continue;
            if (!isHexColour(*it)) {
                // Each key is read by one or two classes; report it once.
                if (slot.cssClass == slot.key)
                    spdlog::warn("{}.{}: {} is not a colour (#RRGGBB); that part keeps the file's own colour", at,
                                 slot.key, shown(*it));
                continue;
            }
            css += "." + std::string(slot.cssClass) + "{" + std::string(slot.property) + ":" +
                   it->get<std::string>() + "}";
        }
        // The blush is the one entry that is a number, so it stands outside kSlots. Both 0 and 1
        // are allowed, and three significant digits are kept: 0.4567 becomes
        // .cheek{opacity:0.457}.
        if (const auto it = f.find("cheek"); it != f.end()) {
            if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 1) {
                char buf[48];
                std::snprintf(buf, sizeof buf, ".cheek{opacity:%.3g}", it->get<double>());
                css += buf;
            } else {
                spdlog::warn("{}.cheek: {} is not an opacity from 0 to 1; the blush keeps the file's own", at,
                             shown(*it));
            }
        }
        out.stylesheets[k] = std::move(css);
    }
    return out;
}

FriendColours FriendColours::read(const std::filesystem::path& contentDir) {
    const std::filesystem::path file = contentDir / "friends.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        spdlog::warn("{}: cannot read the friends' colours; every friend is drawn in the picture files' own colours",
                     file.string());
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text, file.string());
}

SpriteStyles FriendColours::styles(int picked) const {
    SpriteStyles s;
    // With nobody picked the default stylesheet stays empty, while the named ones below are filled
    // in regardless of the pick.
    if (picked >= 0 && picked < kCount) s.stylesheet = stylesheets[static_cast<std::size_t>(picked)];
    for (int k = 0; k < kCount; ++k)
        s.named.emplace("friend" + std::to_string(k + 1), stylesheets[static_cast<std::size_t>(k)]);
    return s;
}

// Only replaces the stored colours; sprites get them at the next publishFor or publishPicked.
void FriendColours::use(FriendColours colours) { inUse() = std::move(colours); }

void FriendColours::publishFor(int picked) { publishSpriteStyles(inUse().styles(picked)); }

// A missing key reads as -1 and pickedFriend turns any other stray value into -1, so both publish
// the files' own colours.
void FriendColours::publishPicked() { publishFor(pickedFriend(Prefs::getInt(Keys::PickedFriend, -1))); }

}  // namespace spa
