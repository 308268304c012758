/*
 * Paints a pair of colours into two properties of a material, at once or as a timed blend. Awake
 * fetches the material and sets the first pair. ChangeColor records a target, and a non-zero time
 * starts a countdown that Update turns into a blend each frame.
 */
#include "car/BGColor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <string>

REGISTER_TYPE(BGColor);

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

// Lenient where Color::FromHex is strict: a missing or broken pair reads as 0.
float Pair(const std::string& s, size_t at) {
    return static_cast<float>(std::max(Color::HexPair(s, at), 0)) / 255.0f;
}

void RemoveAll(std::string& s, std::string_view what) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

} // namespace

void BGColor::Reflect(TypeBuilder<BGColor>& t) {
    t.Method("RandColor", &BGColor::RandColor);
}

void BGColor::Awake() {
    s_instance = this;
    if (auto* renderer = GetComponent<Renderer>()) {
        renderer->GetMaterial();
        _mat = renderer->SharedMaterial();
    }
    ChangeColor(kRed, kBlack, 0);
}

void BGColor::SetColor(const Color& c1, const Color& c2) {
    // Without a Renderer, Awake leaves _mat null: a fade still counts down but paints nothing.
    if (!_mat) return;
    _mat->SetColor("_Color0", c1);
    _mat->SetColor("_Color1", c2);
}

void BGColor::ChangeColor(const Color& c1, const Color& c2, float time) {
    _cNew1 = c1;
    _cNew2 = c2;
    if (time == 0) {
        // A countdown still running goes on, but now blends between equal colours, so nothing
        // visible changes.
        _c1 = c1;
        _c2 = c2;
        SetColor(c1, c2);
        return;
    }
    _timeUpdate = _lengthTime = time;
}

void BGColor::RandColor() {
    ChangeColor(GetC1(0), GetC2(0), 2.0f);
}

Color BGColor::GetC1(int) {
    return kRed;
}

Color BGColor::GetC2(int) {
    return kBlack;
}

void BGColor::Update() {
    if (_timeUpdate <= 0) return;
    const float k = _lengthTime == 0 ? 0.0f : std::clamp(_timeUpdate / _lengthTime, 0.0f, 1.0f);
    // With 0.5 s left of a 2 s fade k is 0.25, so 75% of the new colour shows.
    SetColor(Color::Lerp(_c1, _cNew1, 1 - k), Color::Lerp(_c2, _cNew2, 1 - k));
    _timeUpdate -= Time::DeltaTime();
    if (_timeUpdate <= 0) {
        _c1 = _cNew1;
        _c2 = _cNew2;
    }
}

Color BGColor::HexToColor(std::string_view hex) {
    std::string s(hex);
    RemoveAll(s, "0x");
    RemoveAll(s, "#");
    // Counted after the prefixes are gone: "#FF800040" leaves eight digits, and "40" gives an
    // alpha of 64/255, about 0.25.
    const float a = s.size() == 8 ? Pair(s, 6) : 1.0f;
    return Color(Pair(s, 0), Pair(s, 2), Pair(s, 4), a);
}
