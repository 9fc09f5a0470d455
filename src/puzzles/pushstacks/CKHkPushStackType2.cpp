// The ball push stack as an object: its record, the messages balls and heroes send it, its
// two forms and its life cycle. What it does with a ball is in CKHkPushStackType2Ball.cpp.
#include "puzzles/pushstacks/CKHkPushStackType2.h"

#include <cmath>

#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CDynamicGround.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"

// Switches a push stack between an open cup that can take a ball and a closed block. Load accepts
// the whole record or refuses it, and a refused block then sits out of its life cycle. Balls ask
// for an aim point and report their kick through HandleMessage; the kicking ball is remembered as
// incoming until Update finds its flight over. SetForm moves the open flag, the top ground, the
// closed timer and the visible node together, and a hidden block is simply one whose shown node is
// frozen. A held ball must go through LetBallGo before its pointer is cleared.
K_REGISTER_CLASS(CKHkPushStackType2);

namespace {

constexpr const char* kBallBlockRecord = "ball push stack";

// Each axis of the node's matrix at the length given.
void CupScaleAxes(CSGLeaf* a_pNode, float a_fScale) {
    if (!a_pNode) return;
    CMatrix* pMatrix = a_pNode->GetModellingMatrix();
    // The axes are brought to length 1 before scaling, so repeated calls do not add up: at a scale
    // of 1.5 an axis already 1.5 long goes to 1 and back to 1.5, not to 2.25.
    for (CVector3* pAxis : {&pMatrix->m_Right, &pMatrix->m_Up, &pMatrix->m_At}) {
        Vector3Normalize(pAxis);
        *pAxis = CVector3{pAxis->x * a_fScale, pAxis->y * a_fScale, pAxis->z * a_fScale};
    }
    a_pNode->MarkChanged();
}

}  // namespace

// ---------------------------------------------------------------- record

