#include "platform/real/RealGpu.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/real/RealGpuFunctions.h"
#include "platform/real/RealWindow.h"

namespace platform {

bool RealGpu::Functions::Load() {
    bool ok = true;
#define K_GL_LOAD(name, type)                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));          \
    ok = ok && name != nullptr;
    K_GL_FUNCTIONS(K_GL_LOAD)
#undef K_GL_LOAD
    return ok;
}

void GlPointAttributes(const RealGpu::Functions* gl, const GpuVertexLayout& layout, uint32_t vertexOffset) {
    auto pointer = [&](GLuint index, int16_t offset, GLint size, GLenum type, GLboolean normalised) {
        if (offset < 0) {
            gl->DisableVertexAttribArray(index);
            return;
        }
        gl->EnableVertexAttribArray(index);
        gl->VertexAttribPointer(index, size, type, normalised, layout.stride,
                                reinterpret_cast<const void*>(uintptr_t(vertexOffset) + uintptr_t(offset)));
    };
    pointer(0, layout.position, layout.screenSpace ? 4 : 3, GL_FLOAT, GL_FALSE);
    pointer(1, layout.normal, 3, GL_FLOAT, GL_FALSE);
    pointer(2, layout.colour, 4, GL_UNSIGNED_BYTE, GL_TRUE);
    pointer(3, layout.uv, 2, GL_FLOAT, GL_FALSE);
    if (layout.normal < 0) gl->VertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
    if (layout.uv < 0) gl->VertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 1.0f);
    // Bone numbers go as whole floats.
    pointer(4, layout.boneIndices, 4, GL_UNSIGNED_BYTE, GL_FALSE);
    pointer(5, layout.boneWeights, 4, GL_FLOAT, GL_FALSE);
}

