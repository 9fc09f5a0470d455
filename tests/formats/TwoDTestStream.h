#pragma once
// Reading fixture of the two-dimensional and particle tests: a memory stream over bytes a
// test built, the engine heap the kit's blocks come from, and a clean error record.
#include <gtest/gtest.h>

#include <vector>

#include "core/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "support/SceneChunks.h"

class KitReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
        KitErrorClear();
    }
    void TearDown() override { Close(); }
    BinStream* Open(const testdata::Bytes& a_Bytes) {
        Close();
        m_Bytes = a_Bytes;
        BinStreamMemory memory;
        memory.m_pBlock = m_Bytes.data();
        memory.m_ui32Size = static_cast<uint32_t>(m_Bytes.size());
        m_pStream = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_READ, &memory);
        return m_pStream;
    }
    // Opens the bytes and finds the chunk of the type, as the readers' callers do.
    BinStream* OpenAt(const testdata::Bytes& a_Bytes, uint32_t a_ui32Type) {
        BinStream* pStream = Open(a_Bytes);
        return BinStreamFindChunk(pStream, a_ui32Type, nullptr, nullptr) ? pStream : nullptr;
    }
    void Close() {
        if (m_pStream) BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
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

    testdata::Bytes m_Bytes;
    BinStream* m_pStream = nullptr;
};
