// The hero-ball spawner: its record, messages, life cycle and its frame (the ball it
// produces, presents and ejects, the strikes it takes, the prompt it shows).
#include "core/io/CKStreamRefs.h"
#include "puzzles/PuzzleLookups.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"

#include <cmath>

#include "collision/service/CCollisionQuery.h"
#include "collision/grounds/CCollisionObject.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CLocManager.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/balls/CKHeroBallSpawnerCpnt.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

// Runs a puzzle device as a state machine whose state is the animation its node is playing: idle,
// produce, present, accept, eject and back to idle. Load fills in the tuning and references or
// marks the spawner refused, and a refused one skips its activation and its frames. Update
// refreshes the ball list, reads the strikes on the catch volume, moves the presented ball, then
// steps the animation and asks the pool component for the next ball. m_pCurrentBall is the ball
// still at the spawner, while m_Balls also keeps those already sent off. FLAG_OPEN decides whether
// a strike counts.
K_REGISTER_CLASS(CKHkHeroBallSpawner);

namespace {

constexpr const char* kSpawnerRecord = "ball spawner";
// The mode byte a spawner's claim of a hero interaction carries.
constexpr uint8_t kSpawnerClaimMode = 0;

float SpawnerDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

CKHkHeroBallSpawner* AsSpawner(CKObject* a_pObject) { return static_cast<CKHkHeroBallSpawner*>(a_pObject); }

// Answers from the count UpdateBallList made in the last frame, so it does not look at the balls
// itself. The cast is unchecked: BindQuery must have put a spawner in the binding.
bool SpawnerBallTouched(CKObject* a_pObject, uint32_t) { return AsSpawner(a_pObject)->m_ui8TouchedCount != 0; }

// The animation's time wrapped into it (0 without one).
float SpawnerLocalTime(const CAnimatedNode* a_pNode) {
    const CKAnmKeyFrameController* pChannel = a_pNode ? a_pNode->GetKeyFrameController() : nullptr;
    if (!pChannel || !pChannel->m_pAnimation) return 0.0f;
    const float fDuration = pChannel->GetDuration();
    if (fDuration <= 0.0f) return 0.0f;
    // Takes away the whole loops already played: at time 7.5 in an animation of 3 seconds,
    // trunc(2.5) is 2, so 7.5 - 6 leaves 1.5. The early returns above keep the division away from
    // a zero duration.
    return pChannel->m_fTime - std::trunc(pChannel->m_fTime / fDuration) * fDuration;
}

}  // namespace

CKHkHeroBallSpawner::~CKHkHeroBallSpawner() {
    FreeHotSpots();
    m_Balls.Clear();
}

// Frees the array of pointers, not the hot spots they name. Both Release and the destructor come
// through here, so the pointer is nulled to keep the second call from freeing the same array
// again.
void CKHkHeroBallSpawner::FreeHotSpots() {
    MemFree(m_ppHotSpots);
    m_ppHotSpots = nullptr;
    m_ui8HotSpotCount = 0;
}

void CKHkHeroBallSpawner::Release() {
    CKHook::Release();
    FreeHotSpots();
}

// Forgets the balls and the prompt without calling anything on them, unlike StopIcon, which tells
// the prompt to stop.
void CKHkHeroBallSpawner::ReleaseRuntime() {
    m_Balls.Clear();
    m_ui8ListCount = 0;
    m_pCurrentBall = nullptr;
    m_pIcon = nullptr;
}

// ---------------------------------------------------------------- record

