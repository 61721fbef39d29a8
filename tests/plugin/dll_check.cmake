# The Windows plugin as objdump -p reads its tables: it exports exactly the two
# entry points under their plain names, and imports only from DLLs that every
# Windows has, the C++ runtime, libgcc and winpthread being linked in.
# Run with -DOBJDUMP= -DLIBRARY=.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" RESULT_VARIABLE status OUTPUT_VARIABLE tables
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed (${status}): ${errors}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${tables}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${names}")
list(TRANSFORM exports REPLACE "\\[ *[0-9]+\\] " "")
list(SORT exports)
if(NOT exports STREQUAL "VapourSynthPluginInit;VapourSynthPluginInit2")
  message(FATAL_ERROR "${LIBRARY} exports '${exports}', not VapourSynthPluginInit;VapourSynthPluginInit2")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${tables}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(TRANSFORM imports TOLOWER)
set(system_dlls kernel32.dll msvcrt.dll)
foreach(dll IN LISTS imports)
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${LIBRARY} needs ${dll}, which Windows does not ship (it imports: ${imports})")
  endif()
endforeach()
