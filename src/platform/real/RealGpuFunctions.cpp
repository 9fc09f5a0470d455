// The GL entry points taken from the driver, and the GL values and vertex attributes the
// device and its benchmark baseline send alike.
#include "platform/real/RealGpuFunctions.h"

#include <SDL2/SDL.h>

#include <cstdint>

namespace platform {

bool RealGpu::Functions::Load() {
    bool ok = true;
// The stringised name gets the gl prefix, so Viewport looks up "glViewport" and fills the member
// Viewport. A missing entry does not stop the loop of lookups: the rest are still filled and ok
// stays false.
#define K_GL_LOAD(name, type)                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));          \
    ok = ok && name != nullptr;
    K_GL_FUNCTIONS(K_GL_LOAD)
#undef K_GL_LOAD
    return ok;
}

void GlPointAttributes(const RealGpu::Functions* gl, const GpuVertexLayout& layout, uint32_t vertexOffset) {
    auto pointer = [&](GLuint index, int16_t offset, GLint size, GLenum type, GLboolean normalised) {
        // With its array disabled, an attribute takes one constant value for every vertex.
        if (offset < 0) {
            gl->DisableVertexAttribArray(index);
            return;
        }
        gl->EnableVertexAttribArray(index);
        // Both offsets are in bytes from the buffer's start: a vertexOffset of 64 and a normal at
        // 12 give 76.
        gl->VertexAttribPointer(index, size, type, normalised, layout.stride,
                                reinterpret_cast<const void*>(uintptr_t(vertexOffset) + uintptr_t(offset)));
    };
    pointer(0, layout.position, layout.screenSpace ? 4 : 3, GL_FLOAT, GL_FALSE);
    pointer(1, layout.normal, 3, GL_FLOAT, GL_FALSE);
    // Normalised, so a byte of 255 reaches the program as 1.0.
    pointer(2, layout.colour, 4, GL_UNSIGNED_BYTE, GL_TRUE);
    pointer(3, layout.uv, 2, GL_FLOAT, GL_FALSE);
    // These constants are context state that persists between draws, so they are set again
    // whenever the attribute is absent.
    if (layout.normal < 0) gl->VertexAttrib4f(1, 0.0f, 0.0f, 1.0f, 0.0f);
    if (layout.uv < 0) gl->VertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 1.0f);
    // Bone numbers go as whole floats.
    pointer(4, layout.boneIndices, 4, GL_UNSIGNED_BYTE, GL_FALSE);
    pointer(5, layout.boneWeights, 4, GL_FLOAT, GL_FALSE);
}

GLenum GlCompare(GpuCompare compare) {
    static const GLenum kMap[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // The mask keeps the index inside the eight entries; a value of 9 would read entry 1, GL_LESS.
    return kMap[uint32_t(compare) & 7];
}

GLenum GlBlend(GpuBlend blend) {
    static const GLenum kMap[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    uint32_t index = uint32_t(blend);
    // Values past the ten entries blend as GL_ONE.
    return index < 10 ? kMap[index] : GL_ONE;
}

GLenum GlPrimitive(GpuPrimitive primitive) {
    switch (primitive) {
        case GpuPrimitive::Points: return GL_POINTS;
        case GpuPrimitive::Lines: return GL_LINES;
        case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
        case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case GpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
        // Any value not named above draws as a triangle list.
        default: return GL_TRIANGLES;
    }
}

}  // namespace platform