GLenum GlCompare(GpuCompare compare) {
    static const GLenum kMap[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kMap[uint32_t(compare) & 7];
}

GLenum GlBlend(GpuBlend blend) {
    static const GLenum kMap[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    uint32_t index = uint32_t(blend);
    return index < 10 ? kMap[index] : GL_ONE;
}

GLenum GlPrimitive(GpuPrimitive primitive) {
    switch (primitive) {
        case GpuPrimitive::Points: return GL_POINTS;
        case GpuPrimitive::Lines: return GL_LINES;
        case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
        case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case GpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
    }
}

namespace {

// Skinned draws take up to this many bones where the vertex stage has room; the other
// vertex uniforms need no more than the components kept back for them.
constexpr int32_t kMaxSkinBones = 64;
constexpr int32_t kOtherVertexUniformComponents = 256;

// The fixed-function pipeline in one program; FLAT picks the first vertex's colour.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aBoneIndices;
layout(location = 5) in vec4 aBoneWeights;
uniform mat4 uWorld;
uniform int uSkinned;
uniform mat4 uBones[MAX_BONES];
uniform mat4 uView;
uniform mat4 uProjection;
uniform int uScreen;
uniform vec2 uScreenSize;
uniform float uFlipY;
uniform int uHasColour;
uniform int uLighting;
uniform int uVertexAlpha;
uniform vec3 uAmbient;
uniform vec4 uMaterial;
uniform float uMaterialAmbient;
uniform float uMaterialDiffuse;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColour[4];
uniform int uTextureTransform;
uniform mat4 uTextureMatrix;
INTERPOLATION out vec4 vColour;
out vec2 vUv;
out float vFogDepth;
out vec3 vCubeDirection;
void main() {
    vec4 colour = uHasColour != 0 ? aColour : (uLighting != 0 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(1.0));
    if (uVertexAlpha == 0) colour.a = 1.0;
    if (uScreen != 0) {
        // Pixel centres sit on whole coordinates, as the screen vertices expect.
        float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 ndc = vec2((aPosition.x + 0.5) / uScreenSize.x * 2.0 - 1.0, 1.0 - (aPosition.y + 0.5) / uScreenSize.y * 2.0);
        gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
        vFogDepth = 0.0;
        vCubeDirection = vec3(0.0, 0.0, 1.0);
    } else {
        mat4 place = uWorld;
        if (uSkinned != 0) {
            ivec4 bone = clamp(ivec4(aBoneIndices + 0.5), 0, MAX_BONES - 1);
            place = aBoneWeights.x * uBones[bone.x] + aBoneWeights.y * uBones[bone.y] +
                    aBoneWeights.z * uBones[bone.z] + aBoneWeights.w * uBones[bone.w];
        }
        vec4 world = place * vec4(aPosition.xyz, 1.0);
        vec4 view = uView * world;
        gl_Position = uProjection * view;
        vFogDepth = view.z;
        // Cube textures are looked up along the normal in view space.
        vCubeDirection = (uView * vec4((place * vec4(aNormal, 0.0)).xyz, 0.0)).xyz;
        if (uLighting != 0) {
            vec3 normal = (place * vec4(aNormal, 0.0)).xyz;
            float len = length(normal);
            normal = len > 0.0 ? normal / len : normal;
            vec3 light = uAmbient * uMaterialAmbient;
            for (int i = 0; i < uLightCount; ++i)
                light += max(dot(normal, -uLightDirection[i]), 0.0) * uLightColour[i] * uMaterialDiffuse;
            colour.rgb += light;
        }
    }
    gl_Position.y *= uFlipY;
    vColour = clamp(colour, 0.0, 1.0) * uMaterial;
    vUv = uTextureTransform != 0 ? (uTextureMatrix * vec4(aUv, 1.0, 0.0)).xy : aUv;
}
)";

const char* const kFragmentShader = R"(
INTERPOLATION in vec4 vColour;
in vec2 vUv;
in float vFogDepth;
in vec3 vCubeDirection;
uniform int uTextured;
uniform sampler2D uTexture;
uniform int uCube;
uniform samplerCube uCubeTexture;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform int uFog;
uniform int uFogType;
uniform vec3 uFogColour;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uFogDensity;
out vec4 fragColour;
void main() {
    vec4 colour = vColour;
    if (uTextured != 0 && uCube != 0)
        colour *= texture(uCubeTexture, length(vCubeDirection) > 0.0 ? vCubeDirection : vec3(0.0, 0.0, 1.0));
    else if (uTextured != 0)
        colour *= texture(uTexture, vUv);
    float a = floor(colour.a * 255.0 + 0.5);
    bool pass = uAlphaFunc == 7 || (uAlphaFunc == 1 && a < uAlphaRef) || (uAlphaFunc == 2 && a == uAlphaRef) ||
                (uAlphaFunc == 3 && a <= uAlphaRef) || (uAlphaFunc == 4 && a > uAlphaRef) ||
                (uAlphaFunc == 5 && a != uAlphaRef) || (uAlphaFunc == 6 && a >= uAlphaRef);
    if (!pass) discard;
    if (uFog != 0) {
        float d = vFogDepth;
        float f = uFogType == 0 ? (uFogEnd - d) / max(uFogEnd - uFogStart, 1e-6)
                : uFogType == 1 ? exp(-uFogDensity * d)
                                : exp(-(uFogDensity * d) * (uFogDensity * d));
        colour.rgb = mix(uFogColour, colour.rgb, clamp(f, 0.0, 1.0));
    }
    fragColour = colour;
}
)";

enum EUniform {
    U_WORLD, U_VIEW, U_PROJECTION, U_SCREEN, U_SCREEN_SIZE, U_FLIP_Y, U_HAS_COLOUR, U_LIGHTING, U_VERTEX_ALPHA,
    U_AMBIENT, U_MATERIAL, U_MATERIAL_AMBIENT, U_MATERIAL_DIFFUSE, U_LIGHT_COUNT, U_LIGHT_DIRECTION, U_LIGHT_COLOUR,
    U_TEXTURE_TRANSFORM, U_TEXTURE_MATRIX, U_TEXTURED, U_TEXTURE, U_ALPHA_FUNC, U_ALPHA_REF, U_FOG, U_FOG_TYPE,
    U_FOG_COLOUR, U_FOG_START, U_FOG_END, U_FOG_DENSITY, U_SKINNED, U_BONES, U_CUBE, U_CUBE_TEXTURE, U_COUNT
};
const char* const kUniformNames[U_COUNT] = {
    "uWorld", "uView", "uProjection", "uScreen", "uScreenSize", "uFlipY", "uHasColour", "uLighting", "uVertexAlpha",
    "uAmbient", "uMaterial", "uMaterialAmbient", "uMaterialDiffuse", "uLightCount", "uLightDirection[0]",
    "uLightColour[0]", "uTextureTransform", "uTextureMatrix", "uTextured", "uTexture", "uAlphaFunc", "uAlphaRef",
    "uFog", "uFogType", "uFogColour", "uFogStart", "uFogEnd", "uFogDensity", "uSkinned", "uBones[0]", "uCube",
    "uCubeTexture"};

// Texture units: 2D textures on the first, cube textures on the second (a unit's samplers
// must agree in type).
constexpr GLint kCubeUnit = 1;

uint32_t Bpp(GpuTextureFormat format) { return format == GpuTextureFormat::DXT1 ? 8 : 16; }

GLint UncompressedFormat(GpuTextureFormat format) { return format == GpuTextureFormat::RGB8 ? GL_RGB8 : GL_RGBA8; }

uint32_t LevelBytes(GpuTextureFormat format, int32_t width, int32_t height) {
    if (!IsCompressed(format)) return uint32_t(width) * uint32_t(height) * 4;
    return uint32_t((width + 3) / 4) * uint32_t((height + 3) / 4) * Bpp(format);
}

GLenum CompressedFormat(GpuTextureFormat format) {
    switch (format) {
        case GpuTextureFormat::DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        case GpuTextureFormat::DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// One sampler object per filter, addressing and border colour.
uint64_t SamplerKey(const GpuState& state) {
    uint32_t border = state.addressU == GpuAddress::Border || state.addressV == GpuAddress::Border
                          ? uint32_t(state.borderColour.r) | uint32_t(state.borderColour.g) << 8 |
                                uint32_t(state.borderColour.b) << 16 | uint32_t(state.borderColour.a) << 24
                          : 0;
    return uint64_t(state.filter) | uint64_t(state.addressU) << 4 | uint64_t(state.addressV) << 8 |
           uint64_t(border) << 16;
}

GLint AddressOf(GpuAddress address) {
    switch (address) {
        case GpuAddress::Mirror: return GL_MIRRORED_REPEAT;
        case GpuAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case GpuAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// PCI vendor numbers from the driver's names.
uint32_t VendorIdOf(const char* vendor, const char* renderer) {
    std::string text = std::string(vendor ? vendor : "") + " " + (renderer ? renderer : "");
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (text.find("NVIDIA") != std::string::npos) return 0x10DE;
    if (text.find("ATI ") != std::string::npos || text.find("AMD") != std::string::npos ||
        text.find("RADEON") != std::string::npos)
        return 0x1002;
    if (text.find("INTEL") != std::string::npos) return 0x8086;
    if (text.find("VMWARE") != std::string::npos) return 0x15AD;
    return 0;
}

}  // namespace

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

void SetGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

namespace {

// Whether a shader compiled or a program linked; the driver's log goes to standard error.
bool Built(RealGpu::Functions* gl, GLuint id, bool program) {
    GLint ok = 0;
    program ? gl->GetProgramiv(id, GL_LINK_STATUS, &ok) : gl->GetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[1024] = {};
    program ? gl->GetProgramInfoLog(id, sizeof(log) - 1, nullptr, log) : gl->GetShaderInfoLog(id, sizeof(log) - 1, nullptr, log);
    std::fprintf(stderr, "K_Err: the GPU %s: %s\n", program ? "program does not link" : "shader does not compile", log);
    program ? gl->DeleteProgram(id) : gl->DeleteShader(id);
    return false;
}

GLuint Compile(RealGpu::Functions* gl, GLenum kind, const char* body, bool flat, int32_t bones) {
    std::string source = std::string("#version 330 core\n#define INTERPOLATION ") + (flat ? "flat" : "smooth") +
                         "\n#define MAX_BONES " + std::to_string(bones > 0 ? bones : 1) + "\n" + body;
    const char* text = source.c_str();
    GLuint shader = gl->CreateShader(kind);
    gl->ShaderSource(shader, 1, &text, nullptr);
    gl->CompileShader(shader);
    return Built(gl, shader, false) ? shader : 0;
}

bool BuildProgram(RealGpu::Functions* gl, RealGpu::Device::Program* program, bool flat, int32_t bones) {
    GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexShader, flat, bones);
    GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, kFragmentShader, flat, bones);
    if (!vertex || !fragment) {
        if (vertex) gl->DeleteShader(vertex);
        if (fragment) gl->DeleteShader(fragment);
        return false;
    }
    GLuint id = gl->CreateProgram();
    gl->AttachShader(id, vertex);
    gl->AttachShader(id, fragment);
    gl->BindFragDataLocation(id, 0, "fragColour");
    gl->LinkProgram(id);
    gl->DeleteShader(vertex);
    gl->DeleteShader(fragment);
    if (!Built(gl, id, true)) return false;
    program->id = id;
    for (int i = 0; i < U_COUNT; ++i) {
        program->slots[i] = RealGpu::Device::UniformSlot{};
        program->slots[i].location = gl->GetUniformLocation(id, kUniformNames[i]);
    }
    return true;
}

// True when the value differs from the one last sent (and remembers it).
bool Changed(RealGpu::Device::UniformSlot& slot, const void* data, uint32_t size) {
    if (slot.location < 0) return false;
    if (slot.known && slot.size == size && std::memcmp(slot.bytes, data, size) == 0) return false;
    std::memcpy(slot.bytes, data, size);
    slot.size = size;
    slot.known = true;
    return true;
}

}  // namespace

RealGpu::~RealGpu() { Close(); }

bool RealGpu::Open(WindowHandle window) {
    Close();
    if (!AcquireVideo()) return false;
    SDL_Window* native = m_Windows.NativeOf(window);
    SDL_GLContext context = native ? SDL_GL_CreateContext(native) : nullptr;
    if (!context) {
        ReleaseVideo();
        return false;
    }
    Functions* gl = new Functions();
    Device* device = new Device();
    bool ok = gl->Load();
    if (ok) {
        // The bone matrices take what the other uniforms leave of the vertex stage.
        GLint components = 0;
        gl->GetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
        int32_t bones = (components - kOtherVertexUniformComponents) / 16;
        device->maxBones = bones < 0 ? 0 : bones > kMaxSkinBones ? kMaxSkinBones : bones;
        ok = BuildProgram(gl, &device->programs[0], false, device->maxBones) &&
             BuildProgram(gl, &device->programs[1], true, device->maxBones);
    }
    if (!ok) {
        delete device;
        delete gl;
        SDL_GL_DeleteContext(context);
        ReleaseVideo();
        return false;
    }
    gl->GenVertexArrays(1, &device->vertexArray);
    gl->BindVertexArray(device->vertexArray);
    gl->ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl->Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_pGl = gl;
    m_pDevice = device;
    m_pContext = context;
    // The stand-in screen is fixed for the run: its refresh is read once, not every frame.
    int w = 0, h = 0;
    if (!ScreenOverride(&w, &h, &m_iStandInHertz)) m_iStandInHertz = 0;
    m_NextRefresh = std::chrono::steady_clock::time_point();
    m_ui32WindowId = SDL_GetWindowID(native);
    m_ulOpenThread = SDL_ThreadID();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(native, &width, &height);
    device->targetHeight = height;
    ReadCaps(native);
    BindTarget(0);
    return true;
}

void RealGpu::Close() {
    if (!m_pContext) return;
    // GL objects go with the context.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
    m_pContext = nullptr;
    delete m_pGl;
    m_pGl = nullptr;
    delete m_pDevice;
    m_pDevice = nullptr;
    m_ui32WindowId = 0;
    m_Caps = GpuCaps{};
    ReleaseVideo();
}

void RealGpu::ReadCaps(SDL_Window* native) {
    Functions* gl = m_pGl;
    GpuCaps caps;
    GLint value = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    caps.maxTextureSize = value;
    gl->GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &value);
    caps.textureUnits = value;
    gl->GetIntegerv(GL_MAJOR_VERSION, &value);
    caps.versionMajor = value;
    gl->GetIntegerv(GL_MINOR_VERSION, &value);
    caps.versionMinor = value;
    value = 0;
    gl->GetIntegerv(GL_MAX_SAMPLES, &value);
    caps.maxSamples = value;
    caps.npot = true;  // core since GL 2.0
    GLint extensions = 0;
    gl->GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    bool nvidiaMemory = false, atiMemory = false;
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(gl->GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (!name) continue;
        if (!std::strcmp(name, "GL_EXT_texture_compression_s3tc")) caps.s3tc = true;
        if (!std::strcmp(name, "GL_NVX_gpu_memory_info")) nvidiaMemory = true;
        if (!std::strcmp(name, "GL_ATI_meminfo")) atiMemory = true;
    }
    // Texture memory where the driver tells it (kilobytes), else an estimate.
    caps.textureMemory = 512ull << 20;
    GLint kilobytes[4] = {0, 0, 0, 0};
    if (nvidiaMemory) {
        gl->GetIntegerv(0x9049 /* current available video memory */, kilobytes);
        if (kilobytes[0] > 0) caps.textureMemory = uint64_t(kilobytes[0]) * 1024;
    } else if (atiMemory) {
        gl->GetIntegerv(0x87FC /* texture free memory */, kilobytes);
        if (kilobytes[0] > 0) caps.textureMemory = uint64_t(kilobytes[0]) * 1024;
    }
    caps.vendorId = VendorIdOf(reinterpret_cast<const char*>(gl->GetString(GL_VENDOR)),
                               reinterpret_cast<const char*>(gl->GetString(GL_RENDERER)));
    uint16_t ramp[3][256];
    caps.fullScreenGamma = SDL_GetWindowGammaRamp(native, ramp[0], ramp[1], ramp[2]) == 0;
    caps.maxBones = m_pDevice->maxBones;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    m_Caps = caps;
}

bool RealGpu::MakeCurrent() {
    if (!m_pContext) return false;
    SDL_Window* native = SDL_GetWindowFromID(m_ui32WindowId);
    if (native && SDL_GL_MakeCurrent(native, static_cast<SDL_GLContext>(m_pContext)) == 0) return true;
    // Refused (another thread holds it): the error SDL kept for this thread goes too.
    if (SDL_ThreadID() != m_ulOpenThread) SDL_TLSCleanup();
    return false;
}

void RealGpu::ReleaseCurrent() {
    if (!IsCurrent()) return;
    SDL_GL_MakeCurrent(SDL_GetWindowFromID(m_ui32WindowId), nullptr);
    // SDL keeps the current context (and errors) in data of the thread that it frees only for
    // threads it started itself; a worker that gives the context back is done with it.
    if (SDL_ThreadID() != m_ulOpenThread) SDL_TLSCleanup();
}

bool RealGpu::IsCurrent() { return m_pContext && SDL_GL_GetCurrentContext() == m_pContext; }

SDL_Window* RealGpu::CurrentWindow() {
    if (!IsCurrent()) return nullptr;
    return SDL_GetWindowFromID(m_ui32WindowId);
}

// ---------------------------------------------------------------- display

namespace {

int32_t DepthOf(uint32_t format) {
    int32_t bits = int32_t(SDL_BITSPERPIXEL(format));
    return bits == 24 ? 32 : bits;  // the 8-bit padding of X8R8G8B8
}

}  // namespace

int32_t RealGpu::DisplayModeCount() {
    if (!AcquireVideo()) return 0;
    SDL_Window* native = m_pContext ? SDL_GetWindowFromID(m_ui32WindowId) : nullptr;
    int display = native ? SDL_GetWindowDisplayIndex(native) : 0;
    SDL_DisplayMode desktop;
    int count = SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0 ? 1 : 0;
    int modes = SDL_GetNumDisplayModes(display < 0 ? 0 : display);
    if (ScreenOverride(&desktop.w, &desktop.h)) count = 1, modes = 0;
    ReleaseVideo();
    return count ? count + (modes > 0 ? modes : 0) : 0;
}

bool RealGpu::DisplayMode(int32_t index, GpuDisplayMode* mode) {
    if (index < 0 || !mode || !AcquireVideo()) return false;
    SDL_Window* native = m_pContext ? SDL_GetWindowFromID(m_ui32WindowId) : nullptr;
    int display = native ? SDL_GetWindowDisplayIndex(native) : 0;
    if (display < 0) display = 0;
    SDL_DisplayMode sdl;
    bool ok = index == 0 ? SDL_GetDesktopDisplayMode(display, &sdl) == 0 : SDL_GetDisplayMode(display, index - 1, &sdl) == 0;
    int w = 0, h = 0, hertz = 0;
    if (ScreenOverride(&w, &h, &hertz)) {
        ok = ok && index == 0;
        sdl.w = w;
        sdl.h = h;
        if (hertz) sdl.refresh_rate = hertz;
    }
    ReleaseVideo();
    if (!ok) return false;
    mode->width = sdl.w;
    mode->height = sdl.h;
    mode->depth = DepthOf(sdl.format);
    mode->refreshRate = sdl.refresh_rate;
    return true;
}

bool RealGpu::WindowSize(int32_t* width, int32_t* height) {
    SDL_Window* native = m_pContext ? SDL_GetWindowFromID(m_ui32WindowId) : nullptr;
    if (!native) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(native, &w, &h);
    *width = w;
    *height = h;
    return true;
}

// ---------------------------------------------------------------- targets and clears

bool RealGpu::BindTarget(GpuTarget target) {
    SDL_Window* native = CurrentWindow();
    if (!native) return false;
    Device& d = *m_pDevice;
    GLuint framebuffer = 0;
    int32_t width = 0, height = 0;
    bool flipped = false;
    if (target) {
        auto found = d.targets.find(target);
        if (found == d.targets.end()) return false;
        framebuffer = found->second.framebuffer;
        width = found->second.width;
        height = found->second.height;
        flipped = !found->second.upright;
    } else {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(native, &w, &h);
        width = w;
        height = h;
    }
    if (!d.cache.known || d.cache.framebuffer != framebuffer) {
        m_pGl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        d.cache.framebuffer = framebuffer;
        ++m_ui64StateChanges;
    }
    d.boundTarget = target;
    d.flipped = flipped;
    d.targetHeight = height;
    SetViewport(0, 0, width, height);
    return true;
}

void RealGpu::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    d.viewport[0] = x;
    d.viewport[1] = y;
    d.viewport[2] = width;
    d.viewport[3] = height;
    // Targets keep the picture's top row at GL row 0 (their textures read top-first);
    // the window and upright targets keep GL's bottom-up rows.
    GLint gl[4] = {x, d.flipped ? y : d.targetHeight - (y + height), width, height};
    if (d.cache.known && std::memcmp(gl, d.cache.viewport, sizeof(gl)) == 0) return;
    m_pGl->Viewport(gl[0], gl[1], gl[2], gl[3]);
    std::memcpy(d.cache.viewport, gl, sizeof(gl));
    ++m_ui64StateChanges;
}

