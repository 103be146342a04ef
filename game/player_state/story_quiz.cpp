// The quiz behind the drawer: each question freezes the game while a countdown runs on real
// time; a wrong answer locks the answers until the player tries again, a time-out shows the
// game-over panel.
#include "engine/core/time.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/player_state/story_puzzles.h"

namespace quill {

namespace {

void ShowText(UIText* text, bool shown) {
    // Takes null, so the result of At can be passed straight in. The whole text object is
    // switched, not only its wording.
    if (text) text->gameObject().SetActive(shown);
}

const Color kCorrectColor{0, 1, 0, 1};
const Color kWrongColor{1, 0, 0, 1};

}  // namespace

void StoryPuzzles::OpenQuestion(int index) {
    if (GameObject* panel = At(quizPanel, index)) panel->SetActive(true);
    // The full time is granted afresh: with 15 seconds per question, answering with 9 left still
    // starts the next one at 15.
    timer = timerDuration;
    isTimerRunning = true;
}

void StoryPuzzles::SetAnswerButtonsInteractable(bool interactable) {
    // Both lists are switched together, whichever question is showing, and missing buttons are
    // passed over.
    for (const auto* list : {&answerButtons, &answerButtons1})
        for (const Ref<UIButton>& button : *list)
            if (UIButton* b = button.get()) b->interactable = interactable;
}

void StoryPuzzles::CorrectAnswer() {
    // The answered question's index is kept because currentQuizIndex moves on before the last use
    // of it.
    const int i = currentQuizIndex;
    if (UIText* result = At(answerResultText, i)) {
        ShowText(result, true);
        result->text = "Correct Answer!";
        result->color = kCorrectColor;
    }
    if (GameObject* panel = At(quizPanel, i)) panel->SetActive(false);
    currentQuizIndex = i + 1;
    // With totalQuizzes at 2, answering question 0 gives 1 < 2 and opens question 1. Answering
    // that gives 2 < 2, which is false, so the quiz ends with currentQuizIndex at 2.
    if (i + 1 < totalQuizzes) {
        OpenQuestion(i + 1);
        // Clearing every countdown text first leaves just the next question's one visible.
        for (const Ref<UIText>& text : timerText) ShowText(text.get(), false);
        if (UIText* next = At(timerText, i + 1)) {
            ShowText(next, true);
            next->text = "Time Left: ";
        }
    } else {
        isTimerRunning = false;
        isQuizAnsweredCorrectly = true;
        ShowText(At(timerText, i), false);
        // Set and saved together, so the finished quiz is on record as soon as the last answer is
        // given.
        keys::QuizInteractCompleted.Set(1);
        progress::Save();
    }
    Time::setTimeScale(1);
}

void StoryPuzzles::WrongAnswer() {
    if (UIText* result = At(answerResultText, currentQuizIndex)) {
        ShowText(result, true);
        result->text = "Wrong Answer!";
        result->color = kWrongColor;
    }
    isQuizAttemptedWrong = true;
    SetAnswerButtonsInteractable(false);
    isTimerRunning = false;
    Show(gobackButton, true);
    Show(gobackButton1, true);
    Show(helpbutton1, true);
}

void StoryPuzzles::GoBack() {
    Show(wronganswerPanel, true);
    if (GameObject* panel = At(quizPanel, currentQuizIndex)) panel->SetActive(false);
}

// Takes back what WrongAnswer and GoBack put on screen and unlocks the answers. currentQuizIndex
// is untouched, so the missed question stays the current one.
void StoryPuzzles::TryAgain() {
    ShowText(At(answerResultText, currentQuizIndex), false);
    Show(wronganswerPanel, false);
    if (GameObject* panel = At(quizPanel, currentQuizIndex)) panel->SetActive(false);
    SetAnswerButtonsInteractable(true);
    Show(gobackButton, false);
    Show(gobackButton1, false);
    Show(helpbutton1, false);
    Time::setTimeScale(1);
}

void StoryPuzzles::CorrectAnswerSelected() {
    isQuizAnsweredCorrectly = true;
    isQuizAttemptedWrong = false;
}

}  // namespace quill
