# Each program's start against /bin/true.
add_executable(startup_bench startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE bench_compare)
target_compile_definitions(startup_bench PRIVATE
  QUADREL_PATH="$<TARGET_FILE:quadrel>"
  GUESSWELL_PATH="$<TARGET_FILE:guesswell>"
  DIVSWEEP_PATH="$<TARGET_FILE:divsweep>"
  PAIRDOWN_PATH="$<TARGET_FILE:pairdown>")
add_custom_target(bench_startup
  COMMAND startup_bench
  DEPENDS quadrel guesswell divsweep pairdown startup_bench
  USES_TERMINAL)
