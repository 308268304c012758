/*
 * Moves rows from the spool to the store on one background thread. Run reads a batch, Insert posts
 * it, and Classify sorts the answer into stored, refused or retry. Stored and refused batches are
 * committed, the refused ones after DeadLetter has handled them; a retry leaves the cursor alone,
 * so the next Read starts from the same place. Stop sets a flag and a deadline under the mutex,
 * wakes the thread and joins it.
 */
#include "tools/collector/StoreWriter.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <httplib.h>
#include <regex>
#include <unistd.h>

namespace {

/// ClickHouse's codes for rows it cannot take as they are: they would be refused again.
bool IsShapeError(int code) {
    switch (code) {
    case 6:   // CANNOT_PARSE_TEXT
    case 8:   // THERE_IS_NO_COLUMN
    case 10:  // NOT_FOUND_COLUMN_IN_BLOCK
    case 16:  // NO_SUCH_COLUMN_IN_TABLE
    case 26:  // CANNOT_PARSE_QUOTED_STRING
    case 27:  // CANNOT_PARSE_INPUT_ASSERTION_FAILED
    case 38:  // CANNOT_PARSE_DATE
    case 41:  // CANNOT_PARSE_DATETIME
    case 53:  // TYPE_MISMATCH
    case 69:  // ARGUMENT_OUT_OF_BOUND
    case 70:  // CANNOT_CONVERT_TYPE
    case 72:  // CANNOT_PARSE_NUMBER
    case 117: // INCORRECT_DATA (a field the table has not)
        return true;
    // An unlisted code counts as temporary, so its rows stay queued and are tried again.
    default:
        return false;
    }
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    // Keeps a long answer from the store out of the log: one line, at most 300 bytes.
    if (line.size() > 300) line.resize(300);
    return line;
}

} // namespace

StoreWriter::StoreWriter(Spool& spool, Metrics& metrics, Options options)
    : m_spool(spool), m_metrics(metrics), m_options(std::move(options)) {
    // Started in the body, when the members are already initialized, because Run uses them at
    // once. The spool and metrics are held by reference and must outlive this object.
    m_thread = std::thread([this] { Run(); });
}

StoreWriter::~StoreWriter() {
    // A zero deadline asks for no flushing; an insert already under way is still waited for.
    Stop(std::chrono::milliseconds(0));
}

void StoreWriter::Stop(std::chrono::milliseconds flushFor) {
    // After the first Stop the thread is no longer joinable, so a second call, such as the
    // destructor's, does nothing.
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_deadline = std::chrono::steady_clock::now() + flushFor;
    }
    m_wake.notify_all();
    m_thread.join();
}

StoreWriter::Outcome StoreWriter::Classify(int status, const std::string& body) {
    if (status == 200) return Outcome::Stored;
    static const std::regex kCode(R"(^Code: (\d+))");
    std::smatch m;
    // The code in the body decides, not the status alone: a 400 starting "Code: 27" is refused,
    // while a 400 without a listed code is retried.
    if (status >= 400 && std::regex_search(body, m, kCode) && IsShapeError(std::stoi(m[1].str())))
        return Outcome::Refused;
    return Outcome::Retry;
}

StoreWriter::Outcome StoreWriter::Insert(const Spool::Batch& batch, std::string& answer) {
    // `m_server` only counts up and the remainder picks the server, so the list must not be empty.
    const std::string& url = m_options.urls[m_server % m_options.urls.size()];
    httplib::Client client(url);
    client.set_basic_auth(m_options.user.c_str(), m_options.password.c_str());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_options.timeout).count();
    // Connecting gets at most 5 seconds: a timeout of 30 gives 5, one of 3 gives 3. A dead server
    // is then left sooner than a slow insert.
    client.set_connection_timeout(std::min<long>(static_cast<long>(seconds), 5), 0);
    client.set_read_timeout(static_cast<time_t>(seconds), 0);
    client.set_write_timeout(static_cast<time_t>(seconds), 0);
    const std::string path = "/?query=" + httplib::detail::encode_query_param(
                                              "INSERT INTO " + m_options.table + " FORMAT JSONEachRow");
    auto result = client.Post(path.c_str(), batch.body, "text/plain");
    // No answer does not prove the rows were not stored. Sending them again relies on the store
    // keeping one row per event id.
    if (!result) {
        answer = "no answer from " + url + " (" + httplib::to_string(result.error()) + ")";
        return Outcome::Retry;
    }
    answer = result->body;
    return Classify(result->status, result->body);
}

