// Every real scene written back out (the driver's dump) reads back as the same scene: the
// same objects, transforms, components and field values, and writing it again gives the same
// text. The expanded text is also what shows that a file rewritten with prefabs, point lists
// or slots still builds what it built before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game_app.hpp"
#include "platform/engine.hpp"
#include "platform/reflection.hpp"
#include "platform/scene_loader.hpp"
#include "platform/scene_writer.hpp"
#include "support/run_game.hpp"

namespace spa {
namespace {

using test::TempDir;

// Object by object: what the loader set, as the reflection reads it (references as paths).
void expectSameTree(const GameObject& a, const GameObject& b, const std::string& where) {
    SCOPED_TRACE(where);
    // A fatal check returns only from this call, so a mismatch here skips this object's subtree
    // while the caller's loop goes on to the next sibling.
    ASSERT_EQ(a.name(), b.name());
    EXPECT_EQ(a.tag(), b.tag());
    EXPECT_EQ(a.activeSelf(), b.activeSelf());
    EXPECT_EQ(a.transform().localPosition(), b.transform().localPosition());
    EXPECT_EQ(a.transform().localEulerAngles(), b.transform().localEulerAngles());
    EXPECT_EQ(a.transform().localScale(), b.transform().localScale());
    // The loop below indexes both component lists with one k, so unequal lengths have to end the
    // comparison here.
    ASSERT_EQ(a.components().size(), b.components().size());
    for (std::size_t k = 0; k < a.components().size(); ++k) {
        const Component& ca = *a.components()[k];
        const Component& cb = *b.components()[k];
        // The fields come from ca's class and are read from both components, so the classes must
        // match before any getter is used on cb.
        ASSERT_EQ(ca.classInfo().name, cb.classInfo().name);
        EXPECT_EQ(ca.enabled(), cb.enabled()) << ca.classInfo().name;
        for (const FieldInfo* f : ca.classInfo().allFields())
            EXPECT_EQ(f->get(ca), f->get(cb)) << ca.classInfo().name << "." << f->name;
    }
    // Children are compared by position, so the same children in another order count as a
    // difference.
    ASSERT_EQ(a.children().size(), b.children().size());
    for (std::size_t k = 0; k < a.children().size(); ++k)
        expectSameTree(*a.children()[k], *b.children()[k], where + "/" + a.children()[k]->name());
}

// Turns a build into scene text. The writer gets borrowed pointers and the build keeps its
// objects. A write failure is reported without stopping, and whatever text there is gets returned.
std::string writeBuild(const SceneBuild& b) {
    std::vector<const GameObject*> roots;
    for (auto& r : b.roots) roots.push_back(r.get());
    std::string text, error;
    EXPECT_TRUE(writeSceneText(roots, {}, text, error)) << error;
    return text;
}

class SceneRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions o;
        o.contentDir = SPA_SOURCE_CONTENT;
        o.dataDir = data.path();
        o.headless = true;
        std::string err;
        ASSERT_TRUE(app.init(o, err)) << err;
    }
    // Members are destroyed in reverse order, so the app goes before the data folder it was given.
    TempDir data;
    GameApp app;
};

TEST_F(SceneRoundTrip, EveryRealSceneReadsBackTheSame) {
    const std::vector<std::string> names = app.loader().sceneNames();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_GE(names.size(), 6u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SceneBuild original;
        ContentError err;
        // No frame is run between building and writing, so the text holds what the loader set and
        // nothing that play has moved.
        ASSERT_TRUE(app.loader().build(app.engine(), name, original, err)) << err.text();
        const std::string text = writeBuild(original);
        SceneBuild again;
        // The text is printed on failure because it exists only in memory.
        ASSERT_TRUE(app.loader().buildFromText(app.engine(), text, "Dumped", again, err)) << err.text() << "\n" << text;
        ASSERT_EQ(original.roots.size(), again.roots.size());
        for (std::size_t k = 0; k < original.roots.size(); ++k)
            expectSameTree(*original.roots[k], *again.roots[k], original.roots[k]->name());
        // The second text must equal the first character for character, which also covers anything
        // written that the tree comparison does not look at.
        EXPECT_EQ(writeBuild(again), text);
    }
}

TEST(DumpCommandTest, WritesTheLoadedSceneAndRefusesWhatItCannotDo) {
    TempDir data, out;
    const std::string file = (out.path() / "MainMenu.json").string();
    // The driver's error lines carry script line numbers: load is 1, frames 2, the good dump 3,
    // the dump with no file 4, the dump into a missing folder 5 and scene 6.
    const std::string script = "load MainMenu\nframes 3\ndump " + file + "\ndump\ndump " +
                               (out.path() / "no" / "such" / "folder.json").string() + "\nscene\n";
    const auto run = test::runScript(script, data.path());
    EXPECT_EQ(run.exitCode, 1) << "two of the dumps fail";
    const auto lines = run.lines();
    // The good dump prints nothing, so the output is two errors and the scene answer. That last
    // answer also shows that a failed command does not end the script.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["line"], 4);
    EXPECT_NE(lines[0]["error"].get<std::string>().find("usage: dump FILE"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1]["line"], 5);
    EXPECT_NE(lines[1]["error"].get<std::string>().find("dump: cannot write"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2]["scene"], "MainMenu");
    EXPECT_FALSE(std::filesystem::exists(out.path() / "no")) << "no folder is made on the way";

    // The file is the scene as its file builds it (not as three frames of play left it).
    std::ifstream in(file);
    // The stream is not checked when opened: a missing file leaves this text empty, and the check
    // after it catches that.
    std::stringstream dumped;
    dumped << in.rdbuf();
    ASSERT_FALSE(dumped.str().empty());
    GameOptions o;
    o.contentDir = SPA_SOURCE_CONTENT;
    // A data folder of its own keeps what the scripted run stored out of this second game.
    o.dataDir = data.path() / "second";
    o.headless = true;
    GameApp app;
    std::string err;
    ASSERT_TRUE(app.init(o, err)) << err;
    SceneBuild original, again;
    ContentError ce;
    ASSERT_TRUE(app.loader().build(app.engine(), "MainMenu", original, ce)) << ce.text();
    ASSERT_TRUE(app.loader().buildFromText(app.engine(), dumped.str(), file, again, ce)) << ce.text();
    ASSERT_EQ(original.roots.size(), again.roots.size());
    for (std::size_t k = 0; k < original.roots.size(); ++k)
        expectSameTree(*original.roots[k], *again.roots[k], original.roots[k]->name());
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        EXPECT_EQ(entry.path().filename(), "MainMenu.json") << "no temporary file is left behind";
}

}  // namespace
}  // namespace spa
