// What the stand-in puts on screen, through the immediate-mode GUI: banners at their position
// and size, the full-screen formats with their countdown and close button, the advertiser's
// page after a banner click, and the consent form.
#include <algorithm>
#include <cmath>

#include "engine/ads/local_ad_parts.h"
#include "engine/core/screen.h"
#include "engine/ui/gui.h"

namespace quill {

namespace {

// Pixels per density-independent pixel: the screen is treated as a phone held sideways,
// 360 dp tall.
float DpScale() { return std::max(1.0f, float(Screen::height()) / 360.0f); }

// One look serves the normal, hover and active states, so a box or label drawn with it does not
// react to the pointer. Text is inset by 8 pixels.
GuiStyle Style(const Color& background, const Color& text, int fontSize, TextAlignment alignment,
               bool wrap = false) {
    GuiStyle s = GuiStyle::Box();
    s.normal = s.hover = s.active = {background, text};
    s.fontSize = fontSize;
    s.alignment = alignment;
    s.wordWrap = wrap;
    s.padding = 8;
    return s;
}

// The other two states are derived from the given background: hover adds 0.1 to each channel,
// capped at 1, and active multiplies by 0.7. kAdBlue (0.10, 0.35, 0.80) gives (0.20, 0.45, 0.90)
// and (0.07, 0.245, 0.56). Both come out opaque whatever alpha was passed.
GuiStyle ButtonStyle(const Color& background, int fontSize) {
    GuiStyle s = GuiStyle::Button();
    s.normal.background = background;
    s.hover.background = Color(std::min(1.0f, background.r + 0.1f), std::min(1.0f, background.g + 0.1f),
                               std::min(1.0f, background.b + 0.1f), 1);
    s.active.background = Color(background.r * 0.7f, background.g * 0.7f, background.b * 0.7f, 1);
    s.normal.textColor = s.hover.textColor = s.active.textColor = Color(1, 1, 1, 1);
    s.fontSize = fontSize;
    return s;
}

const char* FormatTitle(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "Interstitial ad";
    case AdFormat::Rewarded: return "Rewarded ad";
    case AdFormat::RewardedInterstitial: return "Rewarded interstitial ad";
    case AdFormat::AppOpen: return "App open ad";
    }
    // Reached only by a value outside the enumerators, so that path still returns a string.
    return "Ad";
}

const Color kAdBlue(0.10f, 0.35f, 0.80f, 1);
const Color kInk(0.12f, 0.12f, 0.14f, 1);

ScreenRect FullScreenRect() { return {0, 0, float(Screen::width()), float(Screen::height())}; }

// A centred panel of the given share of the screen.
ScreenRect Panel(float widthShare, float heightShare) {
    // On a 1280x720 screen Panel(0.55, 0.62) is 704 by 446.4 pixels at (288, 136.8).
    const float w = float(Screen::width()) * widthShare, h = float(Screen::height()) * heightShare;
    return {(float(Screen::width()) - w) / 2, (float(Screen::height()) - h) / 2, w, h};
}

}  // namespace

// Works in screen pixels with y growing downwards. On a 1280x720 screen dp is 2, so a 320x50
// banner is 640x100 and Bottom puts it at x 320, y 620.
ScreenRect LocalAdService::BannerRect(const Banner& b) const {
    const float dp = DpScale();
    const float screenW = float(Screen::width()), screenH = float(Screen::height());
    float w = float(b.size.width) * dp, h = float(b.size.height) * dp;
    if (b.size.fullWidth) {
        // A full-width banner is 32, 50 or 90 dp tall by the screen's height.
        const float tallDp = screenH / dp;
        h = (tallDp <= 400 ? 32.0f : tallDp <= 720 ? 50.0f : 90.0f) * dp;
        // size.width must not be used here: SmartBanner stores 0 in it.
        w = screenW;
    }
    const float left = 0, centreX = (screenW - w) / 2, right = screenW - w;
    const float top = 0, centreY = (screenH - h) / 2, bottom = screenH - h;
    switch (b.position) {
    case AdPosition::Top: return {centreX, top, w, h};
    case AdPosition::Bottom: return {centreX, bottom, w, h};
    case AdPosition::TopLeft: return {left, top, w, h};
    case AdPosition::TopRight: return {right, top, w, h};
    case AdPosition::BottomLeft: return {left, bottom, w, h};
    case AdPosition::BottomRight: return {right, bottom, w, h};
    case AdPosition::Center: return {centreX, centreY, w, h};
    }
    // A position outside the enumerators ends at the bottom centre, the same fallback
    // AdPositionFromCode uses.
    return {centreX, bottom, w, h};
}

