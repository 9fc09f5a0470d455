#pragma once
// Bytes of the player profile and of the game's game state, built from their documented
// layouts: the profile's game-file record (kind 1), its profiles image (kind 5) and its
// settings image (kind 6); the game state's definition (kind 7), level part (kind 0) and
// profiles image (kind 5). References are whatever the test's resolver reads (indices
// into a table for TableResolver). And the streams that save and load them.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/objects/CKObject.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// ---- the profile

struct ProfileImageSpec {
    uint32_t levelImageMask = 0;
    uint8_t slotInUse = 0;
    float playTime = 0.0f;
    int32_t clusterIndex = -1;
    uint8_t clusterByte = 0;
    uint8_t startLives = 12;
    uint8_t skillA = 0, skillB = 0;
    int32_t coins = 0, coinsTotal = 0, best = 0, enemiesBeaten = 0;
    uint8_t upgrade = 0;
    uint16_t unlockB = 0, unlockC = 0, unlockD = 0, shopOffered = 0, shopBought = 0;
    int32_t postCards = 0;
    std::vector<uint8_t> spawnFlags;
    // Replaces the spawn-flag count (the bytes written stay spawnFlags).
    int32_t countOverride = -1;
};

inline std::vector<uint8_t> ProfileImage(const ProfileImageSpec& s) {
    ByteWriter out;
    out.U32(s.levelImageMask).U8(s.slotInUse).F32(s.playTime);
    out.I32(s.clusterIndex).U8(s.clusterByte).U8(s.startLives).U8(s.skillA).U8(s.skillB);
    out.I32(s.coins).I32(s.coinsTotal).I32(s.best).I32(s.enemiesBeaten).U8(s.upgrade);
    out.U16(s.unlockB).U16(s.unlockC).U16(s.unlockD).U16(s.shopOffered).U16(s.shopBought).I32(s.postCards);
    out.U16(static_cast<uint16_t>(s.countOverride >= 0 ? s.countOverride : static_cast<int32_t>(s.spawnFlags.size())));
    out.Raw(s.spawnFlags);
    return out.bytes;
}

// The game file's record: the game state's reference and the spawn-flag count.
inline std::vector<uint8_t> ProfileGameRecord(int32_t stateRef, uint16_t spawnFlagCount) {
    ByteWriter out;
    out.Ref(stateRef).U16(spawnFlagCount);
    return out.bytes;
}

constexpr uint32_t kRecordEvents = 9;
constexpr uint32_t kRecordRanks = 5;
constexpr uint32_t kRecordValueCounts[kRecordEvents] = {5, 6, 5, 5, 8, 4, 6, 6, 5};

// Rank r (0 the best) of event e: a name (ASCII, widened; kNullName is written as the
// null string, count -1), an athlete, and the event's values.
struct RecordEntry {
    std::string name;
    uint8_t athlete = 0;
    std::vector<float> values;
};
struct SettingsImageSpec {
    uint16_t unlockD = 0;
    uint16_t eventsUnlocked = 0;
    std::array<std::array<RecordEntry, kRecordEvents>, kRecordRanks> ranks;  // [rank][event]
    // Written as the name's count in place of its length, when set.
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int32_t>> countOverrides;  // {{rank, event}, count}
};

constexpr const char* kNullName = "\x01";

// The records of a fresh installation: "AAA" to "EEE", athletes 4, 0, 8, 3, 11 by rank,
// every value (5 - rank) x 10.
inline SettingsImageSpec DefaultSettings(uint16_t unlockD = 0x0011, uint16_t eventsUnlocked = 0x0049) {
    SettingsImageSpec s;
    s.unlockD = unlockD;
    s.eventsUnlocked = eventsUnlocked;
    const uint8_t athletes[kRecordRanks] = {4, 0, 8, 3, 11};
    for (uint32_t r = 0; r < kRecordRanks; ++r)
        for (uint32_t e = 0; e < kRecordEvents; ++e) {
            RecordEntry& entry = s.ranks[r][e];
            entry.name = std::string(3, static_cast<char>('A' + r));
            entry.athlete = athletes[r];
            entry.values.assign(kRecordValueCounts[e], static_cast<float>(5 - r) * 10.0f);
        }
    return s;
}

inline std::vector<uint8_t> SettingsImage(const SettingsImageSpec& s) {
    ByteWriter out;
    out.U16(s.unlockD).U16(s.eventsUnlocked);
    for (uint32_t r = kRecordRanks; r-- > 0;) {
        for (uint32_t e = kRecordEvents; e-- > 0;) {
            const std::string& name = s.ranks[r][e].name;
            int32_t count = name == kNullName ? -1 : static_cast<int32_t>(name.size());
            for (const auto& o : s.countOverrides)
                if (o.first.first == r && o.first.second == e) count = o.second;
            out.I32(count);
            if (name != kNullName)
                for (char c : name) out.U16(static_cast<uint8_t>(c));
        }
        for (uint32_t e = 0; e < kRecordEvents; ++e) out.U8(s.ranks[r][e].athlete);
        for (uint32_t e = 0; e < kRecordEvents; ++e)
            for (uint32_t k = 0; k < kRecordValueCounts[e]; ++k)
                out.F32(k < s.ranks[r][e].values.size() ? s.ranks[r][e].values[k] : 0.0f);
    }
    return out.bytes;
}

// ---- the game state

