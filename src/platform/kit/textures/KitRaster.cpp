/*
 * Creates, nests, destroys and decodes rasters. Texture rasters hold their pixels here, as one
 * array of levels for all faces; normal, z-buffer and camera rasters carry only a size and format,
 * and the latter two kinds can be divided into sub-rasters that count on their parent. The format
 * tables drive the level sizes, which drive both the allocation and the decoder, so a new format
 * has to be added to the tables and the decoder alike. Creation failures after the first
 * allocation are undone through KitRasterDestroy.
 */
#include "platform/kit/textures/KitRaster.h"

#include <cstring>
#include <new>

#include "platform/kit/KitDevice.h"
#include "platform/kit/KitLiveObjects.h"

// The byte count is per pixel for plain formats and per 4x4 block for compressed ones. An unlisted
// format gets the empty description, and callers take its zero byte count as a refusal.
KitD3DFormatInfo KitD3DFormatDescribe(uint32_t a_ui32D3DFormat) {
    switch (a_ui32D3DFormat) {
        case KIT_D3D_A8R8G8B8:
        case KIT_D3D_X8R8G8B8: return {4, false};
        case KIT_D3D_R5G6B5:
        case KIT_D3D_X1R5G5B5:
        case KIT_D3D_A1R5G5B5:
        case KIT_D3D_A4R4G4B4:
        case KIT_D3D_A8L8: return {2, false};
        case KIT_D3D_P8:
        case KIT_D3D_L8: return {1, false};
        case KIT_D3D_DXT1: return {8, true};
        case KIT_D3D_DXT2:
        case KIT_D3D_DXT3:
        case KIT_D3D_DXT4:
        case KIT_D3D_DXT5: return {16, true};
        default: return {};
    }
}

uint32_t KitD3DFormatOfRasterFormat(uint32_t a_ui32Format) {
    // The palette bits win over the pixel bits, which for a palette raster do not describe the
    // stored pixels: those are one-byte indices, for PAL4 too.
    if (a_ui32Format & (KIT_RASTER_PAL8 | KIT_RASTER_PAL4)) return KIT_D3D_P8;
    switch (a_ui32Format & KIT_RASTER_PIXEL_MASK) {
        case KIT_RASTER_1555: return KIT_D3D_A1R5G5B5;
        case KIT_RASTER_565: return KIT_D3D_R5G6B5;
        case KIT_RASTER_4444: return KIT_D3D_A4R4G4B4;
        case KIT_RASTER_LUM8: return KIT_D3D_L8;
        case KIT_RASTER_8888: return KIT_D3D_A8R8G8B8;
        case KIT_RASTER_888: return KIT_D3D_X8R8G8B8;
        case KIT_RASTER_555: return KIT_D3D_X1R5G5B5;
        default: return 0;
    }
}

// Reverses the pixel part of KitD3DFormatOfRasterFormat. P8, A8L8 and the DXT formats have no case
// here and give 0.
uint32_t KitRasterFormatOfD3DFormat(uint32_t a_ui32D3DFormat) {
    switch (a_ui32D3DFormat) {
        case KIT_D3D_A8R8G8B8: return KIT_RASTER_8888;
        case KIT_D3D_X8R8G8B8: return KIT_RASTER_888;
        case KIT_D3D_R5G6B5: return KIT_RASTER_565;
        case KIT_D3D_X1R5G5B5: return KIT_RASTER_555;
        case KIT_D3D_A1R5G5B5: return KIT_RASTER_1555;
        case KIT_D3D_A4R4G4B4: return KIT_RASTER_4444;
        case KIT_D3D_L8: return KIT_RASTER_LUM8;
        default: return 0;
    }
}

