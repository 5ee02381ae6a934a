# test_windows_com: the COM classes as COM hosts use them, cross-built and
# run under wine (tests/windows/com): registration with regsvr32, early and
# late binding, and a VBScript host run by cscript. The tests that talk to
# the service need the simulator's address in KELVO_SIMULATOR_URL.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
file(GLOB KELVO_COM_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/com/*.cpp)
add_executable(test_windows_com ${KELVO_COM_TESTS})
target_compile_definitions(test_windows_com PRIVATE
  KELVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KELVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
# The interfaces come from the header widl writes; the test links nothing of
# the library but creates its classes through COM.
target_include_directories(test_windows_com SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/com)
target_link_libraries(test_windows_com PRIVATE gtest gtest_main ole32 oleaut32 uuid advapi32)
target_link_options(test_windows_com PRIVATE ${KELVO_STATIC_RUNTIME})
set_source_files_properties(${KELVO_COM_TESTS} PROPERTIES COMPILE_OPTIONS -Wno-non-virtual-dtor)
add_dependencies(test_windows_com KelvoCommunication)
kelvo_warnings(test_windows_com)
