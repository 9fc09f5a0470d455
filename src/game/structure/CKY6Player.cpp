/*
 * Sets up, saves, loads, copies and resets a player's profile, and merges rewards into it. Save
 * and Load must agree field by field: kind 5 carries the progress and the spawn-flag bytes, kind 6
 * the installation-wide unlocks and the contest records. Both image loaders read into temporaries
 * and take the values over only after the last check. The progress fields are reset apart from the
 * records and the installation-wide sets, which have their own defaults in InitDefaultRecords. The
 * spawn-flag count comes from the game record or a profiles image, and SetSpawnFlag writes only
 * below it.
 */
#include "game/structure/CKY6Player.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "game/structure/GameManagerAccess.h"
#include "game/structure/CKY6GameState.h"

K_REGISTER_CLASS(CKY6Player);

namespace {

constexpr const char* kProfileRecord = "player profile";
// A length of -1 in the settings image stands for a null string, with no units after it.
constexpr int32_t kNullString = -1;
constexpr int32_t kMaxNameLength = static_cast<int32_t>(CKY6Player::kNameUnits) - 1;
// Indexed by rank; each rank uses the same value for all nine events.
constexpr uint8_t kDefaultAthletes[CKY6Player::kRankCount] = {4, 0, 8, 3, 11};

// The settings image counts a name's units without its terminator.
uint32_t NameLength(const uint16_t* a_pName) {
    // Stops at 11 even when no terminator is found, so the result plus a terminator fits a 12-unit
    // buffer.
    uint32_t n = 0;
    while (n < CKY6Player::kNameUnits - 1 && a_pName[n]) ++n;
    return n;
}

}  // namespace

CKY6Player::CKY6Player() {
    ResetProgress();
    // ResetProgress leaves these two sets alone. They need a value before InitDefaultRecords,
    // which keeps the upper bits of m_ui16UnlockD and would otherwise read an unset field.
    m_ui16EventsUnlocked = 0;
    m_ui16UnlockD = 0;
    InitDefaultRecords();
    // A refused allocation does not stop construction; SizeSpawnFlags tests for a missing block
    // and reserves one when a count arrives.
    if (m_SpawnFlags.Allocate(kSpawnFlagStep)) std::memset(m_SpawnFlags.Data(), 0, kSpawnFlagStep);
}

int CKY6Player::Notify(int a_iCode) {
    // Registration is skipped when there is no saving manager, and the base receives the code in
    // either case.
    if (a_iCode == 6)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKPlayerBase::Notify(a_iCode);
}

// ---------------------------------------------------------------- saving

int CKY6Player::Save(CKStream* a_pStream, int a_iKind) {
    CKPlayerBase::Save(a_pStream, a_iKind);
    if (a_iKind == 1) {
        // The game record holds only how many flags there are; their values travel in the kind 5
        // image.
        a_pStream->WriteU16(static_cast<uint16_t>(m_SpawnFlags.Count()));
    } else if (a_iKind == 5) {
        // Order and widths must match LoadProfileImage. From here through the flag count the
        // fields take 41 bytes, which leaves 9 of kProfileImageFixedBytes (50) for the base's
        // part. A new field changes that constant too.
        a_pStream->WriteI32(m_i32ClusterIndex);
        a_pStream->WriteU8(m_ui8ClusterByte);
        a_pStream->WriteU8(m_ui8StartLives);
        a_pStream->WriteU8(m_ui8SkillA);
        a_pStream->WriteU8(m_ui8SkillB);
        a_pStream->WriteI32(m_i32Coins);
        a_pStream->WriteI32(m_i32CoinsTotal);
        a_pStream->WriteI32(m_i32Best);
        a_pStream->WriteI32(m_i32EnemiesBeaten);
        a_pStream->WriteU8(m_ui8Upgrade);
        a_pStream->WriteU16(m_ui16UnlockB);
        a_pStream->WriteU16(m_ui16UnlockC);
        a_pStream->WriteU16(m_ui16UnlockD);
        a_pStream->WriteU16(m_ui16ShopOffered);
        a_pStream->WriteU16(m_ui16ShopBought);
        a_pStream->WriteI32(m_i32OwnedPostCards);
        // The count goes ahead of the bytes so that the loader can compare it with what is left in
        // the stream before it allocates.
        a_pStream->WriteU16(static_cast<uint16_t>(m_SpawnFlags.Count()));
        if (m_SpawnFlags.Count()) a_pStream->Write(m_SpawnFlags.Data(), static_cast<int32_t>(m_SpawnFlags.Count()));
    } else if (a_iKind == 6) {
        SaveSettingsImage(a_pStream);
    }
    return 1;
}

