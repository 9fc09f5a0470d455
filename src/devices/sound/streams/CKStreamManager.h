#pragma once
// Streamed music and speech in named groups ("Musics", "Speech"), each with its players,
// and the game file's stream waves.
#include <cstdint>

#include "core/runtime/CoreUtilities.h"

class CKObject;
class CKSoundInstanceManager;
class CKSoundManager;
class CKStream;
class CKStreamGroup;
class CKTimer;

class CKStreamManager {
public:
    static constexpr uint32_t kGroupGrowth = 2;
    static constexpr const char* kMusicGroup = "Musics";
    static constexpr const char* kSpeechGroup = "Speech";

    CKStreamManager();
    virtual ~CKStreamManager();

    // Both arrays get room for two; hold cleared. Music sounds stop through the instances.
    void Init(CKSoundInstanceManager* a_pInstances);
    // Destroys every group and empties both arrays.
    void PreUnload();
    int Notify(int a_iCode);
    // The game-file record: stream waves, then the groups, each with one player. 0 (and
    // nothing changed) on a record it cannot take.
    int Load(CKStream* a_pStream);

    CKStreamGroup* FindGroup(const char* a_szName) const;
    CKStreamGroup* GetOrCreateGroup(const char* a_szName, uint32_t a_ui32Players);
    float GetMusicCoefficient() const;
    float GetSpeechCoefficient() const;
    // The group's volume setting; 1.0 without the group.
    float GetBaseVolume(const char* a_szName) const;
    void SetMusicVolume(float a_fVolume);
    void SetSpeechVolume(float a_fVolume);
    void ResetGroupVolumes();
    uint32_t CountPlayers() const;
    void PauseAll();
    void ResumeAll();
    void Hold();
    void ReleaseHold() { m_bHold = 0; }
    void Update(CKTimer* a_pFrame);
    // Kind 0 no object held, 1 every player paused or stopped, 2 no media: true when
    // every group passes.
    virtual bool TestAll(int a_iKind);

    // Says on standard error why a stream file cannot be played, once: a line of speech
    // played again and again says a damaged file the first time only.
    void SayFailure(const char* a_szText) { m_SaidFailures.Say(a_szText); }

    // The sound manager that owns the streams (through the instance manager).
    CKSoundManager* GetSoundManager() const;
    // The stream manager of the sound manager in the directory; null without one.
    static CKStreamManager* GetCurrent();

    CKStreamGroup** m_ppGroups;
    uint32_t m_ui32GroupCapacity;
    uint32_t m_ui32GroupCount;
    CKObject** m_ppStreamWaves;  // CKStreamWave
    uint32_t m_ui32WaveCapacity;
    uint32_t m_ui32WaveCount;
    uint8_t m_bHold;
    CKSoundInstanceManager* m_pInstances;

private:
    bool AppendGroup(CKStreamGroup* a_pGroup);

    SaidOnce m_SaidFailures;
};
