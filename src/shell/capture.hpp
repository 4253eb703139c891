// CaptureScrn: the camera button. It hides the scene's button bar, has the picture taken
// and brings the bar back.
//
// The picture itself is the front-end's business (it owns the pixels), so the shell only
// defines the hook it calls: takePicture(path) draws the game as it stands and writes that
// as a PNG, and says whether it did. (Not the frame last drawn: a headless run draws only
// the frames it photographs, so that could be an old screenshot with the bar in it.) The bar
// is hidden first and the picture is taken two frames later, once the game has run a whole
// frame without it, whether the press came from a click (during a frame) or from the driver
// (between frames). The wait is a chain of scheduled calls, not a timed sequence: the camera
// button usually sits on the very bar it hides, and a sequence would end with its object (and
// a paused game would stop a timed wait), leaving the bar hidden for good. Pictures go to
// <data folder>/pictures/picture_NNNN.png, the first free number. Whatever happens (no
// hook, no data folder, a failed write) the bar comes back and the reason is logged.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/diagnostics.hpp"
#include "platform/reflection.hpp"

namespace spa {

class CaptureScrn : public Component {
    SPA_COMPONENT(CaptureScrn, Component)
public:
    static constexpr int kMaxPictures = 9999;
    // Set by the front-end: draws the game now and writes it to path (PNG); false when it could not.
    static inline std::function<bool(const std::string& path)> takePicture;
    static inline Ref<CaptureScrn> instance;
    Ref<GameObject> BtnHome;  // the scene's object named "buttons"
    static void bind(ClassBuilder<CaptureScrn>& b);

    // The shared instance: the first in the running game, else one made on a new object.
    static CaptureScrn& Instance();
    // Where the next picture goes (the first free picture_NNNN.png), or empty when none is free.
    static std::filesystem::path nextPicturePath(const std::filesystem::path& folder);

    void awake() override;
    void start() override;
    void CaptureButtonUp() { CaptureScreen(); }
    void CaptureScreen();
    void disableButtons();
    void enableButtons();
    void screenShotCapture() {}  // the capture is CaptureScreen's; kept for the buttons bound to it

    bool busy() const { return busy_; }
    const std::string& lastPicture() const { return lastPicture_; }
    void describeState(Json& out) const override;

private:
    void waitForDrawnFrame();
    void take();
    bool busy_ = false;
    std::int64_t pressFrame_ = 0;
    std::string lastPicture_;
    static inline WarnOnce reportedNoHook_;
};

}  // namespace spa
