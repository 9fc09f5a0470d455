#pragma once
// The graphics manager's store of named textures: the game data lists the textures to
// make (some with a raster of their own, some only a name), and each level's
// localisation data puts the pictures of the current language into them by name.
// Created by the graphics manager and recorded in the directory of managers; not a
// registered class.
#include "core/objects/CKObject.h"

struct KitTexture;

class CTextureStore : public CKObject {
public:
    static constexpr uint32_t kNameSize = 260;  // terminator included

    struct Entry {
        char m_szName[kNameSize];
        uint16_t m_ui16NameLength;
        uint8_t m_ui8CreateRaster;  // 1: the entry makes its own raster
        int32_t m_i32Width;
        int32_t m_i32Height;
        int32_t m_i32Depth;
        uint32_t m_ui32RasterFormat;
        uint32_t m_ui32Addressing;  // the low 4 bits, in both directions
        uint32_t m_ui32Filter;
        // Holds a reference of its own, so the texture outlives a dictionary destroyed first.
        KitTexture* m_pTexture;
    };

    CTextureStore();
    ~CTextureStore() override;

    uint32_t GetCategory() const override { return kAbstractCategory; }
    uint32_t GetClassIndex() const override { return 0; }

    // Takes every texture out of its dictionary and destroys it; frees the entries.
    void Release() override;
    // Kind 0: the entries and the dictionary that receives their textures. Kind 2: the
    // pictures of named textures. Answers 1; a count, name or chunk that cannot be right
    // is refused (the stream is marked), and a refused kind 0 leaves no entry.
    int Load(CKStream* a_pStream, int a_iKind) override;

    uint32_t GetEntryCount() const { return m_ui32EntryCount; }
    const Entry* GetEntry(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32EntryCount ? &m_pEntries[a_ui32Index] : nullptr;
    }

private:
    void LoadEntries(CKStream* a_pStream);
    void LoadLocalisedImages(CKStream* a_pStream);

    Entry* m_pEntries;
    uint32_t m_ui32EntryCount;
};
