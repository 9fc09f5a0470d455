// The GPU stand-in's programs: the GLSL that stands in for the fixed-function pipeline, and
// building it with smooth or flat colours.
#include <cstdio>
#include <string>

#include "platform/real/RealGpuDevice.h"

namespace platform {

namespace {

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

// Colour comes from vColour, times the cube map or the 2D texture, then passes the alpha test,
// then fog. The test works on alpha rounded to whole steps of 0 to 255, so uAlphaRef must be on
// that scale: alpha 0.5 becomes floor(127.5 + 0.5) = 128. A uAlphaFunc outside 1 to 7 discards the
// fragment. The fog factor f is the share of the colour kept: linear fog from 10 to 50 at depth 20
// gives 30 / 40 = 0.75. The 1e-6 floor keeps equal start and end from dividing by zero.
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

}  // namespace

// Entry i names the uniform whose location BuildProgram puts in slots[i], so the order has to
// follow the U_ indices. A missing entry would still compile and leave a null name at the end.
// Arrays are listed by their first element, whose location is the one GL takes for setting the
// array from its start.
const char* const kUniformNames[U_COUNT] = {
    "uWorld", "uView", "uProjection", "uScreen", "uScreenSize", "uFlipY", "uHasColour", "uLighting", "uVertexAlpha",
    "uAmbient", "uMaterial", "uMaterialAmbient", "uMaterialDiffuse", "uLightCount", "uLightDirection[0]",
    "uLightColour[0]", "uTextureTransform", "uTextureMatrix", "uTextured", "uTexture", "uAlphaFunc", "uAlphaRef",
    "uFog", "uFogType", "uFogColour", "uFogStart", "uFogEnd", "uFogDensity", "uSkinned", "uBones[0]", "uCube",
    "uCubeTexture"};

namespace {

// Whether a shader compiled or a program linked; the driver's log goes to standard error.
bool Built(RealGpu::Functions* gl, GLuint id, bool program) {
    // Starts at zero so that a query that writes nothing counts as a failure.
    GLint ok = 0;
    program ? gl->GetProgramiv(id, GL_LINK_STATUS, &ok) : gl->GetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    // The zeroed buffer, with one byte held back from the driver, keeps the text terminated; a
    // longer log is cut short.
    char log[1024] = {};
    program ? gl->GetProgramInfoLog(id, sizeof(log) - 1, nullptr, log) : gl->GetShaderInfoLog(id, sizeof(log) - 1, nullptr, log);
    std::fprintf(stderr, "K_Err: the GPU %s: %s\n", program ? "program does not link" : "shader does not compile", log);
    // The failed object is deleted here, so callers have nothing to release: Compile turns the
    // failure into 0 and BuildProgram just returns false.
    program ? gl->DeleteProgram(id) : gl->DeleteShader(id);
    return false;
}

// Puts a prologue ahead of the body and compiles the result, returning 0 on failure. The #version
// line must come first in GLSL, which is why the bodies carry none. With flat true and bones 0 the
// prologue defines INTERPOLATION as flat and MAX_BONES as 1, since a GLSL array cannot have zero
// length.
GLuint Compile(RealGpu::Functions* gl, GLenum kind, const char* body, bool flat, int32_t bones) {
    std::string source = std::string("#version 330 core\n#define INTERPOLATION ") + (flat ? "flat" : "smooth") +
                         "\n#define MAX_BONES " + std::to_string(bones > 0 ? bones : 1) + "\n" + body;
    // The pointer is into source, which lives to the end of the function; GL copies the text
    // during ShaderSource. The null length array tells GL that the string is null-terminated.
    const char* text = source.c_str();
    GLuint shader = gl->CreateShader(kind);
    gl->ShaderSource(shader, 1, &text, nullptr);
    gl->CompileShader(shader);
    return Built(gl, shader, false) ? shader : 0;
}

}  // namespace

// Compiles both stages with the same settings, links them and records the uniform locations. Both
// stages need the same flat value, because vColour must be declared with matching interpolation on
// each side. The program argument is written only after a successful link, so on false it keeps
// what it held. A GL context must be current.
bool BuildProgram(RealGpu::Functions* gl, RealGpu::Device::Program* program, bool flat, int32_t bones) {
    GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexShader, flat, bones);
    GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, kFragmentShader, flat, bones);
    // Both stages are compiled before either is checked, so one run reports the errors of both.
    // Whichever one did compile is deleted here, as Built has already deleted the other.
    if (!vertex || !fragment) {
        if (vertex) gl->DeleteShader(vertex);
        if (fragment) gl->DeleteShader(fragment);
        return false;
    }
    GLuint id = gl->CreateProgram();
    gl->AttachShader(id, vertex);
    gl->AttachShader(id, fragment);
    // Output bindings take effect at link time, so this has to come before LinkProgram.
    gl->BindFragDataLocation(id, 0, "fragColour");
    gl->LinkProgram(id);
    // A shader that is still attached is only marked for deletion, and GL frees it along with the
    // program. Doing this before the link check covers the failure path too, where Built deletes
    // the program.
    gl->DeleteShader(vertex);
    gl->DeleteShader(fragment);
    if (!Built(gl, id, true)) return false;
    program->id = id;
    for (int i = 0; i < U_COUNT; ++i) {
        // A fresh slot replaces whatever an earlier build left there, since locations belong to
        // one linked program.
        program->slots[i] = RealGpu::Device::UniformSlot{};
        // The location is -1 for a uniform the linker dropped as unused; GL ignores values set at
        // -1, so that is no error.
        program->slots[i].location = gl->GetUniformLocation(id, kUniformNames[i]);
    }
    return true;
}

}  // namespace platform
