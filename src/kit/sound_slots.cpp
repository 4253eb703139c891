// A scene's own clips for some sound slots (see sound_slots.hpp).
#include "kit/sound_slots.hpp"

namespace spa {

void SceneSoundSlots::bind(ClassBuilder<SceneSoundSlots>& b) {
    b.field("slots", &SceneSoundSlots::slots).field("clips", &SceneSoundSlots::clips).naming(Names::SoundClip);
}

void SceneSoundSlots::start() {
    SoundManager* m = SoundManager::get();
    if (!m) return;
    // The manager changed here is remembered, so onDestroy undoes the swap on that same one and
    // skips it when the reference is empty.
    manager_ = m;
    if (slots.size() != clips.size())
        warned_("sizes", "SceneSoundSlots on \"{}\": {} slots but {} clips; the extra ones are left out", gameObject().path(),
                slots.size(), clips.size());
    // Pairs go by index up to the shorter list: with 3 slots and 2 clips, the third entry is not
    // applied.
    for (std::size_t k = 0; k < slots.size() && k < clips.size(); ++k) {
        const int slot = slots[k];
        if (slot < 0 || static_cast<std::size_t>(slot) >= m->sounds.size()) {
            warned_("slot " + std::to_string(slot), "SceneSoundSlots on \"{}\": the sound manager has no slot {}", gameObject().path(), slot);
            continue;
        }
        // The old clip must be saved before the write below. If slot 4 holds A and is listed with
        // B and then C, the saved pairs are (4, A) and (4, B).
        before_.emplace_back(slot, m->sounds[static_cast<std::size_t>(slot)]);
        m->sounds[static_cast<std::size_t>(slot)] = clips[k];
    }
}

void SceneSoundSlots::onDestroy() {
    SoundManager* m = manager_.get();
    if (!m) return;
    // Back in the reverse order, so a slot listed twice ends as it began.
    for (auto it = before_.rbegin(); it != before_.rend(); ++it) m->sounds[static_cast<std::size_t>(it->first)] = it->second;
    before_.clear();
}

void registerSoundSlotComponents() { Registry::instance().add<SceneSoundSlots>(); }

}  // namespace spa
