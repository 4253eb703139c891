// The camera button: the bar is hidden, the picture taken from a frame drawn without it, and
// the bar always comes back.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/capture.hpp"
#include "shell_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

class ShellCapture : public test::ShellTest {
protected:
    ShellCapture() { engine.app().dataDir = dir.path().string(); }
    // The button bar, with the camera button on it (as in the main menu's settings fan).
    CaptureScrn& camera() {
        bar = &make("buttons");
        GameObject& button = make("Camera", {}, bar);
        auto* c = &button.addComponent<CaptureScrn>();
        frames(1);
        return *c;
    }
    // A front-end that records, for each picture, the frame it was taken in and whether the
    // bar was showing in the frame drawn last.
    void frontEnd(bool succeeds = true) {
        CaptureScrn::takePicture = [this, succeeds](const std::string& path) {
            shots.push_back({path, engine.clock().frameCount, barDrawn});
            if (succeeds) std::ofstream(path) << "png";
            return succeeds;
        };
    }
    void frame() {
        frames(1);
        barDrawn = bar->activeInHierarchy();  // what the renderer drew at the end of the frame
    }
    struct Shot {
        std::string path;
        std::int64_t frame;
        bool barInPicture;
    };
    test::TempDir dir;
    GameObject* bar = nullptr;
    bool barDrawn = true;
    std::vector<Shot> shots;
};

TEST_F(ShellCapture, TakesThePictureWithoutTheBarThenBringsItBack) {
    frontEnd();
    CaptureScrn& cam = camera();
    EXPECT_EQ(cam.BtnHome.get(), bar);
    frame();
    cam.CaptureButtonUp();  // between frames, as the driver presses
    EXPECT_FALSE(bar->activeSelf());
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(shots[0].barInPicture);
    EXPECT_TRUE(bar->activeSelf());
    const auto expected = dir.path() / "pictures" / "picture_0001.png";
    EXPECT_EQ(shots[0].path, expected.string());
    EXPECT_EQ(cam.lastPicture(), expected.string());
    cam.CaptureScreen();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1].path, (dir.path() / "pictures" / "picture_0002.png").string()) << "the next free number";
}

TEST_F(ShellCapture, APausedGameStillTakesThePicture) {
    frontEnd();
    CaptureScrn& cam = camera();
    engine.clock().timeScale = 0;
    cam.CaptureScreen();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_TRUE(bar->activeSelf());
}

TEST_F(ShellCapture, WhateverGoesWrongTheBarComesBack) {
    struct Case {
        const char* what;
        bool hook, succeeds, dataDir;
    };
    for (const Case& c : {Case{"no front-end", false, false, true}, Case{"write fails", true, false, true},
                          Case{"no data folder", true, true, false}}) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        shots.clear();
        CaptureScrn::takePicture = nullptr;
        if (c.hook) frontEnd(c.succeeds);
        engine.app().dataDir = c.dataDir ? dir.path().string() : std::string();
        CaptureScrn& cam = camera();
        cam.CaptureButtonUp();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_TRUE(bar->activeSelf());
        EXPECT_FALSE(cam.busy());
        EXPECT_EQ(cam.lastPicture(), "");
        engine.destroy(*bar);
        frames(1);
    }
}

TEST_F(ShellCapture, BarStaysHiddenUntilThePictureIsTakenAndIgnoresASecondPress) {
    frontEnd();
    CaptureScrn& cam = camera();
    cam.CaptureScreen();
    frame();
    EXPECT_FALSE(bar->activeSelf());
    EXPECT_TRUE(cam.busy());
    cam.CaptureScreen();  // a second press while busy
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(shots.size(), 1u);
    cam.disableButtons();
    EXPECT_FALSE(bar->activeSelf());
    cam.enableButtons();
    EXPECT_TRUE(bar->activeSelf());
    cam.screenShotCapture();  // bound to buttons, takes nothing by itself
    frame();
    EXPECT_EQ(shots.size(), 1u);
}

TEST_F(ShellCapture, NumbersPicturesFromTheFirstFreeOne) {
    const auto folder = dir.path() / "p";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(CaptureScrn::nextPicturePath(folder).filename(), "picture_0001.png");
    std::ofstream(folder / "picture_0001.png") << "x";
    std::ofstream(folder / "picture_0003.png") << "x";
    EXPECT_EQ(CaptureScrn::nextPicturePath(folder).filename(), "picture_0002.png");
}

TEST_F(ShellCapture, TheSharedInstanceIsFoundOrMade) {
    CaptureScrn& made = CaptureScrn::Instance();
    EXPECT_EQ(&CaptureScrn::Instance(), &made);
    EXPECT_EQ(made.gameObject().name(), "CaptureScrn");
}

}  // namespace
}  // namespace spa
