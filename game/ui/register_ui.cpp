// Makes the menus', HUD's and cutscenes' components known to scenes.
#include "game/ui/register_ui.h"

#include "engine/assets/registry.h"
#include "game/ui/cutscene.h"
#include "game/ui/ghost_hunt.h"
#include "game/ui/help_text.h"
#include "game/ui/hud_controller.h"
#include "game/ui/hud_texts.h"
#include "game/ui/in_game_menu.h"
#include "game/ui/level_load_fade.h"
#include "game/ui/level_selection.h"
#include "game/ui/main_menu.h"
#include "game/ui/menu_focus.h"
#include "game/ui/minimap.h"
#include "game/ui/panel_switch.h"
#include "game/ui/settings.h"
#include "game/ui/vehicle_selection.h"
#include "game/ui/weapon_shop.h"

namespace quill {

// Registers the component types of the menus, HUD, map and cutscenes, one call per type, so that
// scenes can use them. A new component of this group needs its own call here and its header
// included above.
void RegisterGameUi() {
    // The radar's types belong together: on waking, the controller searches its children for the
    // inner map, the arrow and the marker group, and a marker removes its own object when it finds
    // no controller or no group.
    RegisterComponent<QuillomarMapCanvasController>();
    RegisterComponent<QuillomarInnerMap>();
    RegisterComponent<QuillomarMapArrow>();
    RegisterComponent<QuillomarMarkerGroup>();
    RegisterComponent<QuillomarMapMarker>();
    RegisterComponent<QuillomarMainMenuScript>();
    RegisterComponent<QuillomarLevelSelection>();
    RegisterComponent<QuillomarVehicleSelection>();
    RegisterComponent<QuillomarTurntable>();
    RegisterComponent<QuillomarWeapons>();
    RegisterComponent<QuillomarHealthText>();
    RegisterComponent<QuillomarHungerText>();
    RegisterComponent<QuillomarThirstText>();
    RegisterComponent<QuillomarAmmoText>();
    RegisterComponent<QuillomarWaveText>();
    RegisterComponent<QuillomarWarmupText>();
    RegisterComponent<QuillomarHudCameraScript>();
    RegisterComponent<QuillomarGameOver>();
    RegisterComponent<CutSceneController>();
    RegisterComponent<carController>();
    RegisterComponent<CameraRotation>();
    RegisterComponent<QuillomarTyping>();
    RegisterComponent<QuillomarSettingRow>();
    RegisterComponent<QuillomarBackAction>();
    // Cancel works through the back action registered above, which this type looks up from the
    // focused control.
    RegisterComponent<QuillomarMenuFocus>();
    RegisterComponent<QuillomarPanelSwitch>();
    RegisterComponent<QuillomarGhostHunt>();
    RegisterComponent<QuillomarHelpText>();
    RegisterComponent<QuillomarLevelLoadFade>();
    // A separate type from QuillomarMainMenuScript, which has its own call further up.
    RegisterComponent<QuillomarMainMenu>();
}

}  // namespace quill
