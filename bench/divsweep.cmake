add_executable(divsweep_reference divsweep_reference.c)

# divsweep as it runs on a processor without AVX2: the same program, its
# scan built to take the baseline path always.
add_library(divisor_scan_baseline_only STATIC ${PROJECT_SOURCE_DIR}/divsweep/divisor_scan.cpp)
target_include_directories(divisor_scan_baseline_only PUBLIC ${PROJECT_SOURCE_DIR}/divsweep)
target_compile_definitions(divisor_scan_baseline_only PRIVATE DIVISOR_SCAN_BASELINE_ONLY)
add_executable(divsweep_baseline ${PROJECT_SOURCE_DIR}/divsweep/divsweep.cpp)
target_link_libraries(divsweep_baseline PRIVATE divisor_scan_baseline_only console_plain)
link_runtime_into(divsweep_baseline)

add_executable(divsweep_bench divsweep_bench.cpp)
target_link_libraries(divsweep_bench PRIVATE bench_compare divisor_scan)
target_compile_definitions(divsweep_bench PRIVATE
  DIVSWEEP_PATH="$<TARGET_FILE:divsweep>"
  DIVSWEEP_BASELINE_PATH="$<TARGET_FILE:divsweep_baseline>"
  DIVSWEEP_REFERENCE_PATH="$<TARGET_FILE:divsweep_reference>")
add_custom_target(bench_divsweep
  COMMAND divsweep_bench
  DEPENDS divsweep divsweep_baseline divsweep_reference divsweep_bench
  USES_TERMINAL)