void CKY6Player::SaveSettingsImage(CKStream* a_pStream) const {
    a_pStream->WriteU16(m_ui16UnlockD);
    a_pStream->WriteU16(m_ui16EventsUnlocked);
    // Ranks and names run from last to first, so the first name written is that of rank 4, event
    // 8. Athletes and values run upwards. LoadSettingsImage walks the same way, and changing one
    // side alone would assign records to the wrong places.
    for (uint32_t r = kRankCount; r-- > 0;) {
        for (uint32_t e = kEventCount; e-- > 0;) {
            // The buffer always ends within its 12 units, so the count fits them.
            uint16_t aName[kNameUnits];
            uint32_t n = NameLength(m_Records.m_aNames[r][e]);
            // Copies only the counted units, so the terminator has to be set by hand before the
            // string is written.
            std::memcpy(aName, m_Records.m_aNames[r][e], n * sizeof(uint16_t));
            aName[n] = 0;
            a_pStream->WriteWideString(aName);
        }
        for (uint32_t e = 0; e < kEventCount; ++e) a_pStream->WriteU8(m_Records.m_aAthletes[r][e]);
        // Only the slots an event uses are stored: 50 floats per rank over the nine events, not
        // 72. The value table is indexed by event first, unlike the names and athletes.
        for (uint32_t e = 0; e < kEventCount; ++e)
            for (uint32_t k = 0; k < kValueCounts[e]; ++k) a_pStream->WriteF32(m_Records.m_aValues[e][r][k]);
    }
}

// ---------------------------------------------------------------- loading

int CKY6Player::Load(CKStream* a_pStream, int a_iKind) {
    // The two images bypass the base call below: LoadProfileImage makes it itself after checking
    // the size, and the settings image is read without it. The result is 1 even for a refused
    // image; the refusal is reported through RefuseRecord.
    if (a_iKind == 5) {
        LoadProfileImage(a_pStream);
        return 1;
    }
    if (a_iKind == 6) {
        LoadSettingsImage(a_pStream);
        return 1;
    }
    CKPlayerBase::Load(a_pStream, a_iKind);
    if (a_iKind == 1 && !a_pStream->HasReadError()) {
        // Gives the flag block its size for this game. A count of 0 leaves the block as it was.
        uint16_t ui16Count = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) {
            RefuseRecord(a_pStream, kProfileRecord, "the game file's record ends before the spawn-flag count");
        } else if (ui16Count > 0 && !SizeSpawnFlags(ui16Count)) {
            RefuseRecord(a_pStream, kProfileRecord, "no memory for %u spawn flags", ui16Count);
        }
    }
    return 1;
}

bool CKY6Player::SizeSpawnFlags(uint32_t a_ui32Count) {
    // A count that reaches the capacity grows it too: 20 flags take a block of 40.
    if (a_ui32Count >= m_SpawnFlags.Capacity() || !m_SpawnFlags.Data()) {
        uint32_t ui32Capacity = kSpawnFlagStep * (a_ui32Count / kSpawnFlagStep + 1);
        // Reserving comes before any change to the count, so a refusal leaves the old flags
        // usable.
        if (!m_SpawnFlags.Reserve(ui32Capacity)) return false;
    }
    uint32_t ui32Old = m_SpawnFlags.Count();
    // Clears only the added bytes: going from 20 flags to 30 keeps the first 20 and zeroes the
    // next 10. A smaller count clears nothing.
    if (a_ui32Count > ui32Old) std::memset(m_SpawnFlags.Data() + ui32Old, 0, a_ui32Count - ui32Old);
    m_SpawnFlags.m_ui32Count = a_ui32Count;
    return true;
}

