// The class registry: fields and operations reached through the description (the member
// travels as data, so a class whose Component part is not at its start is the case to
// watch), and duplicate class names refused with the first registration kept.
#include <gtest/gtest.h>

#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "platform/engine.hpp"
#include "platform/reflection.hpp"

namespace spa {
namespace {

enum class Mood { Calm, Happy, Sleepy };

// Comes before Component in the bases below, so Component sits at a non-zero offset.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};

class ReflectBase : public Padding, public Component {
    SPA_COMPONENT(ReflectBase, Component)
public:
    int count = 0;
    std::string label;
    void bump() { ++count; }
    static void bind(ClassBuilder<ReflectBase>& b) { b.field("count", &ReflectBase::count).op("bump", &ReflectBase::bump); }
};

class ReflectProbe : public ReflectBase {
    SPA_COMPONENT(ReflectProbe, ReflectBase)
public:
    float speed = 0;
    bool on = false;
    Vec2 at{};
    Vec3 where{};
    Color tint{};
    Mood mood = Mood::Calm;
    std::vector<int> steps;
    std::vector<Mood> moods;
    Ref<GameObject> target;
    std::string lastText;
    // Names many tool classes use for their own fields; the class macro's own names must not
    // shadow them (-Wshadow is an error).
    int i = 0;
    int b = 0;
    int info = 0;

    void setSpeed(float v) { speed = v; }
    void setOn(bool v) { on = v; }
    void say(const std::string& s) { lastText = s; }
    void add(int n) { count += n; }

