# Run as a test of the Windows build: the module imports only the system DLLs a host is sure to
# have, so the C++ runtime and zlib must be linked in.
#   cmake -DOBJDUMP=... -DMODULE=... -P CheckDllImports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${MODULE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(SORT imports CASE INSENSITIVE)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "${MODULE} imports ${imports}; only KERNEL32.dll and msvcrt.dll are allowed")
endif()
message(STATUS "${MODULE} imports ${imports}")
