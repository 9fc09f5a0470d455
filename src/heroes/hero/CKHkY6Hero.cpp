// The concrete hero: its own record, messages, powers, holds and the frame around the
// base update.
#include "heroes/hero/CKHkY6Hero.h"

#include <algorithm>
#include <iterator>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "gameplay/GameplayClassIds.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/HeroHolderClasses.h"

// Stages the hero's own level record before it is copied in, writes it back in the same order, and
// passes object phases on to the effect data it refers to. Most entry points call the base class
// first and then add the hero's part. Placement and switching off both go through
// ResetCombatState, which clears the powers, targets, combo and flags that the frame then builds
// up. Each frame prepares the speed class, prompt inputs and power level, runs the base update,
// and only then picks the camera set and drops the one-frame flags. Holding is decided separately:
// the holder's class gives a rank, and the requested mode sets the remaining conditions.
K_REGISTER_CLASS(CKHkY6Hero);

namespace {

// The game manager's speed class that the special mode opens.
constexpr uint8_t kSpecialSpeedClass = 3;
constexpr uint32_t kLevelPotionClassId = class_ids::CKGrpY6LevelPotion.Id();

CKGameManagerInterface* HeroGame() { return CKYellowPages::GetGameManager(); }

// Three separate statements fix the reading order as x, y, z, the order in which Save writes a
// leap.
CVector3 ReadLeap(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

// A holder's rank: a hero already held goes only to a holder ranked at least as high.
int HolderPriority(const CKObject* a_pHolder) {
    using namespace hero_holders;
    // Tests run from the highest rank down, so an object matching several classes gets the highest
    // rank. Null and unlisted classes both rank 0.
    if (!a_pHolder) return 0;
    if (a_pHolder->IsKindOf(kGameManager)) return 8;
    if (a_pHolder->IsKindOf(kOrientableMirror) || a_pHolder->IsKindOf(kBar)) return 5;
    if (a_pHolder->IsKindOf(kPressionStone) || a_pHolder->IsKindOf(kPressionStoneGroup)) return 4;
    for (uint32_t ui32Id : {kPushStack, kPushStackType1, kPushStackType2, kPushObstacle, kTelepherTowed})
        if (a_pHolder->IsKindOf(ui32Id)) return 3;
    if (a_pHolder->IsKindOf(kHeroBall) || a_pHolder->IsKindOf(kLevelPotionClassId)) return 2;
    if (a_pHolder->IsKindOf(kLinkedBeacon)) return 1;
    return 0;
}

}  // namespace

CKHkY6Hero::CKHkY6Hero() = default;

CKHkY6Hero::~CKHkY6Hero() {
    // The history is raw memory taken with MemAlloc in InitSpecific, so it goes back through
    // MemFree and not through delete.
    if (m_pHitHistory) MemFree(m_pHitHistory);
    m_pHitHistory = nullptr;
    m_ui32HitCount = 0;
}

// ---------------------------------------------------------------- level record

int CKHkY6Hero::Load(CKStream* a_pStream, int a_iKind) {
    // The hero's own block, after the base's record.
    struct HeroBlock final : SpecificRecord {
        // Read fills only this block's members and Commit alone writes to the hero, so a Read that
        // returns an error has changed none of the hero's fields.
        explicit HeroBlock(CKHkY6Hero& a_Hero) : m_Hero(a_Hero) {}
        // Returns null on success, else the reason for the refusal. The order of the reads is the
        // file layout and has to stay in step with Save.
        const char* Read(CKStream* a_pStream) override {
            // A record takes 4 + 4 + 4 + 2 = 14 bytes in the stream, but alignment usually pads
            // the struct to 16, so the fields are read one by one. The 25 records make 350 bytes.
            for (CKHeroAttackRecord& r : m_aAttacks) {
                r.m_fForce = a_pStream->ReadF32();
                r.m_ui32ValueA = a_pStream->ReadU32();
                r.m_ui32ValueB = a_pStream->ReadU32();
                r.m_ui16Points = a_pStream->ReadU16();
            }
            for (CVector3& v : m_aLeaps) v = ReadLeap(a_pStream);
            // These three arrays share one numbering: floats are entries 1 to 31, words 32 to 40
            // and bytes 41 to 46. TuningFloat, TuningWord and TuningByte subtract 1, 32 and 41 to
            // index them.
            a_pStream->ReadF32s(m_afTuning, kTuningFloatCount);
            a_pStream->ReadU16s(m_aui16Tuning, kTuningWordCount);
            a_pStream->ReadBytes(m_aui8Tuning, kTuningByteCount);
            m_ui8Identity = a_pStream->ReadU8();
            StreamReadObjectRefs(a_pStream, m_apShadowNodes, kShadowPointCount);
            for (CKObject*& p : m_apSingles) StreamReadObjectRef(a_pStream, &p);
            StreamReadObjectRefs(a_pStream, m_apAttackFx, kAttackFxCount);
            for (CKObject*& p : m_apLast) StreamReadObjectRef(a_pStream, &p);
            // Tested before the identity, since a value from a failed read says nothing about the
            // record.
            if (a_pStream->HasReadError()) return "short read";
            return m_ui8Identity > 3 ? "a hero identity other than 0 to 3" : nullptr;
        }
        void Commit() override {
            CKHkY6Hero& h = m_Hero;
            std::copy(std::begin(m_aAttacks), std::end(m_aAttacks), h.m_aAttackRecords);
            // The leaps have no names in the stream, only positions, so these indices must match
            // the order of the address list in Save.
            h.m_AirAttackLeap = m_aLeaps[0];
            h.m_AirKickLeap = m_aLeaps[1];
            h.m_SpinLeap = m_aLeaps[2];
            h.m_PowerSpinLeap = m_aLeaps[3];
            std::copy(std::begin(m_afTuning), std::end(m_afTuning), h.m_afTuning);
            std::copy(std::begin(m_aui16Tuning), std::end(m_aui16Tuning), h.m_aui16Tuning);
            std::copy(std::begin(m_aui8Tuning), std::end(m_aui8Tuning), h.m_aui8Tuning);
            // The byte widens to a signed 32-bit value. Save narrows it again without loss because
            // Read lets only 0 to 3 through.
            h.m_i32Identity = m_ui8Identity;
            std::copy(std::begin(m_apShadowNodes), std::end(m_apShadowNodes), h.m_apShadowNodes);
            h.m_pCursorFxData = m_apSingles[0];
            h.m_pBumpFxData = m_apSingles[1];
            h.m_pChargeFxData = m_apSingles[2];
            h.m_pBurstFxData = m_apSingles[3];
            std::copy(std::begin(m_apAttackFx), std::end(m_apAttackFx), h.m_apAttackFxData);
            h.m_pSlamFxData = m_apLast[0];
            h.m_pSmashFxData = m_apLast[1];
            h.m_pInputIconFxData = m_apLast[2];
        }

        CKHkY6Hero& m_Hero;
        CKHeroAttackRecord m_aAttacks[kAttackRecordCount];
        CVector3 m_aLeaps[4];
        float m_afTuning[kTuningFloatCount];
        uint16_t m_aui16Tuning[kTuningWordCount];
        uint8_t m_aui8Tuning[kTuningByteCount];
        uint8_t m_ui8Identity = 0;
        CKObject* m_apShadowNodes[kShadowPointCount] = {};
        CKObject* m_apSingles[4] = {};  // cursor, bump, charge and burst effect data
        CKObject* m_apAttackFx[kAttackFxCount] = {};
        CKObject* m_apLast[3] = {};  // slam, smash and input icon effect data
    } block(*this);
    return LoadRecord(a_pStream, a_iKind, &block);
}

int CKHkY6Hero::Save(CKStream* a_pStream, int a_iKind) {
    CKHkY6HeroBase::Save(a_pStream, a_iKind);
    // Kinds other than 0 get the base's part alone and still report success.
    if (a_iKind != 0) return 1;
    // Written field by field so that no padding enters the stream and each record keeps its 14
    // bytes.
    for (const CKHeroAttackRecord& r : m_aAttackRecords) {
        a_pStream->WriteF32(r.m_fForce);
        a_pStream->WriteU32(r.m_ui32ValueA);
        a_pStream->WriteU32(r.m_ui32ValueB);
        a_pStream->WriteU16(r.m_ui16Points);
    }
    for (const CVector3* p : {&m_AirAttackLeap, &m_AirKickLeap, &m_SpinLeap, &m_PowerSpinLeap}) {
        a_pStream->WriteF32(p->x);
        a_pStream->WriteF32(p->y);
        a_pStream->WriteF32(p->z);
    }
    for (float f : m_afTuning) a_pStream->WriteF32(f);
    for (uint16_t ui16 : m_aui16Tuning) a_pStream->WriteU16(ui16);
    for (uint8_t ui8 : m_aui8Tuning) a_pStream->WriteU8(ui8);
    a_pStream->WriteU8(static_cast<uint8_t>(m_i32Identity));
    StreamWriteObjectRefs(a_pStream, m_apShadowNodes, kShadowPointCount);
    // These four come between the shadow nodes and the attack effects, and the last three follow
    // the attack effects. Regrouping them would shift every later reference for Load.
    for (CKObject* p : {m_pCursorFxData, m_pBumpFxData, m_pChargeFxData, m_pBurstFxData})
        StreamWriteObjectRef(a_pStream, p);
    StreamWriteObjectRefs(a_pStream, m_apAttackFxData, kAttackFxCount);
    for (CKObject* p : {m_pSlamFxData, m_pSmashFxData, m_pInputIconFxData}) StreamWriteObjectRef(a_pStream, p);
    return 1;
}

// ---------------------------------------------------------------- object phases

void CKHkY6Hero::ForEachFxReference(int a_iCode) {
    // Covers the 18 references of the level record: 5 shadow nodes, 7 single effect data and 6
    // attack effects. Null entries are skipped. A reference added to Load has to be added here
    // too, or its object misses the codes.
    for (CKObject* p : m_apShadowNodes)
        if (p) p->Notify(a_iCode);
    for (CKObject* p : {m_pCursorFxData, m_pBumpFxData, m_pChargeFxData, m_pBurstFxData, m_pSlamFxData, m_pSmashFxData,
                        m_pInputIconFxData})
        if (p) p->Notify(a_iCode);
    for (CKObject* p : m_apAttackFxData)
        if (p) p->Notify(a_iCode);
}

int CKHkY6Hero::Notify(int a_iCode) {
    CKHkY6HeroBase::Notify(a_iCode);
    // Codes 4, 5 and 6 stop at the hero and its base; for example 3 and 7 are passed on.
    if (a_iCode < 4 || a_iCode > 6) ForEachFxReference(a_iCode);
    return 1;
}

int CKHkY6Hero::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    const int iBase = CKHkY6HeroBase::BindQuery(a_pBinding, a_iKind);
    // Keeps the base's 0 and 2 and folds every other value into 1, so a 3 or a -1 from the base
    // comes out as 1.
    return iBase == 2 ? 2 : iBase != 0 ? 1 : 0;
}