namespace {

// Counts the halvings of the longer side down to 1, plus the full-size level: 256 x 64 has 9
// levels, 1 x 1 has one.
uint32_t MaxLevels(uint32_t a_ui32Width, uint32_t a_ui32Height) {
    uint32_t ui32Side = a_ui32Width > a_ui32Height ? a_ui32Width : a_ui32Height;
    uint32_t ui32Levels = 1;
    while (ui32Side > 1) {
        ui32Side >>= 1;
        ++ui32Levels;
    }
    return ui32Levels;
}

// Sizes of one level at the minimum pitch.
KitRasterLevel LevelShape(uint32_t a_ui32Width, uint32_t a_ui32Height, const KitD3DFormatInfo& a_Info,
                          uint32_t a_ui32Level) {
    KitRasterLevel level;
    // The shorter side reaches 0 before the longer one and is held at 1: level 7 of 256 x 64 is 2
    // x 1. Callers pass only levels below an accepted level count, which also keeps the shift
    // below the width of the type.
    level.m_ui32Width = a_ui32Width >> a_ui32Level ? a_ui32Width >> a_ui32Level : 1;
    level.m_ui32Height = a_ui32Height >> a_ui32Level ? a_ui32Height >> a_ui32Level : 1;
    if (a_Info.m_bCompressed) {
        // A partly filled block still takes a whole one: a 2 x 1 level in DXT1 has a pitch of 8
        // bytes and one row. The rows here are rows of blocks, not of pixels.
        level.m_ui32Pitch = (level.m_ui32Width + 3) / 4 * a_Info.m_ui32Bytes;
        level.m_ui32Rows = (level.m_ui32Height + 3) / 4;
    } else {
        level.m_ui32Pitch = level.m_ui32Width * a_Info.m_ui32Bytes;
        level.m_ui32Rows = level.m_ui32Height;
    }
    level.m_ui32Size = level.m_ui32Pitch * level.m_ui32Rows;
    return level;
}

bool ShapeAccepted(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32LevelCount) {
    return a_ui32Width >= 1 && a_ui32Height >= 1 && a_ui32Width <= kKitRasterMaxSide &&
           a_ui32Height <= kKitRasterMaxSide && a_ui32LevelCount >= 1 &&
           a_ui32LevelCount <= MaxLevels(a_ui32Width, a_ui32Height);
}

// Counts each raster as live when it is made; KitRasterDestroy takes it off the count. A raster
// made here therefore has to be released there, not with a plain delete.
KitRaster* NewRaster() {
    KitRaster* pRaster = new (std::nothrow) KitRaster;
    if (pRaster) KitLiveObjectMade(EKitLiveKind::Raster);
    return pRaster;
}

}  // namespace

// Adds up the levels in 64 bits; 0 means that the format or shape is refused. With 4 x 4 pixels
// and 3 levels, A8R8G8B8 takes 64 + 16 + 4 = 84 bytes, while DXT1 takes 8 + 8 + 8 = 24, as each
// level needs a whole block.
uint64_t KitRasterBytesPerFace(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32D3DFormat,
                               uint32_t a_ui32LevelCount) {
    KitD3DFormatInfo info = KitD3DFormatDescribe(a_ui32D3DFormat);
    if (!info.m_ui32Bytes || !ShapeAccepted(a_ui32Width, a_ui32Height, a_ui32LevelCount)) return 0;
    uint64_t ui64Total = 0;
    for (uint32_t i = 0; i < a_ui32LevelCount; ++i) ui64Total += LevelShape(a_ui32Width, a_ui32Height, info, i).m_ui32Size;
    return ui64Total;
}

