// Rich-text tags and line layout.
#include "engine/ui/rich_text.h"

#include <cstdlib>
#include <utility>

namespace quill {
namespace {

struct NamedColor {
    const char* name;
    unsigned rgb;
};
// The colour names the tags accept.
constexpr NamedColor kColors[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},  {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},  {"yellow", 0xffff00},
};

// Reads two hex digits starting at that offset and scales them to 0..1: "80" gives 128 / 255,
// about 0.502. The caller must have checked the digits first, because strtol turns bad ones into 0
// without an error.
float Byte(std::string_view hex, size_t at) {
    return float(std::strtol(std::string(hex.substr(at, 2)).c_str(), nullptr, 16)) / 255.0f;
}

enum class TagKind { None, Color, Size, Bold, Italic };

struct Tag {
    TagKind kind = TagKind::None;
    bool closing = false;
    Color color;
    float size = 0;
    size_t length = 0;  // characters the tag spans
};

// A tag starting at text[at] == '<', or kind None.
Tag ReadTag(std::string_view text, size_t at) {
    Tag tag;
    const size_t end = text.find('>', at);
    // With no '>' ahead the kind stays None, and ParseRichText keeps the '<' as an ordinary
    // character.
    if (end == std::string_view::npos) return tag;
    std::string_view body = text.substr(at + 1, end - at - 1);
    // Counts both brackets, so "<b>" spans 3. It is set even for tags refused below; the caller
    // uses it only when the kind is not None.
    tag.length = end - at + 1;
    if (!body.empty() && body[0] == '/') {
        tag.closing = true;
        body.remove_prefix(1);
    }
    std::string_view name = body, value;
    if (const size_t eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    // "<color=red>" and "</color>" skip this block. "<b>" enters it and goes on, while "<color>"
    // and "</b=1>" leave with kind None. "<b=1>" also skips it, and the empty-value tests below
    // refuse it.
    if (tag.closing != value.empty()) {
        // Closing tags carry no value; opening colour and size tags need one.
        if (!(name == "b" || name == "i") || !value.empty()) return tag;
    }
    if (name == "b" && value.empty()) tag.kind = TagKind::Bold;
    else if (name == "i" && value.empty()) tag.kind = TagKind::Italic;
    else if (name == "color") {
        if (!tag.closing && !ParseTagColor(value, tag.color)) return tag;
        tag.kind = TagKind::Color;
    } else if (name == "size") {
        if (!tag.closing) {
            char* stop = nullptr;
            const std::string v(value);
            tag.size = std::strtof(v.c_str(), &stop);
            // A character left after the number refuses the tag, so "20px" is not a size. The
            // negated comparison turns down NaN along with zero and negative sizes.
            if (!stop || *stop || !(tag.size > 0)) return tag;
        }
        tag.kind = TagKind::Size;
    }
    return tag;
}

}  // namespace

// Writes out only on success. Names must match the table exactly, in lower case, while hex digits
// may be in either case.
bool ParseTagColor(std::string_view value, Color& out) {
    if (!value.empty() && value[0] == '#') {
        const std::string_view hex = value.substr(1);
        if ((hex.size() != 6 && hex.size() != 8) || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            return false;
        out = Color(Byte(hex, 0), Byte(hex, 2), Byte(hex, 4), hex.size() == 8 ? Byte(hex, 6) : 1.0f);
        return true;
    }
    for (const NamedColor& c : kColors)
        if (value == c.name) {
            // For orange, 0xffa500, the shifts give 0xff, 0xa5 and 0x00, which become 1, about
            // 0.647 and 0.
            out = Color(float(c.rgb >> 16) / 255.0f, float((c.rgb >> 8) & 0xff) / 255.0f, float(c.rgb & 0xff) / 255.0f);
            return true;
        }
    return false;
}

// Walks the text once, gathering characters into one run until an accepted tag changes the style:
// "a<b>c</b>" gives a plain "a" and a bold "c". Empty text gives no runs when rich, but one empty
// run when not.
std::vector<TextRun> ParseRichText(std::string_view text, const Color& base, bool rich) {
    std::vector<TextRun> runs;
    if (!rich) {
        runs.push_back({std::string(text), base});
        return runs;
    }
    // The first entry of each stack is the style outside all tags. It is never popped, since a
    // closing tag counts only while there is more than one entry, so back() is valid throughout.
    std::vector<Color> colors{base};
    std::vector<float> sizes{0};
    int bold = 0, italic = 0;
    TextRun current{{}, base};
    // Stores the gathered text, if there is some, then loads the style now in force. Adjacent tags
    // therefore leave no empty runs.
    auto flush = [&] {
        if (!current.text.empty()) runs.push_back(current);
        current.text.clear();
        current.color = colors.back();
        current.size = sizes.back();
        current.bold = bold > 0;
        current.italic = italic > 0;
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const Tag tag = ReadTag(text, i);
            bool used = tag.kind != TagKind::None;
            if (used && tag.closing) {
                // A closing tag with nothing open is plain text.
                switch (tag.kind) {
                    case TagKind::Color: used = colors.size() > 1; break;
                    case TagKind::Size: used = sizes.size() > 1; break;
                    case TagKind::Bold: used = bold > 0; break;
                    default: used = italic > 0; break;
                }
            }
            if (used) {
                // Must come before the stacks change, so that the text ahead of the tag keeps its
                // old style. The second flush then finds no text and only picks up the new style.
                flush();
                switch (tag.kind) {
                    case TagKind::Color: tag.closing ? colors.pop_back() : colors.push_back(tag.color); break;
                    case TagKind::Size: tag.closing ? sizes.pop_back() : sizes.push_back(tag.size); break;
                    case TagKind::Bold: bold += tag.closing ? -1 : 1; break;
                    default: italic += tag.closing ? -1 : 1; break;
                }
                flush();
                i += tag.length;
                continue;
            }
        }
        // Steps over one character, not the whole refused tag, so a real tag inside it is still
        // found: in "<<b>x" the first '<' is text and "<b>" is then read.
        current.text += text[i++];
    }
    flush();
    return runs;
}

std::string PlainText(std::string_view text) {
    std::string out;
    for (const TextRun& r : ParseRichText(text, Color())) out += r.text;
    return out;
}

// Cuts each run into tokens, either all spaces or free of them, and places them one after another.
// Tokens do not cross runs, so a word whose style changes midway is measured and wrapped in parts.
// There is at least one line, even for no runs.
std::vector<TextLine> LayoutText(const std::vector<TextRun>& runs, float size, float maxWidth, bool wrap,
                                 const MeasureText& measure) {
    std::vector<TextLine> lines(1);
    float x = 0;
    bool wrapped = false;  // the current line began at a wrap
    auto sizeOf = [&](const TextRun& r) { return r.size > 0 ? r.size : size; };
    auto newLine = [&] {
        lines.push_back({});
        x = 0;
    };
    auto place = [&](size_t run, std::string_view piece, float w) {
        TextLine& line = lines.back();
        line.height = std::max(line.height, sizeOf(runs[run]));
        // A token that continues the last piece of the same run is joined to it, so "a b" at the
        // start of a line is one piece, not three.
        if (!line.pieces.empty() && line.pieces.back().run == run && line.pieces.back().x + line.pieces.back().width == x) {
            line.pieces.back().text += piece;
            line.pieces.back().width += w;
        } else {
            line.pieces.push_back({run, std::string(piece), x, w});
        }
        x += w;
        // Only a token with something visible moves the width: a 20-pixel word followed by 10
        // pixels of spaces leaves it at 20 with x at 30. AlignLines relies on this to centre what
        // is seen.
        if (piece.find_first_not_of(' ') != std::string_view::npos) line.width = x;
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& t = runs[r].text;
        const float s = sizeOf(runs[r]);
        for (size_t i = 0; i < t.size();) {
            if (t[i] == '\n') {
                // Gives a blank line the height of the run that holds its newline, as nothing is
                // placed on it.
                lines.back().height = std::max(lines.back().height, s);
                newLine();
                // Spaces that open a line after a written newline are kept, unlike those after a
                // wrap.
                wrapped = false;
                ++i;
                continue;
            }
            const bool space = t[i] == ' ';
            size_t j = i;
            while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space) ++j;
            const std::string_view token(t.data() + i, j - i);
            const float w = measure(runs[r], s, token);
            if (space) {
                // Spaces where a line was broken are dropped.
                if (!(wrapped && x == 0)) place(r, token, w);
            } else {
                // With maxWidth 100 and x at 70, a 30-pixel word stays and a 31-pixel one wraps.
                // Testing x > 0 leaves a word wider than the whole line on a line of its own,
                // without a blank one before it.
                if (wrap && x > 0 && x + w > maxWidth + 0.01f) {
                    newLine();
                    wrapped = true;
                }
                place(r, token, w);
            }
            i = j;
        }
    }
    // Reached by lines that got neither a piece nor a newline, such as the one after a final "\n".
    for (TextLine& line : lines)
        if (line.height == 0) line.height = size;
    return lines;
}

// Depends on the order of TextAlignment, three columns to a row: MiddleRight is 5, so column 2
// (right) and row 1 (middle). Reordering the enum would break this.
std::vector<Vector2> AlignLines(const std::vector<TextLine>& lines, TextAlignment alignment, float x, float y,
                                float width, float height) {
    float total = 0;
    for (const TextLine& l : lines) total += l.height;
    const int a = int(alignment);
    const int column = a % 3, row = a / 3;
    // A block taller than the rectangle is not clipped: 30 pixels of text centred in 20 start 5
    // above y.
    float top = row == 0 ? y : row == 1 ? y + (height - total) / 2 : y + height - total;
    std::vector<Vector2> out;
    for (const TextLine& l : lines) {
        const float left = column == 0 ? x : column == 1 ? x + (width - l.width) / 2 : x + width - l.width;
        out.push_back({left, top});
        top += l.height;
    }
    return out;
}

}  // namespace quill
