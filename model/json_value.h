// JSON read from outside (remote control's requests) as a tree of values, and the writing of
// JSON strings. The reader trusts nothing: it accepts RFC 8259 text only (one value, blanks
// around it), refuses nesting deeper than the caller's limit before it recurses further, a
// string with a raw control character or a bad escape, and anything after the value.
// Strings become UTF-16 (invalid UTF-8 as U+FFFD, \u escapes unit by unit). Any thread; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vonu {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::wstring text;  // a String's value
    std::vector<JsonValue> items;
    std::vector<std::pair<std::wstring, JsonValue>> members;  // in the order given

    bool IsString() const { return kind == Kind::String; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsObject() const { return kind == Kind::Object; }
    bool IsNumber() const { return kind == Kind::Number; }
    // The last member of that name (an Object's), or null.
    const JsonValue* Find(std::wstring_view name) const;
};

struct JsonParse {
    std::optional<JsonValue> value;
    bool tooDeep = false;  // refused for nesting alone
};

// The top-level value is depth 1; an array or object inside it depth 2, and so on.
JsonParse ParseJson(std::string_view utf8, int maxDepth);

// The text as a quoted JSON string in UTF-8: quote, backslash and control characters
// escaped; a lone surrogate becomes U+FFFD.
void AppendJsonString(std::string& out, std::wstring_view text);

}  // namespace vonu