KitRaster* KitRasterCreate(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth, uint32_t a_ui32Format,
                           uint32_t a_ui32D3DFormat, uint8_t a_ui8Flags, uint32_t a_ui32LevelCount) {
    KitD3DFormatInfo info = KitD3DFormatDescribe(a_ui32D3DFormat);
    uint32_t ui32Faces = (a_ui8Flags & KIT_RASTER_CUBE) ? 6 : 1;
    uint64_t ui64Face = KitRasterBytesPerFace(a_ui32Width, a_ui32Height, a_ui32D3DFormat, a_ui32LevelCount);
    // All checks come before the first allocation, so a refusal has nothing to undo. The limit
    // applies to all faces together.
    if (!ui64Face || ui64Face * ui32Faces > kKitRasterMaxBytes) return nullptr;
    if ((a_ui8Flags & KIT_RASTER_CUBE) && a_ui32Width != a_ui32Height) return nullptr;
    bool bPalette = (a_ui32Format & (KIT_RASTER_PAL8 | KIT_RASTER_PAL4)) != 0;
    // The palette bits and the P8 format must come together: with only one of them, either the
    // indices would have no palette or a palette would go with pixels that do not use it.
    if (bPalette != (a_ui32D3DFormat == KIT_D3D_P8)) return nullptr;
    if ((a_ui32Format & KIT_RASTER_PAL8) && (a_ui32Format & KIT_RASTER_PAL4)) return nullptr;

    KitRaster* pRaster = NewRaster();
    if (!pRaster) return nullptr;
    pRaster->m_ui32Width = a_ui32Width;
    pRaster->m_ui32Height = a_ui32Height;
    pRaster->m_ui32Depth = a_ui32Depth;
    pRaster->m_ui32Format = a_ui32Format;
    pRaster->m_ui32D3DFormat = a_ui32D3DFormat;
    pRaster->m_ui8Flags = a_ui8Flags;
    // The face and level counts are set before anything that can fail, because KitRasterDestroy
    // uses their product to walk the level array.
    pRaster->m_ui32FaceCount = ui32Faces;
    pRaster->m_ui32LevelCount = a_ui32LevelCount;
    if (bPalette) {
        // At four bytes an entry this is 256 entries for PAL8 and 32 for PAL4; DecodePixel checks
        // indices against this size.
        pRaster->m_ui32PaletteSize = (a_ui32Format & KIT_RASTER_PAL8) ? 1024 : 128;
        pRaster->m_pPalette = new (std::nothrow) uint8_t[pRaster->m_ui32PaletteSize]();
        if (!pRaster->m_pPalette) {
            KitRasterDestroy(pRaster);
            return nullptr;
        }
    }
    pRaster->m_pLevels = new (std::nothrow) KitRasterLevel[ui32Faces * a_ui32LevelCount];
    if (!pRaster->m_pLevels) {
        KitRasterDestroy(pRaster);
        return nullptr;
    }
    for (uint32_t f = 0; f < ui32Faces; ++f) {
        for (uint32_t l = 0; l < a_ui32LevelCount; ++l) {
            // Faces follow one another, each with its full chain: with 3 levels, face 2 level 1 is
            // entry 7. KitRasterLevelOf uses the same formula, so the two must change together.
            KitRasterLevel& level = pRaster->m_pLevels[f * a_ui32LevelCount + l];
            level = LevelShape(a_ui32Width, a_ui32Height, info, l);
            level.m_pPixels = new (std::nothrow) uint8_t[level.m_ui32Size]();
            if (!level.m_pPixels) {
                KitRasterDestroy(pRaster);
                return nullptr;
            }
        }
    }
    return pRaster;
}

bool KitRasterDestroy(KitRaster* a_pRaster) {
    // A raster with sub-rasters still on it stays alive and answers false, since they point to it.
    // Sub-rasters go first, and each lowers its parent's count below.
    if (!a_pRaster || a_pRaster->m_ui32SubRasters) return false;
    kitdevice::DropTexture(a_pRaster->m_ui32DeviceGeneration, a_pRaster->m_ui32DeviceTexture);
    kitdevice::DropTarget(a_pRaster->m_ui32DeviceGeneration, a_pRaster->m_ui32DeviceTarget);
    if (a_pRaster->m_pParent) --a_pRaster->m_pParent->m_ui32SubRasters;
    if (a_pRaster->m_pLevels) {
        for (uint32_t i = 0; i < a_pRaster->m_ui32FaceCount * a_pRaster->m_ui32LevelCount; ++i)
            delete[] a_pRaster->m_pLevels[i].m_pPixels;
        delete[] a_pRaster->m_pLevels;
    }
    delete[] a_pRaster->m_pPalette;
    delete a_pRaster;
    KitLiveObjectFreed(EKitLiveKind::Raster);
    return true;
}

