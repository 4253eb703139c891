// The facial spa's steamer (stage 9): its steam opens the pores on 17 spots of the face.
//
// The steamer is both the carried tool and its overlap component (its object, tagged
// "Streamerchild", touches the steam spots), so Streamer is a return-drag tool with treatment
// fields of its own. Its tool bar button plays the steamer's switch sound.
#pragma once

#include "kit/drag_tools.hpp"
#include "kit/treatment_tool.hpp"
#include "spa/facial/tools.hpp"

namespace spa {

class Streamer : public ReturnDragTool<Streamer> {
    SPA_COMPONENT(Streamer, ReturnDragTool<Streamer>)
public:
    static constexpr DragValues values = DragValues::free().stopsSoundOnRelease().fieldNames(kRenamedDragFields);
    static constexpr int kSpots = 17;
    static constexpr float kStep = 0.0588f;

    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> Before, After, dryerparticle;
    Ref<GameObject> OpenEyes, CloseEyes, childdryer, blackmaskOBJ;
    float slideval = 0;
    int i = kSpots;
    Ref<Image> dryerparent;
    static void bind(ClassBuilder<Streamer>& b);

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    void steamerbuttonsound();

private:
    treatment::Completion completion_;
};

}  // namespace spa
