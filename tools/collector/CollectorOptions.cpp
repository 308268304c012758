/*
 * Turns the collector's command line and environment into one filled CollectorOptions, or into an
 * error text. Parse walks the arguments once as name and value pairs, and only then adds keys from
 * the environment, checks what is required, fills defaults and finds the store's password. That
 * order lets options come in any sequence. The first problem ends the parse, which may leave the
 * options partly filled, so they are to be used only when it returns true.
 */
#include "tools/collector/CollectorOptions.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace {

// Takes the text only if strtod consumed all of it, so "1.5x" is refused. The last comparison
// turns away negative numbers and also NaN, which compares false with everything.
bool Number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && out >= 0;
}

// Stricter than Number: from_chars takes no leading space or plus sign and reports a value too
// large for long long through ec. "-5" does parse, and is refused by the final check.
bool Whole(const std::string& text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Drops empty pieces, so "a,,b," gives a and b, and an empty text gives nothing. Spaces are kept
// as part of a piece.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        // Steps past the comma. After the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return out;
}

} // namespace

// The defaults in brackets are plain text, not read from the option structs, so a changed default
// has to be changed here too.
const char* CollectorOptions::Usage() {
    return "usage: arcpark-collector --spool DIR --key KEY [options]\n"
           "  --listen HOST             address to listen on (127.0.0.1)\n"
           "  --port N                  port (8080; 0: any free one, printed)\n"
           "  --spool DIR               the on-disk queue of accepted rows\n"
           "  --key KEY                 a build's public key (again for more; or "
           "ARCPARK_COLLECTOR_KEYS=a,b)\n"
           "  --allow-origin ORIGIN     a page origin that may post (again for more; * for any)\n"
           "  --clickhouse URL          the store's HTTP address (http://127.0.0.1:8123); again for\n"
           "                            more servers, tried in turn when one fails\n"
           "  --clickhouse-user NAME    (collector)\n"
           "  --clickhouse-password-file FILE  else ARCPARK_CLICKHOUSE_COLLECTOR_PASSWORD\n"
           "  --table NAME              (arcpark.events)\n"
           "  --batch-rows N            rows per insert at most (500000)\n"
           "  --interval-ms N           between inserts (1000)\n"
           "  --install-rate R --install-burst B   rows a second per install (200, 20000; 0: no limit)\n"
           "  --address-rate R --address-burst B   rows a second per address (2000, 100000; 0: no limit)\n"
           "  --max-clock-ahead S       seconds a row's time may be ahead of the collector's (3600)\n"
           "  --max-event-age S         seconds a row may be old (34560000)\n"
           "  --max-spool-mb N          rows waiting for the store at most (2048)\n"
           "  --threads N               connections served at once (32)\n";
}

