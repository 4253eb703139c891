// Every return-drag tool class of the game, each under its own name with its own values.
//
// A class here states only what makes it differ: its cap, its sound slot, the name of its
// particle field and what its animation does while carried (return_drag.hpp has the drag
// itself). The scene rooms give a tool its treatment work by overriding the hooks of
// ReturnDrag (created, pressed, dragged, released) or the trigger hooks of Component in the
// class below, adding their fields with a bind that calls Super::bind(b) first.
//
// Values a scene gives its tool at creation (stopping its particles, setting its animations)
// are part of the values, since they are values too.
#pragma once

#include "kit/return_drag.hpp"

namespace spa {

// Registers every class of this file with the class registry.
void registerDragTools();

// The most common kind: a free tool whose idle animation pauses while it is carried.
inline constexpr DragValues kPaused = DragValues::free().pausesAnimation();
inline constexpr DragValues kPausedStopsSound = kPaused.stopsSoundOnRelease();
// The facial cucumber plate, roller, steamer and lipstick spell the drag's fields this way.
inline constexpr DragFieldNames kRenamedDragFields{"Screenpoint", "Offset", "startposition", "startparent"};

// ---- Any scene -----------------------------------------------------------------------------

class DragScript : public ReturnDragTool<DragScript> {
    SPA_COMPONENT(DragScript, ReturnDragTool<DragScript>)
public:
    static constexpr DragValues values =
        DragValues::capped(-6).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

// ---- Facial spa ----------------------------------------------------------------------------

class DrahShower : public ReturnDragTool<DrahShower> {
    SPA_COMPONENT(DrahShower, ReturnDragTool<DrahShower>)
public:
    static constexpr DragValues values =
        DragValues::capped(-1).soundWhileDragging(43).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class RollerStone : public ReturnDragTool<RollerStone> {
    SPA_COMPONENT(RollerStone, ReturnDragTool<RollerStone>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(22).pausesAnimation().runsChildAnimation().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Keep, Toggle::Off).fieldNames(kRenamedDragFields);
};

class Tweeser : public ReturnDragTool<Tweeser> {
    SPA_COMPONENT(Tweeser, ReturnDragTool<Tweeser>)
public:
    static constexpr DragValues values = DragValues::free().animatesWhileCarried().stopsSoundOnRelease();
};

class GreenMask : public ReturnDragTool<GreenMask> {
    SPA_COMPONENT(GreenMask, ReturnDragTool<GreenMask>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class PimpleRemover : public ReturnDragTool<PimpleRemover> {
    SPA_COMPONENT(PimpleRemover, ReturnDragTool<PimpleRemover>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class SOAP : public ReturnDragTool<SOAP> {
    SPA_COMPONENT(SOAP, ReturnDragTool<SOAP>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class BlackMask : public ReturnDragTool<BlackMask> {
    SPA_COMPONENT(BlackMask, ReturnDragTool<BlackMask>)
public:
    static constexpr DragValues values = kPaused;
};

class CucumberD : public ReturnDragTool<CucumberD> {
    SPA_COMPONENT(CucumberD, ReturnDragTool<CucumberD>)
public:
    static constexpr DragValues values = kPaused.fieldNames(kRenamedDragFields);
};

class FicalHand : public ReturnDragTool<FicalHand> {
    SPA_COMPONENT(FicalHand, ReturnDragTool<FicalHand>)
public:
    static constexpr DragValues values = kPaused;
};

class Lipstik : public ReturnDragTool<Lipstik> {
    SPA_COMPONENT(Lipstik, ReturnDragTool<Lipstik>)
public:
    static constexpr DragValues values = kPaused.fieldNames(kRenamedDragFields);
};

class Streamer : public ReturnDragTool<Streamer> {
    SPA_COMPONENT(Streamer, ReturnDragTool<Streamer>)
public:
    static constexpr DragValues values =
        DragValues::free().stopsSoundOnRelease().fieldNames(kRenamedDragFields);
};

class TOWEL1 : public ReturnDragTool<TOWEL1> {
    SPA_COMPONENT(TOWEL1, ReturnDragTool<TOWEL1>)
public:
    static constexpr DragValues values = DragValues::free();
};

// ---- Back spa ------------------------------------------------------------------------------

class Masaj : public ReturnDragTool<Masaj> {
    SPA_COMPONENT(Masaj, ReturnDragTool<Masaj>)
public:
    static constexpr DragValues values = DragValues::free().soundWhileDragging(39);
};

class SoapS : public ReturnDragTool<SoapS> {
    SPA_COMPONENT(SoapS, ReturnDragTool<SoapS>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("SoapParticle").pausesAnimation().stopsParticlesWhenCreated();
};

class FirstTowel : public ReturnDragTool<FirstTowel> {
    SPA_COMPONENT(FirstTowel, ReturnDragTool<FirstTowel>)
public:
    static constexpr DragValues values = kPaused;
};

class MoistureeCream : public ReturnDragTool<MoistureeCream> {
    SPA_COMPONENT(MoistureeCream, ReturnDragTool<MoistureeCream>)
public:
    static constexpr DragValues values = kPaused;
};

class Pimples : public ReturnDragTool<Pimples> {
    SPA_COMPONENT(Pimples, ReturnDragTool<Pimples>)
public:
    static constexpr DragValues values = kPaused;
};

class WaxScrpt : public ReturnDragTool<WaxScrpt> {
    SPA_COMPONENT(WaxScrpt, ReturnDragTool<WaxScrpt>)
public:
    static constexpr DragValues values = kPaused;
};

// ---- Foot spa ------------------------------------------------------------------------------

class FootDrag : public ReturnDragTool<FootDrag> {
    SPA_COMPONENT(FootDrag, ReturnDragTool<FootDrag>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class WaxDrag2 : public ReturnDragTool<WaxDrag2> {
    SPA_COMPONENT(WaxDrag2, ReturnDragTool<WaxDrag2>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(45).particles("ShowerParticle").stopsSoundOnRelease();
};

class CrackRemover : public ReturnDragTool<CrackRemover> {
    SPA_COMPONENT(CrackRemover, ReturnDragTool<CrackRemover>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(39).pausesAnimation().runsChildAnimation().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::On, Toggle::Off);
};

class FootMasaj : public ReturnDragTool<FootMasaj> {
    SPA_COMPONENT(FootMasaj, ReturnDragTool<FootMasaj>)
public:
    static constexpr DragValues values =
        DragValues::free().pausesAnimation().runsChildAnimation()
        .animationWhenCreated(Toggle::On, Toggle::Off);
};

class FootSoap : public ReturnDragTool<FootSoap> {
    SPA_COMPONENT(FootSoap, ReturnDragTool<FootSoap>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class FootWax : public ReturnDragTool<FootWax> {
    SPA_COMPONENT(FootWax, ReturnDragTool<FootWax>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class FootTowel : public ReturnDragTool<FootTowel> {
    SPA_COMPONENT(FootTowel, ReturnDragTool<FootTowel>)
public:
    static constexpr DragValues values = kPaused;
};

// ---- Hair spa ------------------------------------------------------------------------------

class ShampooDarg : public ReturnDragTool<ShampooDarg> {
    SPA_COMPONENT(ShampooDarg, ReturnDragTool<ShampooDarg>)
public:
    static constexpr DragValues values =
        DragValues::capped(-0.5f).soundWhileDragging(22).particles("shampoparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class DryerDrag : public ReturnDragTool<DryerDrag> {
    SPA_COMPONENT(DryerDrag, ReturnDragTool<DryerDrag>)
public:
    static constexpr DragValues values =
        DragValues::free().soundWhileDragging(42).particles("Dryerparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class HairRemover : public ReturnDragTool<HairRemover> {
    SPA_COMPONENT(HairRemover, ReturnDragTool<HairRemover>)
public:
    static constexpr DragValues values =
        DragValues::free().soundOnPress(41).animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class HairTweser : public ReturnDragTool<HairTweser> {
    SPA_COMPONENT(HairTweser, ReturnDragTool<HairTweser>)
public:
    static constexpr DragValues values =
        DragValues::free().animatesWhileCarried().stopsSoundOnRelease()
        .animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class HairBurshSPa : public ReturnDragTool<HairBurshSPa> {
    SPA_COMPONENT(HairBurshSPa, ReturnDragTool<HairBurshSPa>)
public:
    static constexpr DragValues values =
        DragValues::free().animatesWhileCarried().animationWhenCreated(Toggle::Off, Toggle::Keep);
};

class ShampooDRG : public ReturnDragTool<ShampooDRG> {
    SPA_COMPONENT(ShampooDRG, ReturnDragTool<ShampooDRG>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("waterparticle").pausesAnimation().stopsSoundOnRelease()
        .stopsParticlesWhenCreated();
};

class hairshampoodrag : public ReturnDragTool<hairshampoodrag> {
    SPA_COMPONENT(hairshampoodrag, ReturnDragTool<hairshampoodrag>)
public:
    static constexpr DragValues values =
        DragValues::free().particles("waterparticle").stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class HairTowel : public ReturnDragTool<HairTowel> {
    SPA_COMPONENT(HairTowel, ReturnDragTool<HairTowel>)
public:
    static constexpr DragValues values = kPaused;
};

// ---- Hand spa ------------------------------------------------------------------------------

class HandDrag : public ReturnDragTool<HandDrag> {
    SPA_COMPONENT(HandDrag, ReturnDragTool<HandDrag>)
public:
    static constexpr DragValues values =
        DragValues::capped(-1).soundWhileDragging(35).particles("waterparticle").pausesAnimation()
        .stopsSoundOnRelease().stopsParticlesWhenCreated();
};

class spotpolishdrag : public ReturnDragTool<spotpolishdrag> {
    SPA_COMPONENT(spotpolishdrag, ReturnDragTool<spotpolishdrag>)
public:
    static constexpr DragValues values = DragValues::free().particles("particles");
};

class HandSoap : public ReturnDragTool<HandSoap> {
    SPA_COMPONENT(HandSoap, ReturnDragTool<HandSoap>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class HandWax : public ReturnDragTool<HandWax> {
    SPA_COMPONENT(HandWax, ReturnDragTool<HandWax>)
public:
    static constexpr DragValues values = kPausedStopsSound;
};

class HandMoisture : public ReturnDragTool<HandMoisture> {
    SPA_COMPONENT(HandMoisture, ReturnDragTool<HandMoisture>)
public:
    static constexpr DragValues values = kPaused;
};

class HandMoistureRemove : public ReturnDragTool<HandMoistureRemove> {
    SPA_COMPONENT(HandMoistureRemove, ReturnDragTool<HandMoistureRemove>)
public:
    static constexpr DragValues values = kPaused;
};

class HandWaxTowel : public ReturnDragTool<HandWaxTowel> {
    SPA_COMPONENT(HandWaxTowel, ReturnDragTool<HandWaxTowel>)
public:
    static constexpr DragValues values = kPaused;
};

class NailCutterDrag : public ReturnDragTool<NailCutterDrag> {
    SPA_COMPONENT(NailCutterDrag, ReturnDragTool<NailCutterDrag>)
public:
    static constexpr DragValues values = DragValues::free();
};

}  // namespace spa
