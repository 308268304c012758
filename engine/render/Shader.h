#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The built-in ways of drawing a surface; the GL backend holds one program per kind.
enum class ShaderKind {
    Day,      ///< lit by the ambient colour and the directional light, with fog
    Night,    ///< like Day but dimmed; "_EmissionColor" is added unlit, so lamps stay bright
    Fill,     ///< solid below the height MinY + Fill * (MaxY - MinY), a pale silhouette above
    Backdrop, ///< unlit vertical gradient from "_Color0" (bottom) to "_Color1" (top)
    Tint,     ///< unlit "_Color" * "_TintColor" * texture, alpha blended (signs, lights, sprites)
};

/// A named shader that materials refer to: "Day", "Night", "Fill", "Backdrop" or "Tint".
/// Shaders are built in and shared; content names them.
class Shader {
public:
    struct DefaultColor {
        int property;
        Color value;
    };
    struct DefaultFloat {
        int property;
        float value;
    };

    const std::string& Name() const { return m_name; }
    ShaderKind Kind() const { return m_kind; }
    /// Drawn after the opaque surfaces, back to front, blended and without depth writes.
    bool IsTransparent() const { return m_kind == ShaderKind::Tint; }
    /// What a material of this shader reads for a property it has not set; nothing when the
    /// shader does not use the property.
    const Color* DefaultColorOf(int property) const;
    const float* DefaultFloatOf(int property) const;

    /// The shader of that name, or null.
    static std::shared_ptr<const Shader> Find(std::string_view name);
    static std::shared_ptr<const Shader> Get(ShaderKind kind);
    /// For shader fields: the value is the shader's name.
    static std::shared_ptr<const Shader> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                   std::string& error);

    Shader(std::string name, ShaderKind kind, std::vector<DefaultColor> colors,
           std::vector<DefaultFloat> floats);

private:
    std::string m_name;
    ShaderKind m_kind;
    std::vector<DefaultColor> m_colors;
    std::vector<DefaultFloat> m_floats;
};
