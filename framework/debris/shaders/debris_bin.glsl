// Debris bins: one texel per 16 x 16 pixels of the output, holding which of
// the 96 pieces can change a pixel of that tile (24 bits per channel: pieces
// 0-23 in r, 24-47 in g, ...). A piece is listed when its reach disc touches
// the tile (widened by half a pixel) or, for tiles reaching below the 8 %
// line, when it casts a floor shadow. The render pass visits only listed
// pieces, in index order, so its pixels are the same as visiting all 96.
out vec4 fragColor;
uniform vec2 outSize;    // output viewport size in pixels
uniform float allPieces; // 1: list every piece in every tile (no culling)
const float kTile = 16.0;

void main()
{
    vec2 t = floor( gl_FragCoord.xy );
    vec2 px0 = t * kTile + 0.5;
    vec2 px1 = min( t * kTile + ( kTile - 1.0 ), outSize - 1.0 ) + 0.5;
    vec2 slack = 0.5 / outSize;
    vec2 uv0 = px0 / outSize - slack;
    vec2 uv1 = px1 / outSize + slack;
    vec2 P0 = vec2( uv0.x * aspect, uv0.y );
    vec2 P1 = vec2( uv1.x * aspect, uv1.y );
    bool bottom = uv0.y < 0.08;
    vec4 bits = vec4( 0.0 );
    for( int i = 0; i < 96; ++i )
    {
        Piece p = piece( i );
        bool use = false;
        if( p.S1.x > 0.0 )
        {
            vec2 d = max( max( P0 - p.cp, p.cp - P1 ), 0.0 );
            use = !( dot( d, d ) > p.ext * p.ext * 1.0001 + 1e-8 ); // NaN counts as near
        }
        if( bottom && castsShadow( p ) ) use = true;
        if( allPieces > 0.5 ) use = true;
        if( use ) bits[i / 24] += exp2( float( i % 24 ) );
    }
    fragColor = bits;
}
