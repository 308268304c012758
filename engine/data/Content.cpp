/*
 * Locates content files under one process-wide root folder, reads them whole and parses JSON,
 * reporting failure by a false or empty result and a message. ReadJson chains the steps: Resolve
 * checks the path, FileReader fetches the bytes, and ParseJson feeds them through a SAX builder
 * that can stop midway and still name the place. The root is looked up on first use and SetRoot
 * replaces it. Messages that may carry keys or names from content pass through OneLine before they
 * leave ParseJson.
 */
#include "engine/data/Content.h"

#include "engine/platform/FileReader.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Looks around the real location of the running program. For /opt/x/bin/app it tries
// /opt/x/bin/content, /opt/x/share/arcpark/content and /opt/content, in that order; the source
// folder fixed at compile time is the fallback when the link cannot be read or none of these is a
// directory.
fs::path FindDefaultRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {exe.parent_path() / "content", exe.parent_path() / "../share/arcpark/content",
              exe.parent_path() / "../../content"}) {
            if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
        }
    }
    return fs::path(ARCPARK_SOURCE_CONTENT_DIR);
}
// The static is initialised on the first call, so the search runs once, even if that first call
// comes from SetRoot and the result is overwritten at once.
fs::path& RootStorage() {
    static fs::path root = FindDefaultRoot();
    return root;
}

