#include "kit/wax_timer.hpp"

#include <memory>

#include "kit/treatment.hpp"

namespace spa {

namespace {
// The countdown's state. The countdown is a member coroutine of it, kept alive by the shared
// pointer it holds: clang 14 with the sanitizers fails to compile a coroutine that is a free or
// static function ("cannot represent a difference across sections"); member ones build.
struct WaxClock {
    const Component* who;
    WaxTimerValues v;
    Ref<Text> text;
    Ref<ParticleSystem> before;
    std::function<void()> last;

    Sequence run(std::shared_ptr<WaxClock> self);
};

Sequence WaxClock::run(std::shared_ptr<WaxClock> self) {
    (void)self;  // owns this clock for as long as the countdown runs
    co_await seconds(v.firstWait);
    for (int t = v.from; t >= 0; --t) {
        if (v.tickSlot >= 0) treatment::playSoundIfIdle(v.tickSlot, who);
        if (ParticleSystem* p = before.get()) p->play();
        co_await seconds(v.every);
        if (Text* shown = text.get()) shown->setText(waxClockText(t));
    }
    if (last) last();
}
}  // namespace

Sequence waxCountdown(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                      std::function<void()> last) {
    auto clock = std::make_shared<WaxClock>(WaxClock{&who, v, std::move(text), std::move(before), std::move(last)});
    WaxClock& c = *clock;
    return c.run(std::move(clock));
}

}  // namespace spa
