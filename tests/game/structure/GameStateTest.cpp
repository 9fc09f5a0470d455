// The game's game state: its definition and level part read from bytes built by hand, its
// profiles image read and written byte for byte, damaged images refused without a trace,
// and what it takes from and gives back to the world's bird zones and items.
#include <gtest/gtest.h>

#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "core/structure/CKGameLevel.h"
#include "game/structure/CKY6GameBirdZone.h"
#include "game/structure/CKY6GameBirdlime.h"
#include "game/structure/CKY6GameShield.h"
#include "game/structure/CKY6GameState.h"
#include "game/structure/CKY6GameTalc.h"
#include "game/structure/CKY6Player.h"
#include "support/core/EngineFixture.h"
#include "writers/game/ProfileRecords.h"
#include "support/graphics/TableResolver.h"

using namespace testdata;

namespace {

// Takes CKY6GameState through its ways in and out: the definition (load kind 1), a level's part
// (0), the profile image (5, loaded and saved), and Capture and Apply against the live zones and
// items. The fixture owns those objects and a resolver table, and records name an object by its
// index in that table. Most tests begin with Define, which loads the definition and then calls
// AfterLoad, because the zone entries hold no states before that. SetBirds gives a zone equal
// starting and current values; tests then change the current ones to see which of the two a step
// reads or writes.
void SetBirds(CKY6GameBirdZone& a_Zone, int32_t a_i32Initial, const std::vector<uint8_t>& a_States) {
    a_Zone.m_i32BirdsInitial = a_Zone.m_i32BirdsLeft = a_i32Initial;
    a_Zone.m_BirdStatesInitial.m_ui32Count = 0;
    a_Zone.m_BirdStates.m_ui32Count = 0;
    for (uint8_t ui8State : a_States) {
        a_Zone.m_BirdStatesInitial.Append(ui8State);
        a_Zone.m_BirdStates.Append(ui8State);
    }
}

// Copies an entry's states, which are held as a pointer and a count. With a count of 0 both ends
// are the same and the result is empty. The overload for zones lets one expected vector serve for
// both sides of a capture.
std::vector<uint8_t> States(const CKY6GameState::ZoneEntry& a_Entry) {
    return std::vector<uint8_t>(a_Entry.m_pStates, a_Entry.m_pStates + a_Entry.m_ui32StateCount);
}
std::vector<uint8_t> States(const CKY6GameBirdZone& a_Zone) {
    return std::vector<uint8_t>(a_Zone.m_BirdStates.begin(), a_Zone.m_BirdStates.end());
}

// The objects the records name, by index: three zones of the game file (3, 0 and 5
// birds), one item of each list and a second of list 3, the level they belong to, a
// zone and an item that a level adds.
class GameStateTest : public LoaderFixture {
protected:
    // The values are the references written into the records and must match the order of
    // m_Table.m_Objects. They do not follow the members: ZONE_D is 8 although it is m_aZones[3]. A
    // new object needs the same position in both lists.
    enum : int32_t { ZONE_A, ZONE_B, ZONE_C, ITEM_1, ITEM_2, ITEM_3, ITEM_3B, LEVEL, ZONE_D, ITEM_3C };

    void SetUp() override {
        LoaderFixture::SetUp();
        SetBirds(m_aZones[0], 3, {1, 2, 3});
        SetBirds(m_aZones[1], 0, {});
        SetBirds(m_aZones[2], 5, {0, 0, 1, 0, 1});
        SetBirds(m_aZones[3], 2, {4, 4});
        for (CKY6GameBirdZone& zone : m_aZones) zone.m_pLink = &m_Level;
        // m_Items3b and m_Items3c get no link here. The test that removes a level relies on these
        // links to tell what belongs to it.
        m_Items1.m_pLink = m_Items2.m_pLink = m_Items3.m_pLink = &m_Level;
        m_Table.m_Objects = {&m_aZones[0], &m_aZones[1], &m_aZones[2], &m_Items1, &m_Items2,
                             &m_Items3,    &m_Items3b,   &m_Level,    &m_aZones[3], &m_Items3c};
    }

