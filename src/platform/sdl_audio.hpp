// The game's sounds through SDL_mixer, and the start-up call that decides between a real
// mixer and silence.
//
// Why it is shaped so:
// - The engine's clock owns is-playing (see audio.hpp); this mixer only plays what it is told
//   and never reports back, so a run behaves the same with a sound card, with SDL's dummy
//   driver and with no mixer at all.
// - Clips arrive as rendered PCM from the sound library (sound_synth.hpp) and are loaded from
//   in-memory WAV files, so SDL_mixer converts them to whatever format the device took.
// - Each voice gets a channel we choose ourselves, so its volume is set before it starts (no
//   loud first buffer). The channel count grows when a burst of sounds needs more; past the
//   cap the oldest voice gives way. Nothing here fails hard.
// - A muted source is a voice at volume 0 (it keeps its place, so unmuting resumes mid-clip);
//   the game-wide mute zeroes every channel and restores each one's level afterwards.
// - A machine without sound is normal (CI, containers, a laptop with no card): startAudio says
//   once why sound is off and puts the silent backend in place; lengths still load, so timing
//   matches a run with sound.
//
// Main thread only. SDL_mixer is one global device, so only one backend can be open at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/audio.hpp"
#include "platform/sound_synth.hpp"

struct Mix_Chunk;

namespace spa {

class SdlAudioBackend final : public AudioBackend, public ClipSink {
public:
    static constexpr int kStartChannels = 32;
    static constexpr int kMaxChannels = 256;

    // Opens the audio device through SDL (the driver SDL picks, or SDL_AUDIODRIVER). nullptr
    // and the reason in `why` when there is no driver or device, or a backend is already open.
    static std::unique_ptr<SdlAudioBackend> open(std::string& why, int startChannels = kStartChannels,
                                                 int maxChannels = kMaxChannels);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    Voice play(const std::string& clipName, bool loop, float volume) override;
    void stop(Voice voice) override;
    void setVolume(Voice voice, float volume) override;
    void setMuted(bool muted) override;
    bool muted() const override { return muted_; }
    void setDucked(bool ducked) override;

    // Loads (or replaces) a clip. A clip the mixer cannot take is one warning; it plays silently.
    void addClip(const SoundClip& clip) override;

    // What the mixer is doing, for tests and the debug overlay.
    const std::string& driver() const { return driver_; }
    int deviceRate() const { return rate_; }
    std::size_t clipCount() const { return chunks_.size(); }
    int channelCount() const { return static_cast<int>(channels_.size()); }
    bool sounding(Voice voice) const;     // holds a channel the mixer is still playing
    int mixerVolume(Voice voice) const;   // 0..128 as applied now; -1 when it holds no channel
    std::vector<Voice> activeVoices() const;  // voices holding a channel the mixer still plays
    std::size_t droppedVoices() const { return dropped_; }  // voices cut short for a newer one
    std::size_t clipBytes(std::string_view clipName) const;   // what the mixer holds for a clip (0: none)

private:
    SdlAudioBackend() = default;
    struct Channel {
        Voice voice = 0;   // 0: free
        float volume = 0;  // the voice's own level; muting applies on top
    };
    Mix_Chunk* makeChunk(const SoundClip& clip) const;
    int channelFor();
    int channelOf(Voice voice) const;
    void apply(int channel);

    std::string driver_;
    int rate_ = 0;
    std::uint16_t format_ = 0;  // the device's sample format and channel count, as the mixer opened it
    int outChannels_ = 0;
    int maxChannels_ = kMaxChannels;
    bool muted_ = false;
    Voice next_ = 0;
    std::size_t dropped_ = 0;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
    std::vector<Channel> channels_;
    std::unordered_map<Voice, int> where_;
    WarnOnce reported_;  // by clip name
};

// Puts the game's sound in place: reads the content's sound recipes (lengths always; samples
// only when a mixer opened), then plays through SDL_mixer, or silently when `headless` or when
// no device opens (logged once with the reason). The game-wide mute carries over. True when
// sound is audible (a real device, not SDL's dummy or disk driver). Safe to call again.
bool startAudio(const std::filesystem::path& contentDir, bool headless);

// Back to the silent backend, closing the mixer. Call before SDL_Quit.
void stopAudio();

}  // namespace spa
