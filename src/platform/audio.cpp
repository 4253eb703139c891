// The silent sound model: clip lengths, voice bookkeeping on the engine's real clock, and
// the calls handed on to whichever mixer is plugged in. See audio.hpp for why timing never
// comes from the mixer.
#include "platform/diagnostics.hpp"
#include "platform/audio.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <spdlog/spdlog.h>

#include "platform/animation.hpp"
#include "platform/engine.hpp"
#include "platform/page_curl.hpp"
#include "platform/particles.hpp"

namespace spa {

// ---- clip library ------------------------------------------------------------------------

namespace {

// The front-end may load sounds on a loader thread while the game runs; the library is tiny,
// so one lock keeps it simple.
struct ClipLengths {
    // Guards both members below. Each AudioClips function takes it for its whole body after any
    // argument checks, so the set of reported names needs no lock of its own.
    std::mutex mutex;
    // The transparent comparator lets has, find and lengthTicks look up a string_view without
    // building a std::string. Stored lengths are at least one tick.
    std::map<std::string, Ticks, std::less<>> lengths;
    WarnOnce reportedUnknown;
};

// Built on first use, so clips can be added before any other setup, and the language makes that
// first construction thread-safe.
ClipLengths& library() {
    static ClipLengths lib;
    return lib;
}

// Starts out holding the silent backend and is never left null, which is why audioBackend() can
// dereference it unchecked.
std::unique_ptr<AudioBackend>& backendSlot() {
    static std::unique_ptr<AudioBackend> b = std::make_unique<SilentAudioBackend>();
    return b;
}

float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

bool AudioClips::add(const std::string& name, double lengthSeconds) {
    if (name.empty()) {
        spdlog::warn("audio clip without a name was not added");
        return false;
    }
    if (!std::isfinite(lengthSeconds) || lengthSeconds <= 0) {
        spdlog::warn("audio clip '{}' has no usable length ({} s); it was not added", name, lengthSeconds);
        return false;
    }
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    // A name added again takes the new length. The minimum of one tick keeps a tiny positive
    // length from rounding to zero, which would end a voice at the moment it starts.
    lib.lengths[name] = std::max<Ticks>(1, secondsToTicks(lengthSeconds));
    return true;
}

bool AudioClips::has(std::string_view name) {
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    return lib.lengths.find(name) != lib.lengths.end();
}

std::optional<AudioClip> AudioClips::find(std::string_view name) {
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    auto it = lib.lengths.find(name);
    if (it == lib.lengths.end()) return std::nullopt;
    return AudioClip{it->first, ticksToSeconds(it->second)};
}

Ticks AudioClips::lengthTicks(std::string_view name) {
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    if (auto it = lib.lengths.find(name); it != lib.lengths.end()) return it->second;
    // An unknown clip still gets a length, so a voice started with it ends on the clock like
    // others. The message is keyed by name and comes once until clear().
    lib.reportedUnknown(name, "audio clip '{}' is not in the sound library; it plays for {} s", name, kDefaultLength);
    return secondsToTicks(kDefaultLength);
}

std::size_t AudioClips::size() {
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    return lib.lengths.size();
}

void AudioClips::clear() {
    auto& lib = library();
    std::lock_guard lock(lib.mutex);
    lib.lengths.clear();
    lib.reportedUnknown.reset();
}

// ---- backend -----------------------------------------------------------------------------

AudioBackend::Voice SilentAudioBackend::play(const std::string&, bool, float) { return ++next_; }

AudioBackend& audioBackend() { return *backendSlot(); }

// Null puts the silent backend back. The previous backend is destroyed here, so a reference
// obtained earlier from audioBackend() must not be kept across this call.
void setAudioBackend(std::unique_ptr<AudioBackend> backend) {
    backendSlot() = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

// ---- AudioSource -------------------------------------------------------------------------

void AudioSource::bind(ClassBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip).naming(Names::SoundClip)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("volume", &AudioSource::volume)
        .op("play", &AudioSource::play)
        .op("playOneShot", &AudioSource::playOneShot)
        .op("stop", &AudioSource::stop)
        .op("setMute", &AudioSource::setMute)
        .op("setVolume", &AudioSource::setVolume);
}

Ticks AudioSource::now() const { return engine().clock().realTime; }

// Muting leaves the volume field alone, so unmuting brings the old level back.
float AudioSource::effectiveVolume() const { return mute ? 0.0f : clampVolume(volume); }

bool AudioSource::canPlay(std::string_view what) const {
    // As on a phone engine, a source on an inactive object or a disabled source plays nothing.
    if (awoken() && isActiveAndEnabled()) return true;
    spdlog::debug("'{}' cannot play {}: its audio source is inactive or disabled", gameObject().path(), what);
    return false;
}

// The end time is fixed here: a 2 s clip started at 10 s ends at 12 s, even if the library's
// length for it changes meanwhile. A muted source still starts its voice, at level 0, so unmuting
// halfway makes it heard.
AudioSource::Voice AudioSource::startVoice(const std::string& clipName, bool looping) {
    Voice v;
    v.clip = clipName;
    v.loop = looping;
    v.end = now() + AudioClips::lengthTicks(clipName);
    v.id = audioBackend().play(clipName, looping, effectiveVolume());
    return v;
}

// Clearing the id makes a second release of the same voice do nothing; id 0 stands for no mixer
// voice.
void AudioSource::release(Voice& v) {
    if (v.id != 0) audioBackend().stop(v.id);
    v.id = 0;
}

void AudioSource::play() {
    if (clip.empty()) {
        spdlog::debug("'{}' has no clip to play", gameObject().path());
        return;
    }
    // Checked before the old voice is released, so a refused call leaves the current main voice as
    // it is. One-shots are not touched by play() either way.
    if (!canPlay(clip)) return;
    if (main_) release(*main_);
    main_ = startVoice(clip, loop);
}

void AudioSource::playOneShot(const std::string& clipName) {
    if (clipName.empty() || !canPlay(clipName)) return;
    // Ended voices go first, otherwise they would count towards the limit and a sounding one could
    // be cut off for nothing.
    prune();
    if (oneShots_.size() >= kMaxOneShots) {
        // New voices are appended and prune() keeps their order, so the front one is the oldest.
        release(oneShots_.front());
        oneShots_.erase(oneShots_.begin());
    }
    oneShots_.push_back(startVoice(clipName, false));
}

void AudioSource::stop() {
    if (main_) release(*main_);
    main_.reset();
    for (Voice& v : oneShots_) release(v);
    oneShots_.clear();
}

// Compares end times with the clock instead of counting stored voices, since one that ended after
// the last prune() is still in the list.
bool AudioSource::isPlaying() const {
    const Ticks t = now();
    if (main_ && main_->playing(t)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [t](const Voice& v) { return v.playing(t); });
}

std::size_t AudioSource::voiceCount() const {
    const Ticks t = now();
    std::size_t n = main_ && main_->playing(t) ? 1 : 0;
    for (const Voice& v : oneShots_) n += v.playing(t) ? 1 : 0;
    return n;
}

void AudioSource::setMute(bool m) {
    mute = m;
    // The level is sent even when mute did not change; setVolume relies on that.
    const float vol = effectiveVolume();
    if (main_ && main_->id) audioBackend().setVolume(main_->id, vol);
    for (const Voice& v : oneShots_)
        if (v.id) audioBackend().setVolume(v.id, vol);
}

void AudioSource::setVolume(float v) {
    volume = clampVolume(v);
    setMute(mute);  // hands the new level to the playing voices
}

void AudioSource::prune() {
    // The engine's clock has ended these; tell the mixer too, so both agree on what plays.
    const Ticks t = now();
    if (main_ && !main_->playing(t)) {
        release(*main_);
        main_.reset();
    }
    // The stable partition keeps the remaining voices in starting order, which playOneShot needs
    // to find the oldest.
    auto ended = std::stable_partition(oneShots_.begin(), oneShots_.end(), [t](const Voice& v) { return v.playing(t); });
    for (auto it = ended; it != oneShots_.end(); ++it) release(*it);
    // Erased only after the release loop, because the ids are lost with the entries.
    oneShots_.erase(ended, oneShots_.end());
}

void AudioSource::onEnable() {
    // Runs at each enable, and onDisable has stopped everything before, so the clip begins again
    // from its start.
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }
void AudioSource::update() { prune(); }

void AudioSource::describeState(Json& out) const {
    out["playing"] = isPlaying();
    out["voices"] = voiceCount();
}

// ---- ClipList ----------------------------------------------------------------------------

void ClipList::bind(ClassBuilder<ClipList>& b) { b.field("clips", &ClipList::clips).naming(Names::SoundClip); }

const std::string& ClipList::clipAt(int index) const {
    // Static because a reference to it is returned. Passing the empty name on to playOneShot plays
    // nothing.
    static const std::string kNone;
    if (index >= 0 && index < size()) return clips[static_cast<std::size_t>(index)];
    // Keyed by index, so a repeated bad index does not flood the log while a different one is
    // still reported.
    reported_(std::to_string(index), "clip list on '{}' has no clip {} (it holds {}); nothing plays", gameObject().path(),
              index, size());
    return kNone;
}

// ---- registration ------------------------------------------------------------------------

void registerMediaComponents() {
    auto& r = Registry::instance();
    r.add<AudioSource>();
    r.add<ClipList>();
    r.add<ParticleSystem>();
    r.add<AnimationClip>();
    r.add<Animator>();
    r.add<PageCurl>();
}

}  // namespace spa
