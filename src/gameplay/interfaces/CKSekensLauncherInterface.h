#pragma once
// A sequence launcher component (scripting's CKSekensLauncherCpnt) as the gameplay objects
// that start its sequences see it. Index = position in its list; an empty entry answers
// as a sequence that is not playing and lets every request through.
#include <cstdint>

class CKSekensLauncherInterface {
public:
    virtual ~CKSekensLauncherInterface() = default;
    // Plays the indexed sequence: true when it is now current or queued, or when there is none.
    virtual bool Launch(int32_t a_i32Index) = 0;
    virtual bool IsIdle(int32_t a_i32Index) = 0;
    virtual bool IsPlaying(int32_t a_i32Index) = 0;
    virtual bool IsCurrent(int32_t a_i32Index) = 0;
    // Its current item when it is the current sequence, else -1.
    virtual int32_t GetCurrentItem(int32_t a_i32Index) = 0;
    virtual bool CanInterrupt(int32_t a_i32Index) = 0;
    virtual bool Stop(int32_t a_i32Index, bool a_bAtOnce) = 0;
    virtual bool HasSekens(int32_t a_i32Index) = 0;
};
