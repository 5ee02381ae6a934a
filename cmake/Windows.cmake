# The Windows build: build-windows/Kelvo.Communication.dll, a 32-bit library
# statically linked (it needs no mingw runtime DLL), exporting the functions
# of include/Kelvo/Communication.h undecorated through a module-definition
# file generated from the header; and its tests, which run under wine.

# ---- core library ----------------------------------------------------------
file(GLOB_RECURSE KELVO_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
list(FILTER KELVO_CORE_SOURCES EXCLUDE REGEX "/src/entry/|/src/platform/linux/")
add_library(kelvo_core STATIC ${KELVO_CORE_SOURCES})
target_include_directories(kelvo_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(kelvo_core PUBLIC KELVO_BUILDING_LIBRARY _WIN32_WINNT=0x0601 WINVER=0x0601
  UNICODE _UNICODE)
target_link_libraries(kelvo_core PUBLIC winhttp bcrypt crypt32 ole32 oleaut32)
kelvo_warnings(kelvo_core)

# No mingw runtime DLL beside ours: libgcc, libstdc++ and winpthread go in.
set(KELVO_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# ---- the library hosts load ---------------------------------------------------
set(KELVO_DEF_FILE ${CMAKE_BINARY_DIR}/Kelvo.Communication.def)
set(KELVO_HEADER ${PROJECT_SOURCE_DIR}/include/Kelvo/Communication.h)
add_custom_command(OUTPUT ${KELVO_DEF_FILE}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${KELVO_HEADER} -DOUTPUT=${KELVO_DEF_FILE}
          -P ${PROJECT_SOURCE_DIR}/cmake/ExportDefinitions.cmake
  DEPENDS ${KELVO_HEADER} ${PROJECT_SOURCE_DIR}/cmake/ExportDefinitions.cmake
  COMMENT "Generating the export definitions from Communication.h")
add_custom_target(kelvo_export_definitions DEPENDS ${KELVO_DEF_FILE})

file(GLOB_RECURSE KELVO_ENTRY_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/entry/*.cpp)
list(FILTER KELVO_ENTRY_SOURCES EXCLUDE REGEX "/src/entry/com/")
add_library(KelvoCommunication SHARED ${KELVO_ENTRY_SOURCES} ${KELVO_DEF_FILE})
add_dependencies(KelvoCommunication kelvo_export_definitions)
target_link_libraries(KelvoCommunication PRIVATE kelvo_core)
target_include_directories(KelvoCommunication PUBLIC ${PROJECT_SOURCE_DIR}/include)
set_target_properties(KelvoCommunication PROPERTIES
  OUTPUT_NAME "Kelvo.Communication" PREFIX "" IMPORT_PREFIX ""
  RUNTIME_DIRECTORY ${CMAKE_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(KelvoCommunication PRIVATE ${KELVO_STATIC_RUNTIME} -Wl,--kill-at -Wl,--no-undefined)
kelvo_warnings(KelvoCommunication)
# The COM classes Communication.v3.Communicator, Communication.v2.Communicator
# and Communication.Communicator, with their type library.
include(${CMAKE_CURRENT_LIST_DIR}/ComServer.cmake)
kelvo_add_com_server(KelvoCommunication)

set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/entry/Version.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KELVO_LIBRARY_VERSION="${PROJECT_VERSION}")

if(KELVO_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsTests.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/ComServerTests.cmake)
endif()
