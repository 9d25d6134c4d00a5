# One static library per source folder. Units register classes and modules
# from static initialisers, so every engine library is linked whole-archive:
# an object file that nothing references by name must still reach the program.

set(QOR_INCLUDE_ROOTS
  ${CMAKE_SOURCE_DIR}/src
  ${CMAKE_SOURCE_DIR}/include
  ${CMAKE_SOURCE_DIR}/game/code/shared
  ${CMAKE_SOURCE_DIR}/game/code/main/src)

# The link item for an engine library: whole-archive for a static library,
# plain for a header-only one.
function(qor_link_item out lib)
  if(NOT TARGET ${lib})
    message(FATAL_ERROR "The engine library ${lib} is not part of this build: its packages are missing "
                        "(scripts/deps --dev installs them)")
  endif()
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" PARENT_SCOPE)
  else()
    set(${out} ${lib} PARENT_SCOPE)
  endif()
endfunction()

# qor_library(<name> <folder> [FOLDERS <folder>...] [DEPS <lib>...]
#             [LINK_ONLY <lib>...] [SYSTEM <lib>...])
# Sources are every .cpp below <folder> (and the further FOLDERS); DEPS are
# engine libraries below it whose headers it includes. LINK_ONLY libraries are
# linked without being included, for the classes and modules they register at
# start-up: say why beside the declaration. The layering test checks every
# include against DEPS and LINK_ONLY, and every DEPS entry against the
# includes.
function(qor_library name folder)
  cmake_parse_arguments(Q "" "" "FOLDERS;DEPS;LINK_ONLY;SYSTEM" ${ARGN})
  set(folders ${folder} ${Q_FOLDERS})
  set(srcs "")
  set(relFolders "")
  foreach(f IN LISTS folders)
    file(GLOB_RECURSE fsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.cpp)
    list(APPEND srcs ${fsrcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    list(APPEND relFolders ${rel})
  endforeach()
  qor_layer_list(lFolders ${relFolders})
  qor_layer_list(lDeps ${Q_DEPS})
  qor_layer_list(lLinkOnly ${Q_LINK_ONLY})
  set_property(GLOBAL APPEND PROPERTY QOR_LAYERS "library ${name} ${lFolders} ${lDeps} ${lLinkOnly}")
  list(APPEND Q_DEPS ${Q_LINK_ONLY})
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${QOR_INCLUDE_ROOTS})
    foreach(dep IN LISTS Q_DEPS)
      qor_link_item(item ${dep})
      target_link_libraries(${name} INTERFACE ${item})
    endforeach()
    target_link_libraries(${name} INTERFACE ${Q_SYSTEM})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${QOR_INCLUDE_ROOTS})
  foreach(dep IN LISTS Q_DEPS)
    qor_link_item(item ${dep})
    target_link_libraries(${name} PUBLIC ${item})
  endforeach()
  target_link_libraries(${name} PUBLIC ${Q_SYSTEM})
endfunction()

# One field of the layer map: the items joined with ',', or '-' for none.
function(qor_layer_list out)
  if(ARGN)
    list(JOIN ARGN "," joined)
    set(${out} "${joined}" PARENT_SCOPE)
  else()
    set(${out} "-" PARENT_SCOPE)
  endif()
endfunction()

# Writes the layer map of every library declared so far (include roots and
# libraries with their folders, dependencies and link-only dependencies) for
# the layering test.
function(qor_write_layer_map path)
  set(lines "")
  foreach(root IN LISTS QOR_INCLUDE_ROOTS)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${root})
    string(APPEND lines "root ${rel}\n")
  endforeach()
  get_property(libs GLOBAL PROPERTY QOR_LAYERS)
  foreach(lib IN LISTS libs)
    string(APPEND lines "${lib}\n")
  endforeach()
  file(WRITE ${path} "${lines}")
endfunction()

# qor_link(<target> <lib>...): link engine libraries whole-archive.
function(qor_link target)
  foreach(lib IN LISTS ARGN)
    qor_link_item(item ${lib})
    target_link_libraries(${target} PRIVATE ${item})
  endforeach()
