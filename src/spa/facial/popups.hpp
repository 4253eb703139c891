// The facial spa's variant popups: the soap (stage 0), the cucumber slices (stage 8), the
// roller (stage 11) and the lipstick, each six looks with the last three behind a rewarded
// video (kit/variant_popup.hpp does the work), and PopUp1, the frame that opens and closes a
// popup panel. The roller popup also opens the back spa on the main menu the first time it
// runs.
#pragma once

#include <string>
#include <vector>

#include "kit/variant_popup.hpp"

namespace spa {

class PopUp1 : public Component {
    SPA_COMPONENT(PopUp1, Component)
public:
    Ref<GameObject> soappopup, popupback, closebutton;
    static void bind(ClassBuilder<PopUp1>& b);
    void clicksoap(int count);
    void closesoap(int count2);
};

class Popupcleaning : public VariantPopupOf<Popupcleaning> {
    SPA_COMPONENT(Popupcleaning, VariantPopupOf<Popupcleaning>)
public:
    static constexpr VariantPopupNames names{"soap", 2, "unlockSoapID", "soapunlockReward", "cleaningatoms", "soapparent",
                                             {"soapchild", ""}};
    Ref<GameObject> Soap;
    static void bind(ClassBuilder<Popupcleaning>& b) {
        Super::bind(b);
        b.field("Soap", &Popupcleaning::Soap);
    }

protected:
    GameObject* preview() const override { return Soap.get(); }
    void show(int j) override;
};

class Cucumber : public VariantPopupOf<Cucumber> {
    SPA_COMPONENT(Cucumber, VariantPopupOf<Cucumber>)
public:
    static constexpr VariantPopupNames names{"cucumbr", 2, "unlockCucumberID", "cucumberUnlockReward", "Cucumber2",
                                             "parentcucumber", {"Childcucumber1", "Childcucumber2"}};
    Ref<GameObject> C1;
    static void bind(ClassBuilder<Cucumber>& b) {
        Super::bind(b);
        b.field("C1", &Cucumber::C1);
    }

protected:
    GameObject* preview() const override { return C1.get(); }
    void show(int j) override;
};

class RoolerPopUp : public VariantPopupOf<RoolerPopUp> {
    SPA_COMPONENT(RoolerPopUp, VariantPopupOf<RoolerPopUp>)
public:
    static constexpr VariantPopupNames names{"roller", 1, "unlockRollerID", "rollerUnlockReward", "cleaningatoms", "parentroller",
                                             {"childroler", ""}};
    Ref<GameObject> RollerParent;
    std::vector<std::string> child;  // the roller heads
    static void bind(ClassBuilder<RoolerPopUp>& b) {
        Super::bind(b);
        b.field("RollerParent", &RoolerPopUp::RollerParent).field("child", &RoolerPopUp::child);
    }

protected:
    GameObject* preview() const override { return RollerParent.get(); }
    void show(int j) override;
    void locksSet() override;  // the back spa opens on the main menu
};

class LipsPopUp : public VariantPopupOf<LipsPopUp> {
    SPA_COMPONENT(LipsPopUp, VariantPopupOf<LipsPopUp>)
public:
    static constexpr VariantPopupNames names{"lipstick", 1, "unlockLipstickID", "lipsStickReward", "LipsParent", "parentlipstick",
                                             {"childlipstick", ""}};
    Ref<GameObject> LipstickParent;
    std::vector<std::string> LipstickSprite;
    static void bind(ClassBuilder<LipsPopUp>& b) {
        Super::bind(b);
        b.field("LipstickParent", &LipsPopUp::LipstickParent).field("LipstickSprite", &LipsPopUp::LipstickSprite);
    }

protected:
    GameObject* preview() const override { return LipstickParent.get(); }
    void show(int j) override;
};

}  // namespace spa