    static void bind(ClassBuilder<ReflectProbe>& builder) {
        const std::vector<std::pair<std::string, int>> moodNames{{"Calm", 0}, {"Happy", 1}, {"Sleepy", 2}};
        // "label" is the base's member, described by the derived class (as the drag tools do).
        builder.field<std::string>("label", &ReflectBase::label)
            .field("speed", &ReflectProbe::speed)
            .field("on", &ReflectProbe::on)
            .field("at", &ReflectProbe::at)
            .field("where", &ReflectProbe::where)
            .field("tint", &ReflectProbe::tint)
            .field("mood", &ReflectProbe::mood, moodNames)
            .field("steps", &ReflectProbe::steps)
            .field("moods", &ReflectProbe::moods, moodNames)
            .field("target", &ReflectProbe::target)
            .op("setSpeed", &ReflectProbe::setSpeed)
            .op("setOn", &ReflectProbe::setOn)
            .op("say", &ReflectProbe::say)
            .op("add", &ReflectProbe::add)
            .field("i", &ReflectProbe::i)
            .op("bumpAgain", &ReflectProbe::bump);
    }
};

TEST(ReflectionTest, FieldsRoundTripThroughTheDescription) {
    const ClassInfo& info = ReflectProbe::staticClassInfo();
    auto made = info.create();
    ASSERT_NE(made, nullptr);
    auto& p = dynamic_cast<ReflectProbe&>(*made);
    struct Case {
        const char* field;
        Json value;
        Json readBack;  // null: the value itself
    };
    const Case cases[] = {
        {"count", 7, nullptr},
        {"label", "soap", nullptr},
        {"speed", 2.5, nullptr},
        {"on", true, nullptr},
        {"at", {1, 2}, nullptr},
        {"where", {1, 2, 3}, nullptr},
        {"tint", {0.5, 0.25, 1, 1}, nullptr},
        {"mood", "Sleepy", nullptr},
        {"mood", 1, "Happy"},
        {"steps", {3, 1, 2}, nullptr},
        {"moods", {"Happy", "Calm"}, nullptr},
        {"target", nullptr, nullptr},
        {"i", 4, nullptr},
    };
    for (const Case& c : cases) {
        const FieldInfo* f = info.field(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->set(p, c.value, RefResolver{}), "") << c.field;
        EXPECT_EQ(f->get(p), c.readBack.is_null() ? c.value : c.readBack) << c.field;
    }
    // The values landed in the members themselves, next to the padding, which is untouched.
    EXPECT_EQ(p.count, 7);
    EXPECT_EQ(p.label, "soap");
    EXPECT_EQ(p.at, (Vec2{1, 2}));
    EXPECT_EQ(p.mood, Mood::Happy);
    EXPECT_EQ(p.steps, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(p.moods, (std::vector<Mood>{Mood::Happy, Mood::Calm}));
    EXPECT_EQ(p.pad[0], 1);
    EXPECT_EQ(p.pad[2], 3);

    const FieldInfo* mood = info.field("mood");
    EXPECT_EQ(mood->kind, FieldKind::Enum);
    EXPECT_EQ(info.field("moods")->elementKind, FieldKind::Enum);
    EXPECT_EQ(info.field("steps")->elementKind, FieldKind::Int);
    // A wrong value leaves the member as it was.
    EXPECT_NE(mood->set(p, "Grumpy", RefResolver{}), "");
    EXPECT_NE(info.field("steps")->set(p, {1, "two"}, RefResolver{}), "");
    EXPECT_EQ(p.mood, Mood::Happy);
    EXPECT_EQ(p.steps, (std::vector<int>{3, 1, 2}));
}

TEST(ReflectionTest, OperationsCallTheMemberWithTheirArgument) {
    ReflectProbe p;
    EXPECT_EQ(callOperation(p, "bump", nullptr), "");       // the base's, found through the chain
    EXPECT_EQ(callOperation(p, "bumpAgain", nullptr), "");  // the base's, described by the class
    EXPECT_EQ(callOperation(p, "add", 5), "");
    EXPECT_EQ(callOperation(p, "setSpeed", 3), "");  // a whole number for a float
    EXPECT_EQ(callOperation(p, "setOn", true), "");
    EXPECT_EQ(callOperation(p, "say", "hello"), "");
    EXPECT_EQ(p.count, 7);
    EXPECT_EQ(p.speed, 3.0f);
    EXPECT_TRUE(p.on);
    EXPECT_EQ(p.lastText, "hello");
    EXPECT_NE(callOperation(p, "add", "five"), "");
    // A driver line's argument is raw bytes: the refusal quotes it without throwing.
    const std::string refusal = callOperation(p, "add", std::string("\xff\xfe"));
    EXPECT_NE(refusal.find("expects an integer"), std::string::npos) << refusal;
    EXPECT_NE(callOperation(p, "nothing", nullptr), "");
    EXPECT_EQ(p.count, 7);
    EXPECT_EQ(p.pad[1], 2);
}

// Two classes that content would both call "Twin".
namespace first {
class Twin : public Component {
    SPA_COMPONENT(Twin, Component)
};
}  // namespace first
namespace second {
class Twin : public Component {
    SPA_COMPONENT(Twin, Component)
};
}  // namespace second

class ErrorSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level >= spdlog::level::err) lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

TEST(ReflectionTest, ADuplicateClassNameIsRefusedAndTheFirstKept) {
    auto previous = spdlog::default_logger();
    auto sink = std::make_shared<ErrorSink>();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("reflection-test", sink));

    Registry r;
    EXPECT_TRUE(r.add<first::Twin>());
    EXPECT_TRUE(r.add<first::Twin>());  // the same class again is fine
    EXPECT_TRUE(sink->lines.empty());
    EXPECT_FALSE(r.add<second::Twin>());
    EXPECT_EQ(r.find("Twin"), &first::Twin::staticClassInfo());
    EXPECT_EQ(r.all().size(), 1u);
    EXPECT_EQ(r.refused(), (std::vector<std::string>{"Twin"}));
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_NE(sink->lines[0].find("'Twin'"), std::string::npos) << sink->lines[0];

    spdlog::set_default_logger(previous);
}

}  // namespace
}  // namespace spa
