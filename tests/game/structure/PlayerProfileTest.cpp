// The player profile: its saved forms read from bytes built by hand and written back byte
// for byte, damaged images refused without a trace, what a copy between profiles carries,
// and the merge of a game state's rewards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameState.h"
#include "game/structure/CKY6GameStructure.h"
#include "game/structure/CKY6Player.h"
#include "support/core/EngineFixture.h"
#include "writers/game/ProfileRecords.h"
#include "support/graphics/TableResolver.h"

using namespace testdata;

namespace {

// Adds nothing to LoaderFixture. Each test builds its own profiles, so a test that swaps a manager
// in CKYellowPages has to put the old one back itself.
class PlayerProfile : public LoaderFixture {};

// Apart from the slot flag and the spawn flags, no two values here are equal, so a field read from
// a neighbour's place shows up as a wrong number. startLives is 9 and not 12 because 12 is what a
// load or a reset puts into the lives.
ProfileImageSpec PlayedProfile() {
    ProfileImageSpec s;
    s.levelImageMask = 0x805;
    s.slotInUse = 1;
    s.playTime = 3725.5f;
    s.clusterIndex = 7;
    s.clusterByte = 0x42;
    s.startLives = 9;
    s.skillA = 3;
    s.skillB = 2;
    s.coins = 140;
    s.coinsTotal = 900;
    s.best = 77;
    s.enemiesBeaten = 321;
    s.upgrade = 4;
    s.unlockB = 0x0102;
    s.unlockC = 0x0033;
    s.unlockD = 0x0A11;
    s.shopOffered = 0x00F1;
    s.shopBought = 0x0006;
    s.postCards = 0x12345;
    s.spawnFlags = {1, 0, 1, 1, 0, 1};
    return s;
}

// Names are stored by rank first and event second. The string is built up to the first zero
// character, so this relies on the stored name being terminated within its array.
std::u16string Name(const CKY6Player& a_Player, uint32_t a_ui32Rank, uint32_t a_ui32Event) {
    return std::u16string(reinterpret_cast<const char16_t*>(a_Player.m_Records.m_aNames[a_ui32Rank][a_ui32Event]));
}

// ---------------------------------------------------------------- profiles image

TEST_F(PlayerProfile, ProfilesImageLoadsEveryFieldAndSavesTheSameBytes) {
    CKBaseObject* pObject = CreateObjectById(CKY6Player::kClassId);
    ASSERT_NE(pObject, nullptr);
    auto* pPlayer = static_cast<CKY6Player*>(pObject);
    // The ids share the low six bits: 21516 is 336 * 64 + 12, which agrees with the class index
    // checked next, and 6156 is 96 * 64 + 12.
    for (uint32_t id : {21516u, 6156u, 12u}) EXPECT_TRUE(pPlayer->IsKindOf(id)) << id;
    EXPECT_EQ(pPlayer->GetClassIndex(), 336u);

    // Set to a value other than 12 first, so that the 12 expected below can only come from the
    // load.
    pPlayer->m_ui8Lives = 3;
    const std::vector<uint8_t> image = ProfileImage(PlayedProfile());
    // The number passed with the bytes selects the saved form: 5 is the profiles image, 6 the
    // settings image, 4 the level image and 1 the game file's record.
    ASSERT_TRUE(LoadObjectBytes(pPlayer, 5, image));
    EXPECT_EQ(pPlayer->m_ui32LevelImageMask, 0x805u);
    EXPECT_EQ(pPlayer->m_bSlotInUse, 1);
    EXPECT_EQ(pPlayer->m_fPlayTime, 3725.5f);
    EXPECT_EQ(pPlayer->m_i32ClusterIndex, 7);
    EXPECT_EQ(pPlayer->m_ui8ClusterByte, 0x42);
    EXPECT_EQ(pPlayer->m_ui8Lives, 12) << "lives are not stored: a loaded profile has 12, not its starting lives";
    EXPECT_EQ(pPlayer->m_ui8StartLives, 9);
    EXPECT_EQ(pPlayer->m_ui8SkillA, 3);
    EXPECT_EQ(pPlayer->m_ui8SkillB, 2);
    EXPECT_EQ(pPlayer->m_i32Coins, 140);
    EXPECT_EQ(pPlayer->m_i32CoinsTotal, 900);
    EXPECT_EQ(pPlayer->m_i32Best, 77);
    EXPECT_EQ(pPlayer->m_i32EnemiesBeaten, 321);
    EXPECT_EQ(pPlayer->m_ui8Upgrade, 4);
    EXPECT_EQ(pPlayer->m_ui16UnlockB, 0x0102);
    EXPECT_EQ(pPlayer->m_ui16UnlockC, 0x0033);
    EXPECT_EQ(pPlayer->m_ui16UnlockD, 0x0A11);
    EXPECT_EQ(pPlayer->m_ui16ShopOffered, 0x00F1);
    EXPECT_EQ(pPlayer->m_ui16ShopBought, 0x0006);
    EXPECT_EQ(pPlayer->m_i32OwnedPostCards, 0x12345);
    EXPECT_EQ(std::vector<uint8_t>(pPlayer->m_SpawnFlags.begin(), pPlayer->m_SpawnFlags.end()),
              PlayedProfile().spawnFlags);
    // The lives, now 12, leave no trace in these bytes. What is stored is the 9 starting lives.
    EXPECT_EQ(SaveObjectBytes(pPlayer, 5), image);
    EXPECT_TRUE(SaveObjectBytes(pPlayer, 4).empty()) << "the level image frames the profile but holds none of it";
    DestroyObject(pPlayer);
}

// The expected capacity is (count / 20 + 1) * 20, the first multiple of 20 strictly above the
// count. 19 flags fit in 20, but exactly 20 flags already need 40, and 41 give 2 + 1 = 3 steps, or
// 60.
TEST_F(PlayerProfile, SpawnFlagCountsGrowTheBlockInStepsOfTwenty) {
    struct Case {
        uint16_t count;
        uint32_t capacity;
    } cases[] = {{19, 20}, {20, 40}, {39, 40}, {41, 60}};
    for (const Case& c : cases) {
        // A new player for each case, so that the capacity is seen to grow from the initial 20 and
        // does not depend on the case before.
        CKY6Player player;
        ASSERT_EQ(player.m_SpawnFlags.Capacity(), 20u);
        ProfileImageSpec spec;
        spec.spawnFlags.assign(c.count, 1);
        ASSERT_TRUE(LoadObjectBytes(&player, 5, ProfileImage(spec))) << c.count;
        EXPECT_EQ(player.m_SpawnFlags.Count(), c.count);
        EXPECT_EQ(player.m_SpawnFlags.Capacity(), c.capacity) << c.count;

        // The game file's record sizes the block the same way, and holds no flag bytes.
        CKY6Player fromGame;
        // This record carries a reference as well as the count, so unlike the two images it does
        // not come back byte for byte: the save further down yields the two count bytes alone.
        ASSERT_TRUE(LoadObjectBytes(&fromGame, 1, ProfileGameRecord(kNoRef, c.count)));
        EXPECT_EQ(fromGame.m_SpawnFlags.Count(), c.count);
        EXPECT_EQ(fromGame.m_SpawnFlags.Capacity(), c.capacity);
        for (uint8_t flag : fromGame.m_SpawnFlags) EXPECT_EQ(flag, 0);
        ByteWriter count;
        count.U16(c.count);
        EXPECT_EQ(SaveObjectBytes(&fromGame, 1), count.bytes) << "kind 1 writes the count only";
    }

    // A count of 0 leaves the block's count and bytes.
    CKY6Player player;
    // Puts six known flags in place, which the image with a count of 0 must then leave alone.
    ASSERT_TRUE(LoadObjectBytes(&player, 5, ProfileImage(PlayedProfile())));
    ProfileImageSpec empty = PlayedProfile();
    empty.spawnFlags.clear();
    // Changed so that the second load can be told from a refused one: the coins must become 5
    // while the six flags stay.
    empty.coins = 5;
    ASSERT_TRUE(LoadObjectBytes(&player, 5, ProfileImage(empty)));
    EXPECT_EQ(player.m_i32Coins, 5);
    EXPECT_EQ(std::vector<uint8_t>(player.m_SpawnFlags.begin(), player.m_SpawnFlags.end()), PlayedProfile().spawnFlags);
}

// A refused load must leave the player as it was even when the damage comes last. With the final
// flag byte missing, all the fields before it are readable, yet none of them may reach the player.
TEST_F(PlayerProfile, DamagedProfilesImageIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> good = ProfileImage(PlayedProfile());
    ProfileImageSpec longCount = PlayedProfile();
    longCount.countOverride = 7;  // one byte more than follows
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut in the base's part", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"cut after the base's part", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut before the flag count", std::vector<uint8_t>(good.begin(), good.begin() + 49)},
        {"cut in the flags", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"count past the end", ProfileImage(longCount)},
    };
    for (const Case& c : cases) {
        CKY6Player player;
        // The mask, play time, coins and flags differ from those in the damaged images, so a load
        // that stored some fields before it failed would alter the bytes saved afterwards.
        ProfileImageSpec before;
        before.levelImageMask = 3;
        before.playTime = 12.0f;
        before.coins = 99;
        before.spawnFlags = {5, 5};
        ASSERT_TRUE(LoadObjectBytes(&player, 5, ProfileImage(before)));
        // Comparing saved bytes cannot reveal a change to the lives, since the image does not hold
        // them. They get their own check, with 2 chosen because a successful load would give 12.
        player.m_ui8Lives = 2;
        const std::vector<uint8_t> kept = SaveObjectBytes(&player, 5);
        EXPECT_FALSE(LoadObjectBytes(&player, 5, c.bytes)) << c.what;
        EXPECT_EQ(SaveObjectBytes(&player, 5), kept) << c.what;
        EXPECT_EQ(player.m_ui8Lives, 2) << c.what;
    }
}

