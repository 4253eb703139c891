// The class registry and the JSON conversions shared by every field.
#include "platform/reflection.hpp"

#include <cmath>
#include <limits>
#include <spdlog/spdlog.h>

#include "platform/diagnostics.hpp"

namespace spa {

namespace {
// The switch has no default, so a compiler can warn when a new kind lacks a case; the "?" after it
// answers only a value outside the listed kinds.
const char* kindName(FieldKind k) {
    switch (k) {
        case FieldKind::Int: return "integer";
        case FieldKind::Float: return "number";
        case FieldKind::Bool: return "bool";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "vector [x, y]";
        case FieldKind::Vec3: return "vector [x, y, z]";
        case FieldKind::Color: return "colour [r, g, b, a]";
        case FieldKind::Enum: return "enum";
        case FieldKind::ObjectRef: return "object path";
        case FieldKind::ComponentRef: return "component path";
        case FieldKind::List: return "list";
        case FieldKind::Bindings: return "list of bindings {\"target\", \"call\": \"Component.operation\", \"arg\"}";
    }
    return "?";
}

// Compact text of a value for error messages. The replace handler matters because dump otherwise
// throws on invalid UTF-8, and building an error message would then raise an error of its own.
std::string describe(const Json& j) {
    // A value can hold bytes that are not UTF-8 (a driver line's argument): shown replaced.
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Counted in bytes: a dump of 61 is cut to 57 plus three dots, so the result is never longer
    // than 60.
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

// Reads an array of minN to maxN numbers. `out` needs room for maxN floats. Slots past the array's
// length keep what the caller put there, and a failure can leave earlier slots written, which is
// why the callers here pass a local buffer and build their result only on success.
bool readFloats(const Json& j, float* out, std::size_t minN, std::size_t maxN) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        const double v = j[i].get<double>();
        // The finite test and the 1e9 limit come before the narrowing, so the cast to float cannot
        // produce infinity.
        if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}
}  // namespace

std::string FieldInfo::typeName() const {
    if (kind == FieldKind::List) return std::string("list of ") + kindName(elementKind);
    return kindName(kind);
}

// Searches from the class itself up through its bases, so a field of a derived class hides a
// base's field of the same name. The pointer points into the class's own field list and holds only
// while that list is not changed.
const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (auto& f : c->fields)
            if (f.name == n) return &f;
    return nullptr;
}

// Same walk as field(): the derived class's operation wins over a base's of the same name, and
// null means no class in the chain has it.
const OperationInfo* ClassInfo::operation(std::string_view n) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (auto& o : c->operations)
            if (o.name == n) return &o;
    return nullptr;
}

// True for the class's own name too, not only for its bases. The comparison is by name, not by
// address.
bool ClassInfo::isA(std::string_view className) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->name == className) return true;
    return false;
}

// Lists base fields before derived ones, each class in the order its fields were added. A name
// declared at two levels appears twice here, whereas field() returns only the derived one.
std::vector<const FieldInfo*> ClassInfo::allFields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base) chain.push_back(c);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to base, so it is walked backwards to put the root class
    // first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

namespace detail {

// Turns a typed member into a FieldInfo with type-erased get and set. The names in `enumNames` are
// moved out, so the caller's list must not be used afterwards. Reference class and enum values
// have to be filled in before the accessors' copy is made, since that copy is not updated later.
void addField(ClassInfo& info, std::string name, const FieldType& type, const MemberSlot& member,
              EnumNames* enumNames) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = type.kind;
    f.elementKind = type.elementKind;
    if (type.refClass) f.refClass = type.refClass();
    if (enumNames) {
        // For a list the enum names belong to its elements: the field stays a List and only the
        // element kind becomes Enum.
        if (f.kind == FieldKind::List) f.elementKind = FieldKind::Enum;
        f.enumValues = std::move(*enumNames);
    }
    // The accessors keep their own copy of the type details: the ClassInfo being built is
    // moved into its static home afterwards.
    auto meta = std::make_shared<const FieldMeta>(FieldMeta{f.refClass, f.enumValues});
    // The lambdas keep this pointer, not a copy, so the FieldType has to outlive every FieldInfo
    // made from it.
    const FieldType* t = &type;
    f.get = [t, member, meta](const Component& c) { return t->get(c, member, *meta); };
    f.set = [t, member, meta](Component& c, const Json& j, const RefResolver& r) {
        std::string why = t->set(c, j, r, member, *meta);
        // The component is told of a change only when the value was accepted; a refused value
        // returns its reason and sends no notification.
        if (why.empty()) c.fieldChanged();
        return why;
    };
    info.fields.push_back(std::move(f));
}

