#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Tuning values from a settings document: a flat JSON object of keys to numbers, booleans and
/// strings, fetched from an http(s) URL (through the platform's HttpClient, never blocking the
/// game) or read from a local file. The last good document is cached in the data folder and read
/// from start-up on (a read before `Start` reads the cache too); a document that fails validation
/// changes nothing. Reads, listeners and their events are main-thread only.
class RemoteSettings {
public:
    /// `fromServer`: a valid document arrived, or the server answered 304 for the cached one.
    /// `settingsChanged`: the values differ from before. `responseCode`: the HTTP status (200 for
    /// a local file that was read), also when the document in it was rejected (then `fromServer`
    /// is false); 0 when no complete answer came (network failure, timeout, refused redirect).
    using CompletedListener = std::function<void(bool fromServer, bool settingsChanged, int responseCode)>;

    /// Loads the cache and fetches from `source` (an `http://` or `https://` URL, or a file path;
    /// empty: the cache alone). A service already running is stopped first.
    static void Start(std::string_view source);
    /// An `http://` or `https://` address (any case), fetched over the network by `Start`.
    static bool IsWebAddress(std::string_view source);
    /// Fetches again. Every fetch ends in exactly one completed event, posted to the main thread.
    static void Fetch();
    /// With a local file as the source: true once its first read has its answer on the way to the
    /// main thread (a file is read when fetched, so at once after Start). False for other sources.
    static bool WaitForLocalAnswer(std::chrono::milliseconds limit);
    /// Abandons a transfer under way; events not yet delivered are dropped and the values are read
    /// again from the cache on their next use. Listeners stay.
    static void Shutdown();
    /// Limit for one whole fetch (connecting included); default 10 s. Applies to later fetches.
    static void SetTimeout(std::chrono::milliseconds timeout);

    /// A number that is a whole value within 32 bits reads as an int.
    static int GetInt(std::string_view key, int defaultValue);
    /// Any number within the range of a float reads as a float.
    static float GetFloat(std::string_view key, float defaultValue);
    /// JSON booleans and the strings "true" and "false" (any case) read as a bool.
    static bool GetBool(std::string_view key, bool defaultValue);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static bool HasKey(std::string_view key);
    /// The same reads without a default: nothing when the key is absent or holds another type.
    static std::optional<int> FindInt(std::string_view key);
    static std::optional<bool> FindBool(std::string_view key);
    static std::optional<std::string> FindString(std::string_view key);
    /// Any number, whole or not and however large, as a double; nothing for another type.
    static std::optional<double> FindNumber(std::string_view key);
    /// The key's value as JSON text, for messages; empty when absent.
    static std::string ValueText(std::string_view key);

    /// Checks a settings document as a fetch does (a flat object of scalars within the size
    /// limit); false with the reason. Changes nothing.
    static bool ValidateDocument(std::string_view text, std::string& error);

    /// Returns an id for RemoveCompletedListener. Every fetch of the running service reaches every
    /// listener exactly once: one added after some fetches completed hears those on the main
    /// thread's next drain, in their order, before any later one.
    static int AddCompletedListener(CompletedListener listener);
    static void RemoveCompletedListener(int id);

    /// Largest document accepted, in bytes; a longer answer is rejected.
    static constexpr size_t kMaxDocumentBytes = 1 << 20;
};