int CKHkPushStackType2::Load(CKStream* a_pStream, int a_iKind) {
    // Taken before the push stack reads its part, because a refusal further down has to undo what
    // that part wrote.
    const CKHook::SHookFields kept(this);
    const int iBase = CKHkPushStack::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iBase;
    // In record order: 0 capture distance, 1 head turn range, 2 and 3 pitch range, 4 hold offset
    // when open, 5 closed time, 6 to 8 hit values, 9 and 10 the scales of cup and block. The reads
    // below follow the same record, so one added or moved shifts all that come after it.
    float afNumbers[11];
    for (float& f : afNumbers) f = a_pStream->ReadF32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    CAnimatedNode *pCup = nullptr, *pBlock = nullptr;
    StreamReadRef(a_pStream, &pCup);
    StreamReadRef(a_pStream, &pBlock);
    // Read aside: a refusal further on must not leave it changed.
    CAnimationPlayer player;
    if (!a_pStream->HasReadError()) player.Load(a_pStream, a_iKind);
    CAnimationDictionary* pCupAnims = nullptr;
    CParticlesNodeFx *pSwallow = nullptr, *pLand = nullptr;
    CSGHotSpot *pSeat = nullptr, *pSide = nullptr, *pLandSpot = nullptr;
    CNode* pGroundFrame = nullptr;
    CKObject* pLinked = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pCupAnims);
    StreamReadRef(a_pStream, &pSwallow);
    StreamReadRef(a_pStream, &pLand);
    StreamReadRef(a_pStream, &pSeat);
    StreamReadRef(a_pStream, &pGroundFrame);
    StreamReadRef(a_pStream, &pLinked);
    StreamReadRef(a_pStream, &pSide);
    StreamReadRef(a_pStream, &pLandSpot);
    StreamReadRef(a_pStream, &pSounds);
    CKEventList aLists[3];
    for (CKEventList& list : aLists) list.Load(a_pStream, a_iKind);

    // The checks wait until everything is read, and the first that applies gives the message. The
    // read error comes first, since numbers from a cut record mean nothing. Equal pitch limits are
    // refused too, as is a turn range of exactly 0. Null forms or a null seat count as a fault
    // only when the stream has a resolver for references.
    const char* szFault = nullptr;
    bool bFinite = true;
    for (float f : afNumbers) bFinite = bFinite && std::isfinite(f);
    if (a_pStream->HasReadError())
        szFault = "cut short, a reference to something of another kind, or an event list longer than the record";
    else if (!bFinite)
        szFault = "a number that is not finite";
    else if (!(afNumbers[1] > 0.0f))
        // The head's horizontal pose time is divided by it.
        szFault = "a head turn range that is not above zero";
    else if (!(afNumbers[3] > afNumbers[2]))
        szFault = "a head pitch range that ends before it starts";
    else if (afNumbers[0] < 0.0f || afNumbers[5] < 0.0f)
        szFault = "a negative capture distance or closed time";
    else if (a_pStream->GetReferenceResolver() && (!pCup || !pBlock || !pSeat))
        szFault = "no open or closed form, or no seat";
    if (szFault) {
        // What the push stack's part took is put back: the block stays out of play.
        kept.Restore(this);
        // These links are cleared as well, so a refused block stays tied to no group and to no
        // block below it.
        m_pGroup = nullptr;
        m_pInitialBelow = m_pBelow = nullptr;
        m_bRefused = true;
        return RefuseRecord(a_pStream, kBallBlockRecord, "%s", szFault);
    }
    // Nothing can fail from here on, so the members change all together or, on a refusal, not at
    // all.
    m_fCaptureDistance = afNumbers[0];
    m_fAimYawRange = afNumbers[1];
    m_fAimPitchMin = afNumbers[2];
    m_fAimPitchMax = afNumbers[3];
    m_fOpenHoldOffset = afNumbers[4];
    m_fClosedDuration = afNumbers[5];
    for (int i = 0; i < 3; ++i) m_afHitValues[i] = afNumbers[6 + i];
    m_fCupScale = afNumbers[9];
    m_fBlockScale = afNumbers[10];
    // Only the starting form is configuration; the other bits are the cup's own.
    m_ui8BallFlags = ui8Flags & BALL_STARTS_OPEN;
    m_pCupNode = pCup;
    m_pBlockNode = pBlock;
    // Only the blender is taken from the player that was read; the mode is set to idle whatever
    // the record's player held.
    m_oAimPlayer.Attach(player.m_pBlender);
    m_oAimPlayer.m_ui32Mode = CAnimationCrossFade::kIdle;
    m_pCupAnims = pCupAnims;
    m_pSwallowFx = pSwallow;
    m_pCupLandFx = pLand;
    m_pSeatSpot = pSeat;
    m_pCupGroundFrame = pGroundFrame;
    m_pCupLinkedObject = pLinked;
    m_pSideSpot = pSide;
    m_pLandSpot = pLandSpot;
    m_pBallSounds = pSounds;
    m_OnOpenApproach = aLists[0];
    m_OnOpened = aLists[1];
    m_OnClosed = aLists[2];
    return iBase;
}

// ---------------------------------------------------------------- messages

CVector3 CKHkPushStackType2::GetAimPointFor(const CVector3& a_Ball) const {
    const CVector3 seat = GetSpotPosition(m_pSeatSpot);
    const CVector3 centre = GetWorldPosition();
    // Compares directions from the centre on the ground plane only; height plays no part. With the
    // centre at 0, the seat at x = 1 and a ball at x = -3, the product is -3 and the aim point is
    // x = -1 at the seat's height. Without a seat spot the seat equals the centre, the product is
    // 0 and the centre is returned.
    const float fDot = (a_Ball.x - centre.x) * (seat.x - centre.x) + (a_Ball.z - centre.z) * (seat.z - centre.z);
    // A ball from behind aims at the seat's mirror image through the centre.
    if (fDot < 0.0f) return CVector3{2.0f * centre.x - seat.x, seat.y, 2.0f * centre.z - seat.z};
    return seat;
}