void addOperation(ClassInfo& info, std::string name, ArgKind arg, OperationInvoker invoke, const OperationSlot& fn) {
    OperationInfo o;
    o.name = std::move(name);
    o.arg = arg;
    // The argument is passed on unchecked. callOperation runs checkArgument first, so code that
    // uses `call` directly has to make sure the JSON fits `arg`.
    o.call = [invoke, fn](Component& c, const Json& j) { invoke(c, j, fn); };
    info.operations.push_back(std::move(o));
}

// Name and base are set before bind runs, so bind can rely on them while it adds fields and
// operations. Without a factory, `create` keeps its default value.
ClassInfo describeClass(const char* name, const ClassInfo* base, Factory create, void (*bind)(ClassInfo&)) {
    ClassInfo info;
    info.name = name;
    info.base = base;
    if (create) info.create = create;
    bind(info);
    return info;
}

}  // namespace detail

Registry& Registry::instance() {
    // Built on the first call, so code that registers during static initialisation finds it ready
    // whatever the order of the source files.
    static Registry r;
    return r;
}

// Stores the address of `info`, not a copy, so the ClassInfo must stay in place as long as the
// registry is used. Adding the same object again succeeds and changes nothing; a different object
// with a taken name is refused, and its name is kept in refused_.
bool Registry::add(const ClassInfo& info) {
    SPA_ASSERT(!info.name.empty(), "give the class a name (SPA_COMPONENT names it after the C++ class)");
    // try_emplace leaves an existing entry alone and returns it, which lets the next line tell a
    // repeated registration from a clash.
    const auto [it, added] = classes_.try_emplace(info.name, &info);
    if (added || it->second == &info) return true;
    spdlog::error("class registry: refused a second class named '{}'; the one registered first stays "
                  "(two classes may not share a name: rename one)",
                  info.name);
    refused_.push_back(info.name);
    return false;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> Registry::all() const {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : classes_) out.push_back(c);
    return out;
}

const char* argKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Int: return "an integer";
        case ArgKind::Float: return "a number";
        case ArgKind::Bool: return "a bool";
        case ArgKind::String: return "a string";
    }
    return "?";
}

// An empty result means the argument fits; otherwise it is the end of a sentence that the caller
// starts with the operation's name. Stricter than the field conversions: for an Int, 3.0 is
// refused here, while fromJson for an int field accepts it.
std::string checkArgument(ArgKind kind, const Json& arg) {
    switch (kind) {
        case ArgKind::None: return arg.is_null() ? "" : "takes no argument";
        case ArgKind::Int:
            if (arg.is_number_integer() && arg.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                arg.get<std::int64_t>() <= std::numeric_limits<int>::max())
                return "";
            return "expects an integer, got " + describe(arg);
        case ArgKind::Float:
            if (arg.is_number() && std::isfinite(arg.get<double>())) return "";
            return "expects a number, got " + describe(arg);
        case ArgKind::Bool: return arg.is_boolean() ? "" : "expects true or false, got " + describe(arg);
        case ArgKind::String: return arg.is_string() ? "" : "expects a string, got " + describe(arg);
    }
    return "bad argument";
}

// Looks the operation up through the base classes, widens, checks, then calls. A non-empty result
// means the operation did not run.
std::string callOperation(Component& c, std::string_view op, const Json& arg) {
    const OperationInfo* info = c.classInfo().operation(op);
    if (!info) return "unknown operation '" + std::string(op) + "' on " + c.className();
    // Copied because the widening changes it: 3 for a float operation becomes 3.0 before it is
    // checked and passed on.
    Json a = arg;
    // Content and scripts write whole numbers for float arguments; accept them.
    if (info->arg == ArgKind::Float && a.is_number_integer()) a = a.get<double>();
    auto err = checkArgument(info->arg, a);
    if (!err.empty()) return c.className() + "." + info->name + " " + err;
    info->call(c, a);
    return {};
}

