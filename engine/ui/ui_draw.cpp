// Drawing the canvases and the GUI calls of the frame with Dear ImGui, inside the window's
// overlay pass. Layout and input live elsewhere; this file only paints.
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/assets/content_file.h"
#include "engine/core/log.h"
#include "engine/render/overlay.h"
#include "engine/ui/ui_system.h"

namespace quill {
namespace {

// Multiplies the colour by the tint channel by channel, alpha included, so a white tint changes
// nothing.
ImU32 ToImColor(const Color& c, const Color& tint = Color(1, 1, 1, 1)) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a));
}

// The window bakes DejaVu Sans, regular and bold, at a few sizes; italic text is drawn upright.
ImFont* FontFor(const std::string& face, bool bold, float size) {
    // An unknown face only earns a warning; the text is still drawn, with the baked font or,
    // failing that, ImGui's current one.
    if (face != kDefaultFont) Log::Once(LogLevel::Warning, "UI font '" + face + "' is not baked by the window; using " + kDefaultFont);
    if (ImFont* f = OverlayFont(size, bold)) return f;
    return ImGui::GetFont();
}

// Parses, lays out, aligns and then paints the text. The size must arrive already scaled, because
// scale is applied only to sizes set by tags: at scale 2 a canvas text of 20 comes in as 40, and
// its "<size=10>" becomes 20 here.
void DrawText(ImDrawList* dl, std::string_view text, const std::string& face, float size, const Color& color,
              TextAlignment alignment, bool rich, bool wrap, const ScreenRect& r, const Color& tint, float scale = 1) {
    if (text.empty() || size <= 0) return;
    std::vector<TextRun> runs = ParseRichText(text, color, rich);
    // Runs without a size tag hold 0 and stay 0, so they still take the text's own size.
    for (TextRun& run : runs) run.size *= scale;
    // Measures with the same font and size that AddText uses below, so lines break where the drawn
    // words really end. FLT_MAX and 0 switch off ImGui's own width limit and wrapping, leaving
    // both to LayoutText.
    const MeasureText measure = [&](const TextRun& run, float s, std::string_view t) {
        return FontFor(face, run.bold, s)->CalcTextSizeA(s, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
    };
    const std::vector<TextLine> lines = LayoutText(runs, size, r.width, wrap, measure);
    const std::vector<Vector2> at = AlignLines(lines, alignment, r.x, r.y, r.width, r.height);
    for (size_t i = 0; i < lines.size(); ++i)
        for (const TextPiece& p : lines[i].pieces) {
            const TextRun& run = runs[p.run];
            const float s = run.size > 0 ? run.size : size;
            // Smaller runs sit on the line's bottom, near a shared baseline.
            const ImVec2 pos(std::round(at[i].x + p.x), std::round(at[i].y + lines[i].height - s));
            dl->AddText(FontFor(face, run.bold, s), s, pos, ToImColor(run.color, tint), p.text.data(),
                        p.text.data() + p.text.size());
        }
}

// Sprites are PNG files in content/sprites, uploaded once per process.
ImTextureID SpriteTexture(const std::string& contentDir, const std::string& name) {
    // Keyed by the whole path, so the same name under another content directory gets its own
    // entry. Failures are stored too, as texture 0, so a missing file is read and reported once
    // and not on every frame.
    static std::map<std::string, GLuint> cache;
    const std::string path = contentDir + "/sprites/" + name + ".png";
    auto it = cache.find(path);
    if (it == cache.end()) {
        GLuint tex = 0;
        int w = 0, h = 0, n = 0;
        if (!ValidAssetName(name, AssetNaming::Folders)) {
            Log::Error("UI sprite '" + ShortText(name) + "': not a sprite name");
        } else if (unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4)) {
            // The binding in use is remembered and put back after the upload, so that drawing code
            // around this call does not find its texture replaced.
            GLint previous = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The load asked for 4 channels, so the pixels are tightly packed RGBA whatever the
            // PNG holds; alignment 1 tells GL to expect no padding between rows.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glBindTexture(GL_TEXTURE_2D, GLuint(previous));
            stbi_image_free(pixels);
        } else {
            Log::Error("UI sprite '" + name + "': cannot read '" + path + "' (" + stbi_failure_reason() + ")");
        }
        it = cache.emplace(path, tex).first;
    }
    // The GL texture name travels inside ImGui's ID. A sprite that failed to load gives 0, which
    // DrawImage treats like an image without a sprite: it fills the area with plain colour.
    return reinterpret_cast<ImTextureID>(intptr_t(it->second));
}