// The push stack sees each message first, but its answer counts only for messages not handled
// here. The others answer 0 when served and 2 when the parameter does not yield the expected
// record.
int CKHkPushStackType2::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKHkPushStack::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case CKHkHeroBall::MSG_AIM_POINT_COUNT: {
            CKAimPointCountRecord* pCount = HeroBallAimCountRequest(a_pParam);
            if (!pCount) return 2;
            // A closed block offers no point, nor does an open one while m_pPlatform is set. As
            // the count is at most 1, the next message accepts index 0 alone.
            pCount->m_ui8Count = IsOpen() && !m_pPlatform ? 1 : 0;
            return 0;
        }
        case CKHkHeroBall::MSG_AIM_POINT: {
            CKAimPointRecord* pRecord = HeroBallAimRequest(a_pParam);
            if (!pRecord || pRecord->m_ui32Index != 0) return 2;
            CVector3 ball;
            static_cast<CKHkHeroBall*>(pRecord->m_pBall)->GetPosition(&ball);
            pRecord->m_Point = GetAimPointFor(ball);
            return 0;
        }
        case CKHkHeroBall::MSG_KICKED_AT: {
            CKHkHeroBall* pBall = HeroBallKickedAt(a_pParam);
            if (!pBall) return 2;
            // On a stack the ball drops into the seat; a lone block takes it in by the side.
            const bool bSide = !IsStacked() && m_pSideSpot;
            // The side flag is written on every kick, set or cleared, so a side entry left from an
            // earlier ball cannot decide this one's way in.
            m_ui8BallFlags = static_cast<uint8_t>(bSide ? m_ui8BallFlags | BALL_SIDE_ENTRY : m_ui8BallFlags & ~BALL_SIDE_ENTRY);
            m_pIncomingBall = pBall;
            // From the kick on the ball heads for the real entry; the mirrored point that
            // GetAimPointFor may have answered is replaced here.
            pBall->m_vAimPoint = GetSpotPosition(bSide ? m_pSideSpot : m_pSeatSpot);
            return 0;
        }
        case CKHitQuery::kMessage: {
            CKHitQuery* pQuery = MessageRecord<CKHitQuery>(a_pParam);
            if (!pQuery) return 2;
            // The record's order differs from the vector's: the first value is z, the second x,
            // the third y. Values 5, 0, 2 give a push of (0, 2, 5).
            pQuery->m_Push = CVector3{m_afHitValues[1], m_afHitValues[2], m_afHitValues[0]};
            pQuery->m_SourcePoint = GetWorldPosition();
            pQuery->m_i32FacingMode = 0;
            pQuery->m_ui8LivesLost = 0;
            pQuery->m_ui8Forced = 1;
            return 0;
        }
        default: return iBase;
    }
}

// ---------------------------------------------------------------- forms

void CKHkPushStackType2::ShowForm(bool a_bCup) {
    // Read before m_bCupShown changes, because IsHidden looks at the node of the form shown so
    // far. Asked afterwards, it would find the other form's node, frozen just because it was not
    // showing, and both would end up frozen.
    const bool bHidden = IsHidden();
    m_bCupShown = a_bCup;
    if (m_pCupNode) m_pCupNode->SetFrozen(!a_bCup || bHidden);
    if (m_pBlockNode) m_pBlockNode->SetFrozen(a_bCup || bHidden);
}

void CKHkPushStackType2::BindTopGround(CNode* a_pFrame) {
    // Without a frame the ground stays on the node it rides.
    auto* pGround = dynamic_cast<CDynamicGround*>(m_pTopGround);
    if (!pGround || !a_pFrame) return;
    pGround->m_pOwner = a_pFrame;
    // The inverse below is built from the world matrix, so that matrix has to be current first;
    // otherwise the ground would work with the frame's earlier pose.
    a_pFrame->UpdateWorldMatrix();
    if (pGround->m_pInverse) pGround->m_pInverse->SetInverse(a_pFrame->GetWorldMatrix());
}

void CKHkPushStackType2::SetForm(bool a_bOpen) {
    m_ui8BallFlags = static_cast<uint8_t>(a_bOpen ? m_ui8BallFlags | BALL_OPEN : m_ui8BallFlags & ~BALL_OPEN);
    BindTopGround(a_bOpen ? m_pCupGroundFrame : m_pGroundNode);
    // Refilled on every call, opening included, so a block that closes starts from the full time.
    // Calling it again with the same form restarts the wait.
    m_fClosedTimer = m_fClosedDuration;
    ShowForm(a_bOpen);
}

