// Tests of the scene loader: what a scene file may say, and what happens when it says
// something wrong.
//
// Bad files are one table (each with the message fragment it must produce, and the line
// where the loader promises one); good files are checked by walking the built tree. The
// promise that a bad scene never goes live is checked through the engine itself, with a
// recording component whose hooks must not run. A seeded fuzz run mutates a valid scene
// and asks only that every result is a full scene or one clear error.
#include "platform/scene_loader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

namespace fs = std::filesystem;

// ---- components the tests place --------------------------------------------------------------

enum class SlMood { Calm, Happy, Sleepy };

// The far end for references and bindings in these tests. Its counters let a test see which
// operations ran, and how often, without any engine frame: both operations raise the same count,
// and ping also stores its argument.
class SlTarget : public Component {
    SPA_COMPONENT(SlTarget, Component)
public:
    std::string label;
    // Shared by ping and bump, so a total of 2 doesn't tell which of them ran. Tests that care
    // about the argument look at last as well.
    int pings = 0;
    int last = 0;
    static void bind(ClassBuilder<SlTarget>& b) {
        // ping takes an integer and bump takes nothing. That gives the scenes one operation whose
        // argument can have the wrong type (the BindingBadArgument case passes "x") and one that
        // is called with no argument at all.
        b.field("label", &SlTarget::label).op("ping", &SlTarget::ping).op("bump", &SlTarget::bump);
    }
    void ping(int v) {
        ++pings;
        last = v;
    }
    void bump() { ++pings; }
};

// A class with a field of its own called "type" (as images and tweens have).
class SlKinded : public Component {
    SPA_COMPONENT(SlKinded, Component)
public:
    // The key "type" in a component entry already names the class, so this field can't be set
    // beside it. It has to go through a "fields" block, while size can be written in either place.
    // That is why the class has one field of each sort.
    std::string type = "plain";
    int size = 1;
    static void bind(ClassBuilder<SlKinded>& b) { b.field("type", &SlKinded::type).field("size", &SlKinded::size); }
};

// One field of every kind the reflection knows.
class SlProbe : public Component {
    SPA_COMPONENT(SlProbe, Component)
public:
    // The defaults from here to the label differ from what an empty value would give (7, 1.5,
    // "default"). A test can therefore tell a field the scene left alone from one the loader
    // overwrote with zero or nothing.
    int count = 7;
    float speed = 1.5f;
    bool loud = false;
    std::string label = "default";
    Vec2 size{1, 1};
    Vec3 offset{};
    Color tint{};
    SlMood mood = SlMood::Calm;
    std::vector<int> steps;
    std::vector<Vec2> corners;
    std::vector<SlMood> moods;
    // The reference fields come in four shapes: object or component, single or list. For a
    // component reference the scene still writes an object's path, and the loader must find an
    // SlTarget on that object. An object without one is refused, as in the
    // ComponentRefWithoutComponent case.
    Ref<GameObject> target;
    Ref<SlTarget> targetComp;
    std::vector<Ref<GameObject>> targets;
    std::vector<Ref<SlTarget>> targetComps;
    // A list of calls, each with a target path, an operation and perhaps an argument. Tests run it
    // by hand with invokeBindings, so no event source is needed.
    Bindings onDone;
    static void bind(ClassBuilder<SlProbe>& b) {
        // The numbers must match the order of the SlMood enumerators, because a scene may give
        // either form: "Sleepy" and 2 both mean SlMood::Sleepy. The one table serves the single
        // mood and the list of moods, so the two can't drift apart. Error texts list the names in
        // this order too: "expected one of Calm, Happy, Sleepy".
        const std::vector<std::pair<std::string, int>> moods{{"Calm", 0}, {"Happy", 1}, {"Sleepy", 2}};
        b.field("count", &SlProbe::count)
            .field("speed", &SlProbe::speed)
            .field("loud", &SlProbe::loud)
            .field("label", &SlProbe::label)
            .field("size", &SlProbe::size)
            .field("offset", &SlProbe::offset)
            .field("tint", &SlProbe::tint)
            .field("mood", &SlProbe::mood, moods)
            .field("steps", &SlProbe::steps)
            .field("corners", &SlProbe::corners)
            .field("moods", &SlProbe::moods, moods)
            .field("target", &SlProbe::target)
            .field("targetComp", &SlProbe::targetComp)
            .field("targets", &SlProbe::targets)
            .field("targetComps", &SlProbe::targetComps)
            .field("onDone", &SlProbe::onDone);
    }
};

// Where SlRecorder hooks write. It is null except while a SceneLoaderLive test runs, so recorders
// in other tests stay silent. It points into the running fixture and owns nothing.
std::vector<std::string>* g_lifeLog = nullptr;

// Writes one entry for each lifecycle hook that runs, such as "good.awake". The order of the
// entries shows the order of the hooks, and the id in front shows which scene or object they came
// from, so a hook of a refused scene stands out at once.
class SlRecorder : public Component {
    SPA_COMPONENT(SlRecorder, Component)
public:
    std::string id = "r";
    static void bind(ClassBuilder<SlRecorder>& b) { b.field("id", &SlRecorder::id); }
    void rec(const char* what) {
        // The null test matters because hooks may run when no log is set, for example while a
        // fixture's engine is being taken down after TearDown cleared the pointer.
        if (g_lifeLog) g_lifeLog->push_back(id + "." + what);
    }
    void awake() override { rec("awake"); }
    void onEnable() override { rec("enable"); }
    void start() override { rec("start"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }
};

// A component whose fields and operation name content, as Image, AudioSource and the scene
// switcher do.
class NamesProbe : public Component {
    SPA_COMPONENT(NamesProbe, Component)
public:
    std::string picture;
    std::vector<std::string> sounds;
    Bindings onTap;
    static void bind(ClassBuilder<NamesProbe>& b) {
        // Each naming() call goes with the field or operation declared just before it and says
        // what kind of content its strings name. The content check can then look "shared/gone" up
        // as a sprite and "pops" as a sound clip, although both are plain strings to the
        // reflection.
        b.field("picture", &NamesProbe::picture).naming(Names::Sprite);
        b.field("sounds", &NamesProbe::sounds).naming(Names::SoundClip);
        // This field gets no kind of its own. What a binding's argument names depends on the
        // operation it calls, so the scene name in "arg" is checked through the naming on open.
        b.field("onTap", &NamesProbe::onTap);
        b.op("open", &NamesProbe::open).naming(Names::Scene);
    }
    // Empty on purpose: the checks read the declared argument and don't need the call to do
    // anything.
    void open(std::string) {}
};

// Scenes find component classes by name in the registry, so a class must be added before a scene
// that uses it is built. This runs once for each test suite based on the fixture, so in one
// process the same classes are added several times, and adding must stand being repeated.
void registerTestComponents() {
    auto& r = Registry::instance();
    r.add<NamesProbe>();
    r.add<Camera>();
    // The abstract base class is registered as well. Without it, the AbstractComponentType case
    // would meet an unknown type instead of the message about an abstract one.
    r.add<Collider>();
    r.add<BoxCollider2D>();
    r.add<CircleCollider2D>();
    r.add<SlTarget>();
    r.add<SlProbe>();
    r.add<SlRecorder>();
}

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // The process id keeps test programs running at the same time apart, and the counter keeps
        // folders within one process apart. A test that makes two TempDir objects therefore gets
        // two different folders.
        static std::atomic<int> n{0};
        path_ = fs::temp_directory_path() /
                ("spa-scene-loader-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        // Process ids are reused, so a run that ended without cleaning up may have left a folder
        // of this very name. Clearing it first means a test starts from an empty folder, with no
        // old scene file to be picked up by checkAll or sceneNames.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The overload with an error code reports failure without throwing. A destructor that
        // throws would end the whole test program, while a leftover folder in the temp directory
        // does little harm.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // The object owns the folder on disk. With a copy, the first destructor to run would delete
    // the folder under the other one.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Writes a file and the folders above it, replacing a file that is already there; some tests count
// on that to change a scene between two checks. Since parent folders are made on demand, the
// scenes and prefabs folders exist only once something has been written to them.
void writeFile(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes exactly as given, which the size limits and line numbers depend
    // on. The stream is a temporary, so it is flushed and closed at the end of this statement,
    // before a loader can open the file.
    std::ofstream(p, std::ios::binary) << text;
}

// "A/B[1]/C" in a built (detached) tree; a plain name is the first of that name.
GameObject* at(const std::vector<std::unique_ptr<GameObject>>& roots, std::string_view path) {
    // Walks down one level for each path segment and returns null as soon as a segment has no
    // match; an empty path gives null too. The result points into the tree owned by roots, so it
    // is good only as long as that tree is. For "Row/Slot[2]" the first turn picks Row among the
    // roots, and the second picks the third Slot among its children.
    const std::vector<std::unique_ptr<GameObject>>* level = &roots;
    GameObject* cur = nullptr;
    while (!path.empty()) {
        const auto slash = path.find('/');
        // When there is no slash, find gives npos and substr takes the whole rest, so the last
        // segment needs no special case here. The next line does need one, because npos + 1 would
        // wrap round to 0 and the loop would see the same path for ever.
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        int index = 0;
        if (const auto open = seg.find('['); open != std::string_view::npos) {
            // stoi reads digits and stops at the closing bracket, so "2]" gives 2. A bracket with
            // no number behind it makes stoi throw, which fails the test.
            index = std::stoi(std::string(seg.substr(open + 1)));
            seg = seg.substr(0, open);
        }
        // Reset for each segment, so that a segment without a match gives null and not the parent
        // found one turn earlier.
        cur = nullptr;
        // The index is counted down only on objects whose name matches, because && skips its right
        // side otherwise. For Slot[2] the three Slots see 2, 1 and 0, and the third is taken.
        // Siblings with other names in between don't shift the count.
        for (auto& o : *level)
            if (o->name() == seg && index-- == 0) {
                cur = o.get();
                break;
            }
        if (!cur) return nullptr;
        level = &cur->children();
    }
    return cur;
}

// Turns a missing object or component into an exception that names what was looked for. GoogleTest
// reports it as a failure of the running test, where using the null pointer would crash the whole
// program. It also works inside helpers that return a value, where the ASSERT macros can't be
// used.
template <class T> T* must(T* p, std::string_view what = "component") {
    if (!p) throw std::runtime_error("missing: " + std::string(what));
    return p;
}

// The common ground of the loader tests: an engine, a content folder of its own, and one result
// and one error that each build overwrites. Because find, obj and comp read the latest result,
// pointers taken from them are dead after the next build.
class SceneLoaderTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of each suite. Fixtures derived from this
    // one inherit it, so their suites get the components without a call of their own.
    static void SetUpTestSuite() { registerTestComponents(); }

    // Builds from text, with no scene file on disk. The label stands in for the path: errors name
    // it, and its stem is what the scene's "name" must match, hence "Test" in the scenes below.
    // Shared prefabs are still read from the test's folder. A new loader is made for each call, so
    // the limits can differ from case to case.
    bool build(std::string_view text, std::string label = "scenes/Test.json", SceneLimits limits = {}) {
        // Both are cleared first, so neither the tree nor the message of an earlier build can make
        // this one look right. This also destroys the tree that was built before.
        out = {};
        err = {};
        return SceneLoader(dir.path(), limits).buildFromText(engine, text, label, out, err);
    }
    // Builds and fails the test with the error text when the scene is refused.
    void mustBuild(std::string_view text) { ASSERT_TRUE(build(text)) << err.text(); }
    // Gives null for an object that isn't there, which suits tests that expect an absence, such as
    // the name of a repeat with a count of 0.
    GameObject* find(std::string_view path) { return at(out.roots, path); }
    // The object (or component) that must be there; a missing one ends the test.
    GameObject* obj(std::string_view path) { return must(find(path), path); }
    // Fails in the same way for a missing object and for a missing component, and both messages
    // carry the path.
    template <class T> T* comp(std::string_view path) { return must(obj(path)->getComponent<T>(), path); }

    // Members are destroyed in reverse order: the error, the built tree, the engine and last the
    // folder. The detached tree in out therefore goes before the engine it was built with, and
    // files outlive whatever might still read them. Keep this order when adding members.
    TempDir dir;
    Engine engine;
    SceneBuild out;
    ContentError err;
};

// ---- bad files ------------------------------------------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;  // shared prefab name, text

// One row of the table. The test writes the shared prefabs, builds the text with the limits and
// then compares the error with whatever the row fills in. Line, path and file are looked at only
// when set, so a row states just what the loader promises for that mistake.
struct BadCase {
    // The arguments go from the most used to the least used, so a row can stop as soon as it has
    // said enough. A row that needs a later one must fill the gaps: 0 for no line, "" for no path
    // and {} for the default limits.
    BadCase(std::string n, std::string t, std::string f, int l = 0, std::string path = {}, SceneLimits lim = {},
            Files shared = {}, std::string inFile = {})
        : name(std::move(n)), text(std::move(t)), fragment(std::move(f)), line(l), objectPath(std::move(path)), limits(lim),
          prefabs(std::move(shared)), file(std::move(inFile)) {}
    std::string name;
    std::string text;
    // Only a part of the text is compared, so a row may leave out the position and path that go in
    // front. Where the wording is the point, as with "did you mean", the row holds that wording in
    // full.
    std::string fragment;     // must appear in err.text()
    int line = 0;             // checked when not 0
    std::string objectPath;   // checked when not empty
    SceneLimits limits;
    Files prefabs;            // written to prefabs/<name>.json first
    // A suffix, because the folder in front of it is a temporary one whose name changes from run
    // to run.
    std::string file;         // the file the error must name, when not the scene (a suffix)
};

// GoogleTest finds this by its name and argument types and uses it to print the parameter. Without
// it, a failing row would be shown as a dump of the object's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Makes a scene of objects nested the given number of levels deep, each inside the children of the
// one before. nested(1) is {"objects": [{"name": "L", "children": []}]}. The table uses 65, one
// more than the 64 levels allowed.
std::string nested(int levels) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) s += R"({"name": "L", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s + "]}";
}

