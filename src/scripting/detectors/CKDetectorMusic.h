#pragma once
// A detector that plays a play list or stops a priority of music while a movable is inside.
// The music service runs it (its flags carry the not-run-by-service bit); the first one of
// a frame that acts ends the service's checks for that frame.
#include <cstdint>

#include "devices/interfaces/CKDetectorMusicInterface.h"
#include "scripting/detectors/CKDetectorBase.h"

class CKDetectorMusic : public CKDetectorBase, public CKDetectorMusicInterface {
    K_DECLARE_CLASS(CKDetectorMusic, CKDetectorBase)
public:
    enum EAction : uint32_t { kPlayPlayList = 0, kStopPriority = 1 };

    bool Detect() override;
    // Kind 0: the detector's fields, then action, number and flag.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;

    int32_t GetMusicSector() const override { return static_cast<int32_t>(m_ui32Sector); }
    // The music service runs it at its own place in the frame: its movables are read then.
    void CheckMusic() override;

    uint32_t m_ui32Action = kPlayPlayList;
    uint32_t m_ui32Number = 0;  // play-list index or priority
    uint8_t m_ui8Flag = 0;      // clears the lower priorities
};
