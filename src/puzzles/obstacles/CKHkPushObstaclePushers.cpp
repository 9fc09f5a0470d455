// The heroes of a push obstacle: the offer with its prompt, a leader's request, taking it
// to its handle and recruiting the others, their arrival, the count of pushing leaders and
// letting them go.
#include <cfloat>
#include <cmath>

#include "collision/grounds/CCollisionObject.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/anim/CAnimationCrossFade.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/obstacles/CKHkPushObstacle.h"
#include "puzzles/pushstacks/PathCells.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

namespace {

// One pool of pusher records for every obstacle: a crew per obstacle at most, and few
// obstacles move at once.
constexpr uint32_t kPusherPoolSize = 32;
// Record i belongs to flag i in s_abPusherTaken. The obstacles link these records into their own
// lists through m_pNext, so a record must be unlinked from its list before its flag is cleared, or
// two lists could end up sharing it.
CKPusher s_aPusherPool[kPusherPoolSize];
bool s_abPusherTaken[kPusherPoolSize] = {};

// Hands out the lowest free record, wiped to its defaults so that no hero, arrival mark or link of
// the previous user remains. Returns null once all 32 are taken.
CKPusher* TakePusher() {
    for (uint32_t i = 0; i < kPusherPoolSize; ++i)
        if (!s_abPusherTaken[i]) {
            s_abPusherTaken[i] = true;
            s_aPusherPool[i] = CKPusher{};
            return &s_aPusherPool[i];
        }
    return nullptr;
}

// The index comes from the distance to the start of the pool. Only the flag changes here; the
// contents stay as they are until TakePusher hands the record out again.
void GiveBackPusher(CKPusher* a_pPusher) {
    const auto i = static_cast<uint32_t>(a_pPusher - s_aPusherPool);
    if (i < kPusherPoolSize) s_abPusherTaken[i] = false;
}

constexpr float kPushersPi = 3.14159265358979f;

// The point is on the grid, inside its node and open to the hero.
bool IsHandleReachable(const CVector3& a_Point, CKHkY6Hero* a_pHero) {
    // Without the path service every handle counts as out of reach, so no hero is attached. The
    // position starts with node -1, and Locate has to come first because the two tests after it
    // work on the position it was given.
    CKSrvPathFinding* pPaths = CKSrvPathFinding::Get();
    if (!pPaths) return false;
    CKPFPosition position;
    position.Set(&a_Point, -1);
    return pPaths->Locate(&position) && pPaths->IsInsideNode(&position) &&
           pPaths->IsWalkable(&position, a_pHero->GetPathClient());
}

// A range of zero or less, or a missing enemy group, means no enemy is near.
bool EnemyWithin(const CVector3& a_Point, float a_fRange) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    return pEnemies && a_fRange > 0.0f &&
           pEnemies->HasMemberInCone(a_Point.x, a_Point.y, a_Point.z, 0.0f, 0.0f, 1.0f, kPushersPi, a_fRange);
}

CKHkY6Hero* FirstLeader(CKGrpY6Hero* a_pHeroes) {
    return a_pHeroes && a_pHeroes->GetLeaderCount() ? a_pHeroes->GetLeaders()[0] : nullptr;
}

// Writes the point both to the hero and to its scene node, so that game logic and picture agree.
// The node's matrix is written directly, hence the MarkChanged afterwards.
void PlaceHeroNode(CKHkY6Hero* a_pHero, const CVector3& a_Point) {
    a_pHero->m_Position = a_Point;
    if (CSGLeaf* pNode = a_pHero->m_pNode) {
        MatrixSetPos(pNode->GetModellingMatrix(), &a_Point);
        pNode->MarkChanged();
    }
}

}  // namespace

// ---------------------------------------------------------------- handles

uint32_t CKHkPushObstacle::CountPushers() const {
    uint32_t n = 0;
    for (const CKPusher* p = m_pPushers; p; p = p->m_pNext) ++n;
    return n;
}

// The list holds one record per hero, since both attaching methods skip heroes for whom IsHeldHere
// is already true.
CKPusher* CKHkPushObstacle::FindPusher(const CKHkY6Hero* a_pHero) const {
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext)
        if (p->m_pHero == a_pHero) return p;
    return nullptr;
}

bool CKHkPushObstacle::IsHeldHere(const CKHkY6Hero* a_pHero) const { return a_pHero && FindPusher(a_pHero); }

