// The class registry: every component class describes itself once.
//
// A class lists its content fields and its bindable operations by name in a static
// `bind(ClassBuilder<Self>&)` function, the way a class database in a well-known open-source
// engine does it. The one description then serves the scene loader (create by name, set
// fields from content), the content bindings (button clicks, animation events, calls
// scheduled by name), the automation driver (get/call) and the debug dump. Values cross
// this boundary as JSON: numbers, bools, strings, [x,y,z] vectors, [r,g,b,a] colours, enum
// names (or their numbers), object paths for references, arrays for lists.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace spa {

using Json = nlohmann::json;

enum class FieldKind { Int, Float, Bool, String, Vec2, Vec3, Color, Enum, ObjectRef, ComponentRef, List, Bindings };

// A content binding: "call COMPONENT.OPERATION(arg) on the object at target" (button clicks,
// slider changes, animation events). Checked when content is applied, so a bad binding is a
// content error, not a surprise at the first click.
struct Binding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    nlohmann::json arg;
};
using Bindings = std::vector<Binding>;
// Runs every binding in order; a target destroyed since is skipped. A call may pass the
// value of the event (a slider's value) where the binding gives no argument of its own.
void invokeBindings(const Bindings& list, const nlohmann::json& eventValue = nullptr);

// Resolves references while content is applied: a path to an object (relative to the scene
// being built, then to the persistent objects). Returns nullptr when nothing is there.
struct RefResolver {
    std::function<GameObject*(std::string_view path)> object;
};

// What a text value names, where it names a piece of content: the content check looks each one
// up (a sprite file, a clip of the sound library, a scene file) so a typo is found before a
// player meets a grey placeholder or a silent button.
enum class Names { Nothing, Sprite, SoundClip, Scene };

struct FieldInfo {
    std::string name;
    Names names = Names::Nothing;  // for a string field or a list of strings
    FieldKind kind = FieldKind::Int;
    FieldKind elementKind = FieldKind::Int;      // for lists
    std::string refClass;                         // component class for ComponentRef (or list of them)
    std::vector<std::pair<std::string, int>> enumValues;
    std::function<Json(const Component&)> get;
    // Returns an empty string on success, otherwise what was wrong with the value.
    std::function<std::string(Component&, const Json&, const RefResolver&)> set;
    std::string typeName() const;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    Names argNames = Names::Nothing;  // for a string argument
    std::function<void(Component&, const Json&)> call;  // the argument is already checked
};

struct ClassInfo {
    std::string name;
    const ClassInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;          // searches the base chain
    const OperationInfo* operation(std::string_view n) const;  // searches the base chain
    bool isA(std::string_view className) const;
    std::vector<const FieldInfo*> allFields() const;           // base fields first
};

// Checks an operation argument against its kind; returns an error text or empty.
std::string checkArgument(ArgKind kind, const Json& arg);
const char* argKindName(ArgKind kind);

// Content names a class by its name alone, so two classes under one name would make a scene
// mean one or the other by registration order. The registry refuses the second: it logs one
// error naming the class, keeps the first registration, remembers the refused name (the
// registration test checks that the app's list has none) and returns false. Adding the very
// same class again is harmless and returns true (register functions may run more than once).
// No assert: the game keeps running with the first class, and the test catches the clash.
class Registry {
public:
    static Registry& instance();
    bool add(const ClassInfo& info);
    const ClassInfo* find(std::string_view name) const;
    std::vector<const ClassInfo*> all() const;
    // The names refused as duplicates, in the order they were refused.
    const std::vector<std::string>& refused() const { return refused_; }
    template <class T> bool add() { return add(T::staticClassInfo()); }

private:
    std::map<std::string, const ClassInfo*, std::less<>> classes_;
    std::vector<std::string> refused_;
};

// Calls an operation by name on a component, as a content binding would. Returns an error
// text (unknown operation, wrong argument) or empty on success.
std::string callOperation(Component& c, std::string_view op, const Json& arg);