// Entries {reference, state byte} of the engine state's four lists.
using BaseStateLists = std::array<std::vector<std::pair<int32_t, uint8_t>>, 4>;

struct RewardSpec {
    uint8_t skillA = 0, skillB = 0, upgrade = 0;
    std::array<uint16_t, 5> sets = {};
};

struct StateDefinitionSpec {
    uint32_t flags = 1;
    int32_t structure = kNoRef, spawnPoint = kNoRef, linked = kNoRef;
    BaseStateLists base;
    std::vector<int32_t> zones, items1, items2;
    std::vector<std::pair<int32_t, uint8_t>> items3;
    RewardSpec reward;
};

// Kind 7: the identified object's record (no skipped block, the flag word), the engine
// state's references and lists, then the zones, the three item lists and the reward.
inline std::vector<uint8_t> StateDefinition(const StateDefinitionSpec& s) {
    ByteWriter out;
    out.I16(0).U32(s.flags).Ref(s.structure).Ref(s.spawnPoint);
    for (const auto& list : s.base) {
        out.U32(static_cast<uint32_t>(list.size()));
        for (const auto& entry : list) out.Ref(entry.first).U8(entry.second);
    }
    out.Ref(s.linked);
    out.U32(static_cast<uint32_t>(s.zones.size()));
    for (int32_t ref : s.zones) out.Ref(ref);
    for (const auto* list : {&s.items1, &s.items2}) {
        out.U32(static_cast<uint32_t>(list->size()));
        for (int32_t ref : *list) out.Ref(ref);
    }
    out.U32(static_cast<uint32_t>(s.items3.size()));
    for (const auto& entry : s.items3) out.Ref(entry.first).U8(entry.second);
    out.U8(s.reward.skillA).U8(s.reward.skillB).U8(s.reward.upgrade);
    for (uint16_t set : s.reward.sets) out.U16(set);
    return out.bytes;
}

// One entry of a level part: its reference, its absolute end offset (patched unless
// endOverride is set) and, for the third item list and the engine lists, its state byte.
struct LevelEntry {
    int32_t ref;
    uint8_t state = 0;
    int64_t endOverride = -1;
    // Bytes of a later version of the record, which the end offset passes over.
    std::vector<uint8_t> extra = {};
};

// Kind 0 of a state already defined: the engine state's four lists of {reference, end,
// byte}, then the zones and item lists 1 and 2 of {reference, end} and item list 3 of
// {reference, end, byte}. a_Base is where the bytes start in the stream.
inline std::vector<uint8_t> StateLevelPart(const std::array<std::vector<LevelEntry>, 4>& base,
                                           const std::array<std::vector<LevelEntry>, 4>& own, size_t a_Base = 0) {
    ByteWriter out;
    auto writeList = [&](const std::vector<LevelEntry>& list, bool withState) {
        out.U32(static_cast<uint32_t>(list.size()));
        for (const LevelEntry& entry : list) {
            out.Ref(entry.ref);
            size_t at = out.Size();
            out.U32(0);
            if (withState) out.U8(entry.state);
            out.Raw(entry.extra);
            uint32_t end = entry.endOverride >= 0 ? static_cast<uint32_t>(entry.endOverride)
                                                  : static_cast<uint32_t>(a_Base + out.Size());
            out.PatchU32(at, end);
        }
    };
    for (const auto& list : base) writeList(list, true);
    for (size_t l = 0; l < own.size(); ++l) writeList(own[l], l == 3);
    return out.bytes;
}

// Kind 5: the spawn point, the engine lists' bytes (lists 2, 3, 4, then 1), each zone's
// count and bird states, then the item states of lists 1, 2 and 3.
struct StateImageSpec {
    int32_t spawnPoint = kNoRef;
    std::array<std::vector<uint8_t>, 4> base;  // lists 1 to 4
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> zones;
    std::array<std::vector<uint8_t>, 3> items;
};

inline std::vector<uint8_t> StateImage(const StateImageSpec& s) {
    ByteWriter out;
    out.Ref(s.spawnPoint);
    for (uint32_t l : {1u, 2u, 3u, 0u}) out.Raw(s.base[l]);
    for (const auto& zone : s.zones) out.I32(zone.first).Raw(zone.second);
    for (const auto& list : s.items) out.Raw(list);
    return out.bytes;
}


// ---- streams over the bytes

inline std::vector<uint8_t> SaveObjectBytes(CKObject* a_pObject, int a_iKind) {
    CKMemoryBuffer buffer;
    if (!buffer.Create(64, 64)) return {};
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    if (!stream.Open(&buffer, 0, 0)) return {};
    a_pObject->Save(&stream, a_iKind);
    stream.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// False when the stream was marked as bad; *a_pLeft gets the bytes left unread.
inline bool LoadObjectBytes(CKObject* a_pObject, int a_iKind, std::vector<uint8_t> a_Bytes,
                            CKReferenceResolver* a_pResolver = nullptr, int64_t* a_pLeft = nullptr) {
    CKMemoryBuffer buffer;
    a_Bytes.reserve(a_Bytes.size() + 1);
    buffer.Attach(a_Bytes.data(), static_cast<uint32_t>(a_Bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    stream.SetReferenceResolver(a_pResolver);
    a_pObject->Load(&stream, a_iKind);
    bool bGood = !stream.HasReadError();
    if (a_pLeft) *a_pLeft = stream.Remaining();
    stream.Close();
    return bGood;
}

}  // namespace testdata
