# Disassembles the plugin and fails on any fused multiply-add instruction, x86
# (vfmadd…, vfnmsub…) or ARM (fmla, fmls, fmadd, fnmsub…): every product must be
# rounded before it is added, whatever the compiler was tempted to contract.
# Run with -DOBJDUMP= -DLIBRARY=.
include(${CMAKE_CURRENT_LIST_DIR}/disassemble.cmake)
string(REGEX MATCHALL "[\t ](v?fn?m(add|sub)[a-z0-9]*|fml[as])[\t ][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused count)
  list(GET fused 0 first)
  message(FATAL_ERROR "${LIBRARY} holds ${count} fused multiply-add instructions, the first:${first}")
endif()