// An out-of-range side or handle, a side without a table and an empty handle slot all give false,
// which lets the loops over handles skip gaps without tests of their own.
bool CKHkPushObstacle::GetHandleMatrix(uint8_t a_ui8Side, uint8_t a_ui8Handle, CMatrix* a_pOut) const {
    if (a_ui8Side >= kSideCount || a_ui8Handle >= m_ui8HandleCount || !m_appHandles[a_ui8Side]) return false;
    CSGHotSpot* pHandle = m_appHandles[a_ui8Side][a_ui8Handle];
    return pHandle && pHandle->GetWorldMatrix(a_pOut);
}

// Counts the filled slots, which can be fewer than m_ui8HandleCount. AllHandlesManned compares the
// pushers with this number.
uint32_t CKHkPushObstacle::CountHandles(uint8_t a_ui8Side) const {
    uint32_t n = 0;
    for (uint8_t i = 0; a_ui8Side < kSideCount && m_appHandles[a_ui8Side] && i < m_ui8HandleCount; ++i)
        if (m_appHandles[a_ui8Side][i]) ++n;
    return n;
}

bool CKHkPushObstacle::FindNearestHandle(const CVector3& a_Point, uint8_t* a_pui8Side, uint8_t* a_pui8Handle,
                                         float* a_pfDistance) {
    *a_pui8Side = *a_pui8Handle = kNoSide;
    *a_pfDistance = FLT_MAX;
    // The outputs already hold "none" and FLT_MAX here, so a caller gets defined values on failure
    // too. Only sides whose bit is set in m_ui8SideMask are searched.
    if (!GetNode()) return false;
    for (uint8_t s = kSideCount; s-- > 0;) {
        if (!(m_ui8SideMask & (1u << s))) continue;
        for (uint8_t i = m_ui8HandleCount; i-- > 0;) {
            CMatrix handle;
            if (!GetHandleMatrix(s, i, &handle)) continue;
            // Handles more than 1.0 above or below the point are left out, because the distance
            // that follows ignores height. A handle at height 2.0 is skipped for a hero at 3.5
            // even if he stands right over it.
            if (std::fabs(handle.m_Pos.y - a_Point.y) > 1.0f) continue;
            const float fDistance = handle.m_Pos.DistanceXZ(&a_Point);
            // Both loops run downwards and the comparison is strict, so of two equally near
            // handles the one with the higher side, then the higher index, is kept.
            if (fDistance < *a_pfDistance) {
                *a_pfDistance = fDistance;
                *a_pui8Side = s;
                *a_pui8Handle = i;
            }
        }
    }
    return *a_pui8Side != kNoSide;
}

// ---------------------------------------------------------------- the offer

void CKHkPushObstacle::OfferToHeroes() {
    // The player the icon shows now is remembered, so that with two leaders in range the prompt
    // stays with that player instead of jumping to the one handled last.
    const int32_t i32PromptPlayer = m_pIcon ? m_pIcon->m_i32PlayerOverride : -1;
    bool bClaimed = false, bPromptPlayerClaimed = false;
    int32_t i32LastPlayer = -1;
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CNode* pCentre = m_pFollowerNode ? m_pFollowerNode : GetNode();
    CVector3 centre = m_vStartPosition;
    if (pCentre) {
        pCentre->UpdateWorldMatrix();
        centre = pCentre->GetWorldMatrix()->m_Pos;
    }
    // A coarse reach around the centre, used to drop distant leaders before the search through the
    // handles. It is the largest of grab range and both sizes: a range of 1.5 on a 4 by 2 obstacle
    // gives 4. The real limit is the handle distance tested further down.
    float fReach = m_fGrabRange;
    if (m_ui8SizeX > fReach) fReach = m_ui8SizeX;
    if (m_ui8SizeZ > fReach) fReach = m_ui8SizeZ;
    for (uint8_t i = 0; pHeroes && i < pHeroes->GetLeaderCount(); ++i) {
        CKHkY6Hero* pLeader = pHeroes->GetLeaders()[i];
        if (!pLeader || IsHeldHere(pLeader)) continue;
        const CVector3 position = *pLeader->GetPosition();
        if (!(position.DistanceXZ(&centre) < fReach)) continue;
        uint8_t ui8Side = kNoSide, ui8Handle = kNoSide;
        float fDistance = FLT_MAX;
        if (!FindNearestHandle(position, &ui8Side, &ui8Handle, &fDistance) || !(fDistance < m_fGrabRange)) continue;
        // The enemy test is centred half a cell back from the handle, against its facing, which is
        // where the pushing hero would stand. An enemy in that range withdraws the offer for this
        // leader only.
        if (m_fEnemyRange > 0.0f) {
            CMatrix handle;
            GetHandleMatrix(ui8Side, ui8Handle, &handle);
            CVector3 behind = handle.m_Pos;
            Vector3AddScaledInPlace(&behind, &handle.m_At, -0.5f * kCell);
            if (EnemyWithin(behind, m_fEnemyRange)) continue;
        }
        if (pLeader->IsAirborne()) continue;
        const int32_t i32Player = pHeroes->GetPlayerIndexOf(pLeader);
        // Static because its address is handed to the game manager, so it stays valid after this
        // method returns.
        static uint8_t s_ui8UseMode = 1;
        if (pGame) pGame->ClaimHeroInteraction(this, &s_ui8UseMode, i32Player);
        bClaimed = true;
        i32LastPlayer = i32Player;
        if (i32Player == i32PromptPlayer) bPromptPlayerClaimed = true;
    }
    // Runs on every call, with or without a claim, so the prompt disappears as soon as no leader
    // qualifies any more.
    SetPrompt(bClaimed, bPromptPlayerClaimed ? i32PromptPlayer : i32LastPlayer);
}