std::string refPath(const GameObject* o);  // "" for null

namespace detail {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsComponentRef : std::false_type {};
template <class T> struct IsComponentRef<Ref<T>> : std::bool_constant<std::is_base_of_v<Component, T>> {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Elem = T; };

template <class T> constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
    else if constexpr (std::is_enum_v<T>) return FieldKind::Enum;
    else if constexpr (std::is_integral_v<T>) return FieldKind::Int;
    else if constexpr (std::is_floating_point_v<T>) return FieldKind::Float;
    else if constexpr (std::is_same_v<T, std::string>) return FieldKind::String;
    else if constexpr (std::is_same_v<T, Vec2>) return FieldKind::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>) return FieldKind::Vec3;
    else if constexpr (std::is_same_v<T, Color>) return FieldKind::Color;
    else if constexpr (std::is_same_v<T, Ref<GameObject>>) return FieldKind::ObjectRef;
    else if constexpr (IsComponentRef<T>::value) return FieldKind::ComponentRef;
    else if constexpr (std::is_same_v<T, Bindings>) return FieldKind::Bindings;
    else if constexpr (IsVector<T>::value) return FieldKind::List;
    else static_assert(sizeof(T) == 0, "unsupported field type");
}

// Scalar conversions (used for plain fields and list elements).
std::string fromJson(const Json& j, int& out);
std::string fromJson(const Json& j, float& out);
std::string fromJson(const Json& j, double& out);
std::string fromJson(const Json& j, bool& out);
std::string fromJson(const Json& j, std::string& out);
std::string fromJson(const Json& j, Vec2& out);
std::string fromJson(const Json& j, Vec3& out);
std::string fromJson(const Json& j, Color& out);
std::string fromJsonEnum(const Json& j, const std::vector<std::pair<std::string, int>>& names, int& out);
std::string resolveObject(const Json& j, const RefResolver& r, GameObject*& out);
std::string fromJsonBindings(const Json& j, const RefResolver& r, Bindings& out);
Json toJsonBindings(const Bindings& b);
std::string resolveComponent(const Json& j, const RefResolver& r, const std::string& cls, Component*& out);
Json toJson(const Vec2& v);
Json toJson(const Vec3& v);
Json toJson(const Color& v);

struct FieldMeta {
    std::string refClass;
    std::vector<std::pair<std::string, int>> enumValues;
};

template <class T>
std::string setValue(T& slot, const Json& j, const RefResolver& r, const FieldMeta& f) {
    constexpr FieldKind k = kindOf<T>();
    if constexpr (k == FieldKind::Enum) {
        int v = 0;
        auto err = fromJsonEnum(j, f.enumValues, v);
        if (err.empty()) slot = static_cast<T>(v);
        return err;
    } else if constexpr (k == FieldKind::Int && !std::is_same_v<T, int>) {
        int v = 0;
        auto err = fromJson(j, v);
        if (err.empty()) slot = static_cast<T>(v);
        return err;
    } else if constexpr (k == FieldKind::ObjectRef) {
        GameObject* o = nullptr;
        auto err = resolveObject(j, r, o);
        if (err.empty()) slot = o;
        return err;
    } else if constexpr (k == FieldKind::ComponentRef) {
        Component* c = nullptr;
        auto err = resolveComponent(j, r, f.refClass, c);
        if (err.empty()) slot = dynamic_cast<typename IsRef<T>::Target*>(c);
        return err;
    } else if constexpr (k == FieldKind::Bindings) {
        return fromJsonBindings(j, r, slot);
    } else if constexpr (k == FieldKind::List) {
        if (!j.is_array()) return "expected a list";
        T out;
        out.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto err = setValue(out[i], j[i], r, f);
            if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
        }
        slot = std::move(out);
        return {};
    } else {
        return fromJson(j, slot);
    }
}

