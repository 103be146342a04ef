// The player's footstep sounds, chosen by stance, situation and the surface underfoot.
#include "game/player/footsteps.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"

namespace quill {

// Turns a step request into one sound. FootstepSfx drops requests that should stay silent, picks a
// clip set and volume from the player's stance or the surface tag, has Choose draw one clip, and
// plays it on the source that Start adds to the player. While a reference or that source is
// missing, requests end without a sound. The drawn clip and its volume are kept between steps, so
// a step that chooses nothing new repeats the previous one.
void QuillomarFootsteps::Describe(Fields<QuillomarFootsteps>& f) {
    using S = QuillomarFootsteps;
    f("FPSWalkerComponent", &S::FPSWalkerComponent)("FPSPlayerComponent", &S::FPSPlayerComponent)
     ("InputComponent", &S::InputComponent)("playerObj", &S::playerObj)
     ("materialType", &S::materialType)("onTerrain", &S::onTerrain)
     ("volumeAmt", &S::volumeAmt)("footStepClip", &S::footStepClip)("terrainIndex", &S::terrainIndex)
     ("dirtTerrainIndex1", &S::dirtTerrainIndex1)("dirtTerrainIndex2", &S::dirtTerrainIndex2)
     ("dirtTerrainIndex3", &S::dirtTerrainIndex3)
     ("stoneTerrainIndex1", &S::stoneTerrainIndex1)("stoneTerrainIndex2", &S::stoneTerrainIndex2)
     ("stoneTerrainIndex3", &S::stoneTerrainIndex3)
     ("grassTerrainIndex1", &S::grassTerrainIndex1)("grassTerrainIndex2", &S::grassTerrainIndex2)
     ("grassTerrainIndex3", &S::grassTerrainIndex3)
     ("gravelTerrainIndex1", &S::gravelTerrainIndex1)("gravelTerrainIndex2", &S::gravelTerrainIndex2)
     ("gravelTerrainIndex3", &S::gravelTerrainIndex3)
     ("sandTerrainIndex1", &S::sandTerrainIndex1)("sandTerrainIndex2", &S::sandTerrainIndex2)
     ("sandTerrainIndex3", &S::sandTerrainIndex3)
     ("dirtStepVol", &S::dirtStepVol).min(0)("stoneStepVol", &S::stoneStepVol).min(0)
     ("grassStepVol", &S::grassStepVol).min(0)("gravelStepVol", &S::gravelStepVol).min(0)
     ("sandStepVol", &S::sandStepVol).min(0)
     ("dirtSteps", &S::dirtSteps)("stoneSteps", &S::stoneSteps)("grassSteps", &S::grassSteps)
     ("gravelSteps", &S::gravelSteps)("sandSteps", &S::sandSteps)
     ("defaultStepVol", &S::defaultStepVol).min(0)("woodStepVol", &S::woodStepVol).min(0)
     ("metalStepVol", &S::metalStepVol).min(0)("waterSoundVol", &S::waterSoundVol).min(0)
     ("climbSoundVol", &S::climbSoundVol).min(0)("proneStepVol", &S::proneStepVol).min(0)
     ("defaultSteps", &S::defaultSteps)("woodSteps", &S::woodSteps)("metalSteps", &S::metalSteps)
     ("waterSounds", &S::waterSounds)("climbSounds", &S::climbSounds)("proneSteps", &S::proneSteps)
     ("dirtLand", &S::dirtLand)("metalLand", &S::metalLand)("woodLand", &S::woodLand)
     ("waterLand", &S::waterLand)("stoneLand", &S::stoneLand)
     ("foliageRustleVol", &S::foliageRustleVol).min(0)("foliageRustles", &S::foliageRustles)
     ("aSource", &S::aSource);
    // The name has to match the event in the camera bob clips, which is how a step gets requested.
    f.operation("FootstepSfx", &S::FootstepSfx);
}

void QuillomarFootsteps::Start() {
    // Without a camera control, playerObj keeps the value it already had, and the lookups below
    // use that.
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world())) playerObj = control->playerObj;
    if (GameObject* player = playerObj.get()) {
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
        InputComponent = player->GetComponent<QuillomarInputControl>();
        // A source of its own, because each step overwrites its clip and volume.
        aSource = player->AddComponent<AudioSource>();
        aSource->playOnAwake = false;
        aSource->spatialBlend = 0;
    }
}

// Never returns null: a tag missing from the table, including an empty one, gets the default set.
// The comparison is exact, so "wood" does not find "Wood".
const QuillomarFootsteps::Clips* QuillomarFootsteps::SurfaceSet(const std::string& tag, float* volume) const {
    struct Entry {
        const char* tag;
        // Member pointers hold no instance, so one constant table serves all components, and the
        // volume is read from this one at the time of the call.
        Clips QuillomarFootsteps::*clips;
        float QuillomarFootsteps::*volume;
    };
    static constexpr Entry kTable[] = {
        {"Dirt", &QuillomarFootsteps::dirtSteps, &QuillomarFootsteps::dirtStepVol},
        {"Stone", &QuillomarFootsteps::stoneSteps, &QuillomarFootsteps::stoneStepVol},
        {"Grass", &QuillomarFootsteps::grassSteps, &QuillomarFootsteps::grassStepVol},
        {"Gravel", &QuillomarFootsteps::gravelSteps, &QuillomarFootsteps::gravelStepVol},
        {"Sand", &QuillomarFootsteps::sandSteps, &QuillomarFootsteps::sandStepVol},
        {"Wood", &QuillomarFootsteps::woodSteps, &QuillomarFootsteps::woodStepVol},
        {"Metal", &QuillomarFootsteps::metalSteps, &QuillomarFootsteps::metalStepVol},
    };
    for (const Entry& e : kTable)
        if (tag == e.tag) {
            *volume = this->*e.volume;
            return &(this->*e.clips);
        }
    *volume = defaultStepVol;
    return &defaultSteps;
}

