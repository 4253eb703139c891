// The treatment blocks that touch the game's services (sound, haptics, the shared slider).
// Each skips what the scene does not have.
#include "kit/treatment.hpp"

#include <algorithm>

#include "platform/diagnostics.hpp"
#include "platform/engine.hpp"
#include "shell/sound.hpp"

namespace spa::treatment {

namespace {
// One record for the whole program, made on first use, so all tools share it and forgetMissing
// clears it for all of them.
WarnOnce& missing() {
    static WarnOnce w;
    return w;
}
}  // namespace

void warnMissing(std::string_view what, std::string_view consequence, const Component* who) {
    // Only the kind is the key: when two tools miss the slider, the first one is named and the
    // second is silent.
    if (!missing().first(what)) return;
    if (who)
        spdlog::warn("{} on \"{}\": the scene has no {}; {}", who->className(), who->gameObject().path(), what, consequence);
    else
        spdlog::warn("a treatment tool: the scene has no {}; {}", what, consequence);
}

void forgetMissing() { missing().reset(); }

SoundManager* soundManager(const Component* who, SoundManager* own) {
    if (own) return own;
    SoundManager* s = SoundManager::get();
    if (!s) warnMissing("SoundManager", "its sounds are skipped", who);
    return s;
}

ToolSlider* slider(const Component* who) {
    ToolSlider* s = ToolSlider::Instance.get();
    if (!s) warnMissing("ToolSlider", "the progress is not shown", who);
    return s;
}

void startIfIdle(ParticleSystem* p) {
    if (p && !p->isPlaying()) p->play();
}

void touch(const Touch& t, ParticleSystem* working) {
    if (t.vibrate) Viberations::request();
    // Slot 0 is a real slot, so only negative numbers mean no sound.
    if (t.soundSlot >= 0) playSoundIfIdle(t.soundSlot);
    startIfIdle(working);
}

void addProgress(float& slideval, float add, const Component* who) {
    // The tool's own sum grows even without a slider and is not capped here; sliderValue falls
    // back on it.
    slideval += add;
    if (ToolSlider* s = slider(who)) s->show(slideval);
}

float sliderValue(float slideval) {
    // The bar itself is tested too, since value() gives 0 without one and a rate tool would then
    // never reach 1. The fallback turns an own value of 1.03 into 1.
    if (ToolSlider* s = ToolSlider::Instance.get(); s && s->ProgressBar) return s->value();
    return std::clamp(slideval, 0.0f, 1.0f);
}

void stopSound(const Component* who) {
    if (SoundManager* s = soundManager(who)) s->stop();
}

void playSound(int slot, const Component* who) {
    if (SoundManager* s = soundManager(who)) s->playSlot(slot);
}

void playSoundIfIdle(int slot, const Component* who) {
    if (SoundManager* s = soundManager(who)) s->playSlotIfIdle(slot);
}

void swapParticles(ParticleSystem* working, ParticleSystem* finishing) {
    if (working) working->stop();
    if (finishing) finishing->play();
}

void activate(GameObject* o) {
    if (o) o->setActive(true);
}

void deactivate(GameObject* o) {
    if (o) o->setActive(false);
}

void destroy(GameObject* o) {
    if (o) o->engine().destroy(*o);
}

void eyesClosed(GameObject* open, GameObject* closed) {
    activate(closed);
    deactivate(open);
}

void eyesOpen(GameObject* open, GameObject* closed) {
    activate(open);
    deactivate(closed);
}

// Counts areas, not children: with n = 6 and five children of which one has no collider, the loop
// stops at the missing sixth and returns 4. Treatment::enableColliders warns when the count is
// below n.
int enableColliders(GameObject* parent, int n) {
    if (!parent) return 0;
    int done = 0;
    for (int k = 0; k < n; ++k) {
        GameObject* c = parent->child(k);
        if (!c) break;
        if (Collider* area = c->getComponent<Collider>()) {
            area->setEnabled(true);
            ++done;
        }
    }
    return done;
}

}  // namespace spa::treatment