// Splits the flags into the raster type and the format. Textures go through KitRasterCreate and
// get pixel memory; the other accepted types only get a description.
KitRaster* KitRasterCreateTyped(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags) {
    if (a_i32Width <= 0 || a_i32Height <= 0 || a_i32Width > int32_t(kKitRasterMaxSide) ||
        a_i32Height > int32_t(kKitRasterMaxSide) || a_i32Depth < 0)
        return nullptr;
    uint32_t ui32Type = a_ui32Flags & KIT_RASTER_TYPE_MASK;
    uint32_t ui32Format = a_ui32Flags & ~uint32_t(KIT_RASTER_TYPE_MASK);
    uint32_t w = uint32_t(a_i32Width), h = uint32_t(a_i32Height);
    if (ui32Type == KIT_RASTER_TYPE_TEXTURE) {
        // A texture that names no pixel format gets 8888. A pixel value without a D3D counterpart
        // becomes format 0, which KitRasterCreate refuses through the empty description.
        if (!(ui32Format & KIT_RASTER_PIXEL_MASK)) ui32Format |= KIT_RASTER_8888;
        uint32_t ui32D3D = KitD3DFormatOfRasterFormat(ui32Format);
        // MIPMAP asks for the full chain down to 1 x 1, so a 256 x 64 texture gets 9 levels;
        // without it there is just the one.
        uint32_t ui32Levels = (ui32Format & KIT_RASTER_MIPMAP) ? MaxLevels(w, h) : 1;
        uint8_t ui8Flags = (ui32Format & KIT_RASTER_AUTOMIPMAP) ? uint8_t(KIT_RASTER_AUTO_MIPS) : uint8_t(0);
        uint32_t ui32Pixel = ui32Format & KIT_RASTER_PIXEL_MASK;
        if (ui32Pixel == KIT_RASTER_8888 || ui32Pixel == KIT_RASTER_1555 || ui32Pixel == KIT_RASTER_4444)
            ui8Flags |= KIT_RASTER_HAS_ALPHA;
        KitRaster* pRaster = KitRasterCreate(w, h, uint32_t(a_i32Depth), ui32Format, ui32D3D, ui8Flags, ui32Levels);
        // KitRasterCreate does not set the type, so it is filled in here once creation has worked.
        if (pRaster) pRaster->m_ui32Type = ui32Type;
        return pRaster;
    }
    if (ui32Type != KIT_RASTER_TYPE_NORMAL && ui32Type != KIT_RASTER_TYPE_ZBUFFER && ui32Type != KIT_RASTER_TYPE_CAMERA &&
        ui32Type != KIT_RASTER_TYPE_CAMERA_TEXTURE)
        return nullptr;
    // Device surfaces only: no pixel memory on this side.
    KitRaster* pRaster = NewRaster();
    if (!pRaster) return nullptr;
    pRaster->m_ui32Width = w;
    pRaster->m_ui32Height = h;
    pRaster->m_ui32Depth = uint32_t(a_i32Depth);
    pRaster->m_ui32Type = ui32Type;
    pRaster->m_ui32Format = ui32Format;
    pRaster->m_ui32LevelCount = 0;
    return pRaster;
}

