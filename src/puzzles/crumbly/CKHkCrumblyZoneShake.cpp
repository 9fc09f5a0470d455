// The crumbly zone's frame: the contacts it counts and the damage they do, whether the
// camera sees it, the heroes standing on it, its shakes (jitter and damage) and the model
// animation.
#include <cmath>

#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSound.h"
#include "gameplay/TimedContacts.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/PuzzleLookups.h"
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"

namespace {

const CVector3 kShakeWorldUp = {0.0f, 1.0f, 0.0f};

// A random value from 0 to 1; callers subtract 0.5 to centre it.
float ShakeUnit() { return static_cast<float>(RandInt()) / 32767.0f; }

// The material whose coefficient shimmers: the first geometry's.
CMaterial* ShimmerMaterial(CNode* a_pModel) {
    // Null when the model is missing, has no geometry or has no material, so each use tests the
    // result.
    CGeometry* pGeometry = a_pModel ? a_pModel->m_pFirstRenderable : nullptr;
    return pGeometry ? pGeometry->GetMaterial() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- contacts

bool CKHkCrumblyZone::HeroAllowed(uint32_t a_ui32Mask, uint8_t a_ui8Hero) const {
    CKGrpY6Hero* pGroup = GetPuzzleHeroGroup();
    if (!pGroup) return false;
    const uint32_t ui32Slots = pGroup->GetHeroSlotCount();
    // Shifting a 32-bit value by 32 is undefined, so 32 slots or more take the full mask directly.
    // Three slots give (1 << 3) - 1 = 7.
    const uint32_t ui32All = ui32Slots >= 32 ? ~0u : (1u << ui32Slots) - 1u;
    // A mask covering every slot admits any hero, without looking at the index. The slot test is
    // needed because with zero slots the comparison would be 0 == 0 and let everything through.
    if (ui32Slots && (a_ui32Mask & ui32All) == ui32All) return true;
    const int32_t i32Count = pGroup->GetHeroCount();
    // The index is bounded before the shift. With three slots, mask 0x5 admits heroes 0 and 2 and
    // refuses hero 1.
    return a_ui8Hero < 32 && int32_t(a_ui8Hero) < i32Count && ((a_ui32Mask >> a_ui8Hero) & 1u);
}

// Each kind of contact has its own permission: an option, a flag or, for heroes, a mask. Unknown
// types never count. CountsAsTouch mirrors this with separate settings, so a body may press
// without being able to touch.
bool CKHkCrumblyZone::CountsAsPress(const CKContactInfo& a_Contact) const {
    switch (a_Contact.m_ui8Type) {
        case CKContactInfo::TYPE_1: return HasOption(kOptType1Press);
        case CKContactInfo::TYPE_2: return HasOption(kOptType2Press);
        case CKContactInfo::TYPE_HERO: return HeroAllowed(m_ui32HeroPressMask, a_Contact.m_ui8HeroIndex);
        case CKContactInfo::TYPE_5: return HasFlag(kType5Press);
        default: return false;
    }
}

bool CKHkCrumblyZone::CountsAsTouch(const CKContactInfo& a_Contact) const {
    switch (a_Contact.m_ui8Type) {
        case CKContactInfo::TYPE_1: return HasOption(kOptType1Touch);
        case CKContactInfo::TYPE_2: return HasOption(kOptType2Touch);
        case CKContactInfo::TYPE_HERO: return HeroAllowed(m_ui32HeroTouchMask, a_Contact.m_ui8HeroIndex);
        case CKContactInfo::TYPE_5: return HasFlag(kType5Touch);
        default: return false;
    }
}

void CKHkCrumblyZone::OnContact(const CKContactInfo& a_Contact) {
    const bool bPress = (a_Contact.m_ui16Flags & CKContactInfo::kPress) != 0;
    const bool bTouch = (a_Contact.m_ui16Flags & CKContactInfo::kTouch) != 0;
    // One reaction a frame.
    if ((!bPress && !bTouch) || HasFlag(kContactThisFrame) || !a_Contact.m_pObject || !IsIntact()) return;
    // Press is tried first; a contact that carries both flags but doesn't count as a press can
    // still do touch damage.
    uint16_t ui16Damage = 0;
    if (bPress && CountsAsPress(a_Contact))
        ui16Damage = m_ui16PressDamage;
    else if (bTouch && CountsAsTouch(a_Contact))
        ui16Damage = m_ui16TouchDamage;
    else
        return;
    // Raised before the timed contact test, so even a body that is merely resting uses up this
    // frame's reaction. Update lowers it again.
    SetFlagBits(kContactThisFrame, true);
    // A body that rests on the zone counts once; it counts again after a while away.
    if (!AddTimedContact(&m_pContacts, a_Contact.m_pObject, a_Contact.m_pObject, kContactLinger, kTimedContactUnset))
        return;
    const CVector3* pAt = &a_Contact.m_vPosition;
    // The life is written back unchanged, which leaves only the damage shake as the reaction.
    if (HasFlag(kIndestructible)) {
        SetLife(m_ui16Life, pAt);
        return;
    }
    // Damage equal to the life is enough to crumble: 3 against 3. Handling this case first also
    // keeps the unsigned subtraction below from wrapping; 2 against 5 leaves 3.
    if (ui16Damage >= m_ui16Life) {
        // Out of sight nothing happens: the player would miss it.
        if (IsInView()) Crumble(pAt, false);
        return;
    }
    SetLife(static_cast<uint16_t>(m_ui16Life - ui16Damage), pAt);
}

// Starts a damage shake even when the value hasn't changed. It never crumbles the zone, so a
// caller with fatal damage has to call Crumble itself.
void CKHkCrumblyZone::SetLife(uint16_t a_ui16Life, const CVector3* a_pPosition) {
    m_ui16Life = a_ui16Life;
    StartShake(true, a_pPosition, false);
}

bool CKHkCrumblyZone::IsInView() const {
    // A negative near radius switches the test off, and the zone counts as seen from everywhere.
    if (m_fNearRadius < 0.0f) return true;
    const CVector3 centre = ModelPosition();
    // With no camera position the near radius is used as it stands.
    const CVector3* pCamera = srv_camera::GetCameraPosition();
    float fRadius = m_fNearRadius;
    if (pCamera) {
        const float fDx = centre.x - pCamera->x, fDy = centre.y - pCamera->y, fDz = centre.z - pCamera->z;
        // The far distance is tested first, so the division further down runs only when the far
        // distance is greater than the near one and can't divide by zero.
        const float fDistance = std::sqrt(fDx * fDx + fDy * fDy + fDz * fDz);
        // Between the two distances the near radius grows by the far radius's share.
        if (fDistance >= m_fFarDistance)
            fRadius = m_fFarRadius;
        else if (fDistance > m_fNearDistance)
            fRadius = m_fNearRadius + (fDistance - m_fNearDistance) * m_fFarRadius / (m_fFarDistance - m_fNearDistance);
    }
    return srv_camera::ClassifySphere(centre, fRadius, 5) == 2;
}

// ---------------------------------------------------------------- heroes standing on it

uint32_t CKHkCrumblyZone::CountHeroesOn() const {
    // Without a stand ground or a hero group the count is 0. A hero counts when the ground it
    // reports is this very object.
    CKGrpY6Hero* pGroup = m_pStandGround ? GetPuzzleHeroGroup() : nullptr;
    if (!pGroup) return 0;
    uint32_t ui32Count = 0;
    for (int32_t i = 0; i < int32_t(pGroup->GetHeroSlotCount()); ++i)
        if (CKHkY6Hero* pHero = pGroup->GetHero(i); pHero && pHero->GetGroundInfo() == m_pStandGround) ++ui32Count;
    return ui32Count;
}

void CKHkCrumblyZone::CheckStanding() {
    if (!HasOption(kOptShakeOnCount | kOptShakeWhileStanding)) return;
    const uint32_t ui32On = CountHeroesOn();
    // Any change of the count shakes the zone, so stepping off (1 to 0) does so just like stepping
    // on (0 to 1).
    if (HasOption(kOptShakeOnCount) && ui32On != m_ui32HeroesOn) {
        m_ui32HeroesOn = ui32On;
        StartShake(false, nullptr, false);
    } else if (ui32On > 0 && HasOption(kOptShakeWhileStanding) && !IsShaking()) {
        // Runs only when no shake is under way, so a standing hero causes one shake after another
        // instead of restarting it each frame.
        StartShake(false, nullptr, false);
    }
}

// ---------------------------------------------------------------- shakes

void CKHkCrumblyZone::RandomJitter() {
    // Offsets are taken from the rest position, not from the current one, so repeated jitters
    // can't drift away.
    const CVector3 rest = m_pRestMatrix ? m_pRestMatrix->m_Pos : CVector3{0.0f, 0.0f, 0.0f};
    static constexpr uint8_t kAxes[8] = {0x3, 0x5, 0x6, 0x7, 0x1, 0x2, 0x4, 0x0};
    // The table turns the axes setting into bits: 0x1 for X, 0x2 for Y, 0x4 for Z. Setting 1 gives
    // 0x5, so X and Z move. GetAxes must stay within 0 to 7.
    const uint8_t ui8Axes = kAxes[GetAxes()];
    m_vShakeTarget = rest;
    // The offset is at most half the amplitude either way: 0.4 gives -0.2 to 0.2.
    if (ui8Axes & 0x1) m_vShakeTarget.x += (ShakeUnit() - 0.5f) * m_fShakeAmplitude;
    if (ui8Axes & 0x2) m_vShakeTarget.y += (ShakeUnit() - 0.5f) * m_fShakeAmplitude;
    if (ui8Axes & 0x4) m_vShakeTarget.z += (ShakeUnit() - 0.5f) * m_fShakeAmplitude;
}

// Starts a shake, or restarts one already running, as the kind given by a_bDamage. A damage shake
// is driven by the updater, a jitter by random targets; sound, dust, signal, animation request and
// links are common to both.
void CKHkCrumblyZone::StartShake(bool a_bDamage, const CVector3* a_pPosition, bool a_bPropagated) {
    SetOption(kOptShaking, true);
    // Raised before the links are visited, so a zone linked back to this one doesn't shake it
    // again in the same frame.
    SetOption2(kOpt2ShakenThisFrame, true);
    SetOption(kOptDamageShake, a_bDamage);
    m_fShakeElapsed = 0.0f;
    const CVector3 rest = m_pRestMatrix ? m_pRestMatrix->m_Pos : CVector3{0.0f, 0.0f, 0.0f};
    const CMatrix world = ModelWorld();
    if (a_bDamage) {
        if (m_pDamageBase && m_pRestMatrix) {
            // Shaken along the way the hit came, in the model's own axes.
            const CVector3& zone = world.m_Pos;
            // The X axis stands in when no position is given or the hit lies straight above or
            // below the model.
            CVector3 at = {1.0f, 0.0f, 0.0f};
            if (a_pPosition) {
                const float fX = a_pPosition->x - zone.x, fZ = a_pPosition->z - zone.z;
                const float fLength = std::sqrt(fX * fX + fZ * fZ);
                if (fLength > 1e-6f) at = {fX / fLength, 0.0f, fZ / fLength};
            }
            CMatrix frame;
            frame.SetIdentity();
            frame.BuildAtFixedRightFromCross(&at, &kShakeWorldUp);
            // The translation is cleared before inverting and again on the product, so the damage
            // base holds orientation only.
            CMatrix restRotation = *m_pRestMatrix;
            const CVector3 zero = {0.0f, 0.0f, 0.0f};
            MatrixSetPos(&restRotation, &zero);
            CMatrix inverse;
            inverse.SetIdentity();
            inverse.SetInverse(&restRotation);
            m_pDamageBase->SetProduct(&frame, &inverse);
            MatrixSetPos(m_pDamageBase, &zero);
        }
        if (m_pShakeUpdater) m_pShakeUpdater->Start();
    } else {
        RandomJitter();
        // The jitter begins at rest and travels to its first target at the shake speed, without a
        // jump.
        m_vShakeCurrent = rest;
    }
    if (HasFlag(kShakeSound) && !a_bPropagated) PlaySound(SOUND_SHAKE, &rest);
    if (const uint32_t ui32Mode = GetShakeDustMode()) {
        const CVector3 origin = DebrisOriginWorld(world);
        EmitDust(ui32Mode, m_pShakeParticles, m_i32ShakeEmitter, origin,
                 DustVector(world, origin, a_pPosition, m_pShakeParticles));
    }
    if (HasOption(kOptShimmer))
        if (CMaterial* pMaterial = ShimmerMaterial(m_pIntactModel)) m_fSavedCoefficient = pMaterial->GetEffectCoefficient();
    m_OnShaken.Signal(this);
    if (HasOption(kOptDamageAnimation)) {
        // Only a request: AnimateNode makes the switch. If animation 1 is already playing there is
        // nothing to switch, so the restart option rewinds it instead.
        m_ui8RequestedAnimation = 1;
        if (HasOption2(kOpt2DamageRestart)) SetOption2(kOpt2RestartPending, true);
    }
    // Linked zones repeat the shake with the same kind and position but without the sound. The
    // mark of this frame stops loops: A shakes B, and B finds A already marked.
    if (HasOption(kOptLinkShake))
        for (CKHkCrumblyZone* pLinked : m_LinkedZones)
            if (pLinked && pLinked != this && !pLinked->HasOption2(kOpt2ShakenThisFrame))
                pLinked->StartShake(a_bDamage, a_pPosition, true);
}

void CKHkCrumblyZone::EndShake() {
    SetOption(kOptShaking | kOptDamageShake, false);
    if (m_pShakeUpdater && m_pShakeUpdater->IsRunning()) m_pShakeUpdater->Stop();
    // The saved rest matrix undoes whatever offset the last step left on the model.
    if (m_pIntactModel && m_pIntactModel->GetFrame() && m_pRestMatrix) m_pIntactModel->SetMatrix(m_pRestMatrix);
    if (HasOption(kOptShimmer))
        if (CMaterial* pMaterial = ShimmerMaterial(m_pIntactModel)) pMaterial->SetEffectCoefficient(m_fSavedCoefficient);
}

void CKHkCrumblyZone::Shake(CKTimer* a_pFrame) {
    const float fDelta = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    m_fShakeElapsed += fDelta;
    const bool bDamage = IsDamageShake();
    // A damage shake lasts as long as its updater runs, a jitter until its duration has passed. A
    // missing updater counts as over, which is why the damage branch below can use the pointer
    // without a test.
    const bool bOver = bDamage ? !(m_pShakeUpdater && m_pShakeUpdater->IsRunning()) : m_fShakeElapsed > m_fShakeDuration;
    if (bOver) {
        EndShake();
        return;
    }
    // A model without a frame isn't moved, but the shake still keeps its time and ends normally.
    CNode* pModel = m_pIntactModel && m_pIntactModel->GetFrame() ? m_pIntactModel : nullptr;
    if (bDamage) {
        float afOut[CKQuakeCpntUpdater::kOutputCount];
        m_pShakeUpdater->Evaluate(afOut, fDelta, 1.0f);
        CMatrix shake;
        m_pShakeUpdater->BuildMatrix(afOut, &shake, m_pDamageBase);
        if (pModel && m_pRestMatrix) {
            CMatrix shaken;
            // Built from the rest matrix each time, so the offsets of successive frames don't add
            // up.
            shaken.SetProduct(&shake, m_pRestMatrix);
            pModel->SetMatrix(&shaken);
        }
    } else {
        CVector3 toward = {m_vShakeTarget.x - m_vShakeCurrent.x, m_vShakeTarget.y - m_vShakeCurrent.y,
                           m_vShakeTarget.z - m_vShakeCurrent.z};
        float fGap = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
        // At the target: a new one, and the way to it.
        if (fGap == 0.0f) {
            RandomJitter();
            toward = {m_vShakeTarget.x - m_vShakeCurrent.x, m_vShakeTarget.y - m_vShakeCurrent.y,
                      m_vShakeTarget.z - m_vShakeCurrent.z};
            fGap = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
        }
        // With speed 2 and a delta of 0.05 the step is 0.1, one fifth of a gap of 0.5. A gap no
        // longer than the step lands exactly on the target, so the next frame finds a gap of zero
        // and draws a new one.
        const float fStep = m_fShakeSpeed * fDelta;
        if (fGap <= fStep)
            m_vShakeCurrent = m_vShakeTarget;
        else if (fGap > 0.0f)
            m_vShakeCurrent = {m_vShakeCurrent.x + toward.x * fStep / fGap, m_vShakeCurrent.y + toward.y * fStep / fGap,
                               m_vShakeCurrent.z + toward.z * fStep / fGap};
        if (pModel) {
            // Only the position is written, so the model keeps its rotation; the node has to be
            // marked for the change to take effect.
            MatrixSetPos(pModel->GetModellingMatrix(), &m_vShakeCurrent);
            pModel->MarkChanged();
        }
    }
    if (HasOption(kOptShimmer))
        if (CMaterial* pMaterial = ShimmerMaterial(m_pIntactModel)) {
            // Rises by twice the shake speed per unit of time and wraps past 1: from 0.9, speed 1
            // and a delta of 0.1 give 1.1, which becomes 0.1.
            float fCoefficient = pMaterial->GetEffectCoefficient() + m_fShakeSpeed * fDelta * 2.0f;
            if (fCoefficient > 1.0f) fCoefficient -= std::floor(fCoefficient);
            pMaterial->SetEffectCoefficient(fCoefficient);
        }
}

// ---------------------------------------------------------------- model animation

void CKHkCrumblyZone::StartModelAnimation(uint8_t a_ui8Animation) {
    // Both fields are set even when the list lacks the animation, so AnimateNode doesn't try the
    // same switch again every frame.
    m_ui8Animation = m_ui8RequestedAnimation = a_ui8Animation;
    auto* pModel = dynamic_cast<CAnimatedNode*>(m_pIntactModel);
    // ModelAnimations is overridden by the animated zone, so the list may be that zone's own.
    CAnimationDictionary* pList = ModelAnimations().m_pList;
    const KitAnimation* pAnimation = pModel && pList ? pList->GetAnimation(a_ui8Animation) : nullptr;
    if (pAnimation) pModel->SetAnimation(pAnimation, 0.0f);
}

void CKHkCrumblyZone::AnimateNode(float a_fDelta) {
    auto* pModel = dynamic_cast<CAnimatedNode*>(m_pIntactModel);
    if (!pModel) return;
    // A switch takes up the whole call; the new animation first advances on the next one.
    if (m_ui8RequestedAnimation != m_ui8Animation) {
        StartModelAnimation(m_ui8RequestedAnimation);
        return;
    }
    if (HasOption2(kOpt2RestartPending)) {
        pModel->SetAnimationTime(0.0f);
        SetOption2(kOpt2RestartPending, false);
    }
    if (HasOption(kOptDamageAnimation) && m_ui8Animation == 1 && pModel->IsAnimationEnding(a_fDelta))
        m_ui8RequestedAnimation = 0;
    // The delta arrives already multiplied by the animation speed. A return to animation 0
    // requested just above is carried out on the next call.
    pModel->AdvanceAnimationTime(a_fDelta);
}

// ---------------------------------------------------------------- the frame

void CKHkCrumblyZone::Update(CKTimer* a_pFrame) {
    if (!a_pFrame) return;
    const float fDelta = a_pFrame->GetDelta(0);
    // A negative or non-finite delta skips the whole frame, including the clearing of the two
    // marks below.
    if (!std::isfinite(fDelta) || fDelta < 0.0f) return;
    // The marks are cleared before anything can start a shake, so those set by CheckStanding hold
    // until the next update.
    SetOption2(kOpt2ShakenThisFrame, false);
    SetFlagBits(kContactThisFrame, false);
    if (IsIntact()) {
        // Comes before the shake step, so a shake that starts here already moves in this frame.
        CheckStanding();
        if (IsShaking()) Shake(a_pFrame);
        if (const SModelAnimations animations = ModelAnimations(); animations.m_pList)
            AnimateNode(fDelta * animations.m_fSpeed);
        // Started again whenever it isn't playing, which also brings the loop back after a
        // rebuild, since crumbling stops it.
        if (CKSound* pLoop = PuzzleListSound(m_pSounds, SOUND_LOOP); pLoop && !pLoop->IsPlaying()) {
            pLoop->SetLoop(true);
            pLoop->SetPosition(ModelPosition());
            pLoop->Play(0.0f);
        }
    }
    if (m_pCpnt && m_pCpnt->IsRefreshing()) UpdateNavigation(true);
    // Runs for a crumbled zone as well, so old contacts go on ageing while it is down.
    UpdateTimedContacts(&m_pContacts, a_pFrame);
}