void RealGpu::ClearViewport(uint32_t flags, Color color, float depth) {
    if (!CurrentWindow() || !flags) return;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    GLbitfield mask = 0;
    if (flags & GPU_CLEAR_COLOUR) {
        gl->ClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & GPU_CLEAR_DEPTH) {
        gl->ClearDepth(depth);
        if (!d.cache.known || !d.cache.depthWrite) {
            gl->DepthMask(GL_TRUE);
            d.cache.depthWrite = true;
            ++m_ui64StateChanges;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & GPU_CLEAR_STENCIL) {
        gl->ClearStencil(0);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clears ignore the viewport: the scissor keeps them inside it.
    gl->Enable(GL_SCISSOR_TEST);
    gl->Scissor(d.cache.viewport[0], d.cache.viewport[1], d.cache.viewport[2], d.cache.viewport[3]);
    gl->Clear(mask);
    gl->Disable(GL_SCISSOR_TEST);
}

void RealGpu::Clear(Color color) {
    SDL_Window* native = CurrentWindow();
    if (!native) return;
    Device& d = *m_pDevice;
    GpuTarget previous = d.boundTarget;
    int32_t viewport[4];
    std::memcpy(viewport, d.viewport, sizeof(viewport));
    BindTarget(0);
    ClearViewport(GPU_CLEAR_COLOUR | GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, color, 1.0f);
    if (BindTarget(previous)) SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void RealGpu::Present() {
    SDL_Window* native = CurrentWindow();
    if (!native) return;
    SDL_GL_SwapWindow(native);
    // The stand-in screen's vertical sync: the frame waits for the next refresh.
    if (m_iStandInHertz == 0) return;
    const auto period = std::chrono::nanoseconds(1000000000 / m_iStandInHertz);
    const auto now = std::chrono::steady_clock::now();
    if (m_NextRefresh < now) m_NextRefresh = now;  // late: the next refresh after now
    else std::this_thread::sleep_until(m_NextRefresh);
    m_NextRefresh += period;
}

bool RealGpu::ReadPixels(int x, int y, int width, int height, uint8_t* rgba) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || !rgba) return false;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The presented frame is in the front buffer.
    gl->ReadBuffer(GL_FRONT);
    gl->ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = gl->GetError() == GL_NO_ERROR;
    gl->ReadBuffer(GL_BACK);
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, m_pDevice->cache.framebuffer);
    return ok;
}