KitRaster* KitRasterCreateSub(KitRaster* a_pParent, int32_t a_i32X, int32_t a_i32Y, int32_t a_i32Width,
                              int32_t a_i32Height) {
    if (!a_pParent || (a_pParent->m_ui32Type != KIT_RASTER_TYPE_CAMERA &&
                       a_pParent->m_ui32Type != KIT_RASTER_TYPE_CAMERA_TEXTURE &&
                       a_pParent->m_ui32Type != KIT_RASTER_TYPE_ZBUFFER))
        return nullptr;
    // The sums are made in 64 bits because a large offset plus a width could overflow 32 bits and
    // slip past the comparison. The rectangle must lie wholly inside the parent, though it may
    // fill it.
    if (a_i32X < 0 || a_i32Y < 0 || a_i32Width <= 0 || a_i32Height <= 0 ||
        int64_t(a_i32X) + a_i32Width > int64_t(a_pParent->m_ui32Width) ||
        int64_t(a_i32Y) + a_i32Height > int64_t(a_pParent->m_ui32Height))
        return nullptr;
    KitRaster* pRaster = NewRaster();
    if (!pRaster) return nullptr;
    pRaster->m_ui32Width = uint32_t(a_i32Width);
    pRaster->m_ui32Height = uint32_t(a_i32Height);
    pRaster->m_ui32Depth = a_pParent->m_ui32Depth;
    pRaster->m_ui32Type = a_pParent->m_ui32Type;
    pRaster->m_ui32Format = a_pParent->m_ui32Format;
    pRaster->m_ui32LevelCount = 0;
    // The offset is relative to this direct parent, which may itself be a sub-raster as the type
    // is passed on. The parent does not own the new raster; it only counts it, which blocks its
    // own destruction.
    pRaster->m_pParent = a_pParent;
    pRaster->m_i32SubX = a_i32X;
    pRaster->m_i32SubY = a_i32Y;
    ++a_pParent->m_ui32SubRasters;
    return pRaster;
}

// Walks up to the raster that has no parent and adds the offsets on the way: a sub-raster at (5,
// 5) inside one at (10, 20) gives (15, 25). A null raster answers null with offsets of 0, and
// either output may be null.
KitRaster* KitRasterRootOf(KitRaster* a_pRaster, int32_t* a_pi32X, int32_t* a_pi32Y) {
    int32_t x = 0, y = 0;
    KitRaster* pRaster = a_pRaster;
    while (pRaster && pRaster->m_pParent) {
        x += pRaster->m_i32SubX;
        y += pRaster->m_i32SubY;
        pRaster = pRaster->m_pParent;
    }
    if (a_pi32X) *a_pi32X = x;
    if (a_pi32Y) *a_pi32Y = y;
    return pRaster;
}

void KitRasterMarkChanged(KitRaster* a_pRaster) {
    if (a_pRaster) ++a_pRaster->m_ui32Revision;
}

KitRasterLevel* KitRasterLevelOf(KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level) {
    // Rasters without pixel memory, sub-rasters included, have no level array and answer null
    // here, as do faces or levels out of range.
    if (!a_pRaster || !a_pRaster->m_pLevels || a_ui32Face >= a_pRaster->m_ui32FaceCount ||
        a_ui32Level >= a_pRaster->m_ui32LevelCount)
        return nullptr;
    return &a_pRaster->m_pLevels[a_ui32Face * a_pRaster->m_ui32LevelCount + a_ui32Level];
}

const KitRasterLevel* KitRasterLevelOf(const KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level) {
    return KitRasterLevelOf(const_cast<KitRaster*>(a_pRaster), a_ui32Face, a_ui32Level);
}

