#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/MaterialProperty.h"
#include "engine/render/Shader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Texture;

/// An instance of a shader with named properties: colours, floats and textures. Materials are
/// shared by reference: every renderer that holds the same material shows a change to it. A
/// material file under the content folder is loaded once, so all its users share one object;
/// identical inline descriptions share one object too (so their meshes draw in one batch) until
/// it is changed. A renderer changes its own look through Renderer::GetMaterial, which copies.
///
/// Content: "materials/red.json" (a file) or inline
/// {"shader": "Day", "color": [1, 0, 0], "texture": "textures/x.png",
///  "colors": {"_TintColor": "#FFFFFF80"}, "floats": {"_Fill": 0.5}, "textures": {"_MainTex": "..."}}.
class Material {
public:
    explicit Material(std::shared_ptr<const Shader> shader = nullptr);

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    /// Never null: a material without a shader draws with "Day".
    const std::shared_ptr<const Shader>& GetShader() const { return m_shader; }
    void SetShader(std::shared_ptr<const Shader> shader);

    /// A property the material has not set reads as the shader's default, else as clear black
    /// (colours), 0 (floats) or null (textures).
    Color GetColor(std::string_view name) const { return GetColor(MaterialProperty::Id(name)); }
    Color GetColor(int property) const;
    void SetColor(std::string_view name, const Color& value) { SetColor(MaterialProperty::Id(name), value); }
    void SetColor(int property, const Color& value);
    float GetFloat(std::string_view name) const { return GetFloat(MaterialProperty::Id(name)); }
    float GetFloat(int property) const;
    void SetFloat(std::string_view name, float value) { SetFloat(MaterialProperty::Id(name), value); }
    void SetFloat(int property, float value);
    const std::shared_ptr<const Texture>& GetTexture(std::string_view name) const {
        return GetTexture(MaterialProperty::Id(name));
    }
    const std::shared_ptr<const Texture>& GetTexture(int property) const;
    void SetTexture(std::string_view name, std::shared_ptr<const Texture> t) {
        SetTexture(MaterialProperty::Id(name), std::move(t));
    }
    void SetTexture(int property, std::shared_ptr<const Texture> texture);
    /// Set on this material, or read by its shader.
    bool HasProperty(std::string_view name) const;

    /// "_Color".
    Color MainColor() const { return GetColor(MaterialProperty::kColor); }
    void SetMainColor(const Color& c) { SetColor(MaterialProperty::kColor, c); }
    /// "_MainTex".
    const std::shared_ptr<const Texture>& MainTexture() const {
        return GetTexture(MaterialProperty::kMainTex);
    }
    void SetMainTexture(std::shared_ptr<const Texture> t) {
        SetTexture(MaterialProperty::kMainTex, std::move(t));
    }

    /// A separate copy with the same shader and property values.
    std::shared_ptr<Material> Clone() const;

    /// A material file under the content folder, loaded once and shared by path.
    static std::shared_ptr<Material> Load(std::string_view path, std::string& error);
    /// A material from its JSON description; `name` is used in messages.
    static std::shared_ptr<Material> FromJson(std::string_view name, const nlohmann::json& value,
                                              std::string& error);
    /// For material fields: a content path (shared), or an inline description: the material made
    /// for the same description before, while it lives unchanged, else a new one.
    static std::shared_ptr<Material> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                               std::string& error);
    /// Moves on every change of the shader or a property.
    uint64_t Revision() const { return m_revision; }

    /// Forgets every cached material file and description (tests; live users keep theirs).
    static void ClearCache();

private:
    template <class V> struct Prop {
        int id;
        V value;
    };
    std::string m_name;
    std::shared_ptr<const Shader> m_shader;
    std::vector<Prop<Color>> m_colors;
    std::vector<Prop<float>> m_floats;
    std::vector<Prop<std::shared_ptr<const Texture>>> m_textures;
    uint64_t m_revision = 0;
};

/// Material fields hold a mutable, shared material: game code changes colours on it.
template <> struct FieldTraits<std::shared_ptr<Material>> {
    static bool Read(std::shared_ptr<Material>& v, const nlohmann::json& j, LoadContext& ctx, FieldError& e) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        std::string err;
        auto m = Material::LoadAsset(j, ctx, err);
        if (!m) return e.AssetFault(j, err), false;
        v = std::move(m);
        return true;
    }
    static void Remap(std::shared_ptr<Material>&, const RemapTable&) {}
    static nlohmann::json Write(const std::shared_ptr<Material>& v) {
        return v ? nlohmann::json(v->Name()) : nlohmann::json();
    }
};
