// GLSL sources of the renderer. They are written once for both desktop GL 3.3 core and
// OpenGL ES 3.0 (the phone build); only the first lines differ.
#pragma once

#include <string>

namespace quill::glsl {

std::string Header(bool gles);

extern const char* const kSurfaceVertex;
extern const char* const kSurfaceFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

// Uniform block binding of the per-view data.
constexpr unsigned kFrameBinding = 0;

}  // namespace quill::glsl
