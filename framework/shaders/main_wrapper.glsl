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
    // The low-pass of this pixel was made in a pass of its own.
    if( Inertia > 0.0 )
    {
        vec2 Dm = fxDisplacement();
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