// Hiding stops the icon and forgets it, so the next show borrows a new one. While it is shown,
// repeated calls keep the same icon and only renew its player and its place at the node. Without
// icon data, or with an effect of another kind, there is simply no prompt.
void CKHkPushObstacle::SetPrompt(bool a_bShow, int32_t a_i32Player) {
    if (!a_bShow) {
        if (m_pIcon) m_pIcon->Stop(this);
        m_pIcon = nullptr;
        return;
    }
    if (!m_pIcon && m_pIconFxData) m_pIcon = dynamic_cast<CKInputIconNodeFx*>(BorrowFxNode(m_pIconFxData, this, true));
    if (!m_pIcon) return;
    m_pIcon->m_i32PlayerOverride = a_i32Player;
    CMatrix matrix;
    GetNodeMatrix(&matrix);
    m_pIcon->SetTransform(&matrix);
}

// ---------------------------------------------------------------- taking hold

int CKHkPushObstacle::RequestUse(CKHkY6Hero* a_pHero) {
    m_pRequester = a_pHero;
    // The button that let go of the obstacle this frame does not take it again.
    if (a_pHero == m_pLastReleased || m_bRefused || GetState() == STATE_NONE) return 1;
    uint8_t ui8Side = kNoSide, ui8Handle = kNoSide;
    float fDistance = FLT_MAX;
    if (!FindNearestHandle(*a_pHero->GetPosition(), &ui8Side, &ui8Handle, &fDistance)) return 1;
    // Another side is already in use. A hero who holds a handle here cannot change sides this way;
    // for anyone else the wish is stored, and UpdatePushers carries it out, since the present
    // pushers have to be let go first.
    if (m_i8Side != kNoSide && m_i8Side != ui8Side) {
        if (IsHeldHere(a_pHero)) return 1;
        m_i8PendingSide = ui8Side;
        SetFlag(FLAG_SIDE_CHANGE, true);
        return 1;
    }
    // The side must be set before the two calls, which both read their handles from it. The
    // requester goes first and gets the handle nearest to him; the recruits then fill what is
    // left. If nobody could be attached, the side is cleared again so that a later request may
    // choose any side.
    m_i8Side = ui8Side;
    AttachRequester();
    RecruitHeroes();
    if (!m_pPushers) m_i8Side = kNoSide;
    SetFlag(FLAG_SIDE_CHANGE, false);
    SetPrompt(false, -1);
    return 0;
}

