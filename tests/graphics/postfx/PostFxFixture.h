#pragma once
// What the screen-effect tests share: the graphics manager with filtered rectangle copies
// in the directory of managers, a resolver that hands out one 4 by 4 test texture for every
// texture name, and off-screen buffers left without users after each test.
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/OffscreenBuffers.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/SceneTestSupport.h"

namespace postfxtest {

inline std::vector<uint8_t> Bytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// Hands out one texture for every texture name (a reference each time, as a dictionary does).
class TextureResolver : public scenetest::TableResolver {
public:
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override {
        const int32_t i32Read = TableResolver::ReadTextureRef(a_pStream, a_ppTexture);
        KitTextureAddRef(m_pTexture);
        *a_ppTexture = m_pTexture;
        return i32Read;
    }
    KitTexture* m_pTexture = nullptr;
};

class PostFxFixture : public graphicstest::GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        m_pSavedGraphic = CKYellowPages::GetGraphic();
        CKYellowPages::SetGraphic(m_pGraphic);
        m_pGraphic->SetCapsFlags(m_pGraphic->GetCapsFlags() | CKGraphic::kCapsFilteredStretch);
        m_Resolver.m_pTexture = KitTextureCreate(KitRasterCreate(4, 4, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
        ClearLastRecordError();
    }
    void TearDown() override {
        // Whatever a test left registered goes, so the next starts with no user.
        while (offscreen::GetUserCount() > 0) offscreen::UnregisterUser();
        EXPECT_EQ(offscreen::GetExtraRasterCount(), 0) << "an extra raster was not given back";
        KitTextureDestroy(m_Resolver.m_pTexture);
        CKYellowPages::SetGraphic(m_pSavedGraphic);
        GraphicsFixture::TearDown();
    }
    static std::string Refusal() { return LastRecordError(); }

    TextureResolver m_Resolver;
    CKGraphicInterface* m_pSavedGraphic = nullptr;
};

}  // namespace postfxtest
