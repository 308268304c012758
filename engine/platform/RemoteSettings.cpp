/*
 * Fetches one flat JSON document of settings from a web address or a local file and answers typed
 * lookups by key. Start loads the cache saved on disk, so lookups have values before any answer,
 * then starts one worker thread. Each Fetch raises a counter the worker waits on. The worker
 * reads, validates and caches the document, then posts the result to the main thread, where
 * Deliver swaps the values in and tells the listeners. The worker touches only its Job and
 * WorkerShared, while ServiceState belongs to the main thread. A generation number drops answers
 * that outlive their Start.
 */
#include "engine/platform/RemoteSettings.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/FileReader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <curl/curl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
using Value = std::variant<int64_t, double, bool, std::string>;
using Document = std::map<std::string, Value, std::less<>>;

constexpr const char* kCacheFileName = "remote_settings.json";
constexpr size_t kMaxETagBytes = 512;
constexpr long kMaxRedirects = 5;

/// Builds a document from the parser's events and stops at the first thing that is not a flat
/// object of scalars, so nothing deep or odd is ever built.
class FlatObjectReader {
public:
    // Binds to the caller's document, which is filled while parsing; after a failure it may hold
    // the keys read so far, so ParseDocument throws it away.
    explicit FlatObjectReader(Document& out) : m_out(out) {}
    const std::string& Error() const { return m_error; }

    bool null() {
        return m_depth == 1 ? Fail("\"" + m_key + "\" is null") : Fail("the document is not an object");
    }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(static_cast<int64_t>(v)); }
    // The parser reports non-negative integers here. Up to 9223372036854775807 they are kept as
    // int64_t; 9223372036854775808 no longer fits and becomes a double instead of wrapping to a
    // negative number.
    bool number_unsigned(json::number_unsigned_t v) {
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Put(static_cast<int64_t>(v));
        return Put(static_cast<double>(v));
    }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(static_cast<double>(v)); }
    bool string(json::string_t& v) { return Put(std::move(v)); }
    bool binary(json::binary_t&) { return Fail("binary value"); }
    // The depth is 0 only for the outermost object, so {"a":{}} is refused when the inner brace
    // opens, with "a" named in the error.
    bool start_object(size_t) {
        if (m_depth++ == 0) return true;
        return Fail("\"" + m_key + "\" holds an object");
    }
    bool key(json::string_t& k) {
        // A repeated key is an error and not a silent choice: the emplace in Put would otherwise
        // keep the first value and drop the second.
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
    // Not reached in a parse, because start_array has already stopped it; the parser's interface
    // requires the method.
    bool end_array() { return false; }
    bool parse_error(size_t, const std::string&, const json::exception& ex) {
        // The first reason wins, so a message set by Fail is not overwritten.
        if (m_error.empty()) m_error = ex.what();
        return false;
    }

private:
    bool Fail(std::string error) {
        m_error = std::move(error);
        return false;
    }
    bool Put(Value v) {
        // A bare scalar such as 42 arrives at depth 0, before any object was opened, and is
        // refused here.
        if (m_depth != 1) return Fail("the document is not an object");
        m_out.emplace(std::move(m_key), std::move(v));
        // A moved-from string has an unspecified content, so the key is emptied explicitly.
        m_key.clear();
        return true;
    }

    Document& m_out;
    std::string m_error;
    std::string m_key;
    int m_depth = 0;
};