int CKHkHeroBallSpawner::Load(CKStream* a_pStream, int a_iKind) {
    // The base class overwrites its own fields while loading, so they are captured first. Every
    // refusal below puts them back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    // A kind other than 0 carries none of the fields read below, and a failed base read leaves
    // nothing to go on with.
    if (a_iKind != 0 || a_pStream->HasReadError()) return iHook;
    CSGHotSpot** ppSpots = nullptr;
    // The common way out for a bad record: frees the array read so far, restores the base fields
    // and marks the spawner refused. The spawner's own fields still hold their former values,
    // because they are written only after the last check.
    auto refuse = [&](const char* a_szWhat) {
        MemFree(ppSpots);
        kept.Restore(this);
        m_bRefused = true;
        return RefuseRecord(a_pStream, kSpawnerRecord, "%s", a_szWhat);
    };
    const uint8_t ui8Spots = a_pStream->ReadU8();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Spots, 4)) return refuse("cut short in its hot spots");
    // A new ball goes to one of them, and the first carries the presented ball.
    if (ui8Spots == 0) return refuse("no hot spot to present a ball on");
    // Held locally until the record is accepted; ownership passes to m_ppHotSpots at the end, and
    // refuse frees it before that.
    ppSpots = static_cast<CSGHotSpot**>(MemCalloc(ui8Spots, sizeof(CSGHotSpot*)));
    if (!ppSpots) return refuse("no memory for its hot spots");
    bool bEmptySpot = false;
    for (uint32_t i = 0; i < ui8Spots; ++i) {
        StreamReadRef(a_pStream, &ppSpots[i]);
        // Only noted here, because an empty entry counts as an error only when the stream can
        // resolve references.
        bEmptySpot = bEmptySpot || !ppSpots[i];
    }
    CCollisionObject* pBlocker = nullptr;
    CKHeroBallSpawnerCpnt* pCpnt = nullptr;
    CAnimationDictionary* pAnims = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    CKBoundingVolume* pCatch = nullptr;
    CKSekensLauncherCpnt* pLauncher = nullptr;
    StreamReadRef(a_pStream, &pBlocker);
    StreamReadRef(a_pStream, &pCpnt);
    StreamReadRef(a_pStream, &pAnims);
    StreamReadRef(a_pStream, &pSounds);
    StreamReadRef(a_pStream, &pCatch);
    StreamReadRef(a_pStream, &pLauncher);
    // Everything is read into locals in the order of the record. Changing the order of these reads
    // would shift each value after it.
    CKEventList aLists[3];
    for (CKEventList& list : aLists) list.Load(a_pStream, a_iKind);
    float afNumbers[9];
    for (float& f : afNumbers) f = a_pStream->ReadF32();
    const uint8_t ui8Price = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return refuse("cut short, a reference to something of another kind, or an event list longer than the record");
    for (float f : afNumbers)
        if (!std::isfinite(f)) return refuse("a tuning value that is not a finite number");
    if (afNumbers[2] < 0.0f) return refuse("a negative fuse for its balls");
    // With a resolver, missing references are real errors. The frame code relies on this check: it
    // uses the pool, the node and the catch volume without testing them again.
    if (a_pStream->GetReferenceResolver()) {
        if (bEmptySpot) return refuse("a hot-spot entry that names nothing");
        if (!pCpnt || !pAnims || !pCatch) return refuse("no pool, no animations or no catch volume");
        if (!m_pNode || !m_pNode->IsKindOf(CAnimatedNode::kClassId)) return refuse("no animated scene node");
    }

    // From here nothing can fail, so the old array can go and the new values are taken over
    // together.
    FreeHotSpots();
    m_ui8HotSpotCount = ui8Spots;
    m_ppHotSpots = ppSpots;
    m_pBlocker = pBlocker;
    m_pSpawnerCpnt = pCpnt;
    m_pAnimSet = pAnims;
    m_pSounds = pSounds;
    m_pCatchVolume = pCatch;
    m_pSequenceLauncher = pLauncher;
    m_OnBallTouched = aLists[0];
    m_OnBallsIdle = aLists[1];
    m_OnEject = aLists[2];
    m_fCloseInterval = afNumbers[0];
    m_fCloseChance = afNumbers[1];
    m_fBallFuse = afNumbers[2];
    m_fBallSpawnRadius = afNumbers[3];
    m_fBallFuseEndRadius = afNumbers[4];
    m_fBallFullRadius = afNumbers[5];
    m_fIdleDelay = afNumbers[6];
    m_fShowTime = afNumbers[7];
    m_fEmitHeight = afNumbers[8];
    m_ui8Price = ui8Price;
    // A stream without references names no pool or node: such a spawner never runs.
    m_bRefused = !m_pSpawnerCpnt || !GetAnimatedNode();
    return 1;
}

// ---------------------------------------------------------------- messages and queries

