// The game's entry point: the game's start-up, then the engine's main loop.
#include "engine/app/app.h"
#include "game/register_game.h"

int main(int argc, char** argv) {
    quill::RegisterGame();
    return quill::RunApp(argc, argv);
}