// The base sees each message first, whatever the hero then does with it. The hero's own result is
// 0 when it answered, 2 when the parameter does not fit the message and 1 when it has no case for
// it; the two results are then combined.
int CKHkY6Hero::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKHkY6HeroBase::HandleMessage(a_ui16Message, a_pParam);
    int iOwn = 1;
    switch (a_ui16Message) {
        case hero_msg::IS_HERO:
            // A slot that carries an object keeps its record whole.
            if (!a_pParam || MessageRecord<CKObjectParam>(a_pParam)) {
                iOwn = 2;
                break;
            }
            *static_cast<uint8_t*>(a_pParam) = 1;
            iOwn = 0;
            break;
        case hero_msg::GET_POSITION:
            if (CKHeroPositionParam* pOut = MessageRecord<CKHeroPositionParam>(a_pParam)) {
                pOut->m_Position = m_Position;
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        case hero_msg::HIT_INFO:
            if (CKHitInfo* pInfo = MessageRecord<CKHitInfo>(a_pParam)) {
                // Type 0 makes the attack type follow the current action state, so the answer
                // depends on what the hero is doing when the message arrives.
                FillAttackInfo(pInfo, 0);
                iOwn = 0;
            } else {
                iOwn = 2;
            }
            break;
        default: break;
    }
    return CombineMessageResults(iBase, iOwn);
}

