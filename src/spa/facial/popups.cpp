// The facial spa's variant popups (see popups.hpp).
#include "spa/facial/popups.hpp"

#include "kit/treatment.hpp"
#include "platform/application.hpp"
#include "platform/tween.hpp"
#include "shell/keys.hpp"
#include "spa/facial/cucumber.hpp"
#include "spa/facial/roller.hpp"

namespace spa {

void PopUp1::bind(ClassBuilder<PopUp1>& b) {
    b.field("soappopup", &PopUp1::soappopup).field("popupback", &PopUp1::popupback).field("closebutton", &PopUp1::closebutton);
    b.op("clicksoap", &PopUp1::clicksoap).op("closesoap", &PopUp1::closesoap);
}

// The number passed in is not used. The tween is restarted at each opening, so a panel opened
// again plays it from the beginning.
void PopUp1::clicksoap(int) {
    if (soappopup) TweenAnimation::restart(*soappopup, "Open");
    treatment::activate(popupback.get());
    treatment::activate(soappopup.get());
}

void PopUp1::closesoap(int) {
    if (soappopup) TweenAnimation::restart(*soappopup, "Close");
    treatment::deactivate(popupback.get());
    treatment::deactivate(soappopup.get());
}

void Popupcleaning::show(int j) {
    treatment::activate(Soap.get());
    setPicture(Soap.get(), pictureAt(firstList, j));
}

// One slice picture goes to four places: both children of the carried C1 and both children of the
// eyes' own object, so the slices on the eyes match those in the hand. If no EyesCum has
// registered itself, only the carried pair changes.
void Cucumber::show(int j) {
    treatment::activate(C1.get());
    const std::string slice = pictureAt(firstList, j);
    for (int k = 0; k < 2; ++k) {
        if (C1) setPicture(C1->child(k), slice);
        if (EyesCum* eye = EyesCum::Instance.get())
            if (eye->EyesObject) setPicture(eye->EyesObject->child(k), slice);
    }
}

// Two parallel lists share the index j: firstList holds the body and child the head, so both need
// an entry for each look.
void RoolerPopUp::show(int j) {
    treatment::activate(RollerParent.get());
    setPicture(RollerParent.get(), pictureAt(firstList, j));
    if (RollerParent) setPicture(RollerParent->child(0), pictureAt(child, j));
}

// Both values are written without looking at what is stored, so a repeated call leaves the same
// result.
void RoolerPopUp::locksSet() {
    Prefs::setInt("BackSpa", Keys::Unlocked);
    Prefs::setString(Keys::NextScene, "BackSPA");
}

// In this popup firstList is the look of the lips on the face, while the carried lipstick takes
// its picture from LipstickSprite. Both use the same j, so their order has to agree.
void LipsPopUp::show(int j) {
    treatment::activate(LipstickParent.get());
    if (LipstickParent) setPicture(LipstickParent->child(0), pictureAt(LipstickSprite, j));
    if (LipsSprite* lips = LipsSprite::Instance.get())
        if (lips->LipsObject) setPicture(lips->LipsObject->child(0), pictureAt(firstList, j));
}

}  // namespace spa