// Makes prefabs in which each one is an instance of the next, and places the first. For n = 2 the
// prefabs are "P0": {"prefab": "P1"} and "P1": {}. The chain has no cycle and its last link is a
// valid prefab, so with 70 links the depth is the one thing wrong with it.
std::string prefabChain(int n) {
    std::string s = R"({"prefabs": {)";
    // The last link gets an empty body and no comma after it; a trailing comma would make the text
    // malformed JSON, and the depth check would not be reached.
    for (int i = 0; i < n; ++i)
        s += "\"P" + std::to_string(i) + "\": " +
             (i + 1 < n ? "{\"prefab\": \"P" + std::to_string(i + 1) + "\"}" : std::string("{}")) + (i + 1 < n ? ", " : "");
    return s + R"(}, "objects": [{"prefab": "P0"}]})";
}

// Caps low enough for a short scene to pass them. The rows show that the caps count what a scene
// expands to and not what is written: two repeats of 30 make 60 objects against 50, and six
// instances of a prefab with two components make 12 against 10.
SceneLimits smallLimits() {
    SceneLimits l;
    l.maxObjects = 50;
    l.maxComponents = 10;
    // In the TooManyValues row each instance carries 20 list numbers, so ten of them bring 200
    // before anything else is counted. The value cap is thus passed before the eleventh component
    // could run into the cap of 10 components.
    l.maxValues = 200;
    return l;
}