bool RealGpu::ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || !rgba) return false;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    GLuint framebuffer = 0;
    int32_t targetHeight = 0;
    bool flipped = false;
    if (target) {
        auto found = d.targets.find(target);
        if (found == d.targets.end() || !found->second.colour) return false;
        framebuffer = found->second.framebuffer;
        targetHeight = found->second.height;
        flipped = !found->second.upright;
    }
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (!target) gl->ReadBuffer(GL_BACK);
    // A target drawn upside down runs top-first: read its rows and turn them over.
    int readY = flipped ? targetHeight - (y + height) : y;
    gl->ReadPixels(x, readY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = gl->GetError() == GL_NO_ERROR;
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, d.cache.framebuffer);
    if (ok && flipped) {
        std::vector<uint8_t> row(size_t(width) * 4);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            uint8_t* a = rgba + size_t(top) * width * 4;
            uint8_t* b = rgba + size_t(bottom) * width * 4;
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    return ok;
}

// ---------------------------------------------------------------- textures

namespace {

// The image target of a 2D texture, or of one face of a cube.
GLenum ImageTarget(bool cube, int32_t face) { return cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D; }

// Binds the texture on its unit for an upload, leaving the first unit active.
void BindForUpload(RealGpu::Functions* gl, RealGpu::Device& d, const RealGpu::Device::Texture& texture) {
    if (texture.cube) {
        gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
        gl->BindTexture(GL_TEXTURE_CUBE_MAP, texture.id);
        d.cache.cubeTexture = texture.id;
        gl->ActiveTexture(GL_TEXTURE0);
    } else {
        gl->ActiveTexture(GL_TEXTURE0);
        gl->BindTexture(GL_TEXTURE_2D, texture.id);
        d.cache.texture = texture.id;
    }
}

}  // namespace

