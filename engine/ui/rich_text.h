// Texts as the game writes them: rich-text tags ("<color=red>...</color>", <b>, <i>,
// <size=N>) split into styled runs, and runs laid out in lines inside a rectangle.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/math/math.h"

namespace quill {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
template <> struct EnumNames<TextAlignment> {
    static constexpr const char* names[] = {"upperLeft",  "upperCenter",  "upperRight",
                                            "middleLeft", "middleCenter", "middleRight",
                                            "lowerLeft",  "lowerCenter",  "lowerRight"};
};

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    float size = 0;  // pixels; 0: the text's own size
};

// Splits text at its tags. Tags that do not parse, or close nothing, stay in the text as
// written. With rich false the whole text is one run.
std::vector<TextRun> ParseRichText(std::string_view text, const Color& base, bool rich = true);
// The text with its tags removed.
std::string PlainText(std::string_view text);
// "red", "#ff000080", ... as the colour tags accept them.
bool ParseTagColor(std::string_view value, Color& out);

// One piece of a laid-out line: a run's text at an offset from the line's left edge.
struct TextPiece {
    size_t run = 0;
    std::string text;
    float x = 0, width = 0;
};
struct TextLine {
    std::vector<TextPiece> pieces;
    float width = 0;   // without trailing spaces
    float height = 0;  // the tallest run on the line
};
// Width in pixels of some text of a run at a size.
using MeasureText = std::function<float(const TextRun& run, float size, std::string_view text)>;
// Breaks runs into lines at "\n" and, when wrapping, between words to fit maxWidth.
std::vector<TextLine> LayoutText(const std::vector<TextRun>& runs, float size, float maxWidth, bool wrap,
                                 const MeasureText& measure);
// Top-left corner of each line inside rect for an alignment (x, y pairs in pixels).
std::vector<Vector2> AlignLines(const std::vector<TextLine>& lines, TextAlignment alignment, float x, float y,
                                float width, float height);

}  // namespace quill
