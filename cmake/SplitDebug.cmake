# Release installs are stripped; the debug information of each shipped binary
# goes to a file of its own, <destination>/.debug/<file>.debug, which the
# stripped binary names in its .gnu_debuglink section, so a debugger finds it
# wherever the prefix is. The build tree keeps its binaries whole.
#
# The debug file is made beside the build (<build>/.debug/) whenever the
# binary is linked; installing strips the installed copy and links it to that
# file. Debug builds install unstripped.
set(KELVO_SPLIT_DEBUG OFF)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_OBJCOPY AND CMAKE_STRIP)
  set(KELVO_SPLIT_DEBUG ON)
endif()

# file_name is the binary's installed name, which its debug file carries on.
function(kelvo_split_debug target destination file_name)
  if(NOT KELVO_SPLIT_DEBUG)
    return()
  endif()
  set(debug_file ${CMAKE_BINARY_DIR}/.debug/${file_name}.debug)
  add_custom_command(OUTPUT ${debug_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug "$<TARGET_FILE:${target}>" ${debug_file}
    DEPENDS ${target} VERBATIM)
  add_custom_target(${target}-debug-file ALL DEPENDS ${debug_file})
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${file_name}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" \"--add-gnu-debuglink=${debug_file}\" \"\${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)" COMPONENT Runtime)
  install(FILES ${debug_file} DESTINATION ${destination}/.debug COMPONENT Debug)
endfunction()

# A static archive has no debug link: its installed copy only loses the debug
# information.
function(kelvo_strip_installed_archive target destination component)
  if(NOT KELVO_SPLIT_DEBUG)
    return()
  endif()
  install(CODE "
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
      COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${component})
endfunction()
