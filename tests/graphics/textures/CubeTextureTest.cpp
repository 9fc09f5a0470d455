// Cube textures read from a texture dictionary and bound for a draw: their six faces, with
// their levels, reach the device in their order as the faces of one cube texture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/textures/TexDictionaryStream.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/formats/TextureChunks.h"
#include "graphics/NullKitFixture.h"

namespace cubetexture {

using namespace testdata;
using platform::GpuTextureFormat;

// DXT1 blocks of one colour each (both end points the same, every index 0).
Bytes SolidBlock(uint16_t a_ui16Colour565) {
    // Eight bytes: the colour twice, low byte first, then four index bytes of 0, so that each of
    // the 16 pixels takes the first end point. 0xF800 gives 00 F8 00 F8 00 00 00 00.
    return {uint8_t(a_ui16Colour565), uint8_t(a_ui16Colour565 >> 8), uint8_t(a_ui16Colour565),
            uint8_t(a_ui16Colour565 >> 8), 0, 0, 0, 0};
}
// One value for each face, all different, so that a face uploaded twice or in another's place can
// be told apart.
constexpr uint16_t kFace565[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF};

// A 4 x 4 cube of the Direct3D format given, face f of level l one colour of its own.
NativeTextureSpec Cube(uint32_t a_ui32D3DFormat, uint8_t a_ui8Levels) {
    // The flat texture's spec supplies name and format; its levels are dropped and built anew for
    // six faces.
    NativeTextureSpec spec = SolidTexture("sky", a_ui32D3DFormat);
    spec.m_ui8Flags |= KIT_RASTER_CUBE;
    spec.m_ui8Levels = a_ui8Levels;
    // The format's mipmap bit has to agree with the level count, so it is set only when there is
    // more than one level.
    if (a_ui8Levels > 1) spec.m_ui32Format |= KIT_RASTER_MIPMAP;
    spec.m_Levels.clear();
    // Faces outside, levels inside: the levels of face 0 come first, then those of face 1. With
    // two levels, face f and level l stand at f * 2 + l, 12 entries in all.
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t l = 0; l < a_ui8Levels; ++l) {
            if (a_ui32D3DFormat == KIT_D3D_DXT1) {
                // One block covers a whole 4 x 4 level. The level number is mixed into the low
                // bits, so level 1 of face 0 would get 0xF801 instead of 0xF800.
                spec.m_Levels.push_back(SolidBlock(uint16_t(kFace565[f] ^ l)));
                continue;
            }
            // The side halves with each level: 4, 2, 1. Face 2 at level 1 is thus four pixels of
            // the bytes 80, 100, 7, 255.
            const uint32_t ui32Side = 4u >> l;
            Bytes level;
            for (uint32_t i = 0; i < ui32Side * ui32Side; ++i)
                level.insert(level.end(), {uint8_t(40 * f), uint8_t(100 * l), 7, 255});  // blue, green, red, alpha
            spec.m_Levels.push_back(level);
        }
    }
    return spec;
}

