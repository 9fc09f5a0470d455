#pragma once
// A cinematic bloc that shows the scene through one camera for a while: on its start it
// asks the camera service for its camera, then ends after its seconds, handing the run on
// to its successors. The sample level's scene uses it until the game's camera blocs come.
#include "sample/SampleClassIds.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKSampleViewBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKSampleViewBloc, CKCinematicBloc)
public:
    // The bloc head, then the camera (an object reference, may be null), the blend time in
    // seconds, the blend curve and the seconds the bloc lasts.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;

    CKObject* m_pCamera = nullptr;
    float m_fCameraBlend = 0.0f;
    uint8_t m_ui8Curve = 0;
    float m_fSeconds = 1.0f;
    float m_fClock = 0.0f;
};
