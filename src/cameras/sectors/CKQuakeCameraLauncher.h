#pragma once
// A level object that starts camera quakes of one row of the camera service, named by its
// key. Gameplay code launches through it at full strength; the launch hooks that name it
// start quakes whose strength falls with the distance from its source to the camera.
#include <cstdint>

#include "cameras/CamerasClassIds.h"
#include "core/objects/CKAccessor.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

class CSGMovable;

class CKQuakeCameraLauncher : public CKAccessor, public CKQuakeLaunchInterface {
    K_DECLARE_CLASS(CKQuakeCameraLauncher, CKAccessor)
public:
    // Code 0 registers with the saving manager and goes on to the source.
    int Notify(int a_iCode) override;
    // Kind 0: key, source, near distance, far distance, no-attenuation byte. A source that
    // is no scene node, or a distance that is not finite, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Finds the row of the key (none when no row has it).
    int AfterLoad(int a_iKind) override;

    // The key: Access writes it to a CKObject*, Leave takes one (and finds its row).
    void Access(void* a_pTarget) override;
    void Leave(void* a_pTarget) override;

    // A quake of the row at full strength; false with no key or when none starts.
    bool Launch() override;
    // 1 within the near distance of the current camera, 0 beyond the far distance, falling
    // linearly between; always 1 without attenuation, camera or source.
    float GetIntensity() const;

    CKObject* m_pKey = nullptr;
    uint32_t m_ui32Row = 0xFFFFFFFFu;  // the service's kNoQuakeRow until AfterLoad
    CSGMovable* m_pSource = nullptr;
    float m_fNearDistance = 0.0f;
    float m_fFarDistance = 0.0f;
    uint8_t m_ui8NoAttenuation = 0;
};
