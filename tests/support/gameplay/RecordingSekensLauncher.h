#pragma once
// A sequence launcher that keeps the sequences it was asked to launch and stop. A launched
// sequence plays until it is stopped, or, with m_bKeepsPlaying false, is over at once.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"

namespace testdata {

class RecordingSekensLauncher : public CKObject, public CKSekensLauncherInterface {
    K_DECLARE_CLASS_WITH(RecordingSekensLauncher, CKObject, CKClassIdentity::Concrete(6, 2048, "RecordingSekensLauncher"))
public:
    bool Launch(int32_t a_i32Index) override {
        m_Launches.push_back(a_i32Index);
        m_bPlaying = m_bKeepsPlaying;
        return true;
    }
    bool IsIdle(int32_t) override { return !m_bPlaying; }
    bool IsPlaying(int32_t) override { return m_bPlaying; }
    bool IsCurrent(int32_t) override { return m_bPlaying; }
    int32_t GetCurrentItem(int32_t) override { return m_bPlaying ? 0 : -1; }
    bool CanInterrupt(int32_t) override { return true; }
    bool Stop(int32_t a_i32Index, bool a_bAtOnce) override {
        m_Stops.push_back({a_i32Index, a_bAtOnce});
        m_bPlaying = false;
        return true;
    }
    bool HasSekens(int32_t) override { return true; }

    bool m_bKeepsPlaying = true;
    bool m_bPlaying = false;
    std::vector<int32_t> m_Launches;
    std::vector<std::pair<int32_t, bool>> m_Stops;  // index, at once
};

}  // namespace testdata