std::vector<BadCase> badCases() {
    std::vector<BadCase> v = {
        // --- malformed JSON, with the line of the mistake
        {"TrailingComma", "{\n  \"objects\": [\n    { \"name\": \"A\", }\n  ]\n}", "malformed JSON", 3},
        {"UnclosedList", "{\n  \"objects\": [\n", "malformed JSON", 3},
        {"BadLiteral", "// a comment line\n{ \"objects\": [ tru ] }", "malformed JSON", 2},
        {"NumberOverflow", "{\"objects\": [\n {\"name\": \"A\", \"position\": [1e400, 0]}]}", "number overflow", 2},
        {"EmptyText", "", "malformed JSON", 1},
        {"BrokenUtf8", "{\"objects\": [{\"name\": \"A\xff\"}]}", "malformed JSON", 1},
        // a key given twice: JSON would keep the last silently
        {"DuplicateKeyInObject", "{\"objects\": [\n {\"name\": \"A\",\n  \"position\": [1, 0],\n  \"position\": [2, 0]}]}",
         "the key \"position\" is given twice", 4},  // at the second one
        {"DuplicateTopKey", "{\"objects\": [],\n \"objects\": []}", "the key \"objects\" is given twice", 2},
        {"DuplicateFieldKey",
         "{\"objects\": [{\"name\": \"A\", \"components\": [\n  {\"type\": \"Camera\", \"size\": 2,\n   \"size\": 3}]}]}",
         "the key \"size\" is given twice", 3},
        {"JsonTooDeep", "\n" + std::string(1000, '['), "nested too deeply", 2},
        // --- top level
        {"TopLevelList", "[]", "the top level must be an object"},
        {"NoObjects", "{}", "no \"objects\" list"},
        {"ObjectsNotList", R"({"objects": {}})", "\"objects\" must be a list"},
        {"UnknownTopKey", "{\"objects\": [],\n \"prefab\": {}}", "unknown key \"prefab\" at the top level (did you mean \"prefabs\"?)", 2},
        {"SceneNameMismatch", R"({"name": "Other", "objects": []})", "scene name \"Other\" does not match the file name \"Test\""},
        {"SceneNameNotString", R"({"name": 3, "objects": []})", "the scene name must be a string"},
        // --- objects
        {"UnknownObjectKey", "{\"objects\": [\n  {\"name\": \"Tool\",\n   \"postion\": [1, 2]}]}",
         "unknown key \"postion\" on an object (did you mean \"position\"?)", 3, "Tool"},
        {"EntryNotObject", R"({"objects": [42]})", "expected an object {\"name\": ...}, got a number"},
        {"MissingName", R"({"objects": [{"tag": "x"}]})", "an object needs a \"name\""},
        {"NameWithSlash", R"({"objects": [{"name": "a/b"}]})", "bad object name \"a/b\""},
        {"NameNotString", R"({"objects": [{"name": 5}]})", "expected a name string"},
        {"TagNotString", R"({"objects": [{"name": "A", "tag": 1}]})", "expected a tag string"},
        {"ActiveNotBool", R"({"objects": [{"name": "A", "active": "yes"}]})", "field \"active\": expected true or false", 0, "A"},
        {"PositionNotVector", R"({"objects": [{"name": "A", "position": "abc"}]})", "field \"position\": expected [x, y, z]"},
        {"RotationBad", R"({"objects": [{"name": "A", "rotation": [1]}]})", "expected degrees about z"},
        {"ScaleBad", R"({"objects": [{"name": "A", "scale": [1]}]})", "field \"scale\": expected [x, y, z]"},
        {"ComponentsNotList", R"({"objects": [{"name": "A", "components": {}}]})", "\"components\" must be a list"},
        {"ChildrenNotList", R"({"objects": [{"name": "A", "children": 3}]})", "\"children\" must be a list"},
        {"ObjectsNestedTooDeep", nested(65), "objects are nested deeper than 64 levels"},
        // --- components
        {"ComponentNotObject", R"({"objects": [{"name": "A", "components": ["Camera"]}]})", "expected a component"},
        {"ComponentWithoutType", R"({"objects": [{"name": "A", "components": [{"radius": 1}]}]})", "a component needs a \"type\""},
        {"UnknownComponentType", "{\"objects\": [{\"name\": \"Cam\",\n \"components\": [{\"type\": \"Camra\"}]}]}",
         "unknown component type \"Camra\" (did you mean \"Camera\"?)", 2, "Cam"},
        {"AbstractComponentType", R"({"objects": [{"name": "A", "components": [{"type": "Collider"}]}]})", "abstract"},
        {"UnknownField", "{\"objects\": [{\"name\": \"Ball\", \"components\": [\n  {\"type\": \"CircleCollider2D\",\n   \"radus\": 1}]}]}",
         "field \"CircleCollider2D.radus\": unknown field \"radus\" on CircleCollider2D (did you mean \"radius\"?)", 3, "Ball"},
        {"WrongValueType", "{\"objects\": [{\"name\": \"Ball\", \"components\": [{\"type\": \"CircleCollider2D\",\n \"radius\": \"big\"}]}]}",
         "field \"CircleCollider2D.radius\": expected a number, got \"big\"", 2, "Ball"},
        {"FieldOfBaseClassWrongType", R"({"objects": [{"name": "B", "components": [{"type": "BoxCollider2D", "isTrigger": 1}]}]})",
         "field \"BoxCollider2D.isTrigger\": expected true or false"},
        {"EnumUnknownName", R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "mood": "Angry"}]}]})",
         "expected one of Calm, Happy, Sleepy, got \"Angry\""},
        {"ListElementWrongType", R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "steps": [1, "x"]}]}]})",
         "element 1: expected an integer"},
        {"EnabledNotBool", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "enabled": 0}]}]})",
         "field \"Camera.enabled\": expected true or false"},
        {"DuplicateComponent", R"({"objects": [{"name": "A", "components": [{"type": "Camera"}, {"type": "Camera"}]}]})",
         "duplicate Camera component on one object"},
        {"DuplicateThroughPrefab",
         R"({"prefabs": {"Bubble": {"components": [{"type": "CircleCollider2D"}]}},
             "objects": [{"prefab": "Bubble", "components": [{"type": "CircleCollider2D"}]}]})",
         "duplicate CircleCollider2D component", 0, "Bubble"},
        // --- references
        {"DanglingReference", "{\"objects\": [{\"name\": \"P\", \"components\": [{\"type\": \"SlProbe\",\n \"target\": \"Nowhere\"}]}]}",
         "field \"SlProbe.target\": no object at path \"Nowhere\": the scene has no root named \"Nowhere\", and no persistent "
         "object matches", 2, "P"},
        {"DanglingChild", R"({"objects": [{"name": "Tool"}, {"name": "P", "components": [{"type": "SlProbe", "target": "Tool/Nope"}]}]})",
         "no object at path \"Tool/Nope\": \"Tool\" has no child named \"Nope\""},
        {"DanglingRelative", R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "target": "./Nope"}]}]})",
         "no object at path \"./Nope\": \"P\" has no child named \"Nope\""},
        {"RelativeAboveRoots", R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "target": "../.."}]}]})",
         "goes above the scene's roots"},
        {"EmptyPath", R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "target": ""}]}]})", "empty object path"},
        {"AmbiguousRootPath",
         R"({"objects": [{"name": "Dup"}, {"name": "Dup"}, {"name": "P", "components": [{"type": "SlProbe", "target": "Dup"}]}]})",
         "ambiguous path \"Dup\": the scene has 2 roots named \"Dup\"; use Dup[0] to Dup[1]"},
        {"AmbiguousChildPath",
         R"({"objects": [{"name": "Row", "children": [{"repeat": {"count": 3}, "name": "Slot"}]},
                         {"name": "P", "components": [{"type": "SlProbe", "targets": ["Row/Slot[0]", "Row/Slot"]}]}]})",
         "element 1: ambiguous path \"Row/Slot\": \"Row\" has 3 children named \"Slot\""},
        {"IndexOutOfRange",
         R"({"objects": [{"name": "Row", "children": [{"repeat": {"count": 3}, "name": "Slot"}]},
                         {"name": "P", "components": [{"type": "SlProbe", "target": "Row/Slot[3]"}]}]})",
         "\"Row\" has 3 children named \"Slot\" (k counts from 0)"},
        {"ComponentRefWithoutComponent",
         R"({"objects": [{"name": "T"}, {"name": "P", "components": [{"type": "SlProbe", "targetComp": "T"}]}]})",
         "field \"SlProbe.targetComp\": object \"T\" has no SlTarget"},
        {"BindingUnknownOperation",
         R"({"objects": [{"name": "T", "components": [{"type": "SlTarget"}]},
                         {"name": "P", "components": [{"type": "SlProbe", "onDone": [{"target": "T", "call": "SlTarget.nope"}]}]}]})",
         "binding 0: unknown operation SlTarget.nope"},
        {"BindingBadArgument",
         R"({"objects": [{"name": "T", "components": [{"type": "SlTarget"}]},
                         {"name": "P", "components": [{"type": "SlProbe", "onDone": [{"target": "T", "call": "SlTarget.ping", "arg": "x"}]}]}]})",
         "SlTarget.ping expects an integer"},
        {"BindingDanglingTarget",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "onDone": [{"target": "../Gone", "call": "SlTarget.bump"}]}]}]})",
         "binding 0: no object at path \"../Gone\""},
        // --- prefabs
        {"UnknownPrefab", "{\"prefabs\": {\"Bubble\": {}},\n \"objects\": [{\"prefab\": \"Bubbel\"}]}",
         "unknown prefab \"Bubbel\" (did you mean \"Bubble\"?)", 2},
        {"UnknownPrefabInsidePrefab", R"({"prefabs": {"A": {"children": [{"prefab": "Nope"}]}}, "objects": []})",
         "unknown prefab \"Nope\" (in prefab \"A\")"},
        {"PrefabCycleDirect", R"({"prefabs": {"A": {"children": [{"prefab": "A"}]}}, "objects": [{"prefab": "A"}]})",
         "prefab cycle: A -> A"},
        {"PrefabCycleIndirect",
         "{\"prefabs\": {\"A\": {\"children\": [{\"prefab\": \"B\"}]},\n \"B\": {\"children\": [{\"name\": \"x\", \"children\": [{\"prefab\": \"A\"}]}]}},\n \"objects\": []}",
         "prefab cycle: A -> B -> A", 2},
        {"PrefabIsInstanceOfItself", R"({"prefabs": {"A": {"prefab": "A"}}, "objects": []})", "prefab cycle: A -> A"},
        {"PrefabChainTooDeep", prefabChain(70), "prefabs are nested deeper than 64 levels"},
        {"PrefabsNotObject", R"({"prefabs": [], "objects": []})", "\"prefabs\" must be an object"},
        {"PrefabNotObject", R"({"prefabs": {"A": 1}, "objects": []})", "prefab \"A\" must be an object"},
        {"PrefabRepeats", R"({"prefabs": {"A": {"repeat": {"count": 2}}}, "objects": [{"prefab": "A"}]})", "a prefab cannot repeat itself"},
        {"BadFieldInUsedPrefab",
         R"({"prefabs": {"Bubble": {"components": [{"type": "CircleCollider2D", "radius": "x"}]}},
             "objects": [{"name": "Row", "children": [{"prefab": "Bubble", "name": "B1"}]}]})",
         "expected a number, got \"x\" (in prefab \"Bubble\")", 0, "Row/B1"},
        {"BadFieldInUnusedPrefab",
         "{\"prefabs\": {\"Unused\": {\"components\": [{\"type\": \"Camera\",\n \"orthographicSise\": 3}]}}, \"objects\": []}",
         "unknown field \"orthographicSise\" on Camera (did you mean \"orthographicSize\"?) (in prefab \"Unused\")", 2},
        {"OverrideWithoutPrefab", R"({"objects": [{"name": "A", "override": {}}]})", "\"override\" is only for prefab instances"},
        {"OverrideUnknownType",
         R"({"prefabs": {"Bubble": {"components": [{"type": "CircleCollider2D"}]}},
             "objects": [{"prefab": "Bubble", "override": {"BoxCollider2D": {"size": [1, 1]}}}]})",
         "the prefab gives this object no BoxCollider2D component"},
        {"OverrideUnknownField",
         R"({"prefabs": {"Bubble": {"components": [{"type": "CircleCollider2D"}]}},
             "objects": [{"prefab": "Bubble", "override": {"CircleCollider2D": {"radios": 1}}}]})",
         "unknown field \"radios\" on CircleCollider2D"},
        {"OverrideWrongType",
         R"({"prefabs": {"Bubble": {"components": [{"type": "CircleCollider2D"}]}},
             "objects": [{"prefab": "Bubble", "override": {"CircleCollider2D": {"radius": true}}}]})",
         "field \"CircleCollider2D.radius\": expected a number"},
        {"OverrideMissingChild",
         R"({"prefabs": {"Tool": {"children": [{"name": "Tip"}]}},
             "objects": [{"prefab": "Tool", "override": {"Tap/BoxCollider2D": {}}}]})",
         "override \"Tap/BoxCollider2D\": \"Tool\" has no child named \"Tap\""},
        {"OverrideAmbiguous",
         R"({"prefabs": {"Two": {"components": [{"type": "SlTarget"}, {"type": "SlTarget", "allowDuplicate": true}]}},
             "objects": [{"prefab": "Two", "override": {"SlTarget": {"label": "x"}}}]})",
         "is ambiguous: the object has 2 SlTarget components"},
        // --- repeats and caps
        {"RepeatTooMany", R"({"objects": [{"repeat": {"count": 10001}, "name": "B{i}"}]})",
         "repeat count 10001 is more than the limit of 10000 objects per repeat"},
        {"RepeatNegative", R"({"objects": [{"repeat": {"count": -1}, "name": "B"}]})", "must be 0 or more"},
        {"RepeatNotWhole", R"({"objects": [{"repeat": {"count": 2.5}, "name": "B"}]})", "expected a whole number"},
        {"RepeatColumnsZero", R"({"objects": [{"repeat": {"count": 4, "columns": 0}, "name": "B"}]})", "expected a whole number of 1 or more"},
        {"RepeatUnknownKey", R"({"objects": [{"repeat": {"count": 4, "colums": 2}, "name": "B"}]})",
         "unknown key \"colums\" in \"repeat\" (did you mean \"columns\"?)"},
        {"RepeatWithoutCount", R"({"objects": [{"repeat": {}, "name": "B"}]})", "\"repeat\" needs a \"count\""},
        {"RepeatWithPosition", R"({"objects": [{"repeat": {"count": 2}, "name": "B", "position": [1, 1]}]})",
         "takes its positions from repeat.origin"},
        {"ZeroRepeatIsStillChecked",
         R"({"objects": [{"name": "Row", "children": [{"repeat": {"count": 0}, "name": "Slot{i}", "compnents": []}]}]})",
         "unknown key \"compnents\" on an object (did you mean \"components\"?)", 0, "Row/Slot0"},
        {"RepeatUnknownPlaceholder", R"({"objects": [{"repeat": {"count": 2}, "name": "B{n}"}]})",
         "unknown placeholder \"{n}\" in a repeated name"},
        {"TooManyObjects", R"({"objects": [{"repeat": {"count": 30}, "name": "A{i}"}, {"repeat": {"count": 30}, "name": "B{i}"}]})",
         "the scene has more than 50 objects", 0, "", smallLimits()},
        {"TooManyComponents",
         R"({"prefabs": {"C": {"components": [{"type": "Camera"}, {"type": "BoxCollider2D"}]}},
             "objects": [{"repeat": {"count": 6}, "prefab": "C"}]})",
         "the scene has more than 10 components", 0, "", smallLimits()},
        {"TooManyValues",
         R"({"prefabs": {"P": {"components": [{"type": "SlProbe", "steps": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]}]}},
             "objects": [{"repeat": {"count": 20}, "prefab": "P", "name": "P{i}"}]})",
         "the scene expands to more than 200 content values", 0, "", smallLimits()},
    };
    // --- shared prefabs (content/prefabs/<name>.json)
    const std::string card = "{ \"name\": \"Card\",\n  \"components\": [ { \"type\": \"SlTarget\" } ],\n"
                             "  \"children\": [ { \"name\": \"Tip\" } ] }";
    // Places Card under an object named Row, so the error's path shows how far the loader got. A
    // mistake inside a card that could be read is reported at "Row/Card"; a file that can't be
    // read or parsed leaves no card to name, and the path stops at "Row".
    const std::string usesCard = R"({"objects": [{"name": "Row", "children": [{"prefab": "Card"}]}]})";
    SceneLimits smallFiles;
    // The same number serves two rows. One card of 16 + 400 = 416 bytes is over the limit by
    // itself. Two prefabs of 202 bytes each are within it alone, but make 404 together, which
    // tests the cap on the sum. The scene texts themselves are well below 300 bytes, so they
    // aren't what is refused.
    smallFiles.maxFileBytes = 300;
    // These rows are a second list because they need the strings and limits set up just above.
    // Most shared prefab rows also name the file, since the mistake sits in the prefab and not in
    // the scene that places it. In the cycle A -> B -> A that is B, the file whose reference
    // closes the circle.
    const std::vector<BadCase> shared = {
        {"SharedPrefabUnknown", R"({"objects": [{"prefab": "Nope"}]})", "unknown prefab \"Nope\""},
        {"SharedPrefabNearMiss", R"({"objects": [{"prefab": "Crad"}]})", "unknown prefab \"Crad\" (did you mean \"Card\"?)", 0, "",
         {}, {{"Card", card}}},
        {"SharedPrefabNameLeavesTheFolder", R"({"objects": [{"prefab": "../scenes/Test"}]})",
         "a shared prefab's name is its file name: letters, digits, '_', '-' and spaces", 0, "", {}, {{"Card", card}}},
        {"SharedPrefabBadField", usesCard,
         "expected a number, got \"big\" (in prefab \"Card\", placed by content/scenes/Test.json)", 3, "Row/Card", {},
         {{"Card", "{ \"name\": \"Card\",\n  \"components\": [ { \"type\": \"CircleCollider2D\",\n  \"radius\": \"big\" } ] }"}},
         "prefabs/Card.json"},
        {"SharedPrefabMalformed", usesCard, "malformed JSON", 2, "Row", {}, {{"Card", "{ \"name\": \"Card\",\n }"}},
         "prefabs/Card.json"},
        {"SharedPrefabNotAnObject", usesCard, "a shared prefab file holds one object description", 0, "", {}, {{"Card", "[]"}},
         "prefabs/Card.json"},
        {"SharedPrefabUnknownKey", usesCard, "unknown key \"childern\" on an object (did you mean \"children\"?)", 2, "Row/Card",
         {}, {{"Card", "{ \"name\": \"Card\",\n  \"childern\": [] }"}}, "prefabs/Card.json"},
        {"SharedPrefabCycle", R"({"objects": [{"prefab": "A"}]})", "prefab cycle: A -> B -> A", 0, "", {},
         {{"A", R"({"children": [{"prefab": "B"}]})"}, {"B", R"({"children": [{"name": "x", "children": [{"prefab": "A"}]}]})"}},
         "prefabs/B.json"},
        {"SharedPrefabUsesASceneOwnPrefab", R"({"prefabs": {"Local": {}}, "objects": [{"prefab": "Card"}]})",
         "a shared prefab uses only shared prefabs, not those of the scene that places it", 0, "", {},
         {{"Card", R"({"children": [{"prefab": "Local"}]})"}}, "prefabs/Card.json"},
        {"SharedPrefabNameTakenInTheScene", "{\"prefabs\": {\n \"Card\": {}}, \"objects\": []}",
         "prefab \"Card\" is also a shared prefab", 2, "", {}, {{"Card", card}}},
        {"SharedPrefabOverrideOfAMissingComponent",
         R"({"objects": [{"prefab": "Card", "override": {"Tip/SlTarget": {"label": "x"}}}]})",
         "override \"Tip/SlTarget\": the prefab gives this object no SlTarget component", 0, "Card/Tip", {}, {{"Card", card}}},
        {"SharedPrefabRepeats", usesCard, "a prefab cannot repeat itself", 0, "", {},
         {{"Card", R"({"name": "Card", "repeat": {"count": 2}})"}}, "prefabs/Card.json"},
        {"SharedPrefabTooBig", usesCard, "the file is too big", 0, "Row", smallFiles,
         {{"Card", "{\"name\": \"Card\"}" + std::string(400, ' ')}}, "prefabs/Card.json"},
        {"SharedPrefabsTooBigTogether", R"({"objects": [{"prefab": "A"}, {"prefab": "B"}]})",
         "the shared prefabs of this scene are more than 300 bytes together", 0, "", smallFiles,
         {{"A", "{}" + std::string(200, ' ')}, {"B", "{}" + std::string(200, ' ')}}, "prefabs/B.json"},
        // --- repeat at points
        {"PointsNotAList", R"({"objects": [{"repeat": {"points": 3}, "name": "S"}]})", "expected a list of points [[x, y], ...]"},
        {"PointNotAVector", "{\"objects\": [{\"repeat\": {\"points\": [[1, 2],\n [1]]}, \"name\": \"S\"}]}",
         "field \"repeat.points\": point 1: expected [x, y, z]", 2},
        {"PointsWithCount", R"({"objects": [{"repeat": {"points": [[0, 0]], "count": 1}, "name": "S"}]})",
         "a repeat at \"points\" is placed by its points alone; remove \"count\""},
        {"PointsWithPosition", R"({"objects": [{"repeat": {"points": [[0, 0]]}, "name": "S", "position": [1, 1]}]})",
         "takes its positions from repeat.points"},
        {"PointsHaveNoRows", R"({"objects": [{"repeat": {"points": [[0, 0]]}, "name": "S{row}"}]})",
         "unknown placeholder \"{row}\" in a repeated name (a repeat at points has {i} only)"},
        {"TooManyPoints", R"({"objects": [{"repeat": {"points": [[0, 0], [1, 1], [2, 2]]}, "name": "S"}]})",
         "3 points are more than the limit of 2 objects per repeat", 0, "", [] {
             // Limits with a single change, made on the spot: three points against a limit of two
             // objects per repeat.
             SceneLimits l;
             l.maxRepeat = 2;
             return l;
         }()},
        // --- named list slots
        {"SlotClaimedTwice",
         "{\"objects\": [{\"name\": \"P\", \"components\": [{\"type\": \"SlProbe\"}]},\n"
         " {\"name\": \"A\", \"slot\": \"SlProbe.targets[0]\"},\n {\"name\": \"B\", \"slot\": \"SlProbe.targets[0]\"}]}",
         "entry 0 of SlProbe.targets is claimed twice: by \"A\" and by \"B\"", 3, "B"},
        {"SlotGaps",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "A", "slot": "SlProbe.targets[0]"},
                         {"name": "B", "slot": "SlProbe.targets[2]"}, {"name": "C", "slot": "SlProbe.targets[6]"},
                         {"name": "D", "slot": "SlProbe.targets[7]"}]})",
         "field \"SlProbe.targets\": SlProbe.targets has slots up to entry 7 but none for entries 1, 3 to 5", 0, "P"},
        {"SlotWithoutTheComponent", R"({"objects": [{"name": "A", "slot": "SlProbe.targets[0]"}]})",
         "slot \"SlProbe.targets[0]\": the scene has no SlProbe component", 0, "A"},
        {"SlotOfTwoComponents",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "Q", "components": [{"type": "SlProbe"}]},
                         {"name": "A", "slot": "SlProbe.targets[0]"}]})",
         "the scene has 2 SlProbe components (on \"P\" and \"Q\"); name the one meant: \"P/SlProbe.targets[0]\""},
        {"SlotOfAPathWithoutTheComponent",
         R"({"objects": [{"name": "P"}, {"name": "A", "slot": "P/SlProbe.targets[0]"}]})",
         "slot \"P/SlProbe.targets[0]\": object \"P\" has no SlProbe component"},
        {"SlotOfAMissingPath", R"({"objects": [{"name": "A", "slot": "Nope/SlProbe.targets[0]"}]})",
         "no object at path \"Nope\""},
        {"SlotOfAFieldThatIsNoList",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "A", "slot": "SlProbe.count[0]"}]})",
         "SlProbe.count is a field of type integer, not a list of objects or components"},
        {"SlotOfAnUnknownField",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "A", "slot": "SlProbe.tragets[0]"}]})",
         "unknown field \"tragets\" on SlProbe (did you mean \"targets\"?)"},
        {"SlotWithoutIndex", R"({"objects": [{"name": "A", "slot": "SlProbe.targets"}]})",
         "bad slot \"SlProbe.targets\": write CLASS.FIELD[INDEX]", 0, "A"},
        {"SlotWithoutField", R"({"objects": [{"name": "A", "slot": "SlProbe[3]"}]})", "bad slot \"SlProbe[3]\""},
        {"SlotIndexNotANumber", R"({"objects": [{"name": "A", "slot": "SlProbe.targets[x]"}]})",
         "the index is a whole number"},
        {"SlotIndexTooBig", R"({"objects": [{"name": "A", "slot": "SlProbe.targets[99999999]"}]})",
         "the index is a whole number"},
        {"SlotIndexBeyondTheScene", R"({"objects": [{"name": "A", "slot": "SlProbe.targets[100]"}]})",
         "slot index 100 is more than a scene can have (50 objects)", 0, "", smallLimits()},
        {"SlotNotAString", R"({"objects": [{"name": "A", "slot": 5}]})", "expected a slot string"},
        {"SlotEmptyList", R"({"objects": [{"name": "A", "slot": []}]})", "an empty \"slot\" list"},
        {"SlotPlaceholderOutsideARepeat", R"({"objects": [{"name": "A", "slot": "SlProbe.targets[{i}]"}]})",
         "placeholders like {i} work in a repeated entry only"},
        {"SlotUnknownPlaceholder", R"({"objects": [{"repeat": {"count": 2}, "name": "A{i}", "slot": "SlProbe.targets[{n}]"}]})",
         "unknown placeholder \"{n}\" in a repeated slot"},
        {"SlotsAndAWrittenList",
         "{\"objects\": [{\"name\": \"P\", \"components\": [{\"type\": \"SlProbe\",\n \"targets\": [\"A\"]}]},"
         " {\"name\": \"A\", \"slot\": \"SlProbe.targets[0]\"}]}",
         "SlProbe.targets is filled by slots (the first on \"A\"); remove the list written here or those slots", 2, "P"},
        {"SlotOfAComponentListOnAnObjectWithoutOne",
         R"({"objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "A", "slot": "SlProbe.targetComps[0]"}]})",
         "field \"SlProbe.targetComps\": element 0: object \"A\" has no SlTarget"},
        {"SlotInAPrefabPlacedTwice",
         R"({"prefabs": {"Item": {"slot": "SlProbe.targets[0]"}},
             "objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"prefab": "Item", "name": "A"}, {"prefab": "Item", "name": "B"}]})",
         "entry 0 of SlProbe.targets is claimed twice: by \"A\" and by \"B\" (in prefab \"Item\")"},
    };
    // Appended so that both lists go through the same test. Row names must therefore be unique
    // across the two, as they become test names.
    v.insert(v.end(), shared.begin(), shared.end());
    // The size cap, from text (the file path is checked separately).
    SceneLimits tiny;
    // The text is 13 + 100 + 2 = 115 bytes, and all of it is valid: with the default limits it
    // would be an empty scene. Only the size can be the reason for refusing it.
    tiny.maxFileBytes = 64;
    v.push_back({"FileTooBig", R"({"objects": [)" + std::string(100, ' ') + "]}", "the file is too big", 0, "", tiny});
    return v;
}