void invokeBindings(const Bindings& list, const Json& eventValue) {
    // Copy: a call may change the list (a button rebinding itself, a scene change).
    const Bindings copy = list;
    for (const Binding& b : copy) {
        // Target and component are looked up again for each binding, just before its call, since
        // an earlier call in this loop may have changed them. If either is missing the binding is
        // skipped without a message.
        GameObject* t = b.target.get();
        if (!t) continue;
        Component* c = t->getComponent(b.component);
        if (!c) continue;
        const OperationInfo* op = c->classInfo().operation(b.operation);
        // The event's value stands in only when the binding has no argument and the operation
        // takes one. An operation without arguments keeps its null, as the event's value would
        // fail its check. An unknown operation leaves this false and is reported by callOperation.
        const bool takesArg = op && op->arg != ArgKind::None;
        const std::string err = callOperation(*c, b.operation, b.arg.is_null() && takesArg ? eventValue : b.arg);
        // A failure is logged and the loop goes on, so one bad binding does not stop those after
        // it.
        if (!err.empty()) spdlog::warn("binding {}.{} on '{}': {}", b.component, b.operation, t->path(), err);
    }
}

std::string refPath(const GameObject* o) { return o ? o->path() : std::string(); }

namespace detail {

// The fromJson functions share one contract: an empty string means success, and on an error `out`
// keeps its old value.
std::string fromJson(const Json& j, int& out) {
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return "integer out of range: " + describe(j);
        out = static_cast<int>(v);
        return {};
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // Whole numbers written as floats are accepted: 3.0 gives 3, 3.5 is refused. The 2e9 bound
        // lies inside the range of int, so the cast cannot overflow.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2e9) {
            out = static_cast<int>(v);
            return {};
        }
    }
    return "expected an integer, got " + describe(j);
}

std::string fromJson(const Json& j, double& out) {
    if (!j.is_number()) return "expected a number, got " + describe(j);
    const double v = j.get<double>();
    if (!std::isfinite(v)) return "expected a finite number, got " + describe(j);
    out = v;
    return {};
}

std::string fromJson(const Json& j, float& out) {
    double v = 0;
    auto err = fromJson(j, v);
    if (!err.empty()) return err;
    // Checked on the double, before narrowing: 1e30 is well below the largest float, so the cast
    // stays finite.
    if (std::fabs(v) > 1e30) return "number out of range: " + describe(j);
    out = static_cast<float>(v);
    return {};
}

std::string fromJson(const Json& j, bool& out) {
    if (!j.is_boolean()) return "expected true or false, got " + describe(j);
    out = j.get<bool>();
    return {};
}

std::string fromJson(const Json& j, std::string& out) {
    if (!j.is_string()) return "expected a string, got " + describe(j);
    out = j.get<std::string>();
    return {};
}

std::string fromJson(const Json& j, Vec2& out) {
    float v[2]{};
    if (!readFloats(j, v, 2, 2)) return "expected [x, y], got " + describe(j);
    out = {v[0], v[1]};
    return {};
}

std::string fromJson(const Json& j, Vec3& out) {
    float v[3]{};
    // Two numbers are enough: [4, 5] becomes (4, 5, 0).
    if (!readFloats(j, v, 2, 3)) return "expected [x, y, z], got " + describe(j);
    out = {v[0], v[1], j.size() == 3 ? v[2] : 0.0f};
    return {};
}

std::string fromJson(const Json& j, Color& out) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            auto hex = [](char ch) -> int {
                if (ch >= '0' && ch <= '9') return ch - '0';
                if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
                return -1;
            };
            float v[4] = {1, 1, 1, 1};
            bool ok = true;
            // Reads one pair of digits per channel: 7 characters give three turns, 9 give four,
            // and without the fourth the alpha stays 1. So "#ff8000" becomes 1, 128 / 255 (about
            // 0.502), 0 and 1.
            for (std::size_t k = 0; 1 + 2 * k + 1 < s.size(); ++k) {
                const int hi = hex(s[1 + 2 * k]), lo = hex(s[2 + 2 * k]);
                if (hi < 0 || lo < 0) ok = false;
                else v[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {v[0], v[1], v[2], v[3]};
                return {};
            }
        }
        return "expected a colour \"#rrggbb[aa]\" or [r, g, b, a], got " + describe(j);
    }
    float v[4]{1, 1, 1, 1};
    if (!readFloats(j, v, 3, 4)) return "expected a colour [r, g, b, a], got " + describe(j);
    out = {v[0], v[1], v[2], j.size() == 4 ? v[3] : 1.0f};
    return {};
}