// The whole image is checked before anything is taken: the base's part is read into
// the fields only once the rest, spawn flags included, is known to be there.
bool CKY6Player::LoadProfileImage(CKStream* a_pStream) {
    // Tested before the base reads, because the base writes straight into the profile's own
    // fields.
    if (a_pStream->Remaining() < kProfileImageFixedBytes) {
        RefuseRecord(a_pStream, kProfileRecord, "the profiles image holds %lld bytes, fewer than %u",
                     static_cast<long long>(a_pStream->Remaining()), kProfileImageFixedBytes);
        return false;
    }
    // Copies of the fields that the base's load overwrites, put back if a later part of the image
    // is refused.
    const uint32_t ui32Mask = m_ui32LevelImageMask;
    const uint8_t bInUse = m_bSlotInUse;
    const float fPlayTime = m_fPlayTime;
    CKPlayerBase::Load(a_pStream, 5);

    CKY6Player read;  // scalar fields only; its records and block are not used
    // These reads are not tested one by one; the error check after the flag count covers them all,
    // and until then the values stay in the temporary.
    read.m_i32ClusterIndex = a_pStream->ReadI32();
    read.m_ui8ClusterByte = a_pStream->ReadU8();
    read.m_ui8StartLives = a_pStream->ReadU8();
    read.m_ui8SkillA = a_pStream->ReadU8();
    read.m_ui8SkillB = a_pStream->ReadU8();
    read.m_i32Coins = a_pStream->ReadI32();
    read.m_i32CoinsTotal = a_pStream->ReadI32();
    read.m_i32Best = a_pStream->ReadI32();
    read.m_i32EnemiesBeaten = a_pStream->ReadI32();
    read.m_ui8Upgrade = a_pStream->ReadU8();
    read.m_ui16UnlockB = a_pStream->ReadU16();
    read.m_ui16UnlockC = a_pStream->ReadU16();
    read.m_ui16UnlockD = a_pStream->ReadU16();
    read.m_ui16ShopOffered = a_pStream->ReadU16();
    read.m_ui16ShopBought = a_pStream->ReadU16();
    read.m_i32OwnedPostCards = a_pStream->ReadI32();
    uint16_t ui16Count = a_pStream->ReadU16();

    const char* szRefusal = nullptr;
    uint8_t* pFlags = nullptr;  // the bytes go to a copy first, so a short read leaves the block
    // The order matters: the count is compared with the remaining bytes before memory is taken for
    // it, and SizeSpawnFlags comes last because it is the step that changes this profile's block.
    // After it nothing can fail, so the copy below needs no way back.
    if (a_pStream->HasReadError()) szRefusal = "the profiles image is cut short";
    else if (ui16Count > a_pStream->Remaining()) szRefusal = "the spawn-flag count runs past the profiles image";
    else if (ui16Count > 0 && !(pFlags = static_cast<uint8_t*>(MemAlloc(ui16Count))))
        szRefusal = "no memory for the spawn flags";
    else if (ui16Count > 0 && !a_pStream->ReadBytes(pFlags, ui16Count)) szRefusal = "the spawn flags are cut short";
    else if (ui16Count > 0 && !SizeSpawnFlags(ui16Count)) szRefusal = "no memory for the spawn flags";
    if (!szRefusal && ui16Count > 0) std::memcpy(m_SpawnFlags.Data(), pFlags, ui16Count);
    // Released on both paths, before the refusal returns.
    if (pFlags) MemFree(pFlags);
    if (szRefusal) {
        m_ui32LevelImageMask = ui32Mask;
        m_bSlotInUse = bInUse;
        m_fPlayTime = fPlayTime;
        RefuseRecord(a_pStream, kProfileRecord, "%s", szRefusal);
        return false;
    }
    m_i32ClusterIndex = read.m_i32ClusterIndex;
    m_ui8ClusterByte = read.m_ui8ClusterByte;
    // Lives are never stored: a loaded profile starts with the full count.
    m_ui8Lives = kLives;
    m_ui8StartLives = read.m_ui8StartLives;
    m_ui8SkillA = read.m_ui8SkillA;
    m_ui8SkillB = read.m_ui8SkillB;
    m_i32Coins = read.m_i32Coins;
    m_i32CoinsTotal = read.m_i32CoinsTotal;
    m_i32Best = read.m_i32Best;
    m_i32EnemiesBeaten = read.m_i32EnemiesBeaten;
    m_ui8Upgrade = read.m_ui8Upgrade;
    m_ui16UnlockB = read.m_ui16UnlockB;
    m_ui16UnlockC = read.m_ui16UnlockC;
    // This set is stored in both images, so the one loaded later decides its value.
    m_ui16UnlockD = read.m_ui16UnlockD;
    m_ui16ShopOffered = read.m_ui16ShopOffered;
    m_ui16ShopBought = read.m_ui16ShopBought;
    m_i32OwnedPostCards = read.m_i32OwnedPostCards;
    return true;
}

