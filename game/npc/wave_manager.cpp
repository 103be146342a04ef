// The wave manager: set-up, warm-up, release of the spawners, and the HUD's wave texts.
#include "game/npc/wave_manager.h"

#include <string>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/npc/npc_spawner.h"
#include "game/player/camera_control.h"
#include "game/player_state/fps_player.h"
#include "game/ui/hud_texts.h"

namespace quill {

namespace {
constexpr float kWaveCompleteShown = 3;    // s the wave-complete text stays before the warm-up counts
constexpr float kIncomingWaveShown = 2.75f;  // s the incoming-wave text stays before it fades
constexpr float kFadeDrift = 9;             // canvas units per second the fading text sinks

// Gives null both for an empty reference and for an object without a T, so the callers can store
// the result directly and test it later.
template <class T> T* TextOn(const Ref<GameObject>& object) {
    GameObject* o = object.get();
    return o ? o->GetComponent<T>() : nullptr;
}

// The HUD keeps the wave texts in a folder hidden outside wave survival; the manager shows it.
void Show(const Ref<GameObject>& object) {
    GameObject* o = object.get();
    if (!o) return;
    o->SetActive(true);
    // Activating the text alone would leave it hidden under an inactive parent, so the direct
    // parent is activated too when its own flag is off.
    if (Transform* folder = o->transform().parent(); folder && !folder->gameObject().activeSelf())
        folder->gameObject().SetActive(true);
}

UIRect* RectOf(const Ref<UIText>& text) { return text ? text->gameObject().GetComponent<UIRect>() : nullptr; }
}  // namespace

void QuillomarWaveManager::Describe(Fields<QuillomarWaveManager>& f) {
    using W = QuillomarWaveManager;
    f("FPSPlayerComponent", &W::FPSPlayerComponent)("NpcSpawners", &W::NpcSpawners)("waves", &W::waves)
     ("warmupTime", &W::warmupTime).min(0)("startTime", &W::startTime)("countDown", &W::countDown)
     ("NpcsToSpawn", &W::NpcsToSpawn)("killedNpcs", &W::killedNpcs)("waveNumber", &W::waveNumber).min(0)
     ("waveStartFx", &W::waveStartFx)("waveEndFx", &W::waveEndFx)("asource", &W::asource)
     ("fxPlayed", &W::fxPlayed)("fxPlayed2", &W::fxPlayed2)("lastWave", &W::lastWave)
     ("WaveText", &W::WaveText)("WaveTextShadow", &W::WaveTextShadow)("WarmupText", &W::WarmupText)
     ("WarmupTextShadow", &W::WarmupTextShadow)("tempColor", &W::tempColor)("tempColor2", &W::tempColor2)
     ("WarmupUIText1", &W::WarmupUIText1)("WarmupUIText2", &W::WarmupUIText2)
     ("warmupTextPos1Orig", &W::warmupTextPos1Orig)("warmupTextPos2Orig", &W::warmupTextPos2Orig)
     ("warmupTextPos1", &W::warmupTextPos1)("warmupTextPos2", &W::warmupTextPos2);
}

// The HUD and the waves start independently: waves count down even while no HUD is found, and a
// table that does not fit stops the waves but not the search for the HUD.
void QuillomarWaveManager::Start() {
    AudioSource* source = gameObject().AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 0;
    asource = source;
    // The intro may hide the rig while the waves already count: the HUD is taken when it shows.
    if (!TakeHud()) StartRoutine("TakeHud", WaitForHud());

    if (!waveStartFx)
        Log::Warning("wave manager '" + gameObject().name + "' has no waveStartFx: its spawners are never released");
    // This check has to come before BeginWave, because StartWave indexes the four lists by spawner
    // number without testing their sizes.
    if (!WaveTableFits()) return;
    BeginWave();
}

// The condition does the work itself: TakeHud is tried again until it succeeds, and the successful
// call has already filled in the texts.
Routine QuillomarWaveManager::WaitForHud() {
    co_await WaitUntil{[this] { return TakeHud(); }};
}

bool QuillomarWaveManager::TakeHud() {
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()))
        if (GameObject* player = control->playerObj.get()) FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (!hub) return false;
    WaveText = TextOn<QuillomarWaveText>(hub->waveUiObj);
    WaveTextShadow = TextOn<QuillomarWaveText>(hub->waveUiObjShadow);
    WarmupText = TextOn<QuillomarWarmupText>(hub->warmupUiObj);
    WarmupTextShadow = TextOn<QuillomarWarmupText>(hub->warmupUiObjShadow);
    for (const Ref<GameObject>* o : {&hub->waveUiObj, &hub->waveUiObjShadow, &hub->warmupUiObj, &hub->warmupUiObjShadow})
        Show(*o);
    // A wave may already be under way when the HUD turns up, so its numbers and the remaining
    // warm-up are pushed to the texts at once.
    SetWaveNumbers(waveNumber, remaining());
    if (WarmupText) tempColor = WarmupText->textColor;
    if (WarmupTextShadow) tempColor2 = WarmupTextShadow->textColor;
    SetWarmup(countDown);
    if (WarmupText) WarmupUIText1 = WarmupText->GetComponent<UIText>();
    if (WarmupTextShadow) WarmupUIText2 = WarmupTextShadow->GetComponent<UIText>();
    // The position found here becomes the home position that StartWave restores and FadeWarmupText
    // starts from, so it is read before either of them has moved the text.
    if (UIRect* r = RectOf(WarmupUIText1)) warmupTextPos1 = warmupTextPos1Orig = r->anchoredPosition;
    if (UIRect* r = RectOf(WarmupUIText2)) warmupTextPos2 = warmupTextPos2Orig = r->anchoredPosition;
    return true;
}

