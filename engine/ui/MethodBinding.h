#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <string>
#include <string_view>

class SceneObject;

/// A method argument in content: true/false, a whole number, a number or a string; null for none.
template <> struct FieldTraits<MethodArg> {
    static bool Read(MethodArg& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e);
    static void Remap(MethodArg&, const RemapTable&) {}
    static nlohmann::json Write(const MethodArg& v);
};

/// A call set up in content: a method by name of a component by type name on an object of the
/// same file, like {"target": "UI", "component": "UIProc", "method": "onClickNext"}. An
/// "argument" is passed instead of the event's own value.
struct MethodBinding {
    Ref<SceneObject> target;
    std::string component; ///< registered type name; a derived type's component matches too
    std::string method;
    MethodArg argument;

    bool IsSet() const { return !method.empty(); }
    /// Calls the method with the fixed argument if there is one, else with `eventValue` (which a
    /// method without a parameter does not get). False
    /// with a log line naming `owner` when the target, the component or the method is missing.
    bool Invoke(std::string_view owner, const MethodArg& eventValue = {}) const;
    /// The component the call goes to, or null.
    Component* FindTarget() const;

    static void Reflect(TypeBuilder<MethodBinding>& t);
};
