# test_windows_com: the COM classes as COM hosts use them, cross-built and
# run under wine (tests/windows/com): registration with regsvr32, early and
# late binding, and a VBScript host run by cscript. The tests that talk to
# the service need the simulator's address in KELVO_SIMULATOR_URL.
file(GLOB KELVO_COM_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/com/*.cpp)
kelvo_windows_test(test_windows_com ${KELVO_COM_TESTS})
# The interfaces come from the header widl writes; the test links nothing of
# the library but creates its classes through COM.
target_include_directories(test_windows_com SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/com)
target_link_libraries(test_windows_com PRIVATE ole32 oleaut32 uuid advapi32)
set_source_files_properties(${KELVO_COM_TESTS} PROPERTIES COMPILE_OPTIONS -Wno-non-virtual-dtor)
add_dependencies(test_windows_com KelvoCommunication)
