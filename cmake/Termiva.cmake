# Shared CMake helpers: the source folders, warnings, and the test-target helper.

# Every listed folder must exist with its CMakeLists.txt: a folder that is missing (a typo, a
# half-merged branch) stops the configure step instead of silently leaving a library out.
function(termiva_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "Source folder ${dir} is listed but has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Warnings are errors in the test build (the one every change passes through); release and
# benchmark builds only report them, so a newer compiler's new warning never stops a user's build.
function(termiva_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(TERMIVA_TESTS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# termiva_add_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x])
# One GoogleTest executable; each test case becomes a CTest test. GUI tests run offscreen.
set(TERMIVA_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data CACHE INTERNAL "")
function(termiva_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_compile_definitions(${T_NAME} PRIVATE
    TERMIVA_TEST_DATA="${TERMIVA_TEST_DATA_DIR}"
    TERMIVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TERMIVA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TERMIVA_PYTHON="/usr/bin/python3")
  termiva_warnings(${T_NAME})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# termiva_glob_library(name PUBLIC_LIBS a b ...): a static library of every .cpp in the current
# folder (re-globbed at build time), exporting that folder only: a target sees the headers of
# the libraries it links and of nothing else, so a lower layer including an upper one fails to
# compile. While the folder has no sources yet it is an interface library, so dependants still
# configure.
function(termiva_glob_library name)
  cmake_parse_arguments(L "" "" "PUBLIC_LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS})
    termiva_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()