namespace {

// The hero takes the handle: held, steered, and sent there.
void AttachPusher(CKHkPushObstacle* a_pObstacle, CKHkY6Hero* a_pHero, uint8_t a_ui8Handle, const CMatrix& a_Handle) {
    // The record is taken before the hold begins, so a hero is never held without an entry in the
    // list. If the hero refuses the hold, the record goes straight back to the pool.
    CKPusher* pPusher = TakePusher();
    if (!pPusher) return;
    if (!a_pHero->BeginHold(a_pObstacle, CKHeroInterface::HOLD_SAVE_POINT)) {
        GiveBackPusher(pPusher);
        return;
    }
    pPusher->m_pHero = a_pHero;
    pPusher->m_ui8Handle = a_ui8Handle;
    // Node -1 marks that this pusher blocks no path cell. The releasing methods unblock a cell
    // only when the node is something else.
    pPusher->m_oCell.m_i16Node = -1;
    pPusher->m_pNext = a_pObstacle->m_pPushers;
    a_pObstacle->m_pPushers = pPusher;
    a_pHero->SetSteeredByHolder(true);
    a_pHero->SetHoldOptionBit21(true);
    // Only starts the walk. UpdatePushers advances the order frame by frame and sets m_bArrived
    // when it is done.
    a_pHero->OrderMoveTo(a_Handle.m_Pos, a_Handle.m_At, a_pObstacle->m_fApproachTime, false, true);
}

bool HandleIsFree(const CKHkPushObstacle* a_pObstacle, uint8_t a_ui8Handle) {
    for (const CKPusher* p = a_pObstacle->m_pPushers; p; p = p->m_pNext)
        if (p->m_ui8Handle == a_ui8Handle) return false;
    return true;
}

// Only locking looks at the options. Unlocking goes through whenever there is a hero group, so the
// release paths can call it without knowing whether a lock was taken.
void LockSwitch(CKHkPushObstacle* a_pObstacle, bool a_bLock) {
    if (a_bLock && a_pObstacle->HasOption(CKHkPushObstacle::OPT_FOLLOWERS_PUSH | CKHkPushObstacle::OPT_SINK_ON_HOLD))
        return;
    if (CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup()) pHeroes->LockLeaderSwitch(a_bLock);
}

}  // namespace

void CKHkPushObstacle::AttachRequester() {
    CKHkY6Hero* pHero = m_pRequester;
    if (!pHero) return;
    LockSwitch(this, true);
    const uint8_t ui8Side = m_i8Side;
    int32_t i32Best = -1;
    float fBest = FLT_MAX;
    CMatrix best;
    // Picks the nearest free handle the hero can reach. The distance is compared first, so the
    // path lookup runs only for a handle that would win: with handle 1 at 2.1 and handle 0 at 0.8,
    // both reachable, 1 is taken first and then replaced by 0.
    for (uint8_t i = m_ui8HandleCount; i-- > 0;) {
        CMatrix handle;
        if (!GetHandleMatrix(ui8Side, i, &handle) || !HandleIsFree(this, i) || IsHeldHere(pHero)) continue;
        const float fDistance = pHero->GetPosition()->DistanceXZ(&handle.m_Pos);
        if (!(fDistance < fBest) || !IsHandleReachable(handle.m_Pos, pHero)) continue;
        fBest = fDistance;
        i32Best = i;
        best = handle;
    }
    // No handle found, or a hero who may not be held now, leaves the list unchanged; RecruitHeroes
    // can still fill the side with others.
    if (i32Best >= 0 && pHero->CanBeHeldBy(this, CKHeroInterface::HOLD_SAVE_POINT))
        AttachPusher(this, pHero, static_cast<uint8_t>(i32Best), best);
}

