#pragma once
// A texture raster of the kit, kept CPU-side in the layout of the Direct3D 9 device it
// came from (pixel format, palette, mip levels, cube faces), ready for the GPU stand-in to
// upload; KitRasterDecodeRGBA8 turns any level into plain RGBA bytes.
#include <cstdint>

// Raster format: the pixel format in bits 8 to 11 and the flags above it.
enum EKitRasterFormat : uint32_t {
    KIT_RASTER_1555 = 0x100,
    KIT_RASTER_565 = 0x200,
    KIT_RASTER_4444 = 0x300,
    KIT_RASTER_LUM8 = 0x400,
    KIT_RASTER_8888 = 0x500,
    KIT_RASTER_888 = 0x600,
    KIT_RASTER_555 = 0xA00,
    KIT_RASTER_PIXEL_MASK = 0xF00,
    KIT_RASTER_AUTOMIPMAP = 0x1000,
    KIT_RASTER_PAL8 = 0x2000,
    KIT_RASTER_PAL4 = 0x4000,
    KIT_RASTER_MIPMAP = 0x8000,
};

// Raster types: the low byte of KitRasterCreateTyped's flags (the EKitRasterFormat bits
// above it).
constexpr uint32_t KIT_RASTER_TYPE_NORMAL = 0;
constexpr uint32_t KIT_RASTER_TYPE_ZBUFFER = 1;
constexpr uint32_t KIT_RASTER_TYPE_CAMERA = 2;
constexpr uint32_t KIT_RASTER_TYPE_TEXTURE = 4;
constexpr uint32_t KIT_RASTER_TYPE_CAMERA_TEXTURE = 5;
constexpr uint32_t KIT_RASTER_TYPE_MASK = 0xFF;
constexpr uint32_t kKitRasterTypeTexture = KIT_RASTER_TYPE_TEXTURE;

// Direct3D 9 format codes the device takes for textures.
constexpr uint32_t KitFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
enum EKitD3DFormat : uint32_t {
    KIT_D3D_A8R8G8B8 = 21,
    KIT_D3D_X8R8G8B8 = 22,
    KIT_D3D_R5G6B5 = 23,
    KIT_D3D_X1R5G5B5 = 24,
    KIT_D3D_A1R5G5B5 = 25,
    KIT_D3D_A4R4G4B4 = 26,
    KIT_D3D_P8 = 41,
    KIT_D3D_L8 = 50,
    KIT_D3D_A8L8 = 51,
    KIT_D3D_DXT1 = KitFourCC('D', 'X', 'T', '1'),
    KIT_D3D_DXT2 = KitFourCC('D', 'X', 'T', '2'),
    KIT_D3D_DXT3 = KitFourCC('D', 'X', 'T', '3'),
    KIT_D3D_DXT4 = KitFourCC('D', 'X', 'T', '4'),
    KIT_D3D_DXT5 = KitFourCC('D', 'X', 'T', '5'),
};

// Native flags byte.
enum EKitRasterFlags : uint8_t {
    KIT_RASTER_HAS_ALPHA = 1,
    KIT_RASTER_CUBE = 2,
    KIT_RASTER_AUTO_MIPS = 4,
    KIT_RASTER_COMPRESSED = 8,
};

// Largest side and level count a raster may have; the sum of its level bytes is capped too.
constexpr uint32_t kKitRasterMaxSide = 4096;
constexpr uint32_t kKitRasterMaxLevels = 13;
constexpr uint64_t kKitRasterMaxBytes = 256ull << 20;

struct KitRasterLevel {
    uint32_t m_ui32Width = 0;
    uint32_t m_ui32Height = 0;
    uint32_t m_ui32Pitch = 0;  // bytes per row (per row of 4x4 blocks when compressed)
    uint32_t m_ui32Rows = 0;   // rows of pixels, or of blocks
    uint32_t m_ui32Size = 0;   // m_ui32Pitch * m_ui32Rows
    uint8_t* m_pPixels = nullptr;
};

struct KitRaster {
    uint32_t m_ui32Width = 0;
    uint32_t m_ui32Height = 0;
    uint32_t m_ui32Depth = 0;
    uint32_t m_ui32Type = kKitRasterTypeTexture;
    uint32_t m_ui32Format = 0;     // EKitRasterFormat bits
    uint32_t m_ui32D3DFormat = 0;  // EKitD3DFormat
    uint8_t m_ui8Flags = 0;        // EKitRasterFlags
    uint32_t m_ui32FaceCount = 1;  // 6 for a cube
    uint32_t m_ui32LevelCount = 1;
    uint32_t m_ui32PaletteSize = 0;  // bytes: 128 for a 4-bit palette, 1024 for an 8-bit one
    uint8_t* m_pPalette = nullptr;   // red, green, blue, alpha per entry
    KitRasterLevel* m_pLevels = nullptr;  // face-major: face * m_ui32LevelCount + level

