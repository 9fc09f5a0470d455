/*
 * Keeps what a group of push stacks shares: rigs, animation sets and hot spots per hero, sounds,
 * icon data, the record of which stack holds which hero, and one marker. Load gathers a record
 * aside and takes it over only when it is complete; AfterLoad then builds the tables for held and
 * approached stacks, and OnActivate empties them. On every Update the group works out which stack
 * each hero is moving towards, draws the marker and forgets its start point. A stack that wants
 * the marker to stay must therefore call SetMarker again before the next Update.
 */
#include "puzzles/pushstacks/CKGrpPushStack.h"

#include <cmath>
#include <new>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/pushstacks/CKHkPushStack.h"

K_REGISTER_CLASS(CKGrpPushStack);

namespace {

constexpr float kPushGroupPi = 3.14159265358979f;

// A missing table and an index past the end both give null, so the getters built on it can be
// called before loading and after FreeTables.
template <class T>
T* PushGroupAt(T* const* a_ppTable, uint32_t a_ui32Count, uint32_t a_ui32Index) {
    return a_ppTable && a_ui32Index < a_ui32Count ? a_ppTable[a_ui32Index] : nullptr;
}

CKSound* PushGroupSound(CKSoundDictionaryID* a_pList, uint32_t a_ui32Index) {
    return a_pList && a_pList->m_ppSounds && a_ui32Index < a_pList->m_ui32Count ? a_pList->m_ppSounds[a_ui32Index]
                                                                               : nullptr;
}

// N typed references into a new table; a reference of the wrong kind marks the stream.
template <class T>
T** ReadPushGroupRefs(CKStream* a_pStream, uint32_t a_ui32Count) {
    // At least one entry is allocated, so a count of 0 still yields a table and null can only mean
    // that memory ran out. The entries start as null. The failure is marked on the stream, which
    // lets Load read on and test once at the end.
    T** ppTable = new (std::nothrow) T*[a_ui32Count ? a_ui32Count : 1]();
    if (!ppTable) {
        a_pStream->SetReadError();
        return nullptr;
    }
    StreamReadRefs(a_pStream, ppTable, a_ui32Count);
    return ppTable;
}

// Everything of one record, kept apart until the whole record reads well.
struct PushGroupRecord {
    // The record has no destructor. After a failure Free must be called; after success the group
    // owns the tables and Free must not run.
    uint32_t ui32HeroCount = 0;
    CAnimationDictionary* pRigAnimSet = nullptr;
    CAnimatedNode** ppRigs = nullptr;
    CAnimationDictionary** ppHeroAnimSets = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    // In stream order: block spots, hero spots, then the spots A, B and C.
    CSGHotSpot** appSpots[5] = {};
    CParticlesNodeFx* pMarkerFx = nullptr;
    CNode* pTrailNode = nullptr;
    CNode* pMarkerNode = nullptr;
    CKInputIconFxData* pGrabIconData = nullptr;
    CKInputIconFxData* pLiftIconData = nullptr;
    uint8_t ui8CellsPerSide = 0;
    float* pfHoldOffsets = nullptr;
    // In stream order: period, scale in X, Y and Z, bob, lift.
    float afMarker[6] = {};

    // Deletes only the tables, not the objects they refer to. The reset afterwards clears the
    // pointers, so a second call does no harm.
    void Free() {
        delete[] ppRigs;
        delete[] ppHeroAnimSets;
        for (CSGHotSpot**& pp : appSpots) delete[] pp;
        delete[] pfHoldOffsets;
        *this = PushGroupRecord{};
    }
};

}  // namespace

CKGrpPushStack::CKGrpPushStack() { m_ui32Priority = kPriority; }

CKGrpPushStack::~CKGrpPushStack() { FreeTables(); }

// Clears pointers and counts together, so the getters answer null or 0 afterwards. It may run
// repeatedly, as it does when Release is followed by the destructor.
void CKGrpPushStack::FreeTables() {
    delete[] m_pRigs;
    delete[] m_pHeroAnimSets;
    delete[] m_pRigBlockSpots;
    delete[] m_pRigHeroSpots;
    delete[] m_pRigSpotsA;
    delete[] m_pRigSpotsB;
    delete[] m_pRigSpotsC;
    delete[] m_pHoldOffsets;
    delete[] m_pHeldStacks;
    delete[] m_pHeadingStacks;
    m_pRigs = nullptr;
    m_pHeroAnimSets = nullptr;
    m_pRigBlockSpots = m_pRigHeroSpots = m_pRigSpotsA = m_pRigSpotsB = m_pRigSpotsC = nullptr;
    m_pHoldOffsets = nullptr;
    m_pHeldStacks = nullptr;
    m_pHeadingStacks = nullptr;
    m_ui32HeadingCount = 0;
    m_ui32HeroCount = 0;
}

