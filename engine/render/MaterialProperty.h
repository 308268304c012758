#pragma once

#include <string>
#include <string_view>

/// Shader property names as small integers, so that drawing never compares strings. The names
/// the built-in shaders read have fixed ids; any other name gets the next free id on first use.
class MaterialProperty {
public:
    static constexpr int kColor = 0;         ///< "_Color", the main colour
    static constexpr int kTintColor = 1;     ///< "_TintColor"
    static constexpr int kMainTex = 2;       ///< "_MainTex", the main texture
    static constexpr int kFill = 3;          ///< "_Fill"
    static constexpr int kMinY = 4;          ///< "_MinY"
    static constexpr int kMaxY = 5;          ///< "_MaxY"
    static constexpr int kColor0 = 6;        ///< "_Color0"
    static constexpr int kColor1 = 7;        ///< "_Color1"
    static constexpr int kEmissionColor = 8; ///< "_EmissionColor"
    static constexpr int kEmptyColor = 9;    ///< "_EmptyColor", the fill shader's silhouette

    static int Id(std::string_view name);
    static const std::string& Name(int id);
};
