# Cross-builds for 64-bit Windows with Debian's MinGW-w64, the variant with
# posix threads (std::thread and std::mutex need it). Used by
# scripts/windows, which also builds the libraries into QUORALT_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORALT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORALT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORALT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORALT_MINGW}-windres)
set(CMAKE_AR ${QUORALT_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORALT_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and the folder the
# libraries were built into, never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORALT_MINGW} ${QUORALT_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORALT_WINDOWS_PREFIX)

# printf and its kin format numbers as on Linux (MinGW's own, C99 and
# correctly rounded, in place of the old msvcrt's).
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# The unit tests run under Wine, for ctest and for gtest_discover_tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# One .exe that runs alone: the C and C++ runtimes and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config reads the .pc files of the Windows libraries alone.
if(QUORALT_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${QUORALT_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
