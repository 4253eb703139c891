// Sound slots, music and mute switches (kept across restarts), the sound and haptic buttons,
// the haptic gate and the settings fan-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings_store.hpp"
#include "platform/ui.hpp"
#include "shell/keys.hpp"
#include "shell/settings_buttons.hpp"
#include "shell/sound.hpp"
#include "shell_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using test::ShellTest;
// Adds nothing to the base fixture; it only gives these tests a suite name of their own. The
// restart tests use another fixture because they build and drop an engine for each run.
class ShellSound : public ShellTest {};

// Both helpers ask the manager anew at each call, so after an engine is replaced they reach the
// current sources instead of a kept pointer. They dereference the result at once, so soundObject()
// has to come first.
AudioSource* effects() { return SoundManager2::get()->effectsSource(); }
AudioSource* music() { return SoundManager2::get()->musicSource(); }

// ---- mute switches across a restart ---------------------------------------------------------

class ShellSoundRestart : public ShellTest {
protected:
    // One run of the game on the settings file in `dir`: `play` runs with the sound object
    // (and, if asked, a sound button) in place; the store is closed at the end like a quit.
    void run(const std::function<void(SoundOnOff*)>& play, bool withButton = false) {
        // The engine lives only as long as this call. What the next run sees can therefore have
        // come only through settings.db, not through objects left in memory.
        Engine e;
        e.setSettings(std::make_unique<SettingsStore>(dir.path() / "settings.db"));
        soundObject();
        SoundOnOff* button = nullptr;
        if (withButton) {
            // The button is built detached so that its sprites and image are in place before
            // adopt() puts it in the scene. The raw pointer stays usable after the move because
            // only the owner changes, not the object.
            auto o = e.createDetached("Sound");
            auto& img = o->addComponent<Image>();
            button = &o->addComponent<SoundOnOff>();
            button->Button = {"on", "off"};
            button->Sound = &img;
            e.adopt(std::move(o));
        }
        // One frame lets the starts run before `play` looks. The second runs check mute and sprite
        // at once, without a frame of their own.
        e.runFrameSeconds(1.0 / 60);
        // `button` is null unless the caller asked for one, so a callback may use its argument
        // only together with withButton = true.
        play(button);
    }
    // Held by the fixture, so the runs of one test share the file while each test begins with an
    // empty directory.
    test::TempDir dir;
};

// Each row sets the switches through the manager in one run and reads the audio sources in the
// next. The second row shows why both are checked: with Sound off and Music on the music is muted,
// yet its stored value is still 0.
TEST_F(ShellSoundRestart, TheStoredSwitchesComeBackOnTheNextRun) {
    struct Case {
        bool sound, music;             // switched off in the first run
        bool effectsMuted, musicMuted;  // in the second run
    };
    const std::vector<Case> cases = {
        {false, false, false, false},
        {true, false, true, true},  // "Sound" silences everything
        {false, true, false, true},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Sound " << c.sound << " Music " << c.music);
        // The rows share one directory, so the file of the row before has to go. On the first row
        // there is no file, and remove() then just returns false.
        std::filesystem::remove(dir.path() / "settings.db");
        run([&](SoundOnOff*) {
            SoundManager2::get()->SoundOff(c.sound);
            SoundManager2::get()->MusicOff(c.music);
        });
        run([&](SoundOnOff*) {
            EXPECT_EQ(effects()->mute, c.effectsMuted);
            EXPECT_EQ(music()->mute, c.musicMuted);
            // The stored values are switched-off flags: 1 means silent, 0 means audible.
            EXPECT_EQ(Prefs::getInt(Keys::Sound), c.sound ? 1 : 0);
            EXPECT_EQ(Prefs::getInt(Keys::Music), c.music ? 1 : 0);
        });
    }
}

