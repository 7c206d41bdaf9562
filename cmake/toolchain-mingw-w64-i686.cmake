# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686-posix).
set(P1_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# No emulator: the 32-bit build is compiled, linked and checked for its imports here
# (scripts/test-windows.sh); Debian's wine runs 32-bit programs only with wine32,
# which needs a kernel that runs 32-bit Linux programs.
