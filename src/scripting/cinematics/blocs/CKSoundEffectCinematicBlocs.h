#pragma once
// The blocs that give a cut-scene its sounds and effects: one sound of the scene's sound
// dictionary, optionally on the actor and looping; particle emitters switched on for a
// while or fired once; a lightning strike between two beacons, once or again and again for
// a time, through the effect service's pooled nodes.
#include "core/loading/CKBeaconSet.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKFxDataInterface;
class CKFxNodeInterface;
class CKLightningFxDataInterface;
class CKParticlesNodeInterface;
class CKSound;

class CKPlaySoundCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKPlaySoundCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagLoop = 1u << 7;
    static constexpr int32_t kNoSound = -1;

    // Kind 0: the head, then what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the sound's index in the scene's dictionary, volume and pitch. An
    // index past a dictionary the scene already holds is refused here, else after loading.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: an index the scene's dictionary does not hold is reported and dropped.
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Stops the sound even when the bloc has ended already.
    void Finish() override;
    // Leaves the sound playing.
    void Reset() override { m_ui32Flags &= ~kFlagActive; }

    // The sound at the index of the scene's dictionary; null for none or out of range.
    CKSound* GetSound() const;
    // Whether the scene's dictionary holds the index (-1 always); a_pui32Count its size.
    bool IndexFits(uint32_t* a_pui32Count) const;

    int32_t m_i32Sound = kNoSound;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
};

class CKParticleCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKParticleCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagOneBurst = 1u << 7;
    static constexpr uint32_t kFlagTimed = 1u << 8;
    static constexpr uint32_t kFlagLeaveOn = 1u << 9;
    static constexpr float kNotStarted = -1.0f;

    CKParticleCinematicBloc() = default;
    ~CKParticleCinematicBloc() override;
    void Release() override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the emitter count and references (particle nodes each), duration.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the emitters step even unseen.
    int AfterLoad(int a_iKind) override;
    // Passes the code to every emitter that hangs under no other node.
    int Notify(int a_iCode) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Finish() override;
    void Stop() override;
    void Reset() override;

    CKParticlesNodeInterface* GetEmitter(uint32_t a_ui32Index) const;
    // Emission off, unless the bloc leaves its emitters on.
    void SwitchOff();

    CKObject** m_ppEmitters = nullptr;
    uint32_t m_ui32EmitterCount = 0;
    float m_fDuration = 0.0f;
    float m_fStartTime = kNotStarted;
};

class CKLightningCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKLightningCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagTimed = 1u << 7;
    // The effect data's flag bits the bloc sets (0 and 1) and clears (2) at each start.
    static constexpr uint8_t kDataSetBits = 0x03;
    static constexpr uint8_t kDataClearBits = 0x04;

    // Builds the embedded effect data through the class registry (none while its class is
    // not registered).
    CKLightningCinematicBloc();
    ~CKLightningCinematicBloc() override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the start and end beacons, the effect data's own record, the
    // duration. Refused while the effect data's class is not registered: its record's size
    // is not known. Every kind forgets the effect node.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Stop() override;
    // Also gives the node back, letting its strike play out.
    void Reset() override;

    CKFxDataInterface* GetFxData() const { return m_pFxData; }
    CKLightningFxDataInterface* GetLightningData() const { return m_pLightning; }
    // The first free node of the data's pool, reserved for the bloc and started; null when
    // none is free.
    CKFxNodeInterface* TakeNode();
    // Stops the node for the bloc (it gives it back to the pool) and forgets it.
    void GiveBackNode();
    void* OwnerKey() { return static_cast<CKObject*>(this); }

    CKObject* m_pFxObject = nullptr;
    CKFxDataInterface* m_pFxData = nullptr;
    CKLightningFxDataInterface* m_pLightning = nullptr;
    CKFxNodeInterface* m_pFxNode = nullptr;
    CKBeaconHandle m_StartBeacon;
    CKBeaconHandle m_EndBeacon;
    float m_fDuration = 0.0f;
    float m_fRemaining = 0.0f;

private:
    // A data object made by the registry, with both interfaces; null (nothing kept) when
    // its class is not registered or is no lightning data.
    static CKObject* MakeData(CKFxDataInterface** a_ppData, CKLightningFxDataInterface** a_ppLightning);
    void DestroyData();
};
