# fx_bytes_source(OUT SYMBOL FILE): writes OUT, a C++ source defining
# fxhost::SYMBOL (the bytes of FILE) and fxhost::SYMBOL_size, at configure
# time; an edit of FILE configures again. Used for what fxhost embeds (its
# label font), apart from the module's own resources.
function(fx_bytes_source out symbol file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT "${out}" CONTENT
"// Generated from @file@ by cmake/EmbedBytes.cmake. Do not edit.
#include <cstddef>
namespace fxhost
{
extern const unsigned char @symbol@[];
extern const size_t @symbol@_size;
const unsigned char @symbol@[] = {@bytes@};
const size_t @symbol@_size = @size@;
} // namespace fxhost
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endfunction()
