// Mainscene: the ASMR makeover's controller. It holds the scene's objects in one indexed list,
// Workingitems ("item n"), and its operations are short: switch items on or off, swap a sprite,
// start a timed sequence, play an ASMR sound. The tools, the animation events and the buttons
// of the scene call them; the order of the steps is the scene file's.
//
// Everything repeated is written once: items are switched through on()/off() (an index outside
// the list or an item already destroyed is skipped and named once in the log), and every timed
// sequence is a Timeline, a list of (wait, step) rows run by one coroutine, so an operation
// reads like its row of the item table:
//
//     void Mainscene::Dropbottle1() { run({{1.3, [this] { on({93, 70}); off({85}); addPlainDrag(93); }}}); }
//
// Three operations (Finish_Eyeplasterworking, CLoseeeyess, Finisheyehair) stop every running
// sequence. The eye-plaster sequence is dropped (and what its first step showed is put back,
// so no half-shown eyes and no flags set by it); every other sequence, which brings in the
// next tool, is run to its end at once instead of being lost, so stopping can never strand the
// child without a tool. The dress-up bars of the end and the photo flash live here too.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"

namespace spa {

class Image;

class Mainscene : public Component {
    SPA_COMPONENT(Mainscene, Component)
public:
    static inline Ref<Mainscene> Instance;

    bool Animenable = false;   // the wipe-in cross-fade runs
    bool Animdisable = false;  // the wipe-out cross-fade runs
    std::vector<std::string> Allsprites, Pimples_, Pimples1, Fronthairs, Backhairs, Dresses, lenses, lips;
    std::vector<Ref<GameObject>> Workingitems;
    int Pickercounter = 0;
    Ref<GameObject> nextBtn;

    static void bind(ClassBuilder<Mainscene>& b);
    void awake() override { Instance = this; }
    void start() override;
    void update() override;

    // ---- the treatment ----
    void Finish_placingbandage();
    void Remove_pimplesss();
    void Finishpicker1(int i);
    void Enableagain();
    void Finish_plasterworking();
    void Finishfirst3plasters();
    void Finish_eyesbandage();
    void Finisheyeplaster();
    void Finish_Eyeplasterworking();
    void CLoseeeyess();
    void Nextsoapworking();
    void Enable_colliders();
    void Showerenable();
    void Coloringimage() { colourStep(34, +0.1f, false); }
    void Coloringimage1() { colourStep(35, +0.1f, false); }
    void ColoringEyeimage() { colourStep(39, -0.1f, false); }
    void ColoringEyeimage1() { colourStep(40, -0.1f, true); }
    void Select_teuzer(int i);
    void Finishbars();
    void COloring_wipes();
    void COloring_wipes1();
    void Remove_wipe();
    void Finishtube();
    void False_checks();
    void Removemask();
    void Enable_boolean() { Animenable = true; }
    void Disable_boolean() { Animenable = false; }
    void Enable_boolean1() { Animdisable = true; }
    void Disable_boolean1() { Animdisable = false; }
    void Finisheyehair();
    void Enable_drage();
    void Enablesounds();
    void Dropbottle1();
    void Dropbottle2();

    // ---- the dress-up and the photo ----
    void Hiars_change(int i);
    void Falsepreviousbars() { barDone(72, 76); }
    void Dress_change(int i);
    void Falsepreviousbars1() { barDone(76, 77); }
    void Lens_change(int i);
    void Falsepreviousbars2() { barDone(77, 79); }
    void Lips_change(int i);
    void Falsepreviousbars3();
    void Camera_clicked();
    void Enablesecondagain() { on({27, 28}); }

    // ---- the item helpers the room's tools share ----
    // Item n, or nullptr (outside the list, never set, or destroyed: named once in the log).
    GameObject* item(int n);
    void on(std::initializer_list<int> items);
    void off(std::initializer_list<int> items);
    Image* image(int n);       // the item's own image
    Image* childImage(int n);  // the image of the item's child 0
    void restartTween(int n, const char* id);
    void setSprite(int n, const std::string& sprite);  // at native size
    void blink(bool on);       // the blink effect of the eyes, items 30 and 31
    void eyesOpenWhite();      // the eyes and their child images opaque white
    void addPlainDrag(int n);  // a Drag on the item (added if it has none) and its box on
    // Timed sequences still running (for tests and the driver's eye).
    int runningSequences() const;

    // One timed sequence: each row waits, then does its step.
    struct Step {
        double wait = 0;
        std::function<void()> act;
    };
    using Steps = std::vector<Step>;
    enum class WhenStopped { RunToEnd, Drop };

private:
    struct Running {
        Steps steps;
        std::size_t next = 0;
        WhenStopped whenStopped = WhenStopped::RunToEnd;
        std::function<void()> undo;  // for a dropped one whose first step ran
        bool done = false;
    };
    void run(Steps steps, WhenStopped how = WhenStopped::RunToEnd, std::function<void()> undo = {});
    Sequence play(std::shared_ptr<Running> r);
    void stopEverySequence();
    void colourStep(int n, float step, bool eyesAfter);
    Steps crossFade(int out, int in);
    void barDone(int bar, int nextBar) {
        off({bar});
        on({nextBar});
    }
    void chosen(int bar);  // a variant chosen: the bar's next button shows, the cue plays
    bool variantOk(const char* what, const std::vector<std::string>& list, int i);
    void pageCurlOn(int n);
    std::vector<std::shared_ptr<Running>> running_;
    WarnOnce warned_;
};

}  // namespace spa