class CubeTexture : public nullkit::NullKitFixture {
protected:
    void TearDown() override {
        // The raster is unbound before the dictionaries are destroyed, since their textures own it
        // and the render state would otherwise keep a pointer to a freed raster. The base fixture
        // comes last.
        KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
        while (KitTexDictionary* p = KitTexDictionaryNewest()) KitTexDictionaryDestroy(p);
        NullKitFixture::TearDown();
    }
    // The texture of the dictionary chunk, read and bound for an immediate draw; the
    // device's texture it drew with.
    const platform::NullGpu::Texture* DrawWith(const NativeTextureSpec& a_Spec, KitRaster** a_ppRaster) {
        // The raster handed out belongs to the dictionary's first texture, so it and the device's
        // texture are to be looked at before the dictionary is destroyed. On a failed read the
        // result is null and the caller's raster pointer is left as it was.
        KitTexDictionary* pDictionary = nullkit::ReadFirst(TexDictionaryChunk({a_Spec}), 0x16, TexDictionaryStreamRead);
        EXPECT_NE(pDictionary, nullptr) << KitLastError().m_szMessage;
        if (!pDictionary || !pDictionary->m_pFirst) return nullptr;
        *a_ppRaster = pDictionary->m_pFirst->m_pRaster;
        // Render states carry plain integers, so the raster's pointer travels as one.
        KitRenderStateSet(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(*a_ppRaster));
        const KitIm3DVertex aVertices[3] = {{{0, 0, 1}, {0, 0, -1}, {255, 255, 255, 255}, 0, 0},
                                            {{1, 0, 1}, {0, 0, -1}, {255, 255, 255, 255}, 1, 0},
                                            {{0, 1, 1}, {0, 0, -1}, {255, 255, 255, 255}, 0, 1}};
        // The count is taken before the draw. Exactly one more afterwards shows that the last
        // state, from which the texture is looked up, belongs to this triangle.
        const int iDraws = Null().m_iDraws;
        EXPECT_TRUE(KitIm3DTransform(aVertices, 3, nullptr, KIT_IM3D_VERTEXXYZ | KIT_IM3D_VERTEXUV));
        EXPECT_TRUE(KitIm3DRenderPrimitive(KIT_PRIM_TRILIST));
        KitIm3DEnd();
        EXPECT_EQ(Null().m_iDraws, iDraws + 1);
        // The state holds the device's handle of the texture. A handle missing from the null
        // device's table gives null, which the tests stop at.
        auto found = Null().m_Textures.find(Null().m_LastState.texture);
        return found == Null().m_Textures.end() ? nullptr : &found->second;
    }
};

TEST_F(CubeTexture, EveryFaceAndLevelGoesUpInItsPlaceInOneCubeTexture) {
    struct Case {
        const char* what;
        NativeTextureSpec spec;
        bool s3tc;
        GpuTextureFormat format;
        int32_t levels;
        bool asStored;  // the stored bytes go up; else the raster's pixels decoded
    } cases[] = {
        {"8888 with two levels", Cube(KIT_D3D_A8R8G8B8, 2), true, GpuTextureFormat::RGBA8, 2, false},
        {"DXT1 on a device that takes it", Cube(KIT_D3D_DXT1, 1), true, GpuTextureFormat::DXT1, 1, true},
        {"DXT1 on a device that does not", Cube(KIT_D3D_DXT1, 1), false, GpuTextureFormat::RGBA8, 1, false},
    };
    for (const Case& c : cases) {
        // The capability has to be set before the raster is read and drawn, because it decides
        // whether the DXT1 bytes go up as they are or as decoded RGBA8.
        Null().m_Caps.s3tc = c.s3tc;
        KitRaster* pRaster = nullptr;
        const platform::NullGpu::Texture* pTexture = DrawWith(c.spec, &pRaster);
        ASSERT_NE(pTexture, nullptr) << c.what;
        ASSERT_EQ(pRaster->m_ui32FaceCount, 6u) << c.what;
        EXPECT_EQ(pTexture->faces, 6) << c.what;
        EXPECT_EQ(pTexture->width, 4) << c.what;
        EXPECT_EQ(pTexture->format, c.format) << c.what;
        ASSERT_EQ(pTexture->levels, c.levels) << c.what;
        for (uint32_t f = 0; f < 6; ++f) {
            for (uint32_t l = 0; l < uint32_t(c.levels); ++l) {
                const KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, f, l);
                // The stored bytes are right only for a format the device takes unchanged; in the
                // other cases they are replaced below.
                Bytes expected(pLevel->m_pPixels, pLevel->m_pPixels + pLevel->m_ui32Size);
                if (!c.asStored) {
                    // Four bytes for each pixel: 64 for the 4 x 4 level, 16 for the 2 x 2 one. The
                    // expected pixels come from the raster's own decoder, so this checks that the
                    // upload agrees with it.
                    expected.assign(size_t(pLevel->m_ui32Width) * pLevel->m_ui32Height * 4, 0);
                    ASSERT_TRUE(KitRasterDecodeRGBA8(pRaster, f, l, expected.data()));
                }
                // The device lists its data by face and then by level, as the record does: with
                // two levels, face 3 level 1 is at index 7.
                EXPECT_EQ(pTexture->data[f * uint32_t(c.levels) + l], expected) << c.what << ", face " << f << " level " << l;
                // The comparison above follows the raster, so it would also hold if six equal
                // faces had been read. This one shows that they really differ.
                if (f > 0)
                    EXPECT_NE(pTexture->data[f * uint32_t(c.levels) + l], pTexture->data[l])
                        << c.what << ": face " << f << " is not face 0";
            }
        }
        // Each case starts with nothing bound and no dictionary, so its texture cannot be taken
        // from the one before.
        KitRenderStateSet(KIT_RS_TEXTURERASTER, 0);
        while (KitTexDictionary* p = KitTexDictionaryNewest()) KitTexDictionaryDestroy(p);
    }
}

