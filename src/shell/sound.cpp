// Sound slots, music, mute switches and the haptic gate (see sound.hpp for the shape).
#include "shell/sound.hpp"

#include <spdlog/spdlog.h>

#include <utility>

#include "platform/application.hpp"
#include "shell/keys.hpp"
#include "shell/persistent.hpp"

namespace spa {

// ---- SlotPlayer ----------------------------------------------------------------------------

bool SlotPlayer::play(const Component& owner, AudioSource* source, const std::vector<std::string>& clips, int index) {
    // The negative test comes first because the cast would turn -1 into a huge unsigned number.
    // With three clips, indexes 0 to 2 pass, while 3 and -1 are reported and refused.
    if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) {
        // The index as text is the report's key, so a second bad index still gets its own line
        // while repeats of the first stay quiet.
        reported_(std::to_string(index), "{} on '{}' has no sound {} (it holds {}); nothing plays", owner.className(),
                  owner.gameObject().path(), index, clips.size());
        return false;
    }
    // Checked after the index, so a bad slot is reported as such even when the source is missing
    // too. The fixed key gives one report for the missing source, whichever sounds are asked for.
    if (!source) {
        reported_("no source", "{} on '{}' has no audio source; sound {} does not play", owner.className(),
                  owner.gameObject().path(), index);
        return false;
    }
    source->playOneShot(clips[static_cast<std::size_t>(index)]);
    return true;
}

bool SlotPlayer::playIfIdle(const Component& owner, AudioSource* source, const std::vector<std::string>& clips,
                            int index) {
    // A busy source refuses the sound quietly, before the index is looked at. A null source falls
    // through to play(), which reports it and returns false.
    if (source && source->isPlaying()) return false;
    return play(owner, source, clips, index);
}

// ---- SoundManager --------------------------------------------------------------------------

void SoundManager::bind(ClassBuilder<SoundManager>& b) {
    b.field("sounds", &SoundManager::sounds).naming(Names::SoundClip).field("audiosource", &SoundManager::audiosource);
    b.op("BTNCLICK", &SoundManager::BTNCLICK).op("playSlot", &SoundManager::playSlot);
    b.op("playSlotIfIdle", &SoundManager::playSlotIfIdle).op("stop", &SoundManager::stop);
}

void SoundManager::awake() {
    // A later copy leaves here, before it looks up a source, and the kept instance stays as it is.
    if (!keepFirstInstance(instance, *this, true)) return;
    // A source already set on the field wins; only an empty field falls back to the source on this
    // object. That is what lets the slots play through another object's source.
    if (!audiosource) audiosource = getComponent<AudioSource>();
}

void SoundManager::BTNCLICK() { playSlot(1); }
bool SoundManager::isPlaying() const { return audiosource && audiosource->isPlaying(); }
// An unset or vanished source arrives as null here, which the player reports instead of crashing.
void SoundManager::playSlot(int slot) { player_.play(*this, audiosource.get(), sounds, slot); }
void SoundManager::playSlotIfIdle(int slot) { player_.playIfIdle(*this, audiosource.get(), sounds, slot); }
void SoundManager::stop() {
    if (audiosource) audiosource->stop();
}

// ---- SoundManager2 -------------------------------------------------------------------------

void SoundManager2::bind(ClassBuilder<SoundManager2>& b) {
    b.field("SoundClips", &SoundManager2::SoundClips).naming(Names::SoundClip);
    b.op("PlaySound", &SoundManager2::PlaySound).op("SoundOff", &SoundManager2::SoundOff);
    b.op("MusicOff", &SoundManager2::MusicOff);
}

void SoundManager2::awake() { keepFirstInstance(Instance, *this, true); }

void SoundManager2::start() {
    if (!isKept(Instance, *this)) return;  // a copy on its way out
    const bool allOff = Prefs::getInt(Keys::Sound) == 1;
    // The order of these steps matters. With "Sound" = 1 and "Music" = 0, SoundOff(true) mutes
    // both sources, MusicOff(false) unmutes the music again, and the last line mutes it once more.
    // With "Sound" = 0 and "Music" = 1, SoundOff(false) unmutes both and MusicOff(true) then mutes
    // the music alone.
    SoundOff(allOff);
    MusicOff(Prefs::getInt(Keys::Music) == 1);
    // "Sound" off means the music too: applying "Music" second must not switch it back on.
    if (AudioSource* m = musicSource(); m && allOff) m->setMute(true);
}

AudioSource* SoundManager2::effectsSource() const { return getComponent<AudioSource>(); }

AudioSource* SoundManager2::musicSource() const {
    // The music source is found by position, so the music object must stay the first child.
    // Without a child, or without a source on it, callers get null and skip the muting.
    GameObject* first = gameObject().child(0);
    return first ? first->getComponent<AudioSource>() : nullptr;
}

void SoundManager2::PlaySound(int i) { player_.play(*this, effectsSource(), SoundClips, i); }

// Sets the music's mute without reading "Music", so a caller that wants the music choice respected
// must call MusicOff afterwards, as start() does. The switch is stored even when neither source
// exists.
void SoundManager2::SoundOff(bool val) {
    Prefs::setInt(Keys::Sound, val ? 1 : 0);
    Prefs::save();
    if (AudioSource* s = effectsSource()) s->setMute(val);
    if (AudioSource* m = musicSource()) m->setMute(val);
}

