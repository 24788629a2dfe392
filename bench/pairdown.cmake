add_executable(pairdown_reference pairdown_reference.c)
# The same loop alignment as pairdown, so that neither wins by where its
# loop happens to land.
target_compile_options(pairdown_reference PRIVATE -falign-loops=32)
add_executable(pairdown_bench pairdown_bench.cpp)
target_link_libraries(pairdown_bench PRIVATE bench_compare)
target_compile_definitions(pairdown_bench PRIVATE
  PAIRDOWN_PATH="$<TARGET_FILE:pairdown>"
  PAIRDOWN_REFERENCE_PATH="$<TARGET_FILE:pairdown_reference>")
add_custom_target(bench_pairdown
  COMMAND pairdown_bench
  DEPENDS pairdown pairdown_reference pairdown_bench
  USES_TERMINAL)
