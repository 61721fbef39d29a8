# The built tool on the demo's noisy clip, as a user runs it on every platform:
# from a file into a file, again over that file (the finished output replaces
# it), and from standard input to standard output. Each gives the same bytes, and
# those are the bytes every platform and every instruction-set level gives.
# A build without pictures refuses a PNG, saying so. Run with -DSAMPLE= -DTOOL=
# -DPLUGIN= -DDIR= -DPICTURES=, and -DEMULATOR= in a cross build.
cmake_minimum_required(VERSION 3.25)
set(EXPECTED_SHA256 9a64a30ed8fa0b82b4c0adf4d56b3b391b42688dc671b2e0c444c8b33343598d)

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
function(run)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${errors}")
  endif()
endfunction()
function(expect_denoised file)
  file(SHA256 "${file}" sha256)
  if(NOT sha256 STREQUAL EXPECTED_SHA256)
    message(FATAL_ERROR "${file} has SHA-256 ${sha256}, not ${EXPECTED_SHA256}")
  endif()
endfunction()

run("${SAMPLE}" "${DIR}/clean.y4m" "${DIR}/noisy.y4m")
set(denoise "${TOOL}" -q -j 2 --plugin "${PLUGIN}" --threshold 24)
run(${denoise} "${DIR}/noisy.y4m" "${DIR}/out.y4m")
expect_denoised("${DIR}/out.y4m")
file(WRITE "${DIR}/out.y4m" "an older file of that name")
run(${denoise} "${DIR}/noisy.y4m" "${DIR}/out.y4m")
expect_denoised("${DIR}/out.y4m")
file(GLOB left "${DIR}/.*")
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
execute_process(COMMAND ${EMULATOR} ${denoise} - - INPUT_FILE "${DIR}/noisy.y4m" OUTPUT_FILE "${DIR}/piped.y4m"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tool on standard input and output failed (${status}):\n${errors}")
endif()
expect_denoised("${DIR}/piped.y4m")

if(NOT PICTURES)
  string(ASCII 137 high)
  string(ASCII 26 eof)
  file(WRITE "${DIR}/picture.png" "${high}PNG\r\n${eof}\n")
  execute_process(COMMAND ${EMULATOR} "${TOOL}" "${DIR}/picture.png" "${DIR}/picture-out.png"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 1 OR NOT errors MATCHES "a PNG picture, but this build of hushlet reads and writes YUV4MPEG2 only")
    message(FATAL_ERROR "a PNG in a build without pictures gave ${status}:\n${errors}")
  endif()
endif()
file(REMOVE_RECURSE "${DIR}")
