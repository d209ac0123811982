# libFuzzer targets (fuzz/*_fuzz.cpp), only with clang: -DBACKPLOT_FUZZ=ON.
# Configure together with -DBACKPLOT_SANITIZE=ON so the fuzzers also stop at
# every memory error and undefined behaviour; tools/ci/30-fuzz.sh does.
option(BACKPLOT_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(BACKPLOT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "BACKPLOT_FUZZ needs clang (libFuzzer); the fuzz targets are not built")
  else()
    # Coverage feedback from the program itself, not only from the harness.
    target_compile_options(backplot_core PRIVATE -fsanitize=fuzzer-no-link)
    target_compile_options(backplot_memory PRIVATE -fsanitize=fuzzer-no-link)
    foreach(target reader_fuzz run_fuzz)
      add_executable(${target} fuzz/${target}.cpp)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${target} PRIVATE backplot_memory)
    endforeach()
  endif()
endif()
