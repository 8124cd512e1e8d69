# Shared build rules: warnings, sanitizer variants, and the helpers every folder uses.

# Warnings are errors in our own builds (scripts/ turn TARLUMEN_WERROR on); a packager building
# with other compilers or flags gets them as warnings only.
set(TARLUMEN_WARNINGS -Wall -Wextra)
if(TARLUMEN_WERROR)
  list(APPEND TARLUMEN_WARNINGS -Werror)
endif()

if(TARLUMEN_SANITIZE STREQUAL "address")
  set(TARLUMEN_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(TARLUMEN_SANITIZE STREQUAL "thread")
  set(TARLUMEN_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TARLUMEN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TARLUMEN_SANITIZE must be empty, address or thread")
endif()
# The fuzz variant (clang): every library gets coverage instrumentation for libFuzzer plus
# ASan and UBSan; the fuzz targets themselves add -fsanitize=fuzzer for libFuzzer's main.
if(TARLUMEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "TARLUMEN_FUZZ needs clang 16 or later (scripts/build fuzz configures clang++-16)")
  endif()
  list(APPEND TARLUMEN_SAN_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
  # libstdc++ 12 offers std::expected only when __cpp_concepts is 202002; clang 16 to 18 implement
  # what it needs (conditionally trivial special members) but still announce 201907.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
  endif()
endif()
if(TARLUMEN_SAN_FLAGS)
  add_compile_options(${TARLUMEN_SAN_FLAGS})
  add_link_options(${TARLUMEN_SAN_FLAGS})
endif()
# The address variant checks asserts: the build type (RelWithDebInfo by default) defines NDEBUG,
# which would compile them away in the very build that runs the tests under the sanitizers.
if(TARLUMEN_SANITIZE STREQUAL "address")
  add_compile_options(-UNDEBUG)
endif()

# tarlumen_library(NAME SOURCES files... [PUBLIC_DEPS libs...] [PRIVATE_DEPS libs...])
# Makes the static library tarlumen_NAME with headers under NAME/include.
# Sources default to every .cpp under NAME/src (recursively), so new files need no edit here.
function(tarlumen_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  endif()
  if(ARG_SOURCES)
    add_library(tarlumen_${name} STATIC ${ARG_SOURCES})
    target_include_directories(tarlumen_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                               PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_options(tarlumen_${name} PRIVATE ${TARLUMEN_WARNINGS})
    target_link_libraries(tarlumen_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(tarlumen_${name} INTERFACE)
    target_include_directories(tarlumen_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(tarlumen_${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
  add_library(tarlumen::${name} ALIAS tarlumen_${name})
endfunction()

# What every test process runs with, unless its caller set these: no test starts a session bus
# or a sound server. Both would be forked from a worker thread of a multithreaded test process,
# and such a child can hang before its exec. The test binaries set it before main (gtest
# discovery drops all but the first item of a listed ENVIRONMENT); the other tests get it as
# a property, scripts/test exports it too.
set(TARLUMEN_NO_SESSION_BUS "unix:path=/nonexistent/tarlumen-no-session-bus")
set(TARLUMEN_PULSE_CLIENT_CONF "${CMAKE_SOURCE_DIR}/cmake/pulse-client.conf")
set(TARLUMEN_TEST_ENV "DBUS_SESSION_BUS_ADDRESS=${TARLUMEN_NO_SESSION_BUS}"
                      "PULSE_CLIENTCONFIG=${TARLUMEN_PULSE_CLIENT_CONF}")

# tarlumen_test(NAME SOURCES files... LIBS libs... [LABELS labels...])
# One GoogleTest binary; every test case becomes a CTest test. Label "threads" marks
# the tests that also run under ThreadSanitizer.
# Sources default to every .cpp directly under tests/ of the calling folder.
# Nothing is built when BUILD_TESTING is off (a program-only build needs no GoogleTest).
function(tarlumen_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARLUMEN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarlumen::testing GTest::gmock GTest::gtest_main)
  # The test environment (TARLUMEN_TEST_ENV) comes from tarlumen_test_environment, before main.
  target_link_libraries(${name} PRIVATE tarlumen_test_environment)
  set(props ENVIRONMENT "LOG_LEVEL=info")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
    if("threads" IN_LIST ARG_LABELS)
      add_dependencies(threaded_tests ${name})
    endif()
    # Windowed tests: LeakSanitizer's exit-time scan can crash on the GL driver's threads (the
    # tests themselves pass), so leaks are checked by the headless tests and not here.
    if("gui" IN_LIST ARG_LABELS)
      list(APPEND props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# Test binaries labelled "threads"; the ThreadSanitizer variant builds only these.
if(NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()
