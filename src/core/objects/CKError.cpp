/*
 * Turns numeric error codes into texts through a table with one error object per class index. Init
 * must fill the table before GetMessage can find a text; until then, and after Release, lookups
 * answer null. The manager owns the objects and deletes them with the table.
 */
#include "core/objects/CKError.h"

#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKCoreError);

const char* CKCoreError::GetMessage(int a_iCode) {
    // Some literals are split after \xE9 because a following e or f would be read as a further hex
    // digit of the escape.
    switch (a_iCode) {
        case 0x20000:
            return "Le fichier demand\xE9 n'a pu \xEAtre ouvert.";
        case 0x20001:
            return "La sauvegarde de cet objet a chang\xE9 et on a plus besoin de lire les anciennes donn\xE9"
                   "es. il faut donc faire un seek dans le fichier.";
        case 0x20002:
            return "La lecture de l'objet n'a pas \xE9t\xE9 faite avec succ\xE8s (surement \xE0 cause de changement "
                   "de version). Les donn\xE9"
                   "es de l'objet sont donc remis \xE0 leur valeur par d\xE9"
                   "faut.";
        default:
            return "L'erreur n'est pas document\xE9"
                   "e par le module KCore";
    }
}

CKErrorManager::CKErrorManager() : m_ppTable(nullptr), m_ui32HighestIndex(0) {}

CKErrorManager::~CKErrorManager() { Release(); }

int CKErrorManager::Init() {
    CKClassRegistry* pRegistry = CKYellowPages::GetClassRegistry();
    m_ui32HighestIndex = pRegistry ? pRegistry->GetClassCount(14) : 0;
    // One slot more than the highest index, since indices start at 1. Slot 0 stays null, as do
    // classes that are skipped.
    m_ppTable = static_cast<CKError**>(MemCalloc(m_ui32HighestIndex + 1, sizeof(CKError*)));
    if (!m_ppTable) return 0;
    for (uint32_t i = 1; i <= m_ui32HighestIndex; ++i) {
        if (!::GetClassDebugName(14, i)) continue;
        CKBaseObject* pObject = CreateObject(14, i);
        if (pObject && pObject->IsKindOf(CKError::kClassId))
            m_ppTable[i] = static_cast<CKError*>(pObject);
        else
            DestroyObject(pObject);
    }
    return 1;
}

void CKErrorManager::Release() {
    if (!m_ppTable) return;
    for (uint32_t i = 0; i <= m_ui32HighestIndex; ++i) delete m_ppTable[i];
    MemFree(m_ppTable);
    m_ppTable = nullptr;
}

CKError* CKErrorManager::GetError(uint32_t a_ui32ClassIndex) const {
    return m_ppTable && a_ui32ClassIndex <= m_ui32HighestIndex ? m_ppTable[a_ui32ClassIndex] : nullptr;
}

const char* CKErrorManager::GetMessage(int a_iCode) const {
    // The high half selects the class: 0x20001 >> 16 is 2. The full code is passed on.
    CKError* pError = GetError(static_cast<uint32_t>(a_iCode) >> 16);
    return pError ? pError->GetMessage(a_iCode) : nullptr;
}
