/*
 * Two null-tolerant lookups for puzzle code: a sound by its index in a list, and the world matrix
 * of a scene node.
 */
#include "puzzles/PuzzleLookups.h"

#include "core/math/CMatrix.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/kit/scene/KitScene.h"

CKSound* PuzzleListSound(const CKSoundDictionaryID* a_pSounds, uint32_t a_ui32Index) {
    // The index is unsigned, so the one comparison covers the whole range; an empty list refuses
    // even 0.
    if (!a_pSounds || !a_pSounds->m_ppSounds || a_ui32Index >= a_pSounds->m_ui32Count) return nullptr;
    return a_pSounds->m_ppSounds[a_ui32Index];
}

const CMatrix* PuzzleWorldMatrix(const CSGMovable* a_pNode) {
    return a_pNode && a_pNode->GetFrame() ? reinterpret_cast<const CMatrix*>(KitFrameGetLTM(a_pNode->GetFrame()))
                                          : nullptr;
}
