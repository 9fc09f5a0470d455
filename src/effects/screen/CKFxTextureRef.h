#pragma once
// A texture reference of a screen effect's record: the name as the record holds it (saved
// back byte for byte even when no loaded dictionary has it) and, once a level's loader read
// it, the texture of that name with one use held.
#include <cstdint>

class CKStream;
struct KitTexture;

struct CKFxTextureRef {
    // Names are looked up by at most 31 characters; longer ones are kept but find nothing.
    static constexpr uint32_t kMaxName = 63;

    CKFxTextureRef() = default;
    ~CKFxTextureRef() { Release(); }
    CKFxTextureRef(const CKFxTextureRef&) = delete;
    CKFxTextureRef& operator=(const CKFxTextureRef&) = delete;

    // A 16-bit length and that many characters. A name longer than kMaxName or cut off is
    // refused with the loading error naming a_szRecord and leaves the reference as it was.
    // The texture is looked up only when the stream has a reference resolver.
    bool Read(CKStream* a_pStream, const char* a_szRecord);
    // Through the stream's reference writer when it has one, else as Read reads it.
    void Write(CKStream* a_pStream) const;
    // Takes the other's name and texture; the other is left empty.
    void Take(CKFxTextureRef& a_Other);
    // Gives the texture's use back; the name stays.
    void Release();

    char m_szName[kMaxName + 1] = {};
    KitTexture* m_pTexture = nullptr;
};
