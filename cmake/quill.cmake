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

# The modules NAME... and everything they depend on.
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

# Components and asset loaders register themselves from static initialisers, so the
# libraries a program runs scenes with are linked whole.
#   quill_link_whole(TARGET module...)   ("game" means the game and every engine module)
function(quill_link_whole target)
  set(libs)
  set(mods ${ARGN})
  if("game" IN_LIST mods)
    list(REMOVE_ITEM mods game)
    list(APPEND libs quill_game)
    list(APPEND mods app)
  endif()
  quill_closure(all ${mods})
  foreach(m ${all})
    list(APPEND libs quill_${m})
  endforeach()
  set(files)
  foreach(l ${libs})
    list(APPEND files "$<TARGET_FILE:${l}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs} quill_deps)
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
endfunction()

# A GoogleTest executable run through CTest, linked with the given modules.
#   quill_test(NAME MODULES module... SOURCES file...)
function(quill_test name)
  cmake_parse_arguments(T "" "" "MODULES;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  quill_target(${name})
  quill_link_whole(${name} ${T_MODULES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE quill_test_support GTest::gtest_main GTest::gmock)
  # Scenes name synthesised sounds: they must exist before any test runs.
  if(TARGET quill_sounds)
    add_dependencies(${name} quill_sounds)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUILL_SOURCE_DIR=${CMAKE_SOURCE_DIR};SDL_VIDEODRIVER=dummy;ALSOFT_DRIVERS=null")
endfunction()
