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
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" PARENT_SCOPE)
  else()
    set(${out} ${lib} PARENT_SCOPE)
  endif()
endfunction()

# qor_library(<name> <folder> [DEPS <lib>...] [SYSTEM <lib>...])
# Sources are every .cpp below <folder>; DEPS are engine libraries below it.
function(qor_library name folder)
  cmake_parse_arguments(Q "" "" "DEPS;SYSTEM" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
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

# qor_link(<target> <lib>...): link engine libraries whole-archive.
function(qor_link target)
  foreach(lib IN LISTS ARGN)
    qor_link_item(item ${lib})
    target_link_libraries(${target} PRIVATE ${item})
  endforeach()
endfunction()

# qor_test(<folder> LIBS <lib>...): one GoogleTest program per test folder,
# made of every .cpp in tests/<folder>, registered with CTest as one test.
function(qor_test folder)
  cmake_parse_arguments(Q "" "" "LIBS;SYSTEM" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "test_${folder}")
  add_executable(${tname} ${srcs} ${QOR_TEST_SUPPORT_SOURCES})
  # Exported symbols, so that call-stack traces name the program's own
  # functions (they are looked up in the dynamic symbol table).
  set_target_properties(${tname} PROPERTIES ENABLE_EXPORTS ON)
  target_include_directories(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  qor_link(${tname} ${Q_LIBS})
  target_link_libraries(${tname} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads ${Q_SYSTEM})
  target_compile_definitions(${tname} PRIVATE QOR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${tname} COMMAND ${tname} --gtest_brief=1)
  set_tests_properties(${tname} PROPERTIES TIMEOUT 600)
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
#          [MAX_LEN <bytes>])
# Every libFuzzer program is declared through here (QOR_FUZZ=ON, clang): it
# links the fuzzer's driver and the engine libraries whole-archive, sees the
# test fixtures under tests/, and is listed in <build>/fuzz-targets.txt, one
# line per program: its name, the longest input to try, and its seed folders
# (below the source tree). scripts/fuzz builds and runs what is listed.
function(qor_fuzz name)
  cmake_parse_arguments(Q "" "MAX_LEN" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  qor_link(${name} ${Q_LIBS})
  if(NOT Q_MAX_LEN)
    set(Q_MAX_LEN 4096)
  endif()
  string(JOIN " " line ${name} ${Q_MAX_LEN} ${Q_CORPUS})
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
