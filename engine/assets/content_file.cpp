// Reading content files: bounded file reads, a JSON parser that refuses what the DOM
// would take silently (duplicate keys) or crash on later (deep nesting), and the checks
// every loader shares.
#include "engine/assets/content_file.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

namespace quill {
namespace {

// Counted in bytes for text. ShortValue also uses it as the largest list or object it prints in
// full, and At() allows a path twice this long.
constexpr size_t kShortLength = 60;

// Builds the DOM like the library's own parser, and tracks where it is for errors.
class CheckedSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    // The false turns off exceptions in the library's builder. The builder writes straight into
    // root, so root must outlive this object.
    explicit CheckedSax(Json& root) : dom_(root, false) {}

    // Value() is true whatever the input; it is called first so that the enclosing list has
    // counted this element before the builder stores it.
    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Value() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return Value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return Value() && dom_.binary(v); }

    // Open comes first, so a container that is too deep is refused before the builder creates it.
    bool start_object(std::size_t n) { return Open(true) && dom_.start_object(n); }
    bool key(Json::string_t& k) {
        Frame& f = stack_.back();
        // The frame remembers every key of its object because the builder alone would let a second
        // value replace the first. Returning false stops the parser.
        if (!f.keys.insert(k).second) {
            error = "the key \"" + ShortText(k) + "\" is given twice in one object" + At();
            return false;
        }
        // Kept so that an error inside this key's value can name it in the path.
        f.key = k;
        return dom_.key(k);
    }
    // Dropping the frame makes the parent's key or count the end of the path again.
    bool end_object() { stack_.pop_back(); return dom_.end_object(); }
    bool start_array(std::size_t n) { return Open(false) && dom_.start_array(n); }
    bool end_array() { stack_.pop_back(); return dom_.end_array(); }

    // The parser calls this for its own errors, such as bad syntax. When a callback above returns
    // false it just stops, so the message set there is kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, ...": keep what follows the tag.
        std::string what = e.what();
        if (const size_t end = what.find("] "); what.rfind("[json.exception.", 0) == 0 && end != std::string::npos)
            what = what.substr(end + 2);
        // At most 200 bytes: 197 of the text and three dots.
        error = what.size() > 200 ? what.substr(0, 197) + "..." : what;
        return false;
    }

    std::string error;

private:
    // One frame for each container that is still open, the outermost first.
    struct Frame {
        bool object = false;
        size_t count = 0;  // elements begun so far, for lists
        std::string key;
        std::unordered_set<std::string> keys;
    };

    bool Value() {
        if (!stack_.empty() && !stack_.back().object) ++stack_.back().count;
        return true;
    }
    bool Open(bool object) {
        Value();
        // Tested before the push, so with a limit of 100 the hundredth nested container is
        // accepted and the next one refused.
        if (int(stack_.size()) >= kMaxJsonDepth) {
            error = "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels" + At();
            return false;
        }
        stack_.push_back({object, 0, {}, {}});
        return true;
    }
    // " at objects[2].children[0]", cut short.
    std::string At() const {
        // For the third entry of "objects" and the first of its "children", the frames are key
        // "objects", count 3, key "children", count 1, which gives objects[2].children[0]. A list
        // with nothing begun adds no index.
        std::string path;
        for (const Frame& f : stack_) {
            if (f.object) path += (path.empty() ? "" : ".") + f.key;
            else if (f.count > 0) path += "[" + std::to_string(f.count - 1) + "]";
            if (path.size() > 2 * kShortLength) return " at " + path.substr(0, 2 * kShortLength) + "...";
        }
        return path.empty() ? "" : " at " + path;
    }

    Dom dom_;
    std::vector<Frame> stack_;
};

}  // namespace

bool ReadContentFile(const std::string& path, std::string& text, std::string& error, const char* what) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        error = "'" + path + "': cannot read the " + what + " (" + why + ")";
        return false;
    };
    // The overloads that take an error code report through it instead of throwing, so failures
    // here become messages.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing path may come with or without an error code, depending on the library. Both give
    // "no such file", while other errors keep the system's own text.
    if (ec || !fs::exists(status)) return fail(ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "no such file");
    if (!fs::is_regular_file(status)) return fail("not a file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return fail(ec.message());
    // Compared at full width, before the size is cast and the buffer allocated, so the limit also
    // bounds the memory used.
    if (size > kMaxContentFileBytes)
        return fail(std::to_string(size) + " bytes, more than the " + std::to_string(kMaxContentFileBytes) + " a content file may have");
    // Binary mode stops Windows from translating line ends, which would make the count below
    // differ from the size on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open it");
    text.resize(size_t(size));
    in.read(text.data(), std::streamsize(size));
    // A short read is an error, so text is never accepted with a tail of zero bytes. An empty file
    // passes here, with empty text.
    if (size_t(in.gcount()) != size) return fail("it changed while being read");
    return true;
}

