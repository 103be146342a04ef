// The intro cutscene, the car sequence, the swinging camera and the typewriter.
#include "game/ui/cutscene.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"

namespace quill {

// ShowIntroMessage splits this at single spaces, so "stories..Until" appears as one word. The
// pieces join without a separator, which is why the first ends in a space after "One".
const char* const kIntroStory =
    "This hotel was once alive with laughter and stories..Until he came.A serial killer hiding in plain sight.One "
    "night, a girl witnessed something she shouldn't have...The murder of an innocent soul.Since then, she's gone "
    "missing...Locked somewhere in the depths of this haunted hotel.You must find her... Before he finds you.";

// Moves and turns the character by one frame's worth and raises index on arrival. That index is
// the only sign of progress the waiting sequences get.
void FollowWaypoint(Transform& character, Rigidbody* rb, const Transform& waypoint, float moveSpeed,
                    float rotationSpeed, int& index) {
    const float dt = Time::deltaTime();
    const Vector3 from = character.position();
    const Vector3 to = waypoint.position();
    const float distance = Distance(from, to);
    // Practically on the waypoint there is no direction to normalize, so d becomes zero: the turn
    // below is skipped, the step is nothing, and the arrival test still passes.
    const Vector3 d = distance > 0.00001f ? Normalized(to - from) : Vector3(0, 0, 0);
    if (SqrMagnitude(d) >= 1e-10f)
        character.setRotation(Slerp(character.rotation(), LookRotation(d), rotationSpeed * dt));
    // Never past the waypoint: at a slow frame rate a step longer than the arrival distance
    // would swing about it for ever and the sequence would never end.
    const Vector3 next = from + d * std::min(moveSpeed * dt, distance);
    // Body and transform are given the same point so that physics and the visible object agree.
    if (rb) rb->setPosition(next);
    character.setPosition(next);
    // Measured after the step, so arrival counts in the same frame: from 0.15 away, at speed 2 and
    // a frame of 0.05 s, the step is 0.1, leaving 0.05, and index goes up. One call passes at most
    // one waypoint.
    if (Distance(next, to) < 0.1f) ++index;
}

namespace {

// One frame of a walk-then-run sequence along two paths.
void FollowPaths(const Ref<GameObject>& character, Rigidbody* rb, const std::vector<Ref<Transform>>& walk,
                 const std::vector<Ref<Transform>>& run, bool walking, bool running, float moveSpeed,
                 float rotationSpeed, int& index) {
    GameObject* c = character.get();
    // Without a character the index stays put, so a sequence waiting for the end of a path keeps
    // waiting.
    if (!c) return;
    const std::vector<Ref<Transform>>* path = nullptr;
    // Walking wins if both flags are set. Once the index is past the end no path is chosen, and
    // the character stands still until the sequence changes the flags.
    if (walking && index >= 0 && size_t(index) < walk.size()) path = &walk;
    else if (running && index >= 0 && size_t(index) < run.size()) path = &run;
    if (!path) return;
    if (const Transform* w = (*path)[size_t(index)].get()) FollowWaypoint(c->transform(), rb, *w, moveSpeed, rotationSpeed, index);
    else ++index;  // a missing waypoint is passed over
}

}  // namespace

// --- the intro ----------------------------------------------------------------------------

void CutSceneController::Describe(Fields<CutSceneController>& f) {
    using T = CutSceneController;
    // The speeds have a floor of zero because FollowWaypoint limits a step only from above: a
    // negative moveSpeed would carry the character away from its waypoint.
    f("walkWaypoints", &T::walkWaypoints)("runWaypoints", &T::runWaypoints)("moveSpeed", &T::moveSpeed).min(0)
     ("rotationSpeed", &T::rotationSpeed).min(0)("cutsceneBoy", &T::cutsceneBoy)("killer", &T::killer)
     ("cutsceneObjectsParent", &T::cutsceneObjectsParent)("camerakiller", &T::camerakiller)("player", &T::player)
     ("blackScreen", &T::blackScreen)("introPanel", &T::introPanel)("UIpanel", &T::UIpanel)("cutscene", &T::cutscene)
     ("messageText", &T::messageText)("playButton", &T::playButton)("skipButton", &T::skipButton)
     ("hiddenUntilPlay", &T::hiddenUntilPlay)("wordDisplaySpeed", &T::wordDisplaySpeed).min(0)("animator", &T::animator)("rb", &T::rb)
     ("currentWaypointIndex", &T::currentWaypointIndex)("isWalking", &T::isWalking)("isRunning", &T::isRunning);
    f.operation("OnPlayButtonClick", &T::OnPlayButtonClick);
    f.operation("OnSkipButtonClick", &T::OnSkipButtonClick);
}

void CutSceneController::PlayState(const char* state) {
    if (Animator* a = animator.get()) a->Play(state);
}

void CutSceneController::Start() {
    if (UIButton* skip = skipButton.get()) skip->gameObject().SetActive(true);
    if (GameObject* girl = cutsceneBoy.get()) {
        // References set in the scene take precedence; the search fills only empty ones. The
        // animator may sit on a child, while the body must be on the object itself.
        if (!animator) animator = girl->GetComponentInChildren<Animator>();
        if (!rb) rb = girl->GetComponent<Rigidbody>();
    }
    // FollowWaypoint alone decides the position; root motion would add the animation's own
    // movement to it.
    if (Animator* a = animator.get()) a->applyRootMotion = false;
    // Kinematic, so gravity and collisions do not push the girl off the path while she is placed
    // by hand.
    if (Rigidbody* body = rb.get()) body->isKinematic = true;
    Hide(player);
    Hide(UIpanel);
    for (const Ref<GameObject>& o : hiddenUntilPlay) Hide(o);
    // Cleared at each start and set again by OnPlayButtonClick, so from here on it reads 1 only
    // once Play has been pressed.
    keys::IntroShown.Delete();
    if (keys::IntroShown.Get() == 1) Show(player);  // never: the key was just deleted
    StartRoutine("StartCutscene", StartCutscene());
}

void CutSceneController::Update() {
    FollowPaths(cutsceneBoy, rb.get(), walkWaypoints, runWaypoints, isWalking, isRunning, moveSpeed,
                rotationSpeed, currentWaypointIndex);
}

Routine CutSceneController::StartCutscene() {
    PlayState("walk");
    // The routine and Update work through shared fields: the routine resets the index and raises a
    // flag, Update moves the girl and advances the index, and the wait ends when it reaches the
    // list's size. An empty list ends the wait at once.
    currentWaypointIndex = 0;
    isWalking = true;
    co_await WaitUntil{[this] { return currentWaypointIndex >= int(walkWaypoints.size()); }};
    isWalking = false;
    PlayState("Nervous look");
    co_await WaitForSeconds{3};
    PlayState("run");
    // The walk leaves the index at its own length. With 4 walk and 3 run waypoints, a leftover 4
    // would already satisfy the wait below and the run would be skipped.
    currentWaypointIndex = 0;
    isRunning = true;
    co_await WaitUntil{[this] { return currentWaypointIndex >= int(runWaypoints.size()); }};
    isRunning = false;
    PlayState("fear look");
    co_await WaitForSeconds{1};
    co_await EndCutscene();
}

Routine CutSceneController::EndCutscene() {
    Hide(UIpanel);
    Show(blackScreen);  // the black screen is what shows during the wait
    co_await WaitForSeconds{1.5f};
    Hide(blackScreen);
    Show(introPanel);
    // Emptied here because ShowIntroMessage appends to whatever the text holds.
    if (UIText* t = messageText.get()) t->text.clear();
    // Kept away until ShowIntroMessage has written the whole story and brings it back.
    if (UIButton* play = playButton.get()) play->gameObject().SetActive(false);
    StartRoutine("ShowIntroMessage", ShowIntroMessage());
}

Routine CutSceneController::ShowIntroMessage() {
    const std::string story = kIntroStory;
    size_t begin = 0;
    for (;;) {
        const size_t space = story.find(' ', begin);
        // For "This hotel" the first space is at 4, giving "This", and begin becomes 5. The next
        // search finds none, so the rest, "hotel", is taken whole.
        const std::string word = story.substr(begin, space == std::string::npos ? std::string::npos : space - begin);
        if (UIText* t = messageText.get()) t->text += word + " ";
        co_await WaitForSeconds{wordDisplaySpeed};
        // Tested after the wait, so the last word also gets its delay before the play button
        // appears.
        if (space == std::string::npos) break;
        begin = space + 1;
    }
    if (UIButton* play = playButton.get()) {
        play->gameObject().SetActive(true);
        // Showing the button is not enough, since OnPlayButtonClick switches interactable off.
        play->interactable = true;
    }
}

void CutSceneController::OnPlayButtonClick() {
    Hide(introPanel);
    // Stops a second press from running the handover again.
    if (UIButton* play = playButton.get()) play->interactable = false;
    keys::IntroShown.Set(1);
    progress::Save();
    Hide(cutscene);
    Hide(cutsceneBoy);
    Hide(cutsceneObjectsParent);
    Hide(camerakiller);
    Hide(killer);
    Hide(introPanel);
    Show(player);
    Show(UIpanel);
    // Undoes what Start hid, now that the player takes over.
    for (const Ref<GameObject>& o : hiddenUntilPlay) Show(o);
    if (UIButton* skip = skipButton.get()) skip->gameObject().SetActive(false);
    Show(UIpanel);
}

void CutSceneController::OnSkipButtonClick() {
    // Must come before the StartRoutine below, which it would otherwise stop as well. It also
    // keeps StartCutscene from going on to raise the black screen over the intro panel.
    StopAllRoutines();
    // Update looks at these flags and not at the routine, so stopping the routine alone would
    // leave her walking.
    isWalking = isRunning = false;  // the girl stops where she stands
    // A skip during EndCutscene's 1.5 seconds of black stops the routine before its own Hide, so
    // the screen is taken down here.
    Hide(blackScreen);
    Show(introPanel);
    if (UIButton* skip = skipButton.get()) skip->gameObject().SetActive(false);
    StartRoutine("ShowIntroMessage", ShowIntroMessage());
    Hide(UIpanel);
}

// --- the car sequence ---------------------------------------------------------------------

void carController::Describe(Fields<carController>& f) {
    using T = carController;
    f("walkWaypoints", &T::walkWaypoints)("runWaypoints", &T::runWaypoints)("moveSpeed", &T::moveSpeed).min(0)
     ("rotationSpeed", &T::rotationSpeed).min(0)("cutsceneBoy", &T::cutsceneBoy)
     ("cutsceneObjectsParent", &T::cutsceneObjectsParent)("player", &T::player)("playerCamera", &T::playerCamera)
     ("blackScreen", &T::blackScreen)("introMessage", &T::introMessage)("hiddenUntilEnd", &T::hiddenUntilEnd)
     ("animator", &T::animator)("rb", &T::rb)
     ("currentWaypointIndex", &T::currentWaypointIndex)("isWalking", &T::isWalking)("isRunning", &T::isRunning);
}

void carController::PlayState(const char* state) {
    if (Animator* a = animator.get()) a->Play(state);
}

void carController::Start() {
    if (GameObject* c = cutsceneBoy.get()) {
        if (!animator) animator = c->GetComponentInChildren<Animator>();
        if (!rb) rb = c->GetComponent<Rigidbody>();
    }
    Hide(player);
    Hide(playerCamera);
    for (const Ref<GameObject>& o : hiddenUntilEnd) Hide(o);
    StartRoutine("Sequence", Sequence());
}

void carController::Update() {
    FollowPaths(cutsceneBoy, rb.get(), walkWaypoints, runWaypoints, isWalking, isRunning, moveSpeed,
                rotationSpeed, currentWaypointIndex);
}

Routine carController::Sequence() {
    PlayState("idle");
    co_await WaitForSeconds{5};
    PlayState("stand");
    co_await WaitForSeconds{2};
    PlayState("walk");
    // Same exchange with Update as in the intro: index back to zero, flag up, then wait for the
    // index to reach the end of the path.
    currentWaypointIndex = 0;
    isWalking = true;
    co_await WaitUntil{[this] { return currentWaypointIndex >= int(walkWaypoints.size()); }};
    isWalking = false;
    PlayState("Nervous look");
    co_await WaitForSeconds{2};
    PlayState("run");
    currentWaypointIndex = 0;
    isRunning = true;
    co_await WaitUntil{[this] { return currentWaypointIndex >= int(runWaypoints.size()); }};
    isRunning = false;
    PlayState("idle");
    // No button is needed here: Ending hands over to the player by itself after 1.5 seconds of
    // black and 3 of message.
    co_await Ending();
}

Routine carController::Ending() {
    Show(blackScreen);
    co_await WaitForSeconds{1.5f};
    Hide(blackScreen);
    Show(introMessage);
    co_await WaitForSeconds{3};
    Hide(introMessage);
    // From here to the end nothing waits, so the sequence's objects go and the player appears
    // within one frame.
    Hide(cutsceneBoy);
    Hide(cutsceneObjectsParent);
    Show(player);
    Show(playerCamera);
    for (const Ref<GameObject>& o : hiddenUntilEnd) Show(o);
}

// --- the swinging camera and the typewriter -----------------------------------------------

void CameraRotation::Describe(Fields<CameraRotation>& f) {
    f("rotationSpeed", &CameraRotation::rotationSpeed)("rotationAmount", &CameraRotation::rotationAmount);
}

void CameraRotation::Update() {
    // Computed from the clock, not added up, so it cannot drift. With rotationAmount 30 and
    // rotationSpeed 2 it swings between -30 and 30, first reaching 30 after about 0.79 seconds.
    // The result replaces the object's whole local rotation.
    const float angle = rotationAmount * std::sin(Time::time() * rotationSpeed);
    transform().setLocalRotation(Euler(Vector3(0, angle, 0)));
}

void QuillomarTyping::Describe(Fields<QuillomarTyping>& f) {
    using T = QuillomarTyping;
    f("message", &T::message)("textComp", &T::textComp)("startdelay", &T::startdelay).min(0)
     ("typingDelay", &T::typingDelay).min(0);
    f.operation("TypeMessage", &T::TypeMessage);
}

void QuillomarTyping::Awake() {
    if (!textComp) textComp = GetComponent<UIText>();
}

void QuillomarTyping::Typer(const std::string& msg, float startTime) {
    // Message and delay are stored before the routine starts because TypeIn reads both from the
    // fields.
    message = msg;
    startdelay = startTime;
    StartRoutine("TypeIn", TypeIn());
}

Routine QuillomarTyping::TypeIn() {
    co_await WaitForSeconds{startdelay};
    // Runs up to and including the full length: "Hi" shows as nothing, "H", then "Hi". An empty
    // message still takes one step.
    for (size_t n = 0; n <= message.size(); ++n) {
        if (UIText* t = textComp.get()) t->text = message.substr(0, n);
        co_await WaitForSeconds{typingDelay};
    }
    StartRoutine("clearText", clearText());
}

Routine QuillomarTyping::clearText() {
    co_await WaitForSeconds{5};
    // The parent is hidden so that what surrounds the text goes with it; without a parent only the
    // text is emptied.
    if (Transform* parent = transform().parent()) parent->gameObject().SetActive(false);
    if (UIText* t = textComp.get()) t->text.clear();
}

}  // namespace quill
