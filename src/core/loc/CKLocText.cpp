/*
 * Hands out a text's string only while the manager has a language loaded, and a shared empty
 * string otherwise.
 */
#include "core/loc/CKLocText.h"

#include "core/loc/CLocManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKLocText);

namespace {
const uint16_t s_aui16Empty[1] = {0};
}

const uint16_t* CKLocText::GetText() const {
    CLocManager* pManager = CLocManager::GetInstance();
    return pManager && pManager->IsLoaded() ? m_pText : s_aui16Empty;
}

// GetText can still answer null when the loaded language has no string for this text. a_pOut must
// have room for the whole string and its terminator.
void CKLocText::CopyText(uint16_t* a_pOut) const {
    const uint16_t* pText = GetText();
    WStrCopy(a_pOut, pText ? pText : s_aui16Empty);
}