// ---------------------------------------------------------------- settings image

TEST_F(PlayerProfile, SettingsImageOfAFreshInstallationHoldsTheDefaultRecordsRankFourFirst) {
    // InitDefaultRecords rewrites only the low twelve bits of set D: 0xF000 becomes 0xF011, with
    // bits 0 and 4 set. The image stores all sixteen bits, the upper four included.
    CKY6Player player;
    player.m_ui16UnlockD = 0xF000;  // bits 12 to 15 are not the records'
    player.InitDefaultRecords();
    EXPECT_EQ(player.m_ui16UnlockD, 0xF011);
    EXPECT_EQ(player.m_ui16EventsUnlocked, 0x0049);
    EXPECT_EQ(SaveObjectBytes(&player, 6), SettingsImage(DefaultSettings(0xF011)));

    // Kept so that it can be put back at the end. The player registers itself with whichever
    // saving manager CKYellowPages names, so the test's own manager has to be in place before
    // Notify is called.
    CKSavingManager* pOld = CKYellowPages::GetSavingManager();
    auto* pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
    ASSERT_NE(pSaving, nullptr);
    CKYellowPages::SetSavingManager(pSaving);
    CKY6GameState state;
    // Without a game state the profiles pass would have nothing but the player to register. Pass 5
    // is the one case here in which the state goes along.
    player.m_pGameState = &state;
    struct Case {
        int code;
        std::vector<CKObject*> registered;
    } cases[] = {{6, {&player}}, {5, {&player, &state}}, {4, {&player}}, {3, {}}};
    // The pass is begun before the player is told of it, and the codes match the saved forms: 6
    // settings, 5 profiles, 4 level image. The lists are compared in order, so in pass 5 the
    // player must come before its state. Code 3 expects an empty list, so registrations must not
    // outlive their pass.
    for (const Case& c : cases) {
        pSaving->BeginPass(c.code);
        player.Notify(c.code);
        std::vector<CKObject*> registered;
        for (uint32_t i = 0; i < pSaving->GetRegisteredCount(); ++i) registered.push_back(pSaving->GetRegistered(i));
        EXPECT_EQ(registered, c.registered) << c.code;
        pSaving->EndPass();
    }
    // The old manager goes back before the test's own is destroyed; the other way round,
    // CKYellowPages would for a moment name a destroyed object.
    CKYellowPages::SetSavingManager(pOld);
    DestroyObject(pSaving);
}