// Takes a name, matched exactly, or an integer that is one of the listed values, so `out` never
// receives a number outside the enum's list.
std::string fromJsonEnum(const Json& j, const std::vector<std::pair<std::string, int>>& names, int& out) {
    if (j.is_string()) {
        for (auto& [n, v] : names)
            if (n == j.get<std::string>()) {
                out = v;
                return {};
            }
    } else if (j.is_number_integer()) {
        for (auto& [n, v] : names)
            if (v == j.get<std::int64_t>()) {
                out = v;
                return {};
            }
    }
    std::string allowed;
    for (auto& [n, v] : names) allowed += (allowed.empty() ? "" : ", ") + n;
    return "expected one of " + allowed + ", got " + describe(j);
}

// Null is a valid value and clears the reference; a path that finds nothing is an error. A
// resolver without an object function counts as finding nothing.
std::string resolveObject(const Json& j, const RefResolver& r, GameObject*& out) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string()) return "expected an object path, got " + describe(j);
    const std::string path = j.get<std::string>();
    GameObject* o = r.object ? r.object(path) : nullptr;
    if (!o) return "no object at path \"" + path + "\"";
    out = o;
    return {};
}

std::string resolveComponent(const Json& j, const RefResolver& r, const std::string& cls, Component*& out) {
    // Null is handled before resolveObject, so after that call succeeds `o` is an object and can
    // be used without a test.
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    GameObject* o = nullptr;
    auto err = resolveObject(j, r, o);
    if (!err.empty()) return err;
    Component* c = o->getComponent(cls);
    if (!c) return "object \"" + j.get<std::string>() + "\" has no " + cls;
    out = c;
    return {};
}

// All or nothing: the list is built in `result` and replaces `out` only when every entry has
// passed. Checking component, operation and argument here reports a mistake with its index at load
// time, before invokeBindings ever uses the entry.
std::string fromJsonBindings(const Json& j, const RefResolver& r, Bindings& out) {
    if (!j.is_array()) return "expected a list of bindings, got " + describe(j);
    Bindings result;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string where = "binding " + std::to_string(i) + ": ";
        if (!e.is_object() || !e.contains("target") || !e.contains("call") || !e["call"].is_string())
            return where + "expected {\"target\": PATH, \"call\": \"Component.operation\", \"arg\": ...}";
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
                return where + "unknown key \"" + it.key() + "\"";
        GameObject* target = nullptr;
        auto err = resolveObject(e["target"], r, target);
        if (!err.empty()) return where + err;
        // resolveObject accepts null as a cleared reference, but a binding needs something to
        // call.
        if (!target) return where + "no target";
        const std::string call = e["call"].get<std::string>();
        const auto dot = call.find('.');
        // Both sides of the dot must have text. The split is at the first dot, so "A.b.c" would
        // look for operation "b.c" on component "A".
        if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
            return where + "\"call\" must be \"Component.operation\", got \"" + call + "\"";
        Binding b;
        b.target = target;
        b.component = call.substr(0, dot);
        b.operation = call.substr(dot + 1);
        // A missing "arg" and an explicit null are stored alike, and both mean the event's value
        // when the operation takes an argument.
        b.arg = e.contains("arg") ? e["arg"] : Json();
        Component* c = target->getComponent(b.component);
        if (!c) return where + "object \"" + e["target"].get<std::string>() + "\" has no " + b.component;
        const OperationInfo* op = c->classInfo().operation(b.operation);
        if (!op) return where + "unknown operation " + call;
        // Only this copy is widened for the check; the binding keeps the value as written, and
        // callOperation widens it again at each call.
        Json a = b.arg;
        if (op->arg == ArgKind::Float && a.is_number_integer()) a = a.get<double>();
        // A binding without an argument on a one-argument operation takes the event's value.
        if (!(a.is_null() && op->arg != ArgKind::None)) {
            auto argErr = checkArgument(op->arg, a);
            if (!argErr.empty()) return where + call + " " + argErr;
        }
        result.push_back(std::move(b));
    }
    out = std::move(result);
    return {};
}

Json toJsonBindings(const Bindings& list) {
    Json a = Json::array();
    for (auto& b : list) {
        Json e;
        e["target"] = b.target ? Json(refPath(b.target.get())) : Json(nullptr);
        e["call"] = b.component + "." + b.operation;
        // Left out when null, so reading the list back gives the same null and the binding still
        // takes the event's value.
        if (!b.arg.is_null()) e["arg"] = b.arg;
        a.push_back(std::move(e));
    }
    return a;
}

// The array forms match what fromJson reads. Vec3 and Color are written in full, so z and alpha do
// not depend on the defaults used for shorter arrays.
Json toJson(const Vec2& v) { return Json::array({v.x, v.y}); }
Json toJson(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
Json toJson(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }

}  // namespace detail
}  // namespace spa
