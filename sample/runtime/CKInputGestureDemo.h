#pragma once
// The sample level's input gesture, watched by the level's demonstrations: the input
// service's first root block (hold the rumble button for a second, within a few seconds of
// its start) runs round and round; each time it ends, the demonstrations say so on the
// standard output and start it again. Each press of the rumble button shakes the first pad.
// A gesture that succeeds sounds the level's tone and a shake its noise burst, both in
// front of the listener (the level's third and fourth sounds).
#include <cstdint>

class CKActionMap;
class CKInputBlock;
class CKSound;
class CKSrvInput;

class CKInputGestureDemo {
public:
    // The level's sounds the gesture plays, by instance of the sound class.
    enum ESound : uint32_t { SOUND_TONE = 2, SOUND_NOISE = 3 };

    // Takes the service's first root block and starts it (nothing without one), and the
    // level's tone and noise (none without the sound manager).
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
    CKSound* GetTone() const { return m_pTone; }
    CKSound* GetNoise() const { return m_pNoise; }
    // Whether each ending is written to the standard output (the tests keep it quiet).
    static void SetTelling(bool a_bTell) { s_bTell = a_bTell; }

private:
    static CKActionMap* FindMap();
    // Starts a rumble at each press of the rumble button.
    void Rumble();

    static CKSound* FindSound(uint32_t a_ui32Instance);
    static void PlaySound(CKSound* a_pSound);

    CKInputBlock* m_pBlock = nullptr;
    CKSound* m_pTone = nullptr;
    CKSound* m_pNoise = nullptr;
    uint32_t m_ui32Rumbles = 0;
    uint8_t m_ui8LastRumble = 0;
    uint32_t m_ui32Successes = 0;
    uint32_t m_ui32Failures = 0;
    static bool s_bTell;
};
