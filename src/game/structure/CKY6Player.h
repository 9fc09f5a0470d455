#pragma once
// The player profile: lives, coins, play time, skills, unlocks, one flag per spawn point,
// the contest records, and the game state that remembers what was collected in the world.
// It is kept in the save file in three passes: the profiles image (kind 5, one per slot),
// the settings image (kind 6: the installation-wide unlocks and the records) and the
// level image (kind 4, which frames the profile but holds no bytes of it).
#include "core/memory/CKArray.h"
#include "core/structure/CKPlayerBase.h"
#include "game/GameClassIds.h"

struct CKY6RewardRecord;

class CKY6Player : public CKPlayerBase {
    K_DECLARE_CLASS(CKY6Player, CKPlayerBase)
public:
    static constexpr uint32_t kEventCount = 9;
    static constexpr uint32_t kRankCount = 5;
    // 11 UTF-16 units and the terminator.
    static constexpr uint32_t kNameUnits = 12;
    static constexpr uint32_t kMaxValues = 8;
    static constexpr uint32_t kValueCounts[kEventCount] = {5, 6, 5, 5, 8, 4, 6, 6, 5};
    static constexpr uint32_t kSpawnFlagStep = 20;
    static constexpr uint8_t kLives = 12;
    static constexpr uint16_t kDefaultEventsUnlocked = 0x0049;
    static constexpr uint16_t kDefaultUnlockD = 0x0011;
    // Bits of the sets that rewards and scripts may raise.
    static constexpr uint16_t kNineBits = 0x01FF;
    static constexpr uint16_t kTwelveBits = 0x0FFF;
    // Byte sizes of the fixed parts of the images.
    static constexpr uint32_t kProfileImageFixedBytes = 50;

    // The contest records: rank 0 is the best.
    struct Records {
        uint16_t m_aNames[kRankCount][kEventCount][kNameUnits];
        uint8_t m_aAthletes[kRankCount][kEventCount];
        float m_aValues[kEventCount][kRankCount][kMaxValues];
    };

    CKY6Player();

    // Code 6 registers the profile for the settings image; the base does the rest.
    int Notify(int a_iCode) override;
    // Kind 1: the spawn-flag count. Kind 5: the profiles image. Kind 6: the settings image.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // A damaged profiles or settings image is refused whole: the profile keeps every field.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Neither the slot-in-use flag, the two installation-wide sets nor the records are copied.
    void CopyFrom(const CKPlayerBase* a_pOther) override;
    void Reset() override;
    void Refresh() override;

    void ResetProgress();
    void InitDefaultRecords();
    // Birds freed and birds in all the zones the game state tracks.
    void CountProgress(int32_t* a_pi32Freed, int32_t* a_pi32Total) const;
    void RefillLives() { m_ui8Lives = m_ui8StartLives; }
    void MergeRewards(const CKY6RewardRecord& a_Reward);
    uint8_t GetSkillA() const;
    uint8_t GetSkillB() const { return m_ui8SkillB; }
    // An index at or past the block's count is ignored.
    void SetSpawnFlag(uint32_t a_ui32Index, uint8_t a_ui8Value);
    // 0 means the step of 20 bytes. False when the heap refuses (the block is unchanged).
    bool ReserveSpawnFlags(uint32_t a_ui32Capacity);

    // Value a_ui32Value of rank a_ui32Rank of event a_ui32Event; 0 outside the tables.
    float GetRecordValue(uint32_t a_ui32Event, uint32_t a_ui32Rank, uint32_t a_ui32Value) const;

    int32_t m_i32ClusterIndex;
    uint8_t m_ui8ClusterByte;
    uint8_t m_ui8Lives;
    uint8_t m_ui8StartLives;
    int32_t m_i32Coins;
    int32_t m_i32CoinsTotal;
    int32_t m_i32EnemiesBeaten;
    int32_t m_i32Best;
    uint8_t m_ui8SkillA;
    uint8_t m_ui8SkillB;
    uint8_t m_ui8Upgrade;
    uint16_t m_ui16EventsUnlocked;
    uint16_t m_ui16UnlockB;
    uint16_t m_ui16UnlockC;
    uint16_t m_ui16UnlockD;
    uint16_t m_ui16ShopOffered;
    uint16_t m_ui16ShopBought;
    int32_t m_i32OwnedPostCards;
    Records m_Records;
    CKArray<uint8_t, kSpawnFlagStep> m_SpawnFlags;

private:
    // Grows the block for a count read from a file (capacity 20 x (N / 20 + 1) when N
    // reaches it) and sets the count; new bytes are 0. False when the heap refuses.
    bool SizeSpawnFlags(uint32_t a_ui32Count);
    bool LoadProfileImage(CKStream* a_pStream);
    bool LoadSettingsImage(CKStream* a_pStream);
    void SaveSettingsImage(CKStream* a_pStream) const;
};
