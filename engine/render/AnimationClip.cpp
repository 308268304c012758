/*
 * Turns clip JSON into read-only keyframe curves and samples them at a given time. Load looks in a
 * cache shared by the whole process before it reads a file and hands it to FromJson; LoadAsset
 * picks Load for a path and FromJson for an inline object. FromJson takes each curve through
 * ReadCurve, whose ReadKeys refuses an empty or unordered key list. The samplers depend on that,
 * as Locate reads the first and last key unchecked.
 */
#include "engine/render/AnimationClip.h"

#include "engine/data/Content.h"

#include <algorithm>
#include <map>

namespace {
// Allocated on first use and never freed, so code that runs while the program exits can still
// reach the map. std::less<> lets find take a string_view without building a string.
std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& Cache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>;
    return *cache;
}

/// The key before `time` and the blend towards the next one.
void Locate(const std::vector<AnimationClip::Key>& keys, float time, size_t& lo, float& f) {
    // Right as it stands for a time at or before the first key. At both ends f stays 0, which
    // tells the samplers to read key lo alone.
    lo = 0;
    f = 0;
    if (time <= keys.front().time) return;
    if (time >= keys.back().time) {
        lo = keys.size() - 1;
        return;
    }
    // Stops at the last key strictly before time, so f ends above 0 and at most 1. With keys at 0,
    // 1, 1 and 2, time 1 gives lo 0 and f 1, the first key at 1, while time 1.5 gives lo 2 and f
    // 0.5: two keys at one time make a jump.
    while (lo + 1 < keys.size() && keys[lo + 1].time < time)
        ++lo;
    float span = keys[lo + 1].time - keys[lo].time;
    f = span > 0 ? (time - keys[lo].time) / span : 1;
}

/// Where content is wrong and how.
struct Fault {
    std::string where, what;
};

const char* const kPropertyExpected = "expected \"position\", \"rotation\" or \"scale\"";

bool ReadProperty(const nlohmann::json& cj, const std::string& at, AnimationClip::Property& property,
                  Fault& fault) {
    if (!cj.contains("property") || !cj["property"].is_string())
        return fault = {at + "/property", kPropertyExpected}, false;
    const std::string& prop = cj["property"].get_ref<const std::string&>();
    if (prop == "position") {
        property = AnimationClip::Property::Position;
    } else if (prop == "rotation") {
        property = AnimationClip::Property::Rotation;
    } else if (prop == "scale") {
        property = AnimationClip::Property::Scale;
    } else {
        return fault = {at + "/property", kPropertyExpected}, false;
    }
    return true;
}

/// The curve's [time, x, y, z] keys, never none, in time order.
bool ReadKeys(const nlohmann::json& cj, const std::string& at, std::vector<AnimationClip::Key>& out,
              Fault& fault) {
    if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
        return fault = {at + "/keys", "expected an array of [time, x, y, z] keys"}, false;
    const auto& keys = cj["keys"];
    for (size_t k = 0; k < keys.size(); ++k) {
        auto keyAt = [&] { return at + "/keys/" + std::to_string(k); }; // only for a fault
        float vals[4];
        FieldError ke;
        if (!detail::ReadVecN(keys[k], vals, 4, ke))
            return fault = {keyAt() + ke.pointer, "expected [time, x, y, z]"}, false;
        if (vals[0] < 0) return fault = {keyAt(), "a key's time may not be negative"}, false;
        // The rotation is worked out whatever the curve's property, so sampling never has to
        // convert angles.
        AnimationClip::Key key{
            vals[0], {vals[1], vals[2], vals[3]}, Math::Euler(Vec3(vals[1], vals[2], vals[3]))};
        if (!out.empty() && key.time < out.back().time)
            return fault = {keyAt(), "keys must be in time order"}, false;
        out.push_back(key);
    }
    return true;
}

