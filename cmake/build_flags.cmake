# p1_build_flags: the warnings (and, with P1_SANITIZE, the sanitizers) of every
# target of this project. Targets link it; nothing is set globally, so third-party
# code built in the same tree (GoogleTest on Windows) keeps its own flags.
add_library(p1_build_flags INTERFACE)
target_compile_options(p1_build_flags INTERFACE -Wall -Wextra)
if(P1_SANITIZE)
  target_compile_options(p1_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(p1_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(P1_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "P1_FUZZ needs clang as the C++ compiler (configure with CXX=clang++).")
  endif()
  # Coverage feedback for the fuzzer in every target; the fuzz targets link libFuzzer.
  target_compile_options(p1_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
# P1_REPRODUCIBLE (scripts/package.sh): the same sources give the same bytes in any
# folder. Paths under the source folder are compiled in relative to it, and a Windows
# executable's header carries no time stamp of its own (the linker takes
# SOURCE_DATE_EPOCH when it is set).
option(P1_REPRODUCIBLE "Build the same bytes from the same sources in any folder" OFF)
if(P1_REPRODUCIBLE)
  target_compile_options(p1_build_flags INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
  if(WIN32)
    target_link_options(p1_build_flags INTERFACE -Wl,--no-insert-timestamp)
  endif()
endif()