GpuTexture RealGpu::MakeTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels, bool cube) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || levels <= 0 || levels > 16 || width > m_Caps.maxTextureSize ||
        height > m_Caps.maxTextureSize || (cube && width != height))
        return 0;
    if (IsCompressed(format) && !m_Caps.s3tc) return 0;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    Device::Texture texture{0, width, height, levels, format, cube};
    gl->GenTextures(1, &texture.id);
    BindForUpload(gl, d, texture);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (cube) gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
    gl->TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    gl->TexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    std::vector<uint8_t> zero(LevelBytes(format, width, height), 0);
    for (int32_t face = 0; face < (cube ? 6 : 1); ++face) {
        const GLenum image = ImageTarget(cube, face);
        for (int32_t level = 0; level < levels; ++level) {
            int32_t w = width >> level ? width >> level : 1, h = height >> level ? height >> level : 1;
            if (!IsCompressed(format))
                gl->TexImage2D(image, level, UncompressedFormat(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
            else
                gl->CompressedTexImage2D(image, level, CompressedFormat(format), w, h, 0, GLsizei(LevelBytes(format, w, h)),
                                         zero.data());
        }
    }
    if (cube) gl->ActiveTexture(GL_TEXTURE0);
    if (gl->GetError() != GL_NO_ERROR) {
        gl->DeleteTextures(1, &texture.id);
        (cube ? d.cache.cubeTexture : d.cache.texture) = 0;
        return 0;
    }
    GpuTexture handle = d.next++;
    d.textures[handle] = texture;
    return handle;
}

bool RealGpu::UploadLevel(GpuTexture texture, bool cube, int32_t face, int32_t level, const void* data, uint32_t bytes) {
    if (!CurrentWindow() || !data) return false;
    Device& d = *m_pDevice;
    auto found = d.textures.find(texture);
    if (found == d.textures.end() || found->second.cube != cube || level < 0 || level >= found->second.levels ||
        face < 0 || face >= (cube ? 6 : 1))
        return false;
    const Device::Texture& t = found->second;
    int32_t w = t.width >> level ? t.width >> level : 1, h = t.height >> level ? t.height >> level : 1;
    if (bytes != LevelBytes(t.format, w, h)) return false;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    BindForUpload(gl, d, t);
    if (cube) gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
    const GLenum image = ImageTarget(cube, face);
    if (!IsCompressed(t.format))
        gl->TexImage2D(image, level, UncompressedFormat(t.format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    else
        gl->CompressedTexImage2D(image, level, CompressedFormat(t.format), w, h, 0, GLsizei(bytes), data);
    if (cube) gl->ActiveTexture(GL_TEXTURE0);
    return gl->GetError() == GL_NO_ERROR;
}

GpuTexture RealGpu::CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) {
    return MakeTexture(width, height, format, levels, false);
}

bool RealGpu::UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) {
    return UploadLevel(texture, false, 0, level, data, bytes);
}

GpuTexture RealGpu::CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) {
    return MakeTexture(size, size, format, levels, true);
}

bool RealGpu::UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) {
    return UploadLevel(texture, true, face, level, data, bytes);
}

void RealGpu::DestroyTexture(GpuTexture texture) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    auto found = d.textures.find(texture);
    if (found == d.textures.end()) return;
    if (d.cache.texture == found->second.id) d.cache.texture = 0;
    if (d.cache.cubeTexture == found->second.id) d.cache.cubeTexture = 0;
    m_pGl->DeleteTextures(1, &found->second.id);
    d.textures.erase(found);
}

GpuTarget RealGpu::CreateTarget(int32_t width, int32_t height, GpuTargetColour colourKind, bool depth, bool upright) {
    const bool colour = colourKind != GpuTargetColour::None;
    if (!CurrentWindow() || width <= 0 || height <= 0 || (!colour && !depth)) return 0;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    Device::Target target;
    target.width = width;
    target.height = height;
    target.upright = upright;
    const GpuTextureFormat format = colourKind == GpuTargetColour::RGB ? GpuTextureFormat::RGB8 : GpuTextureFormat::RGBA8;
    if (colour && !(target.colour = CreateTexture(width, height, format, 1))) return 0;
    gl->GenFramebuffers(1, &target.framebuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (colour) {
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.textures[target.colour].id, 0);
    }
    if (depth) {
        gl->GenRenderbuffers(1, &target.depth);
        gl->BindRenderbuffer(GL_RENDERBUFFER, target.depth);
        gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    bool complete = gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->BindFramebuffer(GL_FRAMEBUFFER, d.cache.framebuffer);
    if (!complete) {
        gl->DeleteFramebuffers(1, &target.framebuffer);
        if (target.depth) gl->DeleteRenderbuffers(1, &target.depth);
        DestroyTexture(target.colour);
        return 0;
    }
    GpuTarget handle = d.next++;
    d.targets[handle] = target;
    return handle;
}

GpuTexture RealGpu::TargetTexture(GpuTarget target) {
    if (!m_pDevice) return 0;
    auto found = m_pDevice->targets.find(target);
    return found == m_pDevice->targets.end() ? 0 : found->second.colour;
}

void RealGpu::DestroyTarget(GpuTarget target) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    auto found = d.targets.find(target);
    if (found == d.targets.end()) return;
    Device::Target t = found->second;
    d.targets.erase(found);
    if (d.boundTarget == target) BindTarget(0);
    if (d.cache.framebuffer == t.framebuffer) {
        m_pGl->BindFramebuffer(GL_FRAMEBUFFER, 0);
        d.cache.framebuffer = 0;
    }
    m_pGl->DeleteFramebuffers(1, &t.framebuffer);
    if (t.depth) m_pGl->DeleteRenderbuffers(1, &t.depth);
    DestroyTexture(t.colour);
}

