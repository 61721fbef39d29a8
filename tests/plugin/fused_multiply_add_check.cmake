# Disassembles the plugin and fails on any fused multiply-add instruction, x86
# (vfmadd…, vfnmsub…) or ARM (fmla, fmls, fmadd, fnmsub…): every product must be
# rounded before it is added, whatever the compiler was tempted to contract.
# Run with -DOBJDUMP= -DLIBRARY=.
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "[\t ](v?fn?m(add|sub)[a-z0-9]*|fml[as])[\t ][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused count)
  list(GET fused 0 first)
  message(FATAL_ERROR "${LIBRARY} holds ${count} fused multiply-add instructions, the first:${first}")
endif()
