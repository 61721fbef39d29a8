# Flags every target shares. Results are specified to single-precision rounding with
# each product rounded before it is added: never contract into fused multiply-add,
# never fast-math, never tune for the build machine.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wpedantic -Wshadow -Wdouble-promotion -Wfloat-conversion)
if(HUSHLET_WERROR)
  add_compile_options(-Werror)
endif()
if(HUSHLET_SANITIZE)
  add_compile_options(-fsanitize=${HUSHLET_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HUSHLET_SANITIZE})
  # GCC's instrumentation for the sanitizers makes it see uninitialised reads in
  # the standard library's <regex> and <functional> that are not there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
