/*
 * Runs a two-state cycle on a scene node. While the quake updater is idle, a clock counts the
 * rest; when the rest is over the updater starts, and from then on its output goes to the node
 * each frame until it stops running. Load supplies the updater, the timings and the launcher that
 * the cycle reads, and ResetToInitial takes clock and node back to the beginning.
 */
#include "sample/CKHkShaker.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/structure/GameStructureLists.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkShaker);

int CKHkShaker::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CKQuakeCpntUpdater* pUpdater = nullptr;
    gamelists::ReadRef(a_pStream, &pUpdater);
    const float fRest = a_pStream->ReadF32();
    const float fIntensity = a_pStream->ReadF32();
    CKObject* pLauncher = nullptr;
    gamelists::ReadRef(a_pStream, &pLauncher);
    // A NaN compares false with everything, so the sign test alone would let it through. The
    // shaker's own fields are set only after this check.
    if (a_pStream->HasReadError() || !std::isfinite(fRest) || !std::isfinite(fIntensity) || fRest < 0.0f) {
        // The base part of the record has been read by now; a refused shaker keeps none of these
        // links.
        m_pNextMember = nullptr;
        m_pNextInGroup = nullptr;
        m_pOwner = nullptr;
        m_pNode = nullptr;
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, "shaker", "short read, or an updater reference that is not a quake updater");
        return RefuseRecord(a_pStream, "shaker", "a rest or an intensity that is not a finite number, or a negative rest");
    }
    m_pUpdater = pUpdater;
    m_fRest = fRest;
    m_fIntensity = fIntensity;
    m_pQuakeLauncher = pLauncher;
    return 1;
}

bool CKHkShaker::IsShaking() const { return m_pUpdater && m_pUpdater->IsRunning(); }

void CKHkShaker::ResetToInitial() {
    m_fClock = 0.0f;
    m_bOn = true;
    if (m_pUpdater) m_pUpdater->Stop();
    const float afRest[CKQuakeCpntUpdater::kOutputCount] = {};
    if (m_pUpdater) m_pUpdater->ApplyToNode(afRest, GetNode(), nullptr);
}

void CKHkShaker::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !m_bOn || !m_pUpdater) return;
    const float fDelta = a_pFrame->GetDelta(0);
    if (!std::isfinite(fDelta) || fDelta <= 0.0f) return;
    // With a rest of 2 s and frames of 0.5 s, the fourth frame brings the clock to 2.0, starts the
    // quake and evaluates it at once.
    if (!m_pUpdater->IsRunning()) {
        m_fClock += fDelta;
        if (m_fClock < m_fRest) return;
        m_fClock = 0.0f;
        m_pUpdater->Start();
        ++m_ui32Shakes;
        // The view shakes with the crate.
        srv_camera::LaunchQuake(m_pQuakeLauncher);
    }
    // The last frame of a quake gives zeros: the node comes back to rest by itself.
    float afOut[CKQuakeCpntUpdater::kOutputCount];
    m_pUpdater->Evaluate(afOut, fDelta, m_fIntensity);
    m_pUpdater->ApplyToNode(afOut, GetNode(), nullptr);
}
