# Helpers that every target of the project uses, so that warnings, sanitizers
# and test registration stay the same everywhere.

set(STARMANTLE_WARNINGS -Wall -Wextra)

if(STARMANTLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A build without a compiler cache (a fresh CI clone) compiles every source
# once, so it pays to share work between sources: precompiled headers and
# unity batches. With ccache both would cost more than they save: a
# precompiled header and a unity source hold the checkout's paths, so the
# cache could no longer share objects between checkouts, and a unity batch
# recompiles whole when one of its files changes. So the build either goes
# through ccache (a developer's tree: each source alone, rebuilt cheaply) or
# batches and precompiles (no ccache, CCACHE_DISABLE set, or CI set). CI
# always takes the second way, whether the machine's cache is empty or warm:
# every CI run then builds the same way and costs the same.
set(starmantle_ci OFF)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" MATCHES "^(|0|false|FALSE|no|NO)$")
  set(starmantle_ci ON)
endif()
set(starmantle_cache_default OFF)
find_program(STARMANTLE_CCACHE ccache)
if(STARMANTLE_CCACHE AND NOT starmantle_ci
   AND (NOT DEFINED ENV{CCACHE_DISABLE} OR "$ENV{CCACHE_DISABLE}" MATCHES "^(|0)$"))
  set(starmantle_cache_default ON)
endif()
option(STARMANTLE_COMPILER_CACHE "Compile through ccache" ${starmantle_cache_default})
if(STARMANTLE_COMPILER_CACHE AND NOT STARMANTLE_CCACHE)
  message(FATAL_ERROR "STARMANTLE_COMPILER_CACHE is on but ccache is missing: run scripts/install-deps")
endif()
set(starmantle_batch_default ON)
if(STARMANTLE_COMPILER_CACHE)
  set(starmantle_batch_default OFF)
endif()
option(STARMANTLE_PCH "Precompile the headers that most sources include" ${starmantle_batch_default})
option(STARMANTLE_UNITY "Compile the big targets' sources in batches, one batch per compiler run"
       ${starmantle_batch_default})
# A folder is one batch: every batch parses the headers and compiles the
# inline and template code they bring once more, so fewer batches cost less
# in all. A smaller figure cuts a folder into more batches (more compilers
# in parallel on a machine with many cores, more work in all).
set(STARMANTLE_UNITY_BATCH 1000 CACHE STRING "Most sources in one unity batch")

# The standard and third-party headers that most sources include (engine.h
# alone brings in nlohmann/json). A target may add the project headers that
# nearly all of its sources include anyway (the game's game.h and state.h):
# a name such a header declares is then seen by every source of the target,
# as in a unity batch, so the batching rule below covers them, and since CI
# always precompiles, a clash fails CI.
set(STARMANTLE_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstdlib> <cstring> <filesystem>
                       <functional> <map> <memory> <optional> <set> <span> <string>
                       <string_view> <unordered_map> <utility> <vector> <fmt/format.h>
                       <tl/expected.hpp> <nlohmann/json.hpp>)

# starmantle_pch(TARGET HEADERS ...)
# Precompiles HEADERS for TARGET when STARMANTLE_PCH is on.
function(starmantle_pch target)
  if(STARMANTLE_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# starmantle_unity(TARGET)
# Compiles TARGET's sources in batches when STARMANTLE_UNITY is on. A batch
# never mixes folders, and a folder of n sources is cut into n/batch equal
# batches whatever its files' names: so the rule is simply that the sources
# of one folder do not define the same internal name (in an anonymous
# namespace, static, or a namespace-scope constant) twice, and adding a file
# cannot break another folder's batches. Two headers that one folder's
# sources include must not declare one name two ways either. A build with a
# cache never batches, but CI always does, so a clash fails CI; to check a
# change against the rule first, configure a tree that batches:
# cmake --preset test -B build/unity -DSTARMANTLE_UNITY=ON
# -DSTARMANTLE_PCH=ON, and build there. A source marked
# SKIP_UNITY_BUILD_INCLUSION is compiled alone.
function(starmantle_unity target)
  if(NOT STARMANTLE_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(dirs)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    cmake_path(GET path PARENT_PATH dir)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${source_dir})
    string(MAKE_C_IDENTIFIER "${target}_${dir}" key)
    list(APPEND dirs ${key})
    list(APPEND "files_${key}" ${src})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(key ${dirs})
    list(LENGTH "files_${key}" count)
    math(EXPR batches "(${count} + ${STARMANTLE_UNITY_BATCH} - 1) / ${STARMANTLE_UNITY_BATCH}")
    set(i 0)
    foreach(src ${files_${key}})
      math(EXPR batch "${i} * ${batches} / ${count}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Adds every subfolder of DIR that holds a CMakeLists.txt, in name order. A
# folder without one (a folder of folders such as lobbynet/) is searched below.
function(starmantle_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${dir}/${child})
      if(EXISTS ${dir}/${child}/CMakeLists.txt)
        add_subdirectory(${dir}/${child})
      else()
        starmantle_add_subdirectories(${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# starmantle_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per folder, named after it; a nested folder is named
# with its parent, lobbynet/client being lobbynet_client. Headers are
# included as "<folder>/<file>.h" from src/.
function(starmantle_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${STARMANTLE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Every registered test runs through this: a temporary folder of its own,
# and a failure when the test leaves anything in it.
set(STARMANTLE_TEST_RUN sh ${CMAKE_CURRENT_LIST_DIR}/fresh_tmpdir.sh)

# starmantle_add_gtest(NAME EXECUTABLE LABEL [SHARDS n] [COST seconds])
# Registers a GoogleTest executable with CTest. With SHARDS n it becomes n
# entries NAME.1 .. NAME.n, each running every n-th test, so a long suite
# spreads over the cores ctest is given. COST is about what one entry takes
# on the test build: a fresh build tree has no timings of earlier runs, and
# ctest starts the costliest entries first, so the long ones do not start
# last and leave the other cores idle at the end.
function(starmantle_add_gtest name exe label)
  cmake_parse_arguments(ARG "FAKEGAME" "SHARDS;COST" "" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${STARMANTLE_TEST_RUN} $<TARGET_FILE:${exe}> --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 600 COST ${ARG_COST})
    if(ARG_FAKEGAME)
      starmantle_uses_fakegame_template(${name})
    endif()
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${name}.${n} COMMAND ${STARMANTLE_TEST_RUN} $<TARGET_FILE:${exe}> --gtest_brief=1)
    # A shard of the game suite passes 600 s on a machine that several builds
    # share; the limit is there to catch a hang, not to time the suite.
    set_tests_properties(${name}.${n} PROPERTIES LABELS ${label} TIMEOUT 1500 COST ${ARG_COST}
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
    if(ARG_FAKEGAME)
      starmantle_uses_fakegame_template(${name}.${n})
    endif()
  endforeach()
endfunction()

# The fake game directory of tools/fakegame costs seconds of processor to
# make; every test process that writes one would make it for itself. The
# fixture fakegame_template makes it once a test run, in the build tree, and
# starmantle_uses_fakegame_template(TEST...) has the tests copy that one
# (fakegame::write reads STARMANTLE_FAKEGAME_TEMPLATE) and wait for it.
set(STARMANTLE_FAKEGAME_TEMPLATE ${CMAKE_BINARY_DIR}/fakegame-template)
function(starmantle_uses_fakegame_template)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED fakegame_template)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT
               "STARMANTLE_FAKEGAME_TEMPLATE=${STARMANTLE_FAKEGAME_TEMPLATE}")
endfunction()

# starmantle_test_sources(TARGET)
# Compile options of a test executable's own sources. They are left
# unoptimised in the sanitizer build (Debug): their time goes to the code
# they test, which the libraries compile optimised, while optimising the
# test bodies' generated code was the largest part of that build's time.
function(starmantle_test_sources target)
  target_compile_options(${target} PRIVATE ${STARMANTLE_WARNINGS} $<$<CONFIG:Debug>:-O0>)
endfunction()

# starmantle_test(LIBRARY SOURCES ... [DEPS ...] [PCH headers ...] [SHARDS n]
#                 [COST seconds])
# The one test executable of a library, registered with CTest under the
# library's name (NAME.1 .. NAME.n when sharded). PCH adds headers to its
# precompiled header.
function(starmantle_test lib)
  if(NOT STARMANTLE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS;COST" "SOURCES;DEPS;PCH" ${ARGN})
  add_executable(${lib}_test ${ARG_SOURCES})
  starmantle_test_sources(${lib}_test)
  target_link_libraries(${lib}_test PRIVATE ${lib} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Every test source parses gtest; a precompiled header pays from a few sources on.
  list(LENGTH ARG_SOURCES count)
  if(count GREATER 3)
    starmantle_pch(${lib}_test ${STARMANTLE_PCH_STD} <gtest/gtest.h> <gmock/gmock.h> ${ARG_PCH})
    starmantle_unity(${lib}_test)
  endif()
  set(fakegame)
  if(fakegame_writer IN_LIST ARG_DEPS OR testkit_game IN_LIST ARG_DEPS)
    set(fakegame FAKEGAME)
  endif()
  starmantle_add_gtest(${lib} ${lib}_test unit ${fakegame} SHARDS ${ARG_SHARDS} COST ${ARG_COST})
endfunction()

# starmantle_fuzz(NAME SOURCES ... DEPS ... [RUNS n])
# A libFuzzer target, built when STARMANTLE_FUZZ is on, and a short CTest run
# of it: the seed corpus fuzz/corpus/NAME (when present) and then mutations
# from a fixed seed, RUNS inputs in all. A count, not a time budget, so that
# the run costs the same and covers the same whatever the load of the
# machine. New inputs go to a folder in the build tree, never into the
# checked-in corpus. A long search is a run of the binary by hand with
# -max_total_time.
function(starmantle_fuzz name)
  if(NOT STARMANTLE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 1000)
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  # The harness is left unoptimised in the sanitizer build, as test sources
  # are: the code it drives is in the libraries, compiled optimised and
  # instrumented for coverage there.
  set(options ${STARMANTLE_WARNINGS} -fsanitize=fuzzer $<$<CONFIG:Debug>:-O0>)
  target_compile_options(fuzz_${name} PRIVATE ${options})
  # Every harness is one small source that parses the same headers, so they
  # share one precompiled header, made by a target of its own with the same
  # compile options.
  if(STARMANTLE_PCH)
    if(NOT TARGET fuzz_pch)
      set(empty ${CMAKE_BINARY_DIR}/fuzz_pch.cpp)
      if(NOT EXISTS ${empty})
        file(WRITE ${empty} "")
      endif()
      add_library(fuzz_pch OBJECT ${empty})
      target_compile_options(fuzz_pch PRIVATE ${options})
      target_link_libraries(fuzz_pch PRIVATE game)
      target_precompile_headers(fuzz_pch PRIVATE ${STARMANTLE_PCH_STD}
                                ${PROJECT_SOURCE_DIR}/src/game/core/game.h
                                ${PROJECT_SOURCE_DIR}/src/game/core/state.h)
    endif()
    target_precompile_headers(fuzz_${name} REUSE_FROM fuzz_pch)
  endif()
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
  file(MAKE_DIRECTORY ${work})
  set(seeds)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  # One allocation above 256 MB is a finding: no classic input is that large,
  # so it means a size from the input went unchecked.
  add_test(NAME fuzz_${name}
           COMMAND ${STARMANTLE_TEST_RUN} $<TARGET_FILE:fuzz_${name}> -runs=${ARG_RUNS} -seed=1 -timeout=10 -rss_limit_mb=2048
                   -malloc_limit_mb=256 -print_final_stats=0 ${work} ${seeds})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  if(fakegame_writer IN_LIST ARG_DEPS OR testkit_game IN_LIST ARG_DEPS)
    starmantle_uses_fakegame_template(fuzz_${name})
  endif()
endfunction()
