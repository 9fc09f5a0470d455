// The device copies of rasters: textures uploaded at their first use and render targets
// made for camera textures, always on the thread that holds the context.
#include <cstring>
#include <new>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/textures/KitRaster.h"

namespace {

using platform::Gpu;
using platform::GpuTextureFormat;

// Each level half of the one before, averaged over 2x2 pixels (or 2x1, 1x2 at the edges).
std::vector<uint8_t> HalveRGBA8(const std::vector<uint8_t>& a_Pixels, uint32_t a_ui32Width, uint32_t a_ui32Height,
                                uint32_t* a_pui32Width, uint32_t* a_pui32Height) {
    // Odd sizes round down, and a side of 1 stays 1: a 5x1 image becomes 2x1, whose second pixel
    // reads columns 2 and 3, so column 4 goes unread. This is the same halving that FullChain
    // counts.
    uint32_t w = a_ui32Width > 1 ? a_ui32Width / 2 : 1, h = a_ui32Height > 1 ? a_ui32Height / 2 : 1;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t x0 = x * 2 < a_ui32Width ? x * 2 : a_ui32Width - 1, y0 = y * 2 < a_ui32Height ? y * 2 : a_ui32Height - 1;
            // At the edge the second sample falls back on the first, so an image one row high
            // counts its row twice and the divisor of 4 below still holds.
            uint32_t x1 = x0 + 1 < a_ui32Width ? x0 + 1 : x0, y1 = y0 + 1 < a_ui32Height ? y0 + 1 : y0;
            for (uint32_t c = 0; c < 4; ++c) {
                // Four bytes add up to at most 1020, and adding 2 before the division rounds to
                // nearest: values 10, 20, 10, 20 sum to 60 and give 62 / 4 = 15. Alpha is averaged
                // like the colours.
                uint32_t sum = a_Pixels[(size_t(y0) * a_ui32Width + x0) * 4 + c] +
                               a_Pixels[(size_t(y0) * a_ui32Width + x1) * 4 + c] +
                               a_Pixels[(size_t(y1) * a_ui32Width + x0) * 4 + c] +
                               a_Pixels[(size_t(y1) * a_ui32Width + x1) * 4 + c];
                out[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    *a_pui32Width = w;
    *a_pui32Height = h;
    return out;
}

// Counts the levels down to 1x1 by halving the longer side: 256x64 takes eight halvings and so
// nine levels. The largest permitted side, 4096, gives 13, which equals kKitRasterMaxLevels.
uint32_t FullChain(uint32_t a_ui32Width, uint32_t a_ui32Height) {
    uint32_t ui32Side = a_ui32Width > a_ui32Height ? a_ui32Width : a_ui32Height, ui32Levels = 1;
    while (ui32Side > 1) {
        ui32Side >>= 1;
        ++ui32Levels;
    }
    return ui32Levels;
}

// A cube raster's six faces go up as the six faces of a cube texture.
platform::GpuTexture CreateFor(Gpu* a_pGpu, const KitRaster* a_pRaster, GpuTextureFormat a_eFormat, uint32_t a_ui32Levels) {
    // A cube texture is created from one side length, so the width stands for the height as well.
    if (a_pRaster->m_ui32FaceCount == 6)
        return a_pGpu->CreateCubeTexture(int32_t(a_pRaster->m_ui32Width), a_eFormat, int32_t(a_ui32Levels));
    return a_pGpu->CreateTexture(int32_t(a_pRaster->m_ui32Width), int32_t(a_pRaster->m_ui32Height), a_eFormat,
                                 int32_t(a_ui32Levels));
}

// Picks the upload call by the same face-count test as CreateFor, so the two must stay in step.
// The face index matters only for a cube.
bool UploadLevel(Gpu* a_pGpu, const KitRaster* a_pRaster, platform::GpuTexture a_Texture, uint32_t a_ui32Face,
                 uint32_t a_ui32Level, const void* a_pData, uint32_t a_ui32Bytes) {
    if (a_pRaster->m_ui32FaceCount == 6)
        return a_pGpu->UploadCubeFace(a_Texture, int32_t(a_ui32Face), int32_t(a_ui32Level), a_pData, a_ui32Bytes);
    return a_pGpu->UploadTexture(a_Texture, int32_t(a_ui32Level), a_pData, a_ui32Bytes);
}

// Sends the stored 4x4 blocks unchanged, using each level's own byte size. No levels are generated
// here: the texture gets exactly those the raster holds.
bool UploadCompressed(Gpu* a_pGpu, KitRaster* a_pRaster, GpuTextureFormat a_eFormat) {
    uint32_t ui32Levels = a_pRaster->m_ui32LevelCount;
    platform::GpuTexture texture = CreateFor(a_pGpu, a_pRaster, a_eFormat, ui32Levels);
    if (!texture) return false;
    for (uint32_t f = 0; f < a_pRaster->m_ui32FaceCount; ++f) {
        for (uint32_t l = 0; l < ui32Levels; ++l) {
            const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, f, l);
            if (!pLevel || !UploadLevel(a_pGpu, a_pRaster, texture, f, l, pLevel->m_pPixels, pLevel->m_ui32Size)) {
                // A partly filled texture is given back at once, since its handle has not yet been
                // stored in the raster and nothing else could release it.
                a_pGpu->DestroyTexture(texture);
                return false;
            }
        }
    }
    a_pRaster->m_ui32DeviceTexture = texture;
    return true;
}

// Uploads through RGBA8, which serves the uncompressed and palette formats as well as compressed
// ones the device cannot take. Levels the raster lacks are computed from the last one decoded.
bool UploadDecoded(Gpu* a_pGpu, KitRaster* a_pRaster) {
    uint32_t ui32Levels = a_pRaster->m_ui32LevelCount;
    // Generated levels are only for a raster with a single stored level; one that brings its own
    // chain keeps it, whatever its flags say.
    bool bAuto = ui32Levels == 1 && ((a_pRaster->m_ui8Flags & KIT_RASTER_AUTO_MIPS) ||
                                     (a_pRaster->m_ui32Format & KIT_RASTER_AUTOMIPMAP));
    uint32_t ui32DeviceLevels = bAuto ? FullChain(a_pRaster->m_ui32Width, a_pRaster->m_ui32Height) : ui32Levels;
    platform::GpuTexture texture = CreateFor(a_pGpu, a_pRaster, GpuTextureFormat::RGBA8, ui32DeviceLevels);
    if (!texture) return false;
    std::vector<uint8_t> pixels;
    for (uint32_t f = 0; f < a_pRaster->m_ui32FaceCount; ++f) {
        uint32_t w = 0, h = 0;
        for (uint32_t l = 0; l < ui32DeviceLevels; ++l) {
            // Level 0 takes this branch for every face, so the pixels and size that HalveRGBA8
            // continues from belong to the current face and not to the one before.
            if (l < ui32Levels) {
                const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, f, l);
                w = pLevel->m_ui32Width;
                h = pLevel->m_ui32Height;
                pixels.assign(size_t(w) * h * 4, 0);
                if (!KitRasterDecodeRGBA8(a_pRaster, f, l, pixels.data())) {
                    a_pGpu->DestroyTexture(texture);
                    return false;
                }
            } else {
                // Passing w and h both as input and as output works because the input sizes are
                // copied by value, and the result is a new vector that replaces the old one only
                // after the averaging is done.
                pixels = HalveRGBA8(pixels, w, h, &w, &h);
            }
            if (!UploadLevel(a_pGpu, a_pRaster, texture, f, l, pixels.data(), uint32_t(pixels.size()))) {
                a_pGpu->DestroyTexture(texture);
                return false;
            }
        }
    }
    // The handle is stored only once every face and level is up, so a failure leaves the raster
    // without a device texture.
    a_pRaster->m_ui32DeviceTexture = texture;
    return true;
}

// Handles of an earlier device start are gone with it.
void ForgetStale(KitRaster* a_pRaster) {
    // The old handles are dropped without a destroy call: they belong to an earlier device start,
    // and the same numbers may now name other objects. Revision 0 differs from the initial
    // revision of 1, so the texture counts as out of date.
    if (a_pRaster->m_ui32DeviceGeneration == kitdevice::Generation()) return;
    a_pRaster->m_ui32DeviceGeneration = kitdevice::Generation();
    a_pRaster->m_ui32DeviceTexture = 0;
    a_pRaster->m_ui32DeviceTarget = 0;
    a_pRaster->m_ui32DeviceRevision = 0;
}

}  // namespace