// Joins the fixture with GoogleTest's parameter, so that each row of the table runs as a test of
// its own with a new folder and a new engine.
class SceneLoaderBadFile : public SceneLoaderTest, public ::testing::WithParamInterface<BadCase> {};

// A refusal has more to it than a false result: nothing is handed over, the right file is named,
// the message fits, and the text is one printable line. Rows are independent and can be run one at
// a time by name.
TEST_P(SceneLoaderBadFile, IsRefusedWithOneClearMessage) {
    const BadCase& c = GetParam();
    // Must come before the build, which reads shared prefabs from this folder when the scene
    // refers to them.
    for (const auto& [name, text] : c.prefabs) writeFile(dir.path() / "prefabs" / (name + ".json"), text);
    EXPECT_FALSE(build(c.text, "content/scenes/Test.json", c.limits));
    EXPECT_TRUE(out.roots.empty()) << "a refused scene hands over nothing";
    if (c.file.empty()) {
        EXPECT_EQ(err.file, "content/scenes/Test.json");
    } else {
        // The length is tested first because the subtraction works on unsigned sizes. With an
        // error path shorter than the suffix it would wrap round to a huge position, and compare
        // would throw.
        EXPECT_TRUE(err.file.size() >= c.file.size() && err.file.compare(err.file.size() - c.file.size(), c.file.size(), c.file) == 0)
            << "the error names " << err.file << ", not the file " << c.file;
    }
    EXPECT_NE(err.text().find(c.fragment), std::string::npos) << "got: " << err.text();
    if (c.line) {
        EXPECT_EQ(err.line, c.line) << err.text();
    }
    if (!c.objectPath.empty()) {
        EXPECT_EQ(err.objectPath, c.objectPath) << err.text();
    }
    // That phrase belongs to the loader's catch for unexpected exceptions. A row that ended there
    // would still count as refused, but the mistake would have slipped past the check meant for
    // it.
    EXPECT_EQ(err.text().find("could not be read"), std::string::npos) << "the last-resort catch fired: " << err.text();
    for (const char ch : err.text()) {
        // The cast is needed where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there and fail this test, although it is allowed. A newline (0x0A) or a tab (0x09) is
        // below 0x20 and is caught, so scene text quoted in an error can't break a log line in
        // two.
        ASSERT_GE(static_cast<unsigned char>(ch), 0x20) << "one line, no raw control bytes: " << err.text();
        if (c.name == "BrokenUtf8") {
            // The limit is stricter for this row alone. Its text holds the single byte 0xFF, which
            // can't occur in valid UTF-8, so the message must stay plain ASCII.
            ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "the broken byte is not echoed: " << err.text();
        }
    }
}

// The row's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Table, SceneLoaderBadFile, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return i.param.name; });

// What a content folder may hold in place of a scene file: the game only reads regular files
// inside its content folder, and the content check names anything else.
TEST_F(SceneLoaderTest, ScenesThatAreNotFilesInTheContentFolderAreRefused) {
    // A second folder, so that the link's target really lies outside the content folder. The file
    // in it is a valid scene: if the link were followed, the build would succeed, and the
    // EXPECT_FALSE below would show it.
    TempDir outside;
    writeFile(outside.path() / "Secret.json", R"({"objects": [{"name": "Stolen"}]})");
    fs::create_directories(dir.path() / "scenes");
    fs::create_symlink(outside.path() / "Secret.json", dir.path() / "scenes" / "Linked.json");
    EXPECT_FALSE(SceneLoader(dir.path()).build(engine, "Linked", out, err));
    EXPECT_NE(err.message.find("leads outside the content folder"), std::string::npos) << err.text();

    // A link that stays inside the folder is just another name for a scene there.
    writeFile(dir.path() / "scenes" / "Real.json", R"({"objects": [{"name": "Here"}]})");
    fs::create_symlink(dir.path() / "scenes" / "Real.json", dir.path() / "scenes" / "Alias.json");
    EXPECT_TRUE(SceneLoader(dir.path()).build(engine, "Alias", out, err)) << err.text();

    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here does. A loader that opened the file before looking at its kind would hang, not fail, so
    // the kind has to be checked first.
    ASSERT_EQ(::mkfifo((dir.path() / "scenes" / "Pipe.json").c_str(), 0600), 0);
    EXPECT_FALSE(SceneLoader(dir.path()).build(engine, "Pipe", out, err));
    EXPECT_NE(err.message.find("a FIFO"), std::string::npos) << err.text();

    // The check stops at the first of them, with the file named.
    int checked = 0;
    // The folder now holds two bad entries. Linked.json comes first by name, yet the FIFO is the
    // one expected here; the link is reported only after the FIFO has been removed. The order of
    // these two checks is thus part of what is tested.
    EXPECT_FALSE(SceneLoader(dir.path()).checkAll(engine, err, &checked));
    EXPECT_NE(err.text().find("Pipe.json"), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("not a regular file (a FIFO)"), std::string::npos) << err.text();
    fs::remove(dir.path() / "scenes" / "Pipe.json");
    EXPECT_FALSE(SceneLoader(dir.path()).checkAll(engine, err, &checked));
    EXPECT_NE(err.text().find("Linked.json"), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("outside the content folder"), std::string::npos) << err.text();
}

// The content check looks up every sprite, sound clip and scene a scene names, and says which
// file, line, object and field names the missing one. A game load does not: it plays on with
// a placeholder or silence and says so then.
TEST_F(SceneLoaderTest, TheContentCheckLooksUpEveryNamedPiece) {
    // The pieces that the good case names and the bad ones miss: one clip "pop", one sprite
    // "shared/ok" and one scene "Other". A missing piece can then be told from a content folder
    // that has none of that kind.
    writeFile(dir.path() / "sounds" / "clips.json",
              R"({"clips": {"pop": {"duration": 0.1, "layers": [{"wave": "sine", "freq": 440}]}}})");
    writeFile(dir.path() / "sprites" / "shared" / "ok.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
    writeFile(dir.path() / "scenes" / "Other.json", R"({"objects": []})");
    struct Case {
        const char* name;
        const char* probe;  // the NamesProbe's fields
        // Null means the check must pass, and the field column isn't read then. Otherwise it is
        // the part of the message to look for.
        const char* says;
        const char* field;
    };
    // The texts are pasted in after the component's type, so each one is a run of fields without
    // braces. ComingSoon passes because the loader's scene list has it, although no file does;
    // Nowhere is in neither place and is refused. In a list or a binding, the message also gives
    // the position, counted from 0.
    const Case cases[] = {
        {"all there", R"("picture": "shared/ok", "sounds": ["pop", ""], "onTap": [{"target": ".", "call": "NamesProbe.open", "arg": "Other"}])", nullptr, ""},
        {"listed scene without a file", R"("onTap": [{"target": ".", "call": "NamesProbe.open", "arg": "ComingSoon"}])", nullptr, ""},
        {"missing sprite", R"("picture": "shared/gone")", "there is no sprite \"shared/gone\"", "NamesProbe.picture"},
        {"sprite leaving the folder", R"("picture": "../secret")", "sprite \"../secret\"", "NamesProbe.picture"},
        {"unknown clip", R"("sounds": ["pop", "pops"])", "element 1: there is no sound clip \"pops\"", "NamesProbe.sounds"},
        {"unknown scene in a binding", R"("onTap": [{"target": ".", "call": "NamesProbe.open", "arg": "Nowhere"}])",
         "call 0 (NamesProbe.open): there is no scene \"Nowhere\"", "NamesProbe.onTap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path() / "scenes" / "Test.json",
                  std::string("{\"objects\": [\n  {\"name\": \"A\", \"components\": [\n    {\"type\": \"NamesProbe\", ") +
                      c.probe + "}]}]}");
        // A new loader for each case, so that nothing read for the case before can affect the
        // answer. The scene list has to be set before checkAll uses it.
        SceneLoader loader(dir.path());
        loader.setSceneList({"Other", "Test", "ComingSoon"});
        const bool ok = loader.checkAll(engine, err);
        if (!c.says) {
            EXPECT_TRUE(ok) << err.text();
            continue;
        }
        ASSERT_FALSE(ok);
        EXPECT_NE(err.text().find(c.says), std::string::npos) << err.text();
        EXPECT_EQ(err.field, c.field) << err.text();
        EXPECT_EQ(err.objectPath, "A") << err.text();
        EXPECT_NE(err.file.find("Test.json"), std::string::npos) << err.text();
        EXPECT_EQ(err.line, 3) << err.text();
        // An ordinary load of the same scene goes ahead.
        SceneBuild built;
        ContentError loadErr;
        // The same loader and the same file as the check that just failed, so the difference lies
        // in the call alone: build doesn't look up what the strings name.
        EXPECT_TRUE(loader.build(engine, "Test", built, loadErr)) << loadErr.text();
    }
}

// The text is nothing but spaces, which a parser would call malformed. Getting the size message
// instead shows that the size is looked at first. The second half does the same with a file on
// disk, which takes another way in than text.
TEST_F(SceneLoaderTest, FullSizeCapRefusesBigFileBeforeParsing) {
    // One byte over the limit. In the message both numbers are shown in whole MiB, so the size and
    // the limit read the same.
    const std::string big(16u * 1024u * 1024u + 1u, ' ');
    EXPECT_FALSE(build(big));
    EXPECT_NE(err.text().find("the file is too big (16 MiB; scene files are at most 16 MiB)"), std::string::npos) << err.text();
    writeFile(dir.path() / "scenes" / "Huge.json", big);
    EXPECT_FALSE(SceneLoader(dir.path()).build(engine, "Huge", out, err));
    EXPECT_NE(err.message.find("too big"), std::string::npos) << err.text();
}

TEST_F(SceneLoaderTest, ErrorTextNamesFileLineObjectAndField) {
    const char* text = "{\n  \"objects\": [\n    { \"name\": \"Canvas\", \"children\": [\n      { \"name\": \"Slider\",\n"
                       "        \"components\": [ { \"type\": \"SlProbe\", \"speed\": \"abc\" } ] } ] } ] }";
    ASSERT_FALSE(build(text, "content/scenes/Test.json"));
    EXPECT_EQ(err.text(), "content/scenes/Test.json:5:55: object \"Canvas/Slider\", field \"SlProbe.speed\": "
                          "expected a number, got \"abc\"");
}

// ---- good files -----------------------------------------------------------------------------

TEST_F(SceneLoaderTest, TreeWithTransformsTagsAndFlags) {
    // Covers the short forms as well as the full ones: a position of two or three numbers, a
    // rotation as one number about z or as three angles, and a scale as one number, two or three.
    // The scene's "name" has to be "Test" to match the default label.
    mustBuild(R"({
      // comments are allowed
      "name": "Test",
      "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
          "components": [ { "type": "Camera", "orthographicSize": 5.5 } ] },
        { "name": "Tool", "active": true, "position": [2, -3], "rotation": 15, "scale": [2, 3],
          "components": [ { "type": "BoxCollider2D", "enabled": false, "size": [1, 2] } ],
          "children": [ { "name": "Tip", "position": [0, 1], "scale": 0.5, "active": false,
                          "children": [ { "name": "Spark", "rotation": [0, 0, 90] } ] } ] }
      ]
    })");
    ASSERT_EQ(out.roots.size(), 2u);
    GameObject* cam = obj("Main Camera");
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->tag(), "MainCamera");
    EXPECT_EQ(cam->transform().localPosition(), (Vec3{0, 0, -10}));
    ASSERT_TRUE(cam->getComponent<Camera>());
    EXPECT_FLOAT_EQ(must(cam->getComponent<Camera>())->orthographicSize, 5.5f);
    // Compared with a newly made Camera and not with a fixed colour, so the test goes on holding
    // when the default changes.
    EXPECT_EQ(must(cam->getComponent<Camera>())->backgroundColor, Camera().backgroundColor) << "fields not given keep the default";

    GameObject* tool = obj("Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->tag(), "Untagged");
    EXPECT_EQ(tool->transform().localPosition(), (Vec3{2, -3, 0}));
    EXPECT_EQ(tool->transform().localEulerAngles(), (Vec3{0, 0, 15}));
    EXPECT_EQ(tool->transform().localScale(), (Vec3{2, 3, 1})) << "a 2D scale keeps depth scale 1";
    auto* box = tool->getComponent<BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->enabled());
    EXPECT_EQ(box->size, (Vec2{1, 2}));
    EXPECT_TRUE(box->isTrigger) << "a base-class field not given keeps its default";

    GameObject* tip = obj("Tool/Tip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->parent(), tool);
    // The object's own flag comes from the file. It has to be told apart from activeInHierarchy,
    // which is false for the whole tree at this point because nothing has been attached to the
    // engine.
    EXPECT_FALSE(tip->activeSelf());
    // A single number scales all three axes, depth included. Compare Tool above, where a list of
    // two leaves depth at 1.
    EXPECT_EQ(tip->transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(obj("Tool/Tip/Spark")->transform().localEulerAngles(), (Vec3{0, 0, 90}));
    // Follows the parent's transform through: the tip's local (0, 1) is scaled by 3 in y, turned
    // by 15 degrees, which leaves 3 * cos(15°) or about 2.898 in height, and moved by -3, giving
    // about -0.102. The tolerance allows for float rounding along the way.
    EXPECT_NEAR(obj("Tool/Tip")->transform().position().y, -3 + 3 * std::cos(15 * kDegToRad), 1e-4);

    // Nothing is live and nothing woke up.
    for (auto& r : out.roots) EXPECT_FALSE(r->activeInHierarchy());
    EXPECT_FALSE(must(cam->getComponent<Camera>())->awoken());
    EXPECT_TRUE(engine.sceneRoots().empty());
}

// One value for each kind of field, with the other spellings on the second object: a colour as a
// list instead of hex, and an enum by number instead of by name. The first object's moods mix
// both, so 0 there reads as Calm.
TEST_F(SceneLoaderTest, FieldsOfEveryKindAreApplied) {
    mustBuild(R"({"objects": [{"name": "P", "components": [{"type": "SlProbe",
        "count": 3, "speed": 2, "loud": true, "label": "hello", "size": [4, 5], "offset": [1, 2],
        "tint": "#ff000080", "mood": "Sleepy", "steps": [1, 2, 3], "corners": [[0, 0], [1, 1]],
        "moods": ["Happy", 0]}]},
      {"name": "Q", "components": [{"type": "SlProbe", "tint": [0, 0.5, 1], "mood": 1}]}]})");
    auto* p = comp<SlProbe>("P");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 3);
    // Written as the whole number 2 in the scene: a float field takes it. The other way round
    // isn't allowed where a whole number is needed, as the RepeatNotWhole row shows.
    EXPECT_FLOAT_EQ(p->speed, 2.0f);
    EXPECT_TRUE(p->loud);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->size, (Vec2{4, 5}));
    EXPECT_EQ(p->offset, (Vec3{1, 2, 0}));
    EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
    EXPECT_FLOAT_EQ(p->tint.g, 0.0f);
    // The last two hex digits are the alpha: 0x80 is 128, so 128 / 255 or about 0.502. Red is
    // exact because ff maps to 1.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(p->mood, SlMood::Sleepy);
    EXPECT_EQ(p->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->corners, (std::vector<Vec2>{{0, 0}, {1, 1}}));
    EXPECT_EQ(p->moods, (std::vector<SlMood>{SlMood::Happy, SlMood::Calm}));
    EXPECT_FALSE(p->target) << "references not given stay empty";
    auto* q = comp<SlProbe>("Q");
    ASSERT_TRUE(q);
    // Three numbers leave the alpha at 1, so a colour without one is opaque.
    EXPECT_EQ(q->tint, (Color{0, 0.5f, 1, 1}));
    EXPECT_EQ(q->mood, SlMood::Happy);
    EXPECT_EQ(q->count, 7) << "defaults stay";
    EXPECT_EQ(q->label, "default");
}

