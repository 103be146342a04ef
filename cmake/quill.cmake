# Helpers shared by every target of our own.

# Our own code builds warning-free; the presets and CI make warnings errors. A plain build
# leaves them warnings: newer or older compilers find false ones at other optimisation levels.
option(QUILL_WERROR "Treat warnings in our own code as errors" OFF)
function(quill_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUILL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Test drivers: a sanitizer build checks the engine and the game they drive, and compiling
# the drivers' own assertions instrumented would double what the build spends on them. They
# still link the sanitizer runtimes.
function(quill_plain_under_sanitizers target)
  if(QUILL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# A content tool: it runs at build time to write the game's data and is checked by its own
# tests, so a sanitizer build leaves it plain (instrumented, it costs that build minutes).
function(quill_tool target)
  quill_target(${target})
  quill_plain_under_sanitizers(${target})
  if(QUILL_SANITIZE)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# The modules NAME... and everything they depend on, lowest last.
function(quill_closure out)
  set(result)
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST result)
      list(APPEND result ${m})
      get_property(deps GLOBAL PROPERTY QUILL_DEPS_${m})
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The start-up a program with these modules runs before any scene: each module's
# registration ("game" registers the game and the whole engine). Writes a source that
# defines quill::RegisterLinkedModules().
function(quill_registration_source out target)
  set(includes "")
  set(calls "")
  set(mods ${ARGN})
  if("game" IN_LIST mods)
    list(REMOVE_ITEM mods game)
    string(APPEND includes "#include \"game/register_game.h\"\n")
    string(APPEND calls "    RegisterGame();\n")
  endif()
  quill_closure(all ${mods})
  list(REVERSE all)
  foreach(m ${all})
    get_property(fn GLOBAL PROPERTY QUILL_REGISTER_${m})
    if(fn)
      string(APPEND includes "#include \"engine/${m}/register_${m}.h\"\n")
      string(APPEND calls "    ${fn}();\n")
    endif()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_registration.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT
"// Generated: the registration of the modules ${target} links.
${includes}
namespace quill {
void RegisterLinkedModules() {
${calls}}
}  // namespace quill
")
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# A GoogleTest executable run through CTest, linked with the given modules ("game" for the
# game and the whole engine); its main registers them before the tests run.
#   quill_test(NAME MODULES module... SOURCES file...)
function(quill_test name)
  cmake_parse_arguments(T "" "" "MODULES;SOURCES" ${ARGN})
  # The test support (TestWorld) loads scenes and reads input: those modules come too.
  quill_registration_source(registration ${name} ${T_MODULES} assets input)
  # Every test program may open a window (the game's tests play whole scenes), so each pins
  # the GL drivers for the leak checker.
  add_executable(${name} ${T_SOURCES} ${registration} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/gl_driver_leaks.cpp)
  quill_target(${name})
  set(libs)
  foreach(m ${T_MODULES})
    if(m STREQUAL "game")
      list(APPEND libs quill_game)
    else()
      list(APPEND libs quill_${m})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${libs} quill_test_support GTest::gtest GTest::gmock)
  quill_plain_under_sanitizers(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # What nearly every test parses first, parsed once for all of them (quill_test_pch): it
  # halves a test file's compile, and one header image instead of one per program keeps a
  # build's tree gigabytes smaller.
  target_precompile_headers(${name} REUSE_FROM quill_test_pch)
  # Scenes name synthesised sounds: they must exist before any test runs.
  if(TARGET quill_sounds)
    add_dependencies(${name} quill_sounds)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUILL_SOURCE_DIR=${CMAKE_SOURCE_DIR};SDL_VIDEODRIVER=dummy;ALSOFT_DRIVERS=null")
endfunction()