// The first run presses the button once; the second finds the music muted, the "off" sprite and a
// press that brings the music back, without touching the switches directly.
TEST_F(ShellSoundRestart, MusicMutedWithTheSoundButtonStaysMutedNextRun) {
    run([](SoundOnOff* b) {
        EXPECT_FALSE(music()->mute);
        b->Sounds();  // the child mutes the music
        EXPECT_TRUE(music()->mute);
    }, true);
    run([](SoundOnOff* b) {
        EXPECT_TRUE(music()->mute) << "the scene start must not undo the child's choice";
        EXPECT_EQ(b->Sound->sprite, "off");
        EXPECT_FALSE(b->val) << "the next press unmutes";
        b->Sounds();
        EXPECT_FALSE(music()->mute);
        EXPECT_EQ(Prefs::getInt(Keys::Music), 0);
    }, true);
}

// ---- the sound button ---------------------------------------------------------------------

TEST_F(ShellSound, SoundButtonOnAFreshInstallShowsOnAndItsNextPressMutes) {
    // The recorder goes in before the sound object, otherwise the music started in the first frame
    // would be missing from the count of two below.
    auto& rec = recordAudio();
    soundObject();
    Image& img = makeWith<Image>("Icon");
    auto& b = makeWith<SoundOnOff>("Sound", [&](SoundOnOff& s) {
        s.Button = {"sound_on", "sound_off"};
        s.Sound = &img;
    });
    frames(1);
    EXPECT_EQ(img.sprite, "sound_on");
    EXPECT_FALSE(music()->mute);
    EXPECT_FALSE(effects()->mute);
    EXPECT_TRUE(b.val);
    EXPECT_EQ(rec.played.size(), 2u) << "the music and the start's own click";
    b.Sounds();
    EXPECT_EQ(img.sprite, "sound_off");
    EXPECT_TRUE(music()->mute);
    EXPECT_FALSE(effects()->mute) << "the button is about the music";
    EXPECT_EQ(Prefs::getInt(Keys::Music), 1);
    EXPECT_EQ(rec.played.back(), "s0");
    b.Sounds();
    EXPECT_EQ(img.sprite, "sound_on");
    EXPECT_FALSE(music()->mute);
}

// "Sound" = 1 mutes the music as well as the effects, so wherever the sound button restores
// its look (in the scene where the sound object first starts, the button starting before or
// after it, or in a later scene) the music stays muted under it; and the press that switches
// the music back on there switches the sound back on with it, so it stays on.
TEST_F(ShellSound, SoundButtonRestoresTheMusicMuteFromBothSwitches) {
    // Two sound values, two music values and three places give twelve combinations, each with an
    // engine of its own so that no switch or object carries over.
    enum class Where { ButtonStartsFirst, SoundObjectStartsFirst, LaterScene };
    for (int sound : {0, 1})
        for (int musicOff : {0, 1})
            for (Where where : {Where::ButtonStartsFirst, Where::SoundObjectStartsFirst, Where::LaterScene}) {
                SCOPED_TRACE(::testing::Message() << "Sound " << sound << " Music " << musicOff << " where "
                                                  << static_cast<int>(where));
                Engine e;
                // Accepts any scene name and adds nothing to it, so loading "MainMenu" below
                // succeeds with an empty scene.
                e.setSceneProvider([](Engine&, const std::string&, SceneBuild&, std::string&) { return true; });
                // The switches are written before any object exists, because the starts read them
                // in the first frame.
                Prefs::setInt(Keys::Sound, sound);
                Prefs::setInt(Keys::Music, musicOff);
                SoundOnOff* b = nullptr;
                auto button = [&] {
                    Image& img = makeWith<Image>("Icon");
                    b = &makeWith<SoundOnOff>("Sound", [&](SoundOnOff& s) {
                        s.Button = {"on", "off"};
                        s.Sound = &img;
                    });
                };
                // The order of creation sets up the case: the button is made either before or
                // after the sound object, and both then start in the same frame.
                if (where == Where::ButtonStartsFirst) button();
                soundObject();
                if (where == Where::SoundObjectStartsFirst) button();
                e.runFrameSeconds(1.0 / 60);
                // Here the first frame has already started the sound object alone. The button
                // arrives after the scene change and must take its look from a manager that is
                // already running.
                if (where == Where::LaterScene) {
                    ASSERT_TRUE(e.loadSceneNow("MainMenu"));
                    button();
                    e.runFrameSeconds(1.0 / 60);
                }
                // Either switch is enough. With Sound 1 and Music 0 the music is muted, the sprite
                // is "off" and val is false; the press then leaves both stored values at 0.
                const bool muted = sound == 1 || musicOff == 1;
                EXPECT_EQ(music()->mute, muted);
                EXPECT_EQ(effects()->mute, sound == 1);
                EXPECT_EQ(b->Sound->sprite, muted ? "off" : "on");
                EXPECT_EQ(b->val, !muted) << "the next press unmutes a muted music";
                EXPECT_EQ(Prefs::getInt(Keys::Sound), sound);

                // From an audible state the press stores Music 1 and leaves Sound at 0; from a
                // muted one it clears both. That is why Sound is expected to be 0 after the press
                // in each combination.
                b->Sounds();
                EXPECT_EQ(music()->mute, !muted);
                EXPECT_EQ(effects()->mute, false) << "a press never mutes the effects and unmuting brings them back";
                EXPECT_EQ(b->Sound->sprite, muted ? "on" : "off");
                EXPECT_EQ(Prefs::getInt(Keys::Sound), 0);
                EXPECT_EQ(Prefs::getInt(Keys::Music), muted ? 0 : 1);
            }
}