void StoreWriter::DeadLetter(const Spool::Batch& batch, const std::string& answer) {
    const int fd =
        ::open(m_options.deadLetter.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool kept = fd >= 0;
    if (kept) {
        size_t done = 0;
        while (done < batch.body.size()) {
            const ssize_t n = ::write(fd, batch.body.data() + done, batch.body.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The rows count as kept only when all bytes were written and synced; the message below
        // tells the operator which case it was.
        kept = done == batch.body.size() && ::fdatasync(fd) == 0;
        ::close(fd);
    }
    std::fprintf(stderr, "arcpark-collector: the store refused %zu rows (%s); %s %s\n", batch.rows,
                 FirstLine(answer).c_str(), kept ? "they are in" : "they could NOT be written to",
                 m_options.deadLetter.c_str());
    m_metrics.Add("rows_dead_lettered_total", batch.rows);
}

void StoreWriter::Run() {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    unsigned failuresInARow = 0;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            // Sleeps until `next`, or less if Stop is called. Once stopping, the wait returns at
            // once, so the remaining batches go without the interval between them.
            m_wake.wait_until(lock, next, [&] { return m_stopping; });
            // The deadline is checked between batches only, so an insert in progress can run past
            // it.
            if (m_stopping && (Clock::now() >= m_deadline || m_spool.Pending() == 0)) return;
            if (!m_stopping && Clock::now() < next) continue;
        }
        const auto started = Clock::now();
        const Spool::Batch batch = m_spool.Read(m_options.batchRows, m_options.batchBytes);
        m_metrics.Set("spool_bytes", static_cast<double>(m_spool.Pending()));
        if (batch.rows == 0) {
            std::string error;
            // Nothing is pending, so look again one interval later. With bytes pending but no
            // rows, the code below commits the position Read reached.
            if (batch.body.empty() && m_spool.Pending() == 0) {
                next = started + m_options.interval;
                if (m_stopping) return;
                continue;
            }
            // Only a finished segment passed: the cursor moves on.
            m_spool.Commit(batch.end, error);
            next = started;
            continue;
        }
        std::string answer;
        Outcome outcome = Insert(batch, answer);
        m_metrics.Add("inserts_total", 1,
                      outcome == Outcome::Stored    ? "result=\"stored\""
                      : outcome == Outcome::Refused ? "result=\"refused\""
                                                    : "result=\"failed\"");
        if (outcome == Outcome::Retry) {
            if (m_stopping) return; // the rows wait in the spool for the next start
            ++failuresInARow;
            ++m_server; // another server may take them now
            // Logs the first failure and then the 20th, 40th and so on, so a long outage does not
            // flood the log.
            if (failuresInARow == 1 || failuresInARow % 20 == 0)
                std::fprintf(stderr, "arcpark-collector: insert of %zu rows failed (%s); retrying\n",
                             batch.rows, FirstLine(answer).c_str());
            // Every server tried once without a wait, then the waits grow.
            const unsigned rounds = static_cast<unsigned>((failuresInARow - 1) / m_options.urls.size());
            // With three servers, failures 1 and 2 retry at once, failure 3 waits 250 ms and
            // failure 6 waits 500 ms. The shift stops at 10, or 256000 ms, and longestRetry caps
            // the result.
            const auto delay =
                failuresInARow % m_options.urls.size() != 0
                    ? 0LL
                    : std::min<long long>(m_options.longestRetry.count(), 250LL << std::min(rounds, 10u));
            // Counted from now rather than `started`, since a timed-out insert may have used up
            // the whole wait already.
            next = Clock::now() + std::chrono::milliseconds(delay);
            continue;
        }
        if (outcome == Outcome::Refused)
            DeadLetter(batch, answer);
        else
            m_metrics.Add("rows_inserted_total", batch.rows);
        if (failuresInARow > 0)
            std::fprintf(stderr, "arcpark-collector: the store takes rows again after %u failed inserts\n",
                         failuresInARow);
        failuresInARow = 0;
        std::string error;
        // Commit comes after the store or the dead letter file has been given the rows; moving the
        // cursor earlier could lose them in a kill. If it fails, the next Read returns the same
        // batch.
        if (!m_spool.Commit(batch.end, error))
            std::fprintf(
                stderr,
                "arcpark-collector: cannot move the spool's cursor (%s); rows will be written again\n",
                error.c_str());
        m_metrics.Set("spool_bytes", static_cast<double>(m_spool.Pending()));
        // A full batch means more waits: it goes at the next interval all the same, so the store
        // sees at most one insert an interval.
        next = started + m_options.interval;
    }
}
