// The leader's recent hits and the combo they make: enough different attacks within the
// window start a combo, and hits that keep coming raise it step by step; each step is told
// to the game manager and drops the group's combo bonus.
#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace {

// Tuning values: the window of the history, the distinct attacks a combo needs, and the
// frames with hits per combo step.
constexpr int kComboWindow = 28;
constexpr int kComboDistinctTypes = 45;
constexpr int kComboFramesPerStep = 46;
// Attack types counted towards a combo.
constexpr int32_t kComboTypeCount = 34;
constexpr uint32_t kHitHistoryGrowth = 5;

}  // namespace

void CKHkY6Hero::UpdateHitHistory(CKTimer* a_pFrame) {
    const float fNow = hero_frame::FrameNow(a_pFrame);
    const float fWindow = TuningFloat(kComboWindow);
    for (uint32_t i = 0; i < m_ui32HitCount;) {
        // The last entry takes the place of one that is too old, and is looked at next.
        if (fNow - m_pHitHistory[i].m_fTime > fWindow)
            m_pHitHistory[i] = m_pHitHistory[--m_ui32HitCount];
        else
            ++i;
    }

    if (!IsSelfLed()) return;
    const bool bHit = TestFlag(EXTRA, 25);
    if (bHit && m_i32LastAttackType != 0) {
        if (m_ui32HitCount >= m_ui32HitCapacity || !m_pHitHistory) {
            const uint32_t ui32Capacity = m_ui32HitCount + kHitHistoryGrowth;
            auto* pGrown = static_cast<CKHeroHit*>(MemAlloc(sizeof(CKHeroHit) * ui32Capacity));
            if (pGrown) {
                if (m_pHitHistory) {
                    std::memcpy(pGrown, m_pHitHistory, sizeof(CKHeroHit) * m_ui32HitCount);
                    MemFree(m_pHitHistory);
                }
                m_pHitHistory = pGrown;
                m_ui32HitCapacity = ui32Capacity;
            }
        }
        if (m_pHitHistory && m_ui32HitCount < m_ui32HitCapacity)
            m_pHitHistory[m_ui32HitCount++] = CKHeroHit{fNow, m_i32LastAttackType};
    }

    bool abSeen[kComboTypeCount] = {};
    int32_t i32Distinct = 0;
    for (uint32_t i = 0; i < m_ui32HitCount; ++i) {
        const int32_t i32Type = m_pHitHistory[i].m_i32AttackType;
        if (i32Type < 0 || i32Type >= kComboTypeCount || abSeen[i32Type]) continue;
        abSeen[i32Type] = true;
        ++i32Distinct;
    }
    const int32_t i32Needed = TuningByte(kComboDistinctTypes);
    if (m_i32ComboLevel != -1 && i32Distinct < i32Needed) m_i32ComboLevel = -1;
    if (!bHit) return;

    bool bStep = false;
    if (m_i32ComboLevel == -1) {
        if (i32Distinct >= i32Needed) {
            m_i32ComboLevel = 0;
            bStep = true;
        }
    } else if (m_i32ComboLevel < kMaxComboLevel && ++m_i32ComboCounter >= TuningByte(kComboFramesPerStep)) {
        ++m_i32ComboLevel;
        bStep = true;
    }
    if (!bStep) return;
    m_i32ComboCounter = 0;
    SendComboAnnouncement(m_i32ComboLevel);
    if (m_pGroup) {
        const CVector3 at{m_Position.x, m_Position.y + m_fHeight, m_Position.z};
        m_pGroup->SpawnComboBonus(&at, this);
    }
}