void DrawImage(ImDrawList* dl, const World& world, const UIImage& image, const ScreenRect& rect, const UIFrame& frame,
               const Color& tint) {
    // The area carries its own texture coordinates, so a partly filled image shows a part of the
    // sprite and is not squeezed. An area with no width or height draws nothing.
    const ImageArea a = FilledArea(image, rect);
    if (a.rect.width <= 0 || a.rect.height <= 0) return;
    const ImTextureID tex = image.sprite.empty() ? ImTextureID() : SpriteTexture(world.contentDir, image.sprite);
    const ImU32 color = ToImColor(image.color, tint);
    // A frame that is not turned is handled as a plain offset, so two corners are enough. A turned
    // one needs all four corners sent through the frame.
    if (!frame.turned()) {
        const ImVec2 p0(a.rect.x + frame.offset.x, a.rect.y + frame.offset.y);
        const ImVec2 p1(a.rect.xMax() + frame.offset.x, a.rect.yMax() + frame.offset.y);
        if (tex) dl->AddImage(tex, p0, p1, ImVec2(a.uv0.x, a.uv0.y), ImVec2(a.uv1.x, a.uv1.y), color);
        else dl->AddRectFilled(p0, p1, color);
        return;
    }
    auto at = [&](float x, float y) {
        const Vector2 p = frame.Apply(Vector2(x, y));
        return ImVec2(p.x, p.y);
    };
    // The corners run clockwise from the top left. The texture coordinates passed below must keep
    // the same order, or the sprite would come out twisted.
    const ImVec2 q0 = at(a.rect.x, a.rect.y), q1 = at(a.rect.xMax(), a.rect.y);
    const ImVec2 q2 = at(a.rect.xMax(), a.rect.yMax()), q3 = at(a.rect.x, a.rect.yMax());
    if (tex)
        dl->AddImageQuad(tex, q0, q1, q2, q3, ImVec2(a.uv0.x, a.uv0.y), ImVec2(a.uv1.x, a.uv0.y),
                         ImVec2(a.uv1.x, a.uv1.y), ImVec2(a.uv0.x, a.uv1.y), color);
    else dl->AddQuadFilled(q0, q1, q2, q3, color);
}

// Where a rectangle shows through a frame, kept upright: texts and controls move with a turn
// but do not turn themselves.
ScreenRect Moved(const ScreenRect& r, const UIFrame& frame) {
    // Only the centre goes through the frame; the size stays as it was. A 100 by 40 rectangle
    // whose centre lands on (300, 200) is returned at (250, 180).
    const Vector2 c = frame.Apply(r.center());
    return {c.x - r.width / 2, c.y - r.height / 2, r.width, r.height};
}

void DrawSlider(ImDrawList* dl, const UISlider& s, const ScreenRect& r) {
    const Color tint = s.tint();
    // The fill ends and the handle is centred here: a bar at x 10, 200 wide, at a normalized value
    // of 0.25 gives 60.
    const float x = r.x + r.width * s.normalizedValue();
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), ToImColor(s.backgroundColor, tint), r.height / 2);
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(x, r.yMax()), ToImColor(s.fillColor, tint), r.height / 2);
    // A radius of 0.6 of the height lets the handle stand out from the bar: on one 20 high it is
    // 12, so 2 pixels show above and below. Very thin bars still get a radius of 4.
    const float half = std::max(r.height * 0.6f, 4.0f);
    dl->AddCircleFilled(ImVec2(x, r.y + r.height / 2), half, ToImColor(s.handleColor, tint));
}

void DrawToggle(ImDrawList* dl, const UIToggle& t, const ScreenRect& r) {
    const Color tint = t.tint();
    // The box is a square on the shorter side, set at the left edge and centred vertically: a 200
    // by 30 toggle gets a box of 30 pixels.
    const float side = std::min(r.width, r.height);
    const ImVec2 p0(r.x, r.y + (r.height - side) / 2), p1(p0.x + side, p0.y + side);
    dl->AddRectFilled(p0, p1, ToImColor(t.boxColor, tint), side * 0.15f);
    if (t.isOn) {
        // A quarter is taken off each side, so the mark is half as wide as the box: 15 pixels in a
        // box of 30.
        const float inset = side * 0.25f;
        dl->AddRectFilled(ImVec2(p0.x + inset, p0.y + inset), ImVec2(p1.x - inset, p1.y - inset),
                          ToImColor(t.checkColor, tint), side * 0.08f);
    }
}

