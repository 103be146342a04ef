// The reading path every loader shares: files, JSON limits, names and number ranges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/content_file.h"

namespace quill {
namespace {

// The rows sit on both sides of each limit. 1e308 still fits a double and 1e400 does not; a key
// repeated in a nested object loads, because duplicates count per object; 100 brackets load and
// 101 fail. The row of 100000 unclosed brackets must report depth, not a syntax error, so depth
// has to be checked during parsing, before the end of the text is reached.
TEST(ContentJson, RefusesWhatTheLibraryWouldTakeOrThrowOn) {
    struct Case { std::string text; const char* expect; };  // "" loads
    const Case cases[] = {
        {R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", ""},
        {R"({"a": 1e308})", ""},
        {R"({"a": 1e400})", "number overflow parsing '1e400'"},
        {R"({"a": -1e400})", "number overflow"},
        {R"({"a": 1, "a": 1})", "the key \"a\" is given twice in one object"},
        {R"({"x": [{"b": {"k": 1, "k": 2}}]})", "given twice in one object at x[0].b"},
        {std::string(100, '[') + std::string(100, ']'), ""},
        {std::string(101, '[') + std::string(101, ']'), "nested deeper than 100 levels"},
        {std::string(100000, '['), "nested deeper than 100 levels"},
        {"{\"a\": \"\xff\"}", "broken JSON: "},
        {R"({"a": tru})", "broken JSON: parse error at line 1, column 10: syntax error while parsing value - invalid literal"},
        {"", "broken JSON"},
    };
    for (const Case& c : cases) {
        Json doc;
        std::string error;
        const bool ok = ParseContentJson(c.text, "f.json", doc, error);
        if (!*c.expect) {
            EXPECT_TRUE(ok) << c.text.substr(0, 80) << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text.substr(0, 80);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file name.
        EXPECT_EQ(error.rfind("'f.json': ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // The message must stay short however long the input is, as with the 100000-bracket row.
        EXPECT_LT(error.size(), 300u) << error;
        // The JSON library puts its exception name in front of its own messages; that prefix must
        // not reach the reader.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
}

TEST(ContentJson, ShortValuesStayShort) {
    Json deep = Json::array();
    // Each pass wraps the previous value in a one-element array, giving 91 nested arrays in the
    // end.
    for (int i = 0; i < 90; ++i) deep = Json::array({deep});
    EXPECT_LE(ShortValue(deep).size(), 60u);
    EXPECT_EQ(ShortValue(Json::array({1, 2})), "[1,2]");
    EXPECT_EQ(ShortValue(Json(std::vector<int>(1000, 7))), "a list of 1000 values");
    EXPECT_LE(ShortValue(Json(std::string(100000, 'x'))).size(), 62u);
    // Cut on a character boundary: the message stays valid UTF-8.
    EXPECT_EQ(ShortText(std::string(56, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), std::string(56, 'a') + "...");
    // Each accented letter takes two bytes. With 55 letters before it, one fits: 55 + 2 + 3 dots
    // is 60 bytes. With 56 it would make 61, so the cut falls before it.
    EXPECT_EQ(ShortText(std::string(55, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), std::string(55, 'a') + "\xc3\xa9...");
}

TEST(ContentFiles, ReadErrorsNameTheFileAndWhy) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quill-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    struct Case { std::string path; const char* expect; };
    const Case cases[] = {
        {(dir / "ok.json").string(), ""},
        {(dir / "missing.json").string(), "cannot read the scene file (no such file)"},
        {dir.string(), "(not a file)"},
        {(dir / std::string(300, 'n')).string(), "cannot read the scene file"},
    };
    for (const Case& c : cases) {
        Json doc;
        std::string error;
        // The last argument supplies the wording "scene file" that the expected messages contain.
        const bool ok = ReadContentJson(c.path, doc, error, "scene file");
        EXPECT_EQ(ok, !*c.expect) << c.path;
        if (*c.expect) {
            EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(AssetNames, OneRuleForEveryLoader) {
    struct Case { std::string name; bool flat, folders; };
    // Only "camera/BobIdle" differs between the two namings. Allowing folders still refuses empty,
    // "." and ".." parts and a leading or trailing slash, and 128 characters is the longest name
    // accepted.
    const Case cases[] = {
        {"Door_27", true, true},      {"amb storm-2", true, true}, {"step.wav", true, true},
        {"camera/BobIdle", false, true}, {"", false, false},      {"..", false, false},
        {".", false, false},          {"a/../b", false, false},    {"/etc/passwd", false, false},
        {"a//b", false, false},       {"a/", false, false},        {"a\\b", false, false},
        {"a:b", false, false},        {std::string(128, 'x'), true, true},
        {std::string(129, 'x'), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidAssetName(c.name), c.flat) << c.name;
        EXPECT_EQ(ValidAssetName(c.name, AssetNaming::Folders), c.folders) << c.name;
    }
}

TEST(ContentNumbers, ConversionsKeepTheirTypesRange) {
    // The range lo to hi applies to the integer conversion only; value is compared only when whole
    // is true.
    struct Case { const char* json; long long lo, hi; bool whole; long long value; bool asFloat; };
    // 7.0 counts as whole and 7.5 does not. 9.3e18 lies above the largest long long, about
    // 9.22e18, so the range must be tested before casting. 1e39 fits a double but not a float,
    // whose limit is about 3.4e38.
    const Case cases[] = {
        {"7", 0, 10, true, 7, true},
        {"7.0", 0, 10, true, 7, true},
        {"7.5", 0, 10, false, 0, true},
        {"11", 0, 10, false, 0, true},
        {"-1", 0, 10, false, 0, true},
        {"3e9", -2147483648LL, 2147483647LL, false, 0, true},
        {"3000000000", -2147483648LL, 2147483647LL, false, 0, true},
        {"18446744073709551615", 0, 9223372036854775807LL, false, 0, true},
        {"9.3e18", -9223372036854775807LL, 9223372036854775807LL, false, 0, true},
        {"1e39", 0, 10, false, 0, false},
        {"\"7\"", 0, 10, false, 0, false},
        {"true", 0, 10, false, 0, false},
    };
    for (const Case& c : cases) {
        const Json v = Json::parse(c.json);
        // No row expects -99, so a conversion that reports success without writing n is caught.
        long long n = -99;
        EXPECT_EQ(JsonToInt(v, c.lo, c.hi, n), c.whole) << c.json;
        if (c.whole) {
            EXPECT_EQ(n, c.value) << c.json;
        }
        float f;
        EXPECT_EQ(JsonToFloat(v, f), c.asFloat) << c.json;
    }
    EXPECT_EQ(UnknownKey(Json::parse(R"({"a": 1, "b": 2})"), {"a", "b"}), "");
    EXPECT_EQ(UnknownKey(Json::parse(R"({"a": 1, "zz": 2})"), {"a", "b"}), "zz");
    // The key is present but holds a boolean, so the fallback is returned instead of a converted
    // value.
    EXPECT_EQ(StringOr(Json::parse(R"({"path": true})"), "path", "?"), "?");
}

}  // namespace
}  // namespace quill
