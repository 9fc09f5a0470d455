/*
 * Keeps the table of animation banks and finds the animation a handle names by splitting it into
 * bank and index. Load builds a new table of bank references and replaces the old one only when
 * each reference has been read; Resolve then looks handles up in it.
 */
#include "graphics/anim/CAnimationManager.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/anim/CSectorAnimation.h"
#include "platform/kit/anim/KitAnimation.h"

K_REGISTER_CLASS(CAnimationManager);

CAnimationManager* CAnimationManager::Get() {
    // The cast gives null both when the directory has no animation manager and when its entry is
    // of another class.
    return dynamic_cast<CAnimationManager*>(CKYellowPages::GetAnimationManager());
}

namespace {
constexpr const char* kManagerRecord = "animation manager";
}

CAnimationManager::CAnimationManager() : m_ppBanks(nullptr), m_ui32BankCount(0) {
    KitAnimRegisterCustomData(KIT_ANIM_STANDARD, kCustomDataBytes);
    KitAnimRegisterCustomData(KIT_ANIM_COMPRESSED, kCustomDataBytes);
}

CAnimationManager::~CAnimationManager() { Release(); }

void CAnimationManager::Release() {
    delete[] m_ppBanks;
    m_ppBanks = nullptr;
    m_ui32BankCount = 0;
}

int CAnimationManager::Notify(int) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CAnimationManager::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kManagerRecord, "short read of the bank count");
    if (ui32Count > kMaxBanks || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kManagerRecord, "%u banks: more than the record holds or handles name",
                            ui32Count);
    CSectorAnimation** ppBanks = nullptr;
    if (ui32Count != 0) {
        ppBanks = new (std::nothrow) CSectorAnimation*[ui32Count]();
        if (!ppBanks) return RefuseRecord(a_pStream, kManagerRecord, "no memory for %u banks", ui32Count);
        // Stops at the first failed reference. The new table is then dropped below, and the one in
        // use stays untouched.
        for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i)
            ppBanks[i] = StreamReadRecordRef<CSectorAnimation>(a_pStream, kManagerRecord, "bank");
        if (a_pStream->HasReadError()) {
            delete[] ppBanks;
            return kSceneLoadFailed;
        }
    }
    Release();
    m_ppBanks = ppBanks;
    m_ui32BankCount = ui32Count;
    return 1;
}

KitAnimation* CAnimationManager::Resolve(uint32_t a_ui32Handle) const {
    // Tested first because kNoAnimation would otherwise split into bank 255 and index 0xFFFFFF,
    // and a full table of 256 banks does have a bank 255.
    if (a_ui32Handle == kNoAnimation) return nullptr;
    // Handle 0x02000005 gives bank 2 and index 5. A bank past the table or a null table entry ends
    // as null.
    CSectorAnimation* pBank = GetBank(BankOf(a_ui32Handle));
    return pBank ? pBank->GetAnimation(IndexOf(a_ui32Handle)) : nullptr;
}
