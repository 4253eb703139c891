// LoadCp: a promotion tile showing record CpID of the cpManager, and CrossPromotion, the
// switch that shows one of several promotion objects.
//
// The tile's picture element (YourRawImage: a raw image with a button and a child 0, the
// badge) stays off until the record's picture is there; a tile made before the picture
// arrived fetches it itself, and a tile whose record has no link yet fetches the record's
// text once for every record the manager holds (the tiles of a screen then all retry).
// OpenLink asks the scene's ParentalGate first; only a grown-up's right answer opens the
// link, and only a well-formed http(s) or store address opens at all.
#pragma once

#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace spa {

class LoadCp : public Component {
    SPA_COMPONENT(LoadCp, Component)
public:
    int CpID = 0;
    Ref<RawImage> YourRawImage;
    std::string link;  // a copy of the record's Link, taken when the tile starts

    static void bind(ClassBuilder<LoadCp>& b);
    void start() override;
    void describeState(Json& out) const override;

    // Bound to the tile's button in the content.
    void OpenLink();

private:
    void show(const std::string& pictureName);
    Sequence fetchPicture();
    Sequence fetchText();
    WarnOnce warned_;
};

class CrossPromotion : public Component {
    SPA_COMPONENT(CrossPromotion, Component)
public:
    std::vector<Ref<GameObject>> AdsArray;
    static void bind(ClassBuilder<CrossPromotion>& b);
    void CallCrossPromoAd();
};

}  // namespace spa
