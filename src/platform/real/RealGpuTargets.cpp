// The GPU stand-in's render targets and the window: binding one with its viewport, clears,
// reading pixels back, and making, destroying and copying targets.
#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "platform/real/RealGpuDevice.h"

namespace platform {

// Makes a target current, with 0 meaning the window, and sets the viewport to the whole of it. A
// caller that wants a smaller viewport must set it after this call. An unknown handle returns
// false before any state changes.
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
        // The drawable size is in pixels, which can be more than the window size on a high-density
        // display.
        SDL_GL_GetDrawableSize(native, &w, &h);
        width = w;
        height = h;
    }
    // The bind is skipped when the cache already names this framebuffer; while cache.known is
    // false its contents prove nothing, so the bind is made.
    if (!d.cache.known || d.cache.framebuffer != framebuffer) {
        m_pGl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        d.cache.framebuffer = framebuffer;
        ++m_ui64StateChanges;
    }
    // These three must be set before SetViewport, which uses flipped and targetHeight to turn the
    // rectangle into GL rows.
    d.boundTarget = target;
    d.flipped = flipped;
    d.targetHeight = height;
    SetViewport(0, 0, width, height);
    return true;
}

// Takes a rectangle measured from the picture's top left. In a window 480 high, y 10 with height
// 100 becomes GL row 480 - 110 = 370; for a flipped target it stays 10.
void RealGpu::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    // The caller's own rectangle is kept apart from the GL one in the cache, so that Clear can
    // save it and set it again.
    d.viewport[0] = x;
    d.viewport[1] = y;
    d.viewport[2] = width;
    d.viewport[3] = height;
    // Targets keep the picture's top row at GL row 0 (their textures read top-first);
    // the window and upright targets keep GL's bottom-up rows.
    GLint gl[4] = {x, d.flipped ? y : d.targetHeight - (y + height), width, height};
    // The comparison is made on GL rows, so the same rectangle on a target of another height is
    // still sent when its row differs.
    if (d.cache.known && std::memcmp(gl, d.cache.viewport, sizeof(gl)) == 0) return;
    m_pGl->Viewport(gl[0], gl[1], gl[2], gl[3]);
    std::memcpy(d.cache.viewport, gl, sizeof(gl));
    ++m_ui64StateChanges;
}

// Clears the chosen buffers inside the current viewport only. It depends on SetViewport having
// filled the cached GL rectangle, which BindTarget sees to.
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
        // glClear obeys the depth mask, so with depth writes off the depth buffer would keep its
        // old values. The mask stays on afterwards, and the cache records that.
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
    // This is the cached rectangle, already in GL rows; d.viewport counts from the top and would
    // clear the wrong band of the window.
    gl->Scissor(d.cache.viewport[0], d.cache.viewport[1], d.cache.viewport[2], d.cache.viewport[3]);
    gl->Clear(mask);
    // Left on, the scissor would also clip later draws and the copy in Blit.
    gl->Disable(GL_SCISSOR_TEST);
}

// Clears the whole window, whatever target is bound, then returns to that target and its viewport.
void RealGpu::Clear(Color color) {
    SDL_Window* native = CurrentWindow();
    if (!native) return;
    Device& d = *m_pDevice;
    // Both the target and the viewport are copied first, because BindTarget(0) overwrites them in
    // the device.
    GpuTarget previous = d.boundTarget;
    int32_t viewport[4];
    std::memcpy(viewport, d.viewport, sizeof(viewport));
    BindTarget(0);
    ClearViewport(GPU_CLEAR_COLOUR | GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, color, 1.0f);
    // BindTarget resets the viewport to the full target, so the saved one can only be put back
    // after it.
    if (BindTarget(previous)) SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Reads the window's presented picture. Rows come in GL order, bottom first, and y counts from the
// bottom; rgba needs width * height * 4 bytes.
bool RealGpu::ReadPixels(int x, int y, int width, int height, uint8_t* rgba) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || !rgba) return false;
    Functions* gl = m_pGl;
    // Errors left by earlier calls are drained so that the check after the read speaks for this
    // read alone.
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The presented frame is in the front buffer.
    gl->ReadBuffer(GL_FRONT);
    // GL_RGBA bytes make each row a multiple of four bytes long, so GL's default row alignment
    // adds no padding.
    gl->ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = gl->GetError() == GL_NO_ERROR;
    // The read buffer setting belongs to the framebuffer bound for reading, so it is put back
    // before the cached framebuffer is bound again.
    gl->ReadBuffer(GL_BACK);
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, m_pDevice->cache.framebuffer);
    return ok;
}

