#include "graphics/textures/CTextureDictionary.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "formats/BinStream.h"
#include "formats/textures/ImageStream.h"
#include "formats/KitError.h"
#include "formats/textures/TexDictionaryStream.h"
#include "graphics/CKGLError.h"
#include "graphics/textures/KitChunkReader.h"
#include "graphics/textures/TextureDataError.h"
#include "graphics/textures/TextureNames.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CTextureDictionary);

namespace {

constexpr const char* kRecord = "texture dictionary";
constexpr uint32_t kListNameSize = 32;
// The least an entry of the list takes: its name and three words, then an image chunk
// whose struct holds the image header (an image of no stored bytes).
constexpr uint64_t kMinListEntryBytes = kListNameSize + 12 + 3 * kChunkHeaderSize + 16;

// The image chunk that follows in the stream. Null when it cannot be read; false when no
// whole chunk follows (what comes after it cannot be found then).
bool ReadImageChunk(CKStream* a_pStream, KitImage** a_ppImage) {
    *a_ppImage = nullptr;
    BinStream* pBin = OpenKitChunkReader(a_pStream);
    if (!pBin) return false;
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    bool bWhole = FindWholeChunk(pBin, CHUNK_IMAGE, &ui32Size, &ui64Start);
    if (bWhole) {
        {
            BinStreamChunkScope chunk(pBin, ui32Size);
            *a_ppImage = ImageStreamRead(pBin);
        }
        LeaveChunk(pBin, ui64Start, ui32Size);
    }
    CloseKitChunkReader(pBin);
    return bWhole;
}

}  // namespace

CTextureDictionary::CTextureDictionary() : m_pDictionary(nullptr) {}

CTextureDictionary::~CTextureDictionary() { Release(); }

void CTextureDictionary::Release() {
    KitTexDictionaryDestroy(m_pDictionary);
    m_pDictionary = nullptr;
}

int CTextureDictionary::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // From now on a lookup searches every loaded dictionary, the newest first.
    KitTexDictionarySetCurrent(nullptr);
    // A second load replaces what the first brought.
    Release();
    uint8_t ui8Form = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord, "the record ends before its form");
    else if (ui8Form != kFormTextureList)
        LoadKitDictionary(a_pStream);
    else
        LoadTextureList(a_pStream);
    KitTexDictionarySetCurrent(nullptr);
    return 1;
}

void CTextureDictionary::LoadKitDictionary(CKStream* a_pStream) {
    BinStream* pBin = OpenKitChunkReader(a_pStream);
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    if (!pBin || !FindWholeChunk(pBin, CHUNK_TEXTURE_DICTIONARY, &ui32Size, &ui64Start)) {
        CloseKitChunkReader(pBin);
        RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord,
                     "no whole texture dictionary chunk follows");
        return;
    }
    {
        BinStreamChunkScope chunk(pBin, ui32Size);
        m_pDictionary = TexDictionaryStreamRead(pBin);
    }
    // A chunk that could not be read leaves the object without textures; the records
    // after it still read from where it ends.
    LeaveChunk(pBin, ui64Start, ui32Size);
    CloseKitChunkReader(pBin);
}

void CTextureDictionary::LoadTextureList(CKStream* a_pStream) {
    KitTexDictionary* pDictionary = KitTexDictionaryCreate();
    if (!pDictionary) {
        RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_CREATED, kRecord, "no memory for a dictionary");
        return;
    }
    uint32_t ui32Count = 0;
    if (!ReadTextureDataCount(a_pStream, kMinListEntryBytes, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord, "textures",
                              &ui32Count)) {
        KitTexDictionaryDestroy(pDictionary);
        return;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        char szName[kListNameSize];
        a_pStream->ReadBytes(szName, sizeof(szName));
        a_pStream->ReadI32();  // not used
        uint32_t ui32U = a_pStream->ReadU32(), ui32V = a_pStream->ReadU32();
        KitImage* pImage = nullptr;
        bool bRefused = true;
        if (a_pStream->HasReadError())
            RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord, "the list ends early at texture %u",
                         i);
        else if (!std::memchr(szName, 0, sizeof(szName)))
            RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord,
                         "the name of texture %u has no terminator in its 32 bytes", i);
        else if (!ReadImageChunk(a_pStream, &pImage))
            RefuseRecord(a_pStream, GL_ERR_TEX_DICTIONARY_NOT_READ, kRecord,
                         "no whole image chunk follows texture %u", i);
        else
            bRefused = false;
        if (bRefused) {
            // What the list made so far goes with it.
            KitTexDictionaryDestroy(pDictionary);
            return;
        }
        // An image that cannot be read, or a raster or texture that cannot be made, only
        // leaves this texture out.
        if (!pImage) continue;
        KitRaster* pRaster = RasterFromImage(pImage, TextureWantsMipmaps(szName) ? 1 : 0);
        KitImageDestroy(pImage);
        if (!pRaster) continue;
        KitTexture* pTexture = KitTextureCreate(pRaster);
        if (!pTexture) {
            KitRasterDestroy(pRaster);
            continue;
        }
        KitTextureSetName(pTexture, szName);
        SetTextureFilterByCaps(pTexture);
        pTexture->m_ui32FilterAddressing =
            (pTexture->m_ui32FilterAddressing & ~0xFF00u) | (ui32U & 0xF) << 8 | (ui32V & 0xF) << 12;
        KitTexDictionaryAddTexture(pDictionary, pTexture);
    }
    m_pDictionary = pDictionary;
}