bool RealGpu::Blit(GpuTarget source, const int32_t sourceRect[4], GpuTarget destination,
                   const int32_t destinationRect[4], bool linear) {
    SDL_Window* native = CurrentWindow();
    if (!native || !sourceRect || !destinationRect) return false;
    Device& d = *m_pDevice;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(native, &windowWidth, &windowHeight);
    // GL rows of a rectangle's top and bottom edges: targets run top-first, the window and
    // upright targets bottom-up.
    auto edges = [&](GpuTarget target, const int32_t* rect, GLuint* framebuffer, GLint* top, GLint* bottom) {
        if (!target) {
            *framebuffer = 0;
            *top = windowHeight - rect[1];
            *bottom = windowHeight - (rect[1] + rect[3]);
            return true;
        }
        auto found = d.targets.find(target);
        if (found == d.targets.end()) return false;
        *framebuffer = found->second.framebuffer;
        if (found->second.upright) {
            *top = found->second.height - rect[1];
            *bottom = found->second.height - (rect[1] + rect[3]);
        } else {
            *top = rect[1];
            *bottom = rect[1] + rect[3];
        }
        return true;
    };
    GLuint sourceFb = 0, destinationFb = 0;
    GLint sourceTop = 0, sourceBottom = 0, destinationTop = 0, destinationBottom = 0;
    if (!edges(source, sourceRect, &sourceFb, &sourceTop, &sourceBottom) ||
        !edges(destination, destinationRect, &destinationFb, &destinationTop, &destinationBottom))
        return false;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, sourceFb);
    gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, destinationFb);
    if (!sourceFb) gl->ReadBuffer(GL_BACK);
    gl->BlitFramebuffer(sourceRect[0], sourceBottom, sourceRect[0] + sourceRect[2], sourceTop, destinationRect[0],
                        destinationBottom, destinationRect[0] + destinationRect[2], destinationTop, GL_COLOR_BUFFER_BIT,
                        linear ? GL_LINEAR : GL_NEAREST);
    gl->BindFramebuffer(GL_FRAMEBUFFER, d.cache.framebuffer);
    return gl->GetError() == GL_NO_ERROR;
}

// ---------------------------------------------------------------- buffers

GpuBuffer RealGpu::CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) {
    if (!CurrentWindow() || bytes == 0) return 0;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    GLuint id = 0;
    gl->GenBuffers(1, &id);
    GLenum binding = kind == GpuBufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    gl->BindBuffer(binding, id);
    (kind == GpuBufferKind::Vertex ? d.cache.arrayBuffer : d.cache.elementBuffer) = id;
    gl->BufferData(binding, GLsizeiptr(bytes), data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    GpuBuffer handle = d.next++;
    d.buffers[handle] = Device::Buffer{id, kind, bytes};
    return handle;
}

bool RealGpu::UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) {
    if (!CurrentWindow() || !data) return false;
    Device& d = *m_pDevice;
    auto found = d.buffers.find(buffer);
    if (found == d.buffers.end() || uint64_t(offset) + bytes > found->second.size) return false;
    const Device::Buffer& b = found->second;
    GLenum binding = b.kind == GpuBufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    m_pGl->BindBuffer(binding, b.id);
    (b.kind == GpuBufferKind::Vertex ? d.cache.arrayBuffer : d.cache.elementBuffer) = b.id;
    m_pGl->BufferSubData(binding, GLintptr(offset), GLsizeiptr(bytes), data);
    // The same buffer at the same place may now hold another layout's bytes.
    d.cache.layoutKnown = d.cache.layoutKnown && d.cache.layout.buffer != b.id;
    return true;
}

void RealGpu::DestroyBuffer(GpuBuffer buffer) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    auto found = d.buffers.find(buffer);
    if (found == d.buffers.end()) return;
    GLuint id = found->second.id;
    if (d.cache.arrayBuffer == id) d.cache.arrayBuffer = 0;
    if (d.cache.elementBuffer == id) d.cache.elementBuffer = 0;
    if (d.cache.layout.buffer == id) d.cache.layoutKnown = false;
    m_pGl->DeleteBuffers(1, &id);
    d.buffers.erase(found);
}

// ---------------------------------------------------------------- drawing