// Relative paths start at the object that holds the component. From Canvas/Panel/Slider, "./Knob"
// is its own child, and "../Label" goes up to Panel and down to Label. Paths without a leading dot
// start at the roots. Objects like Later and Row come after the probe in the file, so references
// can be resolved only once the whole tree is there.
TEST_F(SceneLoaderTest, ReferencesResolveAbsoluteRelativeListsComponentsAndBindings) {
    mustBuild(R"({"objects": [
      {"name": "Canvas", "children": [
        {"name": "Panel", "children": [
          {"name": "Slider", "components": [
            {"type": "SlProbe", "target": "./Knob", "targetComp": "../Label",
             "targets": ["Canvas/Panel", "..", ".", "./Knob", "Later", "Row/Slot[2]"],
             "targetComps": ["Canvas/Panel/Label", "Later"],
             "onDone": [{"target": "Later", "call": "SlTarget.ping", "arg": 4},
                        {"target": "../Label", "call": "SlTarget.bump"},
                        {"target": "Later", "call": "SlTarget.ping"}]}],
           "children": [{"name": "Knob"}]},
          {"name": "Label", "components": [{"type": "SlTarget"}]}]}]},
      {"name": "Row", "children": [{"repeat": {"count": 3}, "name": "Slot"}]},
      {"name": "Later", "components": [{"type": "SlTarget"}]},
      {"name": "Back", "components": [{"type": "SlProbe", "target": null, "targets": []}]}]})");
    auto* p = comp<SlProbe>("Canvas/Panel/Slider");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->target.get(), obj("Canvas/Panel/Slider/Knob"));
    EXPECT_EQ(p->targetComp.get(), comp<SlTarget>("Canvas/Panel/Label"));
    ASSERT_EQ(p->targets.size(), 6u);
    EXPECT_EQ(p->targets[0].get(), obj("Canvas/Panel"));
    EXPECT_EQ(p->targets[1].get(), obj("Canvas/Panel")) << "\"..\" is the parent";
    EXPECT_EQ(p->targets[2].get(), obj("Canvas/Panel/Slider")) << "\".\" is the holder itself";
    EXPECT_EQ(p->targets[3].get(), obj("Canvas/Panel/Slider/Knob"));
    EXPECT_EQ(p->targets[4].get(), obj("Later")) << "a reference may point forwards in the file";
    EXPECT_EQ(p->targets[5].get(), obj("Row/Slot[2]"));
    EXPECT_NE(obj("Row/Slot[2]"), obj("Row/Slot[1]"));
    ASSERT_EQ(p->targetComps.size(), 2u);
    EXPECT_EQ(p->targetComps[1].get(), comp<SlTarget>("Later"));
    ASSERT_EQ(p->onDone.size(), 3u);
    // Calls the three bindings in order with the event value 9. The first gives Later a ping with
    // its own argument 4, the second bumps Label, and the third has no argument and passes on the
    // 9. Later thus ends with two pings and the value 9, which also shows that the third ran after
    // the first.
    invokeBindings(p->onDone, 9);
    EXPECT_EQ(comp<SlTarget>("Later")->pings, 2);
    EXPECT_EQ(comp<SlTarget>("Later")->last, 9) << "a binding without arg passes the event value";
    EXPECT_EQ(comp<SlTarget>("Canvas/Panel/Label")->pings, 1);
    // A reference written as null is allowed and means the same as one left out. An empty string
    // is an error, as the EmptyPath row shows.
    EXPECT_FALSE(comp<SlProbe>("Back")->target);
}

// Needs objects in the engine before the build, since persistent ones aren't part of any scene
// file. Making one called Shared here and another in the scene gives the loader a real choice
// between the two.
TEST_F(SceneLoaderTest, AbsolutePathsLookInTheSceneFirstThenThePersistentObjects) {
    GameObject& keeper = engine.createObject("GameManager");
    engine.createObject("Audio", &keeper);
    keeper.addComponent<SlTarget>();
    // Marks GameManager as persistent, which is what lets the scene find it. Audio is reached
    // through it as its child.
    engine.dontDestroyOnLoad(keeper);
    GameObject& shadowed = engine.createObject("Shared");
    engine.dontDestroyOnLoad(shadowed);

    mustBuild(R"({"objects": [
      {"name": "Shared"},
      {"name": "P", "components": [{"type": "SlProbe", "target": "GameManager/Audio", "targetComp": "GameManager",
                                    "targets": ["Shared"]}]}]})");
    auto* p = comp<SlProbe>("P");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->target.get(), engine.findByPath("GameManager/Audio"));
    EXPECT_EQ(p->targetComp.get(), keeper.getComponent<SlTarget>());
    ASSERT_EQ(p->targets.size(), 1u);
    EXPECT_EQ(p->targets[0].get(), obj("Shared")) << "the scene's own object wins over a persistent one";

    // Once the first name has matched a persistent object, the error speaks of the missing child
    // below it, and not of a missing root.
    EXPECT_FALSE(build(R"({"objects": [{"name": "P", "components": [{"type": "SlProbe", "target": "GameManager/Nope"}]}]})"));
    EXPECT_NE(err.message.find("no object at path \"GameManager/Nope\": \"GameManager\" has no child named \"Nope\""),
              std::string::npos)
        << err.text();
}

TEST_F(SceneLoaderTest, PrefabInstancesTakeOverridesAndKeepRelativeReferences) {
    // An override key is a component's type, or a path below the instance and then the type, as in
    // "Shine/BoxCollider2D". "Pointed" shows two layers on one field: the prefab itself overrides
    // Bubble's target with "Missing", and the instance overrides that again with ".".
    mustBuild(R"({
      "prefabs": {
        "Bubble": { "tag": "SoapBuble", "position": [5, 5],
                    "components": [ { "type": "CircleCollider2D", "radius": 0.2 },
                                    { "type": "SlProbe", "target": "./Shine", "label": "bubble" } ],
                    "children": [ { "name": "Shine", "components": [ { "type": "BoxCollider2D", "size": [1, 1] } ] } ] },
        "Cluster": { "name": "Bunch", "children": [ { "prefab": "Bubble", "name": "Inner" } ] },
        "Pointed": { "prefab": "Bubble", "override": { "SlProbe": { "target": "Missing" } } }
      },
      "objects": [
        { "prefab": "Bubble" },
        { "prefab": "Bubble", "name": "Big", "position": [1, 1], "tag": "Large",
          "override": { "CircleCollider2D": { "radius": 0.5, "enabled": false },
                        "Shine/BoxCollider2D": { "size": [3, 3] },
                        "SlProbe": { "target": "Target" } },
          "components": [ { "type": "SlTarget", "label": "extra" } ],
          "children": [ { "name": "Extra" } ] },
        { "prefab": "Cluster" },
        { "prefab": "Pointed", "override": { "SlProbe": { "target": "." } } },
        { "name": "Target" }
      ]
    })");
    ASSERT_TRUE(find("Bubble")) << "an instance without a name takes the prefab's";
    GameObject* plain = obj("Bubble");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->tag(), "SoapBuble");
    EXPECT_EQ(plain->transform().localPosition(), (Vec3{5, 5, 0}));
    EXPECT_FLOAT_EQ(must(plain->getComponent<CircleCollider2D>())->radius, 0.2f);
    EXPECT_EQ(must(plain->getComponent<SlProbe>())->target.get(), obj("Bubble/Shine")) << "relative to each instance";

    GameObject* big = obj("Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->tag(), "Large");
    EXPECT_EQ(big->transform().localPosition(), (Vec3{1, 1, 0}));
    auto* circle = big->getComponent<CircleCollider2D>();
    EXPECT_FLOAT_EQ(circle->radius, 0.5f);
    EXPECT_FALSE(circle->enabled());
    EXPECT_EQ(must(obj("Big/Shine")->getComponent<BoxCollider2D>())->size, (Vec2{3, 3}));
    EXPECT_EQ(must(big->getComponent<SlProbe>())->target.get(), obj("Target")) << "an overridden reference replaces the prefab's";
    EXPECT_EQ(must(big->getComponent<SlProbe>())->label, "bubble");
    ASSERT_TRUE(big->getComponent<SlTarget>());
    EXPECT_EQ(must(big->getComponent<SlTarget>())->label, "extra");
    // Shine from the prefab and Extra from the instance.
    ASSERT_EQ(big->children().size(), 2u);
    EXPECT_EQ(big->children()[1]->name(), "Extra") << "the instance's children come after the prefab's";
    EXPECT_FLOAT_EQ(must(plain->getComponent<CircleCollider2D>())->radius, 0.2f) << "an override touches only its instance";

    // The prefab is registered as Cluster but carries the name "Bunch", and that inner name wins
    // over the key. Bubble above has no such name, so its instances are called after the key.
    ASSERT_TRUE(find("Bunch")) << "a prefab's own name names its instances";
    ASSERT_TRUE(find("Bunch/Inner/Shine"));
    EXPECT_EQ(must(obj("Bunch/Inner")->getComponent<SlProbe>())->target.get(), obj("Bunch/Inner/Shine"));
    // "Pointed" refers to a missing object, but every instance overrides it: never resolved.
    GameObject* pointed = obj("Pointed");
    ASSERT_TRUE(pointed);
    // "." is the holder itself, here the instance and not the prefab it came from.
    EXPECT_EQ(must(pointed->getComponent<SlProbe>())->target.get(), pointed);
}

