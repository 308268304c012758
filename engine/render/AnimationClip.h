#pragma once

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Keyframes of local position, rotation (Euler degrees) and scale of an object and its
/// children, linear between keys (rotations turn the short way) and held past the ends.
/// Content: {"length": 0.5, "loop": false, "curves": [{"path": "", "property": "position",
/// "keys": [[0, 0, 0, 0], [0.5, 0, 1, 0]]}, ...]}: each key is [time, x, y, z]; "path" names a
/// descendant ("" is the animated object itself).
class AnimationClip {
public:
    enum class Property { Position, Rotation, Scale };
    struct Key {
        float time; ///< seconds
        Vec3 value;
        Quat rotation; ///< the value as a rotation, for rotation curves
    };
    struct Curve {
        std::string path;
        Property property = Property::Position;
        std::vector<Key> keys; ///< in time order, never empty
    };

    const std::string& Name() const { return m_name; }
    /// Seconds; at least the time of the last key.
    float Length() const { return m_length; }
    bool Loop() const { return m_loop; }
    const std::vector<Curve>& Curves() const { return m_curves; }

    /// The curve's value at a time (clamped to its keys).
    static Vec3 SampleVector(const Curve& curve, float time);
    static Quat SampleRotation(const Curve& curve, float time);

    static std::shared_ptr<const AnimationClip> FromJson(std::string_view name, const nlohmann::json& value,
                                                         std::string& error);
    /// A clip file under the content folder, loaded once.
    static std::shared_ptr<const AnimationClip> Load(std::string_view path, std::string& error);
    /// For clip fields: a content path or an inline clip.
    static std::shared_ptr<const AnimationClip> LoadAsset(const nlohmann::json& value, LoadContext& ctx,
                                                          std::string& error);
    static void ClearCache();

private:
    std::string m_name;
    float m_length = 0;
    bool m_loop = false;
    std::vector<Curve> m_curves;
};
