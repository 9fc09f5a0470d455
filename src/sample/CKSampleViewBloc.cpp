/*
 * Loads and saves a timed camera request and plays it as a cinematic bloc. Start zeroes the clock
 * and passes the camera, blend time and curve to the camera service; Update adds up frame time and
 * calls Finish when m_fSeconds is reached. Load and Save must keep the same field order, after the
 * part that the base class handles.
 */
#include "sample/CKSampleViewBloc.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/structure/GameStructureLists.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

K_REGISTER_CLASS(CKSampleViewBloc);

int CKSampleViewBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHead = CKCinematicBloc::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHead;
    CKObject* pCamera = nullptr;
    gamelists::ReadRef(a_pStream, &pCamera);
    const float fBlend = a_pStream->ReadF32();
    const uint8_t ui8Curve = a_pStream->ReadU8();
    const float fSeconds = a_pStream->ReadF32();
    // The values are still in locals here, so a refused record leaves this class's fields as they
    // were. The finite test also catches NaN, which would pass the comparisons with zero.
    if (a_pStream->HasReadError() || !std::isfinite(fBlend) || !std::isfinite(fSeconds) || fBlend < 0.0f ||
        fSeconds < 0.0f)
        return RefuseRecord(a_pStream, "view bloc", "short read, or a blend time or length that is not a finite "
                                                    "number of seconds");
    m_pCamera = pCamera;
    m_fCameraBlend = fBlend;
    m_ui8Curve = ui8Curve;
    m_fSeconds = fSeconds;
    return 1;
}

int CKSampleViewBloc::Save(CKStream* a_pStream, int a_iKind) {
    const int iHead = CKCinematicBloc::Save(a_pStream, a_iKind);
    // The base class sees every kind, but the fields below belong to kind 0 alone, which is also
    // the only kind Load reads.
    if (a_iKind != 0) return iHead;
    StreamWriteObjectRef(a_pStream, m_pCamera);
    a_pStream->WriteF32(m_fCameraBlend);
    a_pStream->WriteU8(m_ui8Curve);
    a_pStream->WriteF32(m_fSeconds);
    return 1;
}


void CKSampleViewBloc::Start() {
    m_fClock = 0.0f;
    if (!StartCommon()) return;
    if (m_pCamera)
        if (CKSrvCameraInterface* pCameras = GetSrvCameraInterface())
            pCameras->RequestCamera(m_pCamera, m_fCameraBlend, m_ui8Curve);
}

void CKSampleViewBloc::Update(CKTimer* a_pFrame) {
    // The clock stands still until the sequence wait is over, so that wait is not taken out of
    // m_fSeconds.
    if (!CheckSequenceWait() || !a_pFrame) return;
    m_fClock += a_pFrame->GetDelta(0);
    if (m_fClock >= m_fSeconds) Finish();
}
