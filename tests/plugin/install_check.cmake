# cmake --install into a scratch prefix: the plugin lands where Linux hosts
# autoload plugins, the tool in the binary directory, and the installed tool,
# told no --plugin, finds the installed plugin and denoises a small clip with it.
# Run with -DBUILD_DIR= -DPREFIX=, -DPLUGIN= and -DTOOL= (where they belong under
# the prefix), and -DEMULATOR= in a cross build whose programs run under one.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

set(plugin "${PREFIX}/${PLUGIN}")
set(tool "${PREFIX}/${TOOL}")
foreach(installed IN ITEMS "${plugin}" "${tool}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "not installed: ${installed}\ninstall said:\n${output}")
  endif()
endforeach()

# One 16x16 4:2:0 frame; its sample values are those of the letter A.
string(REPEAT "A" 384 samples)
file(WRITE "${PREFIX}/in.y4m" "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\nFRAME\n${samples}")
execute_process(COMMAND ${EMULATOR} "${tool}" -q "${PREFIX}/in.y4m" "${PREFIX}/out.y4m"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/out.y4m")
  message(FATAL_ERROR "the installed tool did not run with the installed plugin (${status}):\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
