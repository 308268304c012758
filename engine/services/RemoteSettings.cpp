/*
 * Turns a flat JSON document from a web address or a local file into typed key lookups, and keeps
 * the last good document on disk for the next run. Start picks the kind of source, loads the
 * cached values and fetches; web answers go through ReadAnswer and files through ReadFileSource,
 * and both end in Deliver, which replaces the values before it tells the listeners. All of this
 * shares one ServiceState without a lock, so calls belong on the main thread. Start and Shutdown
 * raise a generation number that pending callbacks carry, and a callback with an older number is
 * dropped.
 */
#include "engine/services/RemoteSettings.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/FileReader.h"
#include "engine/platform/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
using Value = std::variant<int64_t, double, bool, std::string>;
using Document = std::map<std::string, Value, std::less<>>;

constexpr const char* kCacheFileName = "remote_settings.json";
// A longer tag is replaced by an empty one, which costs a full download next time but not the
// document.
constexpr size_t kMaxETagBytes = 512;

/// Builds a document from the parser's events and stops at the first thing that is not a flat
/// object of scalars, so nothing deep or odd is ever built.
class FlatObjectReader {
public:
    // The document must outlive the reader. After a failed parse it still holds the pairs read so
    // far, so the caller has to throw it away.
    explicit FlatObjectReader(Document& out) : m_out(out) {}
    const std::string& Error() const { return m_error; }

    // Depth 1 means a member's value, as in {"a": null}; at depth 0 the null is the whole
    // document.
    bool null() {
        return m_depth == 1 ? Fail("\"" + m_key + "\" is null") : Fail("the document is not an object");
    }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(static_cast<int64_t>(v)); }
    // The parser reports non-negative integers here. Those that fit become int64, so 5 and -5 are
    // stored as the same type; anything above 9223372036854775807 becomes a double and may lose
    // its low digits.
    bool number_unsigned(json::number_unsigned_t v) {
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Put(static_cast<int64_t>(v));
        return Put(static_cast<double>(v));
    }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(static_cast<double>(v)); }
    bool string(json::string_t& v) { return Put(std::move(v)); }
    bool binary(json::binary_t&) { return Fail("binary value"); }
    bool start_object(size_t) {
        // The outermost object finds depth 0 and raises it to 1; an object inside it finds 1 and
        // ends the parse.
        if (m_depth++ == 0) return true;
        return Fail("\"" + m_key + "\" holds an object");
    }
    bool key(json::string_t& k) {
        // Values are scalars, so the previous pair is already stored when the next key arrives.
        // {"a": 1, "a": 2} is therefore refused instead of one value silently winning.
        if (m_out.find(k) != m_out.end()) return Fail("key \"" + k + "\" appears twice");
        m_key = std::move(k);
        return true;
    }
    bool end_object() {
        --m_depth;
        return true;
    }
    bool start_array(size_t) {
        return Fail(m_depth == 0 ? std::string("the document is an array, not an object")
                                 : "\"" + m_key + "\" holds an array");
    }
    // start_array refuses every array, so the parse has stopped before an end could be reported.
    bool end_array() { return false; }
    bool parse_error(size_t, const std::string&, const json::exception& ex) {
        // A reason already set by Fail is kept, since it names the offending key.
        if (m_error.empty()) m_error = ex.what();
        return false;
    }

private:
    // The false it returns is what tells the parser to stop, so handlers return its result
    // directly.
    bool Fail(std::string error) {
        m_error = std::move(error);
        return false;
    }
    bool Put(Value v) {
        // Catches a bare scalar as the whole text, such as 42, which arrives at depth 0.
        if (m_depth != 1) return Fail("the document is not an object");
        m_out.emplace(std::move(m_key), std::move(v));
        m_key.clear();
        return true;
    }

    Document& m_out;
    std::string m_error;
    std::string m_key;
    int m_depth = 0;
};

// Gives a document only when the whole text passes; pairs collected before a fault are dropped
// with the local map. An empty object passes and yields no values.
std::optional<Document> ParseDocument(std::string_view text, std::string& error) {
    Document doc;
    FlatObjectReader reader(doc);
    bool ok = false;
    try {
        // The last argument makes the parser strict: anything but whitespace after the closing
        // brace is an error.
        ok = json::sax_parse(text, &reader, json::input_format_t::json, true);
    } catch (const json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!ok) {
        error = reader.Error().empty() ? "not valid JSON" : reader.Error();
        return std::nullopt;
    }
    return doc;
}