bool ReadCurve(const nlohmann::json& cj, const std::string& at, AnimationClip::Curve& curve, Fault& fault) {
    if (!cj.is_object()) return fault = {at, "expected {\"path\", \"property\", \"keys\"}"}, false;
    if (cj.contains("path")) {
        if (!cj["path"].is_string()) return fault = {at + "/path", "expected a path of child names"}, false;
        curve.path = cj["path"].get<std::string>();
    }
    // A missing path stays empty and means the animated object itself. The && stops at the first
    // failure, so its fault is the one reported.
    return ReadProperty(cj, at, curve.property, fault) && ReadKeys(cj, at, curve.keys, fault);
}
} // namespace

Vec3 AnimationClip::SampleVector(const Curve& curve, float time) {
    size_t i;
    float f;
    Locate(curve.keys, time, i, f);
    // Must come before the read of key i + 1, which does not exist when i is the last key.
    if (f <= 0) return curve.keys[i].value;
    return Math::LerpUnclamped(curve.keys[i].value, curve.keys[i + 1].value, f);
}

Quat AnimationClip::SampleRotation(const Curve& curve, float time) {
    size_t i;
    float f;
    Locate(curve.keys, time, i, f);
    if (f <= 0) return curve.keys[i].rotation;
    return Math::Slerp(curve.keys[i].rotation, curve.keys[i + 1].rotation, f);
}

std::shared_ptr<const AnimationClip>
AnimationClip::FromJson(std::string_view name, const nlohmann::json& value, std::string& error) {
    // A fault in a named clip reads "name:/length: ..."; an inline clip has no name, so its text
    // starts at "/length".
    auto fail = [&](const std::string& where, const std::string& what) {
        error = name.empty() ? (where.empty() ? what : where + ": " + what)
                             : std::string(name) + (where.empty() ? "" : ":" + where) + ": " + what;
        return nullptr;
    };
    if (!value.is_object()) return fail("", "expected an animation clip object");
    auto clip = std::make_shared<AnimationClip>();
    clip->m_name = std::string(name);
    FieldError e;
    for (auto& [key, v] : value.items()) {
        if (key == "length") {
            if (!detail::ReadFloat(v, clip->m_length, e) || clip->m_length < 0)
                return fail("/length",
                            e.message.empty() ? "expected a length of 0 or more seconds" : e.message);
        } else if (key == "loop") {
            if (!v.is_boolean()) return fail("/loop", "expected true or false");
            clip->m_loop = v.get<bool>();
        } else if (key != "curves" && key != "name") {
            return fail("/" + key, "unknown key of an animation clip (length, loop, curves)");
        }
    }
    // Read after the loop, so the stated length is already known wherever it stands in the object.
    if (value.contains("curves")) {
        const auto& curves = value["curves"];
        if (!curves.is_array()) return fail("/curves", "expected an array");
        for (size_t c = 0; c < curves.size(); ++c) {
            Curve curve;
            Fault fault;
            if (!ReadCurve(curves[c], "/curves/" + std::to_string(c), curve, fault))
                return fail(fault.where, fault.what);
            // A stated length of 0.5 with a last key at 0.8 becomes 0.8; a longer stated length
            // stays.
            clip->m_length = std::max(clip->m_length, curve.keys.back().time);
            clip->m_curves.push_back(std::move(curve));
        }
    }
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view path, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    nlohmann::json j;
    if (!Content::ReadJson(path, j, error)) return nullptr;
    auto clip = FromJson(path, j, error);
    // Only a good clip is kept, so a path that failed is read again at the next call.
    if (clip) cache.emplace(std::string(path), clip);
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::LoadAsset(const nlohmann::json& value, LoadContext&,
                                                              std::string& error) {
    if (value.is_string()) return Load(value.get<std::string>(), error);
    if (value.is_object()) return FromJson("", value, error);
    error = "expected an animation clip file path or a clip object";
    return nullptr;
}

// Drops the cache's own references only: clips still held elsewhere live on, and the next Load of
// their path builds a separate one.
void AnimationClip::ClearCache() {
    Cache().clear();
}
