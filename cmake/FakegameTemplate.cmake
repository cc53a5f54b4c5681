# cmake -DFAKEGAME=<fakegame binary> -DDIR=<directory> -P FakegameTemplate.cmake
# Writes the fake game directory that the tests of one run copy instead of
# each making their own: into a passing folder first, renamed to DIR only
# when whole, so that a failed or stopped run leaves no half template. DIR
# is kept while the stamp beside it is newer than the fakegame that wrote
# it, so a later run of a few tests does not make it again.
if(NOT FAKEGAME OR NOT DIR)
  message(FATAL_ERROR "usage: cmake -DFAKEGAME=<binary> -DDIR=<directory> -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()
set(stamp "${DIR}.stamp")
if(IS_DIRECTORY "${DIR}" AND EXISTS "${stamp}" AND NOT "${FAKEGAME}" IS_NEWER_THAN "${stamp}")
  return()
endif()
file(REMOVE_RECURSE "${DIR}" "${DIR}.part" "${stamp}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=STARMANTLE_FAKEGAME_TEMPLATE
                        --unset=FAKEGAME_FONT_DIR ${FAKEGAME} "${DIR}.part"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${DIR}.part")
  message(FATAL_ERROR "fakegame failed: ${rc}")
endif()
file(RENAME "${DIR}.part" "${DIR}")
file(TOUCH "${stamp}")
