// The HUD's value texts: health, hunger, thirst, ammunition, the wave and its warm-up. Each
// writes the text on its own object only when a value it shows changes; the last shown value
// starts at -512 so the first update always writes.
#pragma once

#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class UIText;

// A number as the HUD writes it: plain decimal, a whole value without a fraction.
std::string HudNumber(double value);

class QuillomarHealthText : public Component {
public:
    float healthGui = 0;
    float oldHealthGui = -512;
    Color textColor{1, 1, 1, 1};
    bool showNegativeHP = true;  // false: below zero reads "Health : 0"
    Ref<UIText> guiTextComponent;

    static void Describe(Fields<QuillomarHealthText>& f);
    void Start() override;
    void Update() override;
};

class QuillomarHungerText : public Component {
public:
    float hungerGui = 0;
    float oldHungerGui = -512;
    Color textColor{1, 1, 1, 1};
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarHungerText>& f);
    void Start() override;
    void Update() override;
};

class QuillomarThirstText : public Component {
public:
    float thirstGui = 0;
    float oldThirstGui = -512;
    Color textColor{1, 1, 1, 1};
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarThirstText>& f);
    void Start() override;
    void Update() override;
};

class QuillomarAmmoText : public Component {
public:
    int ammoGui = 0;   // cartridges in the magazine
    int ammoGui2 = 0;  // reserve
    bool showMags = true;
    int oldAmmo = -512;
    int oldAmmo2 = -512;
    Color textColor{1, 1, 1, 1};
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarAmmoText>& f);
    void Start() override;
    void Update() override;

private:
    bool oldShowMags_ = true;
};

class QuillomarWaveText : public Component {
public:
    int waveGui = 0;   // wave number
    int waveGui2 = 0;  // enemies remaining
    int oldWave = -512;
    int oldWave2 = -512;
    Color textColor{1, 1, 1, 1};
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarWaveText>& f);
    void Start() override;
    void Update() override;
};

class QuillomarWarmupText : public Component {
public:
    float warmupGui = 0;  // seconds left
    float oldWarmup = -512;
    Color textColor{1, 1, 1, 1};
    bool waveBegins = false;
    bool waveComplete = false;
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarWarmupText>& f);
    void Start() override;
    void Update() override;
};

}  // namespace quill
