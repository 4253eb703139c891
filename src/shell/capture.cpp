// The camera button (see capture.hpp).
#include "shell/capture.hpp"

#include <spdlog/spdlog.h>

#include <system_error>

#include "platform/application.hpp"
#include "platform/settings_store.hpp"

namespace spa {

void CaptureScrn::bind(ClassBuilder<CaptureScrn>& b) {
    b.field("BtnHome", &CaptureScrn::BtnHome);
    b.op("CaptureButtonUp", &CaptureScrn::CaptureButtonUp).op("CaptureScreen", &CaptureScrn::CaptureScreen);
    b.op("disableButtons", &CaptureScrn::disableButtons).op("enableButtons", &CaptureScrn::enableButtons);
    b.op("screenShotCapture", &CaptureScrn::screenShotCapture);
}

// Looks in three places, cheapest first: the cached reference, a component already in the scene,
// then a new object. The new component is not stored here; its awake fills instance.
CaptureScrn& CaptureScrn::Instance() {
    if (CaptureScrn* c = instance.get()) return *c;
    if (CaptureScrn* c = spa::engine().findObjectOfType<CaptureScrn>(true)) return *(instance = c);
    GameObject& o = spa::engine().createObject("CaptureScrn");
    return o.addComponent<CaptureScrn>();
}

void CaptureScrn::awake() {
    // The first one to wake keeps the place, so a second component in a scene does not take it
    // over.
    if (!instance) instance = this;
}

// Looked up once. Without an object of that name BtnHome stays empty, and hiding and showing the
// bar do nothing.
void CaptureScrn::start() { BtnHome = engine().find("buttons"); }

void CaptureScrn::disableButtons() {
    if (BtnHome) BtnHome->setActive(false);
}

void CaptureScrn::enableButtons() {
    if (BtnHome) BtnHome->setActive(true);
}

void CaptureScrn::CaptureScreen() {
    if (busy_) return;  // one picture at a time
    disableButtons();
    spdlog::debug("Application Data-->{}", Application::persistentDataPath());
    // With no hook the bar comes back at once and busy_ is never set, so the next press starts
    // afresh.
    if (!takePicture) {
        if (reportedNoHook_.first("no front-end"))
            spdlog::info("pictures need the drawing front-end; this build takes none");
        enableButtons();
        return;
    }
    busy_ = true;
    pressFrame_ = engine().clock().frameCount;
    invoke(&CaptureScrn::waitForDrawnFrame, 0);
}

// A call scheduled with no delay runs in the scheduled-calls step of the frame it was made
// in (or the next one); rescheduling from there lands in the following frame.
void CaptureScrn::waitForDrawnFrame() {
    // Counts frames rather than calls: a press in frame 100 reschedules itself through 100 and 101
    // and takes the picture at 102.
    if (engine().clock().frameCount >= pressFrame_ + 2) take();
    else invoke(&CaptureScrn::waitForDrawnFrame, 0);
}

void CaptureScrn::take() {
    // Cleared before anything can fail, so every way out of this method leaves the button ready
    // for another press.
    busy_ = false;
    const std::string& data = Application::persistentDataPath();
    if (data.empty()) {
        spdlog::warn("no data folder: the picture was not taken");
        enableButtons();
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(data) / "pictures";
    std::string err;
    std::filesystem::path file;
    // Each step runs only if the one before it worked, and every branch falls through to
    // enableButtons. The hook is tested again because it is a shared static that may have changed
    // during the wait.
    if (!ensureDir(folder, &err)) {
        spdlog::warn("cannot make the pictures folder {} ({}); the picture was not taken", folder.string(), err);
    } else if (file = nextPicturePath(folder); file.empty()) {
        spdlog::warn("the pictures folder {} is full; the picture was not taken", folder.string());
    } else if (takePicture && takePicture(file.string())) {
        // Changes only on success, so after a failure it still names the last picture that was
        // written.
        lastPicture_ = file.string();
        spdlog::info("picture saved to {}", lastPicture_);
    } else {
        spdlog::warn("the picture {} could not be written", file.string());
    }
    enableButtons();
}

std::filesystem::path CaptureScrn::nextPicturePath(const std::filesystem::path& folder) {
    for (int n = 1; n <= kMaxPictures; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "picture_%04d.png", n);
        std::error_code ec;
        std::filesystem::path p = folder / name;
        // A path that cannot be checked counts as taken, so an error never leads to overwriting a
        // file. Gaps are filled: with 0001 and 0003 present, the result is picture_0002.png.
        if (!std::filesystem::exists(p, ec) && !ec) return p;
    }
    return {};
}

void CaptureScrn::describeState(Json& out) const {
    out["busy"] = busy_;
    out["lastPicture"] = lastPicture_;
}

}  // namespace spa