void CKGrpPushStack::Release() {
    CKGroup::Release();
    FreeTables();
}

// Returns 1 when the whole record was taken over. On any failure the base fields go back to their
// saved values and the group's own tables stay as they were.
int CKGrpPushStack::Load(CKStream* a_pStream, int a_iKind) {
    const SavedFields saved = SaveFields();
    const int iGroup = LoadFields(a_pStream, a_iKind);
    if (iGroup != 1 || a_pStream->HasReadError()) {
        RestoreFields(saved);
        return iGroup != 1 ? iGroup : RefuseRecord(a_pStream, "push-stack group", "short read in the group record");
    }
    PushGroupRecord r;
    r.ui32HeroCount = a_pStream->ReadU32();
    // The count is checked before it sizes any table, so a damaged record cannot ask for huge
    // allocations.
    if (a_pStream->HasReadError() || r.ui32HeroCount > kMaxHeroCount) {
        RestoreFields(saved);
        return RefuseRecord(a_pStream, "push-stack group", "hero count %u (at most %u)", r.ui32HeroCount,
                            kMaxHeroCount);
    }
    const uint32_t n = r.ui32HeroCount;
    StreamReadRef(a_pStream, &r.pRigAnimSet);
    r.ppRigs = ReadPushGroupRefs<CAnimatedNode>(a_pStream, n);
    r.ppHeroAnimSets = ReadPushGroupRefs<CAnimationDictionary>(a_pStream, n);
    StreamReadRef(a_pStream, &r.pSounds);
    for (CSGHotSpot**& pp : r.appSpots) pp = ReadPushGroupRefs<CSGHotSpot>(a_pStream, n);
    StreamReadRef(a_pStream, &r.pMarkerFx);
    StreamReadRef(a_pStream, &r.pTrailNode);
    StreamReadRef(a_pStream, &r.pMarkerNode);
    StreamReadRef(a_pStream, &r.pGrabIconData);
    StreamReadRef(a_pStream, &r.pLiftIconData);
    r.ui8CellsPerSide = a_pStream->ReadU8();
    r.pfHoldOffsets = new (std::nothrow) float[n ? n : 1]();
    if (!r.pfHoldOffsets) a_pStream->SetReadError();
    // Stored from the last hero to the first.
    for (uint32_t i = n; r.pfHoldOffsets && i-- > 0;) r.pfHoldOffsets[i] = a_pStream->ReadF32();
    for (float& f : r.afMarker) f = a_pStream->ReadF32();
    // One test for all the reads above. A block size of 0 is refused too, since the search for
    // approached stacks derives its radius from it.
    if (a_pStream->HasReadError() || r.ui8CellsPerSide == 0) {
        const bool bCells = !a_pStream->HasReadError();
        r.Free();
        RestoreFields(saved);
        return bCells ? RefuseRecord(a_pStream, "push-stack group", "a block size of 0 cells")
                      : RefuseRecord(a_pStream, "push-stack group", "short read, or a reference of the wrong kind");
    }
    // Nothing can fail from here on, so the old tables may go. The held and heading tables go with
    // them and stay null until AfterLoad makes new ones.
    FreeTables();
    m_ui32HeroCount = n;
    m_pRigAnimSet = r.pRigAnimSet;
    m_pRigs = r.ppRigs;
    m_pHeroAnimSets = r.ppHeroAnimSets;
    m_pSounds = r.pSounds;
    m_pRigBlockSpots = r.appSpots[0];
    m_pRigHeroSpots = r.appSpots[1];
    m_pRigSpotsA = r.appSpots[2];
    m_pRigSpotsB = r.appSpots[3];
    m_pRigSpotsC = r.appSpots[4];
    m_pMarkerFx = r.pMarkerFx;
    m_pTrailNode = r.pTrailNode;
    m_pMarkerNode = r.pMarkerNode;
    m_pGrabIconData = r.pGrabIconData;
    m_pLiftIconData = r.pLiftIconData;
    m_ui8CellsPerSide = r.ui8CellsPerSide;
    m_pHoldOffsets = r.pfHoldOffsets;
    m_fMarkerPeriod = r.afMarker[0];
    m_fMarkerScaleX = r.afMarker[1];
    m_fMarkerScaleY = r.afMarker[2];
    m_fMarkerScaleZ = r.afMarker[3];
    m_fMarkerBob = r.afMarker[4];
    m_fMarkerLift = r.afMarker[5];
    return 1;
}

