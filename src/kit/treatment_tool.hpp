// The treatment tool: what a spa tool's overlap component is made of, as ReturnDragTool<D> is
// for its drag.
//
// Some seventy overlap components (a soap's bubbles, a shower's rinse, a towel's drops, a wax,
// a cream ...) hold the same handful of fields under their own names (the sound manager
// "Forsound", working and finishing particles "Before"/"After" or "all1"/"all2", the face's
// "OpenEyes"/"CloseEyes", "slideval", a counter "j" or "i" or "bubblecount" with its start
// value, the tool's icon in the tool bar, the object that brings in the next tool) and take the
// same steps (eyes closed, a slider step, count down, dim the icon, open the next stage ...).
// So the fields and the steps live once, in Treatment, and a tool class is its values table
// plus its handler:
//
//   class FicialTowelCollission : public TreatmentTool<FicialTowelCollission> {
//       SPA_COMPONENT(FicialTowelCollission, TreatmentTool<FicialTowelCollission>)
//   public:
//       static constexpr TreatmentValues values =
//           TreatmentValues::onEveryStep(byName("Towel1Collisssion"), byTag("WaterDrop"))
//               .counter("j", 10).step(0.1f).particles("Before", "After").eyes("Openeyes", "Closeeyes")
//               .icon("parenttowel").soundManager("Forsound", LookUp::WhenSceneStarts);
//   protected:
//       void hit(Collider& drop) override;   // the tool's row of the scene's table
//   };
//
// The values name each shared field once: TreatmentTool<D> registers exactly the fields D
// names, under D's names, so the content and the driver see FicialTowelCollission.j and
// FicialTowelCollission.Openeyes. hit() runs only for an overlap that passes the guard (the
// tool's own working object and one of its targets, at the moment the values say); a class
// with a different rule overrides onTriggerEnter / onTriggerStay itself. Fields of the class's
// own go in a bind that calls Super::bind(b) first, as for the drags.
#pragma once

#include <string_view>

#include "kit/treatment.hpp"
#include "platform/diagnostics.hpp"
#include "shell/sound.hpp"

namespace spa {

// When a tool's handler runs: when its trigger starts to overlap a target, or on every
// physics step of the overlap.
enum class Overlap { Starts, EveryStep };
// When a tool finds the scene's sound manager for its sound-manager field.
enum class LookUp { WhenCreated, WhenSceneStarts };

// The content names of the shared fields; an empty name: the class has no such field.
struct TreatmentFieldNames {
    std::string_view soundManager;
    std::string_view working;    // the working sparkle
    std::string_view finishing;  // the completion burst
    std::string_view openEyes;
    std::string_view closedEyes;
    std::string_view slideval = "slideval";
    std::string_view counter;
    std::string_view icon;      // the tool's image in the tool bar, dimmed at the end
    std::string_view nextTool;  // activated at the end to bring in the next tool
};

// Everything that makes one treatment component class differ from another, but its handler.
struct TreatmentValues {
    treatment::Key own;     // the tool's working object
    treatment::Key target;  // what it works on
    Overlap when = Overlap::Starts;
    int counterStart = 0;
    float stepSize = 0;  // slider step per target
    LookUp soundLookUp = LookUp::WhenCreated;
    TreatmentFieldNames names{};

    static constexpr TreatmentValues onStart(treatment::Key own, treatment::Key target) {
        TreatmentValues v;
        v.own = own;
        v.target = target;
        return v;
    }
    static constexpr TreatmentValues onEveryStep(treatment::Key own, treatment::Key target) {
        TreatmentValues v = onStart(own, target);
        v.when = Overlap::EveryStep;
        return v;
    }
    constexpr TreatmentValues counter(std::string_view name, int start) const {
        TreatmentValues v = *this;
        v.names.counter = name;
        v.counterStart = start;
        return v;
    }
    constexpr TreatmentValues step(float perTarget) const {
        TreatmentValues v = *this;
        v.stepSize = perTarget;
        return v;
    }
    constexpr TreatmentValues particles(std::string_view working, std::string_view finishing) const {
        TreatmentValues v = *this;
        v.names.working = working;
        v.names.finishing = finishing;
        return v;
    }
    constexpr TreatmentValues eyes(std::string_view open, std::string_view closed) const {
        TreatmentValues v = *this;
        v.names.openEyes = open;
        v.names.closedEyes = closed;
        return v;
    }
    constexpr TreatmentValues icon(std::string_view name) const {
        TreatmentValues v = *this;
        v.names.icon = name;
        return v;
    }
    constexpr TreatmentValues nextTool(std::string_view name) const {
        TreatmentValues v = *this;
        v.names.nextTool = name;
        return v;
    }
    constexpr TreatmentValues soundManager(std::string_view name, LookUp lookUp = LookUp::WhenCreated) const {
        TreatmentValues v = *this;
        v.names.soundManager = name;
        v.soundLookUp = lookUp;
        return v;
    }
    constexpr TreatmentValues slideval(std::string_view name) const {
        TreatmentValues v = *this;
        v.names.slideval = name;
        return v;
    }
};

// The fields and steps every treatment component shares. Not placed in content directly:
// every tool is one of the named classes.
class Treatment : public Component {
    SPA_COMPONENT(Treatment, Component)
public:
    Ref<SoundManager> soundManager;
    Ref<ParticleSystem> working, finishing;
    Ref<GameObject> openEyes, closedEyes;
    float slideval = 0;  // the tool's own progress, shown on the shared slider
    int counter = 0;     // targets still to do
    Ref<Image> icon;
    Ref<GameObject> nextTool;

