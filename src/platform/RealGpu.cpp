/*
 * Keeps one OpenGL 3.3 core context on an SDL window and clears, swaps and reads back its frames.
 * Open calls AcquireVideo, creates the context and loads the driver's functions; Close undoes this
 * and calls ReleaseVideo. Clear, Present and ReadPixels first go through CurrentWindow, which
 * finds the window by id and makes the context current, so they do nothing once the window is
 * gone. Probe works apart from the open context, on a hidden window of its own.
 */
#include "platform/RealGpu.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include "platform/RealWindow.h"

namespace platform {

// The few GL entry points the stand-in uses, taken from the context's driver.
struct RealGpu::Functions {
    void(APIENTRY* m_pfnViewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* m_pfnClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* m_pfnClear)(GLbitfield);
    void(APIENTRY* m_pfnReadBuffer)(GLenum);
    void(APIENTRY* m_pfnPixelStorei)(GLenum, GLint);
    void(APIENTRY* m_pfnReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    GLenum(APIENTRY* m_pfnGetError)();

    // Succeeds only when none of the seven pointers is null, so calls through m_pGl need no checks
    // of their own. It runs with the new context current, because on some platforms the addresses
    // belong to a context.
    bool Load() {
        m_pfnViewport = reinterpret_cast<decltype(m_pfnViewport)>(SDL_GL_GetProcAddress("glViewport"));
        m_pfnClearColor = reinterpret_cast<decltype(m_pfnClearColor)>(SDL_GL_GetProcAddress("glClearColor"));
        m_pfnClear = reinterpret_cast<decltype(m_pfnClear)>(SDL_GL_GetProcAddress("glClear"));
        m_pfnReadBuffer = reinterpret_cast<decltype(m_pfnReadBuffer)>(SDL_GL_GetProcAddress("glReadBuffer"));
        m_pfnPixelStorei = reinterpret_cast<decltype(m_pfnPixelStorei)>(SDL_GL_GetProcAddress("glPixelStorei"));
        m_pfnReadPixels = reinterpret_cast<decltype(m_pfnReadPixels)>(SDL_GL_GetProcAddress("glReadPixels"));
        m_pfnGetError = reinterpret_cast<decltype(m_pfnGetError)>(SDL_GL_GetProcAddress("glGetError"));
        return m_pfnViewport && m_pfnClearColor && m_pfnClear && m_pfnReadBuffer && m_pfnPixelStorei &&
               m_pfnReadPixels && m_pfnGetError;
    }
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

RealGpu::~RealGpu() { Close(); }

bool RealGpu::Open(WindowHandle window) {
    // Reopening drops the earlier context first, so each failure below has just the one
    // AcquireVideo made here to undo.
    Close();
    if (!AcquireVideo()) return false;
    SDL_Window* native = m_Windows.NativeOf(window);
    SDL_GLContext context = native ? SDL_GL_CreateContext(native) : nullptr;
    if (!context) {
        ReleaseVideo();
        return false;
    }
    Functions* gl = new Functions();
    if (!gl->Load()) {
        delete gl;
        SDL_GL_DeleteContext(context);
        ReleaseVideo();
        return false;
    }
    // Members are set only after every step has worked; a failed Open leaves the object closed.
    m_pGl = gl;
    m_pContext = context;
    m_ui32WindowId = SDL_GetWindowID(native);
    return true;
}

void RealGpu::Close() {
    // m_pContext marks an open device. Testing it makes a second Close, or the destructor after
    // one, do nothing, and keeps one ReleaseVideo for each successful Open.
    if (!m_pContext) return;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
    m_pContext = nullptr;
    delete m_pGl;
    m_pGl = nullptr;
    m_ui32WindowId = 0;
    ReleaseVideo();
}

SDL_Window* RealGpu::CurrentWindow() {
    if (!m_pContext) return nullptr;
    SDL_Window* native = SDL_GetWindowFromID(m_ui32WindowId);
    if (!native) return nullptr;
    // The switch is skipped when nothing would change. Both are compared, since the same context
    // can be current on another window.
    if (SDL_GL_GetCurrentContext() != m_pContext || SDL_GL_GetCurrentWindow() != native)
        if (SDL_GL_MakeCurrent(native, static_cast<SDL_GLContext>(m_pContext)) != 0) return nullptr;
    return native;
}

void RealGpu::Clear(Color color) {
    SDL_Window* native = CurrentWindow();
    if (!native) return;
    int width = 0, height = 0;
    // The drawable size is in pixels and can exceed the window size on high-density displays.
    SDL_GL_GetDrawableSize(native, &width, &height);
    m_pGl->m_pfnViewport(0, 0, width, height);
    // Channels become the 0 to 1 floats GL takes: 255 gives 1.0 and 51 gives 0.2.
    m_pGl->m_pfnClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    m_pGl->m_pfnClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RealGpu::Present() {
    if (SDL_Window* native = CurrentWindow()) SDL_GL_SwapWindow(native);
}

bool RealGpu::ReadPixels(int x, int y, int width, int height, uint8_t* rgba) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || !rgba) return false;
    // Old errors are drained first, so that the check after the read reports on this read alone.
    while (m_pGl->m_pfnGetError() != GL_NO_ERROR) {
    }
    // Rows follow each other without padding, so rgba has to hold width * height * 4 bytes; GL
    // delivers the bottom row first.
    m_pGl->m_pfnPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The presented frame is in the front buffer.
    m_pGl->m_pfnReadBuffer(GL_FRONT);
    m_pGl->m_pfnReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = m_pGl->m_pfnGetError() == GL_NO_ERROR;
    // Back to the default read buffer of a double-buffered context, also when the read failed.
    m_pGl->m_pfnReadBuffer(GL_BACK);
    return ok;
}

bool RealGpu::Probe() {
    if (!AcquireVideo()) return false;
    // Creating the test context makes it current, so the window and context in use are remembered
    // here and put back at the end.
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
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    ReleaseVideo();
    return ok;
}

bool RealGpu::MakeCurrent() { return false; }
void RealGpu::ReleaseCurrent() {}
bool RealGpu::IsCurrent() { return false; }
int32_t RealGpu::DisplayModeCount() { return 0; }
bool RealGpu::DisplayMode(int32_t, GpuDisplayMode*) { return false; }
bool RealGpu::WindowSize(int32_t*, int32_t*) { return false; }
void RealGpu::ClearViewport(uint32_t, Color, float) {}
bool RealGpu::ReadTargetPixels(GpuTarget, int, int, int, int, uint8_t*) { return false; }
GpuTexture RealGpu::CreateTexture(int32_t, int32_t, GpuTextureFormat, int32_t) { return 0; }
bool RealGpu::UploadTexture(GpuTexture, int32_t, const void*, uint32_t) { return false; }
void RealGpu::DestroyTexture(GpuTexture) {}
GpuTarget RealGpu::CreateTarget(int32_t, int32_t, bool, bool) { return 0; }
GpuTexture RealGpu::TargetTexture(GpuTarget) { return 0; }
void RealGpu::DestroyTarget(GpuTarget) {}
bool RealGpu::BindTarget(GpuTarget) { return false; }
void RealGpu::SetViewport(int32_t, int32_t, int32_t, int32_t) {}
bool RealGpu::Blit(GpuTarget, const int32_t*, GpuTarget, const int32_t*, bool) { return false; }
GpuBuffer RealGpu::CreateBuffer(GpuBufferKind, uint32_t, const void*, bool) { return 0; }
bool RealGpu::UpdateBuffer(GpuBuffer, uint32_t, uint32_t, const void*) { return false; }
void RealGpu::DestroyBuffer(GpuBuffer) {}
bool RealGpu::Draw(const GpuState&, const GpuDrawCall&) { return false; }

}  // namespace platform