// No soundObject() is made here, so the press has no manager to mute. The stored switch and the
// sprite must change all the same, and music() cannot be used to check.
TEST_F(ShellSound, SoundButtonWithoutTheMusicObjectStillKeepsTheChoice) {
    Image& img = makeWith<Image>("Icon");
    auto& b = makeWith<SoundOnOff>("Sound", [&](SoundOnOff& s) {
        s.Button = {"on", "off"};
        s.Sound = &img;
    });
    frames(1);
    b.Sounds();
    EXPECT_EQ(Prefs::getInt(Keys::Music), 1);
    EXPECT_EQ(img.sprite, "off");
}

// ---- haptics --------------------------------------------------------------------------------

TEST_F(ShellSound, HapticButtonFlipsTheSwitchAndTwoPressesGoBack) {
    for (int first : {0, 1}) {
        SCOPED_TRACE(first);
        // Stored before the button is made, since the first look comes from this value: 0 shows
        // "on", 1 shows "off".
        Prefs::setInt(Keys::Viberate, first);
        Image& img = makeWith<Image>("Icon");
        auto& b = makeWith<ViberateBtn>("Haptic", [&](ViberateBtn& v) {
            v.On = "on", v.Off = "off", v.Btn = &img;
        });
        frames(1);
        const std::string look = first == 0 ? "on" : "off";
        EXPECT_EQ(img.sprite, look);
        b.ViberateSwitch();
        EXPECT_EQ(Prefs::getInt(Keys::Viberate), 1 - first);
        EXPECT_NE(img.sprite, look);
        b.ViberateSwitch();
        EXPECT_EQ(Prefs::getInt(Keys::Viberate), first);
        EXPECT_EQ(img.sprite, look);
    }
}

// Each row sends two requests `gap` seconds apart and counts those accepted. With 0.2 s the second
// falls inside the half second and is dropped; at exactly 0.5 s it is accepted, so the limit
// itself counts as open.
TEST_F(ShellSound, HapticGateAcceptsOneRequestPerHalfSecondWhileHapticsAreOn) {
    struct Case {
        int viberate;
        double gap;  // seconds between two requests
        int accepted;
    };
    const std::vector<Case> cases = {
        {0, 0.2, 1},
        {0, 0.5, 2},
        {0, 0.0, 1},  // two in one moment
        {0, 1.0, 2},
        {1, 0.5, 0},  // haptics off: nothing, and the gate stays open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "viberate " << c.viberate << " gap " << c.gap);
        // Each row starts with no gate registered, whatever the row before left in the static
        // pointer.
        Viberations::instance = nullptr;
        Prefs::setInt(Keys::Viberate, c.viberate);
        auto& gate = makeWith<Viberations>("Viberations");
        frames(1);
        Viberations::request();
        seconds(c.gap);
        Viberations::request();
        EXPECT_EQ(gate.acceptedCount(), c.accepted);
        if (c.viberate == 1) {
            EXPECT_TRUE(gate.isviberate);
        }
        // The extra frame lets the removal take effect, so neither the next row nor the request
        // after the loop meets this gate.
        engine.destroy(gate.gameObject());
        frames(1);
    }
    Viberations::request();  // no gate at all: nothing happens
}

