#pragma once
// The GPU stand-in: an OpenGL 3.3 core context on an SDL window.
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
    explicit RealGpu(RealWindow& windows) : m_Windows(windows) {}
    ~RealGpu() override;

    bool Open(WindowHandle window) override;
    void Close() override;
    bool IsOpen() override { return m_pContext != nullptr; }
    void Clear(Color color) override;
    void Present() override;
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) override;
    bool Probe() override;

    struct Functions;

private:
    // The window of the context, made current; null when it is gone.
    SDL_Window* CurrentWindow();

    RealWindow& m_Windows;
    uint32_t m_ui32WindowId = 0;  // looked up at each use: the window may be destroyed first
    void* m_pContext = nullptr;
    Functions* m_pGl = nullptr;
};

}  // namespace platform