int CKGrpPushStack::AfterLoad(int a_iKind) {
    const int iResult = CKEntity::AfterLoad(a_iKind);
    if (a_iKind != 0) return iResult;
    // The two tables have different sizes: held stacks are indexed by the record's hero count,
    // heading stacks by the slots of the hero group. Without a hero group the heading table stays
    // null with a count of 0.
    delete[] m_pHeldStacks;
    m_pHeldStacks = new (std::nothrow) CKHkPushStack*[m_ui32HeroCount ? m_ui32HeroCount : 1]();
    delete[] m_pHeadingStacks;
    m_pHeadingStacks = nullptr;
    m_ui32HeadingCount = 0;
    if (CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup()) {
        m_ui32HeadingCount = pHeroes->GetHeroSlotCount();
        m_pHeadingStacks = new (std::nothrow) CKHkPushStack*[m_ui32HeadingCount ? m_ui32HeadingCount : 1]();
        // Keeps the count at 0 whenever there is no table, which is why OnActivate can loop over
        // it without a null test.
        if (!m_pHeadingStacks) m_ui32HeadingCount = 0;
    }
    // The flag follows the block size both ways: 4 cells set it, 3 clear it, so an earlier load
    // leaves nothing behind.
    if (m_ui8CellsPerSide % 2 == 0)
        m_ui32Flags |= kEvenSizeFlag;
    else
        m_ui32Flags &= ~kEvenSizeFlag;
    return iResult;
}

void CKGrpPushStack::ResetToInitial() {
    for (uint32_t i = 0; i < m_ui32HeroCount; ++i)
        if (CAnimatedNode* pRig = GetRig(i)) pRig->SetFrozen(true);
}

void CKGrpPushStack::OnDeactivate() { ResetToInitial(); }

// Starts with no claims, rigs running in animation 0 and a hidden marker. The claims are simply
// dropped; the stacks are not told.
void CKGrpPushStack::OnActivate() {
    const KitAnimation* pRest = m_pRigAnimSet ? m_pRigAnimSet->GetAnimation(0) : nullptr;
    for (uint32_t i = m_ui32HeroCount; i-- > 0;) {
        if (m_pHeldStacks) m_pHeldStacks[i] = nullptr;
        if (CAnimatedNode* pRig = GetRig(i)) {
            pRig->SetFrozen(false);
            pRig->SetAnimation(pRest, 0.0f);
        }
    }
    for (uint32_t i = 0; i < m_ui32HeadingCount; ++i) m_pHeadingStacks[i] = nullptr;
    m_fMarkerTime = -m_fMarkerPeriod;
    m_vMarkerFrom = CVector3{0.0f, 0.0f, 0.0f};
    m_pMarkerOwner = nullptr;
}

// A hero belongs to one stack at a time. A claim on a hero already taken fails, even if the same
// stack asks again.
bool CKGrpPushStack::ClaimHero(CKHkPushStack* a_pStack, uint32_t a_ui32HeroIndex) {
    if (!m_pHeldStacks || a_ui32HeroIndex >= m_ui32HeroCount || m_pHeldStacks[a_ui32HeroIndex]) return false;
    m_pHeldStacks[a_ui32HeroIndex] = a_pStack;
    return true;
}

// Only the stack that made the claim can undo it, so a late call from another stack does not free
// the hero.
bool CKGrpPushStack::UnclaimHero(CKHkPushStack* a_pStack, uint32_t a_ui32HeroIndex) {
    if (!m_pHeldStacks || a_ui32HeroIndex >= m_ui32HeroCount || m_pHeldStacks[a_ui32HeroIndex] != a_pStack)
        return false;
    m_pHeldStacks[a_ui32HeroIndex] = nullptr;
    return true;
}

CKHkPushStack* CKGrpPushStack::GetHeldStack(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pHeldStacks, m_ui32HeroCount, a_ui32HeroIndex);
}

CKHkPushStack* CKGrpPushStack::GetHeadingStack(uint32_t a_ui32Slot) const {
    return PushGroupAt(m_pHeadingStacks, m_ui32HeadingCount, a_ui32Slot);
}

