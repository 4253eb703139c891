// The treatment blocks that touch the game's services (sound, haptics, the shared slider).
// Each skips what the scene does not have.
#include "kit/treatment.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "shell/sound.hpp"

namespace spa::treatment {

void startIfIdle(ParticleSystem* p) {
    if (p && !p->isPlaying()) p->play();
}

void touch(const Touch& t, ParticleSystem* working) {
    if (t.vibrate) Viberations::request();
    if (t.soundSlot >= 0) playSoundIfIdle(t.soundSlot);
    startIfIdle(working);
}

void addProgress(float& slideval, float add) {
    slideval += add;
    if (ToolSlider* s = ToolSlider::Instance.get()) s->show(slideval);
}

float sliderValue(float slideval) {
    if (ToolSlider* s = ToolSlider::Instance.get(); s && s->ProgressBar) return s->value();
    return std::clamp(slideval, 0.0f, 1.0f);
}

void stopSound() {
    if (SoundManager* s = SoundManager::get()) s->stop();
}

void playSound(int slot) {
    if (SoundManager* s = SoundManager::get()) s->playSlot(slot);
}

void playSoundIfIdle(int slot) {
    if (SoundManager* s = SoundManager::get()) s->playSlotIfIdle(slot);
}

void swapParticles(ParticleSystem* working, ParticleSystem* finishing) {
    if (working) working->stop();
    if (finishing) finishing->play();
}

void deactivate(GameObject* o) {
    if (o) o->setActive(false);
}

void destroy(GameObject* o) {
    if (o) o->engine().destroy(*o);
}

}  // namespace spa::treatment
