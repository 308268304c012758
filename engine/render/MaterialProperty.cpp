/*
 * Hands out small integer ids for property names from one table that lasts for the whole run: a
 * vector turns an id into its name and a map turns a name into its id.
 */
#include "engine/render/MaterialProperty.h"

#include <map>
#include <vector>

namespace {
struct Names {
    // A name's position is its id, so the order has to match the constants in the header: "_Fill"
    // is fourth and kFill is 3.
    std::vector<std::string> byId{"_Color", "_TintColor", "_MainTex", "_Fill",          "_MinY",
                                  "_MaxY",  "_Color0",    "_Color1",  "_EmissionColor", "_EmptyColor"};
    std::map<std::string, int, std::less<>> byName;
    Names() {
        for (size_t i = 0; i < byId.size(); ++i)
            byName.emplace(byId[i], static_cast<int>(i));
    }
};
Names& Table() {
    static auto* names = new Names;
    return *names;
}
} // namespace

int MaterialProperty::Id(std::string_view name) {
    Names& t = Table();
    if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
    int id = static_cast<int>(t.byId.size());
    t.byId.emplace_back(name);
    t.byName.emplace(std::string(name), id);
    return id;
}

const std::string& MaterialProperty::Name(int id) {
    static const std::string unknown = "<unknown>";
    Names& t = Table();
    return id >= 0 && static_cast<size_t>(id) < t.byId.size() ? t.byId[static_cast<size_t>(id)] : unknown;
}
