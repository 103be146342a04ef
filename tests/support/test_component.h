// Test-only component types register themselves when the test program starts (the engine's
// and the game's own types are registered by their modules' start-up instead).
#pragma once

#include "engine/assets/registry.h"

#define QUILL_TEST_COMPONENT(Type)                                 \
    static const bool quill_test_registered_##Type [[maybe_unused]] = \
        (::quill::ComponentRegistry::Get().Register<Type>(#Type), true)
