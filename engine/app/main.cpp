// The game's entry point.
#include "engine/app/app.h"

int main(int argc, char** argv) { return quill::RunApp(argc, argv); }
