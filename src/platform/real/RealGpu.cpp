// The GPU stand-in's context: opening and closing it, its capabilities, the thread it is
// current on, the display modes, presenting, and the seam for a benchmark's own GL loop.
#include "platform/real/RealGpu.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/real/RealGpuDevice.h"
#include "platform/real/RealWindow.h"

namespace platform {

namespace {

// Skinned draws take up to this many bones where the vertex stage has room; the other
// vertex uniforms need no more than the components kept back for them.
constexpr int32_t kMaxSkinBones = 64;
constexpr int32_t kOtherVertexUniformComponents = 256;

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
