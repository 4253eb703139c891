// A hair spa tool that is carried and treats under one class name.
//
// The hair remover, the towel and the brush each go by a single name for both halves of the
// tool: the same class sits on the tool (where the return drag carries it) and on the tool's
// working tip (where its trigger treats the hairs, the wet hair or the frizz). The instance on
// the tool never passes the guard (its object does not carry the tip's name), and the tip's
// area does not take presses, so each half does only its own work. The fields are the drag's
// and the treatment's together, under the class's names from its TreatmentValues table; the
// handler is the tool's row of the scene's table, written with the kit's treatment blocks.
#pragma once

#include "kit/drag_tools.hpp"
#include "kit/treatment_tool.hpp"

namespace spa {

template <class D> class TreatedDragTool : public ReturnDragTool<D> {
public:
    Ref<SoundManager> soundManager;
    Ref<ParticleSystem> working, finishing;
    float slideval = 0;
    int counter = D::work.counterStart;
    Ref<Image> icon;

    static void bind(ClassBuilder<D>& b) {
        ReturnDragTool<D>::bind(b);
        constexpr const TreatmentFieldNames& n = D::work.names;
        const auto add = [&b]<class T>(std::string_view name, T TreatedDragTool::*member) {
            if (!name.empty()) b.template field<T>(std::string(name), member);
        };
        add(n.soundManager, &TreatedDragTool::soundManager);
        add(n.working, &TreatedDragTool::working);
        add(n.finishing, &TreatedDragTool::finishing);
        add(n.slideval, &TreatedDragTool::slideval);
        add(n.counter, &TreatedDragTool::counter);
        add(n.icon, &TreatedDragTool::icon);
    }

    bool finished() const { return completion_.done(); }

    void awake() override {
        ReturnDragTool<D>::awake();
        if (!D::work.names.soundManager.empty() && D::work.soundLookUp == LookUp::WhenCreated) soundManager = SoundManager::get();
    }
    void start() override {
        ReturnDragTool<D>::start();
        if (!D::work.names.soundManager.empty() && D::work.soundLookUp == LookUp::WhenSceneStarts) soundManager = SoundManager::get();
    }
    void onTriggerEnter(Collider& other) override {
        if (D::work.when == Overlap::Starts && passes(other)) hit(other);
    }
    void onTriggerStay(Collider& other) override {
        if (D::work.when == Overlap::EveryStep && passes(other)) hit(other);
    }

protected:
    virtual void hit(Collider& target) = 0;

    SoundManager* sounds() const { return treatment::soundManager(this, soundManager.get()); }
    void soundIfIdle(int slot) const {
        if (SoundManager* s = sounds()) s->playSlotIfIdle(slot);
    }
    void sound(int slot) const {
        if (SoundManager* s = sounds()) s->playSlot(slot);
    }
    void stopSound() const {
        if (SoundManager* s = sounds()) s->stop();
    }
    void startWorking() const { treatment::startIfIdle(working.get()); }
    void playFinishing() const {
        if (finishing) finishing->play();
    }
    void dimIcon() const { treatment::dimIcon(icon.get()); }
    template <class Change> treatment::Hit countedHit(Change&& change) {
        if (counter < 0) return treatment::Hit::Ignored;
        treatment::addProgress(slideval, D::work.stepSize, this);
        std::forward<Change>(change)();
        --counter;
        return counter == 0 ? treatment::Hit::Finished : treatment::Hit::Counted;
    }
    template <class Steps> bool finish(Steps&& steps) { return completion_.run(std::forward<Steps>(steps)); }

private:
    bool passes(const Collider& other) const { return treatment::guard(*this, D::work.own, other, D::work.target); }
    treatment::Completion completion_;
};

}  // namespace spa