// Returns the whole document or nothing. An empty object is valid and gives an empty map, and
// `error` is written only on failure.
std::optional<Document> ParseDocument(std::string_view text, std::string& error) {
    Document doc;
    FlatObjectReader reader(doc);
    bool ok = false;
    try {
        // The last argument makes the parser insist on the end of the text, so {"a":1} followed by
        // more text is refused.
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

// Accepts printable ASCII only, 0x20 to 0x7e. The tag is later put into the If-None-Match header,
// where a line break would end the header early. An empty tag passes and means that there is none.
bool ValidETag(std::string_view etag) {
    return etag.size() <= kMaxETagBytes &&
           std::all_of(etag.begin(), etag.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length is compared first because std::equal reads prefix.size() characters of `text`.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // bytes above 0x7f; hence the casts.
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

// Reads the wrapper that WorkerMain writes: the source, its tag and the document as one string.
// Returns nothing with an empty `error` when no file exists, which is the normal first run, and
// nothing with a reason when the file is unusable.
std::optional<CachedDocument> LoadCache(const fs::path& file, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return std::nullopt;
    if (fs::is_symlink(status)) {
        error = "a symbolic link, not a file of the game's own";
        return std::nullopt;
    }
    // The document is stored as a JSON string, where a quote, a backslash or a line break takes
    // two bytes, so a document at the limit can double in size. The 4096 bytes leave room for the
    // source, the tag and the wrapper itself.
    auto text = FileReader::ReadRegular(file, 2 * RemoteSettings::kMaxDocumentBytes + 4096, error);
    if (!text) return std::nullopt;
    json wrapper;
    try {
        wrapper = json::parse(*text, nullptr, false);
    } catch (const json::exception&) {
        wrapper = json();
    }
    if (!wrapper.is_object()) {
        error = "not a settings cache";
        return std::nullopt;
    }
    auto field = [&](const char* name) -> const std::string* {
        auto it = wrapper.find(name);
        return it != wrapper.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    const std::string* source = field("source");
    const std::string* etag = field("etag");
    const std::string* document = field("document");
    if (!source || !etag || !document) {
        error = "not a settings cache";
        return std::nullopt;
    }
    // The cached text goes through the same parser as a fresh answer, so an edited or damaged
    // cache cannot bring in anything a server could not.
    auto values = ParseDocument(*document, error);
    if (!values) return std::nullopt;
    // A bad tag does not cost the values: it is dropped and the next request simply goes out
    // without one.
    CachedDocument cached{std::move(*values), *source, ValidETag(*etag) ? *etag : std::string()};
    return cached;
}

// What one fetch brought. With neither `document` nor `notModified` set, the fetch failed and the
// values stay as they are; `responseCode` is 0 when no answer was received.
struct FetchResult {
    int responseCode = 0;
    bool notModified = false;
    std::optional<Document> document;
    /// Lines for the log, written on the main thread (the log is not thread-safe).
    std::vector<std::string> log;
    /// Why no answer came from the address, when it was never reached.
    std::string unreachable;
};

/// What the main thread and the worker share.
struct WorkerShared {
    // Guards the counters and the stop flag. `abort` and `timeoutMs` are atomic instead because
    // the worker reads them during a transfer without taking the lock.
    std::mutex mutex;
    std::condition_variable wake;
    // A counter and not a flag: two Fetch calls before the worker wakes still lead to two fetches
    // and two completed events.
    int pending = 0;  ///< fetches asked for and not yet begun; guarded by `mutex`
    int answered = 0; ///< fetches whose answer is posted to the main thread; guarded by `mutex`
    std::condition_variable answeredWake;
    bool stop = false; ///< guarded by `mutex`
    std::atomic<bool> abort{false};
    std::atomic<long> timeoutMs{10000};
    CURLM* multi = nullptr; ///< made and destroyed by the main thread, around the worker's life
};

/// The worker's own copy of what it needs; only it touches this after the start.
struct Job {
    std::string source;
    bool isUrl = false;
    fs::path cacheFile;
    std::string etag; ///< of the cached document, when that came from this source
    uint64_t generation = 0;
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

    // Both halves belong together: a `heard` count left over from an earlier start would make
    // TellMissed skip the first events of the next one.
    void ForgetEvents() {
        completed.clear();
        for (ListenerEntry& e : listeners)
            e.heard = 0;
    }
    int nextListenerId = 1;
    // Raised by Start and Shutdown. Results carry the number they were started under, and Deliver
    // drops those that no longer match.
    uint64_t generation = 0;
    SourceKind kind = SourceKind::None;
    std::string source;
    std::chrono::milliseconds timeout{10000};
    std::shared_ptr<WorkerShared> shared;
    std::thread worker;

    // Ends the worker and frees what it shared; does nothing when none runs. It blocks until the
    // worker has left its loop, and fetches still pending are dropped.
    void StopWorker() {
        if (!worker.joinable()) return;
        {
            // Set under the lock so that the worker cannot check its condition, miss the
            // notification and then sleep on.
            std::lock_guard lock(shared->mutex);
            shared->stop = true;
        }
        // The flag must be set before the wakeup: FetchUrl looks at it as soon as its poll
        // returns, and would otherwise go back to waiting.
        shared->abort = true;
        shared->wake.notify_all();
        curl_multi_wakeup(shared->multi);
        worker.join();
        // Only after the join, because the worker uses the multi handle until then and has by now
        // removed and freed its own easy handle.
        curl_multi_cleanup(shared->multi);
        shared.reset();
    }
    // A worker still running at exit would end the process from std::thread's destructor.
    ~ServiceState() { StopWorker(); }
};

ServiceState& State() {
    static ServiceState state;
    return state;
}

// Replaces the values with those of the cache. Start passes a place for the tag; a lookup made
// without a Start passes null.
void LoadValues(ServiceState& s, std::string* etagForSource) {
    s.values.clear();
    // Set even when nothing can be loaded, so that a missing or bad cache is not read and logged
    // again at every lookup.
    s.loaded = true;
    const fs::path file = DataDir::Path() / kCacheFileName;
    std::string error;
    auto cached = LoadCache(file, error);
    if (!cached) {
        if (!error.empty())
            Log::Write("RemoteSettings: ignored the cache " + file.string() + " (" + error + ")");
        return;
    }
    // The saved values are taken whatever source they came from; only the tag depends on the
    // source.
    s.values = std::move(cached->values);
    // The tag only vouches for the document of the source that sent it.
    if (etagForSource && cached->source == s.source) *etagForSource = cached->etag;
}

// Returns null for an unknown key. The first lookup without a Start reads the cache from disk. The
// pointer goes into the live map and is good only until the values are next replaced, so the
// getters copy out of it at once.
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
        // Looked up again by id on every round, since the listener just called may have changed
        // the list or restarted the service, which would leave an iterator or index pointing at
        // the wrong place.
        auto it = std::find_if(s.listeners.begin(), s.listeners.end(),
                               [id](const ListenerEntry& e) { return e.id == id; });
        if (it == s.listeners.end() || it->heard >= s.completed.size()) return;
        // Counted before the call, so that a nested TellMissed for the same listener goes on with
        // the next event and does not repeat this one.
        const Completion c = s.completed[it->heard++];
        // Calls a copy: a listener that removes itself would otherwise destroy the function while
        // it runs.
        RemoteSettings::CompletedListener listener = it->listener;
        listener(c.fromServer, c.changed, c.responseCode);
    }
}

// Applies a fetch on the main thread. Every current result, a failed one included, ends as exactly
// one completed event, and the values are replaced before any listener hears of it.
void Deliver(uint64_t generation, FetchResult result) {
    ServiceState& s = State();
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
        // Compared before the move. The stored type counts too: a document that goes from 1 to 1.0
        // is a change, because one is an int64_t and the other a double.
        changed = *result.document != s.values;
        s.values = std::move(*result.document);
        s.loaded = true;
    } else if (result.notModified) {
        fromServer = true;
    }
    // `fromServer` is also true for a document read from a local file; it is false when the fetch
    // brought neither a document nor a 304.
    s.completed.push_back({fromServer, changed, result.responseCode});
    // The ids are collected first because listeners may alter the list while they are told. One
    // added meanwhile gets its own posted call from AddCompletedListener.
    std::vector<int> ids;
    for (const ListenerEntry& e : s.listeners)
        ids.push_back(e.id);
    for (int id : ids)
        TellMissed(id);
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t bytes = size * count;
    // Returning less than given makes curl stop the transfer.
    if (body->size() + bytes > RemoteSettings::kMaxDocumentBytes) return 0;
    body->append(data, bytes);
    return bytes;
}

/// The answer of one GET; the document is validated but not applied.
FetchResult FetchUrl(WorkerShared& shared, CURL* easy, const Job& job, std::string& etagOut,
                     std::string& body) {
    FetchResult r;
    body.clear();
    const long timeoutMs = shared.timeoutMs.load();
    const bool https = StartsWithNoCase(job.source, "https://");

    // Clears the options of the previous fetch on this handle without closing live connections,
    // which a repeated fetch can use again.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, job.source.c_str());
    // Only the web: no file://, no other scheme, not even through a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect cannot lead an https address down to plain http.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Without this, curl may use signals for timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "arcpark/" ARCPARK_VERSION);
    // Stops early when the server announces too large a size; WriteBody catches a body that grows
    // past the limit unannounced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(RemoteSettings::kMaxDocumentBytes));
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    if (!job.etag.empty()) headers = curl_slist_append(headers, ("If-None-Match: " + job.etag).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    // The multi interface only so that Shutdown can wake the wait at once.
    curl_multi_add_handle(shared.multi, easy);
    int running = 0;
    CURLMcode mc = curl_multi_perform(shared.multi, &running);
    // Waits at most a second at a time, and curl_multi_wakeup from StopWorker ends a wait early.
    // The loop leaves when the transfer is over, the multi handle fails or the worker is to stop.
    while (mc == CURLM_OK && running > 0 && !shared.abort) {
        mc = curl_multi_poll(shared.multi, nullptr, 0, 1000, nullptr);
        if (mc == CURLM_OK) mc = curl_multi_perform(shared.multi, &running);
    }
    // Stays in place when no message reports the transfer as done, as after an abort; WorkerMain
    // then discards the result.
    CURLcode result = CURLE_FAILED_INIT;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(shared.multi, &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_header* etagHeader = nullptr;
    etagOut.clear();
    // The -1 asks for the header of the last request, so after redirects the tag is that of the
    // final answer.
    if (curl_easy_header(easy, "ETag", 0, CURLH_HEADER, -1, &etagHeader) == CURLHE_OK &&
        ValidETag(etagHeader->value))
        etagOut = etagHeader->value;
    // The handle leaves the multi handle before the header list is freed, because curl keeps a
    // pointer to the list and does not copy it.
    curl_multi_remove_handle(shared.multi, easy);
    curl_slist_free_all(headers);

    const std::string what = "RemoteSettings: " + job.source;
    if (mc != CURLM_OK) {
        r.log.push_back(what + ": " + curl_multi_strerror(mc) + "; kept the previous values");
        return r;
    }
    // A write error is how curl reports that WriteBody returned 0, so both codes mean that the
    // document was too large.
    if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED) {
        r.responseCode = static_cast<int>(status);
        r.log.push_back(what + ": rejected the document: larger than " +
                        std::to_string(RemoteSettings::kMaxDocumentBytes) +
                        " bytes; kept the previous values");
        return r;
    }
    if (result != CURLE_OK) {
        // Usually no server runs there (a developer's address, no network): one plain line,
        // worded on the main thread where it is known what the game plays with instead.
        r.unreachable = curl_easy_strerror(result);
        return r;
    }
    r.responseCode = static_cast<int>(status);
    // The server confirms the tag sent along, so the values in use are still current and there is
    // no body to parse.
    if (status == 304) {
        r.notModified = true;
    } else if (status == 200) {
        std::string error;
        r.document = ParseDocument(body, error);
        if (!r.document)
            r.log.push_back(what + ": rejected the malformed document (" + error +
                            "); kept the previous values");
    } else {
        r.log.push_back(what + ": answered " + std::to_string(status) + "; kept the previous values");
    }
    return r;
}

FetchResult ReadFileSource(const Job& job, std::string& body) {
    FetchResult r;
    const std::string what = "RemoteSettings: " + job.source;
    // Never blocks: a pipe or a device is refused before it is opened for reading.
    std::string why;
    auto text = FileReader::ReadRegular(job.source, RemoteSettings::kMaxDocumentBytes, why);
    if (!text) {
        r.log.push_back(what + ": " + why + "; kept the previous values");
        return r;
    }
    // A file that could be read reports 200 like a web answer, even if its content is then
    // rejected; an unreadable one leaves 0.
    r.responseCode = 200;
    body = std::move(*text);
    std::string error;
    r.document = ParseDocument(body, error);
    if (!r.document)
        r.log.push_back(what + ": rejected the malformed document (" + error + "); kept the previous values");
    return r;
}

// The worker's loop: waits for a pending fetch, runs it, saves a good document and posts the
// result. It owns its Job and its easy handle, and never touches ServiceState.
void WorkerMain(std::shared_ptr<WorkerShared> shared, Job job) {
    CURL* easy = job.isUrl ? curl_easy_init() : nullptr;
    std::string body;
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stop || shared->pending > 0; });
            // Stopping goes before pending fetches, so they are not worked off first.
            if (shared->stop) break;
            --shared->pending;
        }
        FetchResult r;
        std::string etag;
        if (!job.isUrl)
            r = ReadFileSource(job, body);
        else if (easy)
            r = FetchUrl(*shared, easy, job, etag, body);
        else
            r.log.push_back("RemoteSettings: cannot start a transfer (curl_easy_init failed)");
        // A fetch cut short by StopWorker is neither cached nor delivered.
        if (shared->abort) break;

        if (r.document) {
            // Saves the text as received, not the parsed values, so that LoadCache can validate it
            // again.
            json cache = {{"source", job.source}, {"etag", etag}, {"document", body}};
            std::string error;
            // Bytes that are not valid UTF-8, as a file path may contain, are replaced, since dump
            // would otherwise throw on this thread. The new tag is adopted only once its document
            // is on disk.
            if (DataDir::WriteFileAtomically(
                    job.cacheFile, cache.dump(-1, ' ', false, json::error_handler_t::replace), error))
                job.etag = etag;
            else
                r.log.push_back("RemoteSettings: cannot cache the settings (" + error + ")");
        }
        MainThread::Post([generation = job.generation, result = std::move(r)]() mutable {
            Deliver(generation, std::move(result));
        });
        {
            // Counted after the post, so that whoever is woken in WaitForLocalAnswer finds the
            // result already queued for the main thread.
            std::lock_guard lock(shared->mutex);
            ++shared->answered;
        }
        shared->answeredWake.notify_all();
    }
    if (easy) curl_easy_cleanup(easy);
}

