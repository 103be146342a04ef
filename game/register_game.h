// The game's own start-up: its component types, their execution order and its fields in
// the run summary. Called once before the first scene, by the game's main and by the
// test programs that play game scenes.
#pragma once

namespace quill {

// Registers the engine's modules too.
void RegisterGame();

// The order in which the game's component classes run within each phase.
void DeclareExecutionOrder();

}  // namespace quill