// Names longer than the 11 units a record name holds only come from a damaged image:
// the image is refused rather than clipped.
bool CKY6Player::LoadSettingsImage(CKStream* a_pStream) {
    // Starts from the present records, so a null name in the image keeps the name already held,
    // and a refusal only discards this copy.
    Records records = m_Records;
    uint16_t ui16UnlockD = a_pStream->ReadU16();
    uint16_t ui16EventsUnlocked = a_pStream->ReadU16();
    const char* szRefusal = a_pStream->HasReadError() ? "the settings image is cut short" : nullptr;
    for (uint32_t r = kRankCount; !szRefusal && r-- > 0;) {
        for (uint32_t e = kEventCount; !szRefusal && e-- > 0;) {
            // The length is read here rather than with the string so that it can be checked first.
            // A length of 11 fills units 0 to 10 and puts the terminator in unit 11, the last one;
            // 12 would write past the name.
            int32_t i32Length = a_pStream->ReadI32();
            if (a_pStream->HasReadError()) szRefusal = "the settings image is cut short";
            else if (i32Length == kNullString) continue;  // nothing follows; the name stays
            else if (i32Length < 0 || i32Length > kMaxNameLength) szRefusal = "a record name is longer than 11 characters";
            else if (!a_pStream->ReadU16s(records.m_aNames[r][e], static_cast<uint32_t>(i32Length)))
                szRefusal = "a record name is cut short";
            else records.m_aNames[r][e][i32Length] = 0;
        }
        if (szRefusal) break;
        // The results of these reads are left aside, since the error test after them covers the
        // whole rank.
        a_pStream->ReadBytes(records.m_aAthletes[r], kEventCount);
        for (uint32_t e = 0; e < kEventCount; ++e) a_pStream->ReadF32s(records.m_aValues[e][r], kValueCounts[e]);
        if (a_pStream->HasReadError()) szRefusal = "the settings image is cut short";
    }
    if (szRefusal) {
        RefuseRecord(a_pStream, kProfileRecord, "%s", szRefusal);
        return false;
    }
    // Reached only when all five ranks were read, so sets and records change together.
    m_ui16UnlockD = ui16UnlockD;
    m_ui16EventsUnlocked = ui16EventsUnlocked;
    m_Records = records;
    return true;
}

// ---------------------------------------------------------------- profile operations

