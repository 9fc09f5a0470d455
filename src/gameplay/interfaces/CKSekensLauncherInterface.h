#pragma once
// A scripted-sequence launcher component (scripting's CKSekensLauncherCpnt) as the
// gameplay objects that start its sequences see it.
#include <cstdint>

class CKSekensLauncherInterface {
public:
    virtual ~CKSekensLauncherInterface() = default;
    // Plays the indexed sequence: true when it now plays, or when there is none.
    virtual bool Launch(int32_t a_i32Index) = 0;
    virtual bool IsPlaying(int32_t a_i32Index) = 0;
};
