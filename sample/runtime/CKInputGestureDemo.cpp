/*
 * Keeps one input gesture running in a loop and turns presses of the rumble command into pad
 * vibration. Bind picks the gesture's block, starts it and looks up the two sounds; Update then
 * polls the command and the block, counts each ending and restarts the block. Bind has to come
 * first, since without a block Update does no more than the rumble.
 */
#include "sample/runtime/CKInputGestureDemo.h"

#include <cstdio>

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/blocks/CKInputBlock.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/CKSound.h"

bool CKInputGestureDemo::s_bTell = true;

void CKInputGestureDemo::Bind(CKSrvInput* a_pService) {
    // The gesture is the first root that is not a pointer.
    m_pBlock = nullptr;
    // A root that is neither a pointer nor a CKInputBlock leaves m_pBlock null, so the search goes
    // on to the next one.
    for (uint32_t i = 0; a_pService && i < a_pService->GetRootBlockCount() && !m_pBlock; ++i)
        if (!dynamic_cast<CKInputBlockPosition*>(a_pService->GetRootBlock(i)))
            m_pBlock = dynamic_cast<CKInputBlock*>(a_pService->GetRootBlock(i));
    m_ui32Successes = m_ui32Failures = 0;
    if (m_pBlock) m_pBlock->Start();
    // Heard only with a sound manager to play them.
    const bool bSound = CKYellowPages::GetSoundManager() != nullptr;
    m_pTone = bSound ? FindSound(SOUND_TONE) : nullptr;
    m_pNoise = bSound ? FindSound(SOUND_NOISE) : nullptr;
}

CKSound* CKInputGestureDemo::FindSound(uint32_t a_ui32Instance) {
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    CKObject* pObject =
        pLoading ? pLoading->GetObject(CKSound::kIdentity.m_ui16Category, CKSound::kIdentity.m_ui16ClassIndex, a_ui32Instance)
                 : nullptr;
    return pObject && pObject->IsKindOf(CKSound::kClassId) ? static_cast<CKSound*>(pObject) : nullptr;
}

void CKInputGestureDemo::PlaySound(CKSound* a_pSound) {
    if (a_pSound) a_pSound->Play(0.0f);
}

CKActionMap* CKInputGestureDemo::FindMap() {
    static const uint32_t s_ui32Hash = HashString(kActionMap);
    auto* pInput = CKInput::Get();
    // A negative index means that no map has this name, and FindMap then returns null.
    const int32_t i32Map = pInput ? pInput->FindActionMapByHash(s_ui32Hash) : -1;
    return i32Map >= 0 ? pInput->GetActionMap(uint32_t(i32Map), 0) : nullptr;
}

void CKInputGestureDemo::Rumble() {
    CKActionMap* pMap = FindMap();
    const uint8_t ui8Rumble = pMap ? pMap->GetCommandState(kRumbleCommand) : 0;
    // Only the change from zero to non-zero counts as a press, so a button held down starts one
    // rumble.
    if (ui8Rumble && !m_ui8LastRumble) {
        auto* pInput = CKInput::Get();
        // Both motors of player 0's pad, as one owner's two keys.
        if (pInput && pInput->StartTimedVibration(this, 0, 0, 0, kRumbleLow, kRumbleSeconds) &&
            pInput->StartTimedVibration(this, 1, 0, 1, kRumbleHigh, kRumbleSeconds)) {
            // Reached when both motors have started; if either call refuses, there is neither a
            // count nor a noise.
            ++m_ui32Rumbles;
            PlaySound(m_pNoise);
        }
    }
    // Stored even when the vibration was refused, so the next try needs a release and a new press.
    m_ui8LastRumble = ui8Rumble;
}

void CKInputGestureDemo::Update() {
    Rumble();
    if (!m_pBlock) return;
    const bool bSucceeded = m_pBlock->HasSucceeded();
    // Neither succeeded nor failed: the gesture is still running.
    if (!bSucceeded && !m_pBlock->HasFailed()) return;
    const uint32_t ui32Count = bSucceeded ? ++m_ui32Successes : ++m_ui32Failures;
    if (bSucceeded) PlaySound(m_pTone);
    if (s_bTell)
        std::printf("input: the held-button gesture %s (%u time%s); it starts again\n",
                    bSucceeded ? "succeeded" : "was missed", ui32Count, ui32Count == 1 ? "" : "s");
    // The ending was read and counted above, before the restart, so one ending is not counted
    // again on the next frame.
    m_pBlock->Stop();
    m_pBlock->Start();
}