// With no node for the shown form the block counts as not hidden.
bool CKHkPushStackType2::IsHidden() {
    CAnimatedNode* pNode = GetFormNode();
    return pNode && pNode->IsFrozen();
}

// Only the shown form's node is touched; the other one is already frozen by ShowForm and must stay
// so, or both forms would be seen.
void CKHkPushStackType2::Hide() {
    if (CAnimatedNode* pNode = GetFormNode()) pNode->SetFrozen(true);
}

void CKHkPushStackType2::Show() {
    if (CAnimatedNode* pNode = GetFormNode()) pNode->SetFrozen(false);
}

// A form without its own animation set gives null even when its node exists.
CAnimatedNode* CKHkPushStackType2::GetAnimatedNode() {
    if (IsOpen()) return m_pCupAnims ? m_pCupNode : nullptr;
    return m_pAnimSet ? m_pBlockNode : nullptr;
}

float CKHkPushStackType2::GetHeroHoldOffset(CKHkY6Hero* a_pHero) {
    if (!IsOpen()) return CKHkPushStack::GetHeroHoldOffset(a_pHero);
    if (!a_pHero) return 0.0f;
    // The open offset is added to the group's, not put in its place: 0.5 from the group and 0.2
    // here give 0.7, and without a group 0.2 remains.
    return (m_pGroup ? m_pGroup->GetHoldOffset(a_pHero->GetHeroIndex()) : 0.0f) + m_fOpenHoldOffset;
}

void CKHkPushStackType2::PlayLandSound() {
    CKHkPushStack::PlayLandSound();
    if (!m_pCupLandFx || !m_pLandSpot) return;
    EmitDustIfRoom(m_pCupLandFx, GetSpotPosition(m_pLandSpot), true);
    m_pCupLandFx->SetEmitting(true);
}

void CKHkPushStackType2::PreStateUpdate(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8State) {
    // The open form's animation is the cup's own business.
    if (IsOpen()) return;
    CKHkPushStack::PreStateUpdate(a_pFrame, a_i32Phase, a_ui8State);
}

void CKHkPushStackType2::AnimateHold(CKTimer*, int32_t a_i32Phase) {
    // Started once on entering the hold; later phases leave it running.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) PlayOwnAnimation(ANIM_HELD, true, RandomStartTime(ANIM_HELD));
}

// ---------------------------------------------------------------- life cycle

void CKHkPushStackType2::Update(CKTimer* a_pFrame) {
    if (m_bRefused) return;
    // Skips the timers and the ball bookkeeping too, so a closed block's wait stands still
    // meanwhile.
    if (GetState() == STATE_IDLE && IsHidden() && m_fHiddenTime == 0.0f) return;
    const float fDelta = CupDelta(a_pFrame);
    // Stops at 0: with 0.02 left and a frame of 0.03 it becomes 0, not -0.01. A closed time of 0
    // never counts, and SetForm then sets the timer to 0 as well, so a zero timer alone does not
    // tell that a wait has run out.
    if (!IsOpen() && m_fClosedDuration != 0.0f && !m_pPlatform) m_fClosedTimer = std::fmax(m_fClosedTimer - fDelta, 0.0f);
    // The incoming ball is forgotten once it is out of play, no longer kicked or carried, and the
    // side flag goes with it. While m_pBall is set both are kept. This comes before the push
    // stack's update, which thus does not meet a ball whose flight is over.
    if (!m_pBall && (!m_pIncomingBall || !m_pIncomingBall->IsInPlay() || !m_pIncomingBall->IsKicked() ||
                     m_pIncomingBall->IsCarried())) {
        m_pIncomingBall = nullptr;
        m_ui8BallFlags &= static_cast<uint8_t>(~BALL_SIDE_ENTRY);
    }
    CKHkPushStack::Update(a_pFrame);
    // The form is tested again after the push stack's update, which may have changed it.
    if (!IsOpen()) m_oAimPlayer.Update(fDelta);
}