    static StateDefinitionSpec Definition() {
        StateDefinitionSpec spec;
        // This list is what the state later gives out as List(1): one level with the byte 0.
        spec.base[0] = {{LEVEL, 0}};
        spec.zones = {ZONE_A, ZONE_B, ZONE_C};
        spec.items1 = {ITEM_1};
        spec.items2 = {ITEM_2};
        // The two items start with different states, 1 and 0, so that an exchange of the two would
        // be noticed.
        spec.items3 = {{ITEM_3, 1}, {ITEM_3B, 0}};
        spec.reward = {3, 2, 5, {0x0201, 0x0102, 0x0004, 0x1010, 0x0003}};
        return spec;
    }

    // A state as the game file leaves it.
    void Define(CKY6GameState& a_State) {
        // An ASSERT in a helper leaves just the helper, so after a failed load the calling test
        // runs on with a half-made state; the first failure reported is the one to look at.
        ASSERT_TRUE(LoadObjectBytes(&a_State, 1, StateDefinition(Definition()), &m_Table));
        a_State.AfterLoad(1);
    }

    // Fits the shape of Definition(): 3, 0 and 5 zone states, and item lists of 1, 1 and 2 bytes.
    // The bird counts 2 and 4 and the state bytes differ from the zones' starting values, so a
    // loaded image cannot be mistaken for the defaults.
    static StateImageSpec Image() {
        StateImageSpec image;
        image.base[0] = {1};
        image.zones = {{2, {7, 8, 9}}, {0, {}}, {4, {1, 2, 3, 4, 5}}};
        image.items = {std::vector<uint8_t>{1}, std::vector<uint8_t>{0}, std::vector<uint8_t>{0, 1}};
        return image;
    }

    CKY6GameBirdZone m_aZones[4];
    CKY6GameBirdlime m_Items1;
    CKY6GameShield m_Items2;
    CKY6GameTalc m_Items3, m_Items3b, m_Items3c;
    CKGameLevel m_Level;
    TableResolver m_Table;
};

TEST_F(GameStateTest, DefinitionListsZonesItemsAndReward) {
    CKBaseObject* pObject = CreateObjectById(CKY6GameState::kClassId);
    ASSERT_NE(pObject, nullptr);
    auto* pState = static_cast<CKY6GameState*>(pObject);
    for (uint32_t id : {21836u, 13004u, 13068u, 12u}) EXPECT_TRUE(pState->IsKindOf(id)) << id;
    EXPECT_EQ(pState->GetClassIndex(), 341u);

    ASSERT_TRUE(LoadObjectBytes(pState, 1, StateDefinition(Definition()), &m_Table));
    EXPECT_TRUE(pState->IsDefinedByGame());
    ASSERT_EQ(pState->m_ZoneEntries.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pState->m_ZoneEntries[i].m_pZone, &m_aZones[i]);
        EXPECT_EQ(pState->m_ZoneEntries[i].m_i32Count, m_aZones[i].m_i32BirdsInitial);
        // Loading the definition takes the bird count from the zone but no states yet; AfterLoad
        // copies those further down.
        EXPECT_EQ(pState->m_ZoneEntries[i].m_ui32StateCount, 0u);
    }
    ASSERT_EQ(pState->m_ItemEntries1.Count(), 1u);
    EXPECT_EQ(pState->m_ItemEntries1[0].m_pItem, &m_Items1);
    ASSERT_EQ(pState->m_ItemEntries2.Count(), 1u);
    ASSERT_EQ(pState->m_ItemEntries3.Count(), 2u);
    EXPECT_EQ(pState->m_ItemEntries3[0].m_ui8State, 1);
    EXPECT_EQ(pState->m_ItemEntries3[1].m_ui8State, 0);
    EXPECT_EQ(pState->m_Reward.m_ui8SkillA, 3);
    EXPECT_EQ(pState->m_Reward.m_ui8SkillB, 2);
    EXPECT_EQ(pState->m_Reward.m_ui8Upgrade, 5);
    EXPECT_EQ(pState->m_Reward.m_aui16Sets[3], 0x1010);
    EXPECT_EQ(pState->m_Reward.m_aui16Sets[4], 0x0003);
    // The sum over the three entries: 3 + 0 + 5.
    EXPECT_EQ(pState->TotalBirds(), 8);