void CKY6Player::CopyFrom(const CKPlayerBase* a_pOther) {
    CKPlayerBase::CopyFrom(a_pOther);
    // A profile of another class contributes the base's part only.
    if (!a_pOther || !a_pOther->IsKindOf(kClassId)) return;
    const auto* pOther = static_cast<const CKY6Player*>(a_pOther);
    // Only what the other holds: a shorter block leaves the rest of this one as it is.
    uint32_t ui32Count = m_SpawnFlags.Count() < pOther->m_SpawnFlags.Count() ? m_SpawnFlags.Count()
                                                                              : pOther->m_SpawnFlags.Count();
    // The block is never resized here: with 20 flags here and 40 in the other, the first 20 are
    // copied.
    if (ui32Count) std::memmove(m_SpawnFlags.Data(), pOther->m_SpawnFlags.Data(), ui32Count);
    m_i32ClusterIndex = pOther->m_i32ClusterIndex;
    m_ui8ClusterByte = pOther->m_ui8ClusterByte;
    m_ui8SkillA = pOther->m_ui8SkillA;
    m_ui8SkillB = pOther->m_ui8SkillB;
    m_ui8Lives = pOther->m_ui8Lives;
    m_ui8StartLives = pOther->m_ui8StartLives;
    m_i32Coins = pOther->m_i32Coins;
    m_i32CoinsTotal = pOther->m_i32CoinsTotal;
    m_i32Best = pOther->m_i32Best;
    m_i32EnemiesBeaten = pOther->m_i32EnemiesBeaten;
    m_ui8Upgrade = pOther->m_ui8Upgrade;
    m_ui16UnlockB = pOther->m_ui16UnlockB;
    m_ui16UnlockC = pOther->m_ui16UnlockC;
    m_ui16ShopOffered = pOther->m_ui16ShopOffered;
    m_ui16ShopBought = pOther->m_ui16ShopBought;
    m_i32OwnedPostCards = pOther->m_i32OwnedPostCards;
}

void CKY6Player::Reset() {
    CKPlayerBase::Reset();
    ResetProgress();
    // Cleared here and not in ResetProgress, which the constructor calls before the block exists.
    // The count stays, so the flags keep their numbering.
    if (m_SpawnFlags.Count()) std::memset(m_SpawnFlags.Data(), 0, m_SpawnFlags.Count());
}

void CKY6Player::Refresh() {
    CKPlayerBase::Refresh();
    // Passes the addresses of both fields, so the profile's cluster record is updated in place.
    y6game::GetClusterRecord(&m_i32ClusterIndex, &m_ui8ClusterByte);
}

void CKY6Player::ResetProgress() {
    // -1 stands for no cluster, as in the game structure.
    m_i32ClusterIndex = -1;
    m_ui8ClusterByte = 0;
    m_ui8Lives = kLives;
    m_ui8StartLives = kLives;
    m_i32Coins = 0;
    m_i32CoinsTotal = 0;
    m_i32EnemiesBeaten = 0;
    m_i32Best = 0;
    m_ui8SkillA = 0;
    m_ui8SkillB = 0;
    m_ui8Upgrade = 0;
    m_ui16UnlockB = 0;
    m_ui16UnlockC = 0;
    m_ui16ShopOffered = 0;
    m_ui16ShopBought = 0;
    m_i32OwnedPostCards = 0;
}

void CKY6Player::InitDefaultRecords() {
    // Bits 12 to 15 are not the records' to change.
    m_ui16UnlockD = static_cast<uint16_t>((m_ui16UnlockD & ~kTwelveBits) | kDefaultUnlockD);
    // Replaced whole, while the line above keeps the top four bits of its set: 0x3204 becomes
    // 0x3011.
    m_ui16EventsUnlocked = kDefaultEventsUnlocked;
    // Also supplies the name terminators and the zeros in value slots an event does not use, so it
    // must come before the loops.
    std::memset(&m_Records, 0, sizeof(m_Records));
    for (uint32_t r = 0; r < kRankCount; ++r) {
        // Rank 0 is named AAA and rank 4 EEE.
        const uint16_t ui16Letter = static_cast<uint16_t>('A' + r);
        for (uint32_t e = 0; e < kEventCount; ++e) {
            for (uint32_t i = 0; i < 3; ++i) m_Records.m_aNames[r][e][i] = ui16Letter;
            m_Records.m_aAthletes[r][e] = kDefaultAthletes[r];
            // Values fall by rank from 50 for rank 0 to 10 for rank 4, the same in each used slot.
            for (uint32_t k = 0; k < kValueCounts[e]; ++k)
                m_Records.m_aValues[e][r][k] = static_cast<float>(kRankCount - r) * 10.0f;
        }
    }
}

