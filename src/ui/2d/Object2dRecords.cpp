/*
 * Moves brushes and texture names between a game stream and live 2D objects, and prepares the
 * shape, colours and texture coordinates those objects draw with. A brush travels as a chunk in
 * the kit's own binary format, while its texture is left out on writing and can be found by a name
 * read separately. Malformed records are refused under the record name the caller passes in. The
 * remaining helpers work directly on a path or brush and keep no state between calls.
 */
#include "ui/2d/Object2dRecords.h"

#include <cmath>
#include <cstring>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitTexture.h"

Brush2d* ReadBrushRecord(CKStream* a_pStream, const char* a_szRecord) {
    // Cleared first so that the message quoted below can only come from this read, not from an
    // earlier failure.
    KitErrorClear();
    Brush2d* pBrush = nullptr;
    if (!ReadWholeChunk(a_pStream, CHUNK_BRUSH2D, [&pBrush](BinStream* a_pBin) { pBrush = BrushStreamRead(a_pBin); })) {
        RefuseRecord(a_pStream, a_szRecord, "no whole brush chunk follows");
    } else if (!pBrush) {
        const char* szWhy = KitLastError().m_szMessage;
        RefuseRecord(a_pStream, a_szRecord, "the brush chunk cannot be read: %s", szWhy[0] ? szWhy : "bad record");
    }
    return pBrush;
}

bool WriteBrushRecord(CKStream* a_pStream, Brush2d* a_pBrush) {
    BinStream* pBin = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    if (!pBin) return false;
    KitTexture* pTexture = a_pBrush ? a_pBrush->m_pTexture : nullptr;
    // The texture is detached only while the brush is serialised, then put back whether or not the
    // write succeeded, so the live brush keeps it.
    if (a_pBrush) a_pBrush->m_pTexture = nullptr;
    const bool bWritten = BrushStreamWrite(a_pBrush, pBin) != nullptr;
    if (a_pBrush) a_pBrush->m_pTexture = pTexture;
    BinStreamMemory block;
    BinStreamClose(pBin, &block);
    bool bTaken = false;
    if (bWritten && block.m_pBlock)
        bTaken = a_pStream->Write(block.m_pBlock, static_cast<int32_t>(block.m_ui32Size)) ==
                 static_cast<int32_t>(block.m_ui32Size);
    // Closing the memory stream hands its block to this function, so it is freed on success and
    // failure alike.
    MemFree(block.m_pBlock);
    return bTaken;
}

bool ReadTextureName(CKStream* a_pStream, const char* a_szRecord, KitTexture** a_ppTexture) {
    *a_ppTexture = nullptr;
    const uint16_t ui16Length = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return false;
    if (ui16Length > kTextureNameMax) {
        RefuseRecord(a_pStream, a_szRecord, "a texture name of %u characters (at most %u)", ui16Length,
                     kTextureNameMax);
        return false;
    }
    // Zero-filled with one spare byte, so even a name of the maximum length stays terminated. An
    // empty name still returns true, with a null texture.
    char szName[kTextureNameMax + 1] = {};
    if (!a_pStream->ReadBytes(szName, ui16Length)) return false;
    if (szName[0]) *a_ppTexture = ReadTextureByName(szName);
    return true;
}

Path2d* BuildUnitSquare(Path2d* a_pPath) {
    Path2d* pPath = a_pPath ? a_pPath : Path2dCreate();
    if (!pPath) return nullptr;
    Path2dDestroyTail(pPath);
    if (!Path2dSetNodeCount(pPath, 4)) {
        // Only a path created here is destroyed on failure; one passed in stays with the caller,
        // its tail already removed.
        if (!a_pPath) Path2dDestroy(pPath);
        return nullptr;
    }
    // Counter-clockwise from the bottom-left corner; each node carries the outward normal of
    // the side that ends at it and the length up to it.
    static const float s_aafCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // Node 0 holds the left side's normal because the closing side, from corner 3 back to corner
    // 0, ends there.
    static const float s_aafNormals[4][2] = {{-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (uint32_t i = 0; i < 4; ++i) {
        Path2dNode& node = pPath->m_pNodes[i];
        node.m_ui32Kind = i == 0 ? PATH2D_MOVE : PATH2D_LINE;
        node.m_fX = s_aafCorners[i][0];
        node.m_fY = s_aafCorners[i][1];
        node.m_fNormalX = s_aafNormals[i][0];
        node.m_fNormalY = s_aafNormals[i][1];
        node.m_fLength = static_cast<float>(i);
    }
    pPath->m_bClosed = 1;
    return pPath;
}

void SetBrushColour(Brush2d* a_pBrush, uint32_t a_ui32Colour) {
    if (!a_pBrush) return;
    uint8_t aui8Corners[4][4];
    for (auto& corner : aui8Corners) UnpackColour(a_ui32Colour, corner);
    Brush2dSetColours(a_pBrush, aui8Corners);
}

void SetBrushCoordinates(Brush2d* a_pBrush, const float a_afCoordinates[8]) {
    if (!a_pBrush) return;
    float aafCorners[4][2];
    std::memcpy(aafCorners, a_afCoordinates, sizeof(aafCorners));
    // Noted before the coordinates are set and merged in afterwards, so a brush with a texture
    // always ends up flagged as textured.
    const uint32_t ui32Textured = a_pBrush->m_pTexture ? uint32_t(BRUSH2D_TEXTURED) : 0u;
    Brush2dSetUVs(a_pBrush, aafCorners);
    a_pBrush->m_ui32Flags |= ui32Textured;
}

float Screen2dAspect() {
    constexpr float kDefaultAspect = 4.0f / 3.0f;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    const float fAspect = p2d ? p2d->GetScreenAspect() : kDefaultAspect;
    // Zero, negative and NaN ratios all fail this test and give 4:3, so callers can divide by the
    // result.
    return fAspect > 0.0f ? fAspect : kDefaultAspect;
}