void CKHkPushStackType2::ScaleForms() {
    CupScaleAxes(m_pCupNode, m_fCupScale);
    CupScaleAxes(m_pBlockNode, m_fBlockScale);
}

void CKHkPushStackType2::OnActivate() {
    if (m_bRefused) return;
    // The push stack froze the block's own node when it went out of play; its forms now
    // say whether it shows.
    if (CNode* pNode = GetNode()) pNode->SetFrozen(false);
    CKHkPushStack::OnActivate();
    m_pBall = m_pIncomingBall = nullptr;
    // Drops the open and side bits of the last run; SetForm then derives the open bit from the
    // starting one.
    m_ui8BallFlags &= BALL_STARTS_OPEN;
    SetForm((m_ui8BallFlags & BALL_STARTS_OPEN) != 0);
    m_pBallContainer = nullptr;
    if (m_pCupAnims && m_pCupNode) {
        const KitAnimation* pRest = m_pCupAnims->GetAnimation(CUP_REST);
        m_pCupNode->SetAnimation(pRest, pRest ? RandomStartTime(m_pCupAnims, CUP_REST) : 0.0f);
    }
    ScaleForms();
}

void CKHkPushStackType2::PlaceFromState() {
    CKHkPushStack::PlaceFromState();
    if ((m_ui32Flags & kInactiveBit) || m_bRefused) return;
    // Must come before the pointers are cleared, since LetBallGo works from m_pBall and would
    // otherwise leave the ball marked as carried.
    LetBallGo();
    m_pBall = m_pIncomingBall = nullptr;
    m_ui8BallFlags &= BALL_STARTS_OPEN;
    SetForm((m_ui8BallFlags & BALL_STARTS_OPEN) != 0);
    // The negative start time asks PlayCupAnimation for a random one.
    if (m_pCupAnims) PlayCupAnimation(CUP_REST, -1.0f);
}

void CKHkPushStackType2::OnDeactivate() {
    if (m_bRefused) return;
    CKHkPushStack::OnDeactivate();
    LetBallGo();
    m_pIncomingBall = nullptr;
    m_pBall = nullptr;
    // Set by hand and not through SetForm, because ShowForm would carry a hidden state over; here
    // the block's node is unfrozen whatever was showing.
    m_bCupShown = false;
    if (m_pCupNode) m_pCupNode->SetFrozen(true);
    if (m_pBlockNode) m_pBlockNode->SetFrozen(false);
    m_ui8BallFlags &= static_cast<uint8_t>(~BALL_OPEN);
    BindTopGround(m_pGroundNode);
    m_fClosedTimer = m_fClosedDuration;
}

void CKHkPushStackType2::BindSounds(void* a_pArgument) {
    CKHkPushStack::BindSounds(a_pArgument);
    // Attached to the stack's own node, not to a form's, so the sounds do not depend on which form
    // is showing.
    for (uint32_t i : {kSoundSwallow, kSoundOpening})
        if (CKSound* pSound = GetBallSound(i)) pSound->AttachTo(GetNode());
}

// ---------------------------------------------------------------- small operations

CVector3 CKHkPushStackType2::GetSpotPosition(CSGHotSpot* a_pSpot) const {
    // The block's own position stands in when there is no spot, so callers need not test for one.
    CVector3 position = GetWorldPosition();
    if (a_pSpot) a_pSpot->GetWorldPosition(&position);
    return position;
}

// Without a timer no time passes.
float CKHkPushStackType2::CupDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// Null for a missing dictionary, a missing list or an index past its end, so callers test the
// result.
CKSound* CKHkPushStackType2::GetBallSound(uint32_t a_ui32Index) const {
    return m_pBallSounds && m_pBallSounds->m_ppSounds && a_ui32Index < m_pBallSounds->m_ui32Count
               ? m_pBallSounds->m_ppSounds[a_ui32Index]
               : nullptr;
}

void CKHkPushStackType2::PlayBallSound(uint32_t a_ui32Index) {
    if (CKSound* pSound = GetBallSound(a_ui32Index)) pSound->Play(0.0f);
}

