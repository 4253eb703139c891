// The back spa's moisture cream (see moisture.hpp).
#include "spa/back/moisture.hpp"

#include "platform/time.hpp"
#include "spa/back/stage.hpp"

namespace spa {

void MoistureCollission::bind(ClassBuilder<MoistureCollission>& b) {
    Super::bind(b);
    b.field("MoistureChild", &MoistureCollission::MoistureChild)
        .field("MoistureMask", &MoistureCollission::MoistureMask)
        .field("i", &MoistureCollission::i);
}

void MoistureCollission::hit(Collider&) {
    vibrate();
    soundIfIdle(27);
    startWorking();
    // The gain depends on the frame in which the touch starts, not on how long it lasts. At 0.02 s
    // a frame each touch adds 0.012, so the 84th touch passes 1.
    i += 0.6f * Time::deltaTime();
    if (SpriteRenderer* m = MoistureMask.get()) m->color.a = i;
    if (ToolSlider* s = treatment::slider(this)) s->show(i);
    if (i < 1) return;
    // The rubbing sound is stopped before the finishing sound 5 starts; the other way round, the
    // stop could cut the new sound off.
    finish([&] {
        stopSound();
        if (SpriteRenderer* m = MoistureMask.get()) m->setEnabled(true);
        openStageAndSlideBar<BarController>(8);
        treatment::deactivate(MoistureChild.get());
        sound(5);
        swapParticles();
        dimIcon();
        destroyParent();
    });
}

}  // namespace spa
