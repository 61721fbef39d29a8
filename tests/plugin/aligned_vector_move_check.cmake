# Disassembles the Windows plugin and fails on any aligned move of a 256- or
# 512-bit register to or from memory (vmovaps, vmovdqa…): GCC on Win64 does not
# realign the stack for wide spills, so only unaligned moves are safe there; they
# cost nothing on aligned data. Streaming stores (vmovnt…) are never spills: the
# code makes them itself, only to addresses it has found aligned. Run with
# -DOBJDUMP= -DLIBRARY=.
include(${CMAKE_CURRENT_LIST_DIR}/disassemble.cmake)
string(REGEX MATCHALL "[\t ]vmova[a-z0-9]*[\t ][^\n]*" moves "${listing}")
set(aligned "")
foreach(move IN LISTS moves)
  if(move MATCHES "%[yz]mm" AND move MATCHES "\\(")
    list(APPEND aligned "${move}")
  endif()
endforeach()
if(aligned)
  list(LENGTH aligned count)
  list(GET aligned 0 first)
  message(FATAL_ERROR "${LIBRARY} holds ${count} aligned wide moves to or from memory, the first:${first}")
endif()