TEST_F(PlayerProfile, SettingsImagePutsNamesAthletesAndValuesWhereTheyBelong) {
    SettingsImageSpec spec = DefaultSettings(0x0123, 0x01FF);
    for (uint32_t r = 0; r < kRecordRanks; ++r)
        for (uint32_t e = 0; e < kRecordEvents; ++e) {
            // Each entry encodes its own place. Rank 3, event 5 gets the name "d5", athlete 3 * 10
            // + 5 = 35 and values from 350 upwards, so a swapped rank and event or a wrong rank
            // order gives a visibly different result.
            RecordEntry& entry = spec.ranks[r][e];
            entry.name = std::string(1, static_cast<char>('a' + r)) + std::to_string(e);
            entry.athlete = static_cast<uint8_t>(r * 10 + e);
            for (uint32_t k = 0; k < entry.values.size(); ++k) entry.values[k] = static_cast<float>(r * 100 + e * 10 + k);
        }
    spec.ranks[1][8].name = "ELEVENCHARS";  // the longest name there is room for
    spec.ranks[2][0].name = "";

    CKY6Player player;
    const std::vector<uint8_t> image = SettingsImage(spec);
    ASSERT_TRUE(LoadObjectBytes(&player, 6, image));
    EXPECT_EQ(player.m_ui16UnlockD, 0x0123);
    EXPECT_EQ(player.m_ui16EventsUnlocked, 0x01FF);
    EXPECT_EQ(Name(player, 4, 8), u"e8");
    EXPECT_EQ(Name(player, 0, 3), u"a3");
    EXPECT_EQ(Name(player, 1, 8), u"ELEVENCHARS");
    EXPECT_EQ(Name(player, 2, 0), u"");
    EXPECT_EQ(player.m_Records.m_aAthletes[3][5], 35);
    EXPECT_EQ(player.m_Records.m_aAthletes[0][8], 8);
    // GetRecordValue takes the event first and the rank second, the reverse of the name and
    // athlete arrays. Event 4, rank 2, value 7 is therefore 2 * 100 + 4 * 10 + 7 = 247.
    EXPECT_EQ(player.GetRecordValue(4, 2, 7), 247.0f);
    EXPECT_EQ(player.GetRecordValue(5, 4, 3), 453.0f);
    EXPECT_EQ(player.GetRecordValue(5, 4, 4), 0.0f) << "event 5 holds 4 values";
    EXPECT_EQ(SaveObjectBytes(&player, 6), image);

    // The null string leaves the name as it was.
    SettingsImageSpec nullName = spec;
    // An empty name and the null string are different things: the empty one is stored as an empty
    // name, the null one is skipped. This loads over the same player, so "d6" is what the first
    // image left there.
    nullName.ranks[3][6].name = kNullName;
    ASSERT_TRUE(LoadObjectBytes(&player, 6, SettingsImage(nullName)));
    EXPECT_EQ(Name(player, 3, 6), u"d6");
}