namespace {

// Puts the low byte first whatever the byte order of the machine, as the 16-bit formats are
// stored.
uint16_t Read16(const uint8_t* a_p) { return uint16_t(a_p[0] | a_p[1] << 8); }

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 + 7 = 255
// and 16 becomes 128 + 4 = 132. A plain shift would stop at 248. The value must fit in five bits.
uint8_t Expand5(uint32_t a_v) { return uint8_t(a_v << 3 | a_v >> 2); }
uint8_t Expand6(uint32_t a_v) { return uint8_t(a_v << 2 | a_v >> 4); }

void Put(uint8_t* a_pOut, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    a_pOut[0] = r;
    a_pOut[1] = g;
    a_pOut[2] = b;
    a_pOut[3] = a;
}

void DecodePixel(const KitRaster* a_pRaster, const uint8_t* a_pIn, uint8_t* a_pOut) {
    switch (a_pRaster->m_ui32D3DFormat) {
        // The bytes lie in memory as blue, green, red, alpha, so red and blue change places on the
        // way out.
        case KIT_D3D_A8R8G8B8: Put(a_pOut, a_pIn[2], a_pIn[1], a_pIn[0], a_pIn[3]); break;
        case KIT_D3D_X8R8G8B8: Put(a_pOut, a_pIn[2], a_pIn[1], a_pIn[0], 255); break;
        case KIT_D3D_R5G6B5: {
            uint32_t v = Read16(a_pIn);
            Put(a_pOut, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31), 255);
            break;
        }
        case KIT_D3D_X1R5G5B5:
        case KIT_D3D_A1R5G5B5: {
            uint32_t v = Read16(a_pIn);
            // X1R5G5B5 ignores the top bit and is opaque; A1R5G5B5 takes it as alpha, either 0 or
            // 255.
            uint8_t a = (a_pRaster->m_ui32D3DFormat == KIT_D3D_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
            Put(a_pOut, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), a);
            break;
        }
        case KIT_D3D_A4R4G4B4: {
            uint32_t v = Read16(a_pIn);
            // Times 17 spreads four bits over the whole byte: 15 gives 255 and 8 gives 136.
            Put(a_pOut, uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17),
                uint8_t((v >> 12) * 17));
            break;
        }
        case KIT_D3D_L8: Put(a_pOut, a_pIn[0], a_pIn[0], a_pIn[0], 255); break;
        case KIT_D3D_A8L8: Put(a_pOut, a_pIn[0], a_pIn[0], a_pIn[0], a_pIn[1]); break;
        case KIT_D3D_P8: {
            // An index past the palette reads as transparent black.
            uint32_t ui32Entry = uint32_t(a_pIn[0]) * 4;
            if (ui32Entry + 4 <= a_pRaster->m_ui32PaletteSize)
                std::memcpy(a_pOut, a_pRaster->m_pPalette + ui32Entry, 4);
            else
                Put(a_pOut, 0, 0, 0, 0);
            break;
        }
        default: Put(a_pOut, 0, 0, 0, 0); break;
    }
}

// The four colours of a block's colour half; DXT1 with color0 <= color1 has three and a
// transparent black.
void BlockColours(const uint8_t* a_pBlock, bool a_bThreeColourMode, uint8_t a_aColours[4][4]) {
    uint32_t c0 = Read16(a_pBlock), c1 = Read16(a_pBlock + 2);
    uint32_t rgb[2][3] = {{Expand5(c0 >> 11), Expand6((c0 >> 5) & 63), Expand5(c0 & 31)},
                          {Expand5(c1 >> 11), Expand6((c1 >> 5) & 63), Expand5(c1 & 31)}};
    // The order of the two packed 16-bit values selects the mode, so they are compared before
    // expansion. Formats other than DXT1 have their own alpha and use four colours whatever the
    // order.
    bool bThree = a_bThreeColourMode && c0 <= c1;
    for (int k = 0; k < 3; ++k) {
        a_aColours[0][k] = uint8_t(rgb[0][k]);
        a_aColours[1][k] = uint8_t(rgb[1][k]);
        if (bThree) {
            a_aColours[2][k] = uint8_t((rgb[0][k] + rgb[1][k]) / 2);
            a_aColours[3][k] = 0;
        } else {
            // The mixes lie a third of the way apart: end points of 255 and 0 give 170 and 85. In
            // three-colour mode there is a single midpoint, so 0 and 255 give 127.
            a_aColours[2][k] = uint8_t((2 * rgb[0][k] + rgb[1][k]) / 3);
            a_aColours[3][k] = uint8_t((rgb[0][k] + 2 * rgb[1][k]) / 3);
        }
    }
    a_aColours[0][3] = a_aColours[1][3] = a_aColours[2][3] = 255;
    a_aColours[3][3] = bThree ? 0 : 255;
}

