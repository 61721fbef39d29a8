# Included by the plugin's instruction checks: sets listing to the disassembly of
# LIBRARY by OBJDUMP (both given with -D).
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d failed (${status}): ${errors}")
endif()
