#pragma once
// Reading fixture of the two-dimensional and particle tests: the texture tests' base (a
// stream over bytes a test built, the engine heap, the plugins, a clean error record, no
// dictionary left behind) with the chunk found first, as the readers' callers do.
#include <vector>

#include "formats/TextureTestFixture.h"

class KitReadTest : public TextureTestBase {
protected:
    BinStream* OpenAt(const testdata::Bytes& a_Bytes, uint32_t a_ui32Type) {
        BinStream* pStream = Open(a_Bytes, false);
        return BinStreamFindChunk(pStream, a_ui32Type, nullptr, nullptr) ? pStream : nullptr;
    }
    // The graphics module recorded a failure with this code.
    static void ExpectFailure(uint32_t a_ui32Code) {
        EXPECT_EQ(KitLastError().m_ui32Module, uint32_t(KIT_MODULE_GRAPHICS));
        EXPECT_EQ(KitLastError().m_ui32Code, a_ui32Code) << KitLastError().m_szMessage;
    }

    struct Refusal {
        const char* m_szName;
        testdata::Bytes m_Bytes;
        uint32_t m_ui32Code;
    };
    // Each case's chunk (of the type, found first) is refused with its code; a_Read reads it
    // and answers whether anything was built (destroying it).
    template <typename Read>
    void ExpectRefused(const std::vector<Refusal>& a_Cases, uint32_t a_ui32Type, Read a_Read) {
        for (const Refusal& refusal : a_Cases) {
            SCOPED_TRACE(refusal.m_szName);
            KitErrorClear();
            ASSERT_NE(OpenAt(refusal.m_Bytes, a_ui32Type), nullptr);
            EXPECT_FALSE(a_Read(m_pStream));
            ExpectFailure(refusal.m_ui32Code);
        }
    }
};
