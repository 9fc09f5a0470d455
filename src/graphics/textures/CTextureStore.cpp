/*
 * Turns stored records into a set of named textures and later puts pictures into textures by name.
 * Kind 0 reads the entries and the dictionary reference into an array of its own, and only when
 * both have been read does the object take that array and make the textures. Kind 2 does not look
 * at the entries: it finds each texture through the kit's lookup and swaps its raster, so textures
 * made by kind 0 must exist before their images arrive. Release undoes the entry load and also
 * runs at the start of a new one.
 */
#include "graphics/textures/CTextureStore.h"

#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/textures/ImageStream.h"
#include "graphics/CKGLError.h"
#include "graphics/textures/CTextureDictionary.h"
#include "graphics/textures/KitChunkReader.h"
#include "graphics/textures/TextureDataError.h"
#include "graphics/textures/TextureRaster.h"
#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr const char* kStoreRecord = "texture store";
constexpr const char* kLocalisedRecord = "texture store localised images";
// The least a stored entry takes: a name length, no name, the flag and six words.
constexpr uint64_t kMinEntryBytes = 2 + 1 + 6 * 4;
// The least a localised image takes: an empty name, then an image chunk whose struct
// holds the image header.
constexpr uint64_t kMinImageBytes = 2 + 2 * kChunkHeaderSize + 16;

}  // namespace

CTextureStore::CTextureStore() : m_pEntries(nullptr), m_ui32EntryCount(0) {}

CTextureStore::~CTextureStore() { Release(); }

// Gives back up to two references for a texture: the dictionary's, if it is still in one, and the
// entry's own. Pointer and count are cleared together, so a later call, such as the destructor's
// after an explicit release, finds no entries to walk.
void CTextureStore::Release() {
    for (uint32_t i = 0; i < m_ui32EntryCount; ++i) {
        KitTexture* pTexture = m_pEntries[i].m_pTexture;
        if (!pTexture) continue;
        KitTexLock();
        // Membership is tested and ended under one lock. The answer is kept in a flag because it
        // is needed again after the removal, to decide whether there is a second reference to
        // drop.
        bool bInDictionary = pTexture->m_pDictionary != nullptr;
        // The dictionary's reference comes to us with the texture.
        if (bInDictionary) KitTexDictionaryRemoveTexture(pTexture);
        KitTexUnlock();
        if (bInDictionary) KitTextureDestroy(pTexture);
        KitTextureDestroy(pTexture);
    }
    MemFree(m_pEntries);
    m_pEntries = nullptr;
    m_ui32EntryCount = 0;
}

int CTextureStore::Load(CKStream* a_pStream, int a_iKind) {
    // Any other kind reads nothing and still answers 1.
    if (a_iKind == 0)
        LoadEntries(a_pStream);
    else if (a_iKind == 2)
        LoadLocalisedImages(a_pStream);
    return 1;
}