int CKHkHeroBallSpawner::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // 0 means answered, 1 not a message of this class, 2 a message it knows but cannot answer, for
    // want of a record or of something it needs. The result is then combined with that of the base
    // class.
    int iOwn = 1;
    switch (a_ui16Message) {
        case MSG_AIM_POSITION:
            // The strike point: the node's place (the emission offset no record sets is 0).
            if (CKHeroAimRecord* pAim = MessageRecord<CKHeroAimRecord>(a_pParam)) {
                pAim->m_Point = GetWorldPosition();
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        case MSG_IS_ON:
            if (a_pParam) {
                *static_cast<uint8_t*>(a_pParam) = IsOn() ? 1 : 0;
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        case CKHkHeroBall::MSG_AIM_POINT_COUNT:
            if (CKAimPointCountRecord* pCount = HeroBallAimCountRequest(a_pParam)) {
                pCount->m_ui8Count = 1;
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        case CKHkHeroBall::MSG_AIM_POINT: {
            CKAimPointRecord* pRecord = HeroBallAimRequest(a_pParam);
            // A single aim point is offered, so index 0 is the one valid index.
            if (!pRecord || pRecord->m_ui32Index != 0 || !m_pCatchVolume) {
                iOwn = 2;
                break;
            }
            // The volume's surface on the ball's side.
            const CVector3 centre = GetCatchPosition();
            CVector3 ball;
            static_cast<CKHkHeroBall*>(pRecord->m_pBall)->GetPosition(&ball);
            CVector3 toward;
            Vector3Subtract(&toward, &ball, &centre);
            Vector3Normalize(&toward);
            // Goes from the centre towards the ball by the bounding radius: with the centre at the
            // origin, the ball at (0, 0, 4) and a radius of 1.5, the point is (0, 0, 1.5).
            Vector3AddScaled(&pRecord->m_Point, &centre, &toward, m_pCatchVolume->m_fBoundingRadius);
            iOwn = 0;
            break;
        }
        case MSG_SWITCH_ON:
            SetFlag(FLAG_ON, true);
            iOwn = 0;
            break;
        case MSG_SWITCH_OFF: {
            SetFlag(FLAG_ON, false);
            // A running produce animation is left alone: when it ends, Update finds the spawner
            // off and goes to eject instead of present.
            if (IsPlaying(ANIM_PRESENT)) SetAnimation(ANIM_EJECT, 0.0f);
            // Dropping the pointer at once keeps the next frame from carrying or ejecting a broken
            // ball.
            if (m_pCurrentBall) {
                m_pCurrentBall->Break(m_pCurrentBall->m_vDirection, false);
                m_pCurrentBall = nullptr;
            }
            // The entries go with the next update's walk.
            for (CPtrList::Iterator it = m_Balls.Begin(); it.m_pCurrent; it.Advance()) {
                auto* pBall = static_cast<CKHkHeroBall*>(it.m_pCurrent->m_Value);
                if (pBall->IsInPlay()) pBall->Break(pBall->m_vDirection, false);
            }
            m_ui8ListCount = 0;
            // Cleared so that the next UpdateBallList starts from an untouched state and does not
            // compare with balls broken here.
            m_ui8TouchedCount = 0;
            iOwn = 0;
            break;
        }
        case MSG_CAMERA_QUERY:
            if (a_pParam && m_pSpawnerCpnt) {
                *static_cast<uint32_t*>(a_pParam) = m_pSpawnerCpnt->GetCameraTarget();
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        default: break;
    }
    return CombineMessageResults(CKHook::HandleMessage(a_ui16Message, a_pParam), iOwn);
}

int CKHkHeroBallSpawner::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Other queries, and any call with a non-zero flag, belong to the base class.
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != QUERY_BALL_TOUCHED)
        return CKHook::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &SpawnerBallTouched);
    a_pBinding->m_pObject = this;
    return 0;
}

// Goes by the spawner's flags, unlike the switch messages, which set FLAG_ON directly. Asking for
// on gives on only with FLAG_SWITCHABLE, and asking for off leaves it on with FLAG_STAYS_ON.
void CKHkHeroBallSpawner::SetOn(bool a_bOn) { SetFlag(FLAG_ON, a_bOn ? HasFlag(FLAG_SWITCHABLE) : HasFlag(FLAG_STAYS_ON)); }

// Claims the interaction for one player and puts the price into the text variable the prompt can
// show. UpdateIcon calls this each frame for a hero in reach, so the variable is written only when
// its value differs.
void CKHkHeroBallSpawner::OfferTo(uint8_t a_ui8Player) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (!pGame) return;
    pGame->ClaimHeroInteraction(this, const_cast<uint8_t*>(&kSpawnerClaimMode), a_ui8Player);
    const int iVariable = pGame->GetPriceTextVariable();
    CLocManager* pLoc = CLocManager::GetInstance();
    if (iVariable >= 0 && pLoc && pLoc->GetTextVariable(iVariable) != m_ui8Price) pLoc->SetTextVariableAt(iVariable, m_ui8Price);
}

