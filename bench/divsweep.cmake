# Under an emulator, time is the emulator's: the scan of 2147483647 takes
# about 0.7 s there against 0.03 s on the build machine's own processor,
# and says nothing of a real core's. The emulated build's tests show the
# scan correct; its speed is for a native build on the target to show.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_custom_target(bench_divsweep
    COMMAND ${CMAKE_COMMAND} -E echo
      "bench_divsweep: not run: this build runs its programs under an emulator, whose times say nothing of the processor (the scan of 2147483647 takes about 0.7 s there, 0.03 s on an x86-64 core); run it in a native build on the processor itself"
    VERBATIM)
  return()
endif()

add_executable(divsweep_reference divsweep_reference.c)

add_executable(divsweep_bench divsweep_bench.cpp)
target_link_libraries(divsweep_bench PRIVATE bench_compare divisor_scan)
# The time-stamp counter of the target processor where it has one
# (processor/x86_64), none elsewhere (processor/generic).
if(target_processor STREQUAL "x86_64")
  target_include_directories(divsweep_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/processor/x86_64)
else()
  target_include_directories(divsweep_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/processor/generic)
endif()
target_compile_definitions(divsweep_bench PRIVATE
  DIVSWEEP_PATH="$<TARGET_FILE:divsweep>"
  DIVSWEEP_REFERENCE_PATH="$<TARGET_FILE:divsweep_reference>")
set(compared divsweep divsweep_reference)

if(target_processor STREQUAL "x86_64")
  # divsweep as it runs on a processor without AVX-512BW (divsweep_avx2,
  # which takes AVX2) and on one without AVX2 either (divsweep_baseline):
  # the same program, its scan built from the same files to take no path
  # above that one.
  get_target_property(scan_folder divisor_scan SOURCE_DIR)
  get_target_property(scan_files divisor_scan SOURCES)
  list(TRANSFORM scan_files PREPEND ${scan_folder}/)
  foreach(variant avx2 baseline)
    string(TOUPPER ${variant} definition)
    add_library(divisor_scan_${variant}_at_most STATIC ${scan_files})
    target_include_directories(divisor_scan_${variant}_at_most
      PUBLIC $<TARGET_PROPERTY:divisor_scan,INTERFACE_INCLUDE_DIRECTORIES>
      PRIVATE $<TARGET_PROPERTY:divisor_scan,INCLUDE_DIRECTORIES>)
    target_compile_definitions(divisor_scan_${variant}_at_most
      PRIVATE DIVISOR_SCAN_${definition}_AT_MOST)
    add_executable(divsweep_${variant} ${PROJECT_SOURCE_DIR}/divsweep/divsweep.cpp)
    target_link_libraries(divsweep_${variant} PRIVATE divisor_scan_${variant}_at_most
                          console_plain)
    link_runtime_into(divsweep_${variant})
    target_compile_definitions(divsweep_bench PRIVATE
      DIVSWEEP_${definition}_PATH="$<TARGET_FILE:divsweep_${variant}>")
    list(APPEND compared divsweep_${variant})
  endforeach()
endif()

add_custom_target(bench_divsweep
  COMMAND divsweep_bench
  DEPENDS ${compared} divsweep_bench
  USES_TERMINAL)