// Fills the free handles of m_i8Side one by one, from the last to the first. Each attached hero is
// in the list at once, so IsHeldHere keeps him from being chosen for the next handle.
void CKHkPushObstacle::RecruitHeroes() {
    LockSwitch(this, true);
    bool bAllPlaced = true;
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    const uint8_t ui8Side = m_i8Side;
    for (uint8_t i = m_ui8HandleCount; pHeroes && i-- > 0;) {
        CMatrix handle;
        if (!GetHandleMatrix(ui8Side, i, &handle) || !HandleIsFree(this, i)) continue;
        CKHkY6Hero *pNearest = nullptr, *pSecond = nullptr;
        float fNearest = FLT_MAX;
        for (uint8_t k = 0; k < m_ui8HandleCount; ++k) {
            CKHkY6Hero* pHero = pHeroes->GetHero(k);
            if (!pHero || IsHeldHere(pHero)) continue;
            // Other leaders are not pulled away from their players: a leader qualifies only as the
            // requester or when he counts as a free follower.
            if (!(pHero->IsFreeFollower() || !pHero->IsLeader() || pHero == m_pRequester)) continue;
            const float fDistance = pHero->GetPosition()->DistanceXZ(&handle.m_Pos);
            if (!(fDistance < fNearest) || !IsHandleReachable(handle.m_Pos, pHero)) continue;
            // pSecond is the hero who was nearest until now, not the second nearest of all.
            // Distances 5, 3 and 4 give 3 as nearest and 5 as second; the hero at 4 is passed over
            // because he does not beat 3.
            pSecond = pNearest;
            pNearest = pHero;
            fNearest = fDistance;
        }
        if (!pNearest) {
            for (uint8_t k = m_ui8HandleCount; k-- > 0;) {
                CKHkY6Hero* pHero = pHeroes->GetHero(k);
                if (!pHero || IsHeldHere(pHero) || (pHero->IsLeader() && pHero != m_pRequester)) continue;
                if (!pHero->CanBeHeldBy(this, CKHeroInterface::HOLD_SAVE_POINT)) continue;
                const float fDistance = pHero->GetPosition()->DistanceXZ(&handle.m_Pos);
                if (!(fDistance < fNearest) || !IsHandleReachable(handle.m_Pos, pHero)) continue;
                pNearest = pHero;
                fNearest = fDistance;
            }
        }
        if (!pNearest) continue;
        // Whether a hero may be held is asked only after the search, so a near hero who is busy
        // still counts as nearest. The displaced hero is then tried in his place.
        if (pNearest->CanBeHeldBy(this, CKHeroInterface::HOLD_SAVE_POINT)) {
            AttachPusher(this, pNearest, i, handle);
        } else if (pSecond && pSecond->CanBeHeldBy(this, CKHeroInterface::HOLD_SAVE_POINT)) {
            AttachPusher(this, pSecond, i, handle);
        } else {
            // The hero that cannot come says so, unless a hero already does.
            const bool bCommenting =
                m_pSequences && (m_pSequences->IsPlaying(0) || m_pSequences->IsPlaying(1) || m_pSequences->IsPlaying(2));
            if (bCommenting) continue;
            // Sequences are numbered by hero index here, and the test above asks about 0 to 2, so
            // one hero at a time speaks up.
            if (m_pSequences) m_pSequences->Launch(pNearest->GetHeroIndex());
            bAllPlaced = false;
            if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) {
                pGame->NotifyHeroBlocked(pNearest->GetHeroIndex(), 10.0f);
                if (pSecond) pGame->NotifyHeroBlocked(pSecond->GetHeroIndex(), 10.0f);
            }
        }
    }
    SetFlag(FLAG_SPEECH_GRAB | FLAG_SPEECH_MOVE | FLAG_SPEECH_STRAIN, false);
    if (!bAllPlaced) return;
    // The draw is scaled to a whole number and must exceed 50: 16711 gives 50 and fails, 16712
    // gives 51 and passes. Exactly one of the three flags ends up set. The second draw happens
    // only when the first fails, so with an even spread the first flag gets about half the cases
    // and the others about a quarter each.
    if (CKRandom15::Next() * 100 / 32768 > 50)
        SetFlag(FLAG_SPEECH_GRAB, true);
    else if (CKRandom15::Next() * 100 / 32768 > 50)
        SetFlag(FLAG_SPEECH_MOVE, true);
    else
        SetFlag(FLAG_SPEECH_STRAIN, true);
    // Only the first of the three flags speaks right away; the other two are just left set here.
    if (HasFlag(FLAG_SPEECH_GRAB)) LaunchSpeech(3);
}

// ---------------------------------------------------------------- holding

void CKHkPushObstacle::PlayPusherAnimations(uint32_t a_ui32Animation, float a_fFade, bool a_bArrivedOnly,
                                            bool a_bStraining) {
    // The animation set is chosen by hero index, not by handle, because each hero has his own. The
    // straining mark is written even if the set lacks the animation, while pushers skipped as not
    // yet arrived keep their old mark.
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        if (a_bArrivedOnly && !p->m_bArrived) continue;
        const uint8_t ui8Slot = p->m_pHero->GetHeroIndex();
        CAnimationDictionary* pSet = ui8Slot < m_ui8HandleCount ? m_ppHeroAnimSets[ui8Slot] : nullptr;
        const KitAnimation* pAnimation = pSet ? pSet->GetAnimation(a_ui32Animation) : nullptr;
        if (pAnimation) p->m_pHero->HolderBlendAnimation(pAnimation, CAnimationCrossFade::kFromFrozen, a_fFade, 0.0f);
        p->m_bStraining = a_bStraining ? 1 : 0;
    }
}

