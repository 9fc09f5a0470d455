/*
 * Starts camera shakes from keyed rows of updaters and adds the running ones to the desired view.
 * Both ways of starting end in StartQuake, which hands an idle updater to AddQuake. UpdateQuakes
 * then sums the offsets of the running updaters, shifts and turns m_Desired by the sum, and drops
 * the updaters that have finished. kQuakesRunning gates the update and the stop, so it must be set
 * while m_RunningQuakes has entries.
 */
#include "cameras/sectors/CKQuakeCameraLauncher.h"
#include "cameras/service/CKSrvCamera.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"

uint32_t CKSrvCamera::FindQuakeRow(CKObject* a_pKey) {
    // A key no row has starts nothing: row 0 would shake the view with another quake.
    if (!a_pKey) return kNoQuakeRow;
    // The scan runs from the back, so of two rows with the same key the later one is returned.
    for (uint32_t i = static_cast<uint32_t>(m_QuakeRows.size()); i-- > 0;)
        if (m_QuakeRows[i].m_pKey == a_pKey) return i;
    return kNoQuakeRow;
}

bool CKSrvCamera::StartQuake(uint32_t a_ui32Row, CKQuakeCameraLauncher* a_pLauncher) {
    if (a_ui32Row >= m_QuakeRows.size()) return false;
    const std::vector<CKQuakeCpntUpdater*>& updaters = m_QuakeRows[a_ui32Row].m_Updaters;
    // Null and running updaters are passed over; when no idle one is left the call returns false
    // and no running quake is restarted.
    for (size_t i = updaters.size(); i-- > 0;) {
        CKQuakeCpntUpdater* pUpdater = updaters[i];
        if (!pUpdater || pUpdater->IsRunning()) continue;
        AddQuake(pUpdater, a_pLauncher);
        return true;
    }
    return false;
}

bool CKSrvCamera::StartQuakeForKey(CKQuakeCameraLauncher* a_pLauncher) {
    if (!a_pLauncher || !a_pLauncher->m_pKey) return false;
    for (uint32_t i = 0; i < m_QuakeRows.size(); ++i)
        if (m_QuakeRows[i].m_pKey == a_pLauncher->m_pKey) return StartQuake(i, a_pLauncher);
    return false;
}

void CKSrvCamera::AddQuake(CKQuakeCpntUpdater* a_pUpdater, CKQuakeCameraLauncher* a_pLauncher) {
    m_ui32Flags |= kQuakesRunning;
    m_RunningQuakes.insert(m_RunningQuakes.begin(), CKCameraRunningQuake{a_pUpdater, a_pLauncher});
    a_pUpdater->Start();
}

void CKSrvCamera::UpdateQuakes(float a_fDt) {
    if (!(m_ui32Flags & kQuakesRunning)) return;
    float afSum[6] = {};
    for (size_t i = 0; i < m_RunningQuakes.size();) {
        const CKCameraRunningQuake& quake = m_RunningQuakes[i];
        const float fIntensity = quake.m_pLauncher ? quake.m_pLauncher->GetIntensity() : 1.0f;
        float afOffsets[CKQuakeCpntUpdater::kOutputCount] = {};
        quake.m_pUpdater->Evaluate(afOffsets, a_fDt, fIntensity);
        for (int k = 0; k < 6; ++k) afSum[k] += afOffsets[k];
        // A quake that ends in this call has already added its last offsets. Erasing moves the
        // next entry to index i, so i advances only when nothing is erased.
        if (quake.m_pUpdater->IsRunning())
            ++i;
        else
            m_RunningQuakes.erase(m_RunningQuakes.begin() + static_cast<std::ptrdiff_t>(i));
    }

    const CVector3 right = m_Desired.m_Right, up = m_Desired.m_Up, at = m_Desired.m_At;
    CVector3 offset{0.0f, 0.0f, 0.0f};
    Vector3AddScaledInPlace(&offset, &right, afSum[0]);
    Vector3AddScaledInPlace(&offset, &up, afSum[1]);
    Vector3AddScaledInPlace(&offset, &at, afSum[2]);
    // Target and position move by the same offset, so the line of aim keeps its direction.
    Vector3AddInPlace(&m_Desired.m_Target, &offset);
    Vector3AddInPlace(&m_Desired.m_Position, &offset);

    // The shake turns the basis only: the scene camera takes its orientation from the basis
    // while quakes run, and the target stays where the camera aims.
    CMatrix rotation;
    rotation.SetIdentity();
    if (afSum[3] != 0.0f) rotation.RotateKeepPosition(&right, afSum[3]);
    if (afSum[4] != 0.0f) rotation.RotateKeepPosition(&up, afSum[4]);
    if (afSum[5] != 0.0f) rotation.RotateKeepPosition(&at, afSum[5]);
    CVector3 axes[3] = {right, up, at};
    rotation.TransformVectors(axes, axes, 3);
    m_Desired.m_Right = axes[0];
    m_Desired.m_Up = axes[1];
    m_Desired.m_At = axes[2];

    // Cleared after the offsets are applied; from here WriteView aims at the target again instead
    // of copying the basis.
    if (m_RunningQuakes.empty()) m_ui32Flags &= ~kQuakesRunning;
}

void CKSrvCamera::StopQuakes() {
    if (!(m_ui32Flags & kQuakesRunning)) return;
    for (const CKCameraRunningQuake& quake : m_RunningQuakes) quake.m_pUpdater->Stop();
    m_RunningQuakes.clear();
    m_ui32Flags &= ~kQuakesRunning;
}
