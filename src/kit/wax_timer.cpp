#include "kit/wax_timer.hpp"

#include "kit/treatment.hpp"

namespace spa {

Sequence waxCountdown(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                      std::function<void()> last) {
    co_await seconds(v.firstWait);
    for (int t = v.from; t >= 0; --t) {
        if (v.tickSlot >= 0) treatment::playSoundIfIdle(v.tickSlot, &who);
        if (ParticleSystem* p = before.get()) p->play();
        co_await seconds(v.every);
        if (Text* shown = text.get()) shown->setText(waxClockText(t));
    }
    if (last) last();
}

}  // namespace spa
