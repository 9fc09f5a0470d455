#pragma once
// A named set of stream players ("Musics", "Speech") with a volume that every stream of
// the group is multiplied by and that can be ducked under something else and restored.
#include <cstdint>
#include <vector>

#include "core/math/CLinearApproach.h"

class CKStream;
class CKStreamManager;
class CKStreamObject;
class CKStreamPlayer;
class CKTimer;

class CKStreamGroup {
public:
    static constexpr int32_t kNameSize = 260;
    static constexpr uint32_t kPlayerGrowth = 2;

    explicit CKStreamGroup(CKStreamManager* a_pManager);
    virtual ~CKStreamGroup();
    CKStreamGroup(const CKStreamGroup&) = delete;
    CKStreamGroup& operator=(const CKStreamGroup&) = delete;

    // Kind 1: name (16-bit length and bytes, cut to 259 characters), base volume, duck
    // level, unduck time, duck time. 0 on a record cut short.
    virtual int Load(CKStream* a_pStream, int a_iKind);
    virtual int Save(CKStream* a_pStream, int a_iKind);

    void SetName(const char* a_szName);
    // Creates the players without asking the voices to make room.
    void CreatePlayers(uint32_t a_ui32Count);
    // While loading only: new players, then the sound voices are rebuilt around them.
    void SetPlayerCount(uint32_t a_ui32Count);
    uint32_t GetPlayerCount() const { return static_cast<uint32_t>(m_Players.size()); }
    float GetCoefficient() const { return m_Volume.m_fValue; }
    void SetVolume(float a_fVolume);
    void Duck(bool a_bRestart);
    void Unduck();
    void Start(CKStreamObject* a_pObject);
    void Stop(CKStreamObject* a_pObject);
    void Pause(CKStreamObject* a_pObject);
    void Resume(CKStreamObject* a_pObject);
    void Update(CKTimer* a_pFrame);
    // 0 no player holds an object; 1 every player is paused, stopped or stopping, or holds
    // nothing; 2 no kit player has media.
    bool Test(int a_iKind) const;

    // The player that holds the object, or null.
    CKStreamPlayer* FindPlayer(const CKStreamObject* a_pObject) const;
    bool IsListed(const CKStreamObject* a_pObject) const;
    void RemoveObject(CKStreamObject* a_pObject);
    // An object that goes away: off the list and off its player.
    void Forget(CKStreamObject* a_pObject);

    char m_szName[kNameSize];
    std::vector<CKStreamPlayer*> m_Players;
    float m_fBaseVolume;
    CLinearApproach m_Volume;
    float m_fUnduckTime;
    float m_fDuckTime;
    float m_fDuckLevel;
    std::vector<CKStreamObject*> m_Objects;  // newest first
    CKStreamManager* m_pManager;

private:
    void DestroyPlayers();
    void GiveFreePlayer(CKStreamObject* a_pObject);
};
