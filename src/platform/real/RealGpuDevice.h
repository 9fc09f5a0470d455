#pragma once
// What the GPU stand-in's files share: the device record (its objects, programs and the GL
// state last sent), the uniforms the programs take and the texture unit of cube textures.
#include <cstdint>
#include <map>
#include <unordered_map>

#include "platform/real/RealGpuFunctions.h"

namespace platform {

enum EUniform {
    U_WORLD, U_VIEW, U_PROJECTION, U_SCREEN, U_SCREEN_SIZE, U_FLIP_Y, U_HAS_COLOUR, U_LIGHTING, U_VERTEX_ALPHA,
    U_AMBIENT, U_MATERIAL, U_MATERIAL_AMBIENT, U_MATERIAL_DIFFUSE, U_LIGHT_COUNT, U_LIGHT_DIRECTION, U_LIGHT_COLOUR,
    U_TEXTURE_TRANSFORM, U_TEXTURE_MATRIX, U_TEXTURED, U_TEXTURE, U_ALPHA_FUNC, U_ALPHA_REF, U_FOG, U_FOG_TYPE,
    U_FOG_COLOUR, U_FOG_START, U_FOG_END, U_FOG_DENSITY, U_SKINNED, U_BONES, U_CUBE, U_CUBE_TEXTURE, U_COUNT
};
// The names of the uniforms in the programs, by EUniform.
extern const char* const kUniformNames[U_COUNT];

// Texture units: 2D textures on the first, cube textures on the second (a unit's samplers
// must agree in type).
inline constexpr GLint kCubeUnit = 1;

// One sampler object per filter, addressing and border colour.
inline uint64_t SamplerKey(const GpuState& state) {
    uint32_t border = state.addressU == GpuAddress::Border || state.addressV == GpuAddress::Border
                          ? uint32_t(state.borderColour.r) | uint32_t(state.borderColour.g) << 8 |
                                uint32_t(state.borderColour.b) << 16 | uint32_t(state.borderColour.a) << 24
                          : 0;
    return uint64_t(state.filter) | uint64_t(state.addressU) << 4 | uint64_t(state.addressV) << 8 |
           uint64_t(border) << 16;
}

// Objects, programs and the GL state last sent.
struct RealGpu::Device {
    struct UniformSlot {
        GLint location = -1;
        uint32_t size = 0;
        bool known = false;
        uint8_t bytes[GpuState::kMaxLights * 12 > 64 ? GpuState::kMaxLights * 12 : 64] = {};
    };
    struct Program {
        GLuint id = 0;
        UniformSlot slots[U_COUNT];
    };

    struct Texture {
        GLuint id = 0;
        int32_t width = 0, height = 0, levels = 0;
        GpuTextureFormat format = GpuTextureFormat::RGBA8;
        bool cube = false;
    };
    struct Target {
        GLuint framebuffer = 0;
        GLuint depth = 0;
        GpuTexture colour = 0;
        int32_t width = 0, height = 0;
        bool upright = false;
    };
    struct Buffer {
        GLuint id = 0;
        GpuBufferKind kind = GpuBufferKind::Vertex;
        uint32_t size = 0;
    };
    // What the vertex array last pointed at.
    struct Layout {
        GLuint buffer = 0;
        uint32_t offset = 0;
        GpuVertexLayout layout;
        bool operator==(const Layout& o) const {
            return buffer == o.buffer && offset == o.offset && layout.stride == o.layout.stride &&
                   layout.position == o.layout.position && layout.normal == o.layout.normal &&
                   layout.colour == o.layout.colour && layout.uv == o.layout.uv &&
                   layout.screenSpace == o.layout.screenSpace && layout.boneIndices == o.layout.boneIndices &&
                   layout.boneWeights == o.layout.boneWeights;
        }
    };
    struct Cache {
        bool known = false;
        bool depthTest = false, depthWrite = false, blend = false, cull = false, scissor = false;
        GLenum depthFunc = 0, srcBlend = 0, dstBlend = 0, cullFace = 0, frontFace = 0, polygonMode = 0;
        GLuint program = 0, texture = 0, sampler = 0, framebuffer = 0, arrayBuffer = 0, elementBuffer = 0;
        GLuint cubeTexture = 0, cubeSampler = 0;  // on the cube unit
        GLint viewport[4] = {0, 0, 0, 0};
        bool layoutKnown = false;
        Layout layout;
    };

    std::unordered_map<uint32_t, Texture> textures;
    std::unordered_map<uint32_t, Target> targets;
    std::unordered_map<uint32_t, Buffer> buffers;
    std::map<uint64_t, GLuint> samplers;
    uint32_t next = 1;
    Program programs[2];  // smooth, flat
    int32_t maxBones = 0;  // the programs' room for bone matrices
    GLuint vertexArray = 0;
    Cache cache;
    GpuTarget boundTarget = 0;
    bool flipped = false;  // the bound target is drawn upside down
    int32_t targetHeight = 0;
    int32_t viewport[4] = {0, 0, 0, 0};  // top-left origin
};

// Builds one of the device's programs (smooth or flat colours, room for that many bones)
// and finds its uniforms; false when the driver refuses it.
bool BuildProgram(RealGpu::Functions* gl, RealGpu::Device::Program* program, bool flat, int32_t bones);

}  // namespace platform
