#version 410 core
// Vertex shader of the debris render pass: instance t is the quad of 16 x 16
// output tile (t mod tilesX, t div tilesX), four vertices as a strip, clipped
// to the viewport. A tile whose bins list no piece collapses to a point and
// draws nothing (with cullEmpty 0 every tile draws; one instance with a tile
// as big as the viewport is the whole viewport).
uniform sampler2D binTex;
uniform vec2 vpSize;    // viewport size in pixels
uniform float tilePx;   // tile size in pixels
uniform int tilesX;
uniform float cullEmpty;

void main()
{
    ivec2 t = ivec2( gl_InstanceID % tilesX, gl_InstanceID / tilesX );
    vec2 corner = vec2( float( gl_VertexID & 1 ), float( gl_VertexID >> 1 ) );
    vec2 px = min( ( vec2( t ) + corner ) * tilePx, vpSize );
    if( cullEmpty > 0.5 && texelFetch( binTex, t, 0 ) == vec4( 0.0 ) ) px = vec2( 0.0 );
    gl_Position = vec4( px / vpSize * 2.0 - 1.0, 0.0, 1.0 );
}