// ---- settings fan-out ---------------------------------------------------------------------

TEST_F(ShellSound, SettingsFanOutShowsTheButtonsOneAfterAnotherAndFoldsThemBack) {
    std::vector<GameObject*> b;
    for (int k = 0; k < 3; ++k) b.push_back(&make("Button" + std::to_string(k)));
    auto& fan = makeWith<SettingButtonAnimControl>("Settings", [&](SettingButtonAnimControl& s) {
        for (GameObject* o : b) s.buttons.push_back(o);
    });
    frames(1);
    // Reads each button's own active flag in list order, so the whole state of the fan can be
    // compared in one check.
    auto shown = [&] {
        std::vector<bool> out;
        for (GameObject* o : b) out.push_back(o->activeSelf());
        return out;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    // The first button appears with the press itself, before any frame runs; the others need time
    // to pass.
    fan.buttoncontrol();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    frames(2);  // 0.033 s
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(fan.bol);
    frames(2);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(fan.bol);
    // The first of these presses hides the last button at once. The second must neither hide
    // another nor turn the fold back into an opening.
    fan.buttoncontrol();
    fan.buttoncontrol();  // a second press while folding: the same end
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    // Two buttons are still up and each step takes about two frames, so four frames finish the
    // fold.
    frames(4);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(fan.bol);
}

// ---- sound slots ----------------------------------------------------------------------------

TEST_F(ShellSound, SoundSlotsPlayByNumberAndAnUnknownSlotPlaysNothing) {
    test::LogCapture log;
    auto& rec = recordAudio();
    SoundManager& sm = soundObject();
    frames(1);
    // Drops what the start played, so the counts below cover only the calls made here.
    rec.played.clear();
    sm.BTNCLICK();
    sm.playSlotIfIdle(7);  // busy with the click
    EXPECT_EQ(rec.played, std::vector<std::string>{"s1"});
    EXPECT_TRUE(sm.isPlaying());
    sm.stop();
    EXPECT_FALSE(sm.isPlaying());
    // 47 is the highest slot that plays and 48 the first that does not, so the two calls pin the
    // upper edge.
    sm.playSlotIfIdle(47);
    EXPECT_EQ(rec.played.back(), "s47");
    sm.stop();
    // Three bad calls on two slots: the record stays at the two sounds already played, and the
    // repeated 48 adds no second log line.
    for (int bad : {48, -1, 48}) sm.playSlot(bad);
    EXPECT_EQ(rec.played.size(), 2u);
    EXPECT_EQ(log.count({"no sound 48"}), 1) << "once per slot";
    EXPECT_EQ(log.count({"no sound -1"}), 1);
    auto& click = makeWith<ClickSound>("Button");
    click.clickbuttonsound();
    EXPECT_EQ(rec.played.back(), "s0");
}

TEST_F(ShellSound, ASceneClipListPlaysOnItsOwnSource) {
    auto& rec = recordAudio();
    AudioClips::add("cheer", 1.0);
    auto& list = makeWith<SoundMngr>("playallsounds", [](SoundMngr& m) {
        // The source sits on the list's own object and does not play by itself, so a recorded clip
        // can only come from playClipIfIdle().
        m.gameObject().addComponent<AudioSource>().playOnAwake = false;
        m.AllClips = {"cheer"};
    });
    EXPECT_EQ(SoundMngr::get(), &list);
    list.playClipIfIdle(0);
    // No time passes between the two calls, so the source is still busy and the second adds
    // nothing.
    list.playClipIfIdle(0);
    EXPECT_EQ(rec.played, std::vector<std::string>{"cheer"});
    EXPECT_TRUE(list.isPlaying());
}

}  // namespace
}  // namespace spa