void CKHkY6Hero::ResetToInitial() {
    CKHkY6HeroBase::ResetToInitial();
    // Cleared before the placement, so that everything PlaceFromState runs already sees the bit
    // off.
    SetFlag(HOLD, 0, false);
    PlaceFromState();
}

void CKHkY6Hero::PlaceFromState() {
    CKHkY6HeroBase::PlaceFromState();
    // Comes after the base's placement because the shadow points are seeded from m_Position, and
    // before ShowShadows so that the points shown hold fresh values.
    ResetCombatState();
    SetFlag(EXTRA, 2, true);
    ShowShadows(true);
    SelectCameraSet();
}

void CKHkY6Hero::Disable() {
    CKHkY6HeroBase::Disable();
    ResetCombatState();
    SetFlag(EXTRA, 2, true);
    // The main shadow goes off while the shadow points are shown; Enable makes the opposite
    // exchange.
    SetShadowCaster(false);
    ShowShadows(true);
}

// ---------------------------------------------------------------- hero kind

void CKHkY6Hero::InitSpecific() {
    // Allocated once: a later call finds the buffer and only empties it.
    if (!m_pHitHistory) m_pHitHistory = static_cast<CKHeroHit*>(MemAlloc(sizeof(CKHeroHit) * kHitHistoryCapacity));
    // If the allocation fails the capacity is 0, which tells users of the history that there is no
    // room for a hit.
    m_ui32HitCapacity = m_pHitHistory ? kHitHistoryCapacity : 0;
    m_ui32HitCount = 0;
    for (CKHeroShadowPoint& point : m_aShadowPoints) point.m_ui8Registered = 0;
}