bool ParseContentJson(std::string_view text, const std::string& label, Json& out, std::string& error) {
    // Parsed into a local first, so out keeps its old value when the parse fails.
    Json doc;
    CheckedSax sax(doc);
    // The true makes anything after the first complete value an error; the false makes comments an
    // error too.
    if (!Json::sax_parse(text, &sax, Json::input_format_t::json, true, false)) {
        error = "'" + label + "': broken JSON: " + (sax.error.empty() ? "cannot parse" : sax.error);
        return false;
    }
    out = std::move(doc);
    return true;
}

bool ReadContentJson(const std::string& path, Json& out, std::string& error, const char* what) {
    std::string text;
    return ReadContentFile(path, text, error, what) && ParseContentJson(text, path, out, error);
}

// The result is at most 60 bytes. A text of 61 is cut at byte 57 or a little earlier, then gets
// three dots; the loop steps back over continuation bytes (10xxxxxx) so that a split character is
// dropped whole.
std::string ShortText(std::string_view text) {
    if (text.size() <= kShortLength) return std::string(text);
    // Cut on a character boundary so the message stays valid UTF-8.
    size_t cut = kShortLength - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string ShortValue(const Json& v) {
    // Parsed files nest at most kMaxJsonDepth deep, so dump's recursion is bounded; values
    // built in code are no deeper.
    if (v.is_array() && v.size() > kShortLength) return "a list of " + std::to_string(v.size()) + " values";
    if (v.is_object() && v.size() > kShortLength) return "an object of " + std::to_string(v.size()) + " keys";
    // A string over 240 bytes is shortened before it is escaped, so a huge one is not dumped just
    // to be cut. The replace handler matters because dump otherwise throws on invalid UTF-8.
    if (v.is_string() && v.get_ref<const std::string&>().size() > 4 * kShortLength)
        return Json(ShortText(v.get_ref<const std::string&>())).dump(-1, ' ', false, Json::error_handler_t::replace);
    return ShortText(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool ValidAssetName(std::string_view name, AssetNaming naming) {
    if (name.empty() || name.size() > kMaxAssetNameLength) return false;
    size_t start = 0;
    while (true) {
        // In Flat naming no slash is looked for, so the whole name is one part and the character
        // check below refuses any '/'.
        const size_t slash = naming == AssetNaming::Folders ? name.find('/', start) : std::string_view::npos;
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // A leading, trailing or doubled slash shows up as an empty part: "a//b" splits into "a",
        // "" and "b".
        if (part.empty() || part == "." || part == "..") return false;
        // Backslash and colon are not on the list, which rules out Windows separators and drive
        // letters. The cast is needed because isalnum is undefined for negative char values.
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ')) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string UnknownKey(const Json& object, std::initializer_list<std::string_view> known) {
    if (!object.is_object()) return {};
    // The library keeps object keys sorted, so the first unknown key is the first in that order,
    // not in the file's.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (std::string_view k : known) found = found || it.key() == k;
        if (!found) return it.key();
    }
    return {};
}

bool JsonToDouble(const Json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    // out is already written when this returns false, so callers must not use it then.
    return std::isfinite(out);
}

bool JsonToFloat(const Json& v, float& out) {
    double d;
    // Checked before the cast, since converting a double outside float's range is undefined. 1e39
    // is refused, as the largest float is about 3.4e38.
    if (!JsonToDouble(v, d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool JsonToInt(const Json& v, long long lo, long long hi, long long& out) {
    if (v.is_number_integer()) {
        // Unsigned values above the signed range are out of every range we take.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi)) return false;
        out = v.get<long long>();
        return out >= lo && out <= hi;
    }
    double d;
    // Whole numbers written as floating point are accepted: 3.0 and 1e3 pass as 3 and 1000, while
    // 3.5 fails the floor test.
    if (!JsonToDouble(v, d) || d != std::floor(d) || d < double(lo) || d > double(hi)) return false;
    // double(hi) may round up past hi (2^63 for the largest long long).
    if (d >= 9.2e18 || d <= -9.2e18) return false;
    out = static_cast<long long>(d);
    return true;
}

std::string StringOr(const Json& object, const char* key, const std::string& fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    // An empty string in the file is a value like any other and is returned, not replaced by the
    // fallback.
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace quill
