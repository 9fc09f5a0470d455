/*
 * Adds the game's rules to the bonus pool: which grounds take a bonus, who may collect it, where a
 * potion flies on to and what the game manager hears. The collecting rules rest on HeroIndexOf,
 * which turns a hook into a slot; slot 0 is the first hero, and potions are treated specially only
 * for slots above 0.
 */
#include "world/CKGrpY6BonusPool.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

K_REGISTER_CLASS(CKGrpY6BonusPool);

int32_t CKGrpY6BonusPool::HeroIndexOf(CKHookRoot* a_pHook) {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pGroup && a_pHook ? pGroup->GetHeroes() : nullptr;
    if (!ppHeroes) return -1;
    // The hero array ends with a null entry, which stops the loop.
    for (int32_t i = 0; ppHeroes[i]; ++i)
        if (ppHeroes[i]->GetHeroHook() == a_pHook) return i;
    return -1;
}

int CKGrpY6BonusPool::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iResult = CKGrpBonusPool::HandleMessage(a_ui16Message, a_pParam);
    if (iResult == 2 || iResult == 3) return iResult;
    return iResult ? 1 : 0;
}

int CKGrpY6BonusPool::Notify(int a_iCode) {
    CKGrpBonusPool::Notify(a_iCode);
    if ((a_iCode < 4 || a_iCode > 6) && m_pSekensLauncher) m_pSekensLauncher->Notify(a_iCode);
    return 1;
}

int CKGrpY6BonusPool::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pSekensLauncher);
    return 1;
}

int CKGrpY6BonusPool::Load(CKStream* a_pStream, int a_iKind) {
    if (CKGrpBonusPool::Load(a_pStream, a_iKind) != 1) return kSceneLoadFailed;
    if (a_iKind != 0) return 1;
    // A local takes the reference so that a short read leaves the launcher already held in place.
    CKObject* pLauncher = nullptr;
    StreamReadObjectRef(a_pStream, &pLauncher);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "bonus pool", "short read of the sequence launcher");
    m_pSekensLauncher = pLauncher;
    return 1;
}

bool CKGrpY6BonusPool::AcceptsGround(CKGroundObject* a_pGround) {
    // One of the mask's three bits is enough to refuse: flags 0x04 fail, flags 0x03 pass.
    return a_pGround && !(a_pGround->GetSurfaceFlags() & kNoLandingSurfaceBits);
}

bool CKGrpY6BonusPool::CanCollect(CKHookRoot* a_pHero) {
    // Slot 0 and -1 both pass here, so only a potion for another hero depends on whether the first
    // hero has a holder.
    if (m_i32BonusKind != kPotion || HeroIndexOf(a_pHero) <= 0) return true;
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    CKHeroInterface* pFirst = pGroup ? pGroup->GetHero(0) : nullptr;
    return !(pFirst && pFirst->GetHolder());
}

CKHookRoot* CKGrpY6BonusPool::GetRelayCollector(CKHookRoot* a_pCollector) {
    // Null means no relay.
    if (m_i32BonusKind != kPotion || HeroIndexOf(a_pCollector) <= 0) return nullptr;
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    CKHeroInterface* pFirst = pGroup ? pGroup->GetHero(0) : nullptr;
    CKHookRoot* pRelay = pFirst ? pFirst->GetHeroHook() : nullptr;
    // The potion flies on to the first hero, who says so.
    if (pRelay && pRelay != a_pCollector)
        if (auto* pLauncher = dynamic_cast<CKSekensLauncherInterface*>(m_pSekensLauncher)) pLauncher->Launch(0);
    // The first hero is returned even when the launcher is absent or of another kind; only the
    // sequence is left out.
    return pRelay;
}

void CKGrpY6BonusPool::GiveBonus(CKHookRoot* a_pCollector, CKHkBasicBonus* a_pBonus) {
    // The collecting rule is tested again here, and kinds outside 1 to 9 are not reported. A
    // collector that is no hero is reported with index -1.
    if (!CanCollect(a_pCollector) || m_i32BonusKind < 1 || m_i32BonusKind > kLastCountedType) return;
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
        pGame->OnBonusCollected(a_pBonus, HeroIndexOf(a_pCollector), m_i32BonusKind);
}