namespace kitdevice {

// Answers for the raster itself, without going to the root of a sub-raster. Null and camera
// textures give false even if the alpha flag is set.
bool RasterHasAlpha(const KitRaster* a_pRaster) {
    return a_pRaster && a_pRaster->m_ui32Type == KIT_RASTER_TYPE_TEXTURE && (a_pRaster->m_ui8Flags & KIT_RASTER_HAS_ALPHA);
}

// Finds the render target behind a camera or camera-texture raster, creating the latter's at first
// use. The size returned is that of the root, not of a sub-raster; callers that need the
// rectangle's place get the offset from KitRasterRootOf.
bool TargetOf(KitRaster* a_pRaster, platform::GpuTarget* a_pTarget, int32_t* a_pi32Width, int32_t* a_pi32Height) {
    KitRaster* pRoot = KitRasterRootOf(a_pRaster, nullptr, nullptr);
    Gpu* pGpu = Device();
    if (!pRoot || !pGpu || !HasContext()) return false;
    if (pRoot->m_ui32Type == KIT_RASTER_TYPE_CAMERA) {
        *a_pTarget = 0;
    } else if (pRoot->m_ui32Type == KIT_RASTER_TYPE_CAMERA_TEXTURE) {
        // This has to come before the handle test below, or a target from an earlier device start
        // would be taken for a living one.
        ForgetStale(pRoot);
        // Below 32 bits the raster keeps colour only.
        if (!pRoot->m_ui32DeviceTarget)
            pRoot->m_ui32DeviceTarget =
                pGpu->CreateTarget(int32_t(pRoot->m_ui32Width), int32_t(pRoot->m_ui32Height),
                                   pRoot->m_ui32Depth >= 32 ? platform::GpuTargetColour::RGBA : platform::GpuTargetColour::RGB,
                                   true);
        // A failed creation leaves the handle at 0, so the next call tries again.
        if (!pRoot->m_ui32DeviceTarget) return false;
        *a_pTarget = pRoot->m_ui32DeviceTarget;
    } else {
        return false;
    }
    *a_pi32Width = int32_t(pRoot->m_ui32Width);
    *a_pi32Height = int32_t(pRoot->m_ui32Height);
    return true;
}

// Returns the texture to sample for a raster, or 0 when there is none. Uploading is lazy: the
// pixels go up on the first call and again only after the raster's revision has moved on.
platform::GpuTexture TextureOf(KitRaster* a_pRaster) {
    KitRaster* pRoot = KitRasterRootOf(a_pRaster, nullptr, nullptr);
    Gpu* pGpu = Device();
    if (!pRoot || !pGpu || !HasContext()) return 0;
    // A camera texture has no CPU pixels to upload, so its render target's own texture is returned
    // and the revision plays no part.
    if (pRoot->m_ui32Type == KIT_RASTER_TYPE_CAMERA_TEXTURE) {
        platform::GpuTarget target = 0;
        int32_t w = 0, h = 0;
        return TargetOf(pRoot, &target, &w, &h) ? pGpu->TargetTexture(target) : 0;
    }
    if (pRoot->m_ui32Type != KIT_RASTER_TYPE_TEXTURE || !pRoot->m_pLevels) return 0;
    ForgetStale(pRoot);
    // Changed pixels are noticed only through the revision, so code that writes to a raster must
    // call KitRasterMarkChanged or this line keeps returning the old copy.
    if (pRoot->m_ui32DeviceTexture && pRoot->m_ui32DeviceRevision == pRoot->m_ui32Revision) return pRoot->m_ui32DeviceTexture;
    if (pRoot->m_ui32DeviceTexture) {
        pGpu->DestroyTexture(pRoot->m_ui32DeviceTexture);
        // Clearing the handle matters if the upload below fails: otherwise the raster would keep
        // the number of a destroyed texture.
        pRoot->m_ui32DeviceTexture = 0;
    }
    // Compressed formats go up as they are where the device takes them; the rest, and the
    // premultiplied ones, decoded to RGBA8. Cube rasters go up as cube textures.
    bool bS3tc = pGpu->Caps().s3tc;
    bool bOk = false;
    // DXT2 and DXT4 have no case of their own and reach the default, which decodes them even where
    // the device takes compressed textures.
    switch (pRoot->m_ui32D3DFormat) {
        case KIT_D3D_DXT1: bOk = bS3tc ? UploadCompressed(pGpu, pRoot, GpuTextureFormat::DXT1) : UploadDecoded(pGpu, pRoot); break;
        case KIT_D3D_DXT3: bOk = bS3tc ? UploadCompressed(pGpu, pRoot, GpuTextureFormat::DXT3) : UploadDecoded(pGpu, pRoot); break;
        case KIT_D3D_DXT5: bOk = bS3tc ? UploadCompressed(pGpu, pRoot, GpuTextureFormat::DXT5) : UploadDecoded(pGpu, pRoot); break;
        default: bOk = UploadDecoded(pGpu, pRoot); break;
    }
    // The device revision is left alone and the handle is 0, so the next call repeats the upload.
    if (!bOk) return 0;
    pRoot->m_ui32DeviceRevision = pRoot->m_ui32Revision;
    return pRoot->m_ui32DeviceTexture;
}

}  // namespace kitdevice

