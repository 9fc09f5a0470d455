#pragma once
// The drawing device on the window: a GL-like device with the fixed-function pipeline
// of the Direct3D 9 era (one draw call takes the whole pipeline state).
//
// Threads: a context is current on one thread at a time. Open makes it current on the
// calling thread; ReleaseCurrent and MakeCurrent hand it over (the "Loading" thread takes
// it while it draws). Every other call belongs to the thread that holds the context: on
// any other thread the call refuses (false, 0 or nothing done).
//
// Conventions: rectangles and viewports are in pixels from the top-left corner of the
// target, y down. Matrices are row-vector matrices (a point becomes p * M), 16 floats row
// by row, the layout of the kit's and the engine's matrices. View space looks along +z;
// fog depth is view-space z. Front faces wind counter-clockwise as seen on the screen.
#include <cstdint>

#include "platform/Window.h"

namespace platform {

struct Color {
    uint8_t r, g, b, a;
};

// What the device can do, read from the context once it is open.
struct GpuCaps {
    int32_t maxTextureSize = 0;
    int32_t textureUnits = 0;
    bool s3tc = false;          // DXT1, DXT3 and DXT5 uploads
    bool npot = false;          // any texture size, mipmapped or not
    uint64_t textureMemory = 0; // bytes; an estimate where the driver does not say
    uint32_t vendorId = 0;      // PCI vendor number matched from the vendor text; 0 unknown
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    int32_t maxSamples = 0;
    bool fullScreenGamma = false;
    int32_t maxBones = 0;  // bone matrices one skinned draw can take; 0 without skinning
};

struct GpuDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;  // bits per pixel
    int32_t refreshRate = 0;
};

// Handles: 0 is none; target 0 is the window.
using GpuTexture = uint32_t;
using GpuTarget = uint32_t;
using GpuBuffer = uint32_t;

// RGB8 is sent as RGBA8 rows but keeps no alpha: it reads back as one.
enum class GpuTextureFormat : uint8_t { RGBA8, DXT1, DXT3, DXT5, RGB8 };
inline bool IsCompressed(GpuTextureFormat format) {
    return format != GpuTextureFormat::RGBA8 && format != GpuTextureFormat::RGB8;
}
// The colour of a render target: none, or a texture with or without alpha. A colour-only
// target drops the alpha that blending writes, so drawing with it later is not faded.
enum class GpuTargetColour : uint8_t { None, RGBA, RGB };
enum class GpuBufferKind : uint8_t { Vertex, Index };  // indices are 16-bit
enum class GpuCompare : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class GpuBlend : uint8_t {
    Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor
};
enum class GpuCull : uint8_t { None, Back, Front };
enum class GpuFill : uint8_t { Point, Wire, Solid };
enum class GpuShade : uint8_t { Flat, Gouraud };  // flat takes the first vertex's colour
enum class GpuFog : uint8_t { Linear, Exp, Exp2 };
enum class GpuFilter : uint8_t { Nearest, Linear, MipNearest, MipLinear, LinearMipNearest, LinearMipLinear };
enum class GpuAddress : uint8_t { Wrap, Mirror, Clamp, Border };
enum class GpuPrimitive : uint8_t { Points, Lines, LineStrip, Triangles, TriangleStrip, TriangleFan };

// Where each attribute sits in a vertex, in bytes; -1 when absent. Positions are three
// floats, or four (x, y, z, rhw) in screen space: pixels from the top-left corner, z from
// 0 (near) to 1 (far), rhw the reciprocal of the view depth; screen-space vertices skip
// the matrices, lighting and fog. Normals three floats, colours four bytes (red, green,
// blue, alpha), texture coordinates two floats. Skinned vertices add four bone indices
// (bytes) and their four weights (floats).
struct GpuVertexLayout {
    uint16_t stride = 0;
    int16_t position = 0;
    int16_t normal = -1;
    int16_t colour = -1;
    int16_t uv = -1;
    bool screenSpace = false;
    int16_t boneIndices = -1;
    int16_t boneWeights = -1;
};

struct GpuLight {
    float direction[3] = {0, 0, 1};  // world space, the way the light travels
    float colour[3] = {1, 1, 1};
};

// The whole fixed-function pipeline of one draw.
//
// Colour of a vertex: unlit, the vertex colour (white without one); lit, the vertex colour
// (black without one) + ambient x materialAmbient + the directional lights x
// materialDiffuse, clamped. Either is multiplied by materialColour; without vertexAlpha the
// vertex colour's alpha counts as 1. The fragment is texture x that colour.
struct GpuState {
    static constexpr int kMaxLights = 4;

    bool depthTest = true;
    bool depthWrite = true;
    GpuCompare depthFunc = GpuCompare::LessEqual;
    bool blend = false;
    GpuBlend srcBlend = GpuBlend::One;
    GpuBlend dstBlend = GpuBlend::Zero;
    GpuCompare alphaFunc = GpuCompare::Always;  // fragment alpha x 255 against alphaRef
    uint8_t alphaRef = 0;
    GpuCull cull = GpuCull::Back;
    GpuFill fill = GpuFill::Solid;
    GpuShade shade = GpuShade::Gouraud;

    bool fog = false;
    GpuFog fogType = GpuFog::Linear;
    Color fogColour{0, 0, 0, 255};
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogDensity = 1.0f;

