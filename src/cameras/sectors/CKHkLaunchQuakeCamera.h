#pragma once
// A hook that starts camera quakes of its launcher's row: once on message 0x600, or every
// frame while its running flag is set, so that the shake does not stop. Its quakes are
// attenuated by the launcher's distance to the camera.
#include <cstdint>

#include "cameras/CamerasClassIds.h"
#include "core/objects/CKHookRoot.h"

class CKQuakeCameraLauncher;

class CKHkLaunchQuakeCamera : public CKHookRoot {
    K_DECLARE_CLASS(CKHkLaunchQuakeCamera, CKHookRoot)
public:
    static constexpr uint16_t kMsgLaunch = 0x600;

    // 0x600 starts a quake (answers 0); other messages answer 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Code 0 registers with the saving manager and goes on to the launcher.
    int Notify(int a_iCode) override;
    // Kind 0: the hook record, the launcher and the runs-at-start byte, as Load reads them.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The hook record, then for kind 0 the launcher and the runs-at-start byte. A hook
    // without a launcher, or naming something else, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    // While running, a quake starts whenever an updater of the row is idle.
    void Update(CKTimer* a_pFrame) override;

    // A quake of the launcher's row, attenuated; false when none started.
    bool Launch();

    CKQuakeCameraLauncher* m_pLauncher = nullptr;
    uint8_t m_ui8RunsAtStart = 0;
    uint8_t m_ui8Running = 0;
};
