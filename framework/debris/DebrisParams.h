#pragma once
// The parameters the debris layer reads each frame, from one table with the
// value used when the effect has not registered a parameter.
namespace ffglqs
{
class Plugin;
}

namespace fx
{
struct DebrisParams
{
    float material = 0.0f; // Material (option index); 0 "None" switches debris off
    float amount = 0.0f;   // Debris: spawn rate; above 0.001 switches debris on
    float collide = 1.0f;  // Collide: multiplies the preset's collision strength
    float ground = 1.0f;   // Ground: the floor is on above 0.5
    float inertia = 1.0f;  // Inertia: scales the velocity pieces take from the body
};

DebrisParams ReadDebrisParams(const ffglqs::Plugin& plugin);
} // namespace fx
