#pragma once
// graphics/textures: texture dictionaries, the texture store, texture rasters made from
// images, and the name rules of textures.
//
// A set of textures brought in with the game or a level. It owns one kit dictionary;
// textures are never handed out from here: every texture reference is resolved by name
// against all loaded dictionaries, the newest first.
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct KitTexDictionary;

class CTextureDictionary : public CKObject {
    K_DECLARE_CLASS(CTextureDictionary, CKObject)
public:
    // Stored forms: the engine's own texture list, or (any other value) a kit dictionary chunk.
    static constexpr uint8_t kFormTextureList = 0;

    CTextureDictionary();
    ~CTextureDictionary() override;

    // Destroys the dictionary: each of its textures loses one reference.
    void Release() override;
    // Kind 0 reads either stored form; answers 1. A list whose count or names cannot be
    // right, or whose chunks cannot be found whole, is refused: the stream is marked and
    // no dictionary is left.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    KitTexDictionary* GetKitDictionary() const { return m_pDictionary; }

private:
    void LoadKitDictionary(CKStream* a_pStream);
    void LoadTextureList(CKStream* a_pStream);

    KitTexDictionary* m_pDictionary;
};
