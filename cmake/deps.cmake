# The third-party stack, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 2.26 REQUIRED CONFIG)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(Bullet REQUIRED)     # CMake's FindBullet; Debian's config file has a relative include path
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(_l Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${_l}_LIB ${_l} REQUIRED)
endforeach()
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()

add_library(quill_bullet INTERFACE)
target_include_directories(quill_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(quill_bullet INTERFACE ${BULLET_LIBRARIES})

add_library(quill_recast INTERFACE)
target_include_directories(quill_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(quill_recast INTERFACE ${RECAST_DetourCrowd_LIB} ${RECAST_DetourTileCache_LIB}
                                              ${RECAST_Detour_LIB} ${RECAST_Recast_LIB})

add_library(quill_deps INTERFACE)
target_compile_definitions(quill_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(quill_deps INTERFACE
  SDL2::SDL2 PkgConfig::EPOXY PkgConfig::IMGUI PkgConfig::STB quill_bullet quill_recast
  OpenAL::OpenAL SQLite::SQLite3 nlohmann_json::nlohmann_json glm::glm Threads::Threads ${CMAKE_DL_LIBS})
