#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The remote-settings keys the game reads, each with one type, the range its values must lie in
/// and its default. Remote values are outside input: a whole number outside its key's range is
/// clamped to the nearer end, and a value of another type is ignored for the default, each with
/// one log line naming the key and the value. Main thread.
class RemoteKeys {
public:
    enum class Type { Int, Bool, String };
    struct Key {
        std::string_view name;
        Type type = Type::Int;
        int min = 0; ///< ints: the accepted range, both ends included
        int max = 0;
        /// Ints and bools (0 or 1); none where the reader gives it (a slot's price in the scene,
        /// the build's social page, another key).
        std::optional<int> defaultValue;
        bool numbered = false; ///< `name` is a prefix followed by a number ("item_price_" + slot)
    };

    static std::span<const Key> All();
    /// The declaration of a key (by its prefix for numbered ones); null for an undeclared key.
    static const Key* Find(std::string_view name);

    /// A declared key reads its own default whatever the reader passes; an undeclared one is read
    /// as it is.
    static int ReadInt(std::string_view name, int defaultValue);
    static bool ReadBool(std::string_view name, bool defaultValue);
    static std::string ReadString(std::string_view name, std::string_view defaultValue);

    /// The rejected values already said; each is said again after this (a new progress store).
    static void ForgetReports();
};