void CKHkY6Hero::OnLeadershipChanged() {
    if (IsSelfLed()) {
        m_ui32CombatFlags &= ~(1u << COMBAT_BUMPS);
        return;
    }
    // A hero that is no longer self-led drops the switch button, both block bits and the analog
    // values. Otherwise the last input of its player would stay in force while it follows.
    m_ui32CombatFlags &= ~(1u << 1);
    m_ui32CombatFlags2 &= ~((1u << 1) | (1u << 2));
    m_fAnalogValue6 = 0.0f;
    m_fAnalogValue9 = 0.0f;
    m_fAimStickMagnitude = 0.0f;
}

bool CKHkY6Hero::CanBeHeldBy(CKObject* a_pHolder, uint8_t a_ui8Mode) {
    using namespace hero_holders;
    if ((m_ui32Flags & kEnabledBit) || TestFlag(STATUS, 12)) return false;
    // The hero that does not fight accepts only a linked beacon; a null holder is refused as well.
    if (m_i32Identity == kIdentityNoFight && !(a_pHolder && a_pHolder->IsKindOf(kLinkedBeacon))) return false;
    if (IsHeld()) {
        // Must precede the rank test: the stone group ranks 4 and the push stack 3, so by rank
        // alone the group would win.
        if (a_pHolder && a_pHolder->IsKindOf(kPressionStoneGroup) && m_pHolder->IsKindOf(kPushStack)) return false;
        // For a hero already held, rank alone decides and the mode and lives are not looked at.
        // Held by a hero ball (2), it goes to a bar (5) or to another holder of rank 2, but not to
        // a linked beacon (1).
        return HolderPriority(a_pHolder) >= HolderPriority(m_pHolder);
    }
    CKGameManagerInterface* pGame = HeroGame();
    // Without a game manager the lives cannot bar the hero; event mode still does.
    const bool bBarred = (pGame && pGame->GetLives(m_ui8HeroIndex) == 0) || IsGroupInEventMode();
    const bool bFree = !bBarred && !TestFlag(MOTION, 24) && !TestFlag(OPTION, 22);
    switch (a_ui8Mode) {
        case HOLD_COMPASS: return bFree && m_ui8ActionState == 0;
        case HOLD_SAVE_POINT: {
            const uint8_t s = m_ui8ActionState;
            // Refuses states 6 to 14 (grab, carry and air attack), 22 (slam) and 27 and 28
            // (twister). Other states pass, so a hero in the grab leap (5) or the air kick (15)
            // can still be taken.
            return bFree && !((s >= 6 && s <= 14) || s == 22 || s == 27 || s == 28);
        }
        // A bridge ignores motion bit 24 and option bit 22; only missing lives or event mode stop
        // it.
        case HOLD_BRIDGE: return !bBarred;
        default: return true;
    }
}

