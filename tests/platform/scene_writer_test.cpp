// Tests of the scene writer: what it writes reads back as the same tree, it writes only what a
// person would (no defaults, short numbers, colours as the hex they were), and it refuses a
// tree it cannot write faithfully instead of writing a file that means something else.
#include "platform/scene_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"
#include "platform/scene_loader.hpp"

namespace spa {
namespace {

// Builds scenes from JSON text, writes the trees back out as text and compares both the text and
// the rebuilt trees. A probe component carries one field for most kinds of value a scene can hold,
// and a small target component receives its references and bound calls. The fixture registers both
// types, then its helpers form the loop the tests follow: text to tree, tree to text, and text to
// a second tree in the same engine. When the writer is expected to refuse, the reason is left in
// the fixture's error string.
enum class SwMood { Calm, Happy };

class SwTarget : public Component {
    SPA_COMPONENT(SwTarget, Component)
public:
    int pings = 0;
    static void bind(ClassBuilder<SwTarget>& b) { b.field("pings", &SwTarget::pings).op("ping", &SwTarget::ping).op("bump", &SwTarget::bump); }
    void ping(int v) { pings += v; }
    void bump() { ++pings; }
};

class SwProbe : public Component {
    SPA_COMPONENT(SwProbe, Component)
public:
    int count = 7;
    float speed = 1.5f;
    bool loud = false;
    std::string label = "default";
    std::string type = "plain";  // named like an entry key: written in a "fields" block
    Vec2 size{1, 1};
    Vec3 offset{};
    Color tint{};
    // Holds a colour that hex digits cannot express: a channel of 0.5 would be 127.5 out of 255,
    // so the writer has to fall back to a list of numbers.
    Color pale{};
    SwMood mood = SwMood::Calm;
    std::vector<int> steps;
    Ref<GameObject> target;
    Ref<SwTarget> peer;
    std::vector<Ref<GameObject>> targets;
    Bindings onDone;
    // The names registered here are the keys used in the scene text. For mood the table pairs each
    // name with its enum number, so the file says "Happy" and not 1.
    static void bind(ClassBuilder<SwProbe>& b) {
        b.field("count", &SwProbe::count)
            .field("speed", &SwProbe::speed)
            .field("loud", &SwProbe::loud)
            .field("label", &SwProbe::label)
            .field("type", &SwProbe::type)
            .field("size", &SwProbe::size)
            .field("offset", &SwProbe::offset)
            .field("tint", &SwProbe::tint)
            .field("pale", &SwProbe::pale)
            .field("mood", &SwProbe::mood, {{"Calm", 0}, {"Happy", 1}})
            .field("steps", &SwProbe::steps)
            .field("target", &SwProbe::target)
            .field("peer", &SwProbe::peer)
            .field("targets", &SwProbe::targets)
            .field("onDone", &SwProbe::onDone);
    }
};

class SceneWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto& r = Registry::instance();
        // The registry is one shared instance that outlives the suite, so a type is added just
        // when the lookup finds nothing. This keeps a repeated suite set-up from registering it
        // twice.
        if (!r.find("SwTarget")) r.add<SwTarget>();
        if (!r.find("SwProbe")) r.add<SwProbe>();
    }
    // Builds text; fails the test with the loader's message when it is refused.
    SceneBuild build(const std::string& text) {
        SceneBuild b;
        ContentError err;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // refusal the test goes on with whatever the build holds.
        EXPECT_TRUE(SceneLoader({}).buildFromText(engine, text, "Written", b, err)) << err.text() << "\n" << text;
        return b;
    }
    // Passes the writer plain pointers to the roots, so the build keeps ownership and must outlive
    // the call. With expectOk false the check is turned round: the write has to fail, and the
    // message stays in error for the test to read.
    std::string write(const SceneBuild& b, bool expectOk = true) {
        std::vector<const GameObject*> roots;
        for (auto& r : b.roots) roots.push_back(r.get());
        std::string text;
        error.clear();
        EXPECT_EQ(writeSceneText(roots, "written by a test", text, error), expectOk) << error;
        return text;
    }
    // Picks the k-th SwProbe on a root. The at() calls throw on a wrong index, and the returned
    // reference is good just as long as the build it came from.
    static const SwProbe& probe(const SceneBuild& b, std::size_t root, std::size_t k = 0) {
        return *b.roots.at(root)->getComponents<SwProbe>().at(k);
    }
    Engine engine;
    std::string error;
};

