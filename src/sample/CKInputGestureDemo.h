#pragma once
// The sample level's input gesture, watched by the level's demonstrations: the input
// service's first root block (hold the rumble button for a second, within a few seconds of
// its start) runs round and round; each time it ends, the demonstrations say so on the
// standard output and start it again.
#include <cstdint>

class CKInputBlock;
class CKSrvInput;

class CKInputGestureDemo {
public:
    // Takes the service's first root block and starts it; nothing without one.
    void Bind(CKSrvInput* a_pService);
    void Update();

    bool IsBound() const { return m_pBlock != nullptr; }
    uint32_t GetSuccesses() const { return m_ui32Successes; }
    uint32_t GetFailures() const { return m_ui32Failures; }
    // Whether each ending is written to the standard output (the tests keep it quiet).
    static void SetTelling(bool a_bTell) { s_bTell = a_bTell; }

private:
    CKInputBlock* m_pBlock = nullptr;
    uint32_t m_ui32Successes = 0;
    uint32_t m_ui32Failures = 0;
    static bool s_bTell;
};
