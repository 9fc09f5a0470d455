#pragma once
// The drawing context on the window.
#include <cstdint>

#include "platform/Window.h"

namespace platform {

struct Color {
    uint8_t r, g, b, a;
};

class Gpu {
public:
    virtual ~Gpu() = default;
    // Creates the drawing context on the window; false when the device cannot start.
    virtual bool Open(WindowHandle window) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual void Clear(Color color) = 0;
    virtual void Present() = 0;
    // Reads back the pixels of the last presented frame (RGBA, bottom row first).
    virtual bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba) = 0;
    // Whether a device can be created at all on this machine.
    virtual bool Probe() = 0;
};

}  // namespace platform
