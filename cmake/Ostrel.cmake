# Helpers shared by every subsystem's CMakeLists.

set(OSTREL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# ostrel_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of one subsystem. Headers are included from the project
# root ("core/Core.h"). The library is appended to the game's link line.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${OSTREL_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY OSTREL_GAME_LIBS ${name})
endfunction()

# ostrel_test(name SOURCES ... [DEPS ...])
# A GoogleTest program; its tests are found by CTest when the tests run,
# with the project root as the working directory unless WORKDIR is given.
function(ostrel_test name)
  cmake_parse_arguments(ARG "" "WORKDIR" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_WORKDIR)
    set(ARG_WORKDIR ${OSTREL_ROOT})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${OSTREL_ROOT} ${OSTREL_ROOT}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ARG_WORKDIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;OSTREL_NO_MODAL_BOX=1")
endfunction()