// Instance i goes to column i % columns and row i / columns, and its place is the origin plus the
// column and row times the step. With 9 columns, number 13 is in column 4 of row 1: x = -2 + 4 *
// 0.5 = 0 and y = 1 - 0.25 = 0.75. The names can use {i}, {row} and {col}.
TEST_F(SceneLoaderTest, GridRepeatNamesAndPlacesEachInstance) {
    mustBuild(R"({
      "prefabs": { "Bubble": { "tag": "SoapBuble", "components": [ { "type": "CircleCollider2D", "radius": 0.2 } ] } },
      "objects": [
        { "name": "Bubbles", "children": [
          { "repeat": { "count": 54, "columns": 9, "origin": [-2, 1], "step": [0.5, -0.25] },
            "prefab": "Bubble", "name": "SoapBuble{i}" } ] },
        { "repeat": { "count": 4, "columns": 2, "origin": [0, 0, 3] }, "name": "Cell{row}_{col}", "tag": "Cell" },
        { "repeat": { "count": 0 }, "name": "None" }
      ]
    })");
    GameObject* bubbles = obj("Bubbles");
    ASSERT_TRUE(bubbles);
    ASSERT_EQ(bubbles->children().size(), 54u);
    for (int i = 0; i < 54; ++i) {
        GameObject* b = bubbles->child(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(b->name(), "SoapBuble" + std::to_string(i));
        EXPECT_EQ(b->tag(), "SoapBuble");
        ASSERT_TRUE(b->getComponent<CircleCollider2D>());
        const Vec3 p = b->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, -2 + 0.5f * static_cast<float>(i % 9));
        EXPECT_FLOAT_EQ(p.y, 1 - 0.25f * static_cast<float>(i / 9));
    }
    ASSERT_TRUE(find("Cell1_0"));
    // Number 2 of a grid with 2 columns is row 1, column 0. No step is given, so the default of 1
    // to the right and 1 down applies, and the z of 3 comes from the origin unchanged.
    EXPECT_EQ(obj("Cell1_0")->transform().localPosition(), (Vec3{0, -1, 3})) << "rows go down by default";
    EXPECT_EQ(obj("Cell0_1")->transform().localPosition(), (Vec3{1, 0, 3})) << "columns go right by default";
    EXPECT_FALSE(find("None"));
    // Bubbles and the four cells. The repeat with a count of 0 adds no root, though its entry is
    // still checked, as the ZeroRepeatIsStillChecked row shows.
    EXPECT_EQ(out.roots.size(), 5u);
}

// The other half of the DuplicateComponent row: two of a type are refused unless the second entry
// says it is meant. The components keep the order in which they are written.
TEST_F(SceneLoaderTest, SecondComponentOfATypeNeedsAllowDuplicate) {
    mustBuild(R"({"objects": [{"name": "A", "components": [
        {"type": "SlTarget", "label": "one"}, {"type": "SlTarget", "label": "two", "allowDuplicate": true}]}]})");
    auto list = obj("A")->getComponents<SlTarget>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->label, "two");
}

// A sets both fields inside the block. The prefab sets size outside it, which shows that the two
// places can be mixed, and B overrides the type through a block and keeps the prefab's size of 2.
// The two failing builds show that the block's shape and the names inside it are checked like
// other fields.
TEST_F(SceneLoaderTest, AFieldsBlockSetsFieldsNamedLikeEntryKeys) {
    // Added here because no other test uses this class; registerTestComponents doesn't include it.
    Registry::instance().add<SlKinded>();
    mustBuild(R"({"prefabs": {"P": {"components": [{"type": "SlKinded", "fields": {"type": "Filled"}, "size": 2}]}},
        "objects": [{"name": "A", "components": [{"type": "SlKinded", "fields": {"type": "Radial", "size": 3}}]},
                    {"prefab": "P", "name": "B", "override": {"SlKinded": {"fields": {"type": "Vertical"}}}}]})");
    EXPECT_EQ(comp<SlKinded>("A")->type, "Radial");
    EXPECT_EQ(comp<SlKinded>("A")->size, 3);
    EXPECT_EQ(comp<SlKinded>("B")->type, "Vertical");
    EXPECT_EQ(comp<SlKinded>("B")->size, 2);
    EXPECT_FALSE(build(R"({"objects": [{"name": "A", "components": [{"type": "SlKinded", "fields": 5}]}]})"));
    EXPECT_NE(err.text().find("\"fields\" must be an object"), std::string::npos) << err.text();
    EXPECT_FALSE(build(R"({"objects": [{"name": "A", "components": [{"type": "SlKinded", "fields": {"tipe": "x"}}]}]})"));
    EXPECT_NE(err.text().find("unknown field \"tipe\""), std::string::npos) << err.text();
}

// The spare prefab points at an object that doesn't exist, and the scene is still accepted:
// references get their meaning where a prefab is placed, so they aren't resolved in one that
// isn't. Field names and types are checked all the same, as in the BadFieldInUnusedPrefab row.
TEST_F(SceneLoaderTest, UnusedPrefabsAreCheckedButNotPlaced) {
    mustBuild(R"({"prefabs": {"Spare": {"components": [{"type": "SlProbe", "target": "Elsewhere"}]}}, "objects": [{"name": "A"}]})");
    ASSERT_EQ(out.roots.size(), 1u) << "the check tree of an unused prefab is thrown away";
}

// Runs the layering through three sources: a shared prefab that places another, a prefab of the
// scene built on a shared one, and the overrides of each instance. Only paths under Row are
// changed between instances, so a value leaking from one to another would show.
TEST_F(SceneLoaderTest, SharedPrefabFilesArePlacedLikeTheSceneOwnWithOverrides) {
    // A shared card with a child, a relative reference into itself, and a shared prefab of its own.
    writeFile(dir.path() / "prefabs" / "Card.json", R"(// a comment, as in any content file
      { "name": "Card", "tag": "Mode",
        "components": [ { "type": "SlProbe", "label": "card", "count": 3, "target": "./Tip" } ],
        "children": [ { "name": "Tip", "components": [ { "type": "SlTarget", "label": "tip" } ] },
                      { "prefab": "Glow" } ] })");
    // Has no name of its own, so an instance is called after the file. That is why the override
    // path and the lookups below say Glow.
    writeFile(dir.path() / "prefabs" / "Glow.json", R"({ "components": [ { "type": "CircleCollider2D", "radius": 2 } ] })");
    mustBuild(R"({
      "prefabs": { "BigCard": { "prefab": "Card", "scale": 2, "override": { "SlProbe": { "count": 9 } } } },
      "objects": [
        { "name": "Row", "children": [
          { "prefab": "Card" },
          { "prefab": "Card", "name": "Second", "position": [4, 0],
            "override": { "SlProbe": { "label": "second", "target": "Target" }, "Tip/SlTarget": { "label": "pointed" },
                          "Glow/CircleCollider2D": { "radius": 5 } },
            "components": [ { "type": "BoxCollider2D" } ], "children": [ { "name": "Extra" } ] },
          { "prefab": "BigCard", "name": "Third" } ] },
        { "name": "Target" }
      ]
    })");
    GameObject* first = obj("Row/Card");
    EXPECT_EQ(first->tag(), "Mode");
    EXPECT_EQ(comp<SlProbe>("Row/Card")->label, "card");
    EXPECT_EQ(comp<SlProbe>("Row/Card")->target.get(), obj("Row/Card/Tip")) << "relative to each instance";
    EXPECT_FLOAT_EQ(comp<CircleCollider2D>("Row/Card/Glow")->radius, 2) << "a shared prefab places shared prefabs";

    EXPECT_EQ(comp<SlProbe>("Row/Second")->label, "second");
    EXPECT_EQ(comp<SlProbe>("Row/Second")->count, 3) << "fields not overridden keep the prefab's values";
    EXPECT_EQ(comp<SlProbe>("Row/Second")->target.get(), obj("Target"));
    EXPECT_EQ(comp<SlTarget>("Row/Second/Tip")->label, "pointed");
    EXPECT_FLOAT_EQ(comp<CircleCollider2D>("Row/Second/Glow")->radius, 5);
    EXPECT_EQ(obj("Row/Second")->transform().localPosition(), (Vec3{4, 0, 0}));
    EXPECT_TRUE(obj("Row/Second")->getComponent<BoxCollider2D>());
    // The prefab's Tip and Glow, in that order, and then the instance's Extra at index 2.
    ASSERT_EQ(obj("Row/Second")->children().size(), 3u);
    EXPECT_EQ(obj("Row/Second")->children()[2]->name(), "Extra");
    EXPECT_EQ(comp<SlTarget>("Row/Card/Tip")->label, "tip") << "an override touches only its instance";

    EXPECT_EQ(comp<SlProbe>("Row/Third")->count, 9) << "a scene's prefab may start from a shared one";
    // BigCard writes the scale beside "prefab", so a prefab based on another can change the
    // transform too, and its instances take it over.
    EXPECT_EQ(obj("Row/Third")->transform().localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(comp<SlProbe>("Row/Third")->target.get(), obj("Row/Third/Tip"));
}

// Face stands at (10, 10), so a loader that took the points for world positions would give other
// local positions than the ones expected. The third point has a z of 4, the first two have none
// and stay at 0.
TEST_F(SceneLoaderTest, RepeatAtPointsPlacesOneObjectAtEachPoint) {
    mustBuild(R"({
      "prefabs": { "Spot": { "tag": "SoapBuble", "components": [ { "type": "CircleCollider2D", "radius": 0.2 } ] } },
      "objects": [
        { "name": "Face", "position": [10, 10], "children": [
          { "repeat": { "points": [[-1.5, 0.25], [0.75, 2], [3, -1, 4]] }, "prefab": "Spot", "name": "SoapBuble{i}" } ] },
        { "repeat": { "points": [] }, "name": "None{i}" }
      ]
    })");
    GameObject* face = obj("Face");
    ASSERT_EQ(face->children().size(), 3u);
    const Vec3 expected[] = {{-1.5f, 0.25f, 0}, {0.75f, 2, 0}, {3, -1, 4}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GameObject* s = face->child(i);
        EXPECT_EQ(s->name(), "SoapBuble" + std::to_string(i));
        EXPECT_EQ(s->tag(), "SoapBuble");
        EXPECT_TRUE(s->getComponent<CircleCollider2D>());
        EXPECT_EQ(s->transform().localPosition(), expected[i]) << "points are local positions, [x, y] keeps z at 0";
    }
    EXPECT_EQ(out.roots.size(), 1u) << "an empty point list places nothing";
}

// Here an object says which entry of which list it wants to be, and the list is put together once
// all claims are known. The entries are given out of order, and the component that holds the list
// is the last object in the file, so neither order can be what decides.
TEST_F(SceneLoaderTest, SlotsFillAListInIndexOrderWhereverTheObjectsAre) {
    // "3+{i}" is worked out for each instance: Pair0 takes 3 and Pair1 takes 4. Placed keeps the
    // prefab's entry 1, while Moved replaces it with 2; otherwise both would claim entry 1 and the
    // scene would be refused. The slots need no object path, because the scene has just one
    // SlProbe, but Both shows the form with one.
    mustBuild(R"({
      "prefabs": { "Item": { "slot": "SlProbe.targets[1]", "components": [ { "type": "SlTarget" } ] } },
      "objects": [
        { "name": "Items", "children": [
          { "name": "Late", "slot": "SlProbe.targets[5]" },
          { "repeat": { "count": 2 }, "name": "Pair{i}", "slot": "SlProbe.targets[3+{i}]" },
          { "name": "Both", "slot": ["SlProbe.targets[0]", "Controller/SlProbe.targetComps[0]"],
            "components": [ { "type": "SlTarget" } ] },
          { "prefab": "Item", "name": "Placed" },
          { "prefab": "Item", "name": "Moved", "slot": "SlProbe.targets[2]" } ] },
        { "name": "Controller", "components": [ { "type": "SlProbe" } ] }
      ]
    })");
    const auto& targets = comp<SlProbe>("Controller")->targets;
    // The order of the indices 0 to 5. Late comes first in the file and last here. There must be
    // no gap: the SlotGaps row shows a list with missing entries refused.
    const char* expected[] = {"Items/Both", "Items/Placed", "Items/Moved", "Items/Pair0", "Items/Pair1", "Items/Late"};
    ASSERT_EQ(targets.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(targets[i].get(), obj(expected[i])) << "entry " << i;
    const auto& comps = comp<SlProbe>("Controller")->targetComps;
    ASSERT_EQ(comps.size(), 1u);
    EXPECT_EQ(comps[0].get(), comp<SlTarget>("Items/Both")) << "a list of components takes the object's component";
}

// If the spare prefab's claim on entry 7 counted, the list would have gaps from 1 to 6 and the
// first build would fail. The second build shows that the text of a slot is read even in a prefab
// nobody places.
TEST_F(SceneLoaderTest, SlotsInAnUnusedPrefabAreCheckedButClaimNothing) {
    mustBuild(R"({"prefabs": {"Spare": {"slot": "SlProbe.targets[7]"}},
                 "objects": [{"name": "P", "components": [{"type": "SlProbe"}]}, {"name": "A", "slot": "SlProbe.targets[0]"}]})");
    EXPECT_EQ(comp<SlProbe>("P")->targets.size(), 1u);
    EXPECT_FALSE(build(R"({"prefabs": {"Spare": {"slot": "SlProbe.targets"}}, "objects": []})"));
    EXPECT_NE(err.text().find("bad slot"), std::string::npos) << err.text();
}

