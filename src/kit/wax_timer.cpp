// The wax clock's countdown (see wax_timer.hpp).
#include "kit/wax_timer.hpp"

#include "kit/treatment.hpp"

namespace spa {

namespace {
// clang 14 with the sanitizers and fuzzer coverage cannot emit a free coroutine ("cannot
// represent a difference across sections"); a member one it can.
struct Countdown {
    Sequence run(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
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
};
constexpr Countdown kCountdown{};
}  // namespace

Sequence waxCountdown(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                      std::function<void()> last) {
    return kCountdown.run(who, v, std::move(text), std::move(before), std::move(last));
}

}  // namespace spa