SourceKind Classify(std::string_view source) {
    if (source.empty()) return SourceKind::None;
    if (RemoteSettings::IsWebAddress(source)) return SourceKind::Url;
    if (source.find("://") != std::string_view::npos) return SourceKind::Unsupported;
    return SourceKind::File;
}
} // namespace

void RemoteSettings::Start(std::string_view source) {
    static std::once_flag curlReady;
    // Done once, and before the first worker exists, since the worker calls curl from its own
    // thread.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    ServiceState& s = State();
    // The old worker has to be gone before the state it reports to is reset; what it had already
    // posted is dropped by the new generation. Listeners stay registered.
    s.StopWorker();
    ++s.generation;
    s.ForgetEvents();
    s.kind = Classify(source);
    s.source = std::string(source);
    if (s.kind == SourceKind::File) {
        std::error_code ec;
        // Made absolute so that a later change of the working directory does not make the worker
        // read another file.
        fs::path absolute = fs::absolute(s.source, ec);
        if (!ec) s.source = absolute.string();
    }

    Job job;
    // Has to follow the assignment of s.source, which decides whether the cached tag may be used.
    // With no source at all, the saved values are still loaded.
    LoadValues(s, &job.etag);
    if (s.kind == SourceKind::None) return;
    if (s.kind == SourceKind::Unsupported) {
        Log::Write("RemoteSettings: unsupported source '" + s.source +
                   "': give an http:// or https:// address or a file path");
        Fetch();
        return;
    }

    job.source = s.source;
    job.isUrl = s.kind == SourceKind::Url;
    job.cacheFile = DataDir::Path() / kCacheFileName;
    job.generation = s.generation;
    s.shared = std::make_shared<WorkerShared>();
    s.shared->timeoutMs = static_cast<long>(s.timeout.count());
    s.shared->multi = curl_multi_init();
    s.worker = std::thread(WorkerMain, s.shared, std::move(job));
    Fetch();
}