// Expects a layer of 0 or more. A layer of -1 would match the unused index slots, and with the
// default indices would return dirt.
const QuillomarFootsteps::Clips* QuillomarFootsteps::TerrainSet(int layer, float* volume) const {
    struct Entry {
        int a, b, c;
        const Clips* clips;
        float volume;
    };
    // Built on each call because the indices belong to the instance. Order decides when surfaces
    // share a layer: by default all five list layer 0, and dirt wins.
    const Entry order[] = {
        {dirtTerrainIndex1, dirtTerrainIndex2, dirtTerrainIndex3, &dirtSteps, dirtStepVol},
        {stoneTerrainIndex1, stoneTerrainIndex2, stoneTerrainIndex3, &stoneSteps, stoneStepVol},
        {grassTerrainIndex1, grassTerrainIndex2, grassTerrainIndex3, &grassSteps, grassStepVol},
        {gravelTerrainIndex1, gravelTerrainIndex2, gravelTerrainIndex3, &gravelSteps, gravelStepVol},
        {sandTerrainIndex1, sandTerrainIndex2, sandTerrainIndex3, &sandSteps, sandStepVol},
    };
    for (const Entry& e : order)
        if (layer == e.a || layer == e.b || layer == e.c) {
            *volume = e.volume;
            return e.clips;
        }
    // The volume is left untouched here, so the caller must check for null before using it.
    return nullptr;
}

int QuillomarFootsteps::DominantLayer(const std::vector<float>& weights) {
    int best = 0;
    // Starting at 1 keeps an empty list from being indexed and gives 0 for it. The strict
    // comparison keeps the earlier layer on a tie: weights 0.2, 0.5, 0.5 give 1.
    for (int i = 1; i < int(weights.size()); ++i)
        if (weights[i] > weights[best]) best = i;
    return best;
}

// Grass, gravel and sand have step sets but no landing clip, so they land as dirt.
const Asset<AudioClip>& QuillomarFootsteps::LandingFor(const std::string& tag) const {
    if (tag == "Water") return waterLand;
    if (tag == "Wood") return woodLand;
    if (tag == "Metal") return metalLand;
    if (tag == "Stone") return stoneLand;
    return dirtLand;
}

// An empty set keeps the last clip and volume.
void QuillomarFootsteps::Choose(const Clips& clips, float volume) {
    // Checked before the draw, since an empty vector has no element to index.
    if (clips.empty()) return;
    footStepClip = clips[Random::Range(0, int(clips.size()))];
    volumeAmt = volume;
}

void QuillomarFootsteps::FootstepSfx() {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    AudioSource* source = aSource.get();
    if (!hub || !in || !walker || !source) return;
    // Exactly 1 hit point is already silent. Without movement input there is no step, even if a
    // bob clip still raises its event.
    if (hub->hitPoints <= 1 || (in->moveX == 0 && in->moveY == 0)) return;

    // The first matching case wins, so a prone player in water makes prone sounds. Only the last
    // case asks for ground contact.
    if (walker->prone) {
        // Leaves here instead of relying on Choose, which would keep the old clip and let, say, a
        // stone step play while prone.
        if (proneSteps.empty()) return;
        Choose(proneSteps, proneStepVol);
    } else if (walker->climbing) {
        // An edge climb trigger sets climbing and noClimbingSfx together, so being pulled over a
        // ledge makes no climbing sound.
        if (climbSounds.empty() || walker->noClimbingSfx) return;
        Choose(climbSounds, climbSoundVol);
    } else if (walker->inWater) {
        if (waterSounds.empty()) return;
        // Holding the breath halves the volume: 0.8 becomes 0.4.
        Choose(waterSounds, walker->holdingBreath ? waterSoundVol * 0.5f : waterSoundVol);
    } else {
        // The landing sound has the first moment after touching down.
        if (!walker->grounded || Time::time() - walker->landStartTime <= 0.3f) return;
        // Nothing here reports terrain yet; on terrain without one the last clip replays.
        if (!onTerrain) {
            float volume = 1;
            const Clips* set = SurfaceSet(materialType, &volume);
            // If the surface's set is empty, the previous sound remains: with no metal clips, a
            // step from wood onto metal still sounds like wood.
            Choose(*set, volume);
        }
    }
    // Still unset if nothing has been chosen yet, for example when the first surface has an empty
    // set.
    if (!footStepClip) return;
    source->clip = footStepClip;
    source->volume = volumeAmt;
    source->Play();
}

}  // namespace quill
