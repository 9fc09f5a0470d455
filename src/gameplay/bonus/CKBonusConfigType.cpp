/*
 * Reads the base word of a bonus shape and turns a landing point into a spawn or queue call on the
 * bonus service.
 */
#include "gameplay/bonus/CKBonusConfigType.h"

#include "core/io/CKStream.h"
#include "core/math/CVector3.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/bonus/CKSrvBonusBase.h"

int CKBonusConfigType::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) m_ui32Word = a_pStream->ReadU32();
    return 1;
}

void CKBonusConfigType::Emit(int32_t a_i32Kind, const CVector3* a_pBase, const CVector3* a_pLanding, float a_fSpeed,
                             bool a_bImmediate, bool a_bLast) {
    CKSrvBonusBase* pService = CKSrvBonusBase::Get();
    if (!pService) return;
    // Only x and z come from the landing offset; base (1, 0, 2), landing (4, 9, 6) and speed 5
    // give (3, 5, 4).
    const CVector3 throwVector{a_pLanding->x - a_pBase->x, a_fSpeed, a_pLanding->z - a_pBase->z};
    if (a_bImmediate)
        pService->SpawnBonus(a_i32Kind, a_pBase, &throwVector, a_bLast);
    else
        pService->Queue(a_i32Kind, a_pBase, &throwVector);
}