CAnimatedNode* CKGrpPushStack::GetRig(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigs, m_ui32HeroCount, a_ui32HeroIndex);
}
CAnimationDictionary* CKGrpPushStack::GetHeroAnimSet(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pHeroAnimSets, m_ui32HeroCount, a_ui32HeroIndex);
}
CSGHotSpot* CKGrpPushStack::GetRigBlockSpot(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigBlockSpots, m_ui32HeroCount, a_ui32HeroIndex);
}
CSGHotSpot* CKGrpPushStack::GetRigHeroSpot(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigHeroSpots, m_ui32HeroCount, a_ui32HeroIndex);
}
CSGHotSpot* CKGrpPushStack::GetRigSpotA(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigSpotsA, m_ui32HeroCount, a_ui32HeroIndex);
}
CSGHotSpot* CKGrpPushStack::GetRigSpotB(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigSpotsB, m_ui32HeroCount, a_ui32HeroIndex);
}
CSGHotSpot* CKGrpPushStack::GetRigSpotC(uint32_t a_ui32HeroIndex) const {
    return PushGroupAt(m_pRigSpotsC, m_ui32HeroCount, a_ui32HeroIndex);
}
float CKGrpPushStack::GetHoldOffset(uint32_t a_ui32HeroIndex) const {
    return m_pHoldOffsets && a_ui32HeroIndex < m_ui32HeroCount ? m_pHoldOffsets[a_ui32HeroIndex] : 0.0f;
}

void CKGrpPushStack::PlayGroupSound(uint32_t a_ui32Index, const CVector3& a_Position) {
    CKSound* pSound = PushGroupSound(m_pSounds, a_ui32Index);
    // A sound already playing is left alone, so calling this every frame does not restart it; nor
    // does it move to the new position.
    if (!pSound || pSound->IsPlaying()) return;
    pSound->SetLoop(true);
    pSound->SetPosition(a_Position);
    pSound->Play(0.0f);
}

void CKGrpPushStack::StopGroupSound(uint32_t a_ui32Index) {
    if (CKSound* pSound = PushGroupSound(m_pSounds, a_ui32Index)) pSound->Stop(false);
}

void CKGrpPushStack::SetMarker(CKHkPushStack* a_pOwner, const CVector3& a_From, const CVector3& a_To) {
    // A new owner starts at time 0, the beginning of the target half, so the marker shows at a_To
    // first. The same owner calling again lets the cycle run on.
    if (a_pOwner != m_pMarkerOwner) m_fMarkerTime = 0.0f;
    m_pMarkerOwner = a_pOwner;
    m_vMarkerFrom = a_From;
    m_vMarkerTo = a_To;
}

CKInputIconNodeFx* CKGrpPushStack::TakeIcon(CKInputIconFxData* a_pData) {
    if (!a_pData) return nullptr;
    CKFxNodeInterface* pNode = BorrowFxNode(a_pData, this, true);
    // An effect of another kind gives null, just like missing icon data, so callers have one case
    // to test.
    return dynamic_cast<CKInputIconNodeFx*>(pNode);
}

CKInputIconNodeFx* CKGrpPushStack::TakeGrabIcon() { return TakeIcon(m_pGrabIconData); }
CKInputIconNodeFx* CKGrpPushStack::TakeLiftIcon() { return TakeIcon(m_pLiftIconData); }

