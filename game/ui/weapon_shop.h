// The weapon shop: prices, purchases with the shop money and the weapon the player starts with.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class UIButton;
class UIText;

class QuillomarWeapons : public Component {
public:
    static inline Ref<QuillomarWeapons> Instance;  // the shop that started last

    Ref<GameObject> Leftbutton, RightButton, BuyButton, SelectButton;
    Ref<GameObject> LowBalancePanel;
    std::vector<Ref<GameObject>> Guns;  // one display per weapon
    std::vector<int> Price;             // one per weapon
    Ref<UIText> TotalPrice;             // the money
    Ref<UIText> GunsPrice;              // the shown weapon's price
    int Gunsindex = 0;

    static void Describe(Fields<QuillomarWeapons>& f);

    void Start() override;

    void nextbutt();
    void Prevbutt();
    void BuyButt();
    void Next();
    void watchAd();

private:
    int PriceOf(int index) const;
    void UnlockDisplay();
    void WriteMoney();
    void WritePrice(const std::string& text);
};

}  // namespace quill