bool CKHkY6Hero::IsKnockBackActive() {
    if (!TestFlag(MOTION, 24)) return false;
    // Compared exactly, so the smallest movement since the previous position counts as moving.
    const bool bStill = m_Position.x == m_PreviousPosition.x && m_Position.y == m_PreviousPosition.y &&
                        m_Position.z == m_PreviousPosition.z;
    // Standing still ends the knock-back except in animation 32, which lasts until motion bit 15
    // is set.
    if (m_i16Animation != 32 && bStill) return false;
    if (m_i16Animation == 32 && TestFlag(MOTION, 15)) return false;
    if (TestFlag(MOTION, 23) && !IsAirborne()) return false;
    return !TestFlag(OPTION, 8);
}

bool CKHkY6Hero::IsActionBlocking() {
    const uint8_t s = m_ui8ActionState;
    // The gaps matter: grab hold to carry (6 to 10), the air attack's fall and landing (13, 14),
    // slam and aim (22, 23) and everything from the twister start (27) up do not block. A new
    // action state is non-blocking until it is added here.
    return (s >= 1 && s <= 5) || s == 11 || s == 12 || (s >= 15 && s <= 21) || (s >= 24 && s <= 26);
}

// Hold bit 1 means that the holder drives the animation, which locks it whatever index is playing.
bool CKHkY6Hero::IsAnimationLocked() { return (m_i16Animation >= 87 && m_i16Animation <= 90) || TestFlag(HOLD, 1); }

bool CKHkY6Hero::CanTakeLead() {
    if (TestFlag(STATUS, 12)) return false;
    // A held hero cannot lead, except under a linked beacon.
    return !(m_pHolder && !m_pHolder->IsKindOf(hero_holders::kLinkedBeacon));
}

void CKHkY6Hero::UseObject() {
    using namespace hero_holders;
    // The offer is taken last: a held hero or a follower leaves before TakeOfferedUseTarget is
    // called. m_pUseRequest is read only after that call.
    if (IsHeld() || !IsSelfLed() || !TakeOfferedUseTarget()) return;
    CKObject* pObject = m_pUseRequest;
    if (!pObject) return;
    // A cable car is taken with its own button, which the car names.
    const bool bGoOn = TestFlag(HOLD, 14) || (!pObject->IsKindOf(kTelepherTowed) && TestFlag(HOLD, 21));
    // Hold bit 14 serves for any object, hold bit 21 for any but a towed car. The mode that came
    // with the request is then judged by the same rules as any other hold.
    if (!bGoOn || !CanBeHeldBy(pObject, static_cast<uint8_t>(m_ui32UseRequestMode))) return;
    // Sent before the exits below, so a bar is told of the use even when there are no coins. In
    // those cases hold bit 21 and option bit 30 keep their values.
    SendToObject(pObject, hero_msg::USE_BEGIN);
    CKGameManagerInterface* pGame = HeroGame();
    if (pObject->IsKindOf(kBar) && pGame && pGame->GetCoins() == 0) return;
    if (pObject->IsKindOf(kSoundActivator) || pObject->IsKindOf(kHeroBallSpawner) ||
        pObject->IsKindOf(kBonusDistributor))
        return;
    SetFlag(HOLD, 21, false);
    SetFlag(OPTION, 30, true);
}

