# What both Windows toolchain files share: Debian's mingw-w64 -posix compilers for the
# target P1_MINGW_TRIPLET (set by the including file). The -posix compilers have
# std::thread and std::mutex; the plain names may point to the win32-thread ones,
# which do not.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${P1_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${P1_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${P1_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${P1_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under wine (see scripts/test-windows.sh for its set-up): the x86 ones under
# 32-bit wine, which the same wine command starts.
find_program(P1_WINE NAMES wine)
if(P1_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${P1_WINE})
endif()
