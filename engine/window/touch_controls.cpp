// On-screen sticks and buttons: layout, finger ownership and drawing.
#include "engine/window/touch_controls.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <nlohmann/json.hpp>

#include "engine/assets/content_file.h"

#include "engine/render/overlay.h"

namespace quill {
namespace {

// Turns fingers on the glass into the named axes and buttons of the input configuration. Parse
// reads the layout, and Update then matches pointers to controls each frame and keeps the matches
// as claims. Poll, Draw and the state queries read those claims, so Update has to run before them.
// A claim names its control by one number: sticks come first, buttons follow from the stick count
// on, and LookControl() stands for the drag area. Pointers that hold no control are left for the
// UI.
bool ReadVector(const Json& v, Vector2& out) {
    return v.is_array() && v.size() == 2 && JsonToFloat(v[0], out.x) && JsonToFloat(v[1], out.y);
}

}  // namespace

// Starts from an empty layout, and a configuration without "touch" is valid and leaves it empty.
// After false, entries read before the bad one may remain, so the layout counts only after true.
bool TouchLayout::Parse(const Json& config, const std::string& label, std::string& error) {
    sticks.clear();
    buttons.clear();
    look = TouchLook{};
    if (!config.is_object() || !config.contains("touch")) return true;
    const Json& t = config["touch"];
    // Returns false itself, so a check can set the error and leave in one statement.
    auto fail = [&](const std::string& where, const std::string& what) {
        error = "'" + label + "': touch " + where + ": " + what;
        return false;
    };
    // Names are checked against the same configuration, so a misspelt axis fails at load and not
    // as a stick that moves nothing.
    auto isAxis = [&](const std::string& n) { return config.contains("axes") && config["axes"].contains(n); };
    auto isButton = [&](const std::string& n) { return config.contains("buttons") && config["buttons"].contains(n); };
    if (!t.is_object()) return fail("layout", "expected { \"sticks\": [...], \"buttons\": [...] }");
    if (const std::string k = UnknownKey(t, {"sticks", "buttons", "look"}); !k.empty())
        return fail("layout", "unknown key '" + ShortText(k) + "'");
    // Shared keys of sticks and buttons.
    auto place = [&](const Json& c, const std::string& where, Vector2& anchor, Vector2& offset, float& radius,
                     std::string& text) {
        // Keys that are absent leave the caller's values alone, which is how the defaults of
        // TouchStick and TouchButton survive.
        if (c.contains("anchor") && (!ReadVector(c["anchor"], anchor) || anchor.x < 0 || anchor.x > 1 ||
                                     anchor.y < 0 || anchor.y > 1))
            return fail(where, "\"anchor\" is [x, y] in 0..1");
        if (c.contains("offset") && !ReadVector(c["offset"], offset)) return fail(where, "\"offset\" is [x, y] pixels");
        if (c.contains("radius") && (!JsonToFloat(c["radius"], radius) || radius <= 0))
            return fail(where, "\"radius\" is pixels > 0");
        if (c.contains("label")) {
            if (!c["label"].is_string()) return fail(where, "\"label\" must be a string");
            text = c["label"].get<std::string>();
        }
        return true;
    };
    // Each entry of the optional list t[list]: an object of the given keys, handed to read(entry, where).
    auto entries = [&](const char* list, const char* noun, std::initializer_list<std::string_view> keys, auto read) {
        if (!t.contains(list)) return true;
        if (!t[list].is_array()) return fail(list, "expected a list");
        for (size_t i = 0; i < t[list].size(); ++i) {
            const Json& c = t[list][i];
            // The brackets make a std::string first; noun + " " alone would add two pointers and
            // not compile. Entries count from 0, as in "stick 0".
            const std::string where = noun + (" " + std::to_string(i));
            if (!c.is_object()) return fail(where, "expected an object");
            if (const std::string k = UnknownKey(c, keys); !k.empty()) return fail(where, "unknown key '" + ShortText(k) + "'");
            if (!read(c, where)) return false;
        }
        return true;
    };
    auto stick = [&](const Json& c, const std::string& where) {
        TouchStick s;
        // Both axes are required; each key is paired with the field it fills, so one loop body
        // checks the two alike.
        for (auto [key, slot] : {std::pair{"x", &s.xAxis}, std::pair{"y", &s.yAxis}}) {
            if (!c.contains(key) || !c[key].is_string()) return fail(where, std::string("needs \"") + key + "\", an axis name");
            *slot = c[key].get<std::string>();
            if (!isAxis(*slot)) return fail(where, "'" + *slot + "' is not an axis of the configuration");
        }
        if (!place(c, where, s.anchor, s.offset, s.radius, s.label)) return false;
        if (c.contains("grab")) {
            // Below 1 the outer part of the drawn disc would not react to a finger.
            if (!JsonToFloat(c["grab"], s.grab) || s.grab < 1) return fail(where, "\"grab\" is radii >= 1");
        }
        sticks.push_back(s);
        return true;
    };
    auto button = [&](const Json& c, const std::string& where) {
        TouchButton b;
        if (!c.contains("button") || !c["button"].is_string()) return fail(where, "needs \"button\", a button name");
        b.button = c["button"].get<std::string>();
        if (!isButton(b.button)) return fail(where, "'" + b.button + "' is not a button of the configuration");
        // Set before place(), so a "label" key replaces it; an empty label there leaves the button
        // without text.
        b.label = b.button;
        if (!place(c, where, b.anchor, b.offset, b.radius, b.label)) return false;
        buttons.push_back(b);
        return true;
    };
    auto dragLook = [&]() {
        if (!t.contains("look")) return true;
        const Json& l = t["look"];
        if (!l.is_object()) return fail("look", "expected { \"x\": axis, \"y\": axis, \"area\": [...], \"speed\": n }");
        if (const std::string k = UnknownKey(l, {"x", "y", "area", "speed"}); !k.empty())
            return fail("look", "unknown key '" + ShortText(k) + "'");
        for (auto [key, slot] : {std::pair{"x", &look.xAxis}, std::pair{"y", &look.yAxis}}) {
            if (!l.contains(key) || !l[key].is_string()) return fail("look", std::string("needs \"") + key + "\", an axis name");
            *slot = l[key].get<std::string>();
            if (!isAxis(*slot)) return fail("look", "'" + *slot + "' is not an axis of the configuration");
        }
        if (l.contains("area")) {
            const Json& a = l["area"];
            bool ok = a.is_array() && a.size() == 4;
            // Stops at the first bad number, and the size check before it keeps a[i] within the
            // list.
            for (size_t i = 0; ok && i < 4; ++i) ok = JsonToFloat(a[i], look.area[i]) && look.area[i] >= 0 && look.area[i] <= 1;
            // The strict order keeps the area from being empty; [0.5, 0, 1, 1] is the right half
            // of the screen.
            if (!ok || look.area[0] >= look.area[2] || look.area[1] >= look.area[3])
                return fail("look", "\"area\" is [left, top, right, bottom] in 0..1, left < right, top < bottom");
        }
        if (l.contains("speed")) {
            if (!JsonToFloat(l["speed"], look.speed) || look.speed <= 0) return fail("look", "\"speed\" is axis units per pixel > 0");
        }
        return true;
    };
    // The && stops at the first failure, so error keeps the message of that entry.
    return entries("sticks", "stick", {"x", "y", "label", "anchor", "offset", "radius", "grab"}, stick) &&
           entries("buttons", "button", {"button", "label", "anchor", "offset", "radius"}, button) && dragLook();
}

float TouchControls::Scale() const {
    // The layout is drawn for a 1280 x 720 phone of about 294 dots per inch (a 5 inch screen).
    constexpr float kReferenceDpi = 294.0f;
    const float fit = std::min(width_ / 1280.0f, height_ / 720.0f);
    // The smaller factor wins, so a large screen does not blow the controls up beyond their
    // physical size. At 1920 x 1080 fit is 1.5; with 294 dpi the result is 1, with 588 dpi it is
    // 1.5. Without a known dpi, fit alone decides.
    return dpi_ > 0 ? std::min(fit, dpi_ / kReferenceDpi) : fit;
}

// The anchor is a fraction of the screen and the offset is in layout pixels; buttonScale touches
// the radius alone. At 1280 x 720 with scale 1, anchor (1, 1), offset (-100, -100), radius 50 and
// buttonScale 1.5 give centre (1180, 620) and radius 75.
TouchControls::Place TouchControls::PlaceOf(const Vector2& anchor, const Vector2& offset, float radius) const {
    // The size setting grows the controls where they stand.
    const float scale = Scale();
    return {Vector2(anchor.x * width_, anchor.y * height_) + offset * scale, radius * scale * style_.buttonScale};
}

bool TouchControls::InLookArea(const Vector2& p) const {
    const TouchLook& l = layout_.look;
    // An empty x axis marks a layout without a look area, since Parse demands the axis whenever
    // "look" is given.
    if (l.xAxis.empty()) return false;
    const float x = p.x / float(width_), y = p.y / float(height_);
    return x >= l.area[0] && x <= l.area[2] && y >= l.area[1] && y <= l.area[3];
}

TouchControls::Place TouchControls::StickPlace(size_t i) const {
    const TouchStick& s = layout_.sticks[i];
    return PlaceOf(s.anchor, s.offset, s.radius);
}

TouchControls::Place TouchControls::ButtonPlace(size_t i) const {
    const TouchButton& b = layout_.buttons[i];
    return PlaceOf(b.anchor, b.offset, b.radius);
}

// Returns the control number used in claims, or -1 for a miss. With two sticks, button 1 is
// control 3.
int TouchControls::HitTest(const Vector2& p) const {
    const int sticks = int(layout_.sticks.size());
    // Buttons win over the wide grab zones of the sticks; of buttons grown into each other
    // by the size setting, the nearest.
    int best = -1;
    float bestDistance = FLT_MAX;
    for (size_t i = 0; i < layout_.buttons.size(); ++i) {
        const Place pl = ButtonPlace(i);
        const float d = glm::length(p - pl.centre);
        // A tenth of extra radius forgives near misses: a button of radius 50 takes touches up to
        // 55 pixels from its centre.
        if (d <= pl.radius * 1.1f && d < bestDistance) {
            best = sticks + int(i);
            bestDistance = d;
        }
    }
    if (best >= 0) return best;
    for (size_t i = 0; i < layout_.sticks.size(); ++i) {
        const Place pl = StickPlace(i);
        const float d = glm::length(p - pl.centre);
        // No button was hit, so bestDistance is still FLT_MAX here and sticks compete among
        // themselves. Radius 50 with grab 2 reaches 100 pixels.
        if (d <= pl.radius * layout_.sticks[i].grab && d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

void TouchControls::Update(const std::vector<PointerSample>& pointers, int width, int height) {
    // At least 1, because InLookArea divides by the size and the look travel divides by the scale
    // made from it.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    auto find = [&](int id) -> const PointerSample* {
        for (const PointerSample& p : pointers)
            if (p.id == id) return &p;
        return nullptr;
    };
    // Claims end when their finger lifts or the controls hide.
    std::erase_if(claims_, [&](const Claim& c) {
        const PointerSample* p = find(c.pointer);
        // From here on each remaining claim has a pressed pointer in the list, which is why the
        // value loop below uses find() without a null check.
        return !shown_ || !p || !p->down;
    });
    for (const PointerSample& p : pointers) {
        if (!p.down || !shown_) continue;
        // A finger can claim a control just in the frame it lands. One that slides onto a button
        // later does not press it.
        const bool fresh = std::find(down_.begin(), down_.end(), p.id) == down_.end();
        const bool claimed = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.pointer == p.id; });
        if (!fresh || claimed) continue;
        int control = HitTest(p.position);
        // The look area comes last, so sticks and buttons lying over it keep their touches.
        if (control < 0 && InLookArea(p.position)) control = LookControl();
        if (control < 0) continue;
        // A control belongs to one finger. A second finger on it gets nothing, and being no longer
        // fresh it does not inherit the control when the first lifts.
        const bool taken = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.control == control; });
        // The last position starts at the touch itself, so a look drag begins with zero travel
        // instead of a jump.
        if (!taken) claims_.push_back({p.id, control, {0, 0}, p.position});
    }
    for (Claim& c : claims_) {
        if (c.control == LookControl()) {
            // Travel in reference pixels, so a swipe across the glass turns alike on every screen.
            const Vector2 at = find(c.pointer)->position;
            // The value is the travel of this frame, so a resting finger gives 0. At scale 1.5 a
            // move of 30 pixels is 20 reference pixels, and speed 0.05 makes that 1.
            c.value = (at - c.last) / Scale() * layout_.look.speed;
            c.value.y = -c.value.y;
            c.last = at;
            continue;
        }
        // Buttons carry no value; having a claim is what holds them.
        if (c.control >= int(layout_.sticks.size())) continue;
        const Place pl = StickPlace(size_t(c.control));
        Vector2 d = (find(c.pointer)->position - pl.centre) / pl.radius;
        d.y = -d.y;  // screen y grows downwards; the stick's up is positive
        const float len = glm::length(d);
        // Limits the stick to the unit circle and keeps its direction: (1.2, 1.6) has length 2 and
        // becomes (0.6, 0.8). Shorter vectors pass unchanged, which also avoids dividing by zero
        // at the centre.
        c.value = len > 1 ? d / len : d;
    }
    // Replaced after the claims are made, since the fresh test needs the previous frame's list. It
    // is filled while the controls are hidden too, so a finger already resting when they appear
    // claims nothing.
    down_.clear();
    for (const PointerSample& p : pointers)
        if (p.down) down_.push_back(p.id);
    // The UI gets a pointer holding no control: a pressed one first, else the mouse.
    uiValid_ = false;
    // The first pass takes pressed pointers, the second also a hovering one. If both find none,
    // uiValid_ stays false and ui_ still holds an older sample.
    for (int pass = 0; pass < 2 && !uiValid_; ++pass)
        for (const PointerSample& p : pointers) {
            const bool claimed = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.pointer == p.id; });
            if (claimed || (pass == 0 && !p.down)) continue;
            ui_ = p;
            uiValid_ = true;
            break;
        }
}