    // After the game file, every entry starts from its zone.
    m_aZones[2].m_BirdStates[0] = 9;
    pState->AfterLoad(1);
    EXPECT_EQ(States(pState->m_ZoneEntries[0]), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(States(pState->m_ZoneEntries[2]), (std::vector<uint8_t>{0, 0, 1, 0, 1}));
    DestroyObject(pState);

    // A list naming the wrong kind of object, or nothing, is refused.
    struct Case {
        const char* what;
        StateDefinitionSpec spec;
        size_t cut;
    } cases[] = {{"an item as zone", Definition(), 0}, {"nothing as item", Definition(), 0},
                 {"cut in the last item list", Definition(), 12}};
    // The first two cases begin as valid definitions and get one wrong reference each, so the
    // refusal can come from nothing else. ITEM_1 resolves to a real object that is no zone.
    cases[0].spec.zones[1] = ITEM_1;
    cases[1].spec.items2 = {kNoRef};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = StateDefinition(c.spec);
        // Takes the given number of bytes off the end; a cut of 0 leaves the record whole.
        bytes.resize(bytes.size() - c.cut);
        CKY6GameState state;
        EXPECT_FALSE(LoadObjectBytes(&state, 1, bytes, &m_Table)) << c.what;
    }
}

TEST_F(GameStateTest, LevelPartAddsNewEntriesAndPassesListedOnesByTheirEndOffsets) {
    CKY6GameState state;
    Define(state);
    // Listed entries carry bytes of a later record version that only the end offset passes.
    std::array<std::vector<LevelEntry>, 4> own = {
        std::vector<LevelEntry>{{ZONE_A, 0, -1, {0xEE, 0xEE, 0xEE}}, {ZONE_D}},
        std::vector<LevelEntry>{},
        std::vector<LevelEntry>{{ITEM_2, 0, -1, {0xEE}}},
        std::vector<LevelEntry>{{ITEM_3B, 1, -1, {0xEE, 0xEE}}, {ITEM_3C, 1}},
    };
    // Starts at -1 so that the 0 expected below must come from the load. It means the record was
    // read to its end, extra bytes included; a reader that ignored the end offsets would take the
    // 0xEE bytes for the next entry.
    int64_t i64Left = -1;
    ASSERT_TRUE(LoadObjectBytes(&state, 0, StateLevelPart({}, own), &m_Table, &i64Left));
    EXPECT_EQ(i64Left, 0);
    // ZONE_A was listed already and is passed over, ZONE_D is new: 3 + 1 entries.
    ASSERT_EQ(state.m_ZoneEntries.Count(), 4u);
    EXPECT_EQ(state.m_ZoneEntries[3].m_pZone, &m_aZones[3]);
    // A new entry takes its bird count from the zone, as the entries of the definition do.
    EXPECT_EQ(state.m_ZoneEntries[3].m_i32Count, 2);
    EXPECT_EQ(state.m_ItemEntries2.Count(), 1u);
    ASSERT_EQ(state.m_ItemEntries3.Count(), 3u);
    // The level part carries state 1 for ITEM_3B, but the entry had 0 from the definition, and the
    // state already held wins.
    EXPECT_EQ(state.m_ItemEntries3[1].m_ui8State, 0) << "a listed entry keeps its state";
    EXPECT_EQ(state.m_ItemEntries3[2].m_pItem, &m_Items3c);
    EXPECT_EQ(state.m_ItemEntries3[2].m_ui8State, 1);
    EXPECT_EQ(state.FindItemEntry3(&m_Items3c), 2);
    EXPECT_EQ(state.FindZoneEntry(&m_aZones[3]), 3);

    // An end offset behind the entry or past the stream is refused.
    for (int64_t end : {int64_t{2}, int64_t{100000}}) {
        CKY6GameState other;
        Define(other);
        // ZONE_B is in the definition, so its entry is one that the reader passes by the end
        // offset, which makes a wrong offset matter.
        std::array<std::vector<LevelEntry>, 4> bad = {std::vector<LevelEntry>{{ZONE_B, 0, end}}, {}, {}, {}};
        EXPECT_FALSE(LoadObjectBytes(&other, 0, StateLevelPart({}, bad), &m_Table)) << end;
    }
}

