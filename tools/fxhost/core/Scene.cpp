#include "core/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fxhost
{
namespace
{
constexpr float kPi = 3.14159265358979f;

struct Vec2
{
    float x, y;
};

struct Rgb
{
    float r, g, b;
};

// One limb, the torso or the head: a segment with a radius.
struct Capsule
{
    Vec2 a, b;
    float radius;
    Rgb colour;
};

// A walker going back and forth between two x positions (fractions of the
// width), turning round at each end.
struct Walker
{
    float fromX, toX;   // ping-pong ends
    float walkSeconds;  // one crossing
    float turnSeconds;  // turning round at an end
    float startSeconds; // offset into the cycle at time 0
    float baseline;     // feet, fraction of the height from the bottom
    float size;         // figure height, fraction of the picture height
    Rgb shirt, trousers, skin;
};

// Three figures: a large one crossing the whole picture, one pacing in front
// of it (they cross twice per loop) and a smaller one further back. Each
// walker's cycle divides the scene period, so the choreography loops.
const Walker kWalkers[] = {
    {0.06f,
     0.66f,
     5.4f,
     0.6f,
     3.0f,
     0.30f,
     0.34f,
     {0.62f, 0.70f, 0.52f},
     {0.30f, 0.30f, 0.34f},
     {0.86f, 0.70f, 0.60f}},
    {-0.16f,
     1.16f,
     5.4f,
     0.6f,
     0.0f,
     0.08f,
     0.52f,
     {0.86f, 0.56f, 0.40f},
     {0.34f, 0.32f, 0.42f},
     {0.92f, 0.76f, 0.64f}},
    {0.86f,
     0.28f,
     2.4f,
     0.6f,
     0.0f,
     0.12f,
     0.47f,
     {0.50f, 0.66f, 0.88f},
     {0.36f, 0.36f, 0.32f},
     {0.80f, 0.64f, 0.54f}},
};

struct Pose
{
    float x;      // feet centre, fraction of width
    float facing; // 0 = profile walking right, pi = profile walking left
    float stride; // 0..1, how much the legs swing (0 while turning)
    float phase;  // gait phase in radians
};

Pose PoseAt(const Walker& w, double time)
{
    const double cycle = 2.0 * (w.walkSeconds + w.turnSeconds);
    double t = std::fmod(time + w.startSeconds, cycle);
    if (t < 0) t += cycle;
    const float dir = w.toX > w.fromX ? 0.0f : kPi;
    Pose p{};
    // Gait: about 0.9 strides per second while walking; it pauses while
    // turning, so the phase counts walking time only.
    auto walked = [&](double s) { return static_cast<float>(2.0 * kPi * 0.9 * s); };
    const float legs = static_cast<float>(w.walkSeconds);
    if (t < w.walkSeconds)
    {
        float u = static_cast<float>(t) / legs;
        p = {w.fromX + (w.toX - w.fromX) * u, dir, 1.0f, walked(t)};
    }
    else if (t < w.walkSeconds + w.turnSeconds)
    {
        float u = static_cast<float>(t - w.walkSeconds) / w.turnSeconds;
        p = {w.toX, dir + kPi * u, 0.0f, walked(w.walkSeconds)};
    }
    else if (t < 2.0 * w.walkSeconds + w.turnSeconds)
    {
        float u = static_cast<float>(t - w.walkSeconds - w.turnSeconds) / legs;
        p = {w.toX + (w.fromX - w.toX) * u, dir + kPi, 1.0f, walked(t - w.turnSeconds)};
    }
    else
    {
        float u = static_cast<float>(t - 2.0 * w.walkSeconds - w.turnSeconds) / w.turnSeconds;
        p = {w.fromX, dir + kPi + kPi * u, 0.0f, walked(2.0 * w.walkSeconds)};
    }
    // Ease the stride in and out around the turns.
    if (p.stride > 0)
    {
        double into = std::fmod(t, w.walkSeconds + w.turnSeconds);
        double left = w.walkSeconds - into;
        p.stride = static_cast<float>(std::clamp(std::min(into, left) / 0.35, 0.3, 1.0));
    }
    return p;
}

Rgb Shade(Rgb c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

constexpr int kMaxParts = 13;

// The capsules of one figure in picture pixels (y up), in drawing order: far
// leg, far arm, near leg, torso, near arm, head.
int BuildFigure(const Walker& w, const Pose& pose, int width, int height, Capsule* out)
{
    const float h = w.size * static_cast<float>(height);
    const float fx = pose.x * static_cast<float>(width);
    const float bob = 0.008f * h * std::fabs(std::sin(pose.phase)) * pose.stride;
    const float fy = w.baseline * static_cast<float>(height) + bob;
    // Profile -> frontal as the figure turns round.
    const float side = std::cos(pose.facing);             // +1 right, -1 left
    const float front = std::fabs(std::sin(pose.facing)); // 1 when facing us
    auto at = [&](float x, float y) { return Vec2{fx + x * h, fy + y * h}; };
    auto limb = [&](Vec2 from, float length, float angle)
    {
        return Vec2{from.x + length * h * std::sin(angle) * side,
                    from.y - length * h * std::cos(angle)};
    };
    const float swing = 0.42f * pose.stride * std::sin(pose.phase);

    Capsule legs[2][3], arms[2][2];
    for (int i = 0; i < 2; ++i)
    {
        const float s = i == 0 ? -1.0f : 1.0f; // i = 0 is the far side
        const float k = i == 0 ? 0.78f : 1.0f; // far limbs darker
        // Leg: hip -> knee -> foot, the knee bending on the back swing. The
        // swing shows in profile; facing us, the legs stand apart instead.
        const float thigh = s * swing;
        const float bend = 0.5f * std::max(0.0f, -std::sin(pose.phase + s * 1.2f)) * pose.stride;
        Vec2 hip = at(s * 0.045f * front, 0.50f);
        Vec2 knee = limb(hip, 0.26f, thigh);
        Vec2 foot = limb(knee, 0.25f, thigh - bend);
        legs[i][0] = {hip, knee, 0.048f * h, Shade(w.trousers, k)};
        legs[i][1] = {knee, foot, 0.040f * h, Shade(w.trousers, k * 0.9f)};
        legs[i][2] = {
            foot, {foot.x + 0.07f * h * side, foot.y}, 0.022f * h, Shade(w.trousers, k * 0.7f)};
        // Arm: shoulder -> elbow -> hand, swinging against the leg.
        const float upper = -0.6f * thigh;
        Vec2 shoulder = at(s * 0.10f * front, 0.79f);
        Vec2 elbow = limb(shoulder, 0.17f, upper);
        Vec2 hand = limb(elbow, 0.16f, upper + 0.35f * pose.stride);
        arms[i][0] = {shoulder, elbow, 0.032f * h, Shade(w.shirt, k)};
        arms[i][1] = {elbow, hand, 0.027f * h, Shade(w.skin, k * 0.95f)};
    }
    int n = 0;
    for (const Capsule& c : legs[0])
        out[n++] = c;
    for (const Capsule& c : arms[0])
        out[n++] = c;
    for (const Capsule& c : legs[1])
        out[n++] = c;
    // Torso: two overlapping capsules that part as the figure turns towards
    // us, so it is wider from the front than from the side.
    const float half = 0.035f * front;
    out[n++] = {at(-half, 0.53f), at(-half, 0.78f), 0.075f * h, w.shirt};
    out[n++] = {at(half, 0.53f), at(half, 0.78f), 0.075f * h, Shade(w.shirt, 0.93f)};
    for (const Capsule& c : arms[1])
        out[n++] = c;
    // Head, a little ahead of the body in profile.
    Vec2 head = at(0.015f * side, 0.915f);
    out[n++] = {{head.x, head.y - 0.01f * h}, {head.x, head.y + 0.01f * h}, 0.062f * h, w.skin};
    return n;
}

// Signed distance from p to a capsule, in pixels.
float CapsuleDistance(float px, float py, const Capsule& c)
{
    float bax = c.b.x - c.a.x, bay = c.b.y - c.a.y;
    float pax = px - c.a.x, pay = py - c.a.y;
    float len2 = bax * bax + bay * bay;
    float t = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0f, 1.0f) : 0.0f;
    float dx = pax - bax * t, dy = pay - bay * t;
    return std::sqrt(dx * dx + dy * dy) - c.radius;
}

float Hash(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

float ValueNoise(float x, float y)
{
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Scene::Scene(int w, int h, SceneAlpha a) : width(std::max(1, w)), height(std::max(1, h)), alpha(a)
{
    // The room: a dim wall with panel seams and a darker floor, plus two
    // octaves of value noise. Every value stays well below luma 0.08.
    background.resize(static_cast<size_t>(width) * height * 3);
    const float horizon = 0.36f;
    const float cell = static_cast<float>(height) / 18.0f;
    for (int y = 0; y < height; ++y)
    {
        float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x)
        {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            float n = 0.65f * ValueNoise(x / cell, y / cell) +
                      0.35f * ValueNoise(x / (cell * 0.27f) + 17.0f, y / (cell * 0.27f));
            float r, g, b;
            if (v > horizon)
            {
                float k = (v - horizon) / (1 - horizon);
                r = 0.030f + 0.020f * k;
                g = 0.034f + 0.022f * k;
                b = 0.046f + 0.026f * k;
                float seam = std::fabs(std::fmod(u * 7.0f, 1.0f) - 0.5f);
                if (seam > 0.49f) r = g = b = 0.022f;
            }
            else
            {
                float k = v / horizon;
                r = 0.020f + 0.014f * k;
                g = 0.019f + 0.012f * k;
                b = 0.018f + 0.010f * k;
            }
            float vignette = 1.0f - 0.35f * ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            float tex = 0.82f + 0.36f * n;
            size_t i = (static_cast<size_t>(y) * width + x) * 3;
            background[i] = r * tex * vignette;
            background[i + 1] = g * tex * vignette;
            background[i + 2] = b * tex * vignette;
        }
    }
}

void Scene::Draw(double time, uint8_t* rgba) const
{
    const size_t count = static_cast<size_t>(width) * height;
    if (alpha == SceneAlpha::Opaque)
        for (size_t i = 0; i < count; ++i)
        {
            rgba[i * 4] = ToByte(background[i * 3]);
            rgba[i * 4 + 1] = ToByte(background[i * 3 + 1]);
            rgba[i * 4 + 2] = ToByte(background[i * 3 + 2]);
            rgba[i * 4 + 3] = 255;
        }
    else
        std::fill(rgba, rgba + count * 4, uint8_t{0});

    // Far figures first (higher baseline = further back).
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3,
              [](int a, int b) { return kWalkers[a].baseline > kWalkers[b].baseline; });
    for (int wi : order)
    {
        const Walker& w = kWalkers[wi];
        Capsule ordered[kMaxParts];
        const int m = BuildFigure(w, PoseAt(w, time), width, height, ordered);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int i = 0; i < m; ++i)
        {
            const Capsule& c = ordered[i];
            x0 = std::min({x0, c.a.x - c.radius, c.b.x - c.radius});
            x1 = std::max({x1, c.a.x + c.radius, c.b.x + c.radius});
            y0 = std::min({y0, c.a.y - c.radius, c.b.y - c.radius});
            y1 = std::max({y1, c.a.y + c.radius, c.b.y + c.radius});
        }
        int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        int ix1 = std::min(width - 1, static_cast<int>(std::ceil(x1)) + 1);
        int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        int iy1 = std::min(height - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = iy0; y <= iy1; ++y)
        {
            float py = static_cast<float>(y) + 0.5f;
            // A little light from above: figures are brighter at the top.
            float light =
                0.86f + 0.22f * std::clamp((py - y0) / std::max(1.0f, y1 - y0), 0.0f, 1.0f);
            for (int x = ix0; x <= ix1; ++x)
            {
                float px = static_cast<float>(x) + 0.5f;
                // Paint the parts in order, each antialiased over one pixel.
                float cr = 0, cg = 0, cb = 0, cover = 0;
                for (int i = 0; i < m; ++i)
                {
                    float d = CapsuleDistance(px, py, ordered[i]);
                    float c = std::clamp(0.5f - d, 0.0f, 1.0f);
                    if (c <= 0) continue;
                    const Rgb& col = ordered[i].colour;
                    cr = col.r * light * c + cr * (1 - c);
                    cg = col.g * light * c + cg * (1 - c);
                    cb = col.b * light * c + cb * (1 - c);
                    cover = c + cover * (1 - c);
                }
                if (cover <= 0) continue;
                uint8_t* o = rgba + (static_cast<size_t>(y) * width + x) * 4;
                float keep = 1 - cover;
                o[0] = ToByte(cr + o[0] / 255.0f * keep);
                o[1] = ToByte(cg + o[1] / 255.0f * keep);
                o[2] = ToByte(cb + o[2] / 255.0f * keep);
                o[3] = ToByte(cover + o[3] / 255.0f * keep);
            }
        }
    }
}
} // namespace fxhost
