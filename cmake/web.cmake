# The browser page's build, included by the top-level CMakeLists.txt when
# the toolchain is cmake/wasm32-wasi.cmake: the four programs as
# WebAssembly modules, the static site that runs them (build/web/site) and
# the tests that drive the site in a headless browser against the
# programs of a native side build.

# WebAssembly has no floating-point flags and no traps: every source goes
# through the compiler by way of tools/wasm-compile, which turns each
# floating-point step into a call that decides the step's fault from its
# values, as a trapping processor would at that instruction.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CMAKE_C_COMPILER_LAUNCHER ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-compile)
set(CMAKE_CXX_COMPILER_LAUNCHER ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-compile)

# The target's libc++ is built without exceptions, and nothing here throws.
add_compile_options(-fno-exceptions)
# Linked without the compile flags: given an optimisation level, clang 14
# runs binaryen's wasm-opt when one is on the PATH, which drops the name
# section and leaves the line information stale.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> --target=wasm32-wasi <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
# What only the modules' own code reaches is kept; the report's stack is
# taken from the linear memory's stack, as large as a native thread's
# first pages.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections -Wl,-z,stack-size=262144)

# The tests are the site's (tests/web); the programs' own suites are for
# processes of a system, and stay out of this build.
include(CTest)
set(web_tests ${BUILD_TESTING})
set(BUILD_TESTING OFF)
function(link_runtime_into target)
endfunction()
add_subdirectory(console)
foreach(program quadrel guesswell divsweep pairdown)
  add_subdirectory(${program})
  set_target_properties(${program} PROPERTIES SUFFIX .wasm)
endforeach()
# divsweep's scan alone is made of vectors: WebAssembly's 128-bit SIMD,
# which its portable scan is written in, ten times as fast as their lanes
# one by one. Everything else is without, so that the other three programs
# run on an engine that has no SIMD.
target_compile_options(divisor_scan PRIVATE -msimd128)

find_program(LLVM_DWARFDUMP NAMES llvm-dwarfdump-14 llvm-dwarfdump REQUIRED)

# The site: the pages, the host and the modules as shipped, without their
# debug sections; each module's line table is counted on the shipped
# module itself.
set(site_dir ${CMAKE_BINARY_DIR}/site)
set(site_files)
foreach(file style.css page.js index.js input_buffer.js worker.js host.js manifest.webmanifest)
  add_custom_command(OUTPUT ${site_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${site_dir}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
    VERBATIM)
  list(APPEND site_files ${site_dir}/${file})
endforeach()
# The icons that the manifest names, drawn from their source.
foreach(size 192 512)
  add_custom_command(OUTPUT ${site_dir}/icon-${size}.png
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-icon
            ${PROJECT_SOURCE_DIR}/web/icon.txt ${size} ${site_dir}/icon-${size}.png
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/wasm-site-icon ${PROJECT_SOURCE_DIR}/web/icon.txt
    VERBATIM)
  list(APPEND site_files ${site_dir}/icon-${size}.png)
endforeach()
# The modules, and their line tables.
set(page_modules)
foreach(program quadrel guesswell divsweep pairdown)
  add_custom_command(OUTPUT ${site_dir}/${program}.wasm ${site_dir}/${program}.lines.json
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-module
            --dwarfdump ${LLVM_DWARFDUMP} --sources ${PROJECT_SOURCE_DIR} $<TARGET_FILE:${program}>
            ${site_dir}/${program}.wasm ${site_dir}/${program}.lines.json
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/tools/wasm-site-module
    VERBATIM)
  list(APPEND page_modules ${site_dir}/${program}.wasm ${site_dir}/${program}.lines.json)
endforeach()
list(APPEND site_files ${page_modules})
# Each page names the release of the files it uses (tools/wasm-site-page):
# every page the same, that of all the scripts and modules, so that the
# site's pages ask for one address of each and a new release is new
# throughout. Each carries the site's content security policy.
set(page_scripts ${site_dir}/style.css ${site_dir}/input_buffer.js ${site_dir}/page.js
                 ${site_dir}/worker.js ${site_dir}/host.js)
set(page_policy ${PROJECT_SOURCE_DIR}/web/content-security-policy.txt)
set(release_files ${page_scripts} ${site_dir}/index.js ${page_modules})
foreach(program "" quadrel guesswell divsweep pairdown)
  if(program)
    set(template ${PROJECT_SOURCE_DIR}/web/program.html)
    set(page ${site_dir}/${program}.html)
  else()
    set(template ${PROJECT_SOURCE_DIR}/web/index.html)
    set(page ${site_dir}/index.html)
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-page
            ${template} "${program}" ${page} ${release_files}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/wasm-site-page ${template} ${page_policy}
            ${release_files}
    VERBATIM)
  list(APPEND site_files ${page})
endforeach()
# The licence, then the notices of the code of others that the modules
# carry, which a copy of the site must carry too.
add_custom_command(OUTPUT ${site_dir}/LICENSE.txt
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-notices
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY ${site_dir}/LICENSE.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/wasm-site-notices ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/THIRD-PARTY
  VERBATIM)
list(APPEND site_files ${site_dir}/LICENSE.txt)
# The service worker, last: it names the release of the whole site and
# the files it keeps for use offline (tools/wasm-site-offline).
add_custom_command(OUTPUT ${site_dir}/service-worker.js
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-offline
          ${PROJECT_SOURCE_DIR}/web/service-worker.js ${site_dir}/service-worker.js ${site_files}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/wasm-site-offline ${PROJECT_SOURCE_DIR}/web/service-worker.js
          ${site_files}
  VERBATIM)
list(APPEND site_files ${site_dir}/service-worker.js)
add_custom_target(site ALL DEPENDS ${site_files})

# The release's artifact: the site as a zip, for any static web host,
# made from the same files and the same bytes by every build of a commit
# (tools/wasm-site-zip).
set(site_zip_folder arithmetic-exercises-${PROJECT_VERSION}-web)
set(site_zip ${CMAKE_BINARY_DIR}/${site_zip_folder}.zip)
add_custom_command(OUTPUT ${site_zip}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/wasm-site-zip
          ${PROJECT_SOURCE_DIR}/packaging/changelog ${site_zip} ${site_zip_folder} ${site_dir}
          ${site_files}
  DEPENDS ${site_files} ${PROJECT_SOURCE_DIR}/tools/wasm-site-zip
          ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(site_zip ALL DEPENDS ${site_zip})

if(web_tests)
  # The console library's unit tests, built for the page and run in its
  # host (tests/web/unit_tests.py): GoogleTest from Debian's sources, for
  # the target, without threads or the capture of streams, which WASI
  # has not. Its own floating-point steps are not the programs': they go
  # through the compiler as they are.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  include(${PROJECT_SOURCE_DIR}/cmake/googletest.cmake)
  foreach(library gtest gtest_main)
    target_compile_definitions(${library} PUBLIC GTEST_HAS_STREAM_REDIRECTION=0)
    set_target_properties(${library} PROPERTIES CXX_COMPILER_LAUNCHER "")
  endforeach()
  set(BUILD_TESTING ON)
  set(END_TO_END_TESTS_HERE OFF)
  add_subdirectory(tests/support)
  add_subdirectory(console/tests)
  set(BUILD_TESTING OFF)
  add_subdirectory(tests/web)
endif()
include(${PROJECT_SOURCE_DIR}/bench/page.cmake)
