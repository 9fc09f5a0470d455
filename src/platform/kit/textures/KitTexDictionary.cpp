/*
 * Keeps the texture dictionaries on one doubly linked list and the textures of each dictionary on
 * another, and resolves names to textures through them. A single recursive lock covers both kinds
 * of list, the current dictionary, the read callback and the reference counts. A lookup by name
 * adds its reference before the lock is released, so another thread giving back its own reference
 * can't free the texture on its way to the caller, who later pays with KitTextureDestroy.
 */
#include "platform/kit/textures/KitTexDictionary.h"

#include <mutex>
#include <new>

#include "platform/kit/textures/KitTexture.h"

namespace {

// Must be recursive: KitTexDictionaryAddTexture calls KitTexDictionaryRemoveTexture with the lock
// held, and KitTextureDestroy does the same between KitTexLock and KitTexUnlock.
std::recursive_mutex g_Lock;
KitTexDictionary* g_pNewest = nullptr;
KitTexDictionary* g_pCurrent = nullptr;
KitTextureReadCallback g_pfnRead = nullptr;

struct Guard {
    Guard() { g_Lock.lock(); }
    ~Guard() { g_Lock.unlock(); }
};

}  // namespace

void KitTexLock() { g_Lock.lock(); }
void KitTexUnlock() { g_Lock.unlock(); }

KitTexDictionary* KitTexDictionaryCreate() {
    KitTexDictionary* pDictionary = new (std::nothrow) KitTexDictionary;
    if (!pDictionary) return nullptr;
    Guard guard;
    pDictionary->m_pOlder = g_pNewest;
    if (g_pNewest) g_pNewest->m_pNewer = pDictionary;
    g_pNewest = pDictionary;
    return pDictionary;
}

void KitTexDictionaryDestroy(KitTexDictionary* a_pDictionary) {
    if (!a_pDictionary) return;
    {
        // The dictionary leaves the list before its textures are given back, so no lookup by name
        // can reach it while it is being emptied.
        Guard guard;
        if (a_pDictionary->m_pNewer) a_pDictionary->m_pNewer->m_pOlder = a_pDictionary->m_pOlder;
        if (a_pDictionary->m_pOlder) a_pDictionary->m_pOlder->m_pNewer = a_pDictionary->m_pNewer;
        if (g_pNewest == a_pDictionary) g_pNewest = a_pDictionary->m_pOlder;
        if (g_pCurrent == a_pDictionary) g_pCurrent = nullptr;
    }
    while (a_pDictionary->m_pFirst) {
        KitTexture* pTexture = a_pDictionary->m_pFirst;
        // Unlinking here moves m_pFirst on even when the texture outlives the dictionary. With a
        // count of 3 the next call leaves 2 and the texture lives on without a dictionary; with a
        // count of 1 it is freed.
        KitTexDictionaryRemoveTexture(pTexture);
        KitTextureDestroy(pTexture);
    }
    a_pDictionary->m_Plugins.DestroyAll();
    delete a_pDictionary;
}

void KitTexDictionaryAddTexture(KitTexDictionary* a_pDictionary, KitTexture* a_pTexture) {
    Guard guard;
    // Adding a texture to the dictionary it is already in moves it to the front, and m_ui32Count
    // goes down and up again by one.
    KitTexDictionaryRemoveTexture(a_pTexture);
    a_pTexture->m_pDictionary = a_pDictionary;
    a_pTexture->m_pPrev = nullptr;
    a_pTexture->m_pNext = a_pDictionary->m_pFirst;
    if (a_pDictionary->m_pFirst) a_pDictionary->m_pFirst->m_pPrev = a_pTexture;
    a_pDictionary->m_pFirst = a_pTexture;
    ++a_pDictionary->m_ui32Count;
}

void KitTexDictionaryRemoveTexture(KitTexture* a_pTexture) {
    Guard guard;
    KitTexDictionary* pDictionary = a_pTexture->m_pDictionary;
    if (!pDictionary) return;
    if (a_pTexture->m_pPrev) a_pTexture->m_pPrev->m_pNext = a_pTexture->m_pNext;
    else pDictionary->m_pFirst = a_pTexture->m_pNext;
    if (a_pTexture->m_pNext) a_pTexture->m_pNext->m_pPrev = a_pTexture->m_pPrev;
    a_pTexture->m_pNext = a_pTexture->m_pPrev = nullptr;
    a_pTexture->m_pDictionary = nullptr;
    --pDictionary->m_ui32Count;
}

namespace {

KitTexture* FindLocked(const KitTexDictionary* a_pDictionary, const char* a_szName) {
    for (KitTexture* pTexture = a_pDictionary->m_pFirst; pTexture; pTexture = pTexture->m_pNext)
        if (KitTextureNameEqual(pTexture->m_szName, a_szName)) return pTexture;
    return nullptr;
}

}  // namespace

KitTexture* KitTexDictionaryFind(const KitTexDictionary* a_pDictionary, const char* a_szName) {
    Guard guard;
    return FindLocked(a_pDictionary, a_szName);
}

void KitTexDictionarySetCurrent(KitTexDictionary* a_pDictionary) {
    Guard guard;
    g_pCurrent = a_pDictionary;
}

KitTexDictionary* KitTexDictionaryGetCurrent() {
    Guard guard;
    return g_pCurrent;
}

KitTexDictionary* KitTexDictionaryNewest() {
    Guard guard;
    return g_pNewest;
}

namespace {

// The lookup itself, under the lock.
KitTexture* LookupLocked(const char* a_szName) {
    KitTexture* pFound = nullptr;
    if (g_pCurrent) {
        // A miss here ends the search; the other dictionaries are not tried while one is current.
        pFound = FindLocked(g_pCurrent, a_szName);
    } else {
        for (KitTexDictionary* p = g_pNewest; p && !pFound; p = p->m_pOlder) pFound = FindLocked(p, a_szName);
    }
    if (pFound) ++pFound->m_i32RefCount;
    return pFound;
}

}  // namespace

KitTexture* KitTextureLookup(const char* a_szName) {
    Guard guard;
    return LookupLocked(a_szName);
}

KitTextureReadCallback KitTextureSetReadCallback(KitTextureReadCallback a_pfnRead) {
    Guard guard;
    KitTextureReadCallback pfnOld = g_pfnRead;
    g_pfnRead = a_pfnRead;
    return pfnOld;
}

KitTexture* KitTextureRead(const char* a_szName, const char* a_szMask) {
    KitTextureReadCallback pfnRead;
    {
        // The callback is copied under the lock but called after the guard is gone, so a slow read
        // doesn't hold up other threads' lookups.
        Guard guard;
        if (KitTexture* pTexture = LookupLocked(a_szName)) return pTexture;
        pfnRead = g_pfnRead;
    }
    return pfnRead ? pfnRead(a_szName, a_szMask) : nullptr;
}