// ---- files and names -----------------------------------------------------------------------

class SceneLoaderFiles : public SceneLoaderTest {
protected:
    fs::path scenes() const { return dir.path() / "scenes"; }
    // Made before a test has written anything, so the loader has to look at the folder when it is
    // asked and not when it is made. The folder's path comes from the base fixture, which is fully
    // built by then.
    SceneLoader loader{dir.path()};
};

// The way from a name to a file, and four answers to it: a scene, no such file, a file whose inner
// name disagrees with its file name, and a folder that merely ends in .json. The last has to be
// told from a file before it is read.
TEST_F(SceneLoaderFiles, BuildsByNameFromTheScenesFolder) {
    writeFile(scenes() / "Demo.json", R"({"name": "Demo", "objects": [{"name": "A"}]})");
    ASSERT_TRUE(loader.build(engine, "Demo", out, err)) << err.text();
    ASSERT_EQ(out.roots.size(), 1u);
    EXPECT_EQ(out.roots[0]->name(), "A");

    EXPECT_FALSE(loader.build(engine, "Missing", out, err));
    EXPECT_NE(err.text().find("Missing.json: no scene \"Missing\""), std::string::npos) << err.text();

    writeFile(scenes() / "Renamed.json", R"({"name": "Demo", "objects": []})");
    EXPECT_FALSE(loader.build(engine, "Renamed", out, err));
    EXPECT_NE(err.text().find("does not match the file name \"Renamed\""), std::string::npos) << err.text();

    fs::create_directories(scenes() / "Folder.json");
    EXPECT_FALSE(loader.build(engine, "Folder", out, err));
    EXPECT_NE(err.message.find("not a regular file"), std::string::npos);
}

TEST_F(SceneLoaderFiles, SceneNamesThatCouldLeaveTheFolderAreRefused) {
    // A valid scene just outside scenes/ that a crafted name would reach.
    writeFile(dir.path() / "secret.json", R"({"objects": [{"name": "Leak"}]})");
    writeFile(scenes() / "Demo.json", R"({"objects": []})");
    // One name for each way of going wrong: parts that climb or lead into folders, an absolute
    // path, an ending, a backslash, a newline, a name one past 100 characters and letters outside
    // ASCII. The zero byte needs the string's length given, since a plain literal would end at
    // "De" and be a valid name.
    const std::vector<std::string> names = {"../secret", "..", "a/b", "", "Demo.json", "Demo\\x", "/etc/passwd", "Demo\n",
                                            std::string("De\0mo", 5), std::string(101, 'a'), "caf\xc3\xa9"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // These calls go straight to the loader and not through the fixture's build, which would
        // have cleared the result.
        out = {};
        EXPECT_FALSE(loader.build(engine, name, out, err));
        EXPECT_NE(err.message.find("not a valid scene name"), std::string::npos) << err.text();
        EXPECT_TRUE(out.roots.empty());
        EXPECT_EQ(err.text().find('\n'), std::string::npos) << "outside text is not echoed raw into the log";
    }
    // Proves that the folder itself works, so the refusals above come from the names and not from
    // a setup that can't load anything.
    EXPECT_TRUE(loader.build(engine, "Demo", out, err)) << err.text();
    EXPECT_TRUE(SceneLoader::validSceneName("Main Menu_2-b"));
}

// The list holds only what build would accept by name: no other endings, no dots inside the name
// and no folders. Upper case sorts before lower case by character code, so "A Scene" comes before
// "b". A content folder without scenes gives an empty list here, while checkAll below treats it as
// an error.
TEST_F(SceneLoaderFiles, SceneNamesAreTheLoadableFilesSorted) {
    writeFile(scenes() / "b.json", R"({"objects": []})");
    writeFile(scenes() / "A Scene.json", R"({"objects": []})");
    writeFile(scenes() / "notes.txt", "x");
    writeFile(scenes() / "bad.name.json", R"({"objects": []})");
    fs::create_directories(scenes() / "dir.json");
    EXPECT_EQ(loader.sceneNames(), (std::vector<std::string>{"A Scene", "b"}));
    EXPECT_TRUE(SceneLoader(dir.path() / "nowhere").sceneNames().empty());
}

TEST_F(SceneLoaderFiles, CheckAllValidatesEveryFileAndStopsAtTheFirstError) {
    writeFile(scenes() / "A.json", R"({"objects": [{"name": "x"}]})");
    writeFile(scenes() / "B.json", R"({"objects": []})");
    // Starts at a value the check can't produce, so the 2 below must have been written by it.
    int checked = -1;
    ContentError first;
    EXPECT_TRUE(loader.checkAll(engine, first, &checked)) << first.text();
    EXPECT_EQ(checked, 2);
    EXPECT_TRUE(engine.sceneRoots().empty()) << "checking builds throw-away trees only";

    writeFile(scenes() / "C.json", "{\"objects\": [\n {\"name\": \"x\", \"components\": [{\"type\": \"Nope\"}]}]}");
    writeFile(scenes() / "D.json", "not even json");
    EXPECT_FALSE(loader.checkAll(engine, first, &checked));
    // A and B were counted before C failed. The error is C's although D is broken too, so the
    // files are taken in name order and the check ends at the first mistake.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(first.file, (scenes() / "C.json").string());
    EXPECT_EQ(first.line, 2);
    EXPECT_NE(first.message.find("unknown component type \"Nope\""), std::string::npos);

    fs::remove(scenes() / "C.json");
    fs::remove(scenes() / "D.json");
    // sceneNames skips such a file quietly, but the content check must complain: the file could
    // not be loaded by any name, and its author would wonder why.
    writeFile(scenes() / "x.y.json", R"({"objects": []})");
    EXPECT_FALSE(loader.checkAll(engine, first, &checked));
    EXPECT_NE(first.message.find("is not a valid scene name"), std::string::npos) << first.text();

    EXPECT_FALSE(SceneLoader(dir.path() / "nowhere").checkAll(engine, first));
    EXPECT_NE(first.message.find("no scenes folder"), std::string::npos);
}

// Shared prefabs are checked even when no scene places them. The target "./Nowhere" fits no
// object, which matters only in a scene; the scene's override replaces it with ".", so nothing is
// left to complain about.
TEST_F(SceneLoaderFiles, CheckAllChecksEverySharedPrefabUsedOrNot) {
    writeFile(scenes() / "A.json", R"({"objects": [{"prefab": "Used"}]})");
    writeFile(dir.path() / "prefabs" / "Used.json", R"({"components": [{"type": "SlProbe", "target": "./Nowhere"}]})");
    writeFile(dir.path() / "prefabs" / "Spare.json", R"({"name": "Spare", "children": [{"prefab": "Used"}]})");
    int scenesChecked = -1, prefabsChecked = -1;
    ContentError first;
    // A reference inside a prefab means something only where it is placed: not checked alone.
    writeFile(scenes() / "A.json", R"({"objects": [{"prefab": "Used", "override": {"SlProbe": {"target": "."}}}]})");
    EXPECT_TRUE(loader.checkAll(engine, first, &scenesChecked, &prefabsChecked)) << first.text();
    EXPECT_EQ(scenesChecked, 1);
    EXPECT_EQ(prefabsChecked, 2);
    EXPECT_EQ(loader.prefabNames(), (std::vector<std::string>{"Spare", "Used"}));

    // The object path is "Broken" because the prefab has no name of its own and takes the file's.
    // The first mistake found ends the check here too, so the file has to be removed before the
    // next one can be seen.
    writeFile(dir.path() / "prefabs" / "Broken.json", "{\"components\": [\n {\"type\": \"SlProbe\", \"cont\": 1}]}");
    EXPECT_FALSE(loader.checkAll(engine, first, &scenesChecked, &prefabsChecked));
    EXPECT_EQ(first.file, (dir.path() / "prefabs" / "Broken.json").string());
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(first.objectPath, "Broken");
    EXPECT_NE(first.message.find("unknown field \"cont\" on SlProbe (did you mean \"count\"?) (in prefab \"Broken\")"),
              std::string::npos)
        << first.text();
    fs::remove(dir.path() / "prefabs" / "Broken.json");

    // Empty braces are a valid prefab, so the dot in the file name is the one thing that can be
    // wrong.
    writeFile(dir.path() / "prefabs" / "a.b.json", "{}");
    EXPECT_FALSE(loader.checkAll(engine, first));
    EXPECT_NE(first.message.find("is not a valid prefab name"), std::string::npos) << first.text();
    EXPECT_TRUE(engine.sceneRoots().empty()) << "checking builds throw-away trees only";
}

// Sets (or clears) an environment variable for one test and puts it back.
class EnvVar {
public:
    // Keeps the pointer to the name and doesn't copy the text, so pass a literal or something that
    // lives at least as long. No value means the variable is unset for the test, which isn't the
    // same as setting it to empty text.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied at once, because the text behind getenv may change or go away with the setenv or
        // unsetenv that follows.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        // A variable that was not set before is removed and not set to empty text. With nested
        // objects for one name, the inner one restores what the outer one set, since they are
        // destroyed in reverse order.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Builds the possible layouts side by side in the test's folder and asks after each change. What
// counts as a content folder is that it has scenes/ in it: each real candidate here gets one, and
// the folder in the variable that lacks it is passed over.
TEST_F(SceneLoaderFiles, FindContentDirPrefersTheVariableThenTheInstallThenAFolderBesideTheGame) {
    const fs::path installed = dir.path() / "usr" / "share" / "spagame" / "content";
    fs::create_directories(installed / "scenes");
    const fs::path exe = dir.path() / "usr" / "bin" / "spagame";
    writeFile(exe, "");
    const fs::path own = dir.path() / "mine";
    fs::create_directories(own / "scenes");

    {
        EnvVar env("SPA_CONTENT_DIR", own.string());
        EXPECT_EQ(findContentDir(exe), own);
    }
    {
        EnvVar env("SPA_CONTENT_DIR", (dir.path() / "empty").string());  // no scenes/: looks further
        // The result may be spelled differently, for instance with ".." in it, so the folders are
        // compared and not the text of the paths. If nothing were found, equivalent would throw on
        // the empty path, and the test would fail there.
        EXPECT_TRUE(fs::equivalent(findContentDir(exe), installed));
    }
    // Stays in force until the end of the test, unlike the two above in their own blocks. A
    // variable set on the machine that runs the tests can't disturb the rest.
    EnvVar env("SPA_CONTENT_DIR", std::nullopt);
    EXPECT_TRUE(fs::equivalent(findContentDir(exe), installed));
    // A build tree: a link beside the game to the source tree's content; the installed
    // layout still wins when both are there.
    const fs::path build = dir.path() / "build" / "spagame";
    writeFile(build, "");
    EXPECT_TRUE(findContentDir(build).empty()) << "nothing beside it, and no path compiled in to fall back on";
    fs::create_directory_symlink(own, build.parent_path() / "content");
    EXPECT_TRUE(fs::equivalent(findContentDir(build), own));
    // Now the program in usr/bin has both candidates: a link beside it and the folder in
    // usr/share. They lead to different folders, so the answer shows which one is preferred.
    fs::create_directory_symlink(own, dir.path() / "usr" / "bin" / "content");
    EXPECT_TRUE(fs::equivalent(findContentDir(exe), installed));
    // A dangling link (the source tree moved away) finds nothing rather than something wrong.
    fs::rename(own, dir.path() / "moved");
    EXPECT_TRUE(findContentDir(build).empty());
    EXPECT_TRUE(findContentDir(fs::path()).empty());
}

// ---- going live through the engine ----------------------------------------------------------

class SceneLoaderLive : public SceneLoaderFiles {
protected:
    void SetUp() override {
        // Set before each test, so hooks have somewhere to write from the first load on. The
        // provider connects the engine to the loader: from here on the tests ask the engine for
        // scenes by name.
        g_lifeLog = &log;
        engine.setSceneProvider(loader.provider());
    }
    // The log is a member of this class and is destroyed before the engine in the base fixture. A
    // hook that ran while the engine is taken down would otherwise write into a vector that is
    // gone.
    void TearDown() override { g_lifeLog = nullptr; }
    std::vector<std::string> log;
};

// Loads a good scene, then tries four that must fail, and looks for traces of them. The two bad
// files put a recorder ahead of the mistake: if objects went live as they were read, it would have
// woken before the error was found. BadRef also gets past the reading of fields, as its mistake
// shows only when references are resolved.
TEST_F(SceneLoaderLive, GoodSceneGoesLiveAndABadOneChangesNothing) {
    writeFile(scenes() / "Good.json", R"({"objects": [
        {"name": "Keeper", "components": [{"type": "SlRecorder", "id": "good"}],
         "children": [{"name": "Child", "components": [{"type": "SlRecorder", "id": "child"}]},
                      {"name": "Asleep", "active": false, "components": [{"type": "SlRecorder", "id": "asleep"}]}]}]})");
    ASSERT_TRUE(engine.loadSceneNow("Good")) << engine.lastSceneError();
    // The whole log is compared, so it also shows that start hasn't run yet when loadSceneNow
    // returns, and that a parent is awake and enabled before its child.
    EXPECT_EQ(log, (std::vector<std::string>{"good.awake", "good.enable", "child.awake", "child.enable"}))
        << "objects wake in hierarchy order; an inactive one stays asleep";
    // Only what happens during the failed loads is of interest from here on.
    log.clear();

    // A recorder early in the file, then a bad field or a bad reference later on.
    writeFile(scenes() / "BadField.json", R"({"objects": [
        {"name": "Early", "components": [{"type": "SlRecorder", "id": "bad"}]},
        {"name": "Late", "components": [{"type": "SlProbe", "count": "many"}]}]})");
    writeFile(scenes() / "BadRef.json", R"({"objects": [
        {"name": "Early", "components": [{"type": "SlRecorder", "id": "bad"}]},
        {"name": "Late", "components": [{"type": "SlProbe", "target": "Early/Gone"}]}]})");
    // Two files with mistakes, a name that isn't allowed and a name without a file. The engine
    // must treat all four alike, whatever stage the load failed at.
    for (const char* bad : {"BadField", "BadRef", "../Good", "Nope"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(engine.loadSceneNow(bad, &error));
        EXPECT_FALSE(error.empty());
        // Asks whether the name starts with "Bad", since the other two have no text in which a
        // line could be wrong. In both files the mistake is on the third line.
        if (std::string_view(bad).rfind("Bad", 0) == 0) {
            EXPECT_NE(error.find(std::string(bad) + ".json:3:"), std::string::npos) << "file and line: " << error;
        }
        EXPECT_EQ(engine.activeSceneName(), "Good");
        EXPECT_TRUE(engine.findByPath("Keeper/Child"));
        EXPECT_FALSE(engine.findByPath("Early"));
        // A frame gives anything that was put off, such as waking new objects or destroying old
        // ones, the chance to run and land in the log. Without it, a scene swapped in late could
        // go unnoticed.
        engine.runFrameSeconds(1.0 / 60);
    }
    // The error of the last attempt, not of the first: Nope is the last name in the loop.
    EXPECT_NE(engine.lastSceneError().find("Nope.json"), std::string::npos);
    // Entries from the good scene are fine here, because its start hooks may run in the frames
    // above. Only the id "bad" or a destroy hook would mean that a failed load had an effect.
    for (const std::string& entry : log) {
        EXPECT_EQ(entry.rfind("bad.", 0), std::string::npos) << "a refused scene ran " << entry;
        EXPECT_EQ(entry.find("destroy"), std::string::npos) << "the old scene was torn down: " << entry;
    }
}

