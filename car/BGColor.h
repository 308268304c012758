#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"

#include <memory>
#include <string_view>

/// Paints the two-colour backdrop ("_Color0" and "_Color1" of its material) and fades it between
/// colour pairs.
class BGColor : public Component {
public:
    static BGColor* Instance() { return s_instance.Get(); }

    std::shared_ptr<Material> _mat;
    Color _c1, _c2;        ///< shown at the start of the current fade
    Color _cNew1, _cNew2;  ///< faded to
    float _timeUpdate = 0; ///< seconds left in the current fade
    float _lengthTime = 0; ///< seconds

    void SetColor(const Color& c1, const Color& c2);
    /// A time of exactly 0 shows the colours at once.
    void ChangeColor(const Color& c1, const Color& c2, float time);
    void RandColor();
    static Color GetC1(int id);
    static Color GetC2(int id);
    /// "#RRGGBB", "RRGGBBAA", "0xRRGGBB"...; alpha is 1 unless eight digits are given. A pair
    /// that is missing or not hexadecimal reads as 0.
    static Color HexToColor(std::string_view hex);
    void Init() {}

    void Awake() override;
    void Update() override;
    static void Reflect(TypeBuilder<BGColor>& t);

private:
    static inline Ref<BGColor> s_instance;
};
