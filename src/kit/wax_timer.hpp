// The wax clock of the spa scenes. Once the wax is spread, a clock counts down "09", "08", ...
// "00", one a second, the first 0.3 s + 1 s after the start; every second it ticks (while the
// scene's sound source is idle) and replays the wax's `Before` particles; 0.1 s after "00" the
// tool's own `delay` step runs (clock hidden, next stage). The back, foot and hand spas differ
// only in the tick's sound slot and where the text goes, so this is one block, started by the
// wax tool of each scene:
//
//   startWaxTimer(*this, {.tickSlot = 46}, Text, Before);   // calls WaxCollossion::delay
//
// The tool owns the countdown (a sequence of its own: it ends if the tool goes) and the `delay`
// step (a scheduled call, as the tool would schedule it itself). A clock text or particle system
// that is gone by the next second is skipped; the count goes on, so the stage still opens.
#pragma once

#include <functional>
#include <string>

#include "platform/object.hpp"
#include "platform/particles.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace spa {

struct WaxTimerValues {
    int from = 9;             // the first number shown
    int tickSlot = 46;        // played only while the scene's sound source is idle; -1: none
    double firstWait = 0.3;   // seconds before the first tick
    double every = 1.0;       // seconds between numbers
    float delay = 0.1f;       // from the last number to the tool's delay step
};

// The text the clock shows for t: two digits, "0" followed by the number, as the clock face
// has room for ("09" ... "00").
inline std::string waxClockText(int t) { return "0" + std::to_string(t); }

// The countdown itself: ticks and texts from v.from down to 0, then `last` (right after "00").
Sequence waxCountdown(const Component& who, WaxTimerValues v, Ref<Text> text, Ref<ParticleSystem> before,
                      std::function<void()> last);

// Starts the countdown on the wax tool; 0.1 s after "00" its `delay()` operation runs.
template <class Tool>
void startWaxTimer(Tool& tool, const WaxTimerValues& v, Ref<Text> text, Ref<ParticleSystem> before) {
    Tool* self = &tool;
    tool.startSequence(waxCountdown(tool, v, std::move(text), std::move(before),
                                    [self, d = v.delay] { self->invoke(&Tool::delay, d); }));
}

}  // namespace spa