// Runs the held heroes for one frame: first a stored change of side, then the walks to the
// handles, then the leader's button, and last the step to "ready" when the final pusher has
// arrived.
void CKHkPushObstacle::UpdatePushers(CKTimer* a_pFrame) {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    if (HasFlag(FLAG_SIDE_CHANGE)) {
        // The wish is used up whether or not it can be met. If the leader has let go of the button
        // or moved out of range by now, he has to ask again.
        SetFlag(FLAG_SIDE_CHANGE, false);
        CKHkY6Hero* pLeader = FirstLeader(pHeroes);
        uint8_t ui8Side = kNoSide, ui8Handle = kNoSide;
        float fDistance = FLT_MAX;
        if (pLeader && pLeader->GetAnalogValue() != 0.0f && !IsHeldHere(pLeader) &&
            FindNearestHandle(*pLeader->GetPosition(), &ui8Side, &ui8Handle, &fDistance) && fDistance < m_fGrabRange) {
            // The side is set after the release, because ReleasePushers clears m_i8Side when the
            // list empties outside the move state. The leader becomes the requester, since
            // RecruitHeroes would otherwise pass him over as a leader.
            ReleasePushers(false);
            SignalEvent(EVENT_RELEASED);
            m_i8Side = m_i8PendingSide;
            m_i8PendingSide = kNoSide;
            m_pRequester = pLeader;
            RecruitHeroes();
            if (!m_pPushers) m_i8Side = kNoSide;
            return;
        }
    }
    bool bArrivedNow = false;
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        if (p->m_bArrived) continue;
        if (!p->m_pHero->UpdateMoveOrder(a_pFrame, nullptr)) continue;
        // The list head is read again after the move order; if it is empty by then, the walk stops
        // before touching the record.
        if (!m_pPushers) break;
        p->m_bArrived = 1;
        bArrivedNow = true;
        CKHkY6Hero* pHero = p->m_pHero;
        pHero->SetPlacedByHolder(true, nullptr, nullptr);
        pHero->SetAnimationDrivenByHolder(true);
        CMatrix handle;
        if (GetHandleMatrix(m_i8Side, p->m_ui8Handle, &handle)) {
            CVector3 point = handle.m_Pos;
            // The hero is set on the ground found under the handle; without ground he takes the
            // handle's own height.
            if (ProbeGround(point) != CKGroundContact::STATE_NO_GROUND) m_oProbe.GetWorldPoint(&point);
            PlaceHeroNode(pHero, point);
            if (CSGLeaf* pNode = pHero->m_pNode) pNode->LookAlong(&handle.m_At, &CVector3::YAxis);
        }
        const uint8_t ui8Slot = pHero->GetHeroIndex();
        CAnimationDictionary* pSet = ui8Slot < m_ui8HandleCount ? m_ppHeroAnimSets[ui8Slot] : nullptr;
        // A random part shortens the blend, a fraction of 0.5 giving 0.2 instead of 0.3, so that
        // heroes arriving together do not move in step.
        if (const KitAnimation* pHold = pSet ? pSet->GetAnimation(HERO_HOLD) : nullptr)
            pHero->HolderBlendAnimation(pHold, CAnimationCrossFade::kFromFrozen, 0.3f - 0.2f * CKRandom15::NextFraction(),
                                        0.0f);
        // Every arrival restarts the settling time. While the flag is set, the button test below
        // releases nobody.
        SetFlag(FLAG_SETTLING, true);
        m_fSettleTime = kSettleTime;
    }
    // While a leader switch is pending the test is left out, so the change of leader does not
    // count as letting go.
    if (!(pHeroes && pHeroes->IsLeaderSwitchPending()))
        for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
            if (!p->m_pHero->IsLeader()) continue;
            if (HasFlag(FLAG_SETTLING) || HasFlag(FLAG_PUSH_REQUESTED) || HasOption(OPT_SINK_ON_HOLD)) continue;
            if (p->m_pHero->GetAnalogValue() != 0.0f) continue;
            ReleasePushers(false);
            SignalEvent(EVENT_RELEASED);
            SignalEvent(EVENT_LEADER_RELEASED);
            // Must leave at once: ReleasePushers has unlinked records from the list this loop
            // walks.
            return;
        }
    bool bAllArrived = m_pPushers != nullptr;
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) bAllArrived = bAllArrived && p->m_bArrived;
    // bArrivedNow limits the step below to the frame in which the last missing pusher arrives;
    // later frames with everyone in place stop here.
    if (m_i8Side == kNoSide || !bAllArrived || !bArrivedNow) return;
    SignalEvent(EVENT_PUSH_READY);
    SetFlag(FLAG_PUSH_READY, true);
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        p->m_pHero->SetHoldOptionBit21(false);
        // Keeps the standing point in the record; the releasing methods pass it on when they
        // unblock the pusher's path cell.
        p->m_oCell.m_Point = *p->m_pHero->GetPosition();
    }
    auto* pBlocker = dynamic_cast<CSGLeaf*>(m_pBlockerVolume);
    if (CountPushers() != 2 || !pBlocker) return;
    // Two pushers leave a gap in the middle of the face that a third hero must not fill.
    CMatrix matrix;
    GetNodeMatrix(&matrix);
    // Half extents, swapped unless the obstacle faces along Z in either direction, within 0.1. A 4
    // by 2 obstacle gives a = 2 and b = 1, so side 1 puts the volume at z = 1; turned by a quarter
    // it is placed at z = 2.
    float a = 0.5f * m_ui8SizeX, b = 0.5f * m_ui8SizeZ;
    const bool bAlongZ = std::fabs(matrix.m_At.x) <= 0.1f && std::fabs(matrix.m_At.y) <= 0.1f &&
                         std::fabs(std::fabs(matrix.m_At.z) - 1.0f) <= 0.1f;
    if (!bAlongZ) std::swap(a, b);
    const float y = 0.5f * m_fBlockerHeight;
    const CVector3 aPlaces[kSideCount] = {{a, y, 0.0f}, {0.0f, y, b}, {-a, y, 0.0f}, {0.0f, y, -b}};
    MatrixSetPos(pBlocker->GetModellingMatrix(), &aPlaces[m_i8Side & 3]);
    pBlocker->MarkChanged();
    SetVolumeActive(m_pBlockerVolume, true);
}