TEST_F(PlayerProfile, DamagedSettingsImageIsRefusedAndChangesNothing) {
    const std::vector<uint8_t> good = SettingsImage(DefaultSettings(0x0FFF, 0x0100));
    // Builds the default image with the name count of a single entry replaced, so that the count
    // no longer agrees with the name that follows it.
    auto withCount = [](uint32_t rank, uint32_t event, int32_t count) {
        SettingsImageSpec spec = DefaultSettings(0x0FFF, 0x0100);
        spec.countOverrides.push_back({{rank, event}, count});
        return SettingsImage(spec);
    };
    SettingsImageSpec twelve = DefaultSettings(0x0FFF, 0x0100);
    // One character more than "ELEVENCHARS", which the previous test loads successfully.
    twelve.ranks[0][0].name = "TWELVECHARS!";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a name of 12 characters", SettingsImage(twelve)},
        {"a huge name count", withCount(2, 4, 0x7FFFFFFF)},
        {"a negative name count", withCount(4, 8, -2)},
        {"cut in the last values", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"cut in the first rank", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"cut in the bit sets", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
    };
    for (const Case& c : cases) {
        CKY6Player player;
        // Both sets differ from the images' 0x0FFF and 0x0100, and the name differs too. In most
        // cases the bit sets can be read intact before the damage is met, so storing them at once
        // would show here.
        player.m_ui16UnlockD = 0x0031;
        player.m_ui16EventsUnlocked = 0x0007;
        player.m_Records.m_aNames[0][0][0] = u'Z';
        const std::vector<uint8_t> kept = SaveObjectBytes(&player, 6);
        EXPECT_FALSE(LoadObjectBytes(&player, 6, c.bytes)) << c.what;
        EXPECT_EQ(SaveObjectBytes(&player, 6), kept) << c.what;
    }
}

