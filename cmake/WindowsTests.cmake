# Tests of the Windows build, cross-built here and run under wine by
# scripts/test-windows.sh (make test-windows):
#   test_windows_portable  the library's own unit tests that need nothing of
#                          Linux (message model, values, XML parsing on XmlLite)
#   test_windows_adapters  the Windows adapters themselves (tests/windows/adapters)
#   test_windows_host      a 32-bit host that loads Kelvo.Communication.dll with
#                          LoadLibrary and calls its exports, against the
#                          simulator running natively (tests/windows/host)
# GoogleTest comes from /usr/src/googletest, built with the cross compiler.
set(KELVO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${KELVO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

function(kelvo_windows_test name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE
    KELVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KELVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE gtest gmock gtest_main)
  target_link_options(${name} PRIVATE ${KELVO_STATIC_RUNTIME})
  kelvo_warnings(${name})
endfunction()

# Test support that needs no Linux facility.
file(GLOB KELVO_WINDOWS_TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER KELVO_WINDOWS_TEST_SUPPORT EXCLUDE REGEX
  "/(AesEcbEncryption|ApiSchema|ElementSequence|LogEntries|SimulatorProcess|UnusedPort|ScopedTimeZone|HostFolder|WorkingFolder|ScriptedTransport|ServiceAnswers|SampleRoundTrip|GeneratedSources|Api2Documents|FileSizeLimit)\\.cpp$")

file(GLOB KELVO_PORTABLE_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/xml/*.cpp)
list(APPEND KELVO_PORTABLE_TESTS
  ${PROJECT_SOURCE_DIR}/tests/v3messages/MutatedAnswersTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/v3messages/TypicalMessages.cpp
  ${PROJECT_SOURCE_DIR}/tests/communication/EnumerationHostTextTest.cpp)
kelvo_windows_test(test_windows_portable ${KELVO_PORTABLE_TESTS} ${KELVO_WINDOWS_TEST_SUPPORT})
target_link_libraries(test_windows_portable PRIVATE kelvo_core)

file(GLOB KELVO_ADAPTER_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/adapters/*.cpp)
if(KELVO_ADAPTER_TESTS)
  kelvo_windows_test(test_windows_adapters ${KELVO_ADAPTER_TESTS} ${KELVO_WINDOWS_TEST_SUPPORT})
  target_link_libraries(test_windows_adapters PRIVATE kelvo_core)
endif()

# The host test links nothing of the library: it loads the DLL as hosts do.
file(GLOB KELVO_HOST_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/host/*.cpp)
if(KELVO_HOST_TESTS)
  kelvo_windows_test(test_windows_host ${KELVO_HOST_TESTS})
  target_link_libraries(test_windows_host PRIVATE ole32 winhttp)
  add_dependencies(test_windows_host KelvoCommunication)
endif()
