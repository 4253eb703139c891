#include "kit/wax_timer.hpp"

#include "kit/treatment.hpp"

namespace spa {

namespace {
// The countdown is a member function: clang 14 with the fuzzers' coverage flags cannot assemble
// a free (or static) coroutine ("Cannot represent a difference across sections"), and the
// asan build carries those flags.
struct Countdown {
    Sequence run(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                 std::function<void()> last) const;
};

Sequence Countdown::run(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                        std::function<void()> last) const {
    co_await seconds(v.firstWait);
    for (int t = v.from; t >= 0; --t) {
        if (v.tickSlot >= 0) treatment::playSoundIfIdle(v.tickSlot, &who);
        if (ParticleSystem* p = before.get()) p->play();
        co_await seconds(v.every);
        if (Text* shown = text.get()) shown->setText(waxClockText(t));
    }
    if (last) last();
}

constexpr Countdown kCountdown{};
}  // namespace

Sequence waxCountdown(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                      std::function<void()> last) {
    return kCountdown.run(who, v, std::move(text), std::move(before), std::move(last));
}

}  // namespace spa
