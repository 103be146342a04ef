// What a canvas shows: texts, images (a sprite or a flat colour, optionally filled to a
// fraction) and panels.
#pragma once

#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_rect.h"

namespace quill {

// The face texts are drawn in: the window bakes DejaVu Sans, regular and bold (for <b>).
inline constexpr const char* kDefaultFont = "DejaVuSans";

class UIText : public Component {
public:
    std::string text;            // shown as it stands; numbers are formatted by the caller
    std::string font = kDefaultFont;  // only "DejaVuSans" is baked
    int fontSize = 14;           // canvas units, > 0
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool richText = true;        // colour, bold, italic and size tags
    bool wrap = true;            // break lines to fit the rectangle's width
    bool raycastTarget = false;  // takes pointers (and hides what is under it from them)

    static void Describe(Fields<UIText>& f) {
        f("text", &UIText::text)("font", &UIText::font)("fontSize", &UIText::fontSize)("color", &UIText::color)
         ("alignment", &UIText::alignment)("richText", &UIText::richText)("wrap", &UIText::wrap)
         ("raycastTarget", &UIText::raycastTarget);
    }
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };
template <> struct EnumNames<ImageType> {
    static constexpr const char* names[] = {"simple", "filled"};
};
template <> struct EnumNames<FillMethod> {
    static constexpr const char* names[] = {"horizontal", "vertical"};
};

class UIImage : public Component {
public:
    Color color{1, 1, 1, 1};     // tints the sprite; the whole image without one
    std::string sprite;          // optional: content/sprites/NAME.png
    ImageType imageType = ImageType::Simple;  // ("type" names the component in scene files)
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;          // 0 fills from the left (bottom), 1 from the right (top)
    float fillAmount = 1;        // 0..1, the shown fraction of a filled image
    bool raycastTarget = true;   // takes pointers (and hides what is under it from them)

    template <class T> static void DescribeImage(Fields<T>& f) {
        f("color", &UIImage::color)("sprite", &UIImage::sprite)("imageType", &UIImage::imageType)
         ("fillMethod", &UIImage::fillMethod)("fillOrigin", &UIImage::fillOrigin)
         ("fillAmount", &UIImage::fillAmount)("raycastTarget", &UIImage::raycastTarget);
    }
    static void Describe(Fields<UIImage>& f) { DescribeImage(f); }
};

// A background for a group of controls: an image with a dark see-through default.
class UIPanel : public UIImage {
public:
    UIPanel() { color = Color(0.08f, 0.08f, 0.1f, 0.78f); }
    static void Describe(Fields<UIPanel>& f) { DescribeImage(f); }
};

// The part of an image's rectangle it shows, with the matching texture coordinates.
struct ImageArea {
    ScreenRect rect;
    Vector2 uv0{0, 0}, uv1{1, 1};
};
ImageArea FilledArea(const UIImage& image, const ScreenRect& rect);

}  // namespace quill
