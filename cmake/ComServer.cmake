# The COM server part of the Windows library (Kelvo.Communication.dll): the
# type library compiled by widl from src/entry/com/Kelvo.Communication.idl,
# embedded as the resource TYPELIB 1, the interface header widl writes beside
# it, and the COM classes of src/entry/com. The Windows build calls
# kelvo_add_com_server(<its library target>).
#
# widl needs the OLE interface definitions (oaidl.idl: libwine-dev) and the
# standard OLE type library (stdole2.tlb: wine32).
enable_language(RC)

function(kelvo_add_com_server target)
  find_program(KELVO_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
  find_path(KELVO_OLE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  find_path(KELVO_STDOLE_DIR stdole2.tlb PATHS /usr/lib/i386-linux-gnu/wine/i386-windows
            REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(com_dir ${PROJECT_SOURCE_DIR}/src/entry/com)
  set(generated ${CMAKE_BINARY_DIR}/com)
  add_custom_command(
    OUTPUT ${generated}/KelvoCommunicationTypes.h ${generated}/Kelvo.Communication.tlb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${KELVO_WIDL} -I ${KELVO_OLE_IDL_DIR} -L ${KELVO_STDOLE_DIR} -t -h
            -H ${generated}/KelvoCommunicationTypes.h -T ${generated}/Kelvo.Communication.tlb
            ${com_dir}/Kelvo.Communication.idl
    DEPENDS ${com_dir}/Kelvo.Communication.idl
    COMMENT "widl: the type library and interfaces of the COM classes"
    VERBATIM)
  file(GLOB com_sources CONFIGURE_DEPENDS ${com_dir}/*.cpp)
  target_sources(${target} PRIVATE ${com_sources} ${com_dir}/Kelvo.Communication.rc
                 ${generated}/KelvoCommunicationTypes.h)
  set_source_files_properties(${com_dir}/Kelvo.Communication.rc PROPERTIES
                              OBJECT_DEPENDS ${generated}/Kelvo.Communication.tlb)
  # The generated header is not ours to warn about; the resource compiler
  # finds the type library through the same folder.
  target_include_directories(${target} SYSTEM PRIVATE ${generated})
  # COM objects are destroyed by their last Release, never through an
  # interface pointer: interfaces have no virtual destructor by design.
  set_source_files_properties(${com_sources} PROPERTIES COMPILE_OPTIONS -Wno-non-virtual-dtor)
  target_link_libraries(${target} PRIVATE ole32 oleaut32 uuid advapi32)
endfunction()
