/*
 * Update makes one pass over the characters that Bind collected. For each it moves the watched
 * nodes to the target, then, if the character has a path with steps, times its halt at a stop and
 * looks for the start of a new lap. The wait and last distance are kept in arrays that share the
 * character's index, so the order set by Bind must not change between updates. Releases and laps
 * are sent to the character as messages.
 */
#include "sample/CKNpcDemo.h"

#include "core/loading/CKLoadingManager.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "gameplay/characters/CKPathStepCpnt.h"
#include "graphics/scene/CNode.h"

void CKNpcDemo::Bind() {
    *this = CKNpcDemo();
    CKLoadingManager* pLoading = CKYellowPages::GetLoadingManager();
    // Instances are asked for from 0 upward and the first missing or foreign one ends the search,
    // so characters after a gap in the numbering are not taken.
    for (uint32_t i = 0; pLoading && m_ui32Count < kMaxCharacters; ++i) {
        CKObject* pObject =
            pLoading->GetObject(CKHkMovableCharacter::kCategory, CKHkMovableCharacter::kClassIndex, i);
        if (!pObject || !pObject->IsKindOf(CKHkMovableCharacter::kClassId)) break;
        m_apCharacters[m_ui32Count++] = static_cast<CKHkMovableCharacter*>(pObject);
    }
}

void CKNpcDemo::Update(float a_fDelta, const CVector3& a_Target) {
    for (uint32_t i = 0; i < m_ui32Count; ++i) {
        CKHkMovableCharacter* pCharacter = m_apCharacters[i];
        for (CKObject* pObject : pCharacter->m_WatchedNodes) {
            auto* pNode = static_cast<CNode*>(pObject);
            if (!pNode || !pNode->GetFrame()) continue;
            MatrixSetPos(pNode->GetModellingMatrix(), &a_Target);
            pNode->MarkChanged();
            // The characters read its world place this frame, before the scene is drawn.
            pNode->UpdateWorldMatrix();
        }
        const CKPathStepCpnt* pSteps = pCharacter->m_pPathSteps;
        if (!pCharacter->m_pPath || !pSteps || pSteps->m_i32Count <= 0) continue;
        // Halted at a stop it has not been released from.
        if (pCharacter->GetState() == CKHkMovableCharacter::STATE_IDLE &&
            pCharacter->m_ui8StopsReleased < pCharacter->m_ui8StopsReached) {
            // The wait builds up only over unbroken halted updates; the else branch clears it as
            // soon as the character moves or is released.
            m_afStopWait[i] += a_fDelta;
            if (m_afStopWait[i] >= kStopSeconds) {
                m_afStopWait[i] = 0.0f;
                pCharacter->HandleMessage(CKHkMovableCharacter::MSG_RELEASE_STOP, nullptr);
                ++m_ui32Releases;
            }
        } else {
            m_afStopWait[i] = 0.0f;
        }
        // A closed path's lap ends where the next begins: its stops count again from there.
        const float fDistance = pCharacter->m_fPathDistance;
        // A lap shows as a drop of more than 1 in the distance: from 50 to 0.5 counts, since 0.5 <
        // 49, while a slip from 50 to 49.5 does not. Characters with the flag are left out, and so
        // are negative distances.
        if (!(pCharacter->m_ui32Behaviour & CKHkMovableCharacter::kStayOnNavOrBackAndForth) && fDistance >= 0.0f &&
            fDistance < m_afLastDistance[i] - 1.0f) {
            pCharacter->HandleMessage(CKHkMovableCharacter::MSG_RESTART_PATH, nullptr);
            ++m_ui32Laps;
        }
        // Read again from the character, not taken from fDistance, so that a change made while it
        // handled the message becomes the next baseline.
        m_afLastDistance[i] = pCharacter->m_fPathDistance;
    }
}
