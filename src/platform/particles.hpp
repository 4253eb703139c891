// Particle systems: the sparkles, bubbles, water and dust of the spa treatments.
//
// The game only plays and stops effects and asks whether one still plays (a step waits for
// its splash to end), so the model is mostly timing: play, stop, is-playing, with or without
// the child systems, as a phone engine's particle system has it. The particles themselves
// are a small deterministic simulation kept so the renderer has something to draw; their
// random numbers come from a generator seeded from the engine's randomRange at each play, so
// a seeded run draws the same effect every time and the effect does not disturb the game's
// own random sequence by how many particles it spawned.
//
// Effects run on scaled game time: a paused game freezes its sparkles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/reflection.hpp"
#include "platform/time.hpp"

namespace spa {

// The look the renderer gives the particles (and how they move).
enum class ParticleKind { Sparkles, Bubbles, Water, Dust };

struct Particle {
    Vec3 position;   // world
    Vec3 velocity;   // world units per second
    float age = 0;   // seconds
    float lifetime = 1;
    Ticks born = 0;  // game time it was emitted; its age and its end are exact in ticks
    float size = 1;
    Color color;
};

class ParticleSystem : public Component {
    SPA_COMPONENT(ParticleSystem, Component)
public:
    // However content sets maxParticles, one system never keeps more than this many.
    static constexpr int kParticleCap = 500;

    bool playOnAwake = true;   // plays whenever the system becomes active
    float duration = 5;        // seconds of emission per cycle
    bool loop = true;
    float emissionRate = 10;   // particles per second
    Color startColor;
    float startSize = 0.2f;
    float startLifetime = 1;   // seconds
    float startSpeed = 1;      // world units per second
    int maxParticles = kParticleCap;
    ParticleKind kind = ParticleKind::Sparkles;

    static void bind(ClassBuilder<ParticleSystem>& b);

    // Plays this system and every particle system below it. A system already playing goes
    // on as it is; a stopped one starts a new cycle. Nothing plays on an inactive object.
    void play();
    void playWithoutChildren();
    // Stops emitting (this one and, by default, those below it). Particles already out live
    // out their lifetime, so a stopped splash fades instead of vanishing.
    void stop() { stop(true); }
    void stop(bool withChildren);
    void stopWithoutChildren() { stop(false); }
    // Removes every live particle (this system only).
    void clear() { particles_.clear(); }

    // From play until stopped; a non-looping system also ends by itself once duration +
    // startLifetime has passed (its last particle is gone by then).
    bool isPlaying() const;
    // Emitting new particles: from play until stopped, or until duration for a non-looping one.
    bool isEmitting() const;
    // The live particles, for the renderer.
    const std::vector<Particle>& particles() const { return particles_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void describeState(Json& out) const override;

private:
    // Small, fast and identical on every platform (the standard distributions are not).
    struct Rng {
        std::uint64_t state = 0;
        std::uint64_t next();
        float uniform(float lo, float hi);
    };
    void playSelf();
    void stopSelf();
    std::vector<ParticleSystem*> descendants() const;
    Ticks elapsed() const;
    Ticks emissionTicks() const;   // duration in ticks (>= 0)
    Ticks totalTicks() const;      // duration + lifetime in ticks
    void spawn(int count);
    int cap() const;

    bool playing_ = false;
    Ticks startTime_ = 0;        // game time at play
    Ticks lastElapsed_ = 0;      // elapsed time already turned into particles
    Ticks emittedTicks_ = 0;     // emission time accumulated this play
    std::int64_t emitted_ = 0;   // particles due so far this play (capped ones count too)
    Rng rng_;
    std::vector<Particle> particles_;
};

}  // namespace spa
