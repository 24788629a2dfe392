# The page's benchmark (the web build, cmake/web.cmake): divsweep's scan in
# divsweep's page against the divisor scan written plainly
# (divsweep_reference.c), built for the page as divsweep is and run by the
# same host, in the same headless chromium and the same run; and the time
# to each page's first prompt. Not part of the test suite:
#   cmake --build --preset web --target benchmarks
add_executable(divsweep_reference ${CMAKE_CURRENT_LIST_DIR}/divsweep_reference.c)
set_target_properties(divsweep_reference PROPERTIES SUFFIX .wasm)

# The reference's page, beside the site's: the bench serves both.
set(bench_site_dir ${CMAKE_BINARY_DIR}/bench_site)
set(reference ${bench_site_dir}/divsweep_reference)
add_custom_command(OUTPUT ${reference}.wasm ${reference}.lines.json ${reference}.html
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-module
          --dwarfdump ${LLVM_DWARFDUMP} --sources ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:divsweep_reference> ${reference}.wasm ${reference}.lines.json
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-page
          ${PROJECT_SOURCE_DIR}/web/program.html divsweep_reference ${reference}.html
          ${page_scripts} ${reference}.wasm ${reference}.lines.json
  DEPENDS divsweep_reference ${PROJECT_SOURCE_DIR}/tools/wasm-site-module
          ${PROJECT_SOURCE_DIR}/tools/wasm-site-page ${PROJECT_SOURCE_DIR}/web/program.html
          ${page_scripts}
  VERBATIM)
add_custom_target(bench_page
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_bench.py ${site_dir} ${bench_site_dir}
  DEPENDS site ${bench_site_dir}/divsweep_reference.wasm ${bench_site_dir}/divsweep_reference.html
  USES_TERMINAL)
add_custom_target(benchmarks DEPENDS bench_page)
