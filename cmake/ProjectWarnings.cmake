# Strict warnings for the project's own targets. pictures/ parses hostile
# bytes, so sign and narrowing conversions matter most there. In the test
# build (TESSIVANEV_TESTS, what ./test.sh builds with g++ and with clang) a
# warning is an error, so none slips into the tree; a release build from a
# newer compiler with new warnings still builds.
function(tess_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(TESSIVANEV_TESTS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
