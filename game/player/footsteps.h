// The player's footstep sounds, requested by the camera bob clips' "FootstepSfx" events, and
// the landing and foliage clips other components borrow.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class AudioClip;
class AudioSource;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;

class QuillomarFootsteps : public Component {
public:
    using Clips = std::vector<Asset<AudioClip>>;

    // Found at start through the main camera's camera control.
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<GameObject> playerObj;

    // Written by the walker every physics step from its downward slope ray.
    std::string materialType;  // tag of the object under the player
    bool onTerrain = false;    // the ray hit terrain (this engine has none yet)

    float volumeAmt = 1;  // volume of the last chosen clip
    Asset<AudioClip> footStepClip;  // the last chosen clip
    int terrainIndex = 0;           // the dominant terrain layer of the last step

    // Terrain layers per surface; -1 matches no layer.
    int dirtTerrainIndex1 = 0, dirtTerrainIndex2 = -1, dirtTerrainIndex3 = -1;
    int stoneTerrainIndex1 = 0, stoneTerrainIndex2 = -1, stoneTerrainIndex3 = -1;
    int grassTerrainIndex1 = 0, grassTerrainIndex2 = -1, grassTerrainIndex3 = -1;
    int gravelTerrainIndex1 = 0, gravelTerrainIndex2 = -1, gravelTerrainIndex3 = -1;
    int sandTerrainIndex1 = 0, sandTerrainIndex2 = -1, sandTerrainIndex3 = -1;

    float dirtStepVol = 1, stoneStepVol = 1, grassStepVol = 1, gravelStepVol = 1, sandStepVol = 1;
    Clips dirtSteps, stoneSteps, grassSteps, gravelSteps, sandSteps;

    float defaultStepVol = 1, woodStepVol = 1, metalStepVol = 1;
    float waterSoundVol = 1, climbSoundVol = 1, proneStepVol = 1;
    Clips defaultSteps, woodSteps, metalSteps, waterSounds, climbSounds, proneSteps;

    // Landings, chosen by the walker and the water zone.
    Asset<AudioClip> dirtLand, metalLand, woodLand, waterLand, stoneLand;

    // Brushing through foliage, played by the foliage rustle props.
    float foliageRustleVol = 1;
    Clips foliageRustles;

    Ref<AudioSource> aSource;  // added to the player at start: heard without position

    static void Describe(Fields<QuillomarFootsteps>& f);

    void Start() override;

    // Plays one step for the current stance, situation and surface.
    void FootstepSfx();

    // The landing clip for the surface tag under the player (dirt for anything unlisted).
    const Asset<AudioClip>& LandingFor(const std::string& tag) const;
    // The first surface listing the terrain layer, in the order dirt, stone, grass, gravel,
    // sand; null for none (the default set).
    const Clips* TerrainSet(int layer, float* volume) const;
    // The layer with the largest weight (the first of equal maxima; 0 when all are 0).
    static int DominantLayer(const std::vector<float>& weights);

private:
    const Clips* SurfaceSet(const std::string& tag, float* volume) const;
    void Choose(const Clips& clips, float volume);
};

}  // namespace quill
