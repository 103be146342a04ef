// The one reading path for content files: every loader reads its file, parses its JSON,
// names its assets and checks its keys and numbers through these, so damaged content is a
// content error with a short message instead of an exception, a wrapped number or a hang.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace quill {

using Json = nlohmann::json;

// Limits every content file is held to.
inline constexpr size_t kMaxContentFileBytes = size_t(256) << 20;
inline constexpr int kMaxJsonDepth = 100;          // nested lists and objects
inline constexpr size_t kMaxAssetNameLength = 128;  // well under any file system's name limit

// The whole file at path; false with error ("'path': cannot read the WHAT (why)") when it
// is missing, not a file, unreadable or larger than kMaxContentFileBytes.
bool ReadContentFile(const std::string& path, std::string& text, std::string& error, const char* what = "file");

// Parses text as the JSON of label. Broken syntax, nesting deeper than kMaxJsonDepth,
// numbers beyond double range and a key given twice in one object are errors naming label.
bool ParseContentJson(std::string_view text, const std::string& label, Json& out, std::string& error);

// ReadContentFile then ParseContentJson, with path as the label.
bool ReadContentJson(const std::string& path, Json& out, std::string& error, const char* what = "file");

// A value as it appears in a file, cut short for error messages.
std::string ShortValue(const Json& v);
std::string ShortText(std::string_view text);

// Asset names: letters, digits, '_', '-', '.' and spaces, at most kMaxAssetNameLength;
// with folders, '/' separates non-empty parts. Never "." or "..", so never a path outside.
enum class AssetNaming { Flat, Folders };
bool ValidAssetName(std::string_view name, AssetNaming naming = AssetNaming::Flat);

// The first key of object not in known; empty when every key is known (or v is no object).
std::string UnknownKey(const Json& object, std::initializer_list<std::string_view> known);

// Numbers read with their type's range: false when v is no number, is not whole (for the
// integer forms) or does not fit.
bool JsonToFloat(const Json& v, float& out);
bool JsonToDouble(const Json& v, double& out);
bool JsonToInt(const Json& v, long long lo, long long hi, long long& out);
// A string member of object, or fallback when it is missing or not a string.
std::string StringOr(const Json& object, const char* key, const std::string& fallback);

}  // namespace quill