// ---------------------------------------------------------------- life cycle

void CKHkHeroBallSpawner::Restart(int) { SetFlag(FLAG_ON, true); }

void CKHkHeroBallSpawner::ResetToInitial() {
    m_Balls.Clear();
    m_ui8ListCount = 0;
    // Whatever prompt the effect service handed out, it takes back itself.
    m_pIcon = nullptr;
    ActivateCatchVolume(false);
}

// Starts again with the pool released and no ball. Unlike OnActivate it leaves the catch volume
// active and FLAG_OPEN set, but CheckStrikes still ignores strikes until there is a current ball.
void CKHkHeroBallSpawner::PlaceFromState() {
    m_ui8ListCount = 0;
    if ((m_ui32Flags & kInactiveBit) || m_bRefused) return;
    m_pSpawnerCpnt->ReleaseAll();
    m_fCloseTimer = 0.0f;
    m_pCurrentBall = nullptr;
    m_Balls.Clear();
    m_pNode->SetFrozen(false);
    SetIdleAtRandomTime();
    SetFlag(FLAG_OPEN, true);
    ActivateCatchVolume(true);
}

// Starts closed: the catch volume wakes in SpawnNewBall, and FLAG_OPEN is set when the produced
// ball is shown. The volume is attached to the node here and detached in OnDeactivate, so the two
// must stay paired.
void CKHkHeroBallSpawner::OnActivate() {
    if (m_bRefused) return;
    CKHook::OnActivate();
    m_fCloseTimer = 0.0f;
    m_pSpawnerCpnt->ReleaseAll();
    m_pCurrentBall = nullptr;
    m_Balls.Clear();
    m_ui8ListCount = 0;
    m_pNode->SetFrozen(false);
    srv_collision::AttachVolume(m_pCatchVolume, m_pNode);
    SetIdleAtRandomTime();
    ActivateCatchVolume(false);
    SetFlag(FLAG_OPEN, false);
    if (m_pBlocker) m_pBlocker->SetEnabled(1);
    // A negative timer means no touch is being followed, which lets the next touch signal
    // m_OnBallTouched.
    m_fIdleTimer = -1.0f;
    // The hot spots ride on its bones, which are posed even while it is not seen.
    m_pNode->m_ui32Flags |= CAnimatedNode::kFlagAlwaysAnimate;
}

void CKHkHeroBallSpawner::OnDeactivate() {
    if (m_bRefused) return;
    CKHook::OnDeactivate();
    ActivateCatchVolume(false);
    srv_collision::AttachVolume(m_pCatchVolume, nullptr);
    if (m_pBlocker) m_pBlocker->SetEnabled(0);
    StopIcon();
}

void CKHkHeroBallSpawner::BindSounds(void*) {
    for (uint32_t i = 0; i < kSoundCount; ++i)
        if (CKSound* pSound = GetSound(i)) pSound->AttachTo(m_pNode);
}

// ---------------------------------------------------------------- the frame