bool RealGpu::Draw(const GpuState& state, const GpuDrawCall& call) {
    if (!CurrentWindow()) return false;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    Device::Cache& c = d.cache;
    const GpuVertexLayout& layout = state.layout;

    // What the call reads must lie inside its buffers.
    auto vertices = d.buffers.find(call.vertices);
    if (vertices == d.buffers.end() || vertices->second.kind != GpuBufferKind::Vertex || layout.stride == 0 ||
        call.vertexCount == 0)
        return false;
    int positionSize = layout.screenSpace ? 16 : 12;
    if (layout.position < 0 || layout.position + positionSize > layout.stride ||
        (layout.normal >= 0 && layout.normal + 12 > layout.stride) ||
        (layout.colour >= 0 && layout.colour + 4 > layout.stride) || (layout.uv >= 0 && layout.uv + 8 > layout.stride) ||
        (layout.boneIndices >= 0 && layout.boneIndices + 4 > layout.stride) ||
        (layout.boneWeights >= 0 && layout.boneWeights + 16 > layout.stride))
        return false;
    bool skinned = layout.boneIndices >= 0 && layout.boneWeights >= 0 && !layout.screenSpace;
    if (skinned && (state.boneCount <= 0 || state.boneCount > d.maxBones || !state.bones)) return false;
    if (uint64_t(call.vertexOffset) + uint64_t(call.vertexCount) * layout.stride > vertices->second.size) return false;
    const Device::Buffer* indices = nullptr;
    if (call.indices) {
        auto found = d.buffers.find(call.indices);
        if (found == d.buffers.end() || found->second.kind != GpuBufferKind::Index || call.indexCount == 0 ||
            (uint64_t(call.firstIndex) + call.indexCount) * 2 > found->second.size)
            return false;
        indices = &found->second;
    }
    const Device::Texture* texture = nullptr;
    if (state.texture) {
        auto found = d.textures.find(state.texture);
        if (found == d.textures.end()) return false;
        texture = &found->second;
    }

    bool first = !c.known;
    auto toggle = [&](GLenum cap, bool on, bool& cached) {
        if (!first && cached == on) return;
        on ? gl->Enable(cap) : gl->Disable(cap);
        cached = on;
        ++m_ui64StateChanges;
    };
    toggle(GL_DEPTH_TEST, state.depthTest, c.depthTest);
    GLenum depthFunc = GlCompare(state.depthFunc);
    if (first || c.depthFunc != depthFunc) {
        gl->DepthFunc(depthFunc);
        c.depthFunc = depthFunc;
        ++m_ui64StateChanges;
    }
    if (first || c.depthWrite != state.depthWrite) {
        gl->DepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
        c.depthWrite = state.depthWrite;
        ++m_ui64StateChanges;
    }
    toggle(GL_BLEND, state.blend, c.blend);
    GLenum src = GlBlend(state.srcBlend), dst = GlBlend(state.dstBlend);
    if (state.blend && (first || c.srcBlend != src || c.dstBlend != dst)) {
        gl->BlendFunc(src, dst);
        c.srcBlend = src;
        c.dstBlend = dst;
        ++m_ui64StateChanges;
    }
    toggle(GL_CULL_FACE, state.cull != GpuCull::None, c.cull);
    GLenum cullFace = state.cull == GpuCull::Front ? GL_FRONT : GL_BACK;
    if (state.cull != GpuCull::None && (first || c.cullFace != cullFace)) {
        gl->CullFace(cullFace);
        c.cullFace = cullFace;
        ++m_ui64StateChanges;
    }
    // Targets are drawn upside down (see SetViewport), which turns the winding over.
    GLenum frontFace = d.flipped ? GL_CW : GL_CCW;
    if (first || c.frontFace != frontFace) {
        gl->FrontFace(frontFace);
        c.frontFace = frontFace;
        ++m_ui64StateChanges;
    }
    GLenum polygonMode = state.fill == GpuFill::Point ? GL_POINT : state.fill == GpuFill::Wire ? GL_LINE : GL_FILL;
    if (first || c.polygonMode != polygonMode) {
        gl->PolygonMode(GL_FRONT_AND_BACK, polygonMode);
        c.polygonMode = polygonMode;
        ++m_ui64StateChanges;
    }

    Device::Program& program = d.programs[state.shade == GpuShade::Flat ? 1 : 0];
    if (first || c.program != program.id) {
        gl->UseProgram(program.id);
        c.program = program.id;
        ++m_ui64StateChanges;
    }
    Device::UniformSlot* u = program.slots;
    auto matrix = [&](EUniform slot, const float* value) {
        if (Changed(u[slot], value, 64)) {
            gl->UniformMatrix4fv(u[slot].location, 1, GL_FALSE, value);
            ++m_ui64StateChanges;
        }
    };
    auto integer = [&](EUniform slot, int value) {
        if (Changed(u[slot], &value, sizeof(value))) {
            gl->Uniform1i(u[slot].location, value);
            ++m_ui64StateChanges;
        }
    };
    auto number = [&](EUniform slot, float value) {
        if (Changed(u[slot], &value, sizeof(value))) {
            gl->Uniform1f(u[slot].location, value);
            ++m_ui64StateChanges;
        }
    };
    auto vec3 = [&](EUniform slot, const float* value, int count) {
        if (Changed(u[slot], value, uint32_t(12 * count))) {
            gl->Uniform3fv(u[slot].location, count, value);
            ++m_ui64StateChanges;
        }
    };
    auto vec4 = [&](EUniform slot, const float* value) {
        if (Changed(u[slot], value, 16)) {
            gl->Uniform4fv(u[slot].location, 1, value);
            ++m_ui64StateChanges;
        }
    };
    integer(U_SCREEN, layout.screenSpace ? 1 : 0);
    if (layout.screenSpace) {
        float size[2] = {float(d.viewport[2] > 0 ? d.viewport[2] : 1), float(d.viewport[3] > 0 ? d.viewport[3] : 1)};
        if (Changed(u[U_SCREEN_SIZE], size, sizeof(size))) {
            gl->Uniform2f(u[U_SCREEN_SIZE].location, size[0], size[1]);
            ++m_ui64StateChanges;
        }
    } else {
        matrix(U_WORLD, state.world);
        matrix(U_VIEW, state.view);
        matrix(U_PROJECTION, state.projection);
        integer(U_SKINNED, skinned ? 1 : 0);
        // Bones change every frame: sent with every skinned draw.
        if (skinned && u[U_BONES].location >= 0) {
            gl->UniformMatrix4fv(u[U_BONES].location, state.boneCount, GL_FALSE, state.bones);
            ++m_ui64StateChanges;
        }
    }
    number(U_FLIP_Y, d.flipped ? -1.0f : 1.0f);
    integer(U_HAS_COLOUR, layout.colour >= 0 ? 1 : 0);
    bool lighting = state.lighting && !layout.screenSpace;
    integer(U_LIGHTING, lighting ? 1 : 0);
    integer(U_VERTEX_ALPHA, state.vertexAlpha ? 1 : 0);
    vec4(U_MATERIAL, state.materialColour);
    if (lighting) {
        vec3(U_AMBIENT, state.ambient, 1);
        number(U_MATERIAL_AMBIENT, state.materialAmbient);
        number(U_MATERIAL_DIFFUSE, state.materialDiffuse);
        int lights = state.lightCount < 0 ? 0 : state.lightCount > GpuState::kMaxLights ? GpuState::kMaxLights : state.lightCount;
        integer(U_LIGHT_COUNT, lights);
        if (lights) {
            float directions[GpuState::kMaxLights * 3], colours[GpuState::kMaxLights * 3];
            for (int i = 0; i < lights; ++i)
                for (int k = 0; k < 3; ++k) {
                    directions[i * 3 + k] = state.lights[i].direction[k];
                    colours[i * 3 + k] = state.lights[i].colour[k];
                }
            vec3(U_LIGHT_DIRECTION, directions, lights);
            vec3(U_LIGHT_COLOUR, colours, lights);
        }
    }
    integer(U_TEXTURE_TRANSFORM, state.textureTransform && texture ? 1 : 0);
    if (state.textureTransform && texture) matrix(U_TEXTURE_MATRIX, state.textureMatrix);
    integer(U_TEXTURED, texture ? 1 : 0);
    integer(U_TEXTURE, 0);
    integer(U_CUBE, texture && texture->cube ? 1 : 0);
    integer(U_CUBE_TEXTURE, kCubeUnit);
    integer(U_ALPHA_FUNC, int(state.alphaFunc));
    number(U_ALPHA_REF, float(state.alphaRef));
    bool fog = state.fog && !layout.screenSpace;
    integer(U_FOG, fog ? 1 : 0);
    if (fog) {
        integer(U_FOG_TYPE, int(state.fogType));
        float fogColour[3] = {state.fogColour.r / 255.0f, state.fogColour.g / 255.0f, state.fogColour.b / 255.0f};
        vec3(U_FOG_COLOUR, fogColour, 1);
        number(U_FOG_START, state.fogStart);
        number(U_FOG_END, state.fogEnd);
        number(U_FOG_DENSITY, state.fogDensity);
    }

    if (texture) {
        GLuint& bound = texture->cube ? c.cubeTexture : c.texture;
        if (first || bound != texture->id) {
            if (texture->cube) {
                gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
                gl->BindTexture(GL_TEXTURE_CUBE_MAP, texture->id);
            }
            gl->ActiveTexture(GL_TEXTURE0);
            if (!texture->cube) gl->BindTexture(GL_TEXTURE_2D, texture->id);
            bound = texture->id;
            ++m_ui64StateChanges;
        }
        GLuint& sampler = d.samplers[SamplerKey(state)];
        if (!sampler) {
            static const GLint kMin[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                         GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
            static const GLint kMag[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR};
            gl->GenSamplers(1, &sampler);
            gl->SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, kMin[uint32_t(state.filter) % 6]);
            gl->SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, kMag[uint32_t(state.filter) % 6]);
            gl->SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressOf(state.addressU));
            gl->SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressOf(state.addressV));
            float borderColour[4] = {state.borderColour.r / 255.0f, state.borderColour.g / 255.0f,
                                     state.borderColour.b / 255.0f, state.borderColour.a / 255.0f};
            gl->SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColour);
        }
        GLuint& boundSampler = texture->cube ? c.cubeSampler : c.sampler;
        if (first || boundSampler != sampler) {
            gl->BindSampler(texture->cube ? kCubeUnit : 0, sampler);
            boundSampler = sampler;
            ++m_ui64StateChanges;
        }
    }

    Device::Layout wanted{vertices->second.id, call.vertexOffset, layout};
    if (first || !c.layoutKnown || !(c.layout == wanted)) {
        if (c.arrayBuffer != wanted.buffer) {
            gl->BindBuffer(GL_ARRAY_BUFFER, wanted.buffer);
            c.arrayBuffer = wanted.buffer;
        }
        GlPointAttributes(gl, layout, call.vertexOffset);
        c.layout = wanted;
        c.layoutKnown = true;
        ++m_ui64StateChanges;
    }
    c.known = true;

    GLenum mode = GlPrimitive(call.primitive);
    if (indices) {
        if (c.elementBuffer != indices->id) {
            gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->id);
            c.elementBuffer = indices->id;
        }
        gl->DrawElements(mode, GLsizei(call.indexCount), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(uintptr_t(call.firstIndex) * 2));
    } else {
        gl->DrawArrays(mode, 0, GLsizei(call.vertexCount));
    }
    return true;
}