void TouchControls::Poll(InputFrame& frame, const TimeState&) {
    // Claims are dropped in Update, so this check covers the time between hiding the controls and
    // the next Update.
    if (!shown_) return;
    const int sticks = int(layout_.sticks.size());
    // A control without a claim reports nothing, not even a zero.
    for (const Claim& c : claims_) {
        if (c.control == LookControl()) {
            frame.Axis(layout_.look.xAxis, c.value.x);
            frame.Axis(layout_.look.yAxis, c.value.y);
        } else if (c.control < sticks) {
            const TouchStick& s = layout_.sticks[size_t(c.control)];
            frame.Axis(s.xAxis, c.value.x);
            frame.Axis(s.yAxis, c.value.y);
        } else {
            // Takes the stick count off again to get back to the index in the button list.
            frame.Hold(layout_.buttons[size_t(c.control - sticks)].button);
        }
    }
}

// Gives zero for a stick nobody holds, which puts its knob in the centre when drawn.
Vector2 TouchControls::StickValue(size_t i) const {
    for (const Claim& c : claims_)
        if (c.control == int(i)) return c.value;
    return {0, 0};
}

bool TouchControls::Looking() const {
    // Tests the claim and not its value, so a finger held still in the area counts as looking.
    return std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.control == LookControl(); });
}

