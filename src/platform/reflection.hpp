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

struct FieldInfo {
    std::string name;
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

class Registry {
public:
    static Registry& instance();
    void add(const ClassInfo& info);
    const ClassInfo* find(std::string_view name) const;
    std::vector<const ClassInfo*> all() const;
    template <class T> void add() { add(T::staticClassInfo()); }

private:
    std::map<std::string, const ClassInfo*, std::less<>> classes_;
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

// By name only: a class may hold references to its own kind (or two classes to each other),
// and asking for the full description while it is being built would recurse.
template <class T> std::string classNameOf() { return T::staticClassName(); }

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

}  // namespace detail

template <class Self> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class T> ClassBuilder& field(std::string name, T Self::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = detail::kindOf<T>();
        if constexpr (detail::kindOf<T>() == FieldKind::List) {
            using E = typename detail::IsVector<T>::Elem;
            f.elementKind = detail::kindOf<E>();
            if constexpr (detail::kindOf<E>() == FieldKind::ComponentRef)
                f.refClass = detail::classNameOf<typename detail::IsRef<E>::Target>();
        } else if constexpr (detail::kindOf<T>() == FieldKind::ComponentRef) {
            f.refClass = detail::classNameOf<typename detail::IsRef<T>::Target>();
        }
        add(std::move(f), member);
        return *this;
    }
    template <class T>
    ClassBuilder& field(std::string name, T Self::*member, std::vector<std::pair<std::string, int>> enumNames) {
        FieldInfo f;
        f.name = std::move(name);
        f.kind = detail::kindOf<T>();
        if constexpr (detail::kindOf<T>() == FieldKind::List) f.elementKind = FieldKind::Enum;
        f.enumValues = std::move(enumNames);
        add(std::move(f), member);
        return *this;
    }
    template <class Fn> ClassBuilder& op(std::string name, Fn fn) {
        OperationInfo o;
        o.name = std::move(name);
        o.arg = detail::OpTraits<Fn>::kind;
        if constexpr (detail::OpTraits<Fn>::kind == ArgKind::None) {
            o.call = [fn](Component& c, const Json&) { (static_cast<Self&>(c).*fn)(); };
        } else {
            using A = typename detail::OpTraits<Fn>::Arg;
            o.call = [fn](Component& c, const Json& j) { (static_cast<Self&>(c).*fn)(j.get<A>()); };
        }
        info_.operations.push_back(std::move(o));
        return *this;
    }

private:
    template <class T> void add(FieldInfo f, T Self::*member) {
        // The closures keep their own copy of the type details: the ClassInfo being built
        // is moved into its static home afterwards.
        auto meta = std::make_shared<const detail::FieldMeta>(detail::FieldMeta{f.refClass, f.enumValues});
        f.get = [member, meta](const Component& c) {
            return detail::getValue(static_cast<const Self&>(c).*member, *meta);
        };
        f.set = [member, meta](Component& c, const Json& j, const RefResolver& r) {
            return detail::setValue(static_cast<Self&>(c).*member, j, r, *meta);
        };
        info_.fields.push_back(std::move(f));
    }
    ClassInfo& info_;
};

// Declares the reflection members of a component class. `bind` is optional: a class with
// nothing to describe may leave it out and inherits its base's (empty) one.
#define SPA_COMPONENT(Self, Base)                                                              \
public:                                                                                        \
    using Super = Base;                                                                        \
    static const char* staticClassName() { return #Self; }                                     \
    static const ::spa::ClassInfo& staticClassInfo() {                                         \
        static const ::spa::ClassInfo info = [] {                                              \
            ::spa::ClassInfo i;                                                                \
            i.name = #Self;                                                                    \
            i.base = ::spa::detail::baseInfo<Base>();                                          \
            i.create = ::spa::detail::factory<Self>();                                         \
            ::spa::ClassBuilder<Self> b(i);                                                    \
            ::spa::detail::callBind<Self>(b);                                                  \
            return i;                                                                          \
        }();                                                                                   \
        return info;                                                                           \
    }                                                                                          \
    const ::spa::ClassInfo& classInfo() const override { return staticClassInfo(); }           \
                                                                                               \
private:

namespace detail {
// A class's own bind(ClassBuilder<Self>&), if it wrote one (a base's bind does not fit).
template <class T, class B> void callBind(B& b) {
    if constexpr (requires { T::bind(b); }) T::bind(b);
}
template <class T> std::function<std::unique_ptr<Component>()> factory() {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return [] { return std::unique_ptr<Component>(new T()); };
    else
        return {};
}
template <class Base> const ClassInfo* baseInfo() {
    if constexpr (std::is_same_v<Base, Component>) return nullptr;
    else return &Base::staticClassInfo();
}
}  // namespace detail

}  // namespace spa