template <class T> Json getValue(const T& v, const FieldMeta& f) {
    constexpr FieldKind k = kindOf<T>();
    if constexpr (k == FieldKind::Enum) {
        for (auto& [n, val] : f.enumValues)
            if (val == static_cast<int>(v)) return n;
        return static_cast<int>(v);
    } else if constexpr (k == FieldKind::ObjectRef) {
        return v ? Json(refPath(v.get())) : Json(nullptr);
    } else if constexpr (k == FieldKind::ComponentRef) {
        return v ? Json(refPath(&v->gameObject())) : Json(nullptr);
    } else if constexpr (k == FieldKind::Bindings) {
        return toJsonBindings(v);
    } else if constexpr (k == FieldKind::List) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(getValue(e, f));
        return a;
    } else if constexpr (k == FieldKind::Vec2 || k == FieldKind::Vec3 || k == FieldKind::Color) {
        return toJson(v);
    } else {
        return Json(v);
    }
}

template <class Fn> struct OpTraits;
template <class C> struct OpTraits<void (C::*)()> { static constexpr ArgKind kind = ArgKind::None; };
template <class C, class A> struct OpTraits<void (C::*)(A)> {
    using Arg = std::remove_cvref_t<A>;
    static constexpr ArgKind kind = std::is_same_v<Arg, bool>           ? ArgKind::Bool
                                    : std::is_integral_v<Arg>           ? ArgKind::Int
                                    : std::is_floating_point_v<Arg>     ? ArgKind::Float
                                    : std::is_same_v<Arg, std::string> ? ArgKind::String
                                                                        : ArgKind::None;
    static_assert(kind != ArgKind::None, "operations take no argument or one int/float/bool/string");
};

// Registering a class must stay cheap to compile (a scene room registers dozens), so a field
// is not a pair of fresh closures per class: each field TYPE has one getter and one setter
// (FieldType, instantiated once per type), and the member itself travels as data, as a
// pointer to a member of Component (every described class derives from it), stored in a few
// bytes. An operation keeps its member function as bytes too, called through one small
// function. A class's bind() then compiles to a few calls of the non-template add functions
// in reflection.cpp.
struct MemberSlot {
    unsigned char bytes[sizeof(int Component::*)];
};
template <class T> MemberSlot toSlot(T Component::*m) {
    static_assert(sizeof(m) == sizeof(MemberSlot::bytes));
    MemberSlot s;
    std::memcpy(s.bytes, &m, sizeof(m));
    return s;
}
template <class T> T Component::*fromSlot(const MemberSlot& s) {
    T Component::*m;
    std::memcpy(&m, s.bytes, sizeof(m));
    return m;
}

struct FieldType {
    FieldKind kind;
    FieldKind elementKind;
    // The component class of a reference (or list of them), by name only: a class may hold
    // references to its own kind (or two classes to each other), and asking for the full
    // description while it is being built would recurse. Null for other fields.
    const char* (*refClass)();
    Json (*get)(const Component&, const MemberSlot&, const FieldMeta&);
    std::string (*set)(Component&, const Json&, const RefResolver&, const MemberSlot&, const FieldMeta&);
};

template <class T> Json getField(const Component& c, const MemberSlot& m, const FieldMeta& meta) {
    return getValue(c.*fromSlot<T>(m), meta);
}
template <class T>
std::string setField(Component& c, const Json& j, const RefResolver& r, const MemberSlot& m, const FieldMeta& meta) {
    return setValue(c.*fromSlot<T>(m), j, r, meta);
}
template <class T> constexpr FieldType fieldTypeOf() {
    FieldType t{kindOf<T>(), FieldKind::Int, nullptr, &getField<T>, &setField<T>};
    if constexpr (kindOf<T>() == FieldKind::List) {
        using E = typename IsVector<T>::Elem;
        t.elementKind = kindOf<E>();
        if constexpr (kindOf<E>() == FieldKind::ComponentRef) t.refClass = &IsRef<E>::Target::staticClassName;
    } else if constexpr (kindOf<T>() == FieldKind::ComponentRef) {
        t.refClass = &IsRef<T>::Target::staticClassName;
    }
    return t;
}
template <class T> inline constexpr FieldType kFieldType = fieldTypeOf<T>();