bool KitRasterRenderRaster(KitRaster* a_pDestination, KitRaster* a_pSource, const int32_t a_aRect[4]) {
    if (!a_pDestination || !a_pSource || !a_aRect || a_aRect[2] <= 0 || a_aRect[3] <= 0) return false;
    platform::GpuTarget source = 0, destination = 0;
    int32_t w = 0, h = 0;
    // Both lookups write the same w and h, which are not used afterwards; the rectangles below
    // take their sizes from the rasters and the caller.
    if (!kitdevice::TargetOf(a_pSource, &source, &w, &h) || !kitdevice::TargetOf(a_pDestination, &destination, &w, &h))
        return false;
    int32_t sx = 0, sy = 0, dx = 0, dy = 0;
    KitRasterRootOf(a_pSource, &sx, &sy);
    KitRasterRootOf(a_pDestination, &dx, &dy);
    // Blit works in coordinates of the root surfaces, so each sub-raster's offset is added. With a
    // destination sub-raster at 100, 50, the rectangle 10, 20, 64, 32 becomes 110, 70, 64, 32.
    const int32_t aSource[4] = {sx, sy, int32_t(a_pSource->m_ui32Width), int32_t(a_pSource->m_ui32Height)};
    const int32_t aDestination[4] = {dx + a_aRect[0], dy + a_aRect[1], a_aRect[2], a_aRect[3]};
    // Device() cannot be null here, because TargetOf has already returned false without a device.
    return kitdevice::Device()->Blit(source, aSource, destination, aDestination, true);
}
