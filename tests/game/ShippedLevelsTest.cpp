#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

json ReadContent(const std::string& path) {
    return json::parse(std::ifstream(std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/" + path));
}

std::vector<std::string> LevelFiles() {
    std::vector<std::string> files;
    const json scene = ReadContent("scenes/game.json");
    for (auto& o : scene["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "AssetContainer")
                for (auto& path : c["m_levels"])
                    files.push_back(path.get<std::string>());
    return files;
}

/// What a level is made of: the actor templates it copies (by name), its buildings, holes and ramps
/// (written out or copied), its route modes.
void CollectKinds(const json& node, std::set<std::string>& kinds) {
    if (node.contains("prefab")) {
        std::string path = node["prefab"].get<std::string>();
        const std::string dir = "prefabs/actors/";
        if (path.starts_with(dir)) kinds.insert(path.substr(dir.size(), path.size() - dir.size() - 5));
    }
    const std::string tag = node.value("tag", std::string());
    if (tag == "Building") kinds.insert("building");
    if (tag == "Hole") kinds.insert("hole");
    if (tag == "Tramplin") kinds.insert("ramp");
    for (auto& c : node.value("components", json::array()))
        if (c["type"] == "MoveBetweenPoints")
            kinds.insert("route " + c.value("LoopMode", std::string("None")));
    for (auto& child : node.value("children", json::array()))
        CollectKinds(child, kinds);
}

// The game's level set: thirty levels or more, a third of them or more by night, and every kind of
// obstacle and actor in more than one level.
TEST(ShippedLevels, ThirtyAThirdByNightAndEveryKindInSeveral) {
    const std::vector<std::string> files = LevelFiles();
    EXPECT_GE(files.size(), 30u);
    int night = 0;
    std::map<std::string, int> levelsWith;
    for (const std::string& file : files) {
        const json level = ReadContent(file);
        if (level["components"][0].value("m_isNight", false)) ++night;
        std::set<std::string> kinds;
        CollectKinds(level, kinds);
        for (const std::string& k : kinds)
            ++levelsWith[k];
    }
    EXPECT_GE(night * 3, static_cast<int>(files.size()));
    const char* const kinds[] = {"building",     "hole",         "ramp",
                                 "barrel",       "cone",         "bin",
                                 "barrier",      "car_parked",   "police",
                                 "coin",         "start_zone",   "swing_boom",
                                 "kiosk",        "street_light", "spinner",
                                 "blink_sign",   "turning_sign", "route PingPong",
                                 "route Circle", "route Repeat", "route PingPongByStep"};
    for (const char* k : kinds)
        EXPECT_GE(levelsWith[k], 2) << k;
}

} // namespace