// ---------------------------------------------------------------- profile operations

TEST_F(PlayerProfile, CopyCarriesTheSlotsProgressButNotTheInstallationsRecords) {
    CKY6Player source, target;
    ASSERT_TRUE(LoadObjectBytes(&source, 5, ProfileImage(PlayedProfile())));
    // A load has just set the lives to 12. Giving them another value shows that a copy carries the
    // current lives, although no image stores them.
    source.m_ui8Lives = 4;
    // These three changes, to the events and the records, make the source differ from the target
    // in exactly what the copy must leave behind.
    source.m_ui16EventsUnlocked = 0x01FF;
    source.m_Records.m_aAthletes[2][2] = 99;
    source.m_Records.m_aNames[0][0][0] = u'Q';

    // A target with more flags than the source: only the source's flags are taken, and
    // bytes past the source's count (stale bytes of its block included) are not.
    ProfileImageSpec longer;
    longer.spawnFlags.assign(15, 0x11);
    longer.slotInUse = 0;
    ASSERT_TRUE(LoadObjectBytes(&target, 5, ProfileImage(longer)));
    // Fills the 14 unused bytes of the source's block, 20 less the 6 in use, with a marker. A copy
    // that ran to the target's 15 flags would carry 0x77 into its flags 6 to 14.
    std::memset(source.m_SpawnFlags.Data() + source.m_SpawnFlags.Count(), 0x77,
                source.m_SpawnFlags.Capacity() - source.m_SpawnFlags.Count());
    // Taken before the copy, as the target's own earlier state is what the records, events and set
    // D are compared with afterwards.
    const CKY6Player::Records records = target.m_Records;
    const uint16_t ui16Events = target.m_ui16EventsUnlocked, ui16UnlockD = target.m_ui16UnlockD;

    target.CopyFrom(&source);
    EXPECT_EQ(target.m_ui32LevelImageMask, 0x805u);
    EXPECT_EQ(target.m_fPlayTime, 3725.5f);
    EXPECT_EQ(target.m_bSlotInUse, 0) << "the slot flag is never copied";
    EXPECT_EQ(target.m_ui16EventsUnlocked, ui16Events);
    EXPECT_EQ(target.m_ui16UnlockD, ui16UnlockD);
    EXPECT_EQ(std::memcmp(&target.m_Records, &records, sizeof(records)), 0);
    EXPECT_EQ(target.m_ui8Lives, 4);
    EXPECT_EQ(target.m_ui8StartLives, 9);
    EXPECT_EQ(target.m_i32ClusterIndex, 7);
    EXPECT_EQ(target.m_ui8ClusterByte, 0x42);
    EXPECT_EQ(target.m_i32CoinsTotal, 900);
    EXPECT_EQ(target.m_i32EnemiesBeaten, 321);
    EXPECT_EQ(target.m_ui16ShopBought, 0x0006);
    EXPECT_EQ(target.m_i32OwnedPostCards, 0x12345);
    std::vector<uint8_t> flags(target.m_SpawnFlags.begin(), target.m_SpawnFlags.end());
    std::vector<uint8_t> expected = PlayedProfile().spawnFlags;
    // The source's six flags followed by nine of the target's own 0x11 bytes: the target keeps its
    // count of 15.
    expected.resize(15, 0x11);
    EXPECT_EQ(flags, expected);

    // A shorter target takes only as many as it holds.
    CKY6Player shorter;
    ProfileImageSpec two;
    two.spawnFlags = {9, 9};
    ASSERT_TRUE(LoadObjectBytes(&shorter, 5, ProfileImage(two)));
    // The number of flags copied is the smaller of the two counts, here 2 of the source's 6, and
    // the target does not grow to take the rest.
    shorter.CopyFrom(&source);
    EXPECT_EQ(std::vector<uint8_t>(shorter.m_SpawnFlags.begin(), shorter.m_SpawnFlags.end()),
              (std::vector<uint8_t>{1, 0}));
}

