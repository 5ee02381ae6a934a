# Writes the module-definition file of Kelvo.Communication.dll from the public
# header, so that every function declared there is exported without a hand
# edit: the seven operations first, at ordinals 1 to 7 in their documented
# order (hosts that import by ordinal find each there), then every other
# function in the header's order. Each name is exported undecorated and bound
# to its stdcall symbol Name@bytes (4 bytes per argument on 32-bit x86).
#
# IMPORT_OUTPUT, when given, receives the same list with the decorated names
# (Name@bytes @ordinal), from which dlltool --kill-at makes the import library
# a host links: its stdcall references (_imp__Name@bytes) resolve to the
# undecorated exports.
#
#   cmake -DHEADER=include/Kelvo/Communication.h -DOUTPUT=Kelvo.Communication.def
#         [-DIMPORT_OUTPUT=Kelvo.Communication.import.def] -P ExportDefinitions.cmake
cmake_policy(SET CMP0057 NEW)
set(KELVO_ORDERED_EXPORTS
  TokenExchangeOperation ManageInvoiceOperation ManageInvoiceOperationSingle
  QueryInvoiceStatusOperation ManageAnnulmentOperation ManageAnnulmentOperationSingle
  QueryTaxpayerOperation)

file(READ ${HEADER} header)
# Comments may mention declarations; only code counts.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" header "${header}")
string(REGEX MATCHALL "KELVO_EXPORT[^;(]*KELVO_CALL[ \t\r\n]+[A-Za-z0-9_]+[ \t\r\n]*\\([^)]*\\)" declarations "${header}")

set(names "")
foreach(declaration IN LISTS declarations)
  string(REGEX MATCH "KELVO_CALL[ \t\r\n]+([A-Za-z0-9_]+)[ \t\r\n]*\\(([^)]*)\\)" _ "${declaration}")
  set(name ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" parameters)
  if(parameters STREQUAL "void" OR parameters STREQUAL "")
    set(bytes 0)
  else()
    string(REGEX MATCHALL "," commas "${parameters}")
    list(LENGTH commas count)
    math(EXPR bytes "(${count} + 1) * 4")
  endif()
  list(APPEND names ${name})
  set(bytes_${name} ${bytes})
endforeach()

foreach(name IN LISTS KELVO_ORDERED_EXPORTS)
  if(NOT DEFINED bytes_${name})
    message(FATAL_ERROR "${HEADER} does not declare ${name}")
  endif()
endforeach()
set(ordered ${KELVO_ORDERED_EXPORTS})
foreach(name IN LISTS names)
  if(NOT name IN_LIST KELVO_ORDERED_EXPORTS)
    list(APPEND ordered ${name})
  endif()
endforeach()

set(header "; Generated from include/Kelvo/Communication.h by cmake/ExportDefinitions.cmake.\nLIBRARY \"Kelvo.Communication.dll\"\nEXPORTS\n")
set(text "${header}")
set(import_text "${header}")
set(ordinal 1)
foreach(name IN LISTS ordered)
  string(APPEND text "  ${name} = ${name}@${bytes_${name}} @${ordinal}\n")
  string(APPEND import_text "  ${name}@${bytes_${name}} @${ordinal}\n")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()

# The functions of an in-process COM server (src/entry/com), which COM finds
# by name; PRIVATE keeps them out of the import library.
foreach(entry DllGetClassObject@12 DllCanUnloadNow@0 DllRegisterServer@0 DllUnregisterServer@0)
  string(REGEX REPLACE "@.*" "" name ${entry})
  string(APPEND text "  ${name} = ${entry} PRIVATE\n")
endforeach()

# Rewritten only when it changes, so that an unchanged header links nothing anew.
function(write_if_changed path content)
  set(previous "")
  if(EXISTS ${path})
    file(READ ${path} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
endfunction()
write_if_changed(${OUTPUT} "${text}")
if(IMPORT_OUTPUT)
  write_if_changed(${IMPORT_OUTPUT} "${import_text}")
endif()