// Applies the same conditions as DrawOverlays, so the result matches the banners that are drawn; a
// change to one test belongs in the other too.
std::vector<ScreenRect> LocalAdService::bannerRects() const {
    std::vector<ScreenRect> out;
    for (const std::weak_ptr<Banner>& w : banners_)
        if (std::shared_ptr<Banner> b = w.lock(); b && b->loaded && b->visible && !b->destroyed)
            out.push_back(BannerRect(*b));
    return out;
}

// Banners go first and the overlay after them. A view the game has released is skipped, since
// banners_ holds only weak references.
void LocalAdService::DrawOverlays() {
    const float dp = DpScale();
    for (const std::weak_ptr<Banner>& w : banners_) {
        std::shared_ptr<Banner> b = w.lock();
        if (!b || !b->loaded || !b->visible || b->destroyed) continue;
        // A successful LoadAd clears impressed, so a banner earns once per load and not once per
        // frame. Hiding and showing it again does not earn anew.
        if (!b->impressed) {
            // The first frame a loaded banner is on screen counts as seen, and earns.
            b->impressed = true;
            // The handler is copied into the job, so the worker never reads the banner's events
            // and the job does not need the view to be alive.
            Deliver([f = b->events.impression] { if (f) f(); });
            Deliver([f = b->events.paid, v = settings.earning] { if (f) f(v); });
        }
        const ScreenRect r = BannerRect(*b);
        // Three tenths of the banner's height, kept between 14 and 32: a 100-pixel banner gets 30.
        const int font = int(std::clamp(r.height * 0.3f, 14.0f, 32.0f));
        // A fixed size prints its own width, while a full-width one converts its pixels back to
        // dp: 1280 pixels at dp 2 print as 640.
        const std::string text = "Test Ad  ·  Stand-in banner " + std::to_string(b->size.fullWidth ? int(std::round(r.width / dp)) : b->size.width) +
                                 "x" + std::to_string(int(std::round(r.height / dp)));
        // Under an overlay the banner is a plain box and cannot be clicked. ClickBanner sets
        // overlay_, so banners later in this loop are already boxes and the switch below draws the
        // page in the same frame.
        if (overlay_.kind == OverlayKind::None) {
            if (Gui::Button(r, text, ButtonStyle(kAdBlue, font))) ClickBanner(b);
        } else {
            Gui::Box(r, text, Style(kAdBlue, Color(1, 1, 1, 1), font, TextAlignment::MiddleCenter));
        }
    }
    switch (overlay_.kind) {
    case OverlayKind::None: break;
    case OverlayKind::FullScreen: DrawFullScreen(); break;
    case OverlayKind::AdvertiserPage: DrawAdvertiserPage(); break;
    case OverlayKind::ConsentForm: DrawConsentForm(); break;
    }
}

// Needs overlay_.ad to be set, which Open does together with the FullScreen kind. The countdown is
// worked out anew each frame from now_ and overlay_.since, so no timer of its own is kept.
void LocalAdService::DrawFullScreen() {
    FullScreen& ad = *overlay_.ad;
    const float sw = float(Screen::width());
    const bool rewarded = ad.format == AdFormat::Rewarded || ad.format == AdFormat::RewardedInterstitial;
    // An app open ad can be closed from its first frame. A rewarded one waits for rewardAfter, the
    // same limit Tick uses, and Tick runs earlier in the frame, so the reward is queued before the
    // close button appears.
    const double wait = ad.format == AdFormat::AppOpen ? 0 : rewarded ? settings.rewardAfter : settings.closeAfter;
    const double left = wait - (now_ - overlay_.since);

    Gui::Box(FullScreenRect(), "", Style(Color(0.02f, 0.02f, 0.03f, 0.94f), Color(1, 1, 1, 1), 14, TextAlignment::UpperLeft));
    const ScreenRect panel = Panel(0.62f, 0.66f);
    Gui::Box(panel, "", Style(Color(0.96f, 0.96f, 0.97f, 1), kInk, 14, TextAlignment::UpperLeft));
    const ScreenRect band(panel.x, panel.y, panel.width, panel.height * 0.22f);
    Gui::Box(band, std::string(FormatTitle(ad.format)) + "  ·  Test Ad",
             Style(kAdBlue, Color(1, 1, 1, 1), 32, TextAlignment::MiddleCenter));
    Gui::Label(ScreenRect(panel.x + 24, band.yMax() + 20, panel.width - 48, panel.height * 0.4f),
               "A stand-in advertisement for ad unit \"" + ad.unitId + "\".\n" +
                   (rewarded ? "Watch it to the end to earn the reward." : "The game goes on once it is closed."),
               Style(Color(0, 0, 0, 0), kInk, 24, TextAlignment::UpperCenter, true));
    const ScreenRect more(panel.x + panel.width * 0.3f, panel.yMax() - 90, panel.width * 0.4f, 60);
    // The advertisement stays up after a press, and another press sends clicked again.
    if (Gui::Button(more, "Learn more", ButtonStyle(kAdBlue, 24)))
        Deliver([f = ad.face().events.clicked] { if (f) f(); });

    // The countdown, then the way out, in the top right corner as phones have it.
    const ScreenRect corner(sw - 260, 20, 240, 56);
    if (left > 0) {
        // Rounded up, so 4.2 seconds left reads 5 and the text never shows 0 while the button is
        // still held back.
        const int seconds = int(std::ceil(left));
        Gui::Box(corner, (rewarded ? "Reward in " : "Close in ") + std::to_string(seconds) + " s",
                 Style(Color(0.2f, 0.2f, 0.22f, 0.9f), Color(1, 1, 1, 1), 24, TextAlignment::MiddleCenter));
    } else if (Gui::Button(corner, ad.format == AdFormat::AppOpen ? "Continue to app" : "Close  X",
                           ButtonStyle(Color(0.25f, 0.25f, 0.28f, 1), 24))) {
        // This clears overlay_, which may release the last reference to ad, so nothing after it
        // may use ad.
        CloseOverlay();
    }
}