bool QuillomarWaveManager::WaveTableFits() {
    const size_t spawners = NpcSpawners.size();
    for (size_t w = 0; w < waves.size(); ++w) {
        const MultiDimensionalInt& wave = waves[w];
        const std::pair<const char*, size_t> lists[] = {{"NpcCounts", wave.NpcCounts.size()},
                                                        {"NpcLoads", wave.NpcLoads.size()},
                                                        {"NpcDelay", wave.NpcDelay.size()},
                                                        {"NpcTypes", wave.NpcTypes.size()}};
        // Longer lists are accepted; a shorter one is rejected. With 3 spawners, an NpcCounts of 2
        // entries stops all waves. An empty table passes, as there is nothing to check.
        for (const auto& [name, size] : lists)
            if (size < spawners) {
                Log::Error("wave manager '" + gameObject().name + "', field 'waves[" + std::to_string(w) + "]." +
                           name + "': " + std::to_string(size) + " entries for " + std::to_string(spawners) +
                           " spawners; no waves run");
                return false;
            }
    }
    return true;
}

void QuillomarWaveManager::FixedUpdate() {
    // The number on the text serves as the record of what was last shown: when a kill takes
    // remaining() from 5 to 4, the two differ and both texts are rewritten.
    if (WaveText && WaveText->waveGui2 != remaining()) SetWaveNumbers(waveNumber, remaining());
}

void QuillomarWaveManager::SetWaveNumbers(int wave, int left) {
    for (QuillomarWaveText* t : {WaveText.get(), WaveTextShadow.get()})
        if (t) {
            t->waveGui = wave;
            t->waveGui2 = left;
        }
}

