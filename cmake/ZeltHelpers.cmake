# Sources of a folder tree: every .cpp except the tests beside them.
function(zelt_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(FILTER found EXCLUDE REGEX "_test\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Tests of a folder tree: every *_test.cpp, built into one GoogleTest program.
function(zelt_add_test_program name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  if(NOT ZELT_TESTS)
    return()
  endif()
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*_test.cpp")
    list(APPEND tests ${found})
  endforeach()
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelt_testsupport GTest::gtest GTest::gtest_main pthread)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZELT_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# Code that ends up in a library loaded by file name: a module, a driver DLL
# or a static library linked into one. GCC gives the statics of inline
# functions and the inline variables of the standard headers the GNU "unique"
# binding. glibc never unloads a library whose unique symbol was the first of
# its name in the process, so FreeLibrary would leave the library mapped in
# one build and not in another, as the program around it happens to define
# those names or not. Such a library keeps its own copies, as a DLL does.
function(zelt_module_code)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endforeach()
  endif()
endfunction()

# A module the driver loads by file name (a stand-in for an outside DLL).
function(zelt_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/modules")
  target_link_libraries(${name} PRIVATE zeltplatform)
  zelt_module_code(${name})
  set_property(GLOBAL APPEND PROPERTY ZELT_MODULES ${name})
  if(ZELT_FUZZ)
    # A module is unloaded again while the fuzzer runs: it must not own
    # coverage counters that the fuzzer would still touch.
    # Without coverage, the coverage ignore list goes unused.
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link -Wno-unused-command-line-argument)
  endif()
endfunction()

# A coverage ignore list of the fuzz build (clang's
# -fsanitize-coverage-ignorelist) as a copy in the build folder whose name
# holds a hash of its text: the compiler cache hashes the list's name but
# not its text, so an edited list must change the compile line. The copy is
# made again (and the build configured again) whenever the list changes.
function(zelt_fuzz_ignorelist out file)
  file(MD5 "${CMAKE_SOURCE_DIR}/${file}" hash)
  get_filename_component(stem "${file}" NAME_WE)
  set(copy "${CMAKE_BINARY_DIR}/coverage-lists/${stem}-${hash}.txt")
  configure_file("${CMAKE_SOURCE_DIR}/${file}" "${copy}" COPYONLY)
  set(${out} "${copy}" PARENT_SCOPE)
endfunction()
