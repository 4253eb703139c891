// The shared steps of a treatment component (see treatment_tool.hpp).
#include "kit/treatment_tool.hpp"

#include "shell/sound.hpp"

namespace spa {

void Treatment::awake() {
    if (!values_.names.soundManager.empty() && values_.soundLookUp == LookUp::WhenCreated) soundManager = SoundManager::get();
}

void Treatment::start() {
    if (!values_.names.soundManager.empty() && values_.soundLookUp == LookUp::WhenSceneStarts) soundManager = SoundManager::get();
}

bool Treatment::guardPasses(const Collider& other) const { return treatment::guard(*this, values_.own, other, values_.target); }

void Treatment::onTriggerEnter(Collider& other) {
    if (values_.when == Overlap::Starts && guardPasses(other)) hit(other);
}

void Treatment::onTriggerStay(Collider& other) {
    if (values_.when == Overlap::EveryStep && guardPasses(other)) hit(other);
}

void Treatment::vibrate() const { Viberations::request(); }

// The manager the tool found, or the scene's if that one has gone since.
void Treatment::soundIfIdle(int slot) const {
    if (SoundManager* s = treatment::soundManager(this, soundManager.get())) s->playSlotIfIdle(slot);
}

void Treatment::sound(int slot) const {
    if (SoundManager* s = treatment::soundManager(this, soundManager.get())) s->playSlot(slot);
}

void Treatment::stopSound() const {
    if (SoundManager* s = treatment::soundManager(this, soundManager.get())) s->stop();
}

void Treatment::enableColliders(GameObject* parent, int n) {
    const int done = treatment::enableColliders(parent, n);
    if (done >= n) return;
    // The parent's name goes through the format rather than a string sum: gcc 12 at -O3 reports
    // a false -Wstringop-overflow on the sum.
    if (parent)
        warned_("colliders", "{} on \"{}\": \"{}\" has {} of the {} spots with a trigger area the next tool needs",
                className(), gameObject().path(), parent->path(), done, n);
    else
        warned_("colliders", "{} on \"{}\": no spot parent has {} of the {} spots with a trigger area the next tool needs",
                className(), gameObject().path(), done, n);
}

void registerTreatmentComponents() { Registry::instance().add<Treatment>(); }

}  // namespace spa
