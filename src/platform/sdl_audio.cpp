// SDL_mixer behind the engine's AudioBackend: channel bookkeeping, clip loading from memory,
// and the start-up choice between sound and silence. See sdl_audio.hpp for the shape.
#include "platform/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <spdlog/spdlog.h>

namespace spa {

namespace {

bool g_mixerOpen = false;

int mixerLevel(float v) {
    const float c = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::lround(c * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string& why, int startChannels, int maxChannels) {
    why.clear();
    if (g_mixerOpen) {
        why = "the mixer is already open";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = fmt::format("no audio driver ({})", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    // The game's sounds are mono: a mono mixer holds each clip once, at its own size (SDL
    // spreads the mix over the speakers). A device that will not take mono gets the clips
    // copied to each of its channels (makeChunk).
    if (Mix_OpenAudio(kSoundRate, AUDIO_S16SYS, 1, 1024) != 0) {
        why = fmt::format("the {} audio device does not open ({})", driver ? driver : "default", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    g_mixerOpen = true;
    b->driver_ = driver ? driver : "";
    Mix_QuerySpec(&b->rate_, &b->format_, &b->outChannels_);
    b->maxChannels_ = std::max(1, maxChannels);
    const int start = std::clamp(startChannels, 1, b->maxChannels_);
    b->channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(start)));
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    // No logging here: this may run at exit, after the loggers are gone.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    chunks_.clear();
    Mix_CloseAudio();
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_mixerOpen = false;
}

int SdlAudioBackend::channelFor() {
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        if (Mix_Playing(static_cast<int>(ch))) continue;
        // Its voice ended on its own; the engine's clock may not have noticed yet.
        if (channels_[ch].voice) where_.erase(channels_[ch].voice);
        channels_[ch] = {};
        return static_cast<int>(ch);
    }
    const int have = channelCount();
    if (have < maxChannels_) {
        const int grown = Mix_AllocateChannels(std::min(maxChannels_, std::max(have * 2, have + 1)));
        if (grown > have) {
            channels_.resize(static_cast<std::size_t>(grown));
            return have;
        }
    }
    // Every channel is busy and we are at the cap: the oldest voice gives way.
    auto oldest = std::min_element(channels_.begin(), channels_.end(),
                                   [](const Channel& a, const Channel& b) { return a.voice < b.voice; });
    const int ch = static_cast<int>(oldest - channels_.begin());
    Mix_HaltChannel(ch);
    if (oldest->voice) where_.erase(oldest->voice);
    *oldest = {};
    if (dropped_++ == 0)
        spdlog::debug("all {} sound channels are busy; the oldest sound gives way to each new one", channels_.size());
    return ch;
}

int SdlAudioBackend::channelOf(Voice voice) const {
    auto it = where_.find(voice);
    if (it == where_.end()) return -1;
    return channels_[static_cast<std::size_t>(it->second)].voice == voice ? it->second : -1;
}

void SdlAudioBackend::apply(int channel) {
    const Channel& c = channels_[static_cast<std::size_t>(channel)];
    Mix_Volume(channel, muted_ ? 0 : mixerLevel(c.volume * (ducked_ ? kDuckedLevel : 1.0f)));
}

AudioBackend::Voice SdlAudioBackend::play(const std::string& clipName, bool loop, float volume) {
    const Voice id = ++next_;  // a voice id even when nothing sounds: the engine may stop it later
    auto it = chunks_.find(clipName);
    if (it == chunks_.end()) {
        // The clip library already warned about unknown names; this is a clip it knows but the
        // mixer does not have (left out of the recipes, or refused by the mixer).
        if (reported_.first(clipName))
            spdlog::debug("the mixer has no samples for '{}'; it plays silently", clipName);
        return id;
    }
    const int ch = channelFor();
    channels_[static_cast<std::size_t>(ch)] = {id, volume};
    apply(ch);
    if (Mix_PlayChannel(ch, it->second, loop ? -1 : 0) < 0) {
        channels_[static_cast<std::size_t>(ch)] = {};
        reported_(clipName, "the mixer does not play '{}' ({}); it plays silently", clipName, Mix_GetError());
        return id;
    }
    where_[id] = ch;
    return id;
}

void SdlAudioBackend::stop(Voice voice) {
    const int ch = channelOf(voice);
    where_.erase(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channels_[static_cast<std::size_t>(ch)] = {};
}

void SdlAudioBackend::setVolume(Voice voice, float volume) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    channels_[static_cast<std::size_t>(ch)].volume = volume;
    apply(ch);
}

void SdlAudioBackend::setMuted(bool m) {
    muted_ = m;
    for (int ch = 0; ch < channelCount(); ++ch) apply(ch);
}

void SdlAudioBackend::setDucked(bool d) {
    ducked_ = d;
    for (int ch = 0; ch < channelCount(); ++ch) apply(ch);
}

bool SdlAudioBackend::sounding(Voice voice) const {
    const int ch = channelOf(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

std::vector<AudioBackend::Voice> SdlAudioBackend::activeVoices() const {
    std::vector<Voice> out;
    for (std::size_t ch = 0; ch < channels_.size(); ++ch)
        if (channels_[ch].voice && Mix_Playing(static_cast<int>(ch))) out.push_back(channels_[ch].voice);
    std::sort(out.begin(), out.end());
    return out;
}

int SdlAudioBackend::mixerVolume(Voice voice) const {
    const int ch = channelOf(voice);
    return ch < 0 ? -1 : Mix_Volume(ch, -1);
}

// The mixer plays chunks in its device format. When that is our own rate and 16-bit samples
// (what we ask for), the chunk is made here at exactly its size: the mono samples as they are,
// or copied to each channel of a device that took more than one. Loading a WAV instead would hold the WAV, SDL's conversion buffer (several times
// the sound) and the chunk at once, about 13 MB for a 30 s clip.
Mix_Chunk* SdlAudioBackend::makeChunk(const SoundClip& clip) const {
    if (rate_ == kSoundRate && format_ == AUDIO_S16SYS && outChannels_ > 0) {
        const std::size_t n = clip.samples.size() * static_cast<std::size_t>(outChannels_);
        if (n > static_cast<std::size_t>(INT32_MAX / 2)) return nullptr;
        auto* buf = static_cast<std::int16_t*>(SDL_malloc(n * sizeof(std::int16_t)));
        if (!buf) return nullptr;
        std::int16_t* out = buf;
        for (const std::int16_t v : clip.samples)
            for (int c = 0; c < outChannels_; ++c) *out++ = v;
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(buf), static_cast<Uint32>(n * sizeof(std::int16_t)));
        if (!chunk) {
            SDL_free(buf);
            return nullptr;
        }
        chunk->allocated = 1;  // Mix_FreeChunk frees the samples with the chunk
        return chunk;
    }
    const std::vector<std::uint8_t> wav = encodeWav(clip.samples);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

void SdlAudioBackend::addClip(const SoundClip& clip) {
    if (clip.samples.empty()) return;
    Mix_Chunk* chunk = makeChunk(clip);
    if (!chunk) {
        spdlog::warn("the mixer cannot load sound '{}' ({}); it plays silently", clip.name, Mix_GetError());
        return;
    }
    auto [it, fresh] = chunks_.try_emplace(clip.name, chunk);
    if (!fresh) {
        // Voices still playing the old samples stop first: the mixer reads them as it plays.
        for (int ch = 0; ch < channelCount(); ++ch) {
            if (Mix_GetChunk(ch) != it->second) continue;
            Mix_HaltChannel(ch);
            if (channels_[static_cast<std::size_t>(ch)].voice) where_.erase(channels_[static_cast<std::size_t>(ch)].voice);
            channels_[static_cast<std::size_t>(ch)] = {};
        }
        Mix_FreeChunk(it->second);
        it->second = chunk;
    }
}

std::size_t SdlAudioBackend::clipBytes(std::string_view clipName) const {
    const auto it = chunks_.find(clipName);
    return it == chunks_.end() ? 0 : it->second->alen;
}

bool startAudio(const std::filesystem::path& contentDir, bool headless) {
    const bool wasMuted = audioBackend().muted();
    setAudioBackend(nullptr);  // an earlier mixer closes before a new one opens
    audioBackend().setMuted(wasMuted);
    if (headless) {
        loadSoundLibrary(contentDir, nullptr);
        spdlog::info("headless run: sound is silent (clip lengths loaded, timing unchanged)");
        return false;
    }
    std::string why;
    std::unique_ptr<SdlAudioBackend> mixer = SdlAudioBackend::open(why);
    if (!mixer) {
        spdlog::warn("sound is off: {}; the game runs silently with the same timing "
                     "(SDL_AUDIODRIVER=dummy runs the mixer without a device)", why);
        loadSoundLibrary(contentDir, nullptr);
        return false;
    }
    loadSoundLibrary(contentDir, mixer.get(), soundCacheFolder());
    mixer->setMuted(wasMuted);
    const bool audible = mixer->driver() != "dummy" && mixer->driver() != "disk";
    if (audible)
        spdlog::info("sound through SDL_mixer ({} driver, {} Hz, {} clips)", mixer->driver(), mixer->deviceRate(),
                     mixer->clipCount());
    else
        spdlog::warn("sound is off: SDL's {} audio driver plays to no speaker; the mixer runs with the same timing",
                     mixer->driver());
    setAudioBackend(std::move(mixer));
    return audible;
}

void stopAudio() {
    const bool wasMuted = audioBackend().muted();
    setAudioBackend(nullptr);
    audioBackend().setMuted(wasMuted);
}

}  // namespace spa