// For each hero on the ground, finds the stack he is moving towards. Slots are cleared first, so a
// hero who is airborne, missing or not approaching anything ends with null.
void CKGrpPushStack::FindHeadingStacks() {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    if (!pHeroes || !m_pHeadingStacks) return;
    const float fRadius = static_cast<float>(m_ui8CellsPerSide) * kPuzzleCellSize * 0.5f;
    const float fLimit0 = 2.0f * fRadius * fRadius;
    for (uint32_t ui32Slot = m_ui32HeadingCount; ui32Slot-- > 0;) {
        m_pHeadingStacks[ui32Slot] = nullptr;
        CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(ui32Slot));
        if (!pHero || pHero->IsAirborne()) continue;
        const CVector3 hero = *pHero->GetPosition();
        const CVector3 velocity = pHero->GetVelocity();
        float fLimit = fLimit0;
        for (CKEntity* pMember = *GetMemberListHead(); pMember; pMember = pMember->m_pNextInGroup) {
            // The class test is what makes the cast below valid, since the group's list can hold
            // members of other kinds.
            if (!pMember->IsKindOf(CKHkPushStack::kClassId)) continue;
            auto* pStack = static_cast<CKHkPushStack*>(pMember);
            if (!pStack->GetNode()) continue;
            const CVector3 block = pStack->GetWorldPosition();
            CVector3 d{block.x - hero.x, block.y - hero.y, block.z - hero.z};
            // Stacks well above or below the hero are ignored: the height difference must stay
            // under 85 percent of the stack's height.
            if (!(std::fabs(d.y) < 0.85f * pStack->GetHeight())) continue;
            const float fDist = Vector3Length(&d);
            const CVector3 u = fDist > 0.0f ? CVector3{d.x / fDist, d.y / fDist, d.z / fDist} : CVector3{0, 0, 0};
            // The speed towards the block, as u has length 1. Standing still, moving away or
            // sitting exactly on its centre, where u is zero, gives no positive value and rules
            // the stack out.
            const float c = Vector3Dot(&u, &velocity);
            if (!(c > 0.0f)) continue;
            // Half the closing speed is added to the limit, so a faster approach is noticed from
            // further away. With limit 2 and speed 1, a stack at 2.4 passes (up to 2.5) and lowers
            // the limit to 1.9; the next one at the same speed must then lie within 2.4.
            if (fDist <= fLimit + c * 0.5f) {
                m_pHeadingStacks[ui32Slot] = pStack;
                fLimit = fDist - c * 0.5f;
            }
        }
    }
}

void CKGrpPushStack::UpdateMarker(float a_fDelta) {
    if (!m_pMarkerNode) return;
    // A start point of all zeros stands for "no marker". The time goes back to the start of the
    // cycle, so a marker set later by the same owner begins at its from point.
    if (m_vMarkerFrom.x == 0.0f && m_vMarkerFrom.y == 0.0f && m_vMarkerFrom.z == 0.0f) {
        m_pMarkerNode->SetFrozen(true);
        m_fMarkerTime = -m_fMarkerPeriod;
        return;
    }
    m_pMarkerNode->SetFrozen(false);
    const float t0 = m_fMarkerTime;
    float t = t0 + a_fDelta;
    // Time runs from minus to plus one period and then jumps back. Below zero the marker stands at
    // the from point with its up direction reversed, from zero on at the target point, upright.
    if (t >= m_fMarkerPeriod) t = -m_fMarkerPeriod;
    m_fMarkerTime = t;
    CVector3 base = m_vMarkerFrom;
    CVector3 up{0.0f, -1.0f, 0.0f};
    if (t >= 0.0f) {
        base = m_vMarkerTo;
        up = CVector3{0.0f, 1.0f, 0.0f};
        // The burst marks each crossing into the target half.
        if (t0 < 0.0f && m_pMarkerFx) m_pMarkerFx->AddEmissionPoint(&m_vMarkerTo, nullptr);
    }
    // Swings between -1 at both ends of the cycle and 1 at time 0. With a period of 2, time 1
    // gives 0, which means plain size and no bob. A period of 0 or less takes the constant 1 and
    // avoids the division.
    const float c = m_fMarkerPeriod > 0.0f ? std::cos(-kPushGroupPi * t / m_fMarkerPeriod) : 1.0f;
    if (!m_pMarkerNode->GetFrame()) return;
    // Turn, place and scale are built up from a reset matrix every frame, so nothing of the last
    // frame's scale carries over.
    m_pMarkerNode->ResetMatrix();
    if (CKSrvCameraInterface* pCameras = GetSrvCameraInterface())
        if (const CVector3* pView = pCameras->GetCameraDirection()) {
            // Opposite to the view direction, so the marker faces the camera.
            const CVector3 back{-pView->x, -pView->y, -pView->z};
            m_pMarkerNode->LookAlong(&back, &up);
        }
    m_pMarkerNode->GetModellingMatrix()->m_Pos = CVector3{base.x, base.y + c * m_fMarkerBob + m_fMarkerLift, base.z};
    m_pMarkerNode->MarkChanged();
    m_pMarkerNode->ScaleXYZ(1.0f + c * m_fMarkerScaleX, 1.0f + c * m_fMarkerScaleY, 1.0f + c * m_fMarkerScaleZ);
}

void CKGrpPushStack::Update(CKTimer* a_pFrame) {
    FindHeadingStacks();
    UpdateMarker(a_pFrame ? a_pFrame->GetDelta(0) : 0.0f);
    // Must come after UpdateMarker, which reads the point. The owner is kept, so a stack that goes
    // on calling SetMarker does not restart its cycle.
    m_vMarkerFrom = CVector3{0.0f, 0.0f, 0.0f};
}