TEST_F(PlayerProfile, ResetStartsANewGameButKeepsTheInstallationsUnlocks) {
    CKY6Player player;
    ASSERT_TRUE(LoadObjectBytes(&player, 5, ProfileImage(PlayedProfile())));
    // Set by hand because the event set belongs to the settings image, not to the profiles image
    // loaded above. Set D needs no such step: its 0x0A11 came with the profile.
    player.m_ui16EventsUnlocked = 0x0100;
    player.m_ui8Lives = 1;
    player.Reset();
    EXPECT_EQ(player.m_ui32LevelImageMask, 0u);
    EXPECT_EQ(player.m_bSlotInUse, 0);
    EXPECT_EQ(player.m_fPlayTime, 0.0f);
    EXPECT_EQ(player.m_i32ClusterIndex, -1);
    EXPECT_EQ(player.m_ui8Lives, 12);
    EXPECT_EQ(player.m_ui8StartLives, 12);
    EXPECT_EQ(player.m_i32CoinsTotal, 0);
    EXPECT_EQ(player.m_ui16ShopOffered, 0);
    EXPECT_EQ(player.m_i32OwnedPostCards, 0);
    EXPECT_EQ(player.m_ui16EventsUnlocked, 0x0100);
    EXPECT_EQ(player.m_ui16UnlockD, 0x0A11);
    // The flags are cleared but their number stays. SetSpawnFlag ignores an index past the count,
    // so a reset that dropped the count would lose the flags of the new game.
    EXPECT_EQ(player.m_SpawnFlags.Count(), 6u);
    for (uint8_t flag : player.m_SpawnFlags) EXPECT_EQ(flag, 0);

    // Differs from the 12 that the reset gave, so the refill is seen to use the profile's starting
    // lives and not a fixed number.
    player.m_ui8StartLives = 5;
    player.RefillLives();
    EXPECT_EQ(player.m_ui8Lives, 5);
    player.SetSpawnFlag(2, 1);
    // Index 6 is the first one outside the six flags, though the block has room for 20: the limit
    // is the count, not the capacity.
    player.SetSpawnFlag(6, 1);  // past the count: ignored
    EXPECT_EQ(player.m_SpawnFlags[2], 1);
    EXPECT_EQ(player.m_SpawnFlags.Count(), 6u);

    // Start at -1 so that the zeros expected below must have been written by CountProgress.
    int32_t i32Freed = -1, i32Total = -1;
    player.CountProgress(&i32Freed, &i32Total);
    EXPECT_EQ(i32Freed, 0);
    EXPECT_EQ(i32Total, 0);
}

