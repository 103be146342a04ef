// The weapon shop.
#include "game/ui/weapon_shop.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"

namespace quill {

// Pages through a row of weapons and sells them for the money in the Earning key. Gunsindex is the
// shared cursor: nextbutt and Prevbutt move it, UnlockDisplay chooses the buttons for it, BuyButt
// charges for it and Next saves it. Unlocks are saved keys, numbered by the same index.
void QuillomarWeapons::Describe(Fields<QuillomarWeapons>& f) {
    using T = QuillomarWeapons;
    f("Leftbutton", &T::Leftbutton)("RightButton", &T::RightButton)("BuyButton", &T::BuyButton)
     ("SelectButton", &T::SelectButton)("LowBalancePanel", &T::LowBalancePanel)("Guns", &T::Guns)("Price", &T::Price)
     ("TotalPrice", &T::TotalPrice)("GunsPrice", &T::GunsPrice)("Gunsindex", &T::Gunsindex).min(0);
    f.operation("nextbutt", &T::nextbutt);
    f.operation("Prevbutt", &T::Prevbutt);
    f.operation("BuyButt", &T::BuyButt);
    f.operation("Next", &T::Next);
    f.operation("watchAd", &T::watchAd);
}

// An index with no entry in Price yields 0 instead of reading past the end.
int QuillomarWeapons::PriceOf(int index) const {
    return index >= 0 && size_t(index) < Price.size() ? Price[size_t(index)] : 0;
}

void QuillomarWeapons::WriteMoney() {
    if (UIText* t = TotalPrice.get()) t->text = std::to_string(keys::Earning.Get());
}

void QuillomarWeapons::WritePrice(const std::string& text) {
    if (UIText* t = GunsPrice.get()) t->text = text;
}

void QuillomarWeapons::Start() {
    Instance = this;
    progress::FirstRunShopMoney();
    WriteMoney();
    for (size_t i = 0; i < Guns.size(); ++i) Show(Guns[i], int(i) == Gunsindex);
    WritePrice(std::to_string(PriceOf(Gunsindex)));
    keys::WeaponsUnlock(Gunsindex).Set(1);  // the starting weapon is always owned
    if (Gunsindex == 0) Hide(Leftbutton);
    if (keys::WeaponsUnlock(Gunsindex).Get() == 1) {
        Hide(BuyButton);
        Show(SelectButton);
    }
}

// Callers write the price first: the owned case clears it, and the last case leaves it standing
// beside BuyButton. Allguns at 1 makes a weapon selectable without setting its own key.
void QuillomarWeapons::UnlockDisplay() {
    if (keys::WeaponsUnlock(Gunsindex).Get() == 1) {
        Hide(BuyButton);
        WritePrice("");
        Show(SelectButton);
    } else if (keys::Allguns.Get() == 1) {
        Hide(BuyButton);
        Show(SelectButton);
        WritePrice("Price: ");
    } else {
        Show(BuyButton);
        Hide(SelectButton);
    }
}

void QuillomarWeapons::nextbutt() {
    const int last = int(Guns.size()) - 1;
    // An empty list gives last = -1, so this also returns before Guns is indexed.
    if (Gunsindex >= last) return;  // the list does not wrap
    Show(Guns[size_t(Gunsindex + 1)]);
    // The index moves between the show and the hide, so the old weapon is now one below: going
    // from 1 to 2 shows 2 and hides 1.
    ++Gunsindex;
    Show(Leftbutton);
    if (Gunsindex == last) Hide(RightButton);
    Hide(Guns[size_t(Gunsindex - 1)]);
    WritePrice("Price: " + std::to_string(PriceOf(Gunsindex)));
    UnlockDisplay();
}

void QuillomarWeapons::Prevbutt() {
    // The upper bound matters because the weapon being left is indexed again as Gunsindex + 1
    // after the step down.
    if (Gunsindex <= 0 || Gunsindex >= int(Guns.size())) return;
    Show(RightButton);
    Show(Guns[size_t(Gunsindex - 1)]);
    --Gunsindex;
    if (Gunsindex == 0) Hide(Leftbutton);
    Hide(Guns[size_t(Gunsindex + 1)]);
    WritePrice("Price: " + std::to_string(PriceOf(Gunsindex)));
    UnlockDisplay();
}

void QuillomarWeapons::BuyButt() {
    const int money = keys::Earning.Get();
    const int price = PriceOf(Gunsindex);
    // Money equal to the price is enough: 500 against 500 buys and leaves 0.
    if (money < price) {
        Show(LowBalancePanel);
        return;
    }
    keys::Earning.Set(money - price);
    WriteMoney();
    keys::WeaponsUnlock(Gunsindex).Set(1);
    Hide(BuyButton);
    WritePrice("");
    Show(SelectButton);
}

void QuillomarWeapons::Next() { keys::Guns.Set(Gunsindex); }

void QuillomarWeapons::watchAd() { keys::WatchAd.Set(1); }

}  // namespace quill
