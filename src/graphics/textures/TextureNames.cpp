/*
 * Applies the naming rules of textures and moves texture references between names, streams and the
 * kit's lookup. A static initialiser installs the name lookup as the core's texture reader, so
 * linking this code in is enough. Reading and writing each have two paths, depending on whether
 * the stream carries a resolver or a writer.
 */
#include "graphics/textures/TextureNames.h"

#include <cstring>
#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/loading/TextureByNameReader.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// The loading manager's texture references: the lookup's reference is the one its
// caller takes.
void* ReadTextureReference(const char* a_szName) { return ReadTextureByName(a_szName); }

// Installed when the graphics module is linked in, so that every binary with textures
// resolves texture references, tests included.
[[maybe_unused]] const bool g_bReaderInstalled = (SetTextureByNameReader(&ReadTextureReference), true);

bool StartsWith(const char* a_szText, const char* a_szPrefix) {
    return std::strncmp(a_szText, a_szPrefix, std::strlen(a_szPrefix)) == 0;
}

}  // namespace

// Works on a lower-case copy; a null name counts as empty and gets mipmaps.
bool TextureWantsMipmaps(const char* a_szName) {
    char szName[kKitTextureNameSize] = {};
    if (a_szName) StrCopyBounded(szName, a_szName, sizeof(szName));
    for (char& c : szName)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');

    // The first "=" wins over any "@", and only letters after the mark count: "wall=x" gets no
    // mipmaps, while "box=1" does.
    const char* pMark = std::strchr(szName, '=');
    if (!pMark) pMark = std::strchr(szName, '@');
    if (pMark && (std::strchr(pMark, 'x') || std::strchr(pMark, 'o'))) return false;

    for (const char* szPrefix : {"bkg_", "mec_", "her_", "npc_", "int_", "hud_", "ico_"})
        if (StartsWith(szName, szPrefix)) return false;
    return true;
}

KitTexture* ReadTextureByName(const char* a_szName) {
    if (!a_szName) return nullptr;
    const char* szBase = std::strrchr(a_szName, '\\');
    if (!szBase) szBase = std::strrchr(a_szName, '/');
    szBase = szBase ? szBase + 1 : a_szName;
    // Only the part after the separator is measured, but the lookup receives the full name.
    if (std::strlen(szBase) >= kKitTextureNameSize) return nullptr;
    return KitTextureRead(a_szName, nullptr);
}

KitTexture* ReadTextureReference(CKStream* a_pStream) {
    if (!a_pStream->GetReferenceResolver()) {
        char szName[32];
        a_pStream->ReadString(szName, sizeof(szName));
        return nullptr;
    }
    void* pTexture = nullptr;
    a_pStream->ReadSharedReference(&pTexture, 1);
    return static_cast<KitTexture*>(pTexture);
}

void WriteTextureReference(CKStream* a_pStream, const char* a_szName) {
    const char* szName = a_szName ? a_szName : "";
    if (CKSavingManager* pWriter = a_pStream->GetReferenceWriter()) {
        pWriter->WriteTextureRef(a_pStream, szName);
        return;
    }
    // The length is capped at 65535 so that it fits the 16-bit field without wrapping.
    const uint16_t ui16Length = static_cast<uint16_t>(strnlen(szName, 0xFFFF));
    a_pStream->WriteU16(ui16Length);
    if (ui16Length) a_pStream->Write(szName, ui16Length);
}

void WriteTextureReference(CKStream* a_pStream, const KitTexture* a_pTexture) {
    WriteTextureReference(a_pStream, a_pTexture ? a_pTexture->m_szName : nullptr);
}
