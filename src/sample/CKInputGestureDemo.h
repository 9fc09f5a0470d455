#pragma once
// The sample level's input gesture, watched by the level's demonstrations: the input
// service's first root block (hold the rumble button for a second, within a few seconds of
// its start) runs round and round; each time it ends, the demonstrations say so on the
// standard output and start it again. Each press of the rumble button shakes the first pad.
#include <cstdint>

class CKActionMap;
class CKInputBlock;
class CKSrvInput;

class CKInputGestureDemo {
public:
    // Takes the service's first root block and starts it; nothing without one.
    void Bind(CKSrvInput* a_pService);
    void Update();

    // The rumble: the game manager's action map's command, both motors for this long.
    static constexpr const char* kActionMap = "IKCommonGameManager";
    static constexpr uint32_t kRumbleCommand = 5;
    static constexpr float kRumbleSeconds = 0.4f;
    static constexpr uint8_t kRumbleLow = 180, kRumbleHigh = 120;
    uint32_t GetRumblesStarted() const { return m_ui32Rumbles; }

    bool IsBound() const { return m_pBlock != nullptr; }
    uint32_t GetSuccesses() const { return m_ui32Successes; }
    uint32_t GetFailures() const { return m_ui32Failures; }
    // Whether each ending is written to the standard output (the tests keep it quiet).
    static void SetTelling(bool a_bTell) { s_bTell = a_bTell; }

private:
    static CKActionMap* FindMap();
    // Starts a rumble at each press of the rumble button.
    void Rumble();

    CKInputBlock* m_pBlock = nullptr;
    uint32_t m_ui32Rumbles = 0;
    uint8_t m_ui8LastRumble = 0;
    uint32_t m_ui32Successes = 0;
    uint32_t m_ui32Failures = 0;
    static bool s_bTell;
};
