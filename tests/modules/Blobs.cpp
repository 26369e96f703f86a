// A test module on BlobFX that writes the blob uniforms into pixels instead
// of drawing, so that GPU tests can read the tracks back through the entry
// point. Pixel (i, row) holds track i, two values per pixel, each spread over
// two bytes (high, low) of 0..1:
//   row 0: box x0, y0    row 1: box x1, y1
//   row 2: alpha, id / 1000    row 3: area, age / 100
// Pixel (16, 0) holds blobCount / 255 in red; pixel (17, 0) the viewport the
// AfterAnalysis hook found (x, y, width, height as bytes).
#include "ffgl/FFGLPluginInfo.h"
#include "framework/blob/BlobFX.h"

namespace
{
const char* const kSource = R"(
// Mentions inertia, so the framework does not displace the coordinate.
uniform vec4 blobBox[16];
uniform vec4 blobInfo[16];
uniform int blobCount;
uniform vec4 probeViewport;

vec2 blobsEnc( float v )
{
    v = clamp( v, 0.0, 1.0 ) * 255.0;
    float h = min( floor( v ), 255.0 );
    return vec2( h / 255.0, v - h );
}

void main()
{
    ivec2 q = ivec2( gl_FragCoord.xy );
    fragColor = vec4( 0.0 );
    if( q.x == 16 && q.y == 0 )
        fragColor = vec4( float( blobCount ) / 255.0, 0.0, 0.0, 1.0 );
    else if( q.x == 17 && q.y == 0 )
        fragColor = probeViewport / 255.0;
    else if( q.x < 16 && q.y < 4 )
    {
        vec4 b = blobBox[q.x];
        vec4 n = blobInfo[q.x];
        vec2 v = q.y == 0 ? b.xy : q.y == 1 ? b.zw : q.y == 2 ? vec2( n.x, n.y / 1000.0 ) : vec2( n.z, n.w / 100.0 );
        fragColor = vec4( blobsEnc( v.x ), blobsEnc( v.y ) );
    }
}
)";

class BlobsProbe : public fx::BlobFX
{
  public:
    BlobsProbe()
    {
        using namespace ffglqs;
        AddParam(ParamOption::Create("Blob_Source", {"Motion", "Bright", "Person"}, 2));
        AddParam(ParamRange::Create("Threshold", 0.5f, 0.02f, 0.98f));
        AddParam(ParamRange::Create("Max_Blobs", 8.0f, 1.0f, 16.0f));
        AddParam(ParamRange::Create("Blob_Smooth", 0.6f, 0.0f, 1.0f));
        SetupEffect(kSource, 0, 0, 0);
    }

  protected:
    void AfterAnalysis() override
    {
        glGetIntegerv(GL_VIEWPORT, seenViewport);
        fx::BlobFX::AfterAnalysis();
    }
    void SetEffectUniforms(const ffglex::FFGLShader& program) override
    {
        fx::BlobFX::SetEffectUniforms(program);
        program.Set("probeViewport", static_cast<float>(seenViewport[0]),
                    static_cast<float>(seenViewport[1]), static_cast<float>(seenViewport[2]),
                    static_cast<float>(seenViewport[3]));
    }

  private:
    GLint seenViewport[4] = {-1, -1, -1, -1};
};

const CFFGLPluginInfo gInfo(PluginFactory<BlobsProbe>, "ZQ7T", "Veyra Blobs", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
