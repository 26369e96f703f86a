# When cross-compiling, the resource embedder must run on the build machine:
# compile it there with the build machine's C++ compiler.
find_program(FX_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(FX_EMBED "${CMAKE_BINARY_DIR}/host/fx_embed")
add_custom_command(OUTPUT ${FX_EMBED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${FX_HOST_CXX} -std=c++17 -O2 -o ${FX_EMBED} ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp
  COMMENT "Building the resource embedder for the build machine")
