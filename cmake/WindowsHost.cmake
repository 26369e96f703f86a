# The Windows build of the headless host (fxhost.exe) and the platform layer's
# own test program, both run under Wine by scripts/test.d/windows.
file(GLOB FXHOST_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fxhost/core/*.cpp)
list(FILTER FXHOST_CORE_SOURCES EXCLUDE REGEX "/(GLContextEgl|Subprocess|Bench)\\.cpp$")
file(GLOB FXHOST_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/fxhost/win32/*.cpp)
list(FILTER FXHOST_WIN32_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(fxhost_core STATIC ${FXHOST_CORE_SOURCES} ${FXHOST_WIN32_SOURCES}
  ${FXHOST_LABEL_FONT_CPP})
target_include_directories(fxhost_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tools/fxhost
  ${FX_STB_COPY})
target_compile_options(fxhost_core PUBLIC
  -include ${CMAKE_SOURCE_DIR}/tools/fxhost/win32/PosixCompat.h)
# Output paths are UTF-8, as every path inside the host.
target_compile_definitions(fxhost_core PUBLIC STBIW_WINDOWS_UTF8
  FXHOST_DEFAULT_MODULE="Veyra_HeatSweep.dll" FXHOST_PASSTHROUGH_MODULE="Veyra_PassThrough.dll")
target_link_libraries(fxhost_core PUBLIC GLEW::GLEW OpenGL::OpenGL Threads::Threads)
add_executable(fxhost tools/fxhost/win32/main.cpp)
target_link_libraries(fxhost PRIVATE fxhost_core shell32)
target_link_options(fxhost PRIVATE -static -mconsole)

add_executable(platform_win32_test tests/windows/platform_win32_test.cpp)
target_link_libraries(platform_win32_test PRIVATE fx_platform)
target_link_options(platform_win32_test PRIVATE -static)