void CKHkHeroBallSpawner::Update(CKTimer* a_pFrame) {
    if (m_bRefused) return;
    const float fDelta = SpawnerDelta(a_pFrame);
    CAnimatedNode* pNode = GetAnimatedNode();
    // The list and the strikes come first, so a ball that left play is off the list and an accept
    // animation started by a strike is already the state the steps below see.
    UpdateBallList(fDelta);
    CheckStrikes();

    // The ball went out of play while still at the spawner, so there is nothing left to present.
    // Without a current ball the idle state can order a new one.
    if (m_pCurrentBall && !m_pCurrentBall->IsInPlay()) {
        m_pCurrentBall = nullptr;
        if (IsPlaying(ANIM_PRESENT)) SetAnimation(ANIM_EJECT, 0.0f);
    } else if (m_pCurrentBall) {
        CMatrix spot;
        spot.SetIdentity();
        m_ppHotSpots[0]->GetWorldMatrix(&spot);
        CVector3 ball;
        // While carried, the ball is placed on the first hot spot each frame. If that takes it far
        // enough from the catch volume's centre, it is let go there without waiting for the eject
        // animation to end.
        if (m_pCurrentBall->IsCarried()) {
            m_pCurrentBall->SetCarriedMatrix(&spot);
            m_pCurrentBall->GetPosition(&ball);
            if (DistanceSquared(ball, GetCatchPosition()) >= kReleaseDistanceSq) EjectCurrentBall();
        }
        // Tested afresh rather than as an else, because EjectCurrentBall may just have released
        // the ball.
        if (!m_pCurrentBall->IsCarried()) {
            m_pCurrentBall->GetPosition(&ball);
            // The spawner gives the ball up once it is clear of the hot spot by its radius plus
            // the margin. It stays in m_Balls, so its touches are still counted.
            const float fReach = m_pCurrentBall->GetRadius() + kLeaveMargin;
            if (DistanceSquared(ball, spot.m_Pos) >= fReach * fReach) {
                m_pCurrentBall->SetFlag(CKHkHeroBall::FLAG_PLAYABLE, true);
                m_pCurrentBall = nullptr;
            }
        }
    }

    UpdateIcon();

    // One branch runs per frame. Those that meet the end of an animation start the next at time 0
    // and do not advance it; the others advance the current one by the frame's delta.
    if (IsPlaying(ANIM_ACCEPT) && pNode->IsAnimationEnding(fDelta)) {
        SetAnimation(ANIM_EJECT, 0.0f);
        if (m_pCurrentBall) {
            CVector3 ball;
            m_pCurrentBall->GetPosition(&ball);
            m_pSpawnerCpnt->ShowMarkerAt(ball);
        }
        PlaySound(SOUND_EJECT);
    } else if (IsPlaying(ANIM_EJECT) && pNode->IsAnimationEnding(fDelta)) {
        // Strikes end with the eject animation. A ball still carried is pushed out now; one
        // already let go is left to the distance test above.
        ActivateCatchVolume(false);
        m_OnEject.Signal(this);
        SetAnimation(ANIM_IDLE, 0.0f);
        if (m_pCurrentBall && m_pCurrentBall->IsCarried()) EjectCurrentBall();
    } else if (IsPlaying(ANIM_PRODUCE) && SpawnerLocalTime(pNode) < m_fShowTime &&
               SpawnerLocalTime(pNode) + fDelta >= m_fShowTime && !pNode->IsAnimationEnding(fDelta)) {
        // Reached in the one frame that crosses the show time: with m_fShowTime 1.0, a local time
        // of 0.98 and a delta of 0.03, 1.01 passes it. If the animation ends first, the next
        // branch shows the ball instead.
        if (m_pCurrentBall) m_pCurrentBall->SetHidden(false);
        SetFlag(FLAG_OPEN, true);
        pNode->AdvanceAnimationTime(fDelta);
    } else if (IsPlaying(ANIM_PRODUCE) && pNode->IsAnimationEnding(fDelta)) {
        if (IsOn()) {
            if (m_pCurrentBall) m_pCurrentBall->SetHidden(false);
            SetFlag(FLAG_OPEN, true);
            SetAnimation(ANIM_PRESENT, 0.0f);
        } else {
            SetAnimation(ANIM_EJECT, 0.0f);
        }
    } else {
        pNode->AdvanceAnimationTime(fDelta);
    }

    // A new ball is ordered only from idle, so the eject animation has to finish first, even if
    // the last ball is long gone.
    if (IsOn() && !m_pCurrentBall && IsPlaying(ANIM_IDLE)) {
        if (!m_pSpawnerCpnt->HasFreeBall()) {
            // Room is made only while the heroes are at hand to see a new ball come.
            CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
            CKHkY6Hero* pFirst = pHeroes && pHeroes->GetHeroCount() > 0 ? pHeroes->GetHero(0) : nullptr;
            const CVector3 at = GetWorldPosition();
            if (pFirst && DistanceSquared(*pFirst->GetPosition(), at) < kMakeRoomDistanceSq)
                m_pSpawnerCpnt->BreakFarthest(at);
        }
        // Asked again because BreakFarthest may have freed a ball. If not, the spawner stays idle
        // and tries again next frame.
        if (m_pSpawnerCpnt->HasFreeBall()) SpawnNewBall();
    }

    if (IsPlaying(ANIM_PRESENT)) {
        CVector3 point = GetWorldPosition();
        point.y += m_fEmitHeight;
        // Handed to the component again in each frame of the present animation.
        m_pSpawnerCpnt->AddEmissionPoint(point);
        if (!m_pCurrentBall) SetAnimation(ANIM_EJECT, 0.0f);
    }

    // Now and then the spawner closes by itself and ejects the ball unstruck; a chance of 0 turns
    // this off. With a chance of 0.25, a roll of 0.2 closes it and one of 0.6 waits for another
    // interval. The timer runs only while open with a ball and keeps its value between balls.
    if (m_pCurrentBall && m_fCloseChance != 0.0f && HasFlag(FLAG_OPEN)) {
        if (m_fCloseTimer >= m_fCloseInterval) {
            if (BallRandom() <= m_fCloseChance) {
                SetAnimation(ANIM_EJECT, 0.0f);
                PlaySound(SOUND_EJECT);
                SetFlag(FLAG_OPEN, false);
            }
            m_fCloseTimer = 0.0f;
        } else {
            m_fCloseTimer += fDelta;
        }
    }
    m_pSpawnerCpnt->m_bReleasedThisFrame = 0;
}