TEST_F(SceneWriterTest, EveryKindOfValueReadsBackTheSame) {
    // Indexes in paths count from 0 among siblings of the same name, so "Dup[1]/Y[1]" is the
    // second Y under the second Dup. The "." in targets means the object that holds the component,
    // which is why the written text is expected to say "P" there.
    const SceneBuild first = build(R"({"objects": [
      {"name": "Dup", "children": [{"name": "X"}]},
      {"name": "Dup", "tag": "Side", "active": false, "position": [1.5, -2], "rotation": 30, "scale": [2, 3],
       "children": [{"name": "Y"}, {"name": "Y"}]},
      {"name": "P", "position": [0, 0, 4], "rotation": [10, 0, 5], "scale": 0.5,
       "components": [
         {"type": "SwProbe", "enabled": false, "count": 3, "speed": 0.1, "loud": true, "label": "say \"hi\"",
          "size": [0.3, 2], "offset": [1, 2, 3], "tint": "#5B3A55", "pale": [0.5, 0.3, 1, 0.7], "mood": "Happy",
          "steps": [1, 2, 3], "target": "Dup[1]/Y[1]", "peer": "Q", "targets": ["Dup[0]/X", null, "."],
          "onDone": [{"target": "Q", "call": "SwTarget.ping", "arg": 4}, {"target": "Q", "call": "SwTarget.bump"}],
          "fields": {"type": "fancy"}},
         {"type": "SwProbe", "allowDuplicate": true}]},
      {"name": "Q", "components": [{"type": "SwTarget"}]}
    ]})");
    const std::string text = write(first);
    ASSERT_FALSE(text.empty());
    // Searching backwards from position 0 can match at the very start alone, so this proves the
    // note is the first line of the text.
    EXPECT_EQ(text.rfind("// written by a test\n", 0), 0u) << text;
    // A single rotation number stays single because it turns about z alone, while the uniform
    // scale 0.5 comes back as three numbers. The comma after 0.1 rules out a longer number such as
    // 0.10000000149.
    for (const char* expected : {"\"speed\": 0.1,", "\"tint\": \"#5B3A55\"", "\"pale\": [0.5, 0.3, 1, 0.7]",
                                 "\"fields\": {\"type\": \"fancy\"}", "{\"type\": \"SwProbe\", \"allowDuplicate\": true}",
                                 "\"target\": \"Dup[1]/Y[1]\"", "\"targets\": [\"Dup[0]/X\", null, \"P\"]",
                                 "{\"target\": \"Q\", \"call\": \"SwTarget.ping\", \"arg\": 4}", "\"rotation\": [10, 0, 5]",
                                 "\"rotation\": 30", "\"scale\": [2, 3]", "\"scale\": [0.5, 0.5, 0.5]", "\"active\": false"})
        EXPECT_NE(text.find(expected), std::string::npos) << "missing " << expected << " in\n" << text;
    // The second SwProbe still has its count of 7, so a writer that put out defaults would be
    // caught here.
    EXPECT_EQ(text.find("\"count\": 7"), std::string::npos) << "defaults are left out";
    EXPECT_EQ(text.find("Untagged"), std::string::npos) << "defaults are left out";
    EXPECT_EQ(text.find("0.100000"), std::string::npos) << "floats are written short";

    const SceneBuild second = build(text);
    // Comparing whole texts also covers things the field checks below do not list, such as the
    // order of keys.
    EXPECT_EQ(write(second), text) << "writing what was read writes the same";
    ASSERT_EQ(second.roots.size(), 4u);
    const SwProbe& a = probe(first, 2);
    const SwProbe& b = probe(second, 2);
    EXPECT_FALSE(b.enabled());
    EXPECT_EQ(b.count, a.count);
    EXPECT_EQ(b.speed, a.speed) << "the very same float";
    EXPECT_EQ(b.label, "say \"hi\"");
    EXPECT_EQ(b.type, "fancy");
    EXPECT_EQ(b.size, a.size);
    EXPECT_EQ(b.offset, a.offset);
    EXPECT_TRUE(b.tint.r == a.tint.r && b.tint.g == a.tint.g && b.tint.b == a.tint.b && b.tint.a == a.tint.a);
    EXPECT_TRUE(b.pale.r == a.pale.r && b.pale.g == a.pale.g && b.pale.b == a.pale.b && b.pale.a == a.pale.a);
    EXPECT_EQ(b.mood, SwMood::Happy);
    EXPECT_EQ(b.steps, a.steps);
    // References must point into the second tree. Comparing addresses shows that the path was
    // resolved anew and to the right one of two equal names.
    EXPECT_EQ(b.target.get(), second.roots[1]->children()[1].get()) << "the second Y of the second Dup";
    EXPECT_EQ(b.peer.get(), second.roots[3]->getComponent<SwTarget>());
    ASSERT_EQ(b.targets.size(), 3u);
    EXPECT_EQ(b.targets[0].get(), second.roots[0]->children()[0].get());
    EXPECT_EQ(b.targets[1].get(), nullptr);
    EXPECT_EQ(b.targets[2].get(), second.roots[2].get());
    ASSERT_EQ(b.onDone.size(), 2u);
    EXPECT_EQ(b.onDone[0].arg, 4);
    // The call to bump was given no argument, and that has to come back as null and not as 0.
    EXPECT_TRUE(b.onDone[1].arg.is_null());
    EXPECT_EQ(second.roots[2]->getComponents<SwProbe>().size(), 2u);
    const GameObject& side = *second.roots[1];
    EXPECT_EQ(side.tag(), "Side");
    EXPECT_FALSE(side.activeSelf());
    // A position of two numbers leaves z at 0, a scale of two leaves z at 1, and a single rotation
    // is the z angle.
    EXPECT_EQ(side.transform().localPosition(), (Vec3{1.5f, -2, 0}));
    EXPECT_EQ(side.transform().localEulerAngles(), (Vec3{0, 0, 30}));
    EXPECT_EQ(side.transform().localScale(), (Vec3{2, 3, 1}));
}

