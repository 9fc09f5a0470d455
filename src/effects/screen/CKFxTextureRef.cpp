/*
 * Reads, writes and hands over a texture name together with one use of the texture it names. Read
 * and Take release the old texture before they store a new one, and Release clears the pointer, so
 * a use is not given back twice.
 */
#include "effects/screen/CKFxTextureRef.h"

#include <cstring>

#include "graphics/textures/TextureNames.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loading/TextureByNameReader.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/textures/KitTexture.h"

bool CKFxTextureRef::Read(CKStream* a_pStream, const char* a_szRecord) {
    const uint32_t ui32Length = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, a_szRecord, "the record ends before its texture name");
        return false;
    }
    if (ui32Length > kMaxName) {
        RefuseRecord(a_pStream, a_szRecord, "a texture name of %u characters", ui32Length);
        return false;
    }
    // Zero-filled and one longer than the longest name, so even 63 characters stay terminated.
    char szName[kMaxName + 1] = {};
    if (!a_pStream->CheckCount(ui32Length, 1) || !a_pStream->ReadBytes(szName, ui32Length)) {
        RefuseRecord(a_pStream, a_szRecord, "the texture name of %u characters is cut off", ui32Length);
        return false;
    }
    // A name is a texture only for a level being loaded (a stream with a resolver), as
    // every texture reference is.
    KitTexture* pTexture = nullptr;
    if (szName[0] && a_pStream->GetReferenceResolver())
        if (TextureByNameReader pfnReader = GetTextureByNameReader())
            pTexture = static_cast<KitTexture*>(pfnReader(szName));
    // Reached only after the last refusal, so a failed read keeps both the old name and its
    // texture.
    Release();
    std::memcpy(m_szName, szName, sizeof(m_szName));
    m_pTexture = pTexture;
    return true;
}

void CKFxTextureRef::Write(CKStream* a_pStream) const {
    WriteTextureReference(a_pStream, m_szName);
}

void CKFxTextureRef::Take(CKFxTextureRef& a_Other) {
    // Without this test, taking from itself would release the texture and then clear the name.
    if (&a_Other == this) return;
    Release();
    std::memcpy(m_szName, a_Other.m_szName, sizeof(m_szName));
    m_pTexture = a_Other.m_pTexture;
    // Ownership has moved, so the other's destructor must not give this use back.
    a_Other.m_pTexture = nullptr;
    a_Other.m_szName[0] = 0;
}

void CKFxTextureRef::Release() {
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
}
