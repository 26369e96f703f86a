#pragma once
// The built-in synthetic scene: a dim, lightly textured room with three
// figures (head, body, arms, legs) walking, turning and crossing. Drawn on the
// CPU, deterministic: the picture is a function of (width, height, time) only.
//
// Figures are clearly brighter than the background (a luma key at the usual
// 0.12 separates them), and the alpha channel can carry their matte:
// - Opaque: the whole room at alpha 1 (what "Full Frame" works on);
// - Matte:  the figures cut out over transparent black, alpha = their
//   coverage (what an alpha-keyed "Person" source looks like).
// Pixels are premultiplied RGBA8, rows bottom-up as OpenGL expects.
#include <cstdint>
#include <vector>

namespace fxhost
{
enum class SceneAlpha
{
    Opaque,
    Matte,
};

class Scene
{
  public:
    Scene(int width, int height, SceneAlpha alpha = SceneAlpha::Opaque);

    int Width() const { return width; }
    int Height() const { return height; }

    // Draws the scene at `time` seconds into `rgba` (width * height * 4 bytes).
    void Draw(double time, uint8_t* rgba) const;

    // Length of one loop of the choreography; Draw(t) == Draw(t + Period()).
    static double Period() { return 12.0; }

  private:
    int width, height;
    SceneAlpha alpha;
    std::vector<float> background; // straight RGB, rows bottom-up
};
} // namespace fxhost
