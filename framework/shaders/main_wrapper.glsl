// VeyraFX main: runs the effect (fxMainVeyra) between the framework's generic
// steps, each compiled in only when its switch is 1.
void main()
{
    // Screen positions come from the quad itself, not from i_uv / maxUV, so
    // they do not depend on the input texture's hardware size.
    vec2 uv0 = i_screenUV;
    fxScreenUV = uv0;
    fxUV = i_uv;
    fxUV0 = i_uv;

#if FX_GENERIC_INERTIA
    // Let the look ride the body: displace the effect's coordinate by the
    // low-passed spring displacement, at most 0.02 uv, faded in above 0.0015.
    if( Inertia > 0.0 )
    {
        vec2 Dm;
#if FX_INERTIA_READ == 1
        Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
#else
#if FX_INERTIA_READ == 0
        if( fxInertiaPre > 0.5 )
            Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
        else
#endif
        {
            // Nine golden-angle taps; the centre counts twice.
            float aspYX = resolution.y / resolution.x;
            vec2 sum = inertiaD( uv0 ) * 2.0;
            for( int k = 1; k < 9; ++k )
            {
                float a = 2.39996 * float( k );
                float r = 0.04 * sqrt( float( k ) / 8.0 );
                sum += inertiaD( uv0 + vec2( cos( a ) * r * aspYX, sin( a ) * r ) );
            }
            Dm = sum / 10.0;
        }
#endif
        float len = length( Dm );
        if( len > 0.02 ) Dm *= 0.02 / len;
        Dm *= smoothstep( 0.0015, 0.005, len );
        fxUV = i_uv - Dm * Inertia * maxUV;
    }
#endif

    fxMainVeyra();

#if FX_MAKE_3D
    if( Studio_3D > 0.001 )
        fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif

#if FX_MOTION_REVEAL
    // Show the effect only where the picture moved recently.
    if( Motion_Mode > 0.5 && Motion > 0.001 )
    {
        float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
        fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
    }
#endif

#if FX_BRAND
    fragColor = brandScreen( fragColor, uv0 );
#endif
}