void DrawCanvases(ImDrawList* dl, const World& world, const UISystem& ui, const OverlayContext& ctx) {
    // Nodes are painted in the order Layout gives them, later ones on top. Within a node the image
    // comes first and the text last, so a button's caption stays visible over its picture.
    for (const UINode& n : ui.Layout(ctx.width, ctx.height)) {
        const GameObject& o = *n.object;
        const UISelectable* control = o.GetComponent<UISelectable>();
        // The control's state colours the image on the same object. A disabled control component
        // counts as none and leaves the image untinted; sliders and toggles apply their tint
        // themselves, and texts get white.
        const Color tint = control && control->enabled() ? control->tint() : Color(1, 1, 1, 1);
        if (const UIImage* image = o.GetComponent<UIImage>(); image && image->enabled())
            DrawImage(dl, world, *image, n.rect, n.frame, tint);
        const ScreenRect shown = Moved(n.rect, n.frame);
        if (const UISlider* s = o.GetComponent<UISlider>(); s && s->enabled()) DrawSlider(dl, *s, shown);
        if (const UIToggle* t = o.GetComponent<UIToggle>(); t && t->enabled()) DrawToggle(dl, *t, shown);
        if (const UIText* text = o.GetComponent<UIText>(); text && text->enabled())
            DrawText(dl, text->text, text->font, float(text->fontSize) * n.scale, text->color, text->alignment,
                     text->richText, text->wrap, shown, Color(1, 1, 1, 1), n.scale);
    }
}

void DrawGui(ImDrawList* dl, const UISystem& ui) {
    const auto& pointers = ui.pointerStates();
    // Pointer 0 is the one that gives the hover look. Other pointers can make a button active, but
    // never hovered.
    const auto mouse = pointers.find(0);
    for (const GuiCommand& c : ui.guiCommands()) {
        const GuiStyleState* state = &c.style.normal;
        if (c.kind == GuiKind::Button) {
            bool active = false;
            // Both the place of the press and the present position must be inside, so sliding off
            // a held button drops the active look and sliding back restores it. One such pointer
            // is enough.
            for (const auto& [id, p] : pointers)
                active |= p.down && p.onGui && c.rect.Contains(p.pressPosition) && c.rect.Contains(p.position);
            if (active) state = &c.style.active;
            else if (mouse != pointers.end() && c.rect.Contains(mouse->second.position)) state = &c.style.hover;
        }
        if (state->background.a > 0)
            dl->AddRectFilled(ImVec2(c.rect.x, c.rect.y), ImVec2(c.rect.xMax(), c.rect.yMax()),
                              ToImColor(state->background, c.tint), 3);
        const float pad = std::max(0.0f, c.style.padding);
        // Padding comes off both sides: a 100-pixel box with padding 4 leaves 92 for the text. The
        // background above still fills the whole rectangle.
        const ScreenRect inner(c.rect.x + pad, c.rect.y + pad, c.rect.width - 2 * pad, c.rect.height - 2 * pad);
        // Tags are always read in GUI texts, and the scale is left at 1, so font and tag sizes are
        // plain pixels here, unlike on canvases.
        DrawText(dl, c.text, c.style.font, float(c.style.fontSize), state->textColor, c.style.alignment, true,
                 c.style.wordWrap, inner, c.tint);
    }
}

}  // namespace

// The canvases, then the immediate-mode GUI over them.
void RegisterUIOverlay() {
    AddOverlayDrawer(kUIOverlayOrder, [](World& world, const OverlayContext& ctx) {
        // The system is looked up on every draw, since each call brings its own world; one without
        // a UISystem draws nothing.
        const UISystem* ui = world.FindSystem<UISystem>();
        if (!ui) return;
        // ImGui paints this list behind all of its windows, so they stay on top of the canvases
        // and the GUI. Both passes share the list, and the order of the two calls puts the GUI in
        // front.
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        DrawCanvases(dl, world, *ui, ctx);
        DrawGui(dl, *ui);
    });
}

}  // namespace quill