// ClickBanner opens this page. Leaving goes through CloseOverlay, which tells the banner it was
// closed; there is no countdown.
void LocalAdService::DrawAdvertiserPage() {
    Gui::Box(FullScreenRect(), "", Style(Color(0.93f, 0.94f, 0.96f, 1), kInk, 14, TextAlignment::UpperLeft));
    const ScreenRect panel = Panel(0.7f, 0.6f);
    Gui::Label(ScreenRect(panel.x, panel.y, panel.width, 80), "The advertiser's page",
               Style(Color(0, 0, 0, 0), kInk, 48, TextAlignment::MiddleCenter));
    Gui::Label(ScreenRect(panel.x, panel.y + 100, panel.width, 120),
               "A banner click opens the advertiser's page over the game. Go back to carry on playing.",
               Style(Color(0, 0, 0, 0), kInk, 24, TextAlignment::UpperCenter, true));
    const ScreenRect back(panel.x + panel.width * 0.3f, panel.yMax() - 80, panel.width * 0.4f, 60);
    if (Gui::Button(back, "Back to the game", ButtonStyle(kAdBlue, 24))) CloseOverlay();
}

// The form has no close button, so the player leaves it only by answering.
void LocalAdService::DrawConsentForm() {
    Gui::Box(FullScreenRect(), "", Style(Color(0, 0, 0, 0.7f), Color(1, 1, 1, 1), 14, TextAlignment::UpperLeft));
    const ScreenRect panel = Panel(0.55f, 0.62f);
    Gui::Box(panel, "", Style(Color(0.97f, 0.97f, 0.98f, 1), kInk, 14, TextAlignment::UpperLeft));
    Gui::Label(ScreenRect(panel.x + 24, panel.y + 24, panel.width - 48, 60), "Quillomar asks for your consent",
               Style(Color(0, 0, 0, 0), kInk, 32, TextAlignment::MiddleCenter));
    // The height leaves 100 pixels above the text and 120 below it. The buttons start 88 above the
    // panel's bottom edge, which keeps a gap of 32.
    Gui::Label(ScreenRect(panel.x + 32, panel.y + 100, panel.width - 64, panel.height - 220),
               "This game and its advertising partners would like to use data from this device to show "
               "advertisements that suit you and to measure them. You can choose not to; the game plays the same.",
               Style(Color(0, 0, 0, 0), kInk, 24, TextAlignment::UpperLeft, true));
    // 72 is three gaps of 24: left of the buttons, between them and right of them. A 704-pixel
    // panel gives two buttons of 316.
    const float bw = (panel.width - 72) / 2;
    const ScreenRect yes(panel.x + 24, panel.yMax() - 88, bw, 60);
    const ScreenRect no(yes.xMax() + 24, yes.y, bw, 60);
    // Both results are stored before they are tested. Calling the two buttons inside the || would
    // skip the second one in the frame the first is pressed, and it would not be drawn.
    const bool consent = Gui::Button(yes, "Consent", ButtonStyle(kAdBlue, 24));
    const bool refuse = Gui::Button(no, "Do not consent", ButtonStyle(Color(0.35f, 0.35f, 0.4f, 1), 24));
    // Both answers take the same path, so the status records that the form was answered and not
    // which button was chosen.
    if (consent || refuse) AnswerConsent();
}

}  // namespace quill
