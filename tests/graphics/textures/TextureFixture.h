#pragma once
// Texture tests: engine records read from bytes the test writers made, a graphics manager
// whose capability flags the test sets, and (beyond the kit chunk tests' own fixture) no
// read callback or display raster left behind.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "formats/TextureTestFixture.h"
#include "graphics/CKGraphic.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/core/MapResolver.h"
#include "writers/formats/TextureChunks.h"

namespace texturetest {

using testdata::Bytes;
using Rgba = std::vector<uint8_t>;

inline constexpr std::array<uint8_t, 4> kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255};

using testdata::MapResolver;

// A read stream over bytes, with a resolver when one is given.
class BytesStream {
public:
    explicit BytesStream(const Bytes& a_Bytes, CKReferenceResolver* a_pResolver = nullptr) : m_Bytes(a_Bytes) {
        m_Bytes.push_back(0);  // a buffer with no bytes opens no stream; the size says where the data ends
        m_Buffer.Attach(m_Bytes.data(), uint32_t(m_Bytes.size()));
        m_Buffer.SetSize(uint32_t(a_Bytes.size()));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        m_Stream.SetReferenceResolver(a_pResolver);
        EXPECT_TRUE(m_Stream.Open(&m_Buffer, 0, 0));
    }
    CKStream* operator->() { return &m_Stream; }
    CKStream* Get() { return &m_Stream; }

private:
    Bytes m_Bytes;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

class TextureFixture : public TextureTestBase {
protected:
    void SetUp() override {
        TextureTestBase::SetUp();
        ClearLastRecordError();
        m_pSavedGraphic = CKYellowPages::GetGraphic();
        m_pGraphic = new CKGraphic();
        CKYellowPages::SetGraphic(m_pGraphic);
    }
    void TearDown() override {
        CKYellowPages::SetGraphic(m_pSavedGraphic);
        delete m_pGraphic;
        KitTextureSetReadCallback(nullptr);
        SetDrawTargetRaster(nullptr);
        TextureTestBase::TearDown();
    }
    void SetCaps(uint32_t a_ui32Caps) { m_pGraphic->SetCapsFlags(a_ui32Caps); }

    // The level's pixels as red, green, blue, alpha bytes.
    static Rgba Decode(const KitRaster* a_pRaster, uint32_t a_ui32Level = 0) {
        const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, 0, a_ui32Level);
        if (!pLevel) return {};
        Rgba out(size_t(pLevel->m_ui32Width) * pLevel->m_ui32Height * 4);
        if (!KitRasterDecodeRGBA8(a_pRaster, 0, a_ui32Level, out.data())) return {};
        return out;
    }
    static Rgba Repeat(const Rgba& a_Colour, size_t a_Count) {
        Rgba out;
        for (size_t i = 0; i < a_Count; ++i) out.insert(out.end(), a_Colour.begin(), a_Colour.end());
        return out;
    }
    static std::vector<std::string> Names(const KitTexDictionary* a_pDictionary) {
        std::vector<std::string> names;
        for (KitTexture* p = a_pDictionary ? a_pDictionary->m_pFirst : nullptr; p; p = p->m_pNext)
            names.push_back(p->m_szName);
        return names;
    }
    static uint32_t DictionaryCount() {
        uint32_t n = 0;
        for (KitTexDictionary* p = KitTexDictionaryNewest(); p; p = p->m_pOlder) ++n;
        return n;
    }

    CKGraphic* m_pGraphic = nullptr;
    CKGraphicInterface* m_pSavedGraphic = nullptr;
};

}  // namespace texturetest