CKInputBlock* CKHkY6Hero::GetInputRoot(uint32_t a_ui32Index) {
    CKSrvInput* pInput = CKSrvInput::Get();
    CKInputNode* pNode = pInput ? pInput->GetRootBlock(a_ui32Index) : nullptr;
    // The class is checked before the cast, since a root may be another kind of node. Null also
    // stands for a missing service or root, so each caller has to test the result.
    return pNode && pNode->IsKindOf(CKInputBlock::kClassId) ? static_cast<CKInputBlock*>(pNode) : nullptr;
}

bool CKHkY6Hero::IsSwitchButtonPressed() {
    // Controller 0 reads root 56 and controller 1 root 57.
    CKInputBlock* pBlock = GetInputRoot(kSwitchButtonRoot + m_ui8Controller);
    if (!pBlock || (m_pGroup && m_pGroup->IsInputFrozen())) return false;
    // The block is switched on at the first query and stays on until StopRunning. A frozen group
    // returns before this, so asking during a freeze does not enable it.
    if (!pBlock->IsEnabled()) pBlock->Enable();
    return pBlock->IsPressed();
}

void CKHkY6Hero::StopRunning() {
    // Covers both controllers' blocks, not just that of this hero's controller.
    for (uint32_t i = 0; i < 2; ++i)
        if (CKInputBlock* pBlock = GetInputRoot(kSwitchButtonRoot + i); pBlock && pBlock->IsEnabled())
            pBlock->Disable();
}

// ---------------------------------------------------------------- combat state

void CKHkY6Hero::ResetCombatState() {
    m_fAnalogValue6 = -1000.0f;
    m_i32HeldEnemyAnimation = -1;
    m_pThrowTarget = nullptr;
    // -1000 stands for no power running; UpdatePowerLevel puts the same value back when a power
    // ends.
    m_fPowerTimer = -1000.0f;
    m_fAimStickMagnitude = 0.0f;
    m_i16AimStickX = m_i16AimStickY = 0;
    m_FollowerFight = CKHeroFollowerFight();
    // Without a group or a body table the count is 0, which makes the attack volume null below.
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    // The attack body is index 2 for the hero that does not fight and 6 for the others. A hero
    // with 6 bodies (0 to 5) has no index 6 and gets no attack volume.
    const uint8_t ui8AttackBody = m_i32Identity == kIdentityNoFight ? 2 : 6;
    m_pAttackVolume = ui8AttackBody < ui8Bodies ? m_ppCollisionBodies[ui8AttackBody] : nullptr;
    // Only the count goes back to zero; the buffer stays allocated for the next hits.
    m_ui32HitCount = 0;
    m_i32LastAttackType = 0;
    m_i32ComboLevel = -1;
    m_i32ComboCounter = 0;
    m_fAnalogValue9 = m_fPreviousAnalogValue9 = 0.0f;
    m_fDiveStartTime = -1000.0f;
    m_fDiveRamp = 0.0f;
    // Only the players' heroes have prompt blocks.
    const bool bPlayerHero = m_ui8HeroIndex < 2;
    // Hero 0 gets roots 58 and 60, hero 1 roots 59 and 61.
    m_pInputBlockA = bPlayerHero ? GetInputRoot(kBlockARoot + m_ui8HeroIndex) : nullptr;
    m_pInputBlockB = bPlayerHero ? GetInputRoot(kBlockBRoot + m_ui8HeroIndex) : nullptr;
    // The registered byte is left alone, because a point may still be registered with the shadow
    // service at this moment.
    for (CKHeroShadowPoint& point : m_aShadowPoints) {
        point.m_Position = m_Position;
        point.m_Normal = {0.0f, 1.0f, 0.0f};
        point.m_fHeight = 0.0f;
    }
    m_pCursorTarget = nullptr;
    m_pTargetCursor = nullptr;
    m_AimCursor = {0.0f, 0.0f, 0.0f};
    m_pInputIcon = nullptr;
    // This clears the power bits too, in step with the power timer reset above.
    m_ui32CombatFlags = 0;
    m_ui32CombatFlags2 = 0;
}