// A repeated option overwrites its earlier value, except for keys, origins and store addresses,
// which add up.
bool CollectorOptions::Parse(const std::vector<std::string>& args, CollectorOptions& o, std::string& error) {
    std::string passwordFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Tested before a value is asked for, so that it works as the last argument. The error is
        // then the bare word "usage" instead of a message.
        if (name == "--help" || name == "-h") return error = "usage", false;
        if (i + 1 >= args.size())
            return error = name + ": expected a value (--help lists the options)", false;
        // Moves on to the value, so the loop's own step lands on the next name.
        const std::string& v = args[++i];
        long long whole = 0;
        double number = 0;
        // Sets the error and yields false, so a branch can report and leave in one return.
        auto bad = [&](const char* what) { return error = name + " " + v + ": expected " + what, false; };
        if (name == "--listen")
            o.host = v;
        else if (name == "--port") {
            // 0 passes on purpose: it asks for any free port.
            if (!Whole(v, whole) || whole > 65535) return bad("a port");
            o.port = static_cast<int>(whole);
        } else if (name == "--spool")
            o.spool = v;
        else if (name == "--key")
            o.http.keys.push_back(v);
        else if (name == "--allow-origin")
            o.http.allowOrigins.push_back(v);
        else if (name == "--clickhouse")
            o.store.urls.push_back(v);
        else if (name == "--clickhouse-user")
            o.store.user = v;
        else if (name == "--clickhouse-password-file")
            passwordFile = v;
        else if (name == "--table")
            o.store.table = v;
        else if (name == "--batch-rows") {
            if (!Whole(v, whole) || whole == 0) return bad("a number of rows");
            o.store.batchRows = static_cast<size_t>(whole);
        } else if (name == "--interval-ms") {
            if (!Whole(v, whole)) return bad("milliseconds");
            o.store.interval = std::chrono::milliseconds(whole);
        } else if (name == "--install-rate" || name == "--install-burst" || name == "--address-rate" ||
                   name == "--address-burst") {
            // 0 is accepted and means no limit. The chain of conditionals below picks one of the
            // four fields as the target of a single assignment.
            if (!Number(v, number)) return bad("a number of rows");
            (name == "--install-rate"    ? o.http.installRowsPerSecond
             : name == "--install-burst" ? o.http.installBurst
             : name == "--address-rate"  ? o.http.addressRowsPerSecond
                                         : o.http.addressBurst) = number;
        } else if (name == "--max-clock-ahead") {
            if (!Whole(v, whole)) return bad("seconds");
            o.http.schema.maxAheadSeconds = whole;
        } else if (name == "--max-event-age") {
            if (!Whole(v, whole)) return bad("seconds");
            o.http.schema.maxAgeSeconds = whole;
        } else if (name == "--max-spool-mb") {
            if (!Whole(v, whole) || whole == 0) return bad("megabytes");
            // Megabytes to bytes: 2048 becomes 2147483648, which is why the value is widened to 64
            // bits before the shift.
            o.spoolLimits.maxBytes = static_cast<uint64_t>(whole) << 20;
        } else if (name == "--threads") {
            if (!Whole(v, whole) || whole == 0 || whole > 4096) return bad("a number from 1 to 4096");
            o.http.threads = static_cast<int>(whole);
        } else {
            return error = name + ": no such option (--help lists them)", false;
        }
    }
    // These keys join those given by --key and do not replace them.
    if (const char* keys = std::getenv("ARCPARK_COLLECTOR_KEYS"))
        for (const std::string& k : SplitCommas(keys))
            o.http.keys.push_back(k);
    if (o.spool.empty()) return error = "--spool DIR is needed: accepted rows are kept there", false;
    if (o.http.keys.empty()) return error = "no build key given (--key or ARCPARK_COLLECTOR_KEYS)", false;
    // Added only when no address was given; a default put in before the loop would stay in the
    // list beside the user's own servers.
    if (o.store.urls.empty()) o.store.urls.push_back("http://127.0.0.1:8123");
    for (const std::string& url : o.store.urls)
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
            return error = "--clickhouse: expected an http:// or https:// address", false;
    if (o.store.user.empty()) o.store.user = "collector";
    if (!passwordFile.empty()) {
        // Only the first line counts, without its line break. An empty file fails here, while a
        // blank first line gives an empty password and is caught below.
        std::ifstream in(passwordFile);
        if (!in || !std::getline(in, o.store.password))
            return error = "--clickhouse-password-file " + passwordFile + ": cannot read it", false;
    } else if (const char* password = std::getenv("ARCPARK_CLICKHOUSE_COLLECTOR_PASSWORD")) {
        o.store.password = password;
    }
    if (o.store.password.empty())
        return error = "no password for the store (--clickhouse-password-file or "
                       "ARCPARK_CLICKHOUSE_COLLECTOR_PASSWORD)",
               false;
    // Derived last, from the final spool directory, so the file sits beside the waiting rows.
    o.store.deadLetter = o.spool / "dead-letter.ndjson";
    return true;
}
