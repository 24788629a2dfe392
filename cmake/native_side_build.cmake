# The end-to-end tests of a cross build. They stay programs of this machine
# (they drive real pipes, files, terminals and devices): a native side build
# of the same sources makes them, in the folder native_dir, and an
# environment variable points their launcher (tests/support) at the cross
# build's programs. Sets native_dir and end_to_end_tests, the tests' paths
# in that folder; the side build also makes the further tests named as the
# macro's arguments, by the same kind of path.
include(ExternalProject)

macro(add_native_side_build)
  set(native_dir ${CMAKE_BINARY_DIR}/native)
  set(end_to_end_tests
    console/tests/exception_report_tests
    quadrel/tests/four_decimals_tests
    quadrel/tests/quadrel_tests
    guesswell/tests/guesswell_tests
    divsweep/tests/divsweep_tests
    pairdown/tests/pairdown_tests
    tests/robustness/robustness_tests)
  set(native_targets)
  set(native_binaries)
  foreach(test ${end_to_end_tests} ${ARGN})
    get_filename_component(name ${test} NAME)
    list(APPEND native_targets --target ${name})
    list(APPEND native_binaries ${native_dir}/${test})
  endforeach()

  ExternalProject_Add(native_end_to_end_tests
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${native_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${native_dir} ${native_targets}
    BUILD_BYPRODUCTS ${native_binaries}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  # The programs they run must be there first.
  add_dependencies(native_end_to_end_tests quadrel guesswell divsweep pairdown exception_probe
                   plain_probe format_bits)
endmacro()
