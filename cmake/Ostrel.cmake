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

# ostrel_game_test(name script [ARGS ...] [PROCESSORS n])
# A run of the real game by a shell script of the calling folder, given the
# game's path and ARGS. Status 77 skips it (a tool it needs is missing). The
# limit only ends a hang: these runs start the whole game under the
# sanitizers, which on a busy machine takes minutes.
function(ostrel_game_test name script)
  if(NOT TARGET quarrymoor)
    return()
  endif()
  cmake_parse_arguments(ARG "" "PROCESSORS" "ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE:quarrymoor> ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${OSTREL_ROOT}/tools/lsan.supp")
  if(ARG_PROCESSORS)
    set_tests_properties(${name} PROPERTIES PROCESSORS ${ARG_PROCESSORS})
  endif()
endfunction()