// Accepts printable ASCII alone, because the tag goes back to the server inside a header line that
// a line break would split. An empty tag passes and means there is none.
bool ValidETag(std::string_view etag) {
    return etag.size() <= kMaxETagBytes &&
           std::all_of(etag.begin(), etag.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test must come first: std::equal is given no end for the text and would read past
    // a shorter one.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The casts are needed because tolower is undefined for negative char values other
               // than EOF.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

struct CachedDocument {
    Document values;
    std::string source;
    std::string etag;
};

/// The cached document in the data folder; nothing when there is none, or (with `error` naming the
/// file and the fault) when what is there is not one: a link, a pipe, too large, not a cache.
std::optional<CachedDocument> LoadCache(const fs::path& file, std::string& error) {
    // The body is stored as a JSON string, where a quote, a backslash or a newline takes two
    // bytes. Twice the limit plus 4096, 2101248 bytes, leaves room for a full-size body and the
    // wrapper around it.
    auto text = DataDir::ReadOwnFile(file.parent_path(), file.filename(),
                                     2 * RemoteSettings::kMaxDocumentBytes + 4096, error);
    if (!text) return std::nullopt;
    auto fail = [&](const std::string& why) {
        error = file.string() + ": " + why;
        return std::nullopt;
    };
    json wrapper;
    try {
        // With exceptions turned off a syntax error gives a discarded value, which the object test
        // below refuses along with arrays and scalars.
        wrapper = json::parse(*text, nullptr, false);
    } catch (const json::exception&) {
        wrapper = json();
    }
    if (!wrapper.is_object()) return fail("not a settings cache");
    // Returns a pointer into the wrapper, or null both for a missing field and for one that is not
    // a string.
    auto field = [&](const char* name) -> const std::string* {
        auto it = wrapper.find(name);
        return it != wrapper.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* source = field("source");
    const std::string* etag = field("etag");
    const std::string* document = field("document");
    if (!source || !etag || !document) return fail("not a settings cache");
    std::string why;
    // The stored body passes the same check as a fresh one, so an edited cache cannot bring in
    // nested values.
    auto values = ParseDocument(*document, why);
    if (!values) return fail(why);
    // A bad tag loses only itself: the values are kept and the next request is unconditional.
    CachedDocument cached{std::move(*values), *source, ValidETag(*etag) ? *etag : std::string()};
    return cached;
}

// Outcome of one fetch. Either a document or notModified is set, or neither, which leaves the
// values alone. Log lines travel with it so that a dropped result logs nothing.
struct FetchResult {
    int responseCode = 0;
    bool notModified = false;
    std::optional<Document> document;
    std::vector<std::string> log;
    /// Why no answer came from the address, when it was never reached.
    std::string unreachable;
};

enum class SourceKind { None, Url, File, Unsupported };

/// One completed event as it was sent.
struct Completion {
    bool fromServer;
    bool changed;
    int responseCode;
};

struct ListenerEntry {
    int id;
    RemoteSettings::CompletedListener listener;
    size_t heard = 0; ///< events of this start it has been told
};

struct ServiceState {
    Document values;
    bool loaded = false;
    std::vector<ListenerEntry> listeners;
    /// Every event of this start, so that a listener added later still hears each one once.
    std::vector<Completion> completed;

    // The heard counts are positions in the completed list, so both are reset together. A listener
    // left at 3 over an emptied list would miss the next three events.
    void ForgetEvents() {
        completed.clear();
        for (ListenerEntry& e : listeners)
            e.heard = 0;
    }
    // Not reset by Start or Shutdown, since listeners and the ids their owners hold outlive both.
    int nextListenerId = 1;
    // Number of the current start; a callback compares the value it captured with this one before
    // touching the state.
    uint64_t generation = 0;
    SourceKind kind = SourceKind::None;
    std::string source;
    std::string etag; ///< of the cached document, when that came from this source
    std::chrono::milliseconds timeout{10000};
    int answered = 0; ///< fetches of this start whose answer is posted
    /// Made per start: dropping it abandons the transfers under way.
    std::unique_ptr<HttpClient> client;
};

ServiceState& State() {
    static ServiceState state;
    return state;
}

void LoadValues(ServiceState& s, std::string* etagForSource) {
    s.values.clear();
    // Set before the read is tried, so a missing or damaged cache is not read again on each
    // lookup.
    s.loaded = true;
    const fs::path file = DataDir::Path() / kCacheFileName;
    std::string error;
    auto cached = LoadCache(file, error);
    if (!cached) {
        if (!error.empty()) Log::Write("RemoteSettings: ignored the cache (" + error + ")");
        return;
    }
    // Values cached from another source are used as well, until a document from the current one
    // replaces them.
    s.values = std::move(cached->values);
    // The tag only vouches for the document of the source that sent it.
    if (etagForSource && cached->source == s.source) *etagForSource = cached->etag;
}

// The pointer leads into the stored map and holds only until the values are next replaced or
// cleared, so callers copy what they need at once.
const Value* Find(std::string_view key) {
    ServiceState& s = State();
    if (!s.loaded) LoadValues(s, nullptr);
    auto it = s.values.find(key);
    return it == s.values.end() ? nullptr : &it->second;
}

/// Tells one listener, in order, every event of this start it has not heard yet. A listener may
/// add or remove listeners, itself included.
void TellMissed(int id) {
    ServiceState& s = State();
    for (;;) {
        // Looked up again each round, because the listener just called may have changed the vector
        // or removed itself.
        auto it = std::find_if(s.listeners.begin(), s.listeners.end(),
                               [id](const ListenerEntry& e) { return e.id == id; });
        if (it == s.listeners.end() || it->heard >= s.completed.size()) return;
        // The count goes up before the call, so a nested round for the same listener continues
        // with the next event instead of repeating this one. Event and function are copied because
        // the listener may clear the events or erase its own entry while it runs.
        const Completion c = s.completed[it->heard++];
        RemoteSettings::CompletedListener listener = it->listener;
        listener(c.fromServer, c.changed, c.responseCode);
    }
}

/// Keeps a document that passed as the last good one, with its tag.
void Cache(ServiceState& s, const std::string& body, const std::string& etag, FetchResult& r) {
    // The body is kept as text, exactly as received, and parsed again on load. Replacing invalid
    // UTF-8 in the dump matters for a file path that is not UTF-8, on which dump would otherwise
    // throw.
    json cache = {{"source", s.source}, {"etag", etag}, {"document", body}};
    std::string error;
    // The new tag is taken up only after its document is on disk. A failed write adds a log line,
    // and the new values still apply to this run.
    if (DataDir::WriteFileAtomically(DataDir::Path() / kCacheFileName,
                                     cache.dump(-1, ' ', false, json::error_handler_t::replace), error))
        s.etag = etag;
    else
        r.log.push_back("RemoteSettings: cannot cache the settings (" + error + ")");
}

void Deliver(uint64_t generation, FetchResult result) {
    ServiceState& s = State();
    // A file result posted before a second Start or a Shutdown still runs at the next drain, and
    // ends here.
    if (generation != s.generation) return;
    for (const std::string& line : result.log)
        Log::Write(line);
    if (!result.unreachable.empty())
        Log::Write("RemoteSettings: no answer from " + s.source + " (" + result.unreachable +
                   "); playing with " + (s.values.empty() ? "the built-in values" : "the saved settings"));
    bool fromServer = false;
    bool changed = false;
    if (result.document) {
        fromServer = true;
        // Compared before the move below empties the result. The stored type counts too: going
        // from 1 to 1.0 is a change, as int64 and double differ.
        changed = *result.document != s.values;
        s.values = std::move(*result.document);
        s.loaded = true;
    } else if (result.notModified) {
        fromServer = true;
    }
    // Recorded after the values are in place, so a listener that reads a setting during the event
    // sees the new one.
    s.completed.push_back({fromServer, changed, result.responseCode});
    // Ids are copied since listeners may alter the list during the loop. One added meanwhile is
    // not among them, but AddCompletedListener has posted its own catch-up.
    std::vector<int> ids;
    for (const ListenerEntry& e : s.listeners)
        ids.push_back(e.id);
    for (int id : ids)
        TellMissed(id);
}

/// The policy on one answer of the server: what is applied, cached and logged.
FetchResult ReadAnswer(ServiceState& s, HttpResponse response) {
    FetchResult r;
    const std::string what = "RemoteSettings: " + s.source;
    // Tested before the status, so an oversized answer with status 200 is not parsed; its status
    // is still reported.
    if (response.tooLarge) {
        r.responseCode = response.status;
        r.log.push_back(what + ": rejected the document: larger than " +
                        std::to_string(RemoteSettings::kMaxDocumentBytes) +
                        " bytes; kept the previous values");
        return r;
    }
    if (response.status == 0) {
        // Usually no server runs there (a developer's address, no network): one plain line,
        // worded where it is known what the game plays with instead.
        r.unreachable = response.failure.empty() ? "no answer" : response.failure;
        return r;
    }
    r.responseCode = response.status;
    if (response.status == 304) {
        r.notModified = true;
    } else if (response.status == 200) {
        std::string error;
        // When the parse fails the code stays 200 with no document, so listeners hear fromServer
        // as false together with 200.
        r.document = ParseDocument(response.body, error);
        if (!r.document)
            r.log.push_back(what + ": rejected the malformed document (" + error +
                            "); kept the previous values");
        else
            Cache(s, response.body, ValidETag(response.etag) ? response.etag : std::string(), r);
    } else {
        // The body of such an answer, for example a 404 page, is ignored.
        r.log.push_back(what + ": answered " + std::to_string(response.status) +
                        "; kept the previous values");
    }
    return r;
}

// Reads on the calling thread and applies the same check and cache as a web answer, with an empty
// tag. A failed read leaves the code at 0 and still produces an event.
FetchResult ReadFileSource(ServiceState& s) {
    FetchResult r;
    const std::string what = "RemoteSettings: " + s.source;
    // Never blocks: a pipe or a device is refused before it is opened for reading.
    std::string why;
    auto text = FileReader::ReadRegular(s.source, RemoteSettings::kMaxDocumentBytes, why);
    if (!text) {
        r.log.push_back(what + ": " + why + "; kept the previous values");
        return r;
    }
    r.responseCode = 200;
    std::string error;
    r.document = ParseDocument(*text, error);
    if (!r.document)
        r.log.push_back(what + ": rejected the malformed document (" + error + "); kept the previous values");
    else
        Cache(s, *text, std::string(), r);
    return r;
}

SourceKind Classify(std::string_view source) {
    if (source.empty()) return SourceKind::None;
    if (RemoteSettings::IsWebAddress(source)) return SourceKind::Url;
    if (source.find("://") != std::string_view::npos) return SourceKind::Unsupported;
    return SourceKind::File;
}
} // namespace

void RemoteSettings::Start(std::string_view source) {
    ServiceState& s = State();
    // The old transfer and its generation go first, so nothing from the previous source can reach
    // the state set up below.
    s.client.reset();
    ++s.generation;
    s.ForgetEvents();
    s.answered = 0;
    s.kind = Classify(source);
    s.source = std::string(source);
    if (s.kind == SourceKind::File) {
        // The full path keeps later fetches on the same file if the working directory changes, and
        // gives the cache a stable source to compare. If it cannot be worked out, the path stays
        // as given.
        std::error_code ec;
        fs::path absolute = fs::absolute(s.source, ec);
        if (!ec) s.source = absolute.string();
    }
    s.etag.clear();
    // Needs the final source, against which the cached one is compared, and a cleared tag, because
    // it writes the tag only on a match.
    LoadValues(s, &s.etag);
    // Without a source the cached values stand and no completed event is sent.
    if (s.kind == SourceKind::None) return;
    if (s.kind == SourceKind::Unsupported) {
        Log::Write("RemoteSettings: unsupported source '" + s.source +
                   "': give an http:// or https:// address or a file path");
    } else if (s.kind == SourceKind::Url) {
        // Has to exist before Fetch, which uses the client without a test.
        s.client = HttpClient::Create();
    }
    Fetch();
}

void RemoteSettings::Fetch() {
    ServiceState& s = State();
    const uint64_t generation = s.generation;
    switch (s.kind) {
    case SourceKind::None:
        Log::Write("RemoteSettings: Fetch without a source; call Start with an address or a file first");
        return;
    case SourceKind::Unsupported:
        // Still one completed event per fetch, and still on the main thread's next drain.
        MainThread::Post([generation] { Deliver(generation, FetchResult{}); });
        return;
    case SourceKind::File:
        // A local file is a plain read, so the first frame already has its values.
        MainThread::Post(
            [generation, r = ReadFileSource(s)]() mutable { Deliver(generation, std::move(r)); });
        // Counts answers posted, not delivered, which is what WaitForLocalAnswer asks about.
        ++s.answered;
        return;
    case SourceKind::Url:
        break;
    }
    HttpRequest request;
    request.url = s.source;
    request.headers.push_back("Accept: application/json");
    // With a tag the server may answer 304 without a body, and the values already loaded stay in
    // use.
    if (!s.etag.empty()) request.headers.push_back("If-None-Match: " + s.etag);
    request.maxBytes = kMaxDocumentBytes;
    request.timeout = s.timeout;
    s.client->Get(std::move(request), [generation](HttpResponse response) {
        ServiceState& state = State();
        // Deliver's own check would come too late here: ReadAnswer writes the cache, and an old
        // body would be stored under the new source.
        if (generation != state.generation) return;
        ++state.answered;
        Deliver(generation, ReadAnswer(state, std::move(response)));
    });
}

bool RemoteSettings::WaitForLocalAnswer(std::chrono::milliseconds) {
    // A file is read when it is asked for; only the answer's delivery waits for the next drain.
    ServiceState& s = State();
    // Also true when the read failed or the document was rejected, since that is an answer too.
    return s.kind == SourceKind::File && s.answered > 0;
}

bool RemoteSettings::IsWebAddress(std::string_view source) {
    return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

// Clearing the loaded flag along with the values makes the next lookup read the cache again. The
// timeout and the listeners are kept.
void RemoteSettings::Shutdown() {
    ServiceState& s = State();
    s.client.reset();
    ++s.generation;
    s.ForgetEvents();
    s.kind = SourceKind::None;
    s.source.clear();
    s.etag.clear();
    s.values.clear();
    s.loaded = false;
}

void RemoteSettings::SetTimeout(std::chrono::milliseconds timeout) {
    State().timeout = timeout;
}

// 7 and 7.0 both give 7; 7.5, 3000000000 and the string "7" give nothing.
std::optional<int> RemoteSettings::FindInt(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (const int64_t* i = std::get_if<int64_t>(v)) {
        if (*i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max())
            return static_cast<int>(*i);
    } else if (const double* d = std::get_if<double>(v)) {
        // The range is tested before the cast, because converting a double outside the range of
        // int is undefined.
        if (std::trunc(*d) == *d && *d >= std::numeric_limits<int>::min() &&
            *d <= std::numeric_limits<int>::max())
            return static_cast<int>(*d);
    }
    return std::nullopt;
}

int RemoteSettings::GetInt(std::string_view key, int defaultValue) {
    return FindInt(key).value_or(defaultValue);
}

float RemoteSettings::GetFloat(std::string_view key, float defaultValue) {
    const Value* v = Find(key);
    if (!v) return defaultValue;
    // Large integers are rounded to the nearest float: 16777217 reads as 16777216.
    if (const int64_t* i = std::get_if<int64_t>(v)) return static_cast<float>(*i);
    if (const double* d = std::get_if<double>(v)) {
        // A number such as 1e300 does not fit a float and gives the default.
        if (std::isfinite(*d) && std::fabs(*d) <= std::numeric_limits<float>::max())
            return static_cast<float>(*d);
    }
    return defaultValue;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
std::optional<double> RemoteSettings::FindNumber(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (const int64_t* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(v)) return *d;
    return std::nullopt;
}

// Numbers are not taken as booleans, so 1 and 0 give nothing, as does a string such as "yes".
std::optional<bool> RemoteSettings::FindBool(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (const bool* b = std::get_if<bool>(v)) return *b;
    if (const std::string* text = std::get_if<std::string>(v)) {
        if (EqualsNoCase(*text, "true")) return true;
        if (EqualsNoCase(*text, "false")) return false;
    }
    return std::nullopt;
}

bool RemoteSettings::GetBool(std::string_view key, bool defaultValue) {
    return FindBool(key).value_or(defaultValue);
}

// Nothing is converted: a stored number gives nothing. The result is a copy, so it survives a
// later change of the values.
std::optional<std::string> RemoteSettings::FindString(std::string_view key) {
    const Value* v = Find(key);
    const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view defaultValue) {
    return FindString(key).value_or(std::string(defaultValue));
}

// A string comes back with its JSON quotes, so a stored empty string gives two quote characters
// and stays distinct from an absent key.
std::string RemoteSettings::ValueText(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return {};
    json j = std::visit([](const auto& value) { return json(value); }, *v);
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Looks at no type: a key can be present while GetInt still returns its default.
bool RemoteSettings::HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

bool RemoteSettings::ValidateDocument(std::string_view text, std::string& error) {
    // Checked first so that an oversized text is not parsed; exactly 1048576 bytes still pass.
    if (text.size() > kMaxDocumentBytes) {
        error = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
        return false;
    }
    return ParseDocument(text, error).has_value();
}

// The new entry has heard nothing, so its catch-up starts at the first event of this start. The
// posted task carries only the id: if the listener is gone by then, or a later delivery has
// already told it everything, the task does nothing.
int RemoteSettings::AddCompletedListener(CompletedListener listener) {
    ServiceState& s = State();
    const int id = s.nextListenerId++;
    s.listeners.push_back({id, std::move(listener)});
    // Not from inside this call: its caller may not be ready for events yet.
    if (!s.completed.empty()) MainThread::Post([id] { TellMissed(id); });
    return id;
}

// An unknown id removes nothing. A listener may remove itself while being called, because
// TellMissed runs a copy of it.
void RemoteSettings::RemoveCompletedListener(int id) {
    std::erase_if(State().listeners, [id](const ListenerEntry& entry) { return entry.id == id; });
}