endfunction()

# Test programs are built for compile speed: the engine libraries they link
# keep the build type's optimisation, but the test code itself is compiled
# without it and with line tables only (enough for file:line in sanitizer
# reports and failures), which more than halves its compile time.
set(QOR_TEST_COMPILE_OPTIONS -O0 -g1)
option(QOR_TEST_UNITY "Compile each test program's files in batches (unity build)" ON)
set(QOR_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch")
# A file in a batch sees its neighbours' includes and helpers: with
# QOR_TEST_ALONE each test file is also compiled on its own, for its
# diagnostics only (cmake/compile-alone: the compiler's checks without its
# code generation), so that one that builds only beside a neighbour fails
# the build. The test command's sanitizer build does it; there a file's
# instrumented code costs three times its checks, and batched it costs
# less than half as much again.
option(QOR_TEST_ALONE "Also compile each test file on its own, for its diagnostics only" OFF)

# qor_test_target(<target>): the compile settings every test program and
# test fixture library shares. The GoogleTest header is precompiled once, in
# the support library, and reused by every test program (the flags match).
function(qor_test_target target)
  target_compile_options(${target} PRIVATE ${QOR_TEST_COMPILE_OPTIONS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GoogleTest's compile definitions too: the precompiled header is used
  # only where they match.
  target_link_libraries(${target} PRIVATE GTest::gtest)
  if(TARGET qor_test_support AND NOT target STREQUAL "qor_test_support")
    target_precompile_headers(${target} REUSE_FROM qor_test_support)
  endif()
endfunction()

# qor_test(<folder> LIBS <lib>... [SYSTEM <lib>...] [FIXTURES <lib>...]
#          [ENVIRONMENT <VAR=value>...] [GL_CASES <regex>] [NO_UNITY]):
# one GoogleTest program per test folder, made of every .cpp in
# tests/<folder>, linked with the support library and any fixture libraries
# (such as qor_test_containers). Each test case is its own CTest test, so a
# failure names its test and `ctest -j` shares the cases out; the cases are
# listed when ctest runs, not at build time (a sanitizer build needs its
# run-time options for that, which only the test run sets).
# Files are compiled in unity batches unless NO_UNITY is given: a folder
# whose files cannot share a translation unit (clashing private names) says
# so, and the sanitizer build of scripts/test compiles every file on its
# own, so a file that leans on a neighbour's includes or helpers fails there.
# GL_CASES names the cases (a regular expression over "Suite.Case") that
# draw through Mesa on SDL's offscreen window: they run without the leak
# checker, whose exit-time thread tracer can crash on the driver's worker
# threads and fail a case that passed.
function(qor_test folder)
  cmake_parse_arguments(Q "NO_UNITY" "GL_CASES" "LIBS;SYSTEM;FIXTURES;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${folder}")
  if(QOR_TEST_UNITY AND NOT Q_NO_UNITY)
    qor_test_unity(batches ${tname} ${srcs})
    # The test files stay listed (for editors), compiled only through the
    # batches.
    set_source_files_properties(${srcs} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(${tname} ${batches} ${srcs})
    # A batch includes the test files, so GCC takes a fixture class in a
    # file's anonymous namespace for one declared in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${tname} PRIVATE -Wno-subobject-linkage)
    endif()
    if(QOR_TEST_ALONE)
      # Batches of one, with the program's own settings (read when the
      # build is generated, so those added after this call count too).
      set(QOR_TEST_UNITY_BATCH 1)
      qor_test_unity(alone ${tname}_alone ${srcs})
      add_library(${tname}_alone OBJECT ${alone})
      # The program's libraries for their usage requirements (outside
      # headers stay system includes); nothing is linked.
      qor_link(${tname}_alone ${Q_LIBS} ${Q_FIXTURES})
      target_link_libraries(${tname}_alone PRIVATE qor_test_support GTest::gtest ${Q_SYSTEM})
      target_include_directories(${tname}_alone PRIVATE $<TARGET_PROPERTY:${tname},INCLUDE_DIRECTORIES>)
      target_compile_definitions(${tname}_alone PRIVATE $<TARGET_PROPERTY:${tname},COMPILE_DEFINITIONS>)
      target_compile_options(${tname}_alone PRIVATE $<TARGET_PROPERTY:${tname},COMPILE_OPTIONS>)
      set_target_properties(${tname}_alone PROPERTIES CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/compile-alone)
      if(TARGET qor_test_support)
        target_precompile_headers(${tname}_alone REUSE_FROM qor_test_support)
      endif()
    endif()
  else()
    add_executable(${tname} ${srcs})
  endif()
  # Exported symbols, so that call-stack traces name the program's own
  # functions (they are looked up in the dynamic symbol table).
  set_target_properties(${tname} PROPERTIES ENABLE_EXPORTS ON)
  qor_test_target(${tname})
  qor_link(${tname} ${Q_LIBS})
  qor_link(${tname} ${Q_FIXTURES})
  # The support library knows where the fixtures are (QOR_TEST_DATA_DIR,
  # support/TestPaths.h).
  target_link_libraries(${tname} PRIVATE qor_test_support GTest::gtest_main ${Q_SYSTEM})
  gtest_discover_tests(${tname} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    EXTRA_ARGS --gtest_brief=1 PROPERTIES TIMEOUT 600)
  # A list-valued property does not survive the discovery's argument
  # passing: the environment is set on the listed cases by a script ctest
  # reads after the list.
  if(Q_ENVIRONMENT OR Q_GL_CASES)
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${tname}_environment.cmake)
    file(WRITE ${env_script} "")
    if(Q_ENVIRONMENT)
      file(APPEND ${env_script}
        "if(${tname}_TESTS)\n  set_tests_properties(\${${tname}_TESTS} PROPERTIES ENVIRONMENT [==[${Q_ENVIRONMENT}]==])\nendif()\n")
    endif()
    if(Q_GL_CASES)
      set(gl_env ${Q_ENVIRONMENT} SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0)
      file(APPEND ${env_script}
        "foreach(t IN LISTS ${tname}_TESTS)\n  if(t MATCHES [==[${Q_GL_CASES}]==])\n    set_tests_properties(\${t} PROPERTIES ENVIRONMENT [==[${gl_env}]==])\n  endif()\nendforeach()\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
  endif()
  # A case that calls GTEST_SKIP exits with success: its summary line marks it
  # skipped for ctest (the expression has spaces, which the discovery's
  # argument passing would split, so it is set the same way).
  # A case named "LongRun..." is a long run: it carries the label "long" and
  # skips itself unless QOR_LONG_TESTS=1 (`QOR_LONG_TESTS=1 ctest -L long`);
  # it may take up to two hours (half an hour of play in the window, an
  # hour of the soak), past the ten minutes of the other cases.
  # Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0,
  # the same pixels): ctest already keeps every core busy with cases, and a
  # renderer's worker per core in each of them spends more on waking and
  # waiting than its small window gains (the set-up of the other properties
  # is kept, the environment is modified beside it).
  set(skip_script ${CMAKE_CURRENT_BINARY_DIR}/${tname}_skips.cmake)
  file(WRITE ${skip_script}
    "if(${tname}_TESTS)\n  set_tests_properties(\${${tname}_TESTS} PROPERTIES SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\] 1 test]==] ENVIRONMENT_MODIFICATION LP_NUM_THREADS=set:0)\n  foreach(t IN LISTS ${tname}_TESTS)\n    if(t MATCHES [==[\\.LongRun]==])\n      set_tests_properties(\${t} PROPERTIES LABELS long TIMEOUT 7200)\n    endif()\n  endforeach()\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${skip_script})
endfunction()

# qor_test_unity(<out> <target> <file>...): writes the unity batches of a
# test program (QOR_TEST_UNITY_BATCH files each, in the given order) and
# returns their paths. CMake's own unity build includes each file by its
# absolute path, so a clone at another path compiles other text and misses
# the compiler cache; these batches name each file below tests/ (an include
# root of every test program), the same text in every clone. A batch is
# rewritten only when its list changes.
function(qor_test_unity out target)
  set(batches "")
  set(text "")
  set(count 0)
  list(LENGTH ARGN total)
  set(done 0)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR done "${done} + 1")
    if(count EQUAL QOR_TEST_UNITY_BATCH OR done EQUAL total)
      list(LENGTH batches index)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated by qor_test_unity (cmake/Qor.cmake).\n${text}" @ONLY)
      list(APPEND batches ${batch})
      set(text "")
      set(count 0)
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# qor_test_paths(<target> <NAME> <path> [<NAME> <path>...]): paths a test
# program reads (programs built beside it, files the build writes; generator
# expressions allowed), each a macro NAME that gives the path as a C string.
# The paths are compiled into one small generated file of the program and
# looked up by name (QorTestPath, support/TestPaths.h), never written into
# the test files' command lines: those then stay the same in every clone and
# the compiler cache serves them.
function(qor_test_paths target)
  set(rows "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name path)
    string(APPEND rows "        {\"${name}\", \"${path}\"},\n")
    target_compile_definitions(${target} PRIVATE "${name}=QorTestPath(\"${name}\")")
  endwhile()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "// Generated by qor_test_paths (cmake/Qor.cmake).
#include <cstring>

const char* QorTestPath(const char* pszName)
{
    static const char* const s_aPaths[][2] = {
${rows}    };
    for (const auto& row : s_aPaths)
        if (std::strcmp(row[0], pszName) == 0)
            return row[1];
    return \"\";
}
")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# qor_bench(<folder> LIBS <lib>...): one Google Benchmark program per folder.
function(qor_bench folder)
  cmake_parse_arguments(Q "" "" "LIBS;SYSTEM" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" bname "bench_${folder}")
  add_executable(${bname} ${srcs})
  qor_link(${bname} ${Q_LIBS})
  target_link_libraries(${bname} PRIVATE benchmark::benchmark benchmark::benchmark_main ${Q_SYSTEM})
endfunction()

# qor_fuzz(<name> SOURCES <file>... LIBS <lib>... [CORPUS <folder>...]
#          [DATA <path>...] [MAX_LEN <bytes>] [DICT <file>])
# Every libFuzzer program is declared through here (QOR_FUZZ=ON, clang): it
# links the fuzzer's driver and the engine libraries whole-archive, sees the
# test fixtures under tests/, and is listed in <build>/fuzz-targets.txt, one
# line per program: its name, the longest input to try, its seed folders
# (below the source tree) and, marked with a leading '@', the files or
# folders of the generated data root (relative to it) that seed it too: the
# files the game reads through the program's reader; and, marked with a
# leading '%', its dictionary (below the source tree): the format's marks and
# the keys its reader looks for, which the fuzzer splices into its inputs.
# scripts/fuzz builds and runs what is listed.
function(qor_fuzz name)
  cmake_parse_arguments(Q "" "MAX_LEN;DICT" "SOURCES;LIBS;CORPUS;DATA" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  qor_link(${name} ${Q_LIBS})
  if(NOT Q_MAX_LEN)
    set(Q_MAX_LEN 4096)
  endif()
  set(data)
  foreach(item ${Q_DATA})
    list(APPEND data "@${item}")
  endforeach()
  if(Q_DICT)
    list(APPEND data "%${Q_DICT}")
  endif()
  string(JOIN " " line ${name} ${Q_MAX_LEN} ${Q_CORPUS} ${data})
  set_property(GLOBAL APPEND PROPERTY QOR_FUZZ_LINES "${line}")
  set_property(GLOBAL APPEND PROPERTY QOR_FUZZ_TARGETS ${name})
endfunction()

# Writes the list of declared fuzz programs and a target that builds them
# all; called once after every qor_fuzz.
function(qor_fuzz_finish)
  get_property(lines GLOBAL PROPERTY QOR_FUZZ_LINES)
  get_property(targets GLOBAL PROPERTY QOR_FUZZ_TARGETS)
  string(JOIN "\n" text ${lines})
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
  add_custom_target(fuzz_all DEPENDS ${targets})
endfunction()