// Does not read "Sound" either: MusicOff(false) unmutes the music even while "Sound" is 1, which
// is why start() mutes it again at the end.
void SoundManager2::MusicOff(bool val) {
    Prefs::setInt(Keys::Music, val ? 1 : 0);
    Prefs::save();
    if (AudioSource* m = musicSource()) m->setMute(val);
}

// ---- SoundMngr -----------------------------------------------------------------------------

void SoundMngr::bind(ClassBuilder<SoundMngr>& b) {
    b.field("AllClips", &SoundMngr::AllClips).naming(Names::SoundClip).field("audiosource", &SoundMngr::audiosource);
    b.op("playClip", &SoundMngr::playClip).op("playClipIfIdle", &SoundMngr::playClipIfIdle);
}

void SoundMngr::awake() {
    // Unlike the two managers above, the newest one takes over, so a new scene's clip list
    // replaces the previous scene's.
    Instance = this;
    if (!audiosource) audiosource = getComponent<AudioSource>();
}

bool SoundMngr::isPlaying() const { return audiosource && audiosource->isPlaying(); }
void SoundMngr::playClip(int n) { player_.play(*this, audiosource.get(), AllClips, n); }
void SoundMngr::playClipIfIdle(int n) { player_.playIfIdle(*this, audiosource.get(), AllClips, n); }

// ---- ClickSound ----------------------------------------------------------------------------

void ClickSound::bind(ClassBuilder<ClickSound>& b) {
    b.field("Forsound", &ClickSound::Forsound).op("clickbuttonsound", &ClickSound::clickbuttonsound);
}

void ClickSound::awake() {
    // This can still find nothing if no SoundManager has woken yet; the click then looks for the
    // kept one again through soundManagerOr.
    if (!Forsound) Forsound = SoundManager::get();
}

void ClickSound::clickbuttonsound() {
    if (SoundManager* s = soundManagerOr(Forsound)) s->playSlot(0);
}

// ---- Viberations ---------------------------------------------------------------------------

void Viberations::bind(ClassBuilder<Viberations>& b) {
    b.field("isviberate", &Viberations::isviberate).op("ViberateOB", &Viberations::ViberateOB);
}

void Viberations::awake() {
    keepFirstInstance(instance, *this, true);
    isviberate = true;
}

// A deactivated object ends its sequences, which would leave the gate shut for good; it
// opens again whenever the gate comes back.
void Viberations::onEnable() { isviberate = true; }

void Viberations::ViberateOB() {
    // The stored switch is inverted: 0 means haptics are on, and any other value drops the request
    // without closing the gate.
    if (!isviberate || Prefs::getInt(Keys::Viberate) != 0) return;
    // The gate shuts before the wait starts, so further requests are dropped, not queued. Requests
    // at 0.0, 0.3 and 0.6 s give two accepted ones, at 0.0 and 0.6.
    isviberate = false;
    ++accepted_;
    spdlog::debug("haptic pulse accepted");
    startSequence(reopen());
}

// Runs beside the game: the wait suspends only this sequence, and the gate opens when it resumes.
// Dropped requests do not restart the wait, so steady touching still gets a pulse about every half
// second.
Sequence Viberations::reopen() {
    co_await seconds(0.5);
    isviberate = true;
}

void Viberations::describeState(Json& out) const { out["accepted"] = accepted_; }

// ---- clip lengths --------------------------------------------------------------------------

void registerShellClipLengths() {
    // Seconds each clip lasts, so "only while idle" sounds wait the right time before the
    // real files arrive. Names not listed play for the library's default length.
    static const std::pair<const char*, double> kLengths[] = {
        {"click", 0.15},        {"pop", 0.3},           {"giggle", 1.2},      {"yay", 1.0},
        {"stage_done", 0.8},    {"sparkle_done", 0.8},  {"wax_done", 0.8},    {"pimple_done", 0.8},
        {"clock_done", 0.8},    {"applause", 2.5},      {"tool_done", 0.8},   {"toolbar_button", 0.2},
        {"clock_tick", 1.0},    {"roller", 0.6},        {"popup_pick", 0.3},  {"pimple_pop", 0.3},
        {"tool_button", 0.2},   {"towel_wipe", 0.6},    {"pluck", 0.3},       {"brush", 0.6},
        {"soap_foam", 0.6},     {"steam_done", 0.8},    {"popup_open", 0.4},  {"mask_peel", 0.6},
        {"steam", 1.5},         {"steamer_button", 0.2}, {"popup_close", 0.4}, {"hair_dryer", 2.0},
        {"shower", 1.5},        {"water_spray", 1.5},   {"music_menu", 32.0},
    };
    // The has() test keeps a length that is already known, so calling this again, or after real
    // clips were added, changes nothing for those names.
    for (const auto& [name, length] : kLengths)
        if (!AudioClips::has(name)) AudioClips::add(name, length);
    // The slots no shell scene names yet are "effect_NN" placeholders of the default length.
    for (int i = 0; i < 48; ++i) {
        // Two digits with a leading zero: 0 gives "effect_00" and 47 gives "effect_47". Content
        // must spell the names the same way to match.
        const std::string name = fmt::format("effect_{:02}", i);
        if (!AudioClips::has(name)) AudioClips::add(name, AudioClips::kDefaultLength);
    }
}

}  // namespace spa
