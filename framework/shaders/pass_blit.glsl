#version 410 core
// Blit: the scaled output, upsampled by the target's linear filtering.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;

void main()
{
    fragColor = texture( src, uv );
}