TEST_F(GameStateTest, ProfilesImageLoadsAndSavesTheSameBytes) {
    CKY6GameState state;
    Define(state);
    const std::vector<uint8_t> image = StateImage(Image());
    ASSERT_TRUE(LoadObjectBytes(&state, 5, image, &m_Table));
    EXPECT_EQ(state.List(1).m_Bytes[0], 1);
    EXPECT_EQ(state.m_ZoneEntries[0].m_i32Count, 2);
    EXPECT_EQ(States(state.m_ZoneEntries[0]), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(state.m_ZoneEntries[1].m_i32Count, 0);
    EXPECT_EQ(States(state.m_ZoneEntries[2]), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Five states need room for five, yet the capacity must be at least 8: it is not cut down to
    // the count.
    EXPECT_GE(state.m_ZoneEntries[2].m_ui32Capacity, 8u);
    EXPECT_EQ(state.m_ItemEntries1[0].m_ui8State, 1);
    EXPECT_EQ(state.m_ItemEntries3[0].m_ui8State, 0);
    EXPECT_EQ(state.m_ItemEntries3[1].m_ui8State, 1);
    // Saving right after loading has to give back the same bytes, so a field that is read but not
    // written, or written in another order, is found here.
    EXPECT_EQ(SaveObjectBytes(&state, 5), image);

    // A state without zones writes its items' bytes only.
    CKY6GameState noZones;
    StateDefinitionSpec spec;
    spec.items3 = {{ITEM_3, 1}};
    ASSERT_TRUE(LoadObjectBytes(&noZones, 1, StateDefinition(spec), &m_Table));
    ByteWriter expected;
    // The expected image is a reference to nothing followed by the one item's byte. Lists without
    // entries leave no bytes behind, not even a count.
    expected.Ref(kNoRef).U8(1);
    EXPECT_EQ(SaveObjectBytes(&noZones, 5), expected.bytes);
}

TEST_F(GameStateTest, DamagedImageIsRefusedAndChangesNothing) {
    CKY6GameState state;
    Define(state);
    // The base byte, the bird counts and the states of the zones with birds differ from those of
    // Image(), so a value that slips in from a refused image changes the saved bytes.
    StateImageSpec before = Image();
    before.base[0] = {0};
    before.zones = {{1, {5, 5, 5}}, {0, {}}, {3, {6, 6, 6, 6, 6}}};
    ASSERT_TRUE(LoadObjectBytes(&state, 5, StateImage(before), &m_Table));
    const std::vector<uint8_t> kept = SaveObjectBytes(&state, 5);

    const std::vector<uint8_t> image = StateImage(Image());
    StateImageSpec wrongSpawn = Image();
    wrongSpawn.spawnPoint = ZONE_A;  // not a spawn point
    // Cuts of 0 up to size - 1 bytes give each shorter beginning of the image. The last pass, with
    // cut equal to the size, uses an image of full length whose spawn reference is of the wrong
    // kind. The same state goes through all passes, so a change made by one of them would show.
    for (size_t cut = 0; cut <= image.size(); ++cut) {
        std::vector<uint8_t> bytes = cut < image.size() ? std::vector<uint8_t>(image.begin(), image.begin() + cut)
                                                         : StateImage(wrongSpawn);
        EXPECT_FALSE(LoadObjectBytes(&state, 5, bytes, &m_Table)) << cut;
        EXPECT_EQ(SaveObjectBytes(&state, 5), kept) << cut;
    }
}

TEST_F(GameStateTest, CaptureThenApplyGivesTheWorldBackAsItWas) {
    CKY6GameState state;
    Define(state);
    m_aZones[0].m_i32BirdsLeft = 1;
    m_aZones[0].m_BirdStates[1] = 7;
    m_aZones[2].m_i32BirdsLeft = 4;
    m_aZones[2].m_BirdStates[4] = 0;
    m_Items1.SetDoneBit(true);
    m_Items3b.SetDoneBit(true);
    // Capture copies the live values into the entries. It clears as well as sets: m_Items3 was
    // defined with state 1, but its done bit is not set, so its entry becomes 0.
    state.Capture();
    EXPECT_EQ(state.m_ItemEntries1[0].m_ui8State, 1);
    EXPECT_EQ(state.m_ItemEntries3[0].m_ui8State, 0);
    int32_t i32Freed = 0, i32Total = 0;
    CKY6Player player;
    player.m_pGameState = &state;
    // Freed birds are the total less those left in the entries: 8 - (1 + 0 + 4) = 3.
    player.CountProgress(&i32Freed, &i32Total);
    EXPECT_EQ(i32Total, 8);
    EXPECT_EQ(i32Freed, 3);

    // Puts the world's zones and items back to their start but leaves the captured entries alone,
    // since Apply still has to bring the old values back from them.
    state.ResetOwnLists();
    EXPECT_EQ(m_aZones[0].m_i32BirdsLeft, 3);
    EXPECT_EQ(States(m_aZones[0]), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(m_Items1.IsDoneBitSet());

    state.Apply();
    EXPECT_EQ(m_aZones[0].m_i32BirdsLeft, 1);
    EXPECT_EQ(States(m_aZones[0]), (std::vector<uint8_t>{1, 7, 3}));
    EXPECT_EQ(m_aZones[2].m_i32BirdsLeft, 4);
    EXPECT_EQ(States(m_aZones[2]), (std::vector<uint8_t>{0, 0, 1, 0, 0}));
    EXPECT_TRUE(m_Items1.IsDoneBitSet());
    EXPECT_FALSE(m_Items3.IsDoneBitSet());
    EXPECT_TRUE(m_Items3b.IsDoneBitSet());

    // An entry never captured gives the zone its starting states.
    CKY6GameState fresh;
    ASSERT_TRUE(LoadObjectBytes(&fresh, 1, StateDefinition(Definition()), &m_Table));
    fresh.ApplyOwnLists();
    EXPECT_EQ(States(m_aZones[0]), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(GameStateTest, CopyMakesEveryEntryEqualToTheOthers) {
    CKY6GameState source, target;
    Define(source);
    Define(target);
    ASSERT_TRUE(LoadObjectBytes(&source, 5, StateImage(Image()), &m_Table));
    // The reward is no part of the check on saved bytes, so it gets its own value, 9 instead of
    // the defined 5, to show that CopyFrom takes it along.
    source.m_Reward.m_ui8Upgrade = 9;
    target.CopyFrom(&source);
    EXPECT_EQ(SaveObjectBytes(&target, 5), SaveObjectBytes(&source, 5));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(target.m_ZoneEntries[i].m_i32Count, source.m_ZoneEntries[i].m_i32Count);
        EXPECT_EQ(States(target.m_ZoneEntries[i]), States(source.m_ZoneEntries[i]));
    }
    EXPECT_EQ(target.m_Reward.m_ui8Upgrade, 9);

    // Copying zone entries position by position takes the zones too.
    CKY6GameState other;
    ASSERT_TRUE(LoadObjectBytes(&other, 1, StateDefinition(Definition()), &m_Table));
    // Puts a foreign zone into slot 0. The copy goes by position and not by looking up the zone,
    // so the slot ends with the source's zone again.
    other.m_ZoneEntries[0].m_pZone = &m_aZones[3];
    // The target's entries have no states yet, so the copy must make room for them too, up to the
    // five of the third zone.
    other.CopyZoneEntries(&source);
    EXPECT_EQ(other.m_ZoneEntries[0].m_pZone, &m_aZones[0]);
    EXPECT_EQ(States(other.m_ZoneEntries[2]), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // Finds the entry by its zone; m_aZones[2] sits in slot 2.
    other.SetZoneCount(&m_aZones[2], 1);
    EXPECT_EQ(other.m_ZoneEntries[2].m_i32Count, 1);
}

TEST_F(GameStateTest, RemovingALevelRemovesItsZonesAndItems) {
    CKY6GameState state;
    Define(state);
    CKGameLevel otherLevel;
    // Moves the middle zone and the second item of list 3 to another level, so that entries have
    // to go from in front of and behind those that stay.
    m_aZones[1].m_pLink = &otherLevel;
    m_Items3b.m_pLink = &otherLevel;
    ASSERT_EQ(state.List(1).m_Objects.Count(), 1u);
    // Takes the first entry out of list 1, which is the level itself. Zone and item entries linked
    // to that level go with it, and the remaining ones close up: the old zone entry 1 is found at
    // 0.
    state.RemoveEntry(1, 0);
    EXPECT_EQ(state.List(1).m_Objects.Count(), 0u);
    ASSERT_EQ(state.m_ZoneEntries.Count(), 1u);
    EXPECT_EQ(state.m_ZoneEntries[0].m_pZone, &m_aZones[1]);
    EXPECT_EQ(state.m_ItemEntries1.Count(), 0u);
    EXPECT_EQ(state.m_ItemEntries2.Count(), 0u);
    ASSERT_EQ(state.m_ItemEntries3.Count(), 1u);
    EXPECT_EQ(state.m_ItemEntries3[0].m_pItem, &m_Items3b);
}

}  // namespace