// Drops balls out of play, recounts the touched ones and drives the two touch events. A short gap
// between touches does not signal again: with an idle delay of 2 seconds, a touch 1 second after
// the last finds the timer at 1, not negative, and merely sets it back to 0.
void CKHkHeroBallSpawner::UpdateBallList(float a_fDelta) {
    const uint8_t ui8WasTouched = m_ui8TouchedCount;
    m_ui8TouchedCount = 0;
    for (CPtrList::Iterator it = m_Balls.Begin(); it.m_pCurrent;) {
        auto* pBall = static_cast<CKHkHeroBall*>(it.m_pCurrent->m_Value);
        if (!pBall->IsInPlay()) {
            m_Balls.EraseAt(it);
            // No Advance here: the loop counts on EraseAt to leave the iterator at the following
            // entry.
            continue;
        }
        if (pBall->IsTouched()) ++m_ui8TouchedCount;
        it.Advance();
    }
    m_ui8ListCount = static_cast<uint8_t>(m_Balls.Count());
    if (m_ui8TouchedCount) {
        if (!ui8WasTouched && m_fIdleTimer < 0.0f) m_OnBallTouched.Signal(this);
        m_fIdleTimer = 0.0f;
    } else if (m_fIdleTimer >= 0.0f) {
        m_fIdleTimer += a_fDelta;
        if (m_fIdleTimer >= m_fIdleDelay) {
            // Disarmed before the signal, so the idle event comes once and the next touch counts
            // as a new one.
            m_fIdleTimer = -1.0f;
            m_OnBallsIdle.Signal(this);
        }
    }
}

// Walks the collision reports of the catch volume for a kicking volume and, once the price is
// paid, starts the accept animation. It needs an open spawner with a current ball.
void CKHkHeroBallSpawner::CheckStrikes() {
    for (auto* pReport = static_cast<CCollisionQuery*>(m_pCatchVolume->m_pReportList); pReport;
         pReport = pReport->GetNext()) {
        CKBoundingVolume* pFirst = pReport->GetVolume();
        // A report may name the catch volume on either side, so the other one is picked out.
        CKBoundingVolume* pOther = pFirst == m_pCatchVolume ? pReport->GetOtherVolume() : pFirst;
        if (!pOther || !(pOther->m_ui16HitFlags & CKHkHeroBall::kVolumeKicked) || !HasFlag(FLAG_OPEN) || !m_pCurrentBall)
            continue;
        CKObject* pStriker = pOther->m_pOwner;
        // A price of 0 skips the payment and needs no game manager.
        if (m_ui8Price != 0) {
            CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
            const CVector3 position = GetWorldPosition();
            if (!pGame || !pGame->SpendCoins(m_ui8Price, &position)) {
                CKSound* pRefused = GetSound(SOUND_REFUSE);
                // A strike that cannot be paid may be reported in many frames, so the sound is not
                // restarted while it plays.
                if (pRefused && !pRefused->IsPlaying()) pRefused->Play(0.0f);
                LaunchLine(pStriker, kRefusedLineOffset);
                continue;
            }
        }
        // Read before the animation changes, since IsPlaying would no longer find the present
        // animation afterwards.
        const float fFade = IsPlaying(ANIM_PRESENT) ? kAcceptFadeFromPresent : kAcceptFade;
        // Closing here also makes the loop pass over the remaining reports of this frame, so one
        // ball is not paid for twice.
        SetFlag(FLAG_OPEN, false);
        CAnimatedNode* pNode = GetAnimatedNode();
        // A fade needs a player with a blender; without one the accept animation starts at once.
        if (pNode->GetMode() == CAnimatedNode::MODE_PLAYER && pNode->GetPlayer().m_pBlender)
            pNode->PlayAnimation(GetAnimation(ANIM_ACCEPT), 1, fFade, 0.0f);
        else
            SetAnimation(ANIM_ACCEPT, 0.0f);
        // The spawner can already be open while the ball is being produced, for instance after
        // PlaceFromState, so a strike may come before the ball is shown.
        m_pCurrentBall->SetHidden(false);
        PlaySound(SOUND_ACCEPT);
        LaunchLine(pStriker, 0);
    }
}

