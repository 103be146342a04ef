// The intro before the player gets control: the girl walks and runs along authored waypoints
// while a camera watches, the screen goes black and the story is typed word by word; Play
// hands over. Also the shorter car sequence, a camera that swings from side to side and a
// typewriter text.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class Animator;
class Rigidbody;
class UIButton;
class UIText;

// The story the intro types, one word at a time.
extern const char* const kIntroStory;

// Walks a character toward one waypoint for a frame, never past it; the index advances
// within 0.1 of it.
void FollowWaypoint(Transform& character, Rigidbody* rb, const Transform& waypoint, float moveSpeed,
                    float rotationSpeed, int& index);

class CutSceneController : public Component {
public:
    std::vector<Ref<Transform>> walkWaypoints;
    std::vector<Ref<Transform>> runWaypoints;
    float moveSpeed = 3;      // units per second
    float rotationSpeed = 5;  // turning rate
    Ref<GameObject> cutsceneBoy, killer, cutsceneObjectsParent, camerakiller, player, blackScreen, introPanel,
        UIpanel, cutscene;
    Ref<UIText> messageText;
    Ref<UIButton> playButton;
    Ref<UIButton> skipButton;
    // More of the game's screen kept hidden until Play (the player's own HUD canvas).
    std::vector<Ref<GameObject>> hiddenUntilPlay;
    float wordDisplaySpeed = 0.1f;  // seconds per word
    Ref<Animator> animator;         // the character's, found at start
    Ref<Rigidbody> rb;
    int currentWaypointIndex = 0;
    bool isWalking = false;
    bool isRunning = false;

    static void Describe(Fields<CutSceneController>& f);

    void Start() override;
    void Update() override;

    void OnPlayButtonClick();
    void OnSkipButtonClick();

private:
    Routine StartCutscene();
    Routine EndCutscene();
    Routine ShowIntroMessage();
    void PlayState(const char* state);
};

class carController : public Component {
public:
    std::vector<Ref<Transform>> walkWaypoints;
    std::vector<Ref<Transform>> runWaypoints;
    float moveSpeed = 3;
    float rotationSpeed = 5;
    Ref<GameObject> cutsceneBoy, cutsceneObjectsParent, player, playerCamera, blackScreen, introMessage;
    // More of the game's screen kept hidden until the end (the HUD canvases).
    std::vector<Ref<GameObject>> hiddenUntilEnd;
    Ref<Animator> animator;
    Ref<Rigidbody> rb;
    int currentWaypointIndex = 0;
    bool isWalking = false;
    bool isRunning = false;

    static void Describe(Fields<carController>& f);

    void Start() override;
    void Update() override;

private:
    Routine Sequence();
    Routine Ending();
    void PlayState(const char* state);
};

class CameraRotation : public Component {
public:
    float rotationSpeed = 5;   // radians of the swing's phase per second
    float rotationAmount = 10;  // degrees to each side

    static void Describe(Fields<CameraRotation>& f);
    void Update() override;
};

class QuillomarTyping : public Component {
public:
    std::string message = "Hello World";
    Ref<UIText> textComp;     // the text on its own object
    float startdelay = 2;     // seconds
    float typingDelay = 0.01f;  // seconds per letter

    static void Describe(Fields<QuillomarTyping>& f);

    void Awake() override;
    // Types msg after startTime seconds; five seconds after it is whole, the text's parent
    // object is put away.
    void Typer(const std::string& msg, float startTime);
    void TypeMessage(std::string msg) { Typer(msg, startdelay); }

private:
    Routine TypeIn();
    Routine clearText();
};

}  // namespace quill
