// Small steps the facial spa's tools share beyond the kit's treatment blocks: the sound through
// the tool's own manager (or the scene's), the picture on a face object whichever kind of image
// it carries, and the stage hand-over every finished tool makes.
#pragma once

#include <string>

#include "kit/treatment.hpp"
#include "kit/variant_popup.hpp"
#include "shell/sound.hpp"
#include "spa/facial/stage.hpp"

namespace spa::facial {

inline void soundIfIdle(const Ref<SoundManager>& own, int slot) {
    if (SoundManager* s = soundManagerOr(own)) s->playSlotIfIdle(slot);
}
inline void sound(const Ref<SoundManager>& own, int slot) {
    if (SoundManager* s = soundManagerOr(own)) s->playSlot(slot);
}
inline void stopSound(const Ref<SoundManager>& own) {
    if (SoundManager* s = soundManagerOr(own)) s->stop();
}
// Opens the next stage and slides the tool bar back in, as every finished tool does here.
inline void nextStage(int stage, const Component* who) {
    treatment::openStageAndSlideBar<FacialSpaController>(stage, who);
}
// A face object's picture (a UI image or a world sprite) shown or hidden.
void showPicture(GameObject* o, bool shown);
// Its alpha, colour kept.
void setPictureAlpha(GameObject* o, float alpha);

}  // namespace spa::facial
