#include "engine/platform/EventOutbox.h"

#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Sequence numbers are taken from disk in blocks, so that numbering costs one small write per
/// block, never one per event; a crash skips the rest of a block, it never repeats one.
constexpr uint64_t kSequenceBlock = 1000;

struct OutboxState {
    EventOutbox::Settings settings;
    fs::path root; ///< the data folder the state below belongs to
    bool loaded = false;
    std::string installId;
    std::string sessionId;
    uint64_t nextSequence = 1;
    uint64_t reserved = 0;       ///< numbers below this are taken on disk
    int sequenceFd = -1;         ///< analytics/sequence, kept open
    bool sequenceFailed = false; ///< said once per folder
    bool sequenceSynced = false; ///< this start's first block is on the disk itself
    std::unique_ptr<EventQueue> queue;
    std::unique_ptr<EventSender> sender;
    bool appendFailed = false; ///< said once per folder
    bool ownFolder = false;    ///< analytics/ is a real folder of the data folder, not a link
};

OutboxState& State() {
    static OutboxState state;
    return state;
}

std::string RandomHex(int bytes) {
    std::random_device device;
    std::string out;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        unsigned v = device() & 0xffu;
        out += kDigits[v >> 4];
        out += kDigits[v & 15u];
    }
    return out;
}

/// The most any of the outbox's small files holds; anything longer is not one of the game's.
constexpr size_t kSmallFileBytes = 4096;

/// A small file replaced by a rename: a kill leaves the old or the new text, and a link at its
/// name is replaced, not written through.
void WriteSmallFile(const fs::path& path, const std::string& text) {
    std::string error;
    if (!DataDir::WriteFileAtomically(path, text, error)) Log::Write("Analytics: " + error);
}

/// The first line of a small file of the analytics folder; empty when it is missing or cannot be
/// one of the game's (said in one line).
std::string ReadSmallFile(const fs::path& root, const fs::path& relative) {
    std::string error;
    std::optional<std::string> text = DataDir::ReadOwnFile(root, relative, kSmallFileBytes, error);
    if (!text) {
        if (!error.empty()) Log::Write("Analytics: " + error + "; making it anew");
        return {};
    }
    return text->substr(0, text->find('\n'));
}

/// The number reserved so far, overwritten in place at a fixed width: one small write that a kill
/// cannot split, where a file replaced by a rename would cost the frame far more.
void SaveReserved(OutboxState& s) {
    char text[24];
    std::snprintf(text, sizeof text, "%020llu\n", static_cast<unsigned long long>(s.reserved));
    if (s.sequenceFd < 0) {
        const fs::path relative = fs::path("analytics") / "sequence";
        std::string error;
        s.sequenceFd = DataDir::OpenOwnFile(s.root, relative, O_WRONLY | O_CREAT | O_CLOEXEC, error);
        // Something else in its place (a link, a pipe) is replaced by a file of the game's own.
        if (s.sequenceFd < 0 && DataDir::WriteFileAtomically(s.root / relative, text, error))
            s.sequenceFd = DataDir::OpenOwnFile(s.root, relative, O_WRONLY | O_CLOEXEC, error);
        if (s.sequenceFd < 0) {
            if (!std::exchange(s.sequenceFailed, true))
                Log::Write("Analytics: cannot keep the sequence numbers (" + error + ")");
            return;
        }
    }
    if (::pwrite(s.sequenceFd, text, 21, 0) != 21) {
        ::close(s.sequenceFd);
        s.sequenceFd = -1;
        return;
    }
    // The first block of a start is reserved as the game starts, where a sync costs no frame: a
    // power cut then never hands its numbers out twice. Later blocks of the same start are not
    // synced (a sync in a frame of play is a hitch); the start's own session id in every event id
    // keeps those unique all the same.
    if (!s.sequenceSynced) s.sequenceSynced = ::fdatasync(s.sequenceFd) == 0;
}