// True only if each existing handle of the side has a pusher and all of them have arrived. A side
// with two filled slots out of three needs two pushers.
bool CKHkPushObstacle::AllHandlesManned() const {
    if (m_i8Side == kNoSide || !m_pPushers) return false;
    if (CountPushers() != CountHandles(m_i8Side)) return false;
    for (const CKPusher* p = m_pPushers; p; p = p->m_pNext)
        if (!p->m_bArrived) return false;
    return true;
}

// Counts the leaders who push forward and, in the same walk, drops those who let go. The pointer
// to the link lets a record be taken out without tracking its predecessor, so pp advances only
// past records that stay.
int32_t CKHkPushObstacle::CountPushingLeaders(bool a_bForce) {
    int32_t i32Pushing = 0;
    uint8_t ui8Leaders = 0;
    for (CKPusher** pp = &m_pPushers; *pp;) {
        CKPusher* p = *pp;
        CKHkY6Hero* pHero = p->m_pHero;
        if (!pHero->IsLeader()) {
            pp = &p->m_pNext;
            continue;
        }
        // Counted before the button is looked at, so a leader who lets go in this call still
        // counts. With one leader the total is 1 now and 0 on the next call, which then signals
        // his leaving and may release the followers.
        ++ui8Leaders;
        const bool bHolds = HasFlag(FLAG_LEADER_GRACE) || a_bForce || pHero->GetAnalogValue() != 0.0f ||
                            HasOption(OPT_SINK_ON_HOLD) || HasFlag(FLAG_PUSH_REQUESTED);
        if (bHolds) {
            if (p->m_bArrived && pHero->GetStickMagnitude() > m_ui8StickThreshold) {
                CVector3 facing = CVector3::ZAxis;
                if (CSGLeaf* pNode = pHero->m_pNode) {
                    pNode->UpdateWorldMatrix();
                    facing = pNode->GetWorldMatrix()->m_At;
                }
                // The stick must point into the half circle ahead of the hero: 60 degrees off his
                // facing counts, 90 degrees gives a dot product of 0 and does not.
                if (Vector3Dot(pHero->GetStickDirection(), &facing) > 0.0f) ++i32Pushing;
            }
            pp = &p->m_pNext;
            continue;
        }
        // A leader whose button is up lets go at once.
        pHero->ClearPadBit21();
        if (p->m_oCell.m_i16Node != -1) SetPathBlockedAtPosition(p->m_oCell.m_Point, false);
        *pp = p->m_pNext;
        GiveBackPusher(p);
        pHero->EndHold();
        // Remembered so that RequestUse turns this hero down while the mark stands.
        m_pLastReleased = pHero;
        if (!m_pPushers) {
            LockSwitch(this, false);
            m_i8Side = kNoSide;
        }
    }
    if (ui8Leaders != m_ui8LeaderCount) {
        if (ui8Leaders == 0) SignalEvent(EVENT_LEADER_RELEASED);
        m_ui8LeaderCount = ui8Leaders;
    }
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    // Followers may push alone if the option allows it, and a requested push needs no stick at
    // all. During a move with every handle manned, the result is then the group's number of
    // leaders, as if all of them were pushing.
    if (((ui8Leaders == 0 && HasOption(OPT_FOLLOWERS_PUSH)) || HasFlag(FLAG_PUSH_REQUESTED)) && AllHandlesManned() &&
        HasFlag(FLAG_MOVING) && pHeroes)
        i32Pushing = pHeroes->GetLeaderCount();
    // No leader is left and nothing permits the followers to go on without one, so they are let go
    // as well. With the option set they stay only while every handle is manned.
    if (m_pPushers && ui8Leaders == 0 &&
        ((!HasOption(OPT_FOLLOWERS_PUSH) && !HasFlag(FLAG_PUSH_REQUESTED)) ||
         (HasOption(OPT_FOLLOWERS_PUSH) && !AllHandlesManned()))) {
        SignalEvent(EVENT_RELEASED);
        SignalEvent(EVENT_LEADER_RELEASED);
        ReleasePushers(false);
    }
    return i32Pushing;
}

