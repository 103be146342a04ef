// The composition of the engine: every module's types, loaders and scene settings, made
// known once before the first scene loads.
#pragma once

namespace quill {

void RegisterEngine();

}  // namespace quill
