// The main loop and the command line of the game.
#pragma once

namespace quill {
int RunApp(int argc, char** argv);
}
