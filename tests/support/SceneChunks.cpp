/*
 * Two jobs share this code: putting chunks together byte by byte, and summing up a finished chunk
 * file. The builders return whole byte strings, so a nested chunk is made from the inside out and
 * its size is known by the time its header is written. ReadKitFile goes the other way: it opens
 * the bytes as a memory stream, checks the first header's version, hands the body to the reader
 * for its type and keeps only counts. KitFileSummary::Line then turns those counts into one line
 * of text.
 */
#include "support/SceneChunks.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "formats/BinStream.h"
#include "formats/ClumpStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "platform/kit/KitScene.h"

namespace testdata {

Bytes Cat(std::initializer_list<Bytes> a_Parts) {
    Bytes out;
    for (const Bytes& part : a_Parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The size word counts the body alone, without these twelve header bytes.
Bytes Header(uint32_t a_ui32Type, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    ByteWriter w;
    w.U32(a_ui32Type).U32(a_ui32Size).U32(a_ui32Stamp);
    return w.bytes;
}

// Children passed in the body already carry their own headers, so the parent's size includes them:
// a struct of one word has size 4 but adds 16 bytes to its parent.
Bytes Chunk(uint32_t a_ui32Type, const Bytes& a_Body, uint32_t a_ui32Stamp) {
    return Cat({Header(a_ui32Type, static_cast<uint32_t>(a_Body.size()), a_ui32Stamp), a_Body});
}

Bytes Struct(const Bytes& a_Body, uint32_t a_ui32Stamp) { return Chunk(0x1, a_Body, a_ui32Stamp); }

Bytes Extension(std::initializer_list<Bytes> a_Children) {
    Bytes body;
    for (const Bytes& child : a_Children) body.insert(body.end(), child.begin(), child.end());
    return Chunk(0x3, body);
}

Bytes StringChunk(const std::string& a_Text) {
    Bytes body(a_Text.begin(), a_Text.end());
    // Room for at least one terminating zero, then up to a multiple of four: "abc" takes 4 bytes,
    // "abcd" takes 8 and an empty text takes 4.
    body.resize((a_Text.size() + 4) & ~size_t(3), 0);
    return Chunk(0x2, body);
}

// Unlike StringChunk this adds neither a terminator nor padding, so the size is exactly two bytes
// per code unit.
Bytes WideStringChunk(const std::u16string& a_Text) {
    ByteWriter w;
    for (char16_t c : a_Text) w.U16(static_cast<uint16_t>(c));
    return Chunk(0x13, w.bytes);
}

Bytes Words(std::initializer_list<uint32_t> a_Words) {
    ByteWriter w;
    for (uint32_t v : a_Words) w.U32(v);
    return w.bytes;
}

Bytes Reals(std::initializer_list<float> a_Reals) {
    ByteWriter w;
    for (float v : a_Reals) w.F32(v);
    return w.bytes;
}

}  // namespace testdata

// ---------------------------------------------------------------- kit files


namespace testdata {

std::string KitTestDataDir() { return K_KIT_TESTDATA_DIR; }

std::vector<std::string> KitFilesIn(const std::string& a_szDir, std::initializer_list<const char*> a_Extensions) {
    std::vector<std::string> files;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(a_szDir, error)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* szExtension : a_Extensions) {
            std::string ext = szExtension;
            // Only the file's name is lowered, so the extensions must be passed in lower case. A
            // name that is nothing but the extension is left out, and the break keeps a file that
            // fits two extensions from being listed twice.
            if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
                files.push_back(a_szDir + "/" + name);
                break;
            }
        }
    }
    // Directory order is unspecified; sorting gives the same list on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file.
Bytes ReadFileBytes(const std::string& a_szPath) {
    std::ifstream in(a_szPath, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string KitFileSummary::Line(const std::string& a_szName) const {
    char szLine[512];
    // A dictionary has no frames or geometry to show, so it gets a line of its own. Either form is
    // cut to fit the buffer if the name is very long.
    if (m_ui32Type == 0x16) {
        std::snprintf(szLine, sizeof(szLine), "%s: version=0x%X textures=%u formats=%s", a_szName.c_str(), m_ui32Version,
                      m_ui32Textures, m_szFormats.c_str());
    } else {
        std::snprintf(szLine, sizeof(szLine),
                      "%s: version=0x%X frames=%u atomics=%u geometries=%u vertices=%u triangles=%u materials=%u "
                      "textures=%u",
                      a_szName.c_str(), m_ui32Version, m_ui32Frames, m_ui32Atomics, m_ui32Geometries, m_ui32Vertices,
                      m_ui32Triangles, m_ui32Materials, m_ui32Textures);
    }
    return szLine;
}

namespace {

// The per-geometry counts are added up, so the summary must come in zeroed, as ReadKitFile leaves
// it.
void SummarizeClump(const KitClump* a_pClump, KitFileSummary* a_pSummary) {
    a_pSummary->m_ui32Frames = KitFrameCount(a_pClump->m_pFrame);
    a_pSummary->m_ui32Atomics = KitClumpAtomicCount(a_pClump);
    a_pSummary->m_ui32Geometries = static_cast<uint32_t>(a_pClump->m_i32Geometries);
    for (int32_t i = 0; i < a_pClump->m_i32Geometries; ++i) {
        const KitGeometry* pGeometry = a_pClump->m_ppGeometries[i];
        a_pSummary->m_ui32Vertices += static_cast<uint32_t>(pGeometry->m_i32Vertices);
        a_pSummary->m_ui32Triangles += static_cast<uint32_t>(pGeometry->m_i32Triangles);
        // List entries are counted here, shared ones included, while the textures below count a
        // shared material once per geometry: the list A, B, A with only A textured gives three
        // materials and one texture.
        a_pSummary->m_ui32Materials += static_cast<uint32_t>(pGeometry->m_Materials.m_i32Count);
        // Shared entries name one material chunk.
        for (int32_t m = 0; m < pGeometry->m_Materials.m_i32Count; ++m) {
            const KitMaterial* pMaterial = pGeometry->m_Materials.m_ppMaterials[m];
            bool bFirst = true;
            for (int32_t e = 0; e < m; ++e) bFirst = bFirst && pGeometry->m_Materials.m_ppMaterials[e] != pMaterial;
            if (bFirst && pMaterial->m_bTextured) ++a_pSummary->m_ui32Textures;
        }
    }
}

// Texture dictionaries (.txd): the texture family's reader fills textures and formats.
bool SummarizeTexDictionary(BinStream* a_pStream, KitFileSummary* a_pSummary) {
    (void)a_pStream;
    (void)a_pSummary;
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, 0x16, "texture dictionaries are not read here yet");
    return false;
}

}  // namespace

bool ReadKitFile(const uint8_t* a_pData, size_t a_Size, KitFileSummary* a_pSummary, std::string* a_pError) {
    KitAttachPlugins();
    *a_pSummary = KitFileSummary{};
    BinStreamMemory memory;
    memory.m_pBlock = const_cast<uint8_t*>(a_pData);
    memory.m_ui32Size = static_cast<uint32_t>(a_Size);
    BinStream* pStream = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_READ, &memory);
    // From here on each step runs only while bOk holds, so the first failure decides the message
    // and the rest is skipped.
    bool bOk = pStream != nullptr;
    ChunkHeaderInfo info;
    if (bOk) bOk = BinStreamReadChunkHeaderInfo(pStream, &info) != nullptr;
    // Checked before the summary is filled: a refused version leaves the type and version at their
    // defaults.
    if (bOk && !KitVersionAccepted(info.m_ui32Version)) {
        BinStreamFail(pStream, KIT_ERR_BAD_VERSION, info.m_ui32Type, "version 0x%X", info.m_ui32Version);
        bOk = false;
    }
    if (bOk) {
        a_pSummary->m_ui32Type = info.m_ui32Type;
        a_pSummary->m_ui32Version = info.m_ui32Version;
        // Lives to the end of this block, so it spans whichever reader the type selects.
        BinStreamChunkScope scope(pStream, info.m_ui32Size);
        if (info.m_ui32Type == CHUNK_CLUMP) {
            KitClump* pClump = ClumpStreamRead(pStream);
            bOk = pClump != nullptr;
            if (bOk) SummarizeClump(pClump, a_pSummary);
            // The summary holds plain numbers by now and keeps no pointer into the clump.
            KitClumpDestroy(pClump);
        } else if (info.m_ui32Type == CHUNK_TEXTURE_DICTIONARY) {
            bOk = SummarizeTexDictionary(pStream, a_pSummary);
        } else {
            BinStreamFail(pStream, KIT_ERR_BAD_DATA, info.m_ui32Type, "not a clump or a texture dictionary");
            bOk = false;
        }
    }
    // Taken before the stream is closed, so closing cannot replace the message of the real
    // failure.
    if (!bOk && a_pError) *a_pError = KitLastError().m_szMessage;
    BinStreamClose(pStream, nullptr);
    return bOk;
}

}  // namespace testdata
