// Where the running program is, and the files it finds beside it: an installed game keeps
// its data under <prefix>/share/quillomar, a build tree keeps generated files next to the
// binary and the content in the repository above it.
#pragma once

#include <string>

namespace quill {

// The directory of the running executable; empty when it cannot be told.
std::string ExecutableDir();

// The first <dir>/<relative> that exists, for dir the executable's directory and up to
// `levels` of its parents; empty when none does.
std::string FindNearExecutable(const std::string& relative, int levels = 3);

// The game's content directory as the game finds it without --content: $QUILL_CONTENT, else
// share/quillomar/content (an install) or content/ (a build tree in the repository) beside
// the executable or above it. Empty when none is found.
std::string FindGameContent();

}  // namespace quill
