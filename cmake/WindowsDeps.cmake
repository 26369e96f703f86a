# Dependencies of the Windows build, in place of the system packages the Linux
# build finds: GLEW compiled from its source (GLEW_STATIC), OpenGL from
# opengl32, and the stb headers copied out of the build machine's include
# folder (the cross compiler must not see the rest of /usr/include).
set(FX_GLEW_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build-deps/glew" CACHE PATH
  "GLEW source: src/glew.c and include/GL (scripts/setup-windows fetches it)")
if(NOT EXISTS "${FX_GLEW_SOURCE_DIR}/src/glew.c")
  message(FATAL_ERROR "No GLEW source in ${FX_GLEW_SOURCE_DIR}: run scripts/setup-windows")
endif()
add_library(fx_glew_static STATIC "${FX_GLEW_SOURCE_DIR}/src/glew.c")
target_include_directories(fx_glew_static SYSTEM PUBLIC "${FX_GLEW_SOURCE_DIR}/include")
target_compile_definitions(fx_glew_static PUBLIC GLEW_STATIC GLEW_NO_GLU)
target_compile_options(fx_glew_static PRIVATE -w)
target_link_libraries(fx_glew_static PUBLIC opengl32)
add_library(GLEW::GLEW ALIAS fx_glew_static)

add_library(fx_opengl INTERFACE)
target_link_libraries(fx_opengl INTERFACE opengl32 gdi32)
add_library(OpenGL::OpenGL ALIAS fx_opengl)
add_library(OpenGL::GL ALIAS fx_opengl)

set(FX_STB_HOST_DIR "/usr/include/stb" CACHE PATH "Where the stb headers are on the build machine")
set(FX_STB_COPY "${CMAKE_BINARY_DIR}/stb-include")
foreach(h stb_image.h stb_image_write.h stb_truetype.h)
  if(NOT EXISTS "${FX_STB_HOST_DIR}/${h}")
    message(FATAL_ERROR "${FX_STB_HOST_DIR}/${h} is missing: install libstb-dev")
  endif()
  configure_file("${FX_STB_HOST_DIR}/${h}" "${FX_STB_COPY}/stb/${h}" COPYONLY)
endforeach()
set(STB_INCLUDE_DIR "${FX_STB_COPY}/stb")