TEST_F(SceneWriterTest, PointListsAndSlotsAreWrittenOutAsWhatTheyBuilt) {
    // The two points make Spot0 and Spot1, whose slots {i}+1 fill places 1 and 2 of the list on
    // Keeper. Nose comes later among the children but takes place 0.
    const SceneBuild first = build(R"({"objects": [
      {"name": "Keeper", "components": [{"type": "SwProbe"}]},
      {"name": "Face", "children": [
        {"repeat": {"points": [[0.25, 1], [2, -0.5, 3]]}, "name": "Spot{i}", "slot": "SwProbe.targets[{i}+1]"},
        {"name": "Nose", "slot": "SwProbe.targets[0]"}]}]})");
    const std::string text = write(first);
    for (const char* expected : {"\"targets\": [\"Face/Nose\", \"Face/Spot0\", \"Face/Spot1\"]", "\"position\": [0.25, 1]",
                                 "\"position\": [2, -0.5, 3]"})
        EXPECT_NE(text.find(expected), std::string::npos) << "missing " << expected << " in\n" << text;
    EXPECT_EQ(text.find("slot"), std::string::npos) << "the file shows the list, not the slots";
    EXPECT_EQ(text.find("repeat"), std::string::npos);
    const SceneBuild second = build(text);
    const auto& targets = probe(second, 0).targets;
    ASSERT_EQ(targets.size(), 3u);
    // The list order differs from the child order: place 0 is Nose, child 2, and place 2 is Spot1,
    // child 1.
    EXPECT_EQ(targets[0].get(), second.roots[1]->children()[2].get());
    EXPECT_EQ(targets[2].get(), second.roots[1]->children()[1].get());
    EXPECT_EQ(write(second), text);
}

TEST_F(SceneWriterTest, AReferenceThatFitsTwoSameNamedRootsIsRefused) {
    // Both roots named Dup have a child X, so the path fits either. In the first test
    // "Dup[1]/Y[1]" could be written, as just one Dup there has children named Y.
    const SceneBuild b = build(R"({"objects": [
      {"name": "Dup", "children": [{"name": "X"}]}, {"name": "Dup", "children": [{"name": "X"}]},
      {"name": "P", "components": [{"type": "SwProbe", "target": "Dup[1]/X"}]}]})");
    // The returned text is ignored; what counts is the failure and the message, which must name
    // the object, the field and the path.
    write(b, false);
    EXPECT_NE(error.find("object \"P\", field \"SwProbe.target\": the path \"Dup/X\" starts at a root whose name 2 roots share"),
              std::string::npos)
        << error;
}

TEST_F(SceneWriterTest, AnEmptySceneIsAnEmptyObjectList) {
    const SceneBuild b = build(R"({"objects": []})");
    const std::string text = write(b);
    EXPECT_NE(text.find("{\"objects\": []}"), std::string::npos) << text;
    // The loader has to accept the empty list too; the check sits inside build.
    build(text);
}

}  // namespace
}  // namespace spa
