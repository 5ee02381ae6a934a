# Writes the module-definition file of Kelvo.Communication.dll from the public
# header, so that every function declared there is exported without a hand
# edit: the seven operations first, at ordinals 1 to 7 in their documented
# order (hosts that import by ordinal find each there), then every other
# function in the header's order. Each name is exported undecorated and bound
# to its stdcall symbol Name@bytes (4 bytes per argument on 32-bit x86).
#
#   cmake -DHEADER=include/Kelvo/Communication.h -DOUTPUT=Kelvo.Communication.def -P ExportDefinitions.cmake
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

set(text "; Generated from include/Kelvo/Communication.h by cmake/ExportDefinitions.cmake.\nLIBRARY \"Kelvo.Communication.dll\"\nEXPORTS\n")
set(ordinal 1)
foreach(name IN LISTS KELVO_ORDERED_EXPORTS)
  if(NOT DEFINED bytes_${name})
    message(FATAL_ERROR "${HEADER} does not declare ${name}")
  endif()
  string(APPEND text "  ${name} = ${name}@${bytes_${name}} @${ordinal}\n")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()
foreach(name IN LISTS names)
  if(NOT name IN_LIST KELVO_ORDERED_EXPORTS)
    string(APPEND text "  ${name} = ${name}@${bytes_${name}} @${ordinal}\n")
    math(EXPR ordinal "${ordinal} + 1")
  endif()
endforeach()

# The functions of an in-process COM server (src/entry/com), which COM finds
# by name; PRIVATE keeps them out of the import library.
foreach(entry DllGetClassObject@12 DllCanUnloadNow@0 DllRegisterServer@0 DllUnregisterServer@0)
  string(REGEX REPLACE "@.*" "" name ${entry})
  string(APPEND text "  ${name} = ${entry} PRIVATE\n")
endforeach()

# Rewritten only when it changes, so that an unchanged header links nothing anew.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
