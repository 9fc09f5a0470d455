#pragma once
// What the music service asks of a music detector of the scripting layer: the sector it
// watches (0 = any) and its check, run once per frame. A detector that plays or stops a
// play list marks the service's detector-acted flag, which ends the frame's checks.
#include <cstdint>

class CKDetectorMusicInterface {
public:
    virtual ~CKDetectorMusicInterface() = default;
    virtual int32_t GetMusicSector() const = 0;
    virtual void CheckMusic() = 0;
};
