#pragma once
// Reads kit chunks from bytes made by the test writers; every test starts with a clean
// error record and leaves no dictionary behind.
#include <gtest/gtest.h>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "writers/formats/TextureChunks.h"

class TextureTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
        KitAttachPlugins();
        KitErrorClear();
        KitTexDictionarySetCurrent(nullptr);
    }
    void TearDown() override {
        if (m_pStream) BinStreamClose(m_pStream, nullptr);
        while (KitTexDictionary* p = KitTexDictionaryNewest()) KitTexDictionaryDestroy(p);
    }
    // Opens the bytes; with a_bSkipHeader the chunk's header is read first, as callers do.
    BinStream* Open(const testdata::Bytes& a_Bytes, bool a_bSkipHeader = true) {
        if (m_pStream) BinStreamClose(m_pStream, nullptr);
        m_Bytes = a_Bytes;
        m_pStream = BinStreamOpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        if (a_bSkipHeader) {
            EXPECT_TRUE(BinStreamReadChunkHeader(m_pStream, nullptr, nullptr, nullptr, nullptr));
        }
        return m_pStream;
    }
    uint32_t Code() const { return KitLastError().m_ui32Code; }

    testdata::Bytes m_Bytes;
    BinStream* m_pStream = nullptr;
};
