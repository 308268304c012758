/*
 * Builds the fixed set of shaders and finds them by name or by kind. Find, Get and LoadAsset all
 * draw on one table, so every material naming a shader shares the same immutable object. Each
 * shader carries the values to read for properties that a material leaves unset.
 */
#include "engine/render/Shader.h"

#include "engine/render/Material.h"

#include <array>

Shader::Shader(std::string name, ShaderKind kind, std::vector<DefaultColor> colors,
               std::vector<DefaultFloat> floats)
    : m_name(std::move(name)), m_kind(kind), m_colors(std::move(colors)), m_floats(std::move(floats)) {}

// The pointer leads into this shader's own list, so it is valid only while the shader lives. Null
// means the shader does not list the property.
const Color* Shader::DefaultColorOf(int property) const {
    for (const DefaultColor& c : m_colors) {
        if (c.property == property) return &c.value;
    }
    return nullptr;
}

const float* Shader::DefaultFloatOf(int property) const {
    for (const DefaultFloat& f : m_floats) {
        if (f.property == property) return &f.value;
    }
    return nullptr;
}

namespace {
const std::array<std::shared_ptr<const Shader>, 5>& BuiltIn() {
    // Built on first use and kept for the life of the program. Get indexes this array by the enum
    // value, so each slot must match its kind's position in ShaderKind; a new kind also needs a
    // larger array.
    static const auto shaders = [] {
        using P = MaterialProperty;
        const Color white = Color::White();
        std::array<std::shared_ptr<const Shader>, 5> s;
        s[0] = std::make_shared<Shader>("Day", ShaderKind::Day,
                                        std::vector<Shader::DefaultColor>{{P::kColor, white}},
                                        std::vector<Shader::DefaultFloat>{});
        s[1] = std::make_shared<Shader>(
            "Night", ShaderKind::Night,
            std::vector<Shader::DefaultColor>{{P::kColor, white}, {P::kEmissionColor, Color::Black()}},
            std::vector<Shader::DefaultFloat>{});
        // With these defaults the fill height is 0 + 1 * (1 - 0) = 1, the top of the range.
        s[2] = std::make_shared<Shader>(
            "Fill", ShaderKind::Fill,
            std::vector<Shader::DefaultColor>{{P::kColor, white},
                                              {P::kEmptyColor, Color(0.86f, 0.88f, 0.92f, 1)}},
            std::vector<Shader::DefaultFloat>{{P::kFill, 1}, {P::kMinY, 0}, {P::kMaxY, 1}});
        s[3] = std::make_shared<Shader>(
            "Backdrop", ShaderKind::Backdrop,
            std::vector<Shader::DefaultColor>{{P::kColor0, Color::Black()}, {P::kColor1, white}},
            std::vector<Shader::DefaultFloat>{});
        s[4] = std::make_shared<Shader>(
            "Tint", ShaderKind::Tint,
            std::vector<Shader::DefaultColor>{{P::kColor, white}, {P::kTintColor, white}},
            std::vector<Shader::DefaultFloat>{});
        return s;
    }();
    return shaders;
}
} // namespace

std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    // The match is exact and case-sensitive, so "day" finds nothing.
    for (const auto& s : BuiltIn()) {
        if (s->Name() == name) return s;
    }
    return nullptr;
}

std::shared_ptr<const Shader> Shader::Get(ShaderKind kind) {
    return BuiltIn()[static_cast<size_t>(kind)];
}

std::shared_ptr<const Shader> Shader::LoadAsset(const nlohmann::json& value, LoadContext&,
                                                std::string& error) {
    if (!value.is_string()) {
        error = "expected a shader name (Day, Night, Fill, Backdrop or Tint)";
        return nullptr;
    }
    // Find reports no message itself, so the error is set here.
    auto shader = Find(value.get<std::string>());
    if (!shader)
        error = "unknown shader '" + value.get<std::string>() + "' (Day, Night, Fill, Backdrop or Tint)";
    return shader;
}