    GpuTexture texture = 0;
    GpuFilter filter = GpuFilter::Linear;
    GpuAddress addressU = GpuAddress::Wrap;
    GpuAddress addressV = GpuAddress::Wrap;
    Color borderColour{0, 0, 0, 0};
    bool textureTransform = false;
    // u' = u * m[0] + v * m[4] + m[8], v' = u * m[1] + v * m[5] + m[9] (rows right, up, at).
    float textureMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    bool vertexAlpha = false;
    bool lighting = false;
    float ambient[3] = {0, 0, 0};
    float materialColour[4] = {1, 1, 1, 1};
    float materialAmbient = 1.0f;
    float materialDiffuse = 1.0f;
    int32_t lightCount = 0;
    GpuLight lights[kMaxLights];

    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Skinning, when the layout has bone indices and weights: every vertex is placed by
    // the weighted sum of its bones' matrices (16 floats each, read during the draw only)
    // in place of the world matrix. More bones than the caps' maxBones refuse the draw.
    int32_t boneCount = 0;
    const float* bones = nullptr;

    GpuVertexLayout layout;
};

// What to draw: vertices from a vertex buffer at a byte offset, with or without 16-bit
// indices (indices count from the first vertex at that offset).
struct GpuDrawCall {
    GpuPrimitive primitive = GpuPrimitive::Triangles;
    GpuBuffer vertices = 0;
    uint32_t vertexOffset = 0;  // bytes
    uint32_t vertexCount = 0;
    GpuBuffer indices = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

enum : uint32_t { GPU_CLEAR_COLOUR = 1, GPU_CLEAR_DEPTH = 2, GPU_CLEAR_STENCIL = 4 };

class Gpu {
public:
    virtual ~Gpu() = default;
    // Creates the drawing context on the window and makes it current on the calling
    // thread; false when the device cannot start.
    virtual bool Open(WindowHandle window) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    // Whether a device can be created at all on this machine.
    virtual bool Probe() = 0;

    // The context on the calling thread.
    virtual bool MakeCurrent() = 0;
    virtual void ReleaseCurrent() = 0;
    virtual bool IsCurrent() = 0;

    // Read once the device is open; zeroes before.
    virtual GpuCaps Caps() = 0;
    // The display's modes, the desktop mode first; 0 without a display.
    virtual int32_t DisplayModeCount() = 0;
    virtual bool DisplayMode(int32_t index, GpuDisplayMode* mode) = 0;
    // The size of the window's drawable.
    virtual bool WindowSize(int32_t* width, int32_t* height) = 0;

    // Clears the whole window (colour, depth and stencil), whatever target is bound.
    virtual void Clear(Color color) = 0;
    // Clears the viewport of the bound target.
    virtual void ClearViewport(uint32_t flags, Color color, float depth) = 0;
    virtual void Present() = 0;
    // Reads back the pixels of the last presented frame (RGBA, bottom row first, x and y
    // from the bottom-left corner).
    virtual bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) = 0;
    // Reads the colour of a target as it is now (target 0: the window's back buffer), same
    // layout as ReadPixels.
    virtual bool ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) = 0;

    // Textures: levels halve the size down to 1. Level data: RGBA8 rows top first, or the
    // level's 4x4 blocks row by row.
    virtual GpuTexture CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) = 0;
    virtual bool UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) = 0;
    // Cube textures: six square faces in the order +x, -x, +y, -y, +z, -z, each with its
    // levels, whose data is laid out as a texture's. Along a face, its rows run from the
    // first to the last and its columns from left to right toward: +x face -y and -z; -x
    // face -y and +z; +y face +z and +x; -y face -z and +x; +z face -y and +x; -z face -y
    // and -x.
    // A draw samples a cube texture along the vertex normal carried into view space (the
    // texture coordinates and their transform are not used); UploadTexture refuses it.
    virtual GpuTexture CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) = 0;
    virtual bool UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) = 0;
    virtual void DestroyTexture(GpuTexture texture) = 0;

    // Render targets: a colour texture (drawable as a texture) and/or a depth buffer. A
    // target is drawn upside down, so that its texture reads top row first; an upright one
    // is drawn as the window is, rows bottom-up (its texture reads bottom row first), and
    // what is drawn into it covers the pixels the same draw covers in a window of its size.
    virtual GpuTarget CreateTarget(int32_t width, int32_t height, GpuTargetColour colour, bool depth,
                                   bool upright = false) = 0;
    virtual GpuTexture TargetTexture(GpuTarget target) = 0;
    virtual void DestroyTarget(GpuTarget target) = 0;
    // Later draws and clears go to the target; its viewport becomes the whole target.
    virtual bool BindTarget(GpuTarget target) = 0;
    virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Copies a rectangle (x, y, width, height) between targets, stretched when the sizes differ.
    virtual bool Blit(GpuTarget source, const int32_t sourceRect[4], GpuTarget destination,
                      const int32_t destinationRect[4], bool linear) = 0;

    // Buffers; dynamic ones expect to be rewritten often.
    virtual GpuBuffer CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) = 0;
    virtual bool UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) = 0;
    virtual void DestroyBuffer(GpuBuffer buffer) = 0;

    virtual bool Draw(const GpuState& state, const GpuDrawCall& call) = 0;
};

}  // namespace platform
