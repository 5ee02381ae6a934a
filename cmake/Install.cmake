# Installation as a C library is installed: a versioned shared library under
# the name hosts load, a -l friendly link beside it, the C header, a CMake
# package with two imported targets, a pkg-config file, the command-line tool
# and the simulator with their manual pages. Release builds keep the debug
# information of the shipped binaries in separate files (see SplitDebug.cmake).
#
#   Kelvo::Communication     the C interface: Kelvo.Communication.so and
#                            include/Kelvo/Communication.h
#   Kelvo::CommunicationCxx  the C++ classes for C++ hosts: the static core and
#                            the headers its communicators' interfaces need,
#                            under include/kelvo-communication-cxx/ (a folder
#                            apart from include/Kelvo/, whatever the case rules)
#
# The version text KelvoVersion returns, in whichever library build compiles
# it (the Windows DLL too).
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/entry/Version.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KELVO_LIBRARY_VERSION="${PROJECT_VERSION}")

# Windows builds install nothing from here: the DLL is copied as it is.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" OR NOT TARGET KelvoCommunication)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/SplitDebug.cmake)

set(KELVO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KelvoCommunication)
set(KELVO_CXX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kelvo-communication-cxx)
set(KELVO_LINK_NAME kelvo-communication)

# ---- the library hosts load: Kelvo.Communication.so -> .so.MAJOR -> .so.MAJOR.MINOR
set_target_properties(KelvoCommunication PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME Communication)
# The source tree's include folder is for this build; installed consumers get
# the installed one.
set_property(TARGET KelvoCommunication PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
# Linkers find -lkelvo-communication; it points at the soname, as the
# unversioned link of any library does.
set(KELVO_LINK_FILE ${CMAKE_BINARY_DIR}/lib${KELVO_LINK_NAME}.so)
file(CREATE_LINK Kelvo.Communication.so.${PROJECT_VERSION_MAJOR} ${KELVO_LINK_FILE} SYMBOLIC)

# ---- the core for C++ hosts: libkelvo-communication-cxx.a --------------------
set_target_properties(kelvo_core PROPERTIES
  OUTPUT_NAME ${KELVO_LINK_NAME}-cxx EXPORT_NAME CommunicationCxx)
set_property(TARGET kelvo_core PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)

# The C++ interface: each communicator's header and every header of ours it
# includes, found by following the includes, so that the set follows the code.
# The invoice, annulment and metrics document classes with the reader and
# writer are the C++ hosts' way to look inside a document.
set(KELVO_CXX_PUBLIC_HEADERS
  communication/v3/Communicator.h
  communication/v2/Communicator.h
  communication/legacy/Communicator.h
  api/v3/documents/Documents.h
  api/v2/documents/Documents.h
  api/v1/documents/Documents.h
  api/documents/DocumentRewrite.h
  api/xml/MessageReader.h
  api/xml/MessageWriter.h)
function(kelvo_header_closure roots out)
  set(pending ${roots})
  set(found)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found OR NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
      continue()
    endif()
    list(APPEND found ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${header} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
kelvo_header_closure("${KELVO_CXX_PUBLIC_HEADERS}" KELVO_CXX_HEADERS)
foreach(header ${KELVO_CXX_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header}
    DESTINATION ${KELVO_CXX_INCLUDE_DIR}/${folder} COMPONENT Development)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${header})
endforeach()

# ---- libraries, header, links --------------------------------------------------
install(TARGETS KelvoCommunication EXPORT KelvoCommunicationTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kelvo_core EXPORT KelvoCommunicationTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${KELVO_CXX_INCLUDE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/Kelvo/Communication.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Kelvo COMPONENT Development)
install(FILES ${KELVO_LINK_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
kelvo_strip_installed_archive(kelvo_core ${CMAKE_INSTALL_LIBDIR} Development)

# ---- CMake package and pkg-config file -------------------------------------------
install(EXPORT KelvoCommunicationTargets NAMESPACE Kelvo::
  DESTINATION ${KELVO_PACKAGE_DIR} COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KelvoCommunicationConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KelvoCommunicationConfig.cmake INSTALL_DESTINATION ${KELVO_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KelvoCommunicationConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KelvoCommunicationConfig.cmake
  ${CMAKE_BINARY_DIR}/KelvoCommunicationConfigVersion.cmake
  DESTINATION ${KELVO_PACKAGE_DIR} COMPONENT Development)

# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH KELVO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KELVO_PC_TO_PREFIX "${KELVO_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelvo-communication.pc.in
  ${CMAKE_BINARY_DIR}/kelvo-communication.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvo-communication.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# ---- the command-line tool and the simulator, with their manual pages -----------
foreach(tool kelvo-cli kelvo-simulator)
  if(TARGET ${tool})
    # The tool finds the library installed beside it, wherever the prefix is.
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    get_target_property(tool_folder ${tool} SOURCE_DIR)
    install(FILES ${tool_folder}/${tool}.1
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
    kelvo_split_debug(${tool} ${CMAKE_INSTALL_BINDIR} ${tool})
  endif()
endforeach()
kelvo_split_debug(KelvoCommunication ${CMAKE_INSTALL_LIBDIR} Kelvo.Communication.so.${PROJECT_VERSION})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/InstallTest.cmake)