TEST_F(PlayerProfile, RewardsRaiseSkillsWithinTheManagersLimitsAndAddTheirBits) {
    CKY6GameManager manager;
    CKGameManagerInterface* pOld = CKYellowPages::GetGameManager();
    // MergeRewards and GetSkillA take their limits from the game manager named in CKYellowPages,
    // so this one has to be in place before the first merge.
    CKYellowPages::SetGameManager(&manager);
    manager.m_ui8MaxSkillA = 4;
    manager.m_ui8MaxSkillB = 2;
    struct Case {
        uint8_t have, reward, expected;
    };
    // A skill takes the reward's value only if that is higher than its own and within the limit.
    // With a limit of 4, 2 and 4 give 4, but 2 and 5 stay at 2: a reward beyond the limit is
    // dropped, not cut down to it. A lower reward, as in 3 and 1, changes nothing.
    const Case skillA[] = {{2, 3, 3}, {2, 4, 4}, {2, 5, 2}, {3, 1, 3}};
    const Case skillB[] = {{0, 2, 2}, {1, 3, 1}, {2, 1, 2}};
    for (const Case& c : skillA) {
        CKY6Player player;
        player.m_ui8SkillA = c.have;
        CKY6RewardRecord reward;
        reward.m_ui8SkillA = c.reward;
        player.MergeRewards(reward);
        EXPECT_EQ(player.m_ui8SkillA, c.expected) << int(c.have) << " + " << int(c.reward);
    }
    for (const Case& c : skillB) {
        CKY6Player player;
        player.m_ui8SkillB = c.have;
        CKY6RewardRecord reward;
        reward.m_ui8SkillB = c.reward;
        player.MergeRewards(reward);
        EXPECT_EQ(player.m_ui8SkillB, c.expected) << int(c.have) << " + " << int(c.reward);
    }

    // Bits past the nine (twelve for set D) are not the rewards'; the upgrade is taken
    // whatever it is; bit 0 of the shop set also marks the first article bought.
    CKY6Player player;
    player.m_ui16EventsUnlocked = 0x0001;
    player.m_ui16UnlockD = 0x0011;
    player.m_ui8Upgrade = 7;
    CKY6RewardRecord reward;
    // Lower than the 7 the player has, to show that the upgrade is replaced, where a skill would
    // have kept the higher value.
    reward.m_ui8Upgrade = 2;
    for (uint16_t& set : reward.m_aui16Sets) set = 0xFFFF;
    player.MergeRewards(reward);
    EXPECT_EQ(player.m_ui8Upgrade, 2);
    EXPECT_EQ(player.m_ui16EventsUnlocked, 0x01FF);
    EXPECT_EQ(player.m_ui16UnlockB, 0x01FF);
    EXPECT_EQ(player.m_ui16UnlockC, 0x01FF);
    EXPECT_EQ(player.m_ui16UnlockD, 0x0FFF);
    EXPECT_EQ(player.m_ui16ShopOffered, 0x01FF);
    EXPECT_EQ(player.m_ui16ShopBought, 0x0001);
    CKY6Player noShop;
    // Entry 4 is the shop set. 0x0006 has bits 1 and 2 but not bit 0, so two articles are offered
    // and none is marked as bought.
    reward.m_aui16Sets[4] = 0x0006;
    noShop.MergeRewards(reward);
    EXPECT_EQ(noShop.m_ui16ShopOffered, 0x0006);
    EXPECT_EQ(noShop.m_ui16ShopBought, 0);

    // A game state grants its reward to the manager's current profile.
    CKY6GameState state;
    state.m_Reward.m_ui8SkillA = 4;
    // Entry 1 goes to set B. Bit 5 is already among the player's 0x01FF, so the first grant can
    // only show that no bits are lost; set B is cleared before the second to see 0x0020 arrive
    // alone.
    state.m_Reward.m_aui16Sets[1] = 0x0020;
    manager.m_pCurrentPlayer = &player;
    state.GrantRewards();
    EXPECT_EQ(player.m_ui8SkillA, 4);
    EXPECT_EQ(player.m_ui16UnlockB, 0x01FF);
    player.m_ui16UnlockB = 0;
    state.GrantRewards();
    EXPECT_EQ(player.m_ui16UnlockB, 0x0020);

    // The event mode plays at the manager's limit.
    player.m_ui8SkillA = 1;
    EXPECT_EQ(player.GetSkillA(), 1);
    manager.m_ui32Flags2 |= CKY6GameManager::FLAG2_CONTEST_MODE;
    EXPECT_EQ(player.GetSkillA(), 4);

    // Refreshing takes the cluster the game structure recorded, and the world's state.
    CKY6GameStructure structure;
    structure.m_i32ClusterIndex = 5;
    structure.m_ui8ClusterByte = 0x21;
    // The manager and the game state must both lead to the same structure before Refresh is
    // called.
    manager.m_pGameStructure = &structure;
    state.m_pGameStructure = &structure;
    player.m_pGameState = &state;
    player.Refresh();
    EXPECT_EQ(player.m_i32ClusterIndex, 5);
    EXPECT_EQ(player.m_ui8ClusterByte, 0x21);
    // The structure and the player are locals declared after the manager and so are destroyed
    // before it. The pointers are cleared, and the old manager put back, so that nothing is left
    // naming an object that is gone.
    manager.m_pGameStructure = nullptr;
    manager.m_pCurrentPlayer = nullptr;
    CKYellowPages::SetGameManager(pOld);
}

}  // namespace