void CTextureStore::LoadEntries(CKStream* a_pStream) {
    // A second load replaces what the first made.
    Release();
    uint32_t ui32Count = 0;
    // An entry takes at least 2 + 1 + 24 = 27 bytes, so a count of 1000 is refused unless 27000
    // bytes are left. This bounds the allocation below.
    if (!ReadTextureDataCount(a_pStream, kMinEntryBytes, GL_ERR_TEXTURE_NOT_READ, kStoreRecord, "entries", &ui32Count))
        return;
    Entry* pEntries = nullptr;
    // With no entries the array stays null, but the dictionary reference that follows is still
    // read.
    if (ui32Count) {
        // The memory must be zeroed: an entry whose texture cannot be made keeps a null pointer,
        // which Release skips.
        pEntries = static_cast<Entry*>(MemCalloc(ui32Count, sizeof(Entry)));
        if (!pEntries) {
            RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kStoreRecord, "no memory for %u entries",
                         ui32Count);
            return;
        }
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        Entry& entry = pEntries[i];
        uint16_t ui16Length = a_pStream->ReadU16();
        // The length is checked before the characters are read into the fixed buffer. The longest
        // accepted name has 259 characters, which puts the terminator at index 259, the last one.
        if (ui16Length >= kNameSize) {
            MemFree(pEntries);
            RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kStoreRecord,
                         "the name of entry %u has %u characters (at most %u)", i, ui16Length, kNameSize - 1);
            return;
        }
        entry.m_ui16NameLength = ui16Length;
        a_pStream->ReadBytes(entry.m_szName, entry.m_ui16NameLength);
        entry.m_szName[entry.m_ui16NameLength] = 0;
        entry.m_ui8CreateRaster = a_pStream->ReadU8();
        entry.m_i32Width = a_pStream->ReadI32();
        entry.m_i32Height = a_pStream->ReadI32();
        entry.m_i32Depth = a_pStream->ReadI32();
        entry.m_ui32RasterFormat = a_pStream->ReadU32();
        entry.m_ui32Addressing = a_pStream->ReadU32();
        entry.m_ui32Filter = a_pStream->ReadU32();
        // The whole entry is read before this check, so values from a failed read may sit in the
        // array, but it is freed before anything is made from them.
        if (a_pStream->HasReadError()) {
            MemFree(pEntries);
            RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kStoreRecord, "the data ends in entry %u", i);
            return;
        }
    }
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    CTextureDictionary* pOwner = nullptr;
    if (pObject) {
        // The cast below checks nothing itself, so the class has to be tested first. A null
        // reference is accepted and means that no dictionary receives the textures.
        if (!pObject->IsKindOf(CTextureDictionary::kClassId)) {
            MemFree(pEntries);
            RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kStoreRecord,
                         "the reference after the entries names no texture dictionary");
            return;
        }
        pOwner = static_cast<CTextureDictionary*>(pObject);
    }
    if (a_pStream->HasReadError()) {
        MemFree(pEntries);
        RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kStoreRecord, "the data ends in the dictionary reference");
        return;
    }

    // From here nothing is refused. The object owns the array before the first texture is made, so
    // Release can reach whatever the loop creates.
    m_pEntries = pEntries;
    m_ui32EntryCount = ui32Count;
    KitTexDictionary* pDictionary = pOwner ? pOwner->GetKitDictionary() : nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        Entry& entry = pEntries[i];
        KitRaster* pRaster = nullptr;
        // Only the value 1 makes a raster; with any other the texture starts with a null one.
        if (entry.m_ui8CreateRaster == 1)
            pRaster = CreateTextureRaster(entry.m_i32Width, entry.m_i32Height, entry.m_i32Depth,
                                          entry.m_ui32RasterFormat | kKitRasterTypeTexture);
        // A raster that cannot be made leaves a texture of that name without pixels, which
        // the localised images may still fill.
        KitTexture* pTexture = KitTextureCreate(pRaster);
        // No texture took over the raster, so it is destroyed here.
        if (!pTexture) {
            KitRasterDestroy(pRaster);
            continue;
        }
        KitTextureSetName(pTexture, entry.m_szName);
        // The creation reference stays with the entry and the added one goes to the dictionary.
        // Release drops both.
        if (pDictionary) {
            KitTextureAddRef(pTexture);
            KitTexDictionaryAddTexture(pDictionary, pTexture);
        }
        uint32_t ui32Addressing = entry.m_ui32Addressing & 0xF;
        // The filter fills the low byte, and the one addressing value is written twice, at bits 8
        // and 12. Filter 2 with addressing 3 gives 0x3302.
        pTexture->m_ui32FilterAddressing = (entry.m_ui32Filter & 0xFF) | ui32Addressing << 8 | ui32Addressing << 12;
        entry.m_pTexture = pTexture;
    }
}

void CTextureStore::LoadLocalisedImages(CKStream* a_pStream) {
    uint32_t ui32Count = 0;
    if (!ReadTextureDataCount(a_pStream, kMinImageBytes, GL_ERR_TEXTURE_NOT_READ, kLocalisedRecord, "images",
                              &ui32Count))
        return;
    // A refusal ends the loop but undoes nothing: pictures already placed stay in their textures.
    for (uint32_t i = 0; i < ui32Count; ++i) {
        // Longer than any texture name: such a name finds nothing rather than a texture
        // whose name begins like it.
        char szName[kNameSize];
        a_pStream->ReadString(szName, sizeof(szName));
        BinStream* pBin = a_pStream->HasReadError() ? nullptr : OpenKitChunkReader(a_pStream);
        uint32_t ui32Size = 0;
        uint64_t ui64Start = 0;
        if (!pBin || !FindWholeChunk(pBin, CHUNK_IMAGE, &ui32Size, &ui64Start)) {
            CloseKitChunkReader(pBin);
            RefuseRecord(a_pStream, GL_ERR_TEXTURE_NOT_READ, kLocalisedRecord,
                         "no whole image chunk follows image %u", i);
            return;
        }
        KitImage* pImage = nullptr;
        {
            BinStreamChunkScope chunk(pBin, ui32Size);
            pImage = ImageStreamRead(pBin);
        }
        LeaveChunk(pBin, ui64Start, ui32Size);
        CloseKitChunkReader(pBin);
        // An unreadable image costs only itself, since the stream already stands at the end of its
        // chunk.
        if (!pImage) continue;
        // The lookup adds a reference, which is dropped once the raster is swapped. The image is
        // only read from, so it is destroyed whether or not a texture was found.
        if (KitTexture* pTexture = KitTextureRead(szName, nullptr)) {
            TextureSetImage(pTexture, pImage);
            KitTextureDestroy(pTexture);
        }
        KitImageDestroy(pImage);
    }
}