// Reads from a target, or from the window's back buffer for 0. The result is bottom row first with
// y counted from the bottom for either kind of target, so callers need not know how the target
// stores its rows.
bool RealGpu::ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || !rgba) return false;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    GLuint framebuffer = 0;
    int32_t targetHeight = 0;
    bool flipped = false;
    if (target) {
        auto found = d.targets.find(target);
        // A target without a colour texture has nothing to read as RGBA.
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
    // For a flipped target 256 high, y 0 and height 16 read GL rows 240 to 255, the bottom of the
    // picture, with its lowest row last; the swap below puts that row first.
    gl->ReadPixels(x, readY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    bool ok = gl->GetError() == GL_NO_ERROR;
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, d.cache.framebuffer);
    if (ok && flipped) {
        std::vector<uint8_t> row(size_t(width) * 4);
        // Rows are swapped in pairs from the outside in, and the middle row of an odd height
        // stays: with 5 rows, 0 swaps with 4 and 1 with 3.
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

// Makes a framebuffer with a colour texture, a depth and stencil buffer, or both; asking for
// neither is refused. It returns 0 on failure, the value that BindTarget takes for the window, so
// callers must check before binding.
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
    // CreateTexture allocates the storage at once, so the texture can be attached without an
    // upload.
    if (colour && !(target.colour = CreateTexture(width, height, format, 1))) return 0;
    gl->GenFramebuffers(1, &target.framebuffer);
    gl->BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (colour) {
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.textures[target.colour].id, 0);
    }
    if (depth) {
        gl->GenRenderbuffers(1, &target.depth);
        gl->BindRenderbuffer(GL_RENDERBUFFER, target.depth);
        // Depth and stencil share one renderbuffer, so a target made without depth has no stencil
        // either.
        gl->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    bool complete = gl->CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The cached framebuffer goes back before the result is looked at, so success and failure both
    // leave the binding in step with the cache.
    gl->BindFramebuffer(GL_FRAMEBUFFER, d.cache.framebuffer);
    if (!complete) {
        gl->DeleteFramebuffers(1, &target.framebuffer);
        if (target.depth) gl->DeleteRenderbuffers(1, &target.depth);
        DestroyTexture(target.colour);
        return 0;
    }
    // Targets and textures take their handles from the same counter, so the colour texture's
    // handle was issued just before this one.
    GpuTarget handle = d.next++;
    d.targets[handle] = target;
    return handle;
}

// The texture still belongs to the target, and DestroyTarget destroys it, so its handle must not
// be used after that. An unknown target gives 0.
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
    // Copied because erasing the entry invalidates the iterator, while the GL names are still
    // needed below.
    Device::Target t = found->second;
    d.targets.erase(found);
    if (d.boundTarget == target) BindTarget(0);
    // GL can issue a deleted framebuffer name again; a stale name in the cache would then make
    // BindTarget skip a bind it needs.
    if (d.cache.framebuffer == t.framebuffer) {
        m_pGl->BindFramebuffer(GL_FRAMEBUFFER, 0);
        d.cache.framebuffer = 0;
    }
    m_pGl->DeleteFramebuffers(1, &t.framebuffer);
    if (t.depth) m_pGl->DeleteRenderbuffers(1, &t.depth);
    DestroyTexture(t.colour);
}

// Copies colour only, scaling when the rectangles differ in size. Rectangles are x, y, width and
// height from the picture's top left, whichever way either side stores its rows.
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
        // In a window 600 high, a rectangle at y 100 with height 200 has its top edge at GL row
        // 500 and its bottom at 300; in a flipped target the same edges are 100 and 300.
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
    // Both ends are resolved before GL is touched, so an unknown handle leaves the bindings as
    // they were.
    if (!edges(source, sourceRect, &sourceFb, &sourceTop, &sourceBottom) ||
        !edges(destination, destinationRect, &destinationFb, &destinationTop, &destinationBottom))
        return false;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    gl->BindFramebuffer(GL_READ_FRAMEBUFFER, sourceFb);
    gl->BindFramebuffer(GL_DRAW_FRAMEBUFFER, destinationFb);
    if (!sourceFb) gl->ReadBuffer(GL_BACK);
    // Bottom is passed before top on both sides, so GL matches edge to edge. When one side runs
    // 300 to 500 and the other 300 to 100, GL turns the rows over during the copy.
    gl->BlitFramebuffer(sourceRect[0], sourceBottom, sourceRect[0] + sourceRect[2], sourceTop, destinationRect[0],
                        destinationBottom, destinationRect[0] + destinationRect[2], destinationTop, GL_COLOR_BUFFER_BIT,
                        linear ? GL_LINEAR : GL_NEAREST);
    // Binding GL_FRAMEBUFFER sets the read and draw bindings together, undoing both of the
    // separate binds above.
    gl->BindFramebuffer(GL_FRAMEBUFFER, d.cache.framebuffer);
    return gl->GetError() == GL_NO_ERROR;
}

}  // namespace platform
