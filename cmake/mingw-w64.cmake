# Cross-compiling the Windows module and host with Debian's mingw-w64, posix
# threads variant (the win32 variant has no std::mutex):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DFX_GLEW_SOURCE_DIR=build-deps/glew
# scripts/setup-windows installs the compiler and fetches GLEW's source.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${FX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${FX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${FX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${FX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static: no libstdc++, libgcc or libwinpthread DLL beside the module.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