void DecodeBlock(uint32_t a_ui32D3DFormat, const uint8_t* a_pBlock, uint8_t a_aPixels[16][4]) {
    bool bDxt1 = a_ui32D3DFormat == KIT_D3D_DXT1;
    // A DXT1 block is just the 8 colour bytes; the other formats put 8 bytes of alpha in front of
    // them.
    const uint8_t* pColour = bDxt1 ? a_pBlock : a_pBlock + 8;
    uint8_t aColours[4][4];
    BlockColours(pColour, bDxt1, aColours);
    uint32_t ui32Indices = uint32_t(pColour[4]) | uint32_t(pColour[5]) << 8 | uint32_t(pColour[6]) << 16 |
                           uint32_t(pColour[7]) << 24;
    // Two bits per pixel, lowest first, running row by row: pixel 5, the second in the second row,
    // uses bits 10 and 11. This also copies the table's alpha, which is final for DXT1 and
    // overwritten below for the rest.
    for (int i = 0; i < 16; ++i) std::memcpy(a_aPixels[i], aColours[(ui32Indices >> (2 * i)) & 3], 4);
    if (bDxt1) return;

    if (a_ui32D3DFormat == KIT_D3D_DXT2 || a_ui32D3DFormat == KIT_D3D_DXT3) {
        // Explicit alpha, four bits per pixel, low nibble first.
        for (int i = 0; i < 16; ++i) {
            uint32_t a = (a_pBlock[i / 2] >> (4 * (i & 1))) & 15;
            a_aPixels[i][3] = uint8_t(a * 17);
        }
        return;
    }
    // Interpolated alpha: two end points and sixteen 3-bit indices.
    uint32_t a0 = a_pBlock[0], a1 = a_pBlock[1];
    uint8_t aAlpha[8] = {uint8_t(a0), uint8_t(a1)};
    // The order of the end points selects the table. With 200 and 60 there are six steps between
    // them, the first being (6 * 200 + 60) / 7 = 180. With 60 and 200 there are four, the first
    // being (4 * 60 + 200) / 5 = 88, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) aAlpha[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i < 5; ++i) aAlpha[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        aAlpha[6] = 0;
        aAlpha[7] = 255;
    }
    uint64_t ui64Bits = 0;
    // The 3-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so the six bytes are joined
    // into one 48-bit value first; 32 bits would not hold it.
    for (int i = 0; i < 6; ++i) ui64Bits |= uint64_t(a_pBlock[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) a_aPixels[i][3] = aAlpha[(ui64Bits >> (3 * i)) & 7];
}

}  // namespace

// Writes the level as tightly packed rows of red, green, blue, alpha. The caller's buffer must
// hold width * height * 4 bytes of that level, not of the whole raster; the size is not checked
// here.
bool KitRasterDecodeRGBA8(const KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level, uint8_t* a_pOut) {
    const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, a_ui32Face, a_ui32Level);
    if (!pLevel || !pLevel->m_pPixels || !a_pOut) return false;
    KitD3DFormatInfo info = KitD3DFormatDescribe(a_pRaster->m_ui32D3DFormat);
    if (!info.m_ui32Bytes) return false;
    uint32_t w = pLevel->m_ui32Width, h = pLevel->m_ui32Height;
    if (!info.m_bCompressed) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                DecodePixel(a_pRaster, pLevel->m_pPixels + y * pLevel->m_ui32Pitch + x * info.m_ui32Bytes,
                            a_pOut + (size_t(y) * w + x) * 4);
        return true;
    }
    for (uint32_t by = 0; by < pLevel->m_ui32Rows; ++by) {
        for (uint32_t bx = 0; bx * 4 < w; ++bx) {
            uint8_t aPixels[16][4];
            DecodeBlock(a_pRaster->m_ui32D3DFormat, pLevel->m_pPixels + by * pLevel->m_ui32Pitch + bx * info.m_ui32Bytes,
                        aPixels);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                // Blocks reach past the edge when a side is no multiple of 4, and those pixels are
                // dropped: at a width of 10 the third block covers columns 8 to 11 and only 8 and
                // 9 are written. Without the test they would land in the next row or beyond the
                // buffer.
                if (x < w && y < h) std::memcpy(a_pOut + (size_t(y) * w + x) * 4, aPixels[i], 4);
            }
        }
    }
    return true;
}
