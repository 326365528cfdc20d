# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex exist), against the Qt and OpenSSL prefixes
# that scripts/windows.sh unpacks or makes in build-windows/prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVR8_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVR8_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVR8_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVR8_MINGW_TRIPLE}-windres)
# fstat() and off_t of 64 bits: without it a file's size past 2 GiB is cut.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")

if(NOT KELVR8_WINDOWS_PREFIX)
  set(KELVR8_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-windows/prefix)
endif()
get_filename_component(KELVR8_WINDOWS_PREFIX ${KELVR8_WINDOWS_PREFIX} ABSOLUTE)
set(KELVR8_WINDOWS_PREFIX ${KELVR8_WINDOWS_PREFIX} CACHE PATH "Qt and OpenSSL prefixes for Windows")

set(CMAKE_FIND_ROOT_PATH /usr/${KELVR8_MINGW_TRIPLE} ${KELVR8_WINDOWS_PREFIX}/qt6
                         ${KELVR8_WINDOWS_PREFIX}/ossl-prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Qt's tools (moc, rcc, lrelease) are the host's: Debian's qt6-base-dev-tools
# and qt6-l10n-tools of the same 6.4.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(OPENSSL_ROOT_DIR ${KELVR8_WINDOWS_PREFIX}/ossl-prefix)
set(CMAKE_PREFIX_PATH ${KELVR8_WINDOWS_PREFIX}/qt6 ${KELVR8_WINDOWS_PREFIX}/ossl-prefix)

# Tests run from the build tree through Wine; scripts/windows.sh makes the
# prefix and says where the DLLs are (WINEPATH).
find_program(KELVR8_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KELVR8_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVR8_WINE})
endif()
