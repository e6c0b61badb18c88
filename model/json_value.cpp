/*
 * Parses UTF-8 JSON text into a JsonValue tree and writes wide text as a JSON string. Parser walks
 * the text once with a single position. Value looks at the next character and hands off to Object,
 * Array, String, Number or a literal; containers recurse with the depth one higher, and any
 * failure returns false up the chain. Run accepts the result only if the whole text was used apart
 * from trailing blanks, and reports separately whether the depth limit stopped it. Strings are
 * kept as wide text: runs of raw bytes are converted from UTF-8 in one piece, and escapes are
 * decoded between them.
 */
#include "model/json_value.h"

#include <cstdlib>

#include "model/decimal.h"
#include "model/text_encoding.h"

namespace vonu {
namespace {

class Parser {
public:
    Parser(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    // On a failed parse, value keeps its default; tooDeep is still reported, so a caller can tell
    // a too-deep text from a malformed one.
    JsonParse Run() {
        JsonParse result;
        JsonValue v;
        if (Value(v, 1)) {
            Blanks();
            // Text after the first value, such as "1 2", fails the whole parse.
            if (pos_ == text_.size()) result.value = std::move(v);
        }
        result.tooDeep = tooDeep_;
        return result;
    }

private:
    void Blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\n'))
            ++pos_;
    }
    bool Take(char c) {
        Blanks();
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Word skips no blanks; Value has already skipped them before dispatching here.
    bool Word(std::string_view w) {
        if (text_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        // Example: with maxDepth 2, the text [[1]] reaches the number at depth 3 and fails as too
        // deep; the top value is depth 1.
        if (depth > maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        Blanks();
        if (pos_ >= text_.size()) return false;
        switch (text_[pos_]) {
            case '{':
                return Object(v, depth);
            case '[':
                return Array(v, depth);
            case '"':
                v.kind = JsonValue::Kind::String;
                return String(v.text);
            case 't':
                v.kind = JsonValue::Kind::Bool;
                v.boolean = true;
                return Word("true");
            case 'f':
                v.kind = JsonValue::Kind::Bool;
                return Word("false");
            // null sets no kind, so the value keeps the kind it was constructed with.
            case 'n':
                return Word("null");
            default:
                return Number(v);
        }
    }

    bool Object(JsonValue& v, int depth) {
        // Value saw the opening brace but left it; this step consumes it, as Array does for its
        // bracket.
        ++pos_;
        v.kind = JsonValue::Kind::Object;
        if (Take('}')) return true;
        for (;;) {
            std::wstring name;
            Blanks();
            // Blanks are skipped first because String expects the quote at the current position.
            if (!String(name) || !Take(':')) return false;
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            // Members keep their text order, duplicates included; Find looks from the end, so the
            // last of equal names wins.
            v.members.emplace_back(std::move(name), std::move(member));
            if (Take('}')) return true;
            // A trailing comma fails: in {"a":1,} the next String finds no quote, and in [1,]
            // Number finds no digit.
            if (!Take(',')) return false;
        }
    }

    bool Array(JsonValue& v, int depth) {
        ++pos_;
        v.kind = JsonValue::Kind::Array;
        if (Take(']')) return true;
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }

    // Follows JSON's number form: an optional minus, a lone 0 or a run of digits, then an optional
    // fraction and an optional exponent, each of which needs at least one digit.
    bool Number(JsonValue& v) {
        const size_t start = pos_;
        auto digits = [&] {
            const size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        // A leading 0 takes no more digits, so in "01" the number stops after the 0 and the 1 left
        // over makes the parse fail.
        if (pos_ < text_.size() && text_[pos_] == '0')
            ++pos_;
        else if (!digits())
            return false;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return false;
        }
        v.kind = JsonValue::Kind::Number;
        // strtod gets a copy because the view is not NUL-terminated; the matched span is already
        // known to be a valid number.
        v.number = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
        return true;
    }

    // The opening quote is next.
    bool String(std::wstring& out) {
        if (pos_ >= text_.size() || text_[pos_] != '"') return false;
        ++pos_;
        size_t run = pos_;  // start of the raw bytes not yet converted
        // Plain bytes, multi-byte UTF-8 sequences included, are converted in one call at each
        // quote or backslash, so no character is split between calls.
        auto flush = [&](size_t end) {
            if (end > run) out += Utf8ToWide(text_.substr(run, end - run));
        };
        while (pos_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                flush(pos_);
                ++pos_;
                return true;
            }
            // Unescaped control bytes below 0x20 are not allowed inside a string.
            if (c < 0x20) return false;
            if (c != '\\') {
                ++pos_;
                continue;
            }
            flush(pos_);
            if (++pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += L'"'; break;
                case '\\': out += L'\\'; break;
                case '/': out += L'/'; break;
                case 'b': out += L'\b'; break;
                case 'f': out += L'\f'; break;
                case 'n': out += L'\n'; break;
                case 'r': out += L'\r'; break;
                case 't': out += L'\t'; break;
                case 'u': {
                    if (text_.size() - pos_ < 4) return false;
                    unsigned unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = HexDigitValue(static_cast<unsigned char>(text_[pos_++]));
                        if (d < 0) return false;
                        unit = unit * 16 + static_cast<unsigned>(d);
                    }
                    out += static_cast<wchar_t>(unit);
                    break;
                }
                default:
                    return false;
            }
            // The raw run restarts just after the escape.
            run = pos_;
        }
        // Text that ends before the closing quote fails.
        return false;
    }

    std::string_view text_;
    int maxDepth_;
    size_t pos_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

const JsonValue* JsonValue::Find(std::wstring_view name) const {
    // Searches from the last member, so with duplicate names the last one is returned.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

JsonParse ParseJson(std::string_view utf8, int maxDepth) { return Parser(utf8, maxDepth).Run(); }

void AppendJsonString(std::string& out, std::wstring_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    auto flush = [&](size_t end) {
        if (end > run) out += WideToUtf8(text.substr(run, end - run));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0x20 && c != L'"' && c != L'\\') continue;
        flush(i);
        // The run restarts after the escaped unit, so the next flush does not copy it again.
        run = i + 1;
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        }
    }
    flush(text.size());
    out += '"';
}

}  // namespace vonu
