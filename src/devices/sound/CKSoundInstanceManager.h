#pragma once
// Turns sound plays into audible sound: runs every instance's state machine, culls those
// out of range, ranks the others (near sounds and sounds that hold a voice first) and lets
// the best ranked hold the output's voices; the rest run on virtually. Owns the listener
// and the level's sound list, through which sounds start and stop with their sectors.
#include <cstdint>

#include "core/memory/CPtrList.h"

class CKObject;
class CKSound;
class CKSoundDictionaryID;
class CKSoundInstance;
class CKSoundListener;
class CKSoundManager;
class CKStream;
class CKTimer;
struct CKSoundVoice;

class CKSoundInstanceManager {
public:
    static constexpr uint32_t kStartInstances = 40;
    static constexpr uint32_t kSoundListGrowth = 100;
    static constexpr uint32_t kStagingBytes = 65600;
    static constexpr uint32_t kStagingBufferBytes = 0x10000;

    explicit CKSoundInstanceManager(CKSoundManager* a_pOwner);
    ~CKSoundInstanceManager();

    void Init();
    void Shutdown();
    // StopAll, then frees the level references.
    void Release();
    // The level record: listener factors, velocity factor, sector sounds, references.
    // 0 (nothing kept) on a record that does not hold together.
    int Load(CKStream* a_pStream);
    int Notify(int a_iCode);

    CKSoundInstance* StartInstance(CKSound* a_pSound, float a_fOffset);
    void StopInstance(CKSoundInstance* a_pInstance, bool a_bAtOnce);
    void StopAll();
    void PauseAll();
    void ResumeAll();
    void RestartSectorSounds();
    void StartSectorSounds(int a_iSector);
    void StopSectorSounds(int a_iSector);
    void StopMusicSounds();
    void RebuildVoices();
    void AddSound(CKSound* a_pSound);
    void RemoveSound(CKSound* a_pSound);
    // A sound being destroyed: its instances go back to the pool at once.
    void ForgetSound(CKSound* a_pSound);
    void Update(CKTimer* a_pFrame);

    // Output capacity minus the stream players; 0 when not greater.
    uint32_t ComputeVoiceCount() const;
    // The mix factor of a sound: music volumes or effects volumes (without its own ramp).
    float GetMixFactor(const CKSound* a_pSound) const;
    // The first voice without an instance; null when all are taken.
    CKSoundVoice* FindFreeVoice();
    CKSoundListener* GetListener() const { return m_pListener; }

    // The unscaled frame time of the frame record; 0 without one.
    static float FrameTime(CKTimer* a_pFrame);
    // Rank of an instance: near first, a held voice adds about 980.
    static uint32_t ComputePriority(float a_fDistanceSquared, bool a_bHoldsVoice);

    CKSoundInstance* m_pRenderList;
    CKSoundVoice* m_pVoices;
    uint32_t m_ui32VoiceCount;
    CKSoundListener* m_pListener;
    float m_fVelocityFactor;
    CKSound** m_ppSounds;
    uint32_t m_ui32SoundCapacity;
    uint32_t m_ui32SoundCount;
    CKSoundDictionaryID* m_pSectorSounds;
    CKObject** m_ppLevelReferences;
    uint32_t m_ui32LevelReferenceCount;
    uint8_t* m_pStagingBlock;
    uint8_t* m_pStagingBuffer;  // 64-byte aligned inside the block
    CPtrList m_FreeInstances;
    CPtrList m_ActiveInstances;
    CKSoundManager* m_pOwner;

    // What the last Update counted: ranked instances and voices pushed.
    uint32_t m_ui32LastRanked;
    uint32_t m_ui32LastPushed;

private:
    void CreateVoices();
    void DestroyVoices();
    void Recycle(CKSoundInstance* a_pInstance);
    bool IsCulled(const CKSoundInstance* a_pInstance) const;
};