void QuillomarWaveManager::SetWarmup(float seconds) {
    for (QuillomarWarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
        if (t) t->warmupGui = seconds;
}

void QuillomarWaveManager::ApplyWarmupLook() {
    if (UIText* t = WarmupUIText1.get()) {
        t->setEnabled(true);
        t->color = tempColor;
    }
    if (UIText* t = WarmupUIText2.get()) {
        t->setEnabled(true);
        t->color = tempColor2;
    }
}

void QuillomarWaveManager::BeginWave() {
    // A wave killed off while its incoming text still showed leaves the last set-up running:
    // it ends here, and as it would have ended, so that the next start sound is not held back.
    StopRoutine("StartWave");
    // A fade left running would go on lowering the alpha and position that StartWave resets for
    // the new warm-up.
    StopRoutine("FadeWarmupText");
    fxPlayed = false;
    StartRoutine("StartWave", StartWave());
}

Routine QuillomarWaveManager::StartWave() {
    countDown = warmupTime;
    SetWarmup(warmupTime);
    NpcsToSpawn = 0;
    killedNpcs = 0;

    // With 3 records, waveNumber goes 0 to 1, 1 to 2, 2 to 3, and then from 3 back to 1 with
    // lastWave set. A number beyond the table, such as 5, returns to 1 without lastWave, so no
    // table counts as completed.
    const int records = int(waves.size());
    if (waveNumber > records) {
        waveNumber = 1;
    } else if (waveNumber < records) {
        ++waveNumber;
    } else {
        lastWave = true;
        waveNumber = 1;
    }
    // remaining() is still 0 here because the total is summed further down; FixedUpdate then
    // corrects the text.
    SetWaveNumbers(waveNumber, remaining());

    // The previous fade left both alphas at or below 0.
    tempColor.a = 1;
    tempColor2.a = 1;
    for (QuillomarWarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
        if (t) t->waveBegins = false;

    // The very first wave skips this block, as no wave came before it. Its startTime keeps the
    // initial -512, so the warm-up counts without the wave-complete pause. Wave 1 after a finished
    // table enters through lastWave.
    if (waveNumber > 1 || lastWave) {
        startTime = Time::time();
        for (QuillomarWarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
            if (t) t->waveComplete = true;
        // fxPlayed2 limits the end sound and the bullet time to once per completed wave; it is
        // cleared again when the next start sound plays.
        if (waveEndFx && !fxPlayed2) {
            if (AudioSource* s = asource.get()) {
                s->volume = 1;
                s->PlayOneShot(waveEndFx);
            }
            if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get())
                hub->StartRoutine("ActivateBulletTime", hub->ActivateBulletTime(1));
            fxPlayed2 = true;
        }
        lastWave = false;
    }

    // An empty table has no record to read, and waveNumber - 1 would index past its end.
    if (records > 0) {
        const MultiDimensionalInt& wave = waves[size_t(waveNumber - 1)];
        for (size_t i = 0; i < NpcSpawners.size(); ++i) {
            QuillomarNPCSpawner* spawner = NpcSpawners[i].get();
            // A missing spawner adds nothing to NpcsToSpawn, so the wave can be finished without
            // its characters.
            if (!spawner) continue;
            spawner->NPCTemplate = wave.NpcTypes[i];
            spawner->NpcsToSpawn = wave.NpcCounts[i];
            spawner->maxActiveNpcs = wave.NpcLoads[i];
            spawner->spawnDelay = wave.NpcDelay[i];
            NpcsToSpawn += spawner->NpcsToSpawn;
            // The spawner is held until the start sound. Clearing its count and turning unlimited
            // spawning off makes NpcsToSpawn its limit for this wave.
            spawner->pauseSpawning = true;
            spawner->spawnedNpcAmt = 0;
            spawner->huntPlayer = true;  // every wave character hunts the player
            spawner->unlimitedSpawning = false;
        }
    }

    for (;;) {
        // Repeated in each frame of the warm-up, so the text is at home after a fade and also when
        // the HUD is taken in the middle of a countdown.
        if (UIRect* r = RectOf(WarmupUIText1)) r->anchoredPosition = warmupTextPos1Orig;
        if (UIRect* r = RectOf(WarmupUIText2)) r->anchoredPosition = warmupTextPos2Orig;

        // For a wave completed at time 100 with a warmupTime of 30, counting starts after 103, the
        // spawners are released at about 133 and the fade begins at about 135.75.
        if (Time::time() > startTime + kWaveCompleteShown) {
            for (QuillomarWarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
                if (t) t->waveComplete = false;
            countDown -= Time::deltaTime();
            SetWarmup(countDown);
        }
        ApplyWarmupLook();

        // The countdown keeps running below 0, so fxPlayed is what makes the release happen once.
        // Without waveStartFx the spawners stay paused.
        if (countDown <= 0 && waveStartFx && !fxPlayed) {
            for (const Ref<QuillomarNPCSpawner>& s : NpcSpawners)
                if (QuillomarNPCSpawner* spawner = s.get()) spawner->pauseSpawning = false;
            for (QuillomarWarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
                if (t) t->waveBegins = true;
            fxPlayed = true;
            fxPlayed2 = false;
            if (AudioSource* s = asource.get()) {
                s->volume = 1;
                s->PlayOneShot(waveStartFx);
            }
        }
        if (countDown <= -kIncomingWaveShown) {
            StartRoutine("FadeWarmupText", FadeWarmupText());
            // The flag is cleared for the next wave; the routine ends here, so the release above
            // cannot run a second time.
            fxPlayed = false;
            co_return;
        }
        co_await NextFrame{};
    }
}

// Alpha drops by 1 per second, so from 1 the fade takes about a second and the text sinks about 9
// canvas units. It works on the copies of the home position, which stays intact for the next wave.
Routine QuillomarWaveManager::FadeWarmupText() {
    warmupTextPos1 = warmupTextPos1Orig;
    warmupTextPos2 = warmupTextPos2Orig;
    for (;;) {
        const float dt = Time::deltaTime();
        tempColor.a -= dt;
        tempColor2.a -= dt;
        warmupTextPos1.y -= kFadeDrift * dt;
        warmupTextPos2.y -= kFadeDrift * dt;
        if (UIText* t = WarmupUIText1.get()) t->color = tempColor;
        if (UIText* t = WarmupUIText2.get()) t->color = tempColor2;
        if (UIRect* r = RectOf(WarmupUIText1)) r->anchoredPosition = warmupTextPos1;
        if (UIRect* r = RectOf(WarmupUIText2)) r->anchoredPosition = warmupTextPos2;
        // The texts are switched off once both colours are transparent; ApplyWarmupLook switches
        // them on again in the next warm-up.
        if (tempColor.a <= 0 && tempColor2.a <= 0) {
            if (UIText* t = WarmupUIText1.get()) t->setEnabled(false);
            if (UIText* t = WarmupUIText2.get()) t->setEnabled(false);
            co_return;
        }
        co_await NextFrame{};
    }
}

}  // namespace quill