// ---- fuzz -----------------------------------------------------------------------------------

std::size_t countNodes(const Json& j) {
    // Counts the value itself and everything inside it; keys don't count. {"a": [1, 2]} has 4: the
    // object, the list and the two numbers.
    std::size_t n = 1;
    if (j.is_structured())
        for (const Json& e : j) n += countNodes(e);
    return n;
}

// Lists each value in the document, parents before their contents, so the first entry is the
// document itself. The pointers lead into the document and stay good only until something in it is
// added, removed or replaced.
void collectNodes(Json& j, std::vector<Json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (Json& e : j) collectNodes(e, out);
}

// One change to the parsed scene that keeps it valid JSON, so the checks past the parser
// (shapes, prefabs, repeats, references) get the mutations.
void mutateDocument(Json& doc, std::mt19937& rng) {
    // A number from 0 to n - 1. The distribution includes its upper end, hence the minus one, and
    // n must be at least 1: with 0 the subtraction would wrap round to the largest value.
    auto uniform = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    // Values that mean something to the loader somewhere: paths that exist in the base scene and
    // some that don't, names of prefabs, types and operations, a count one over the repeat limit,
    // and small objects shaped like a repeat, an instance or a component. Put in at a random
    // place, they are often nearly right, which gets further than noise would.
    static const std::vector<Json> values = {
        0, -1, 2.5, 10001, 1e30, "", ".", "..", "./Shine", "../Tool", "Row/SoapBuble3", "Row/SoapBuble[20]", "Tool",
        "Bubble", "Pair", "Camera", "SlTarget.ping", "{i}", "#ff00ff", true, nullptr, Json::array(), Json::object(),
        Json::array({1, 2}), Json::array({"Tool", "../Tool"}), Json::object({{"count", 3}}),
        Json::object({{"prefab", "Bubble"}}), Json::object({{"type", "SlProbe"}, {"target", ".."}})};
    static const std::vector<std::string> keys = {"name", "prefab", "override", "repeat", "children", "components",
                                                  "type", "radius", "target", "targets", "count", "columns",
                                                  "position", "active", "enabled", "onDone", "allowDuplicate", "tag"};
    std::vector<Json*> nodes;
    // Gathered anew on each call, because the edit made by the call before may have left its
    // pointers without a target.
    collectNodes(doc, nodes);
    // Entry 0, the document itself, is skipped, so the top level is never replaced and keeps its
    // keys. That also means there is always something after it to choose. The source of a copy
    // below may be the document.
    Json& n = *nodes[1 + uniform(nodes.size() - 1)];
    switch (uniform(4)) {
        case 0: n = values[uniform(values.size())]; break;
        case 1: {
            const Json* from = nodes[uniform(nodes.size())];
            // Copying a large part into a small place, again and again, could make the document
            // grow out of hand over several edits. The limit keeps the growth of a single edit
            // below 300 values.
            if (countNodes(*from) < 300) {
                Json copy = *from;  // it may be an ancestor of n: copy first
                n = std::move(copy);
            }
            break;
        }
        case 2:
            // Takes out a key or sets one, about half and half; an empty object can only be given
            // one. A key that is already there gets the new value. For a value that is no object
            // this case changes nothing, and the last case does the same for one that is no list.
            if (n.is_object() && !n.empty() && uniform(2) == 0) {
                auto it = n.begin();
                std::advance(it, static_cast<std::ptrdiff_t>(uniform(n.size())));
                n.erase(it);
            } else if (n.is_object()) {
                n[keys[uniform(keys.size())]] = values[uniform(values.size())];
            }
            break;
        default:
            if (n.is_array() && !n.empty()) {
                const std::size_t i = uniform(n.size());
                if (uniform(2) == 0) n.erase(i);
                else n.push_back(Json(n[i]));
            }
            break;
    }
}

// Two rounds over the same scene. The first edits the text and mostly tests the parser and what
// comes just after it; the second edits the parsed document and so reaches the checks on content.
// Nothing is said about which edits must fail, only that a refusal has a message and hands over
// nothing. The base scene uses most features on purpose, so a new one should be added to it.
TEST_F(SceneLoaderTest, RandomlyMutatedScenesGiveASceneOrOneMessage) {
    const std::string base = R"({
  "name": "Test",
  "prefabs": {
    "Bubble": { "tag": "SoapBuble", "components": [ { "type": "CircleCollider2D", "radius": 0.2 },
                                                    { "type": "SlProbe", "target": "./Shine", "moods": ["Happy"] } ],
                "children": [ { "name": "Shine" } ] },
    "Pair": { "children": [ { "prefab": "Bubble" }, { "prefab": "Bubble", "name": "Second" } ] }
  },
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
      "components": [ { "type": "Camera", "orthographicSize": 5 } ] },
    { "name": "Tool", "position": [2, -3], "rotation": 15, "scale": [1, 1, 1],
      "components": [ { "type": "BoxCollider2D", "enabled": false, "size": [1, 2] },
                      { "type": "SlTarget" } ],
      "children": [ { "name": "Tip", "position": [0, 1] } ] },
    { "prefab": "Bubble", "name": "Big", "position": [1, 1], "override": { "CircleCollider2D": { "radius": 0.5 } } },
    { "prefab": "Pair" },
    { "name": "Row", "children": [ { "repeat": { "count": 12, "columns": 4, "origin": [-2, 1], "step": [0.4, -0.4] },
      "prefab": "Bubble", "name": "SoapBuble{i}" } ] },
    { "name": "Probe", "components": [ { "type": "SlProbe", "target": "Tool/Tip", "targetComp": "Tool",
      "targets": ["Row/SoapBuble3", "../Tool", "Pair/Second/Shine"], "tint": "#ffcc00",
      "onDone": [ { "target": "Tool", "call": "SlTarget.ping", "arg": 2 } ] } ] },
    { "name": "Spots", "children": [ { "repeat": { "points": [[0, 0], [1, 1], [2, 0.5, 1]] }, "name": "Spot{i}",
      "slot": "Keeper/SlProbe.targetComps[{i}]", "components": [ { "type": "SlTarget" } ] } ] },
    { "name": "Keeper", "components": [ { "type": "SlProbe" } ] },
    { "prefab": "Glow", "slot": ["Keeper/SlProbe.targets[0]"], "override": { "Tip/CircleCollider2D": { "radius": 3 } } }
  ]
})";
    // The base scene places this shared prefab and overrides a field on its child, so the file
    // must exist before the first build.
    writeFile(dir.path() / "prefabs" / "Glow.json", R"({ "name": "Glow", "components": [ { "type": "SlTarget" } ],
      "children": [ { "name": "Tip", "components": [ { "type": "CircleCollider2D", "radius": 1 } ] } ] })");
    // The base has to be valid. If it weren't, nearly every mutation would fail for the same
    // reason, and the loops would test very little.
    ASSERT_TRUE(build(base)) << err.text();
    ASSERT_TRUE(build(base)) << err.text();

    // Pieces put in whole, as random characters would hardly ever spell them. Several end with a
    // comma and a space, so they fit in front of an existing key or entry and leave the text
    // valid. Others are awkward for a parser: a comment that isn't closed, a number too large, an
    // escaped zero character, a byte that isn't UTF-8.
    const std::vector<std::string> tokens = {
        "{", "}", "[", "]", ",", ":", "\"", "null", "-0", "1e999", "99999999999999999999", "\"../\"", "\"./Tip\"",
        "\"Row/SoapBuble[1]\"", "// c\n", "/*", "\\u0000", "\"prefab\": \"Pair\", ", "\"prefab\": \"Bubble\", ",
        "{\"repeat\": {\"count\": 3}, \"name\": \"R{i}\"}", "\"children\": [", "\"override\": {\"SlProbe\": {\"target\": \"..\"}}, ",
        "{\"prefab\": \"Pair\"}, ", "\"components\": [{\"type\": \"Camera\"}], ", "\xff", "true", "\"name\": \"Test\", ",
        "\"slot\": \"Keeper/SlProbe.targetComps[2]\", ", "\"slot\": \"SlProbe.targets[1]\", ", "{\"points\": [[1, 2]]}",
        "\"prefab\": \"Glow\", ", "[{i}+1]"};
    // Mostly characters with a meaning in JSON. The braces are there twice, so they are chosen
    // twice as often as the others.
    const std::string chars = "{}[]\":,./\\0123456789-eE \nabzAZ{}";
    // A fixed seed gives the same mutations on each run, so a failure can be repeated. The exact
    // sequence still depends on the standard library, since the distributions aren't specified
    // down to their results.
    std::mt19937 rng(20240611u);
    auto uniform = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int accepted = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        // Each turn starts from the valid scene again, so at most four edits lie between the text
        // and something that loads. If the edits piled up, nearly everything would soon be refused
        // by the parser.
        std::string text = base;
        const std::size_t edits = 1 + uniform(4);
        // Erasing can leave nothing over, and then there is no position to choose: uniform(0)
        // would go wrong. The loop ends early instead.
        for (std::size_t e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t pos = uniform(text.size());
            switch (uniform(4)) {
                case 0: text[pos] = chars[uniform(chars.size())]; break;
                // Removes 1 to 12 characters, or fewer near the end, as erase stops at the end of
                // the text.
                case 1: text.erase(pos, 1 + uniform(12)); break;
                case 2: text.insert(pos, tokens[uniform(tokens.size())]); break;
                default: {
                    const std::size_t from = uniform(text.size());
                    // Copies up to 40 characters of the scene to another place in it, which yields
                    // keys given twice and nested entries that look almost right.
                    text.insert(pos, text.substr(from, 1 + uniform(40)));
                    break;
                }
            }
        }
        const bool ok = build(text);
        if (ok) {
            ++accepted;
            EXPECT_TRUE(err.message.empty());
        } else {
            // ASSERT and not EXPECT: the first failure ends the test and prints the text that
            // caused it. Otherwise one fault could print thousands of scenes.
            ASSERT_FALSE(err.message.empty()) << text;
            ASSERT_TRUE(out.roots.empty()) << text;
            ASSERT_EQ(err.message.find("could not be read"), std::string::npos) << err.message << "\n" << text;
            // A line of 0 is allowed here, since broken text needn't have a place that can be
            // named. The second round below asks for more.
            ASSERT_GE(err.line, 0);
        }
    }
    // Some mutations land in harmless places (a number changed, a comment added): both paths ran.
    EXPECT_GT(accepted, 0);
    // If none had been refused, the edits would not have reached the error path at all, and the
    // checks in it would have shown nothing.
    EXPECT_LT(accepted, 3000);

    // The same for changes to the parsed scene: valid JSON, wrong content.
    const Json doc = Json::parse(base, nullptr, true, true);
    int acceptedDocs = 0;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        // A full copy for each turn, so the document that the others start from stays as it was.
        // The random numbers carry on from the first round: changing the count of its turns or its
        // edits also changes the mutations made here.
        Json changed = doc;
        const std::size_t edits = 1 + uniform(3);
        for (std::size_t e = 0; e < edits; ++e) mutateDocument(changed, rng);
        // Written out with one value per line, so line numbers mean something in this round too.
        // The result is valid JSON, and what gets refused must be refused for its content.
        const std::string text = changed.dump(1);
        if (build(text)) {
            ++acceptedDocs;
        } else {
            ASSERT_FALSE(err.message.empty()) << text;
            ASSERT_TRUE(out.roots.empty()) << text;
            ASSERT_EQ(err.message.find("could not be read"), std::string::npos) << err.message << "\n" << text;
            ASSERT_GT(err.line, 0) << "content errors in valid JSON have a line: " << err.text() << "\n" << text;
        }
    }
    EXPECT_GT(acceptedDocs, 0);
    EXPECT_LT(acceptedDocs, 2000);
}

}  // namespace
}  // namespace spa