// Shows one prompt while a ball is presented and keeps it with the same player as long as that
// hero stays near and facing. Otherwise it goes to the last hero found, so with heroes 0 and 1
// both in reach and no prompt yet, it starts with 1.
void CKHkHeroBallSpawner::UpdateIcon() {
    if (!m_pCurrentBall || !IsPlaying(ANIM_PRESENT)) {
        StopIcon();
        return;
    }
    const CVector3 spawner = GetWorldPosition();
    int32_t i32Found = -1;
    bool bPlayerStays = false;
    if (CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup()) {
        for (int32_t i = 0; i < pHeroes->GetHeroCount(); ++i) {
            CKHkY6Hero* pHero = pHeroes->GetHero(i);
            if (!pHero || !pHero->WasDrawnLastFrame()) continue;
            CVector3 away;
            Vector3Subtract(&away, pHero->GetPosition(), &spawner);
            // The vector runs from the spawner to the hero, so a negative dot product means the
            // hero faces the spawner: at (0, 0, 3) with heading (0, 0, -1) it is -3 and he
            // qualifies, with (0, 0, 1) it is 3 and he does not.
            if (!(Vector3LengthSquared(&away) < kOfferDistanceSq) || !(Vector3Dot(&away, pHero->GetHeadingVector()) < 0.0f))
                continue;
            OfferTo(static_cast<uint8_t>(i));
            i32Found = i;
            if (m_pIcon && m_pIcon->m_i32PlayerOverride == i) {
                bPlayerStays = true;
                break;
            }
        }
    }
    // The prompt's player has left, so it is unassigned here and given to the hero found below, or
    // stopped if there is none.
    if (m_pIcon && !bPlayerStays) m_pIcon->m_i32PlayerOverride = -1;
    if (i32Found < 0) {
        StopIcon();
        return;
    }
    if (!m_pIcon) {
        m_pIcon = m_pSpawnerCpnt->TakeIcon(this);
        // No prompt was to be had; m_pIcon stays null, so the next frame asks again.
        if (!m_pIcon) return;
        m_pNode->UpdateWorldMatrix();
        m_pIcon->SetTransform(m_pNode->GetWorldMatrix());
        m_pIcon->m_i32PlayerOverride = i32Found;
    } else if (m_pIcon->m_i32PlayerOverride == -1) {
        m_pIcon->m_i32PlayerOverride = i32Found;
    }
}

void CKHkHeroBallSpawner::StopIcon() {
    if (m_pIcon) m_pIcon->Stop(this);
    m_pIcon = nullptr;
}

void CKHkHeroBallSpawner::SpawnNewBall() {
    // Scales a 15-bit random number to the spots: 20000 with 3 spots gives 60000 >> 15, which is
    // 1. A larger number could go past the last spot, hence the fall back to the first below.
    const uint32_t ui32Spot = (static_cast<uint32_t>(RandInt()) * m_ui8HotSpotCount) >> 15;
    CSGHotSpot* pSpot = m_ppHotSpots[ui32Spot < m_ui8HotSpotCount ? ui32Spot : 0];
    CVector3 position = GetWorldPosition();
    pSpot->GetWorldPosition(&position);
    CKHkHeroBall* pBall = m_pSpawnerCpnt->SpawnBall(position, m_fBallFuse, m_fBallSpawnRadius, m_fBallFuseEndRadius,
                                                     m_fBallFullRadius, HasFlag(FLAG_FUSE_BY_HERO));
    // Nothing has changed yet, so the spawner is still idle and tries again next frame.
    if (!pBall) return;
    // A ball broken to make room may come straight back: it is listed once.
    if (!IsListed(pBall) && m_Balls.PushFront(pBall).m_pCurrent) ++m_ui8ListCount;
    m_pCurrentBall = pBall;
    // Hidden until Update reaches the show time, the produce animation ends or a strike is
    // accepted.
    pBall->SetHidden(true);
    ActivateCatchVolume(true);
    SetAnimation(ANIM_PRODUCE, 0.0f);
    PlaySound(SOUND_PRODUCE);
}

