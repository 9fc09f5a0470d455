#pragma once
// The GPU stand-in: an OpenGL 3.3 core context on an SDL window. One GLSL 330 program set
// stands in for the fixed-function pipeline; the GL state it last sent is cached, so a
// draw sends only what changed.
#include <chrono>
#include <cstdint>

#include "platform/Gpu.h"
#include "platform/Platform.h"
#include "platform/Window.h"

struct SDL_Window;

namespace platform {

class RealWindow;

// Asks SDL for the context the GPU needs; must be set before a window is created,
// because some drivers choose the pixel format with the window.
void SetGlAttributes();

class RealGpu : public Gpu {
public:
    struct Functions;
    struct Device;

    explicit RealGpu(RealWindow& windows) : m_Windows(windows) {}
    ~RealGpu() override;

    bool Open(WindowHandle window) override;
    void Close() override;
    bool IsOpen() override { return m_pContext != nullptr; }
    bool Probe() override;
    bool MakeCurrent() override;
    void ReleaseCurrent() override;
    bool IsCurrent() override;
    GpuCaps Caps() override { return m_Caps; }
    int32_t DisplayModeCount() override;
    bool DisplayMode(int32_t index, GpuDisplayMode* mode) override;
    bool WindowSize(int32_t* width, int32_t* height) override;
    void Clear(Color color) override;
    void ClearViewport(uint32_t flags, Color color, float depth) override;
    void Present() override;
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) override;
    GpuTexture CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) override;
    bool UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) override;
    GpuTexture CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) override;
    bool UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) override;
    void DestroyTexture(GpuTexture texture) override;
    GpuTarget CreateTarget(int32_t width, int32_t height, GpuTargetColour colour, bool depth,
                           bool upright = false) override;
    GpuTexture TargetTexture(GpuTarget target) override;
    void DestroyTarget(GpuTarget target) override;
    bool BindTarget(GpuTarget target) override;
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Blit(GpuTarget source, const int32_t sourceRect[4], GpuTarget destination, const int32_t destinationRect[4],
              bool linear) override;
    GpuBuffer CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) override;
    bool UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) override;
    void DestroyBuffer(GpuBuffer buffer) override;
    bool Draw(const GpuState& state, const GpuDrawCall& call) override;

    // GL state calls sent so far (the cache keeps unchanged state from being sent again).
    uint64_t StateChanges() const { return m_ui64StateChanges; }

    // Bench seam, for a hand-written GL loop that draws in this context beside the device
    // (bench/RendererBench.cpp): the GL names behind the device's handles and of the sampler
    // the device made for a draw state's filter and addressing (0 when unknown or not made),
    // the device's own program for a shade mode and the location of one of the uniforms the
    // device sets in it (-1 when the device sets no uniform of that name), and the device's
    // GL entry points (platform/real/RealGpuFunctions.h; null while closed). Whoever drives the
    // context by hand calls ForgetGlState afterwards: the device then sends its whole state
    // again at its next clear or draw.
    uint32_t GlBufferName(GpuBuffer buffer) const;
    uint32_t GlTextureName(GpuTexture texture) const;
    uint32_t GlSamplerName(const GpuState& state) const;
    uint32_t GlProgramName(GpuShade shade) const;
    int32_t GlUniformLocation(GpuShade shade, const char* name) const;
    uint32_t GlVertexArrayName() const;
    const Functions* GlFunctions() const { return m_pGl; }
    void ForgetGlState();

private:
    // The window of the context when the context is current on this thread; null else.
    SDL_Window* CurrentWindow();
    void ReadCaps(SDL_Window* native);
    GpuTexture MakeTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels, bool cube);
    bool UploadLevel(GpuTexture texture, bool cube, int32_t face, int32_t level, const void* data, uint32_t bytes);

    RealWindow& m_Windows;
    int m_iStandInHertz = 0;                              // the stand-in screen's refresh, 0: none
    std::chrono::steady_clock::time_point m_NextRefresh;  // and its next one
    uint32_t m_ui32WindowId = 0;  // looked up at each use: the window may be destroyed first
    unsigned long m_ulOpenThread = 0;  // the thread that opened the context
    void* m_pContext = nullptr;
    Functions* m_pGl = nullptr;
    Device* m_pDevice = nullptr;
    GpuCaps m_Caps;
    uint64_t m_ui64StateChanges = 0;
};

}  // namespace platform
