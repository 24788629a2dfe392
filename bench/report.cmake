# Each program's report against its good dialogue, with the launcher that
# measures a run's peak memory.
add_executable(peak_of peak_of.c)
add_executable(report_bench report_bench.cpp)
target_link_libraries(report_bench PRIVATE bench_compare)
target_compile_definitions(report_bench PRIVATE
  QUADREL_PATH="$<TARGET_FILE:quadrel>"
  GUESSWELL_PATH="$<TARGET_FILE:guesswell>"
  DIVSWEEP_PATH="$<TARGET_FILE:divsweep>"
  PAIRDOWN_PATH="$<TARGET_FILE:pairdown>"
  PEAK_OF_PATH="$<TARGET_FILE:peak_of>")
add_custom_target(bench_report
  COMMAND report_bench
  DEPENDS quadrel guesswell divsweep pairdown report_bench peak_of
  USES_TERMINAL)