using EnumNames = std::vector<std::pair<std::string, int>>;
void addField(ClassInfo& info, std::string name, const FieldType& type, const MemberSlot& member,
              EnumNames* enumNames);

struct OperationSlot {
    unsigned char bytes[sizeof(void (Component::*)())];  // every member function pointer has this size
};
template <class Fn> OperationSlot toOperationSlot(Fn fn) {
    static_assert(sizeof(fn) == sizeof(OperationSlot::bytes));
    OperationSlot s;
    std::memcpy(s.bytes, &fn, sizeof(fn));
    return s;
}
using OperationInvoker = void (*)(Component&, const Json&, const OperationSlot&);
// The call goes through the class itself (one small function per operation, no closure): a
// member function converted to one of Component calls the right code too, but gcc's
// undefined-behaviour sanitizer reports it where Component is not the first base.
template <class Self, class Fn> void invokeOperation(Component& c, const Json& j, const OperationSlot& s) {
    Fn fn;
    std::memcpy(&fn, s.bytes, sizeof(fn));
    if constexpr (OpTraits<Fn>::kind == ArgKind::None) (static_cast<Self&>(c).*fn)();
    else (static_cast<Self&>(c).*fn)(j.get<typename OpTraits<Fn>::Arg>());
}
void addOperation(ClassInfo& info, std::string name, ArgKind arg, OperationInvoker invoke, const OperationSlot& fn);

}  // namespace detail

template <class Self> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class T> ClassBuilder& field(std::string name, T Self::*member) {
        detail::addField(info_, std::move(name), detail::kFieldType<T>, detail::toSlot<T>(static_cast<T Component::*>(member)),
                         nullptr);
        lastWasOperation_ = false;
        return *this;
    }
    template <class T> ClassBuilder& field(std::string name, T Self::*member, detail::EnumNames enumNames) {
        detail::addField(info_, std::move(name), detail::kFieldType<T>, detail::toSlot<T>(static_cast<T Component::*>(member)),
                         &enumNames);
        lastWasOperation_ = false;
        return *this;
    }
    template <class Fn> ClassBuilder& op(std::string name, Fn fn) {
        detail::addOperation(info_, std::move(name), detail::OpTraits<Fn>::kind, &detail::invokeOperation<Self, Fn>,
                             detail::toOperationSlot(fn));
        lastWasOperation_ = true;
        return *this;
    }
    // The field or operation just described names content: `b.field("sprite", &Image::sprite)
    // .naming(Names::Sprite)`, `b.op("loadscene", &ChangeScen::loadscene).naming(Names::Scene)`.
    ClassBuilder& naming(Names what) {
        if (lastWasOperation_ && !info_.operations.empty()) info_.operations.back().argNames = what;
        else if (!info_.fields.empty()) info_.fields.back().names = what;
        return *this;
    }

private:
    ClassInfo& info_;
    bool lastWasOperation_ = false;
};