bool TouchControls::ButtonHeld(size_t i) const {
    const int control = int(layout_.sticks.size() + i);
    return std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.control == control; });
}

void TouchControls::Draw(ImDrawList& dl) const {
    if (!shown_) return;
    const float opacity = std::clamp(style_.opacity, 0.0f, 1.0f);
    // Style opacity scales each shade: 0.35 at opacity 0.5 gives an alpha of 44 out of 255.
    auto col = [&](float a) { return IM_COL32(255, 255, 255, int(a * opacity * 255)); };
    auto label = [&](const std::string& text, const Place& pl, float alpha) {
        const float size = std::max(10.0f, pl.radius * 0.38f);
        ImFont* font = OverlayFont(size, true);
        // No font may be available, and the text calls below need one.
        if (!font || text.empty()) return;
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
        dl.AddText(font, size, ImVec2(pl.centre.x - extent.x * 0.5f, pl.centre.y - extent.y * 0.5f), col(alpha),
                   text.c_str());
    };
    for (size_t i = 0; i < layout_.sticks.size(); ++i) {
        const Place pl = StickPlace(i);
        const Vector2 v = StickValue(i);
        // Asked of the claims, because a finger resting exactly on the centre holds the stick with
        // a value of zero.
        const bool held = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.control == int(i); });
        dl.AddCircleFilled(ImVec2(pl.centre.x, pl.centre.y), pl.radius, col(0.12f), 48);
        dl.AddCircle(ImVec2(pl.centre.x, pl.centre.y), pl.radius, col(0.35f), 48, 2.5f);
        // Stick values have up positive, so y is subtracted to return to screen pixels. Their
        // length is at most 1, which keeps the knob's centre within the ring.
        const ImVec2 knob(pl.centre.x + v.x * pl.radius, pl.centre.y - v.y * pl.radius);
        dl.AddCircleFilled(knob, pl.radius * 0.42f, col(held ? 0.55f : 0.3f), 32);
        // The label moves with the knob and is sized by it: a stick of radius 100 has a knob of 42
        // and text of about 16 pixels.
        label(layout_.sticks[i].label, {Vector2(knob.x, knob.y), pl.radius * 0.42f}, 0.7f);
    }
    for (size_t i = 0; i < layout_.buttons.size(); ++i) {
        const Place pl = ButtonPlace(i);
        const bool held = ButtonHeld(i);
        dl.AddCircleFilled(ImVec2(pl.centre.x, pl.centre.y), pl.radius, col(held ? 0.45f : 0.15f), 40);
        dl.AddCircle(ImVec2(pl.centre.x, pl.centre.y), pl.radius, col(0.45f), 40, 2.0f);
        label(layout_.buttons[i].label, pl, held ? 1.0f : 0.75f);
    }
}

}  // namespace quill
