#pragma once
// The two lamps of the sample arena: a warm one over the -x half and a cool one over the
// +x half, overlapping over the middle band. The level's scene lights and kitview's
// lighting are both made from this table, so a model looks in kitview as it does there.
#include <array>
#include <cstdint>

namespace testdata {

struct SampleLamp {
    const char* name;
    float minX, maxX;  // the light's box along x (y from -10 to 20, z from -30 to 30)
    std::array<uint8_t, 4> ambient, direct;
    std::array<float, 3> direction;  // where the directional light shines
};

inline constexpr std::array<SampleLamp, 2> kSampleLamps = {{
    {"warm", -30.0f, 6.0f, {80, 60, 40, 255}, {255, 200, 130, 255}, {0.45f, -0.8f, 0.4f}},
    {"cold", -6.0f, 30.0f, {40, 55, 85, 255}, {140, 180, 255, 255}, {-0.45f, -0.8f, -0.4f}},
}};

}  // namespace testdata