    // A sub-raster is a rectangle of its parent's device surface (no pixels of its own).
    KitRaster* m_pParent = nullptr;
    int32_t m_i32SubX = 0;
    int32_t m_i32SubY = 0;
    uint32_t m_ui32SubRasters = 0;  // living sub-rasters of this one

    // Device side, touched only on the thread that holds the context. The handles belong
    // to the device start numbered m_ui32DeviceGeneration; older ones are forgotten.
    uint32_t m_ui32Revision = 1;        // raised by KitRasterMarkChanged
    uint32_t m_ui32DeviceRevision = 0;  // the revision the device copy holds
    uint32_t m_ui32DeviceGeneration = 0;
    uint32_t m_ui32DeviceTexture = 0;
    uint32_t m_ui32DeviceTarget = 0;
};

// What a Direct3D format code stores: bytes per pixel (uncompressed) or per 4x4 block
// (compressed); 0 for a code the device does not take.
struct KitD3DFormatInfo {
    uint32_t m_ui32Bytes = 0;
    bool m_bCompressed = false;
};
KitD3DFormatInfo KitD3DFormatDescribe(uint32_t a_ui32D3DFormat);
// The Direct3D format a raster format maps to (0 when it has none: no pixel format).
uint32_t KitD3DFormatOfRasterFormat(uint32_t a_ui32Format);
// A raster format's pixel format from a Direct3D format code (0 when it has none).
uint32_t KitRasterFormatOfD3DFormat(uint32_t a_ui32D3DFormat);

// Creates a raster with zeroed pixel memory for every face and level (each level halves
// the size, at least 1) and, for the palette formats, its palette. Null when the sizes or
// the format are not ones the device takes, or memory runs out.
KitRaster* KitRasterCreate(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth, uint32_t a_ui32Format,
                           uint32_t a_ui32D3DFormat, uint8_t a_ui8Flags, uint32_t a_ui32LevelCount);
// False for null and for a raster that still has sub-rasters. The device copy goes with it
// (at once on the context's thread, else at the next draw there).
bool KitRasterDestroy(KitRaster* a_pRaster);

// A raster of a type (EKitRasterType in the low byte of a_ui32Flags) and format (the
// EKitRasterFormat bits above). Texture rasters get pixel memory (a full mip chain with
// KIT_RASTER_MIPMAP; 8888 when the flags name no pixel format); camera, camera-texture and
// z-buffer rasters are device surfaces only. Null for sizes of 0 or above the limit, or a
// format the device does not take.
KitRaster* KitRasterCreateTyped(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags);
// A rectangle of a camera or camera-texture raster that a camera can draw into. Null when
// the rectangle leaves the parent.
KitRaster* KitRasterCreateSub(KitRaster* a_pParent, int32_t a_i32X, int32_t a_i32Y, int32_t a_i32Width,
                              int32_t a_i32Height);
// Copies the whole of a_pSource, stretched, into a_aRect (x, y, width, height) of
// a_pDestination (both camera or camera-texture rasters, or sub-rasters of them). Needs
// the context on the calling thread.
bool KitRasterRenderRaster(KitRaster* a_pDestination, KitRaster* a_pSource, const int32_t a_aRect[4]);
// After the pixels or palette of a texture raster changed: its device copy is made again
// at its next use.
void KitRasterMarkChanged(KitRaster* a_pRaster);
// The raster at the root of a chain of sub-rasters, and the offset of a_pRaster in it.
KitRaster* KitRasterRootOf(KitRaster* a_pRaster, int32_t* a_pi32X, int32_t* a_pi32Y);
KitRasterLevel* KitRasterLevelOf(KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level);
const KitRasterLevel* KitRasterLevelOf(const KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level);
// The bytes a face needs over all its levels, at the minimum pitch; 0 when the sizes are
// out of range.
uint64_t KitRasterBytesPerFace(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32D3DFormat,
                               uint32_t a_ui32LevelCount);

// Writes the level's pixels as red, green, blue, alpha bytes, rows top first, into
// a_pOut (width x height x 4 bytes of the level). False for a face or level the raster
// lacks.
bool KitRasterDecodeRGBA8(const KitRaster* a_pRaster, uint32_t a_ui32Face, uint32_t a_ui32Level, uint8_t* a_pOut);
