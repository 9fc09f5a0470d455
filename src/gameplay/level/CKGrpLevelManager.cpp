#include "gameplay/level/CKGrpLevelManager.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

K_REGISTER_CLASS(CKGrpLevelManager);

namespace {
// The member list comes from the level file; a longer one can only be a loop.
constexpr uint32_t kMaxMembers = 0x10000;
}  // namespace

int CKGrpLevelManager::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return NotifyMembers(a_iCode);
}

CKObject* CKGrpLevelManager::FindWeatherCenter() {
    uint32_t ui32Walked = 0;
    for (CKEntity* p = m_pMembers; p && ui32Walked < kMaxMembers; p = p->m_pNextInGroup, ++ui32Walked)
        if (MakeClassId(p->GetCategory(), p->GetClassIndex()) == CKWeatherCenterInterface::kClassId) return p;
    return nullptr;
}
