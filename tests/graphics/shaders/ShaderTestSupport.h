/*
 * Gives shader tests in-memory streams and ready-made keys. Reader and Writer each put a
 * CKMemoryBuffer behind a stream opened through the CKYellowPages file system, so that service
 * must be set up before a stream is opened. Both close their stream on destruction; Writer also
 * closes it in Bytes, after which Get answers null.
 */
#pragma once
// Engine streams over test bytes and keys with their flags set, for the shader tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/shaders/CShaderKey.h"

namespace shadertest {

inline CShaderKey Key(int32_t a_i32Type, std::initializer_list<uint32_t> a_Flags = {}) {
    CShaderKey key(a_i32Type);
    for (uint32_t f : a_Flags) key.SetFlag(f);
    return key;
}

// A read stream over a copy of the bytes; null stream for no bytes.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> a_Bytes) : m_Bytes(std::move(a_Bytes)) {
        if (m_Bytes.empty()) return;
        // Attach gets a pointer into m_Bytes, which is declared before m_Buffer and therefore
        // destroyed after it.
        m_Buffer.Attach(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        m_pStream = Files()->Open(&m_Buffer, 0, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, 0, 0);
        EXPECT_NE(m_pStream, nullptr);
    }
    ~Reader() {
        if (m_pStream) Files()->Close(m_pStream);
    }
    // A copy would close the same stream a second time in its destructor.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    CKStream* operator->() const { return m_pStream; }
    CKStream* Get() const { return m_pStream; }

private:
    static CKFileSystem* Files() { return CKYellowPages::GetFileSystem(); }
    std::vector<uint8_t> m_Bytes;
    CKMemoryBuffer m_Buffer;
    CKStream* m_pStream = nullptr;
};

// A write stream; Bytes closes it and answers what was written.
class Writer {
public:
    Writer() {
        EXPECT_TRUE(m_Buffer.Create(64, 64));
        m_pStream = CKYellowPages::GetFileSystem()->Open(&m_Buffer, 1, CKFileSystem::KIND_MEMORY,
                                                          CKFileSystem::ROOT_NONE, 0, 0, 0);
        EXPECT_NE(m_pStream, nullptr);
    }
    ~Writer() { Close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    CKStream* Get() const { return m_pStream; }
    std::vector<uint8_t> Bytes() {
        // Closing comes first so that the stream is finished with the buffer before its bytes are
        // copied out.
        Close();
        return std::vector<uint8_t>(m_Buffer.GetData(), m_Buffer.GetData() + m_Buffer.GetSize());
    }

private:
    void Close() {
        if (m_pStream) CKYellowPages::GetFileSystem()->Close(m_pStream);
        // Cleared so that the destructor, running after Bytes, does not close the stream again.
        m_pStream = nullptr;
    }
    CKMemoryBuffer m_Buffer;
    CKStream* m_pStream = nullptr;
};

}  // namespace shadertest