void CKHkPushStackType2::EmitDustIfRoom(CParticlesNodeFx* a_pNode, const CVector3& a_Point, bool a_bFull) {
    // When the effect has no emission point left the puff is dropped.
    if (a_pNode && a_pNode->GetEmissionPointCount() < CKParticlesNodeInterface::kMaxEmissionPoints)
        EmitDust(a_pNode, a_Point, a_bFull);
}

bool CKHkPushStackType2::IsCupPlaying(uint32_t a_ui32Index) const {
    const KitAnimation* pAnimation = m_pCupAnims ? m_pCupAnims->GetAnimation(a_ui32Index) : nullptr;
    // The animation must exist: otherwise a missing one would match a node that has none set, null
    // against null.
    return pAnimation && m_pCupNode && m_pCupNode->GetAnimation() == pAnimation;
}

void CKHkPushStackType2::PlayCupAnimation(uint32_t a_ui32Index, float a_fStartTime) {
    if (!m_pCupNode || !m_pCupAnims) return;
    const KitAnimation* pAnimation = m_pCupAnims->GetAnimation(a_ui32Index);
    const float fStart = a_fStartTime >= 0.0f ? a_fStartTime
                         : pAnimation         ? RandomStartTime(m_pCupAnims, a_ui32Index)
                                              : 0.0f;
    // A fade needs a node in player mode that has a blender; in any other case the animation is
    // set at once without one.
    if (m_pCupNode->GetMode() == CAnimatedNode::MODE_PLAYER && m_pCupNode->GetPlayer().m_pBlender)
        m_pCupNode->PlayAnimation(pAnimation, 1, kFadeTime, fStart);
    else
        m_pCupNode->SetAnimation(pAnimation, fStart);
}

void CKHkPushStackType2::TurnCupTo(float a_fTurn) {
    if (!m_pCupNode) return;
    // Turn 0 faces +z and a quarter turn, pi / 2, faces -x: the sine is 1, which gives (-1, 0, 0).
    const CVector3 world{-std::sin(a_fTurn), 0.0f, std::cos(a_fTurn)};
    CVector3 at = world, up = CVector3::YAxis;
    if (CSGBranch* pParent = m_pCupNode->m_pParent) {
        // The cup's matrix is relative to its parent, so the heading and the up axis are brought
        // into the parent's frame, which must be current first.
        pParent->UpdateWorldMatrix();
        const CMatrix* pFrame = pParent->GetWorldMatrix();
        pFrame->InverseRotateVectors(&at, &world, 1);
        pFrame->InverseRotateVectors(&up, &CVector3::YAxis, 1);
    }
    // The scale lives in the same axes that were just realigned, so it is applied again.
    if (m_pCupNode->AlignUpRight(&up, &at)) CupScaleAxes(m_pCupNode, m_fCupScale);
}

// Releases the ball but keeps m_pBall, which the caller clears. The node is hung back only if it
// was moved to the seat; the carried mark is taken off in either case.
void CKHkPushStackType2::LetBallGo() {
    if (!m_pBall) return;
    CNode* pBallNode = m_pBall->GetNode();
    if (pBallNode && m_pBall->HasFlag(CKHkHeroBall::FLAG_CARRIER_MOVES_NODE)) {
        // Its node hangs on the seat: back where it hung.
        if (m_pSeatSpot) m_pSeatSpot->Detach(pBallNode);
        // Keeps the world pose, so the ball does not jump when it changes parent.
        if (m_pBallContainer) m_pBallContainer->AddChildKeepWorld(pBallNode);
        m_pBall->SetFlag(CKHkHeroBall::FLAG_CARRIER_MOVES_NODE, false);
    }
    m_pBallContainer = nullptr;
    m_pBall->SetCarried(false);
}

// Follows m_bCupShown and not the open flag: SetForm changes the flag first, and until ShowForm
// has run this still gives the old form's node.
CAnimatedNode* CKHkPushStackType2::GetFormNode() const { return m_bCupShown ? m_pCupNode : m_pBlockNode; }
CNode* CKHkPushStackType2::GetBlockNode() { return GetFormNode(); }