void CKY6Player::CountProgress(int32_t* a_pi32Freed, int32_t* a_pi32Total) const {
    int32_t i32Total = 0, i32Held = 0;
    // Without a game state of the expected class both results are 0.
    if (m_pGameState && m_pGameState->IsKindOf(CKY6GameState::kClassId)) {
        const auto* pState = static_cast<const CKY6GameState*>(m_pGameState);
        i32Total = pState->TotalBirds();
        for (const CKY6GameState::ZoneEntry& entry : pState->m_ZoneEntries) i32Held += entry.m_i32Count;
    }
    if (a_pi32Total) *a_pi32Total = i32Total;
    // Freed birds are derived, not stored: 30 starting birds with 12 still held give 18. Either
    // output pointer may be null.
    if (a_pi32Freed) *a_pi32Freed = i32Total - i32Held;
}

void CKY6Player::MergeRewards(const CKY6RewardRecord& a_Reward) {
    const y6game::SkillLimits limits = y6game::GetSkillLimits();
    // A candidate counts only if it is within the limit and above the present level. With a limit
    // of 5 and a level of 2, 4 is taken, 1 is ignored, and 7 is ignored too rather than cut to 5.
    if (a_Reward.m_ui8SkillA <= limits.m_ui8MaxSkillA && a_Reward.m_ui8SkillA > m_ui8SkillA)
        m_ui8SkillA = a_Reward.m_ui8SkillA;
    if (a_Reward.m_ui8SkillB <= limits.m_ui8MaxSkillB && a_Reward.m_ui8SkillB > m_ui8SkillB)
        m_ui8SkillB = a_Reward.m_ui8SkillB;
    m_ui8Upgrade = a_Reward.m_ui8Upgrade;
    // The sets only gain bits, so merging the same reward twice changes nothing more in them. The
    // masks drop bits outside each set: 0x0201 adds just 0x0001 to a nine-bit set, while set D
    // takes twelve bits.
    m_ui16EventsUnlocked |= a_Reward.m_aui16Sets[0] & kNineBits;
    m_ui16UnlockB |= a_Reward.m_aui16Sets[1] & kNineBits;
    m_ui16UnlockC |= a_Reward.m_aui16Sets[2] & kNineBits;
    m_ui16UnlockD |= a_Reward.m_aui16Sets[3] & kTwelveBits;
    m_ui16ShopOffered |= a_Reward.m_aui16Sets[4] & kNineBits;
    // The article of bit 0 counts as bought as soon as it is offered.
    if (a_Reward.m_aui16Sets[4] & 1u) m_ui16ShopBought |= 1u;
}

uint8_t CKY6Player::GetSkillA() const {
    const y6game::SkillLimits limits = y6game::GetSkillLimits();
    // Event mode reports the highest level without touching the stored one, so the player's own
    // level returns when the mode ends.
    return limits.m_bEventMode ? limits.m_ui8MaxSkillA : m_ui8SkillA;
}

void CKY6Player::SetSpawnFlag(uint32_t a_ui32Index, uint8_t a_ui8Value) {
    // The bound is the count, not the capacity, so reserved but uncounted bytes stay out of reach.
    if (a_ui32Index < m_SpawnFlags.Count()) m_SpawnFlags[a_ui32Index] = a_ui8Value;
}

bool CKY6Player::ReserveSpawnFlags(uint32_t a_ui32Capacity) { return m_SpawnFlags.Reserve(a_ui32Capacity) != 0; }

float CKY6Player::GetRecordValue(uint32_t a_ui32Event, uint32_t a_ui32Rank, uint32_t a_ui32Value) const {
    // The event is tested first because it then indexes kValueCounts. Event 5 has four values, so
    // value 4 gives 0 although the table has a slot for it.
    if (a_ui32Event >= kEventCount || a_ui32Rank >= kRankCount || a_ui32Value >= kValueCounts[a_ui32Event]) return 0.0f;
    return m_Records.m_aValues[a_ui32Event][a_ui32Rank][a_ui32Value];
}
