// Wave survival: sets every spawner up for the current wave of the table, counts a warm-up
// down on the HUD, lets the spawners go with the start sound, counts the kills and starts
// the next wave once the last character of this one is dead. After the last wave the table
// starts again at wave 1.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

class AudioClip;
class AudioSource;
class QuillomarFPSPlayer;
class QuillomarNPCSpawner;
class QuillomarWarmupText;
class QuillomarWaveText;
class UIText;

// One wave of the table; entry i of each list belongs to the manager's i-th spawner.
struct MultiDimensionalInt {
    std::vector<int> NpcCounts;             // characters spawner i creates in this wave
    std::vector<int> NpcLoads;              // how many of them live at a time
    std::vector<float> NpcDelay;            // spawner i's spawnDelay, s
    std::vector<Ref<GameObject>> NpcTypes;  // "template:NAME" spawner i creates

    static void Describe(Fields<MultiDimensionalInt>& f) {
        f("NpcCounts", &MultiDimensionalInt::NpcCounts)("NpcLoads", &MultiDimensionalInt::NpcLoads)(
            "NpcDelay", &MultiDimensionalInt::NpcDelay)("NpcTypes", &MultiDimensionalInt::NpcTypes);
    }
};

class QuillomarWaveManager : public Component {
public:
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;          // the player's, found at start
    std::vector<Ref<QuillomarNPCSpawner>> NpcSpawners;   // scene, in the order of the wave lists
    std::vector<MultiDimensionalInt> waves;              // scene: the wave table
    float warmupTime = 30;                               // s, >= 0: before each wave
    float startTime = -512;                              // when the last wave was completed
    float countDown = 0;                                 // warm-up left; goes below 0
    int NpcsToSpawn = 0;                                 // characters of the current wave
    int killedNpcs = 0;                                  // of them killed so far
    int waveNumber = 0;                                  // the current wave, from 1
    Asset<AudioClip> waveStartFx;                        // scene: the spawners go with it, so it is needed
    Asset<AudioClip> waveEndFx;
    Ref<AudioSource> asource;                            // made at start, not spatial
    bool fxPlayed = false;                               // the start sound of this wave played
    bool fxPlayed2 = false;                              // the end sound played
    bool lastWave = false;                               // the table was just completed
    Ref<QuillomarWaveText> WaveText;                     // from the player's HUD objects
    Ref<QuillomarWaveText> WaveTextShadow;
    Ref<QuillomarWarmupText> WarmupText;
    Ref<QuillomarWarmupText> WarmupTextShadow;
    Color tempColor{1, 1, 1, 1};                         // the warm-up text's colour and its shadow's
    Color tempColor2{1, 1, 1, 1};
    Ref<UIText> WarmupUIText1;
    Ref<UIText> WarmupUIText2;
    Vector2 warmupTextPos1Orig{0, 0}, warmupTextPos2Orig{0, 0};  // home anchored positions
    Vector2 warmupTextPos1{0, 0}, warmupTextPos2{0, 0};          // while fading

    static void Describe(Fields<QuillomarWaveManager>& f);

    void Start() override;
    void FixedUpdate() override;

    // Starts StartWave, ending a set-up or fade still running from the wave before.
    void BeginWave();
    Routine StartWave();
    Routine FadeWarmupText();

    int remaining() const { return NpcsToSpawn - killedNpcs; }

private:
    // The player's hub and its four wave texts; false while the rig is not in play.
    bool TakeHud();
    Routine WaitForHud();
    // A wave whose lists do not cover every spawner: logged once, naming the field.
    bool WaveTableFits();
    void SetWaveNumbers(int wave, int left);
    void SetWarmup(float seconds);
    void ApplyWarmupLook();
};

}  // namespace quill