// Escapes a key for use in a JSON pointer: "a/b~c" becomes "a~1b~0c". Going character by character
// keeps the '~' of an escape just written from being escaped again.
std::string EscapePointerStep(std::string_view step) {
    std::string out;
    out.reserve(step.size());
    for (char c : step) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

/// Builds the document from the parser's events, keeping track of where it is, so that every
/// fault (the parser's own, a number no double holds, a limit) names its JSON pointer. Nothing is
/// built past a limit: the parse stops at once.
class DocumentBuilder {
public:
    explicit DocumentBuilder(json& root) : m_root(root) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool v) { return Add(v); }
    bool number_integer(json::number_integer_t v) { return Add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Add(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Add(v); }
    bool string(json::string_t& v) {
        // The size is that of the decoded string, so an escape sequence counts as what it stands
        // for, not as its length in the file.
        if (v.size() > Content::kMaxStringBytes) return Fail(LongString());
        return Add(std::move(v));
    }
    bool binary(json::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(size_t) { return Open(json::object()); }
    bool key(json::string_t& k) {
        if (k.size() > Content::kMaxStringBytes) return Fail(LongString());
        // A key event comes only inside an open object, so the stack is not empty. The key waits
        // in the frame until its value arrives: Place stores under it and Pointer names it.
        Frame& f = m_stack.back();
        f.key = std::move(k);
        f.hasKey = true;
        return true;
    }
    bool end_object() {
        m_stack.pop_back();
        return true;
    }
    bool start_array(size_t) { return Open(json::array()); }
    bool end_array() {
        m_stack.pop_back();
        return true;
    }
    // Strips the library's prefix and its position: the message shown below becomes "not valid
    // JSON: syntax error ...". A number overflow has no "parse error" part and keeps its own
    // wording. Returning false ends the parse.
    bool parse_error(size_t byte, const std::string& lastToken, const json::exception& ex) {
        m_error = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
        if (size_t close = m_error.find("] ");
            m_error.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            m_error.erase(0, close + 2);
        if (m_error.rfind("parse error", 0) == 0) {
            size_t colon = m_error.find(": ");
            m_error = "not valid JSON: " + (colon == std::string::npos ? m_error : m_error.substr(colon + 2));
        }
        // The parser counts the bytes read, up to the end of the offending token.
        m_errorOffset = byte - std::min(byte, lastToken.size());
        m_hasOffset = true;
        m_pointer = Pointer();
        return false;
    }

    const std::string& Error() const { return m_error; }
    const std::string& ErrorPointer() const { return m_pointer; }
    /// Where the offending token starts, for a fault the parser found.
    bool HasErrorOffset() const { return m_hasOffset; }
    size_t ErrorOffset() const { return m_errorOffset; }

private:
    struct Frame {
        json* container;
        std::string key; ///< objects: the key of the value being read
        bool hasKey = false;
    };

    std::string LongString() const {
        return "a string longer than " + std::to_string(Content::kMaxStringBytes) + " bytes";
    }

    // Used for limits and unsupported values. It records no offset, so ParseJson adds no line and
    // column to these messages.
    bool Fail(std::string message) {
        m_error = std::move(message);
        m_pointer = Pointer();
        return false;
    }

    // Joins one step per open container. While b is being read in {"a":[1,2,{"b": the stack gives
    // "a", then the array of size 3 with an open child gives 2, then "b": "/a/2/b". An object with
    // no key pending ends the path at itself.
    std::string Pointer() const {
        std::string p;
        for (size_t i = 0; i < m_stack.size(); ++i) {
            const Frame& f = m_stack[i];
            if (f.container->is_array()) {
                // An open container below holds its place already; at the top the value comes next.
                size_t size = f.container->size();
                p += "/" + std::to_string(i + 1 < m_stack.size() && size > 0 ? size - 1 : size);
            } else if (f.hasKey) {
                p += "/" + EscapePointerStep(f.key);
            } else {
                break;
            }
        }
        return p;
    }

    json* Place(json&& value) {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Frame& f = m_stack.back();
        if (f.container->is_array()) {
            f.container->push_back(std::move(value));
            return &f.container->back();
        }
        // A repeated key finds the slot of its earlier value, so the last one wins.
        json& slot = (*f.container)[f.key];
        slot = std::move(value);
        return &slot;
    }

    bool Add(json&& value) {
        Place(std::move(value));
        // With the key unmarked, a syntax error right after the value points at the enclosing
        // object instead of the finished member.
        if (!m_stack.empty()) m_stack.back().hasKey = false;
        return true;
    }

    bool Open(json&& container) {
        // 256 containers may be open at once; the 257th is refused before it joins the document.
        if (m_stack.size() >= static_cast<size_t>(Content::kMaxJsonDepth))
            return Fail("nested deeper than " + std::to_string(Content::kMaxJsonDepth) +
                        " arrays and objects");
        // The parent's key stays marked, unlike in Add, because Pointer needs it to name the way
        // down to the open child.
        json* placed = Place(std::move(container));
        m_stack.push_back({placed, {}, false});
        return true;
    }

    json& m_root;
    // The open containers, outermost first. A pointer into its parent stays valid: a parent gets
    // no new element while a child is open.
    std::vector<Frame> m_stack;
    std::string m_error;
    std::string m_pointer;
    size_t m_errorOffset = 0;
    bool m_hasOffset = false;
};

/// 1-based line and column of a byte offset.
void LineAndColumn(std::string_view text, size_t offset, size_t& line, size_t& column) {
    offset = std::min(offset, text.size());
    line = 1 + static_cast<size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    const size_t newline = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
    column = offset - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
}

} // namespace

const fs::path& Content::Root() {
    return RootStorage();
}

void Content::SetRoot(fs::path root) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(root, ec);
    // The folder need not exist: a missing tail is kept as written, and a path that cannot be made
    // canonical is stored as given.
    RootStorage() = ec ? root : canonical;
}

// Works on the path's text without touching the disk, so a missing file shows up only on reading.
// "a/../b.json" becomes "b.json", while "a/../../b.json" becomes "../b.json" and is refused.
std::optional<fs::path> Content::Resolve(std::string_view relative, std::string& error) {
    fs::path rel(relative);
    if (relative.empty() || rel.is_absolute()) {
        error = "content path '" + std::string(relative) + "' must be relative to the content folder";
        return std::nullopt;
    }
    fs::path normal = rel.lexically_normal();
    // Normalising a relative path leaves ".." only at its front, so the first step is enough to
    // test.
    if (!normal.empty() && *normal.begin() == "..") {
        error = "content path '" + std::string(relative) + "' leaves the content folder";
        return std::nullopt;
    }
    return Root() / normal;
}

std::optional<std::string> Content::ReadText(std::string_view relative, std::string& error, size_t maxBytes) {
    auto path = Resolve(relative, error);
    if (!path) return std::nullopt;
    std::string why;
    auto bytes = FileReader::ReadRegular(*path, maxBytes, why);
    if (!bytes) error = std::string(relative) + ": " + why;
    return bytes;
}

bool Content::ParseJson(std::string_view name, std::string_view text, json& out, std::string& error) {
    // Parsing goes into a local document, so the caller's value is untouched on failure.
    json doc;
    DocumentBuilder builder(doc);
    bool ok = false;
    try {
        // The last argument demands the end of the text after the value: "{} x" is a fault, not an
        // empty object.
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    } catch (const json::exception& e) {
        error = OneLine(std::string(name) + ": " + e.what());
        return false;
    }
    if (!ok) {
        error = OneLine(name);
        if (!builder.ErrorPointer().empty()) error += ":" + OneLine(builder.ErrorPointer());
        error += ": " + OneLine(builder.Error().empty() ? std::string("not valid JSON") : builder.Error());
        if (builder.HasErrorOffset()) {
            size_t line = 0, column = 0;
            LineAndColumn(text, builder.ErrorOffset(), line, column);
            error += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
        }
        return false;
    }
    out = std::move(doc);
    return true;
}

std::string Content::OneLine(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (char c : message) {
        // Without the cast, bytes of 0x80 and up could be negative and look like control
        // characters; as it is, UTF-8 text passes unchanged. Backslashes are left alone too, so a
        // second pass changes nothing.
        auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            const char* hex = "0123456789ABCDEF";
            out += "\\x";
            // The high four bits, then the low four: byte 0x1B is written as \x1B.
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool Content::ReadJson(std::string_view relative, json& out, std::string& error) {
    auto text = ReadText(relative, error, kMaxJsonBytes);
    return text && ParseJson(relative, *text, out, error);
}

// The path is used as given and skips Resolve, so neither the root nor its rules apply.
bool Content::ReadJsonFile(const fs::path& file, json& out, std::string& error) {
    std::string why;
    auto text = FileReader::ReadRegular(file, kMaxJsonBytes, why);
    if (!text) {
        error = file.string() + ": " + why;
        return false;
    }
    return ParseJson(file.string(), *text, out, error);
}