// Declares the reflection members of a component class. `bind` is optional: a class with
// nothing to describe may leave it out and inherits its base's (empty) one.
#define SPA_COMPONENT(Self, Base)                                                              \
public:                                                                                        \
    using Super = Base;                                                                        \
    static const char* staticClassName() { return #Self; }                                     \
    static const ::spa::ClassInfo& staticClassInfo() {                                         \
        static const ::spa::ClassInfo spa_reflect_class = ::spa::detail::describeClass(        \
            #Self, ::spa::detail::baseInfo<Base>(), ::spa::detail::factory<Self>(),           \
            &::spa::detail::bindInto<Self>);                                                   \
        return spa_reflect_class;                                                              \
    }                                                                                          \
    const ::spa::ClassInfo& classInfo() const override { return staticClassInfo(); }           \
    /* Which per-frame hooks this class (or a base between it and Component) declares; a  */   \
    /* class below it without its own SPA_COMPONENT gets all of them called.              */   \
    std::uint8_t frameHooks() const override {                                                 \
        using SpaHook = void (::spa::Component::*)();                                          \
        if (typeid(*this) != typeid(Self)) return ::spa::Component::kAllFrameHooks;            \
        return static_cast<std::uint8_t>(                                                      \
            (std::is_same_v<decltype(&Self::fixedUpdate), SpaHook> ? 0 : ::spa::Component::kFixedHook) | \
            (std::is_same_v<decltype(&Self::update), SpaHook> ? 0 : ::spa::Component::kUpdateHook) |     \
            (std::is_same_v<decltype(&Self::lateUpdate), SpaHook> ? 0 : ::spa::Component::kLateHook));   \
    }                                                                                          \
    /* Which world pointer hooks it answers (read by the autoplay, which looks for tools). */ \
    std::uint8_t pointerHooks() const override {                                               \
        using SpaHook = void (::spa::Component::*)();                                          \
        if (typeid(*this) != typeid(Self)) return ::spa::Component::kAllPointerHooks;          \
        return static_cast<std::uint8_t>(                                                      \
            (std::is_same_v<decltype(&Self::onPointerPress), SpaHook> ? 0 : ::spa::Component::kPressHook) | \
            (std::is_same_v<decltype(&Self::onPointerDrag), SpaHook> ? 0 : ::spa::Component::kDragHook));   \
    }                                                                                          \
    /* Which trigger hooks it answers (the physics step skips the others).                */   \
    std::uint8_t triggerHooks() const override {                                               \
        using SpaTriggerHook = void (::spa::Component::*)(::spa::Collider&);                   \
        if (typeid(*this) != typeid(Self)) return ::spa::Component::kAllTriggerHooks;          \
        return static_cast<std::uint8_t>(                                                      \
            (std::is_same_v<decltype(&Self::onTriggerEnter), SpaTriggerHook> ? 0 : ::spa::Component::kEnterHook) | \
            (std::is_same_v<decltype(&Self::onTriggerStay), SpaTriggerHook> ? 0 : ::spa::Component::kStayHook) |   \
            (std::is_same_v<decltype(&Self::onTriggerExit), SpaTriggerHook> ? 0 : ::spa::Component::kExitHook));   \
    }                                                                                          \
                                                                                               \
private:

namespace detail {
// A class's own bind(ClassBuilder<Self>&), if it wrote one (a base's bind does not fit).
template <class T, class B> void callBind(B& b) {
    if constexpr (requires { T::bind(b); }) T::bind(b);
}
template <class T> void bindInto(ClassInfo& info) {
    ClassBuilder<T> builder(info);
    callBind<T>(builder);
}
template <class T> std::unique_ptr<Component> make() { return std::unique_ptr<Component>(new T()); }
using Factory = std::unique_ptr<Component> (*)();
template <class T> Factory factory() {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return &make<T>;
    else
        return nullptr;
}
// Out of line, so each class compiles to one call: name, base, factory (null for abstract
// classes) and the class's bind.
ClassInfo describeClass(const char* name, const ClassInfo* base, Factory create, void (*bind)(ClassInfo&));
template <class Base> const ClassInfo* baseInfo() {
    if constexpr (std::is_same_v<Base, Component>) return nullptr;
    else return &Base::staticClassInfo();
}
}  // namespace detail

// The component as a T when its class is T or derives from it, read from the class
// descriptions (a short pointer walk): what per-frame paths use instead of dynamic_cast.
template <class T> T* componentAs(Component* c) {
    if (!c) return nullptr;
    const ClassInfo* want = &T::staticClassInfo();
    for (const ClassInfo* i = &c->classInfo(); i; i = i->base)
        if (i == want) return static_cast<T*>(c);
    return nullptr;
}

}  // namespace spa