void CKHkPushObstacle::ReleasePushers(bool a_bForce) {
    if (!m_pPushers) return;
    LockSwitch(this, false);
    SetVolumeActive(m_pBlockerVolume, false);
    for (CKPusher** pp = &m_pPushers; *pp;) {
        CKPusher* p = *pp;
        CKHkY6Hero* pHero = p->m_pHero;
        if (p->m_oCell.m_i16Node != -1) SetPathBlockedAtPosition(p->m_oCell.m_Point, false);
        // Without force, a leader whose button is still down keeps his handle, except while the
        // obstacle sinks. The list may therefore be non-empty afterwards, and callers must check
        // it.
        if (!a_bForce && pHero->IsLeader() && pHero->GetAnalogValue() != 0.0f && GetState() != STATE_SINK) {
            pp = &p->m_pNext;
            continue;
        }
        if (pHero->IsLeader()) SignalEvent(EVENT_LEADER_RELEASED);
        // Unlinked first: a hero that tells its holder it leaves finds itself gone.
        *pp = p->m_pNext;
        GiveBackPusher(p);
        pHero->ClearPadBit21();
        pHero->EndHold();
    }
    // What follows belongs to an empty list only. During a move the side is kept, and straining
    // falls back to ready because nobody is left to strain.
    if (m_pPushers) return;
    SignalEvent(EVENT_RELEASED);
    if (GetState() != STATE_MOVE) m_i8Side = kNoSide;
    m_ui8LeaderCount = 0;
    SetFlag(FLAG_PUSH_READY, false);
    if (GetState() == STATE_STRAIN) ChangeState(nullptr, STATE_READY);
}

// Gives the records back without ending the holds or signalling anything. The pool is shared, so
// records kept here would be missing for the other obstacles.
void CKHkPushObstacle::ReturnPushers() {
    while (CKPusher* p = m_pPushers) {
        m_pPushers = p->m_pNext;
        GiveBackPusher(p);
    }
}

void CKHkPushObstacle::GluePushersToHandles() {
    // Read once before the loop, since the loop itself switches the pad's collision.
    const bool bPad = m_pPadCollision && m_pPadCollision->IsEnabled();
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        CMatrix handle;
        if (!GetHandleMatrix(m_i8Side, p->m_ui8Handle, &handle)) continue;
        CVector3 point = handle.m_Pos;
        // The pad is off during the probe, so the ground found is what lies beneath it and not the
        // pad. Its former state is restored for each pusher before the next one is handled.
        SetCollision(m_pPadCollision, false);
        if (ProbeGround(point) != CKGroundContact::STATE_NO_GROUND) m_oProbe.GetWorldPoint(&point);
        SetCollision(m_pPadCollision, bPad);
        PlaceHeroNode(p->m_pHero, point);
    }
}
