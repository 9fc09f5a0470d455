#pragma once
// Texture dictionaries of the kit and the name lookup every texture reference goes
// through: the current dictionary when one is set, else every dictionary, the most
// recently created first, and in each the most recently added texture first.
#include <cstdint>

#include "platform/kit/KitPluginData.h"

struct KitTexture;

struct KitTexDictionary {
    KitTexture* m_pFirst = nullptr;  // most recently added first
    uint32_t m_ui32Count = 0;
    KitTexDictionary* m_pNewer = nullptr;  // the list of every dictionary, newest first
    KitTexDictionary* m_pOlder = nullptr;
    KitPluginData m_Plugins;
};

// The device identifier of the running device; a dictionary stored for another device
// (other than 0, any device) is refused.
constexpr uint16_t kKitDeviceId = 2;

// Creates an empty dictionary, the newest of the list.
KitTexDictionary* KitTexDictionaryCreate();
// Each texture leaves it and loses the dictionary's reference; a current dictionary
// stops being current.
void KitTexDictionaryDestroy(KitTexDictionary* a_pDictionary);
// At the front; the dictionary takes over the caller's reference. A texture in another
// dictionary leaves that one first.
void KitTexDictionaryAddTexture(KitTexDictionary* a_pDictionary, KitTexture* a_pTexture);
// Takes the texture out of its dictionary; the caller gets the dictionary's reference.
void KitTexDictionaryRemoveTexture(KitTexture* a_pTexture);
// The texture of that name in this dictionary, no reference added.
KitTexture* KitTexDictionaryFind(const KitTexDictionary* a_pDictionary, const char* a_szName);

void KitTexDictionarySetCurrent(KitTexDictionary* a_pDictionary);
KitTexDictionary* KitTexDictionaryGetCurrent();
// Every dictionary alive, newest first (for tests and the loader's checks).
KitTexDictionary* KitTexDictionaryNewest();

// The name lookup; a hit adds one reference.
KitTexture* KitTextureLookup(const char* a_szName);
// The kit's fallback for a name that no dictionary holds (reading an image file of that
// name). This program installs none, so such a name gives no texture; the texture a
// fallback answers carries one reference, the caller's.
using KitTextureReadCallback = KitTexture* (*)(const char* a_szName, const char* a_szMask);
KitTextureReadCallback KitTextureSetReadCallback(KitTextureReadCallback a_pfnRead);
// The lookup, then the fallback.
KitTexture* KitTextureRead(const char* a_szName, const char* a_szMask);

// The lock that guards dictionaries, their lists and texture reference counts (the
// streaming thread reads dictionaries while the main thread looks names up).
void KitTexLock();
void KitTexUnlock();
