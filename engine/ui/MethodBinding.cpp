/*
 * Lets content name a method to call, and converts its fixed argument to and from JSON. Invoke
 * resolves the object, component type and component by name on each call, logs the first of these
 * that is missing, then picks the argument and calls through reflection.
 */
#include "engine/ui/MethodBinding.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

bool FieldTraits<MethodArg>::Read(MethodArg& v, const nlohmann::json& j, LoadContext&, FieldError& e) {
    if (j.is_null())
        v = std::monostate{};
    else if (j.is_boolean())
        v = j.get<bool>();
    else if (j.is_number_integer()) {
        // Integers are handled before the general number case, which would accept them too and
        // turn them into floats. Reading wide first means 3000000000 is refused instead of
        // wrapped.
        auto n = j.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return e.message = "number out of the 32-bit range", false;
        v = static_cast<int>(n);
    } else if (j.is_number()) {
        float f = 0;
        if (!detail::ReadFloat(j, f, e)) return false;
        v = f;
    } else if (j.is_string())
        v = j.get<std::string>();
    else
        return e.message = "expected null, true/false, a number or a string", false;
    return true;
}

nlohmann::json FieldTraits<MethodArg>::Write(const MethodArg& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            // The empty alternative has no JSON conversion of its own, so it is written as null,
            // which Read turns back into empty.
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>)
                return nullptr;
            else
                return x;
        },
        v);
}

Component* MethodBinding::FindTarget() const {
    SceneObject* o = target.Get();
    const TypeInfo* type = TypeRegistry::Find(component);
    if (!o || !type) return nullptr;
    for (const auto& c : o->Components()) {
        // Destroyed components can still be in the list; the first live match in component order
        // wins.
        if (c->IsDestroyed() || !c->Type()) continue;
        if (c->Type()->IsA(*type)) return c.get();
    }
    return nullptr;
}

bool MethodBinding::Invoke(std::string_view owner, const MethodArg& eventValue) const {
    // An unset binding is a normal state, so it returns false without logging.
    if (!IsSet()) return false;
    SceneObject* o = target.Get();
    if (!o) {
        Log::Write(std::string(owner) + ": the object for " + component + "." + method +
                   " is gone or was never set");
        return false;
    }
    if (!TypeRegistry::Find(component)) {
        Log::Write(std::string(owner) + ": unknown component type '" + component + "'");
        return false;
    }
    Component* c = FindTarget();
    if (!c) {
        Log::Write(std::string(owner) + ": '" + o->Name() + "' has no " + component);
        return false;
    }
    // Empty means "no fixed argument", so content cannot force an empty value over the event's.
    if (!std::holds_alternative<std::monostate>(argument)) return c->Type()->Call(*c, method, argument);
    // A method without a parameter may listen to an event that has a value: it is not passed.
    const MethodInfo* m = c->Type()->FindMethod(method);
    // An unknown method leaves m null; the value is then passed on and Call decides the result.
    const bool dropValue = m && m->arg == ArgKind::None;
    return c->Type()->Call(*c, method, dropValue ? MethodArg{} : eventValue);
}

void MethodBinding::Reflect(TypeBuilder<MethodBinding>& t) {
    t.Field("target", &MethodBinding::target)
        .Field("component", &MethodBinding::component)
        .Field("method", &MethodBinding::method)
        .Field("argument", &MethodBinding::argument);
}

REGISTER_TYPE(MethodBinding);