// ---------------------------------------------------------------- bench seam

uint32_t RealGpu::GlBufferName(GpuBuffer buffer) const {
    if (!m_pDevice) return 0;
    auto found = m_pDevice->buffers.find(buffer);
    return found == m_pDevice->buffers.end() ? 0 : found->second.id;
}

uint32_t RealGpu::GlTextureName(GpuTexture texture) const {
    if (!m_pDevice) return 0;
    auto found = m_pDevice->textures.find(texture);
    return found == m_pDevice->textures.end() ? 0 : found->second.id;
}

uint32_t RealGpu::GlSamplerName(const GpuState& state) const {
    if (!m_pDevice) return 0;
    auto found = m_pDevice->samplers.find(SamplerKey(state));
    return found == m_pDevice->samplers.end() ? 0 : found->second;
}

uint32_t RealGpu::GlProgramName(GpuShade shade) const {
    return m_pDevice ? m_pDevice->programs[shade == GpuShade::Flat ? 1 : 0].id : 0;
}

int32_t RealGpu::GlUniformLocation(GpuShade shade, const char* name) const {
    if (!m_pDevice || !name) return -1;
    const Device::Program& program = m_pDevice->programs[shade == GpuShade::Flat ? 1 : 0];
    for (int i = 0; i < U_COUNT; ++i)
        if (!std::strcmp(kUniformNames[i], name)) return program.slots[i].location;
    return -1;
}

uint32_t RealGpu::GlVertexArrayName() const { return m_pDevice ? m_pDevice->vertexArray : 0; }

void RealGpu::ForgetGlState() {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    Device::Cache& c = d.cache;
    c.known = false;
    c.layoutKnown = false;
    // Compared without the known flag: 0 makes the next use bind again.
    c.arrayBuffer = 0;
    c.elementBuffer = 0;
    c.texture = c.cubeTexture = c.sampler = c.cubeSampler = 0;
    for (Device::Program& program : d.programs)
        for (Device::UniformSlot& slot : program.slots) slot.known = false;
    // What Open set once and the device never sends again.
    Functions* gl = m_pGl;
    gl->BindVertexArray(d.vertexArray);
    gl->ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl->Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
}

bool RealGpu::Probe() {
    if (!AcquireVideo()) {
        std::fprintf(stderr, "K_Err: no OpenGL context could be made: the display did not start: %s\n", SDL_GetError());
        return false;
    }
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SetGlAttributes();
    bool ok = false;
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            ok = true;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // The caller's message names no cause; the display's own reason goes to the log.
    if (!ok) std::fprintf(stderr, "K_Err: no OpenGL context could be made: %s\n", SDL_GetError());
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    ReleaseVideo();
    return ok;
}

}  // namespace platform

// Under AddressSanitizer nothing is ever unloaded. The GL driver and its helpers keep
// thread-local blocks; once such a library is unloaded, LeakSanitizer's scan at exit still
// walks the freed block and crashes now and then ("Tracer caught signal 11"), failing a
// run that leaked nothing. This definition takes the place of the C library's for every
// library in the process.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K_KEEP_LIBRARIES_LOADED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define K_KEEP_LIBRARIES_LOADED 1
#endif
#ifdef K_KEEP_LIBRARIES_LOADED
extern "C" int dlclose(void*) { return 0; }
#endif
