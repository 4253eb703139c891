// The foot spa's wash: the overlap components that do each tool's treatment, one per stage.
//
//   stage 0  FootSoap          the soap itself (tag "FootSoapChild"): foams 54 bubbles, one each
//   stage 1  FootShower        the shower's water (tag "WaterParticele"): rinses the 54 bubbles
//   stage 2  Towel1Collisssion the towel's tip ("Towel1Collission"): dries 20 drops
//   stage 3  WaxCollissionFot  (wax.hpp) spreads the wax, then the wax clock
//   stage 4  FotShwer2         the wax shower's water (tag "Waxparticle"): washes the wax away
//   stage 5  WaxChildTowel2    the second towel's tip ("Towel2Collission"): dries 20 drops
//   stage 6  CrackCollission   the crack remover's tip ("CrackRemove2"): smooths the cracks,
//                              then the decoration screen (afterwash.hpp)
//
// Each class is its values over the kit's TreatmentTool plus its handler, which is the tool's
// row of the scene's table in the table's order. The soap and the massager carry their drag
// and their treatment in one class (their own area is both what the finger holds and what
// touches the foot); those two are written over the kit's blocks directly. Finished tools and
// used-up target groups are destroyed, so a stage cannot finish twice.
#pragma once

#include <vector>

#include "kit/treatment_tool.hpp"
#include "platform/sprite_renderer.hpp"
#include "spa/foot/tools.hpp"

namespace spa {

class FootShower : public TreatmentTool<FootShower> {
    SPA_COMPONENT(FootShower, TreatmentTool<FootShower>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byTag("WaterParticele"), treatment::byTag("SoapBuble"))
            .counter("bublesoap", 54)
            .step(0.0185f)
            .particles("all1", "all2")
            .icon("parentshower")
            .soundManager("Forsound");
    int i = 0;  // kept for the content; nothing counts with it
    Ref<GameObject> collidersoap;  // the bubbles
    Ref<GameObject> Waterdrop;     // the drops the towel dries, hidden until the rinse is done
    Ref<SpriteRenderer> Footdust;  // the dust on the feet, fading as the water runs
    Ref<GameObject> footdustObj;
    static void bind(ClassBuilder<FootShower>& b);
    void awake() override;

protected:
    void hit(Collider& bubble) override;

private:
    Ref<GameObject> lastBubble_;
};

class Towel1Collisssion : public TreatmentTool<Towel1Collisssion> {
    SPA_COMPONENT(Towel1Collisssion, TreatmentTool<Towel1Collisssion>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onStart(treatment::byName("Towel1Collission"), treatment::byTag("WaterDrop"))
            .counter("j", 20)
            .step(0.05f)
            .particles("Before", "After")
            .icon("parenttowel")
            .soundManager("Forsound");
    Ref<GameObject> childtowle;
    std::vector<Ref<GameObject>> wax;  // the wax the next tool spreads, shown when the feet are dry
    static void bind(ClassBuilder<Towel1Collisssion>& b);

protected:
    void hit(Collider& drop) override;
};

class FotShwer2 : public TreatmentTool<FotShwer2> {
    SPA_COMPONENT(FotShwer2, TreatmentTool<FotShwer2>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byTag("Waxparticle"), treatment::byName("Wax"))
            .particles("all1", "all2")
            .icon("MaskParent")
            .soundManager("Forsound");
    static constexpr float kFade = 0.5f;      // per second, the wax and the hair under it
    static constexpr float kProgress = 0.3f;  // per second of water on wax
    int i = 0;                                // kept for the content
    std::vector<Ref<GameObject>> wax;         // kept for the content
    Ref<SpriteRenderer> hair;                 // the foot hair, going with the wax
    Ref<GameObject> hairOBJ, Longshower, obj1, obj2;
    Ref<GameObject> Waxrdrop;                 // the drops the second towel dries
    static void bind(ClassBuilder<FotShwer2>& b);

protected:
    void hit(Collider& wax) override;
};

class WaxChildTowel2 : public TreatmentTool<WaxChildTowel2> {
    SPA_COMPONENT(WaxChildTowel2, TreatmentTool<WaxChildTowel2>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("Towel2Collission"), treatment::byTag("WaxWaterDrop"))
            .counter("j", 20)
            .step(0.05f)
            .particles("Before", "After")
            .icon("parenttowel")
            .soundManager("Forsound");
    Ref<GameObject> childtowle;
    std::vector<Ref<GameObject>> crackcollider;  // the cracks, sensed once the feet are dry
    static void bind(ClassBuilder<WaxChildTowel2>& b);

protected:
    void hit(Collider& drop) override;
};

class CrackCollission : public TreatmentTool<CrackCollission> {
    SPA_COMPONENT(CrackCollission, TreatmentTool<CrackCollission>)
public:
    static constexpr TreatmentValues values =
        TreatmentValues::onEveryStep(treatment::byName("CrackRemove2"), treatment::byName("Charc"))
            .particles("Before", "After")
            .icon("ParentCrack")
            .soundManager("Forsound");
    static constexpr float kFade = 1.0f;       // per second: a crack goes in a second of rubbing
    static constexpr float kProgress = 0.25f;  // per second: four seconds of rubbing in all
    int i = 0;                                 // kept for the content
    std::vector<Ref<GameObject>> CrackAtom;    // kept for the content
    Ref<GameObject> ChildCrack, crakerObject, toolsliderOBJ;
    static void bind(ClassBuilder<CrackCollission>& b);

protected:
    void hit(Collider& crack) override;
};

// The soap: carried by its own return drag, and its own area (tag "FootSoapChild") foams the
// bubbles it starts to touch.
class FootSoap : public ReturnDragTool<FootSoap> {
    SPA_COMPONENT(FootSoap, ReturnDragTool<FootSoap>)
public:
    static constexpr DragValues values = kPausedStopsSound;
    static constexpr float kStep = 0.025f;
    static inline Ref<FootSoap> Instance;
    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> all1, all2;
    float slideval = 0;
    int bubblecount = 54;
    bool ch = true;  // the first-touch sparkle has not played yet
    Ref<Image> IMG;
    Ref<GameObject> collidersoap;  // the bubbles
    Ref<GameObject> disablesoap;   // hidden when the feet are foamed
    static void bind(ClassBuilder<FootSoap>& b);
    void onTriggerEnter(Collider& other) override;

protected:
    void created() override;

private:
    treatment::Completion completion_;
};

// The massager: carried by its own return drag; its own area (tag "ChildMasaj") soothes the
// spots tagged "MasajObj", i of them. No stage of the controller leads to it.
class FootMasaj : public ReturnDragTool<FootMasaj> {
    SPA_COMPONENT(FootMasaj, ReturnDragTool<FootMasaj>)
public:
    static constexpr DragValues values =
        DragValues::free().pausesAnimation().runsChildAnimation().animationWhenCreated(Toggle::On, Toggle::Off);
    static constexpr float kStep = 0.25f;
    Ref<SoundManager> Forsound;
    Ref<ParticleSystem> Beforeparticle, Afterparticle;
    float slideval = 0;
    int i = 4;  // spots still to soothe
    Ref<GameObject> forwardbutton, MasajChild;
    Ref<Image> MasajParent;
    static void bind(ClassBuilder<FootMasaj>& b);
    void onTriggerStay(Collider& other) override;

protected:
    void created() override;

private:
    treatment::Completion completion_;
};

}  // namespace spa
