#version 410 core
// Piece atlas: 12 x 8 tiles of 32 x 32 texels, tile (i mod 12, i div 12) for
// piece i. A tile keeps its picture, except in the frame its piece was born:
// then it captures the square of the effect output, 2 x size picture heights
// wide, centred on the spawn point.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex; // the state just written
uniform sampler2D s2Tex;
uniform float aspect;

void main()
{
    vec2 t = floor( uv * vec2( 12.0, 8.0 ) );
    int i = int( t.y ) * 12 + int( t.x );
    vec4 S2 = texelFetch( s2Tex, ivec2( i, 0 ), 0 );
    if( S2.z < 0.5 )
    {
        // Same size as this target: the texel itself, as a filtered read at its centre gives.
        fragColor = texelFetch( prevAtlas, ivec2( gl_FragCoord.xy ), 0 );
        return;
    }
    vec2 loc = fract( uv * vec2( 12.0, 8.0 ) ) * 2.0 - 1.0;
    vec2 c = texelFetch( s0Tex, ivec2( i, 0 ), 0 ).xy;
    fragColor = texture( fxTex, c + loc * S2.x * vec2( 1.0 / aspect, 1.0 ) );
}
