// The HUD's value texts.
#include "game/ui/hud_texts.h"

#include <charconv>
#include <cmath>

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_graphics.h"

namespace quill {

// Turns gameplay numbers into HUD strings. Each text component keeps the last value it showed and,
// in Update, returns at once while the current value equals it; otherwise it records the new value
// and rewrites its UIText. Other code feeds them by setting the public fields. Start finds the
// text on the component's own object if none was assigned, and HudNumber does the formatting for
// them all.
std::string HudNumber(double value) {
    // Finiteness is tested first and size is capped, since casting NaN, infinity or a value beyond
    // long long's range is undefined. 3.0 gives "3", 2.5 falls through to the decimal form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    // The shortest digits that read back, never in exponent form: a remainder of a few
    // millionths reads "0.000004", not "4e-06". Room for the smallest float's 45 decimals.
    char buf[64];
    // Narrowing to float keeps the digits short: 0.1f widened to double would otherwise print as
    // 0.10000000149011612 instead of 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, float(value), std::chars_format::fixed);
    // to_chars writes no terminating zero, so the string is built from the range up to r.ptr.
    return std::string(buf, r.ptr);
}

namespace {

// Fills the slot only when it is empty, so a text assigned in the scene is kept. Returns null when
// the object has no UIText either.
UIText* TakeText(Component& self, Ref<UIText>& slot) {
    if (!slot) slot = self.GetComponent<UIText>();
    return slot.get();
}

// With no text in the slot the call does nothing, so a component without one runs harmlessly.
void Write(Ref<UIText>& slot, const std::string& text) {
    if (UIText* t = slot.get()) t->text = text;
}

}  // namespace

// --- health, hunger, thirst: coloured once at start ---

void QuillomarHealthText::Describe(Fields<QuillomarHealthText>& f) {
    using T = QuillomarHealthText;
    f("healthGui", &T::healthGui)("oldHealthGui", &T::oldHealthGui)("textColor", &T::textColor)
     ("showNegativeHP", &T::showNegativeHP)("guiTextComponent", &T::guiTextComponent);
}

void QuillomarHealthText::Start() {
    if (UIText* t = TakeText(*this, guiTextComponent)) t->color = textColor;
}

void QuillomarHealthText::Update() {
    // While the two fields match, the text keeps whatever the scene put there, including before
    // the first change.
    if (healthGui == oldHealthGui) return;
    oldHealthGui = healthGui;
    // At -5 this shows "Health : 0", or "Health : -5" when showNegativeHP is set. Only the display
    // is clamped; healthGui keeps its value.
    Write(guiTextComponent, healthGui < 0 && !showNegativeHP ? std::string("Health : 0")
                                                             : "Health : " + HudNumber(healthGui));
}

void QuillomarHungerText::Describe(Fields<QuillomarHungerText>& f) {
    using T = QuillomarHungerText;
    f("hungerGui", &T::hungerGui)("oldHungerGui", &T::oldHungerGui)("textColor", &T::textColor)
     ("uiTextComponent", &T::uiTextComponent);
}

void QuillomarHungerText::Start() {
    // The colour is applied only here, so changing textColor later has no effect on this text.
    if (UIText* t = TakeText(*this, uiTextComponent)) t->color = textColor;
}

void QuillomarHungerText::Update() {
    if (hungerGui == oldHungerGui) return;
    // Recorded whether or not there is a text to write to, so a change is handled once.
    oldHungerGui = hungerGui;
    Write(uiTextComponent, "Hunger : " + HudNumber(hungerGui));
}

void QuillomarThirstText::Describe(Fields<QuillomarThirstText>& f) {
    using T = QuillomarThirstText;
    f("thirstGui", &T::thirstGui)("oldThirstGui", &T::oldThirstGui)("textColor", &T::textColor)
     ("uiTextComponent", &T::uiTextComponent);
}

void QuillomarThirstText::Start() {
    if (UIText* t = TakeText(*this, uiTextComponent)) t->color = textColor;
}

void QuillomarThirstText::Update() {
    // Exact comparison: even a tiny fractional change rewrites the text.
    if (thirstGui == oldThirstGui) return;
    oldThirstGui = thirstGui;
    Write(uiTextComponent, "Thirst : " + HudNumber(thirstGui));
}

// --- ammunition ---

void QuillomarAmmoText::Describe(Fields<QuillomarAmmoText>& f) {
    using T = QuillomarAmmoText;
    f("ammoGui", &T::ammoGui)("ammoGui2", &T::ammoGui2)("showMags", &T::showMags)("oldAmmo", &T::oldAmmo)
     ("oldAmmo2", &T::oldAmmo2)("textColor", &T::textColor)("uiTextComponent", &T::uiTextComponent);
}

void QuillomarAmmoText::Start() {
    if (UIText* t = TakeText(*this, uiTextComponent)) t->color = textColor;
}

void QuillomarAmmoText::Update() {
    // A weapon without a magazine shows the same counts differently: that is a change too.
    if (ammoGui == oldAmmo && ammoGui2 == oldAmmo2 && showMags == oldShowMags_) return;
    oldAmmo = ammoGui;
    oldAmmo2 = ammoGui2;
    oldShowMags_ = showMags;
    // With ammoGui 30 and ammoGui2 90 this shows "Ammo : 30 / 90", or "Ammo : 90" when showMags is
    // off.
    Write(uiTextComponent, showMags ? "Ammo : " + HudNumber(ammoGui) + " / " + HudNumber(ammoGui2)
                                    : "Ammo : " + HudNumber(ammoGui2));
}

// --- waves: coloured on every rewrite ---

void QuillomarWaveText::Describe(Fields<QuillomarWaveText>& f) {
    using T = QuillomarWaveText;
    f("waveGui", &T::waveGui)("waveGui2", &T::waveGui2)("oldWave", &T::oldWave)("oldWave2", &T::oldWave2)
     ("textColor", &T::textColor)("uiTextComponent", &T::uiTextComponent);
}

// Only finds the text; its colour stays as authored until the first rewrite in Update.
void QuillomarWaveText::Start() { TakeText(*this, uiTextComponent); }

void QuillomarWaveText::Update() {
    // Either number changing rewrites the whole line, for example "Wave 2 - Remaining : 7".
    if (waveGui == oldWave && waveGui2 == oldWave2) return;
    oldWave = waveGui;
    oldWave2 = waveGui2;
    if (UIText* t = uiTextComponent.get()) {
        t->text = "Wave " + HudNumber(waveGui) + " - Remaining : " + HudNumber(waveGui2);
        // Set with each rewrite, so a changed textColor shows from the next change of count.
        t->color = textColor;
    }
}

void QuillomarWarmupText::Describe(Fields<QuillomarWarmupText>& f) {
    using T = QuillomarWarmupText;
    f("warmupGui", &T::warmupGui)("oldWarmup", &T::oldWarmup)("textColor", &T::textColor)
     ("waveBegins", &T::waveBegins)("waveComplete", &T::waveComplete)("uiTextComponent", &T::uiTextComponent);
}

void QuillomarWarmupText::Start() { TakeText(*this, uiTextComponent); }

void QuillomarWarmupText::Update() {
    // Only warmupGui triggers a rewrite. The two wave flags are read at that moment, so set them
    // before or together with the new number.
    if (warmupGui == oldWarmup) return;
    oldWarmup = warmupGui;
    UIText* t = uiTextComponent.get();
    if (!t) return;
    // waveComplete wins when both flags are set; the countdown shows only when neither is. In the
    // default rounding mode 2.5 reads "2" and 3.5 reads "4".
    if (waveComplete) t->text = "WAVE COMPLETE";
    else if (waveBegins) t->text = "INCOMING WAVE";
    else t->text = "Warmup Time : " + HudNumber(std::nearbyint(double(warmupGui)));  // halves go to even
    t->color = textColor;
}

}  // namespace quill