bool CKHkY6Hero::IsAbilityUnlocked(uint32_t a_ui32Ability) {
    // In event mode a hero that is not self-led has every ability, even without a game manager.
    if (!IsSelfLed() && IsGroupInEventMode()) return true;
    CKGameManagerInterface* pGame = HeroGame();
    if (!pGame) return false;
    if (pGame->AreAllAbilitiesUnlocked()) return true;
    // The bound keeps the shift within the 16 abilities of the mask: ability 8 tests 0x100, while
    // 16 and above count as locked.
    return a_ui32Ability < 16 && ((pGame->GetAbilityMask() >> a_ui32Ability) & 1u);
}

void CKHkY6Hero::UpdatePowerLevel(float a_fNow) {
    constexpr uint32_t kPower1 = 1u << COMBAT_POWER1, kPower2 = 1u << COMBAT_POWER2;
    CKGameManagerInterface* pGame = HeroGame();
    // The special mode replaces both levels: a running power ends at once and none can start until
    // the mode is over.
    if (pGame && pGame->IsSpecialModeActive()) {
        m_fPowerTimer = -1000.0f;
        m_ui32CombatFlags &= ~(kPower1 | kPower2);
        return;
    }
    // Stays 0 without a game manager, or in event mode when neither player has this hero. Outside
    // event mode the hero's controller selects the counter; in event mode the player is found by
    // hero index.
    uint32_t ui32Counter = 0;
    if (pGame) {
        if (!IsGroupInEventMode())
            ui32Counter = pGame->GetPlayerCounter(m_ui8Controller);
        else if (pGame->GetHeroOfPlayer(0) == m_ui8HeroIndex)
            ui32Counter = pGame->GetPlayerCounter(0);
        else if (pGame->GetHeroOfPlayer(1) == m_ui8HeroIndex)
            ui32Counter = pGame->GetPlayerCounter(1);
    }
    // The order of the branches ranks the levels. While level 2 runs, the counter is ignored;
    // level 1 can be upgraded at any time. A frame that ends a level does nothing else, so a new
    // one starts on the next frame at the earliest.
    if (m_ui32CombatFlags & kPower2) {
        // With a duration of 10 and a start at 100, the power still runs at 110 and ends on the
        // first frame after it.
        if (a_fNow - m_fPowerTimer > TuningFloat(T_POWER2_DURATION)) {
            m_fPowerTimer = -1000.0f;
            m_ui32CombatFlags &= ~kPower2;
        }
    } else if (ui32Counter >= TuningByte(T_POWER2_THRESHOLD) && IsAbilityUnlocked(8)) {
        m_fPowerTimer = a_fNow;
        // An upgrade swaps the level 1 bit for level 2 and also drops the powered-at-start bit
        // that Update has just set. For the rest of this frame it therefore looks like a power
        // that has newly begun.
        m_ui32CombatFlags = (m_ui32CombatFlags & ~(kPower1 | (1u << COMBAT_POWERED_AT_START))) | kPower2;
    } else if (m_ui32CombatFlags & kPower1) {
        if (a_fNow - m_fPowerTimer > TuningFloat(T_POWER1_DURATION)) {
            m_fPowerTimer = -1000.0f;
            m_ui32CombatFlags &= ~kPower1;
        }
    } else if (ui32Counter >= TuningByte(T_POWER1_THRESHOLD) && IsAbilityUnlocked(7)) {
        m_fPowerTimer = a_fNow;
        m_ui32CombatFlags |= kPower1;
    }
}

void CKHkY6Hero::SelectCameraSet() {
    // Only the group's leader chooses, so the other heroes' updates do not overwrite the camera
    // set.
    if (!m_pGroup || m_pGroup->m_ui8LeaderIndex != m_ui8HeroIndex) return;
    // The camera reads the leader's node as it stands, without bringing its transform up to
    // date, while option bit 22 is set (the push stacks and obstacles that also ask for it
    // have yet to come).
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface())
        pCamera->SetFlags(kCameraNoTargetRefresh, TestFlag(OPTION, 22));
    CKGameManagerInterface* pGame = HeroGame();
    if (!pGame) return;
    int iSet;
    // The twister states win over a fight, and a fight over the hero's identity. A fight gives set
    // 3 with one leader and 5 otherwise; outside it, identity 0 gets set 0 and the others 4.
    if (m_ui8ActionState == 27 || m_ui8ActionState == 28)
        iSet = 6;
    else if (m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED)
        iSet = m_pGroup->GetLeaderCount() == 1 ? 3 : 5;
    else
        iSet = m_i32Identity == 0 ? 0 : 4;
    pGame->SelectCameraSet(iSet);
}

