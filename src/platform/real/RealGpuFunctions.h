/*
 * Keeps the GL entry points in one list, K_GL_FUNCTIONS, and expands it twice: here into the null
 * pointers of RealGpu::Functions, and in Load into the lookups that fill them by name. An entry
 * added to the list is therefore declared, loaded and checked together. GL is called through this
 * table, so Load must succeed with a context current before any pointer is used. The free
 * functions turn the device's enums and vertex layouts into GL values and calls; GlPointAttributes
 * also needs the vertex buffer bound beforehand, because GL takes the buffer from that binding.
 */
#pragma once
// The GL entry points of the GPU stand-in, taken from the context's driver when the device
// opens. Only the device and code that drives its context by hand beside it (a benchmark's
// baseline, through RealGpu::GlFunctions) include this.
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/real/RealGpu.h"

namespace platform {

// The GL entry points the stand-in uses, taken from the context's driver.
#define K_GL_FUNCTIONS(X)                                            \
    X(Viewport, decltype(&::glViewport))                             \
    X(ClearColor, decltype(&::glClearColor))                         \
    X(ClearDepth, decltype(&::glClearDepth))                         \
    X(ClearStencil, decltype(&::glClearStencil))                     \
    X(Clear, decltype(&::glClear))                                   \
    X(ReadBuffer, decltype(&::glReadBuffer))                         \
    X(PixelStorei, decltype(&::glPixelStorei))                       \
    X(ReadPixels, decltype(&::glReadPixels))                         \
    X(GetError, decltype(&::glGetError))                             \
    X(GetIntegerv, decltype(&::glGetIntegerv))                       \
    X(GetString, decltype(&::glGetString))                           \
    X(Enable, decltype(&::glEnable))                                 \
    X(Disable, decltype(&::glDisable))                               \
    X(DepthFunc, decltype(&::glDepthFunc))                           \
    X(DepthMask, decltype(&::glDepthMask))                           \
    X(BlendFunc, decltype(&::glBlendFunc))                           \
    X(CullFace, decltype(&::glCullFace))                             \
    X(FrontFace, decltype(&::glFrontFace))                           \
    X(PolygonMode, decltype(&::glPolygonMode))                       \
    X(Scissor, decltype(&::glScissor))                               \
    X(ColorMask, decltype(&::glColorMask))                           \
    X(StencilMask, decltype(&::glStencilMask))                       \
    X(GenTextures, decltype(&::glGenTextures))                       \
    X(DeleteTextures, decltype(&::glDeleteTextures))                 \
    X(BindTexture, decltype(&::glBindTexture))                       \
    X(TexImage2D, decltype(&::glTexImage2D))                         \
    X(TexParameteri, decltype(&::glTexParameteri))                   \
    X(DrawArrays, decltype(&::glDrawArrays))                         \
    X(DrawElements, decltype(&::glDrawElements))                     \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                         \
    X(CompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)           \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                     \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)               \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                     \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)           \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)     \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                   \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)             \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                   \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)             \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)       \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                     \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                               \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                         \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                               \
    X(BufferData, PFNGLBUFFERDATAPROC)                               \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC)                         \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                     \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC)                     \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)               \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)     \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)   \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)             \
    X(VertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                       \
    X(CreateShader, PFNGLCREATESHADERPROC)                           \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                           \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                         \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                             \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                   \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                         \
    X(AttachShader, PFNGLATTACHSHADERPROC)                           \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)               \
    X(BindFragDataLocation, PFNGLBINDFRAGDATALOCATIONPROC)           \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                             \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                           \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                 \
    X(DeleteShader, PFNGLDELETESHADERPROC)                           \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                         \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                               \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)               \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                                 \
    X(Uniform1f, PFNGLUNIFORM1FPROC)                                 \
    X(Uniform2f, PFNGLUNIFORM2FPROC)                                 \
    X(Uniform3fv, PFNGLUNIFORM3FVPROC)                               \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC)                               \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                   \
    X(GenSamplers, PFNGLGENSAMPLERSPROC)                             \
    X(DeleteSamplers, PFNGLDELETESAMPLERSPROC)                       \
    X(BindSampler, PFNGLBINDSAMPLERPROC)                             \
    X(SamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)                 \
    X(SamplerParameterfv, PFNGLSAMPLERPARAMETERFVPROC)               \
    X(ProvokingVertex, PFNGLPROVOKINGVERTEXPROC)                     \
    X(GetStringi, PFNGLGETSTRINGIPROC)                               \
    X(Finish, decltype(&::glFinish))

// The table of GL pointers, named as in GL but without the prefix, so gl->Enable stands for
// glEnable. The pointers start null. A failed Load leaves the missing ones null and the others
// filled, so the table is fit for use only once Load has returned true. On some platforms the
// addresses a driver returns are valid only for the context that was current when they were asked
// for, so the table should live and die with its context and be loaded again for a new one.
struct RealGpu::Functions {
// Turns each entry into a member: X(Enable, decltype(&::glEnable)) becomes a pointer called Enable
// with the type of glEnable. The decltype entries only borrow the type from the header's
// declaration and do not call or link that function; the newer functions take their pointer types
// from glext.h. Either way the type carries the calling convention, which must match the driver's.
#define K_GL_MEMBER(name, type) type name = nullptr;
    K_GL_FUNCTIONS(K_GL_MEMBER)
#undef K_GL_MEMBER

    // False when the driver lacks one of them.
    bool Load();
};

// Points the program's vertex attributes (position, normal, colour, texture coordinates) at
// the vertex buffer bound to GL_ARRAY_BUFFER, laid out as given from the byte offset on; the
// absent ones take their constant values.
void GlPointAttributes(const RealGpu::Functions* gl, const GpuVertexLayout& layout, uint32_t vertexOffset);

// The GL values the device sends for its states.
GLenum GlCompare(GpuCompare compare);
// Values outside the table give GL_ONE, while GlCompare wraps its index instead. A new blend
// factor needs a table entry at the position of its enum value, and the limit in the range check
// raised with it, or it silently draws as GL_ONE.
GLenum GlBlend(GpuBlend blend);
// Gives the mode passed to DrawArrays or DrawElements. Counts are not turned into primitives here:
// the caller passes vertices or indices, so two separate triangles need 6 and a strip of two needs
// 4.
GLenum GlPrimitive(GpuPrimitive primitive);

}  // namespace platform