bool IsInstallId(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void StopSender(OutboxState& s, std::chrono::milliseconds flushFor) {
    if (s.sender) {
        s.sender->Stop(flushFor);
        if (uint64_t dropped = s.queue ? s.queue->Dropped() : 0)
            Log::Write("Analytics: " + std::to_string(dropped) +
                       " old events were dropped while the delivery queue was full");
    }
    s.sender.reset();
    s.queue.reset();
}

void OpenDelivery(OutboxState& s) {
    if (s.settings.sender.url.empty() || s.sender || !s.ownFolder) return;
    std::string error;
    auto queue = std::make_unique<EventQueue>(s.root / "analytics" / "outbox", s.settings.limits, error);
    if (!queue->IsOpen()) {
        Log::Write("Analytics: cannot queue events for delivery (" + error + "); they stay in the files");
        return;
    }
    s.queue = std::move(queue);
    s.sender = std::make_unique<EventSender>(*s.queue, s.settings.sender);
}

/// Loads the install's ids for the current data folder, and opens its queue.
OutboxState& Current() {
    OutboxState& s = State();
    const fs::path& root = DataDir::Path();
    if (s.loaded && root.native() == s.root.native()) return s;
    StopSender(s, std::chrono::milliseconds(0));
    if (s.sequenceFd >= 0) ::close(s.sequenceFd);
    s.sequenceFd = -1;
    s.root = root;
    s.loaded = true;
    s.appendFailed = false;
    s.sequenceFailed = false;
    s.sequenceSynced = false;
    s.sessionId = RandomHex(8);
    std::string error;
    const fs::path folder = root / "analytics";
    const bool writable = DataDir::CreateDurably(folder, error);
    // The data folder's entries are the game's own: a linked analytics folder gets nothing.
    std::error_code linkError;
    s.ownFolder = fs::is_directory(fs::symlink_status(folder, linkError));
    if (!s.ownFolder && fs::is_symlink(fs::symlink_status(folder, linkError)))
        Log::Write("Analytics: " + folder.string() +
                   " is a link; the install's ids and the delivery queue are not kept");
    s.installId = s.ownFolder ? ReadSmallFile(root, fs::path("analytics") / "install_id") : std::string();
    if (!IsInstallId(s.installId)) {
        s.installId = RandomHex(16);
        if (writable && s.ownFolder) WriteSmallFile(folder / "install_id", s.installId + "\n");
    }
    const std::string stored =
        s.ownFolder ? ReadSmallFile(root, fs::path("analytics") / "sequence") : std::string();
    uint64_t next = 1;
    auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), next);
    if (ec != std::errc() || next == 0) next = 1;
    s.nextSequence = next;
    s.reserved = next;
    OpenDelivery(s);
    return s;
}

} // namespace

void EventOutbox::Start(const std::string& url) {
    Settings settings;
    settings.sender.url = url;
    Start(settings);
}

void EventOutbox::Start(const Settings& settings) {
    OutboxState& s = State();
    StopSender(s, std::chrono::milliseconds(0));
    s.settings = settings;
    if (s.loaded) OpenDelivery(s);
}

void EventOutbox::Shutdown(std::chrono::milliseconds flushFor) {
    Flush(flushFor);
    State().settings = {};
}

void EventOutbox::Flush(std::chrono::milliseconds flushFor) {
    OutboxState& s = State();
    StopSender(s, flushFor);
    s.loaded = false;
}

bool EventOutbox::IsDelivering() {
    return !State().settings.sender.url.empty();
}

uint64_t EventOutbox::NextSequence() {
    OutboxState& s = Current();
    if (s.nextSequence >= s.reserved) {
        s.reserved = s.nextSequence + kSequenceBlock;
        if (s.ownFolder) SaveReserved(s);
    }
    return s.nextSequence++;
}

const std::string& EventOutbox::InstallId() {
    return Current().installId;
}

const std::string& EventOutbox::SessionId() {
    return Current().sessionId;
}

std::string EventOutbox::EventId(uint64_t sequence) {
    // The session id is drawn at random at every start, so a copied data folder (a restored
    // backup, saves synced to a second device) or a sequence block lost to a power cut cannot give
    // two events one id; a row sent again keeps its id, so the store still merges true re-sends.
    const OutboxState& s = Current();
    std::string id;
    id.reserve(s.installId.size() + s.sessionId.size() + 22);
    id += s.installId;
    id += '-';
    id += s.sessionId;
    id += '-';
    id += std::to_string(sequence);
    return id;
}

void EventOutbox::Append(std::string_view row) {
    OutboxState& s = Current();
    if (!s.queue) return;
    if (!s.queue->Append(row)) {
        if (std::exchange(s.appendFailed, true)) return;
        Log::Write("Analytics: cannot queue an event for delivery (" + s.queue->WriteError() +
                   "); it stays in the files while they have room");
        return;
    }
    s.sender->Notify();
}

EventSender::Counters EventOutbox::Counters() {
    OutboxState& s = State();
    return s.sender ? s.sender->Read() : EventSender::Counters{};
}