// ---------------------------------------------------------------- the frame

void CKHkY6Hero::Update(CKTimer* a_pFrame) {
    CKGameManagerInterface* pGame = HeroGame();
    const float fNow = a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f;
    // Cleared before the base update, so the bit does not carry over from the frame before.
    SetFlag(EXTRA, 17, false);
    if (pGame && (m_i32Identity == 0 || m_i32Identity == 1)) m_fTimedEffectDuration = pGame->GetHeroTimingValue();

    // The count is checked because a hero may have fewer than four speed classes, and index 3
    // would then lie past its table.
    if (m_pSpeedClasses && m_pGroup && kSpecialSpeedClass < m_pGroup->GetSpeedClassCount(m_ui8HeroIndex)) {
        const bool bSpecial = pGame && pGame->IsSpecialModeActive();
        const CKHkY6Hero* pFirst = m_pGroup->GetHero(0);
        // The dive run of the non-fighting hero opens the class without the special mode. In that
        // mode identity 0 gets it outside the twister states, and the others only when hero 0 is
        // self-led or there are two leaders.
        const bool bOpen = (m_i32Identity == kIdentityNoFight && m_ui8ActionState == 29) ||
                           (bSpecial && m_ui8ActionState != 27 && m_ui8ActionState != 28 &&
                            (m_i32Identity == 0 || (pFirst && pFirst->IsSelfLed()) || m_pGroup->GetLeaderCount() == 2));
        m_pSpeedClasses[kSpecialSpeedClass].m_ui8EnabledCopy = bOpen ? 1 : 0;
    }

    if (!IsGroupInEventMode() && m_ui8HeroIndex != 2) {
        // Paired by index with the blocks below: block A follows the special mode, block B the
        // twister state 28.
        const bool abOn[2] = {pGame && pGame->IsSpecialModeActive(), m_ui8ActionState == 28};
        CKInputBlock* const apBlocks[2] = {m_pInputBlockA, m_pInputBlockB};
        for (int i = 0; i < 2; ++i) {
            CKInputBlock* pBlock = apBlocks[i];
            if (!pBlock) continue;
            if (!abOn[i]) {
                if (pBlock->IsEnabled()) pBlock->Disable();
                continue;
            }
            if (!pBlock->IsEnabled()) pBlock->Enable();
            // Repeated every frame while the block is on, so the prompt keeps up when the hero's
            // controller changes.
            if (m_ui8HeroIndex == 1) pBlock->SetPlayerOne(m_ui8Controller == 0);
        }
    }

    // Has to come before UpdatePowerLevel: the bit keeps the state from the start of the frame, so
    // a power bit that is set without it marks a power raised in this very frame.
    if (IsPowered())
        m_ui32CombatFlags |= 1u << COMBAT_POWERED_AT_START;
    else
        m_ui32CombatFlags &= ~(1u << COMBAT_POWERED_AT_START);
    // Runs ahead of the base update so that the base already works with this frame's power level.
    UpdatePowerLevel(fNow);

    CKHkY6HeroBase::Update(a_pFrame);

    // Bit 9 is not in the one-frame mask, so it outlives the clearing below.
    if (pGame && pGame->GetLives(m_ui8HeroIndex) == 0 && TestFlag(MOTION, 30)) m_ui32CombatFlags2 |= 1u << 9;
    // Chosen after the base update so that the camera set follows the action state this frame
    // ended in.
    SelectCameraSet();
    // Cleared last, so a request made since the previous frame's clearing is still there during
    // the base update. The masks cover bits 8, 9, 12, 16 to 27 and 29 of the first word and 4 to 8
    // and 10 of the second.
    m_ui32CombatFlags &= ~kOneFrameCombatFlags;
    m_ui32CombatFlags2 &= ~kOneFrameCombatFlags2;
}
