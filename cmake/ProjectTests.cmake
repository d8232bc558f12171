# Every file named *_test.cpp in a test folder becomes one GoogleTest
# executable, registered with CTest. GUI tests run headless on Qt's
# offscreen platform; tests that need a real X server start their own Xvfb.
include(GoogleTest)

# The tests run as a user with a home of their own: nothing they do (Qt's
# chooser history, the tool's remembered folders, caches) reaches the real
# user's ~/.config, and Qt makes no runtime folder in /tmp.
set(TESS_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${TESS_TEST_HOME}/.config ${TESS_TEST_HOME}/runtime)
file(CHMOD ${TESS_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(TESS_TEST_ENVIRONMENT
  "HOME=${TESS_TEST_HOME}"
  "XDG_CONFIG_HOME=${TESS_TEST_HOME}/.config"
  "XDG_RUNTIME_DIR=${TESS_TEST_HOME}/runtime"
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
# A GoogleTest program runs (and lists its tests) through env(1) with that
# environment. gtest_discover_tests passes its PROPERTIES through several
# list expansions, which split an ENVIRONMENT of more than one variable
# into separate properties (only the first variable was ever set); the
# program's launcher, its CROSSCOMPILING_EMULATOR, reaches the test command
# as separate arguments.
find_program(TESS_ENV_PROGRAM env REQUIRED)
set(TESS_TEST_LAUNCHER ${TESS_ENV_PROGRAM} ${TESS_TEST_ENVIRONMENT})

function(tess_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      TESS_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
      TESS_BINARY_DIR="${PROJECT_BINARY_DIR}")
    tess_strict_warnings(${target})
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${TESS_TEST_LAUNCHER}")
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  endforeach()
endfunction()