TEST_F(CubeTexture, ACubeWithAutomaticMipmapsGetsAChainForEachFace) {
    // Only the top level of each face is supplied, six in all. The two smaller ones have to be
    // made from it, though the spec then states three.
    NativeTextureSpec spec = Cube(KIT_D3D_A8R8G8B8, 1);
    spec.m_ui32Format |= KIT_RASTER_AUTOMIPMAP | KIT_RASTER_MIPMAP;
    spec.m_ui8Flags |= KIT_RASTER_AUTO_MIPS;
    spec.m_ui8Levels = 3;
    KitRaster* pRaster = nullptr;
    const platform::NullGpu::Texture* pTexture = DrawWith(spec, &pRaster);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->faces, 6);
    ASSERT_EQ(pTexture->levels, 3) << "4, 2 and 1 pixels wide";
    for (int f = 0; f < 6; ++f) {
        // With three levels for each face, the last is at f * 3 + 2, so face 5 ends at index 17.
        const Bytes& last = pTexture->data[size_t(f) * 3 + 2];
        // The record stores blue first and the device red first: 40 * f, 0, 7 becomes 7, 0, 40 *
        // f. Averaging a face of one colour leaves it unchanged, so another value would mean that
        // faces were mixed.
        EXPECT_EQ(last, (Bytes{7, 0, uint8_t(40 * f), 255})) << "face " << f << " averages to its own colour";
    }
}

TEST_F(CubeTexture, TheDeviceKeepsCubesAndFlatTexturesApart) {
    // The calls below go straight to the device, without the kit, so the test makes it current
    // itself.
    ASSERT_TRUE(platform::Get().gpu->MakeCurrent());
    platform::Gpu& gpu = *platform::Get().gpu;
    // One 2 x 2 RGBA8 level: 2 * 2 * 4 = 16 bytes, the size passed to each upload.
    const Bytes face(16, 0x5A);
    platform::GpuTexture cube = gpu.CreateCubeTexture(2, GpuTextureFormat::RGBA8, 1);
    platform::GpuTexture flat = gpu.CreateTexture(2, 2, GpuTextureFormat::RGBA8, 1);
    ASSERT_NE(cube, 0u);
    ASSERT_NE(flat, 0u);
    // Faces are numbered 0 to 5, so 5 is the last one accepted and 6 the first one refused.
    EXPECT_TRUE(gpu.UploadCubeFace(cube, 5, 0, face.data(), 16));
    EXPECT_FALSE(gpu.UploadCubeFace(cube, 6, 0, face.data(), 16)) << "six faces";
    EXPECT_FALSE(gpu.UploadTexture(cube, 0, face.data(), 16)) << "a cube goes up face by face";
    EXPECT_FALSE(gpu.UploadCubeFace(flat, 0, 0, face.data(), 16)) << "a flat texture has no faces";
    EXPECT_TRUE(gpu.UploadTexture(flat, 0, face.data(), 16));
    // With a single level the index is the face itself: 5 * 1 + 0.
    EXPECT_EQ(Null().m_Textures.at(cube).data[5], face);
    // No raster owns these two textures, so the test has to destroy them.
    gpu.DestroyTexture(cube);
    gpu.DestroyTexture(flat);
}

}  // namespace cubetexture
