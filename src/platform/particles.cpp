// Particle system timing and its small simulation. The timing is read from the game clock
// (ticks since play), so is-playing answers exactly at any moment; the particle list is
// advanced once per frame in update for the renderer.
#include "platform/particles.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"

namespace spa {

namespace {

// Content fields can hold anything, so NaN, infinity and negatives all become 0. An infinite
// duration therefore means no emission time, not an endless one; only `loop` gives that.
float nonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

constexpr float kWaterGravity = 4.9f;   // world units per second squared
constexpr float kBubbleLift = 0.3f;     // bubbles speed up a little as they rise
constexpr double kMaxRate = 1e6;        // per second; far beyond the cap, and keeps the count exact

}  // namespace

std::uint64_t ParticleSystem::Rng::next() {
    // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

float ParticleSystem::Rng::uniform(float lo, float hi) {
    // The shift keeps the top 24 bits, as many as a float holds exactly, so the largest result is
    // (2^24 - 1) / 2^24 and never rounds up to 1.
    const float u = static_cast<float>(next() >> 40) / static_cast<float>(1U << 24);  // [0, 1)
    return lo + (hi - lo) * u;
}

// The names given for `kind` must keep the numbers of ParticleKind's order. `stop` is overloaded,
// so the cast picks the form without an argument.
void ParticleSystem::bind(ClassBuilder<ParticleSystem>& b) {
    b.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("startColor", &ParticleSystem::startColor)
        .field("startSize", &ParticleSystem::startSize)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("kind", &ParticleSystem::kind, {{"Sparkles", 0}, {"Bubbles", 1}, {"Water", 2}, {"Dust", 3}})
        .op("play", &ParticleSystem::play)
        .op("playWithoutChildren", &ParticleSystem::playWithoutChildren)
        .op("stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::stop))
        .op("stopWithoutChildren", &ParticleSystem::stopWithoutChildren)
        .op("clear", &ParticleSystem::clear);
}

Ticks ParticleSystem::elapsed() const { return engine().clock().gameTime - startTime_; }
Ticks ParticleSystem::emissionTicks() const { return secondsToTicks(nonNegative(duration)); }
Ticks ParticleSystem::totalTicks() const { return emissionTicks() + secondsToTicks(nonNegative(startLifetime)); }
int ParticleSystem::cap() const { return std::clamp(maxParticles, 0, kParticleCap); }

// With duration 5 and startLifetime 1, a non-looping system plays for 6 seconds but emits only for
// the first 5. `loop` is read at each call, so clearing it on a system already past that time ends
// it at once.
bool ParticleSystem::isPlaying() const { return playing_ && (loop || elapsed() < totalTicks()); }
bool ParticleSystem::isEmitting() const { return playing_ && (loop || elapsed() < emissionTicks()); }

std::vector<ParticleSystem*> ParticleSystem::descendants() const {
    std::vector<ParticleSystem*> out;
    std::vector<const GameObject*> todo{&gameObject()};
    while (!todo.empty()) {
        const GameObject* o = todo.back();
        todo.pop_back();
        // Children pushed in reverse so the walk is in hierarchy order.
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) todo.push_back(it->get());
        // The object's own components are skipped, so a second particle system on this same object
        // is not reached by play() or stop().
        if (o == &gameObject()) continue;
        for (ParticleSystem* p : o->getComponents<ParticleSystem>()) out.push_back(p);
    }
    return out;
}

void ParticleSystem::playSelf() {
    if (!awoken() || !isActiveAndEnabled()) {
        spdlog::debug("particle system on '{}' is inactive and cannot play", gameObject().path());
        return;
    }
    // The fading tail of a non-looping system still counts as playing, so a play during it is
    // ignored and starts no new emission.
    if (isPlaying()) return;
    playing_ = true;
    startTime_ = engine().clock().gameTime;
    lastElapsed_ = 0;
    emittedTicks_ = 0;
    emitted_ = 0;
    // Drawn after the early returns, so an ignored play takes no number from the engine's
    // sequence. particles_ is left alone: those still out from an earlier play live on and count
    // against the cap.
    rng_.state = static_cast<std::uint64_t>(engine().randomRange(0, INT_MAX));
}

void ParticleSystem::stopSelf() { playing_ = false; }

void ParticleSystem::play() {
    playSelf();
    for (ParticleSystem* p : descendants()) p->playSelf();
}

void ParticleSystem::playWithoutChildren() { playSelf(); }

void ParticleSystem::stop(bool withChildren) {
    stopSelf();
    if (withChildren)
        for (ParticleSystem* p : descendants()) p->stopSelf();
}

// A zero or negative count spawns nothing; update() relies on this.
void ParticleSystem::spawn(int count) {
    const Vec3 origin = transform().position();
    const float speed = nonNegative(startSpeed);
    const float size = nonNegative(startSize);
    const float life = nonNegative(startLifetime);
    const Ticks now = engine().clock().gameTime;
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.position = origin;
        p.lifetime = life;
        p.born = now;
        p.color = startColor;
        switch (kind) {
            case ParticleKind::Sparkles: {
                const float a = rng_.uniform(0, 2 * kPi), s = speed * rng_.uniform(0.3f, 1.0f);
                p.velocity = {std::cos(a) * s, std::sin(a) * s, 0};
                p.size = size * rng_.uniform(0.6f, 1.2f);
                break;
            }
            case ParticleKind::Bubbles:
                // Braced initialisers are evaluated left to right, which fixes the order of the
                // draws; as plain function arguments they could be drawn in either order and break
                // repeatable runs.
                p.velocity = {speed * rng_.uniform(-0.2f, 0.2f), speed * rng_.uniform(0.4f, 0.8f), 0};
                p.size = size * rng_.uniform(0.5f, 1.5f);
                break;
            case ParticleKind::Water:
                p.velocity = {speed * rng_.uniform(-0.4f, 0.4f), speed * rng_.uniform(0.6f, 1.0f), 0};
                p.size = size * rng_.uniform(0.8f, 1.0f);
                break;
            case ParticleKind::Dust: {
                const float a = rng_.uniform(0, 2 * kPi), s = speed * rng_.uniform(0.0f, 0.3f);
                p.velocity = {std::cos(a) * s, std::sin(a) * s, 0};
                p.size = size * rng_.uniform(0.5f, 1.0f);
                break;
            }
        }
        particles_.push_back(p);
    }
}

void ParticleSystem::update() {
    const Clock& clock = engine().clock();
    const float dt = static_cast<float>(ticksToSeconds(clock.gameDelta));
    for (Particle& p : particles_) {
        p.age = static_cast<float>(ticksToSeconds(clock.gameTime - p.born));
        // `kind` belongs to the system, not the particle, so changing it also bends the paths of
        // particles already out.
        if (kind == ParticleKind::Water) p.velocity.y -= kWaterGravity * dt;
        if (kind == ParticleKind::Bubbles) p.velocity.y += kBubbleLift * dt;
        p.position = p.position + p.velocity * dt;
    }
    // The end is tested in ticks rather than by the float age, in step with totalTicks(). New
    // particles are spawned after this, so even one with lifetime 0 stays until the next update.
    std::erase_if(particles_, [&](const Particle& p) { return clock.gameTime - p.born >= secondsToTicks(p.lifetime); });
    if (!playing_) return;

    const Ticks now = elapsed();
    Ticks from = lastElapsed_, to = now;
    if (!loop) {
        // Only time inside the emission window counts: with duration 5, a frame from 4.9 to 5.2
        // adds 0.1 seconds, and later frames add 0.
        from = std::min(from, emissionTicks());
        to = std::min(to, emissionTicks());
    }
    lastElapsed_ = now;
    emittedTicks_ += std::max<Ticks>(0, to - from);
    const double rate = std::min(static_cast<double>(nonNegative(emissionRate)), kMaxRate);
    // Taking the floor of the running total carries fractions over: at rate 10 with frames of 0.26
    // seconds the totals 2.6 and 5.2 give 2 particles, then 3.
    const auto due = static_cast<std::int64_t>(std::floor(rate * ticksToSeconds(emittedTicks_)));
    const std::int64_t wanted = due - emitted_;
    // Particles that find no room are counted too, so they are dropped instead of bursting out
    // once room appears. If the rate is lowered during play, `due` can fall below emitted_;
    // `wanted` is then negative and nothing spawns.
    emitted_ = due;
    const std::int64_t room = std::max<std::int64_t>(0, cap() - static_cast<std::int64_t>(particles_.size()));
    spawn(static_cast<int>(std::min(wanted, room)));
    // Checked after spawning, so the frame that crosses the end still emits what was due. Once
    // cleared, setting `loop` later does not revive the system.
    if (!isPlaying()) playing_ = false;
}

void ParticleSystem::onEnable() {
    // Starts this system alone; those below it follow their own playOnAwake.
    if (playOnAwake) playSelf();
}

void ParticleSystem::onDisable() {
    stopSelf();
    particles_.clear();  // an inactive object draws nothing; it starts afresh when shown again
}

void ParticleSystem::describeState(Json& out) const {
    out["playing"] = isPlaying();
    out["emitting"] = isEmitting();
    // Can be above zero while "playing" is false, since stopped systems let their particles
    // finish.
    out["particles"] = particles_.size();
}

}  // namespace spa
