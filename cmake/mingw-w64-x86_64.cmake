# Windows x86_64 with Debian's mingw-w64 (its posix thread model: std::thread and the C++
# runtime's threads on winpthreads). KORAX_WINDOWS_PREFIX names the folder that
# scripts/windows-toolchain built the libraries into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORAX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORAX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORAX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KORAX_MINGW}-windres)

if(NOT KORAX_WINDOWS_PREFIX AND DEFINED ENV{KORAX_WINDOWS_PREFIX})
    set(KORAX_WINDOWS_PREFIX $ENV{KORAX_WINDOWS_PREFIX})
endif()
if(NOT KORAX_WINDOWS_PREFIX)
    message(FATAL_ERROR "KORAX_WINDOWS_PREFIX: the folder of the Windows libraries (scripts/windows-toolchain)")
endif()
# Passed on to the try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORAX_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${KORAX_WINDOWS_PREFIX} /usr/${KORAX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# moc, rcc and uic of the machine's own Qt, which is of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads the Windows libraries' files only.
set(ENV{PKG_CONFIG_LIBDIR} ${KORAX_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tests run under wine, which finds the libraries' DLLs through WINEPATH.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