void RemoteSettings::Fetch() {
    ServiceState& s = State();
    if (s.kind == SourceKind::Unsupported) {
        // Still one completed event per fetch, and still on the main thread's next drain.
        MainThread::Post([generation = s.generation] { Deliver(generation, FetchResult{}); });
        return;
    }
    if (!s.worker.joinable()) {
        Log::Write("RemoteSettings: Fetch without a source; call Start with an address or a file first");
        return;
    }
    {
        std::lock_guard lock(s.shared->mutex);
        ++s.shared->pending;
    }
    s.shared->wake.notify_one();
}

// Blocks until a file source has had its first answer or the limit runs out. True means that the
// result is posted, not applied: the values change when the main thread next runs its posted
// calls. Web sources return false at once, so the network is not waited for.
bool RemoteSettings::WaitForLocalAnswer(std::chrono::milliseconds limit) {
    ServiceState& s = State();
    if (s.kind != SourceKind::File || !s.shared) return false;
    std::unique_lock lock(s.shared->mutex);
    return s.shared->answeredWake.wait_for(lock, limit, [&] { return s.shared->answered > 0; });
}

bool RemoteSettings::IsWebAddress(std::string_view source) {
    return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

void RemoteSettings::Shutdown() {
    ServiceState& s = State();
    s.StopWorker();
    // Makes Deliver drop results that were posted but have not run yet.
    ++s.generation;
    s.ForgetEvents();
    s.kind = SourceKind::None;
    s.source.clear();
    s.values.clear();
    // A lookup after this reads the cache from disk again. The listeners are kept.
    s.loaded = false;
}

void RemoteSettings::SetTimeout(std::chrono::milliseconds timeout) {
    ServiceState& s = State();
    s.timeout = timeout;
    // Also reaches a running worker, but FetchUrl reads the value once at its start, so a transfer
    // under way keeps its old limit.
    if (s.shared) s.shared->timeoutMs = static_cast<long>(timeout.count());
}

// Gives a value only when it is a whole number that fits an int: 3 and 3.0 give 3, while 3.5,
// 3000000000, true and "3" give nothing.
std::optional<int> RemoteSettings::FindInt(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    if (const int64_t* i = std::get_if<int64_t>(v)) {
        if (*i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max())
            return static_cast<int>(*i);
    } else if (const double* d = std::get_if<double>(v)) {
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
    if (const int64_t* i = std::get_if<int64_t>(v)) return static_cast<float>(*i);
    if (const double* d = std::get_if<double>(v)) {
        // Checked before the cast, which is undefined for a double outside float's range: 1e39
        // gives the default.
        if (std::isfinite(*d) && std::fabs(*d) <= std::numeric_limits<float>::max())
            return static_cast<float>(*d);
    }
    return defaultValue;
}

// Takes a JSON boolean or the text "true" or "false" in any case, such as "TRUE". Numbers are not
// converted, so 1 gives nothing.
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

std::optional<std::string> RemoteSettings::FindString(std::string_view key) {
    const Value* v = Find(key);
    const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view defaultValue) {
    return FindString(key).value_or(std::string(defaultValue));
}

// Gives the value as JSON text, so a string keeps its quotes: a stored empty string gives two
// quote characters, and a missing key gives an empty result.
std::string RemoteSettings::ValueText(std::string_view key) {
    const Value* v = Find(key);
    if (!v) return {};
    json j = std::visit([](const auto& value) { return json(value); }, *v);
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool RemoteSettings::HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

// Applies the size limit and parser that fetched documents go through, without touching the
// current values.
bool RemoteSettings::ValidateDocument(std::string_view text, std::string& error) {
    if (text.size() > kMaxDocumentBytes) {
        error = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
        return false;
    }
    return ParseDocument(text, error).has_value();
}

int RemoteSettings::AddCompletedListener(CompletedListener listener) {
    ServiceState& s = State();
    const int id = s.nextListenerId++;
    s.listeners.push_back({id, std::move(listener)});
    // Not from inside this call: its caller may not be ready for events yet.
    if (!s.completed.empty()) MainThread::Post([id] { TellMissed(id); });
    return id;
}

void RemoteSettings::RemoveCompletedListener(int id) {
    // An unknown id changes nothing. TellMissed looks its listener up afresh each round, so a
    // removal during an event ends the calls to it.
    std::erase_if(State().listeners, [id](const ListenerEntry& entry) { return entry.id == id; });
}