    const TreatmentValues& values() const { return values_; }
    bool finished() const { return completion_.done(); }

    void awake() override;
    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;

protected:
    explicit Treatment(const TreatmentValues& v) : counter(v.counterStart), values_(v) {}
    // One overlap that passed the guard.
    virtual void hit(Collider& target) = 0;
    bool guardPasses(const Collider& other) const;

    // ---- the steps, over this tool's own fields ----
    void vibrate() const;
    void soundIfIdle(int slot) const;
    void sound(int slot) const;
    void stopSound() const;
    void startWorking() const { treatment::startIfIdle(working.get()); }
    void swapParticles() const { treatment::swapParticles(working.get(), finishing.get()); }
    void playFinishing() const {
        if (finishing) finishing->play();
    }
    void eyesClosed() const { treatment::eyesClosed(openEyes.get(), closedEyes.get()); }
    void eyesOpen() const { treatment::eyesOpen(openEyes.get(), closedEyes.get()); }
    // A slider step of the values' size (or of add).
    void progress() { progress(values_.stepSize); }
    void progress(float add) { treatment::addProgress(slideval, add, this); }
    // Unless the counter is below 0: a slider step, the change to the target, count down;
    // Finished on the hit that takes the counter from 1 to 0.
    template <class Change> treatment::Hit countedHit(Change&& changeTarget) {
        if (counter < 0) return treatment::Hit::Ignored;
        progress();
        std::forward<Change>(changeTarget)();
        --counter;
        return counter == 0 ? treatment::Hit::Finished : treatment::Hit::Counted;
    }
    // Runs the completion once (see treatment::Completion).
    template <class Steps> bool finish(Steps&& steps) { return completion_.run(std::forward<Steps>(steps)); }
    void dimIcon() const { treatment::dimIcon(icon.get()); }
    void activateNextTool() const { treatment::activate(nextTool.get()); }
    // The colliders of the first n children of parent, reported when there are fewer.
    void enableColliders(GameObject* parent, int n);
    // Destroys the object this component is on, or its parent (the tool as a whole).
    void destroyOwnObject() { treatment::destroy(&gameObject()); }
    void destroyParent() { treatment::destroy(gameObject().parent()); }
    template <class Controller> void openStage(int next) const { treatment::openStage<Controller>(next, this); }
    template <class Controller> void openStageAndSlideBar(int next) const {
        treatment::openStageAndSlideBar<Controller>(next, this);
    }

private:
    const TreatmentValues& values_;
    treatment::Completion completion_;
    WarnOnce warned_;
};

// The per-class layer: D's values and D's field names.
template <class D> class TreatmentTool : public Treatment {
public:
    TreatmentTool() : Treatment(D::values) {}

    // Found by D's registration (a class that writes its own bind calls this first).
    static void bind(ClassBuilder<D>& b) {
        constexpr const TreatmentFieldNames& n = D::values.names;
        const auto add = [&b]<class T>(std::string_view name, T Treatment::*member) {
            if (!name.empty()) b.template field<T>(std::string(name), member);
        };
        add(n.soundManager, &Treatment::soundManager);
        add(n.working, &Treatment::working);
        add(n.finishing, &Treatment::finishing);
        add(n.openEyes, &Treatment::openEyes);
        add(n.closedEyes, &Treatment::closedEyes);
        add(n.slideval, &Treatment::slideval);
        add(n.counter, &Treatment::counter);
        add(n.icon, &Treatment::icon);
        add(n.nextTool, &Treatment::nextTool);
    }
};

void registerTreatmentComponents();

}  // namespace spa