// Needs a current ball. Sends it along the node's m_At axis but leaves m_pCurrentBall set, so
// Update keeps following it until it is clear of the hot spot.
void CKHkHeroBallSpawner::EjectCurrentBall() {
    m_pCurrentBall->SetCarried(false);
    m_pCurrentBall->SetFlag(CKHkHeroBall::FLAG_PLAYABLE, true);
    m_pNode->UpdateWorldMatrix();
    const CVector3 at = m_pNode->GetWorldMatrix()->m_At;
    m_pCurrentBall->SetDirection(at.x, at.y, at.z);
    m_pCurrentBall->SetSpeed(kEjectSpeed);
}

// ---------------------------------------------------------------- small operations

CAnimatedNode* CKHkHeroBallSpawner::GetAnimatedNode() const {
    return m_pNode && m_pNode->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(m_pNode) : nullptr;
}

const KitAnimation* CKHkHeroBallSpawner::GetAnimation(uint32_t a_ui32Index) const {
    return m_pAnimSet ? m_pAnimSet->GetAnimation(a_ui32Index) : nullptr;
}

// Compares animation pointers, which is how the state is told. An animation missing from the set
// is never playing; without that test it would match a node that has no animation.
bool CKHkHeroBallSpawner::IsPlaying(uint32_t a_ui32Index) const {
    const KitAnimation* pAnimation = GetAnimation(a_ui32Index);
    const CAnimatedNode* pNode = GetAnimatedNode();
    return pAnimation && pNode && pNode->GetAnimation() == pAnimation;
}

bool CKHkHeroBallSpawner::IsListed(const CKHkHeroBall* a_pBall) const {
    for (CPtrList::Iterator it = m_Balls.Begin(); it.m_pCurrent; it.Advance())
        if (it.m_pCurrent->m_Value == a_pBall) return true;
    return false;
}

CVector3 CKHkHeroBallSpawner::GetWorldPosition() const {
    if (!m_pNode) return CVector3{0.0f, 0.0f, 0.0f};
    m_pNode->UpdateWorldMatrix();
    return m_pNode->GetWorldMatrix()->m_Pos;
}

CVector3 CKHkHeroBallSpawner::GetCatchPosition() const {
    if (!m_pCatchVolume) return GetWorldPosition();
    m_pCatchVolume->UpdateWorldMatrix();
    return *m_pCatchVolume->GetCentre();
}

CKSound* CKHkHeroBallSpawner::GetSound(uint32_t a_ui32Index) const { return PuzzleListSound(m_pSounds, a_ui32Index); }

void CKHkHeroBallSpawner::PlaySound(uint32_t a_ui32Index) {
    if (CKSound* pSound = GetSound(a_ui32Index)) pSound->Play(0.0f);
}

void CKHkHeroBallSpawner::SetAnimation(uint32_t a_ui32Index, float a_fStartTime) {
    if (CAnimatedNode* pNode = GetAnimatedNode()) pNode->SetAnimation(GetAnimation(a_ui32Index), a_fStartTime);
}

// Starts the idle animation at a random point, so spawners begun together need not move in step: a
// roll of 0.25 in 4 seconds starts it at 1.
void CKHkHeroBallSpawner::SetIdleAtRandomTime() {
    const KitAnimation* pIdle = GetAnimation(ANIM_IDLE);
    SetAnimation(ANIM_IDLE, pIdle ? BallRandom() * pIdle->m_fDuration : 0.0f);
}

void CKHkHeroBallSpawner::ActivateCatchVolume(bool a_bOn) {
    if (!m_pCatchVolume) return;
    if (a_bOn)
        srv_collision::ActivateVolume(m_pCatchVolume);
    else
        srv_collision::DeactivateVolume(m_pCatchVolume);
}

// Picks a line by the parity of the hero's index: hero 3 launches 3 % 2 = 1 plus the offset.
// Strikers that are not heroes, or that have no owner, launch nothing.
void CKHkHeroBallSpawner::LaunchLine(CKObject* a_pStriker, int32_t a_i32Offset) {
    if (!m_pSequenceLauncher || !a_pStriker || !a_pStriker->IsKindOf(CKHkY6HeroBase::kClassId)) return;
    m_pSequenceLauncher->Launch(static_cast<CKHkY6HeroBase*>(a_pStriker)->GetHeroIndex() % 2 + a_i32Offset);
}
