/*
 * Writes team dictionaries and teams to memory, reads them back, and checks the slots, players and
 * texture overrides or the error code. A team refers to dictionary elements by index, so the
 * fixture's Read parses the dictionary first and hands it to the team reader. Overrides name
 * textures, which have to be loaded before that. The fixture owns the team, the dictionary and the
 * textures, and its TearDown releases them in that order.
 */
#include <gtest/gtest.h>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "formats/scene/TeamStream.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

namespace {

class TeamStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitAttachPlugins();
        KitErrorClear();
    }
    void TearDown() override {
        // The team goes before the dictionary it was read against. Either pointer may be null
        // here, as when a test reads a dictionary alone.
        KitTeamDestroy(m_pTeam);
        KitTeamDictionaryDestroy(m_pDictionary);
        if (m_pTextures) KitTexDictionaryDestroy(m_pTextures);
    }
    // Reads the dictionary, then the team after it.
    bool Read(const Bytes& a_Dictionary, const Bytes& a_Team) {
        // One buffer holds both chunks back to back. It is local, which suffices because the
        // stream is closed before the function returns.
        Bytes bytes = Cat({a_Dictionary, a_Team});
        BinStream* pStream = BinStreamOpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint32_t ui32Size = 0;
        if (BinStreamFindChunk(pStream, CHUNK_TEAM_DICTIONARY, &ui32Size, nullptr)) {
            // The scope object ends with this block, so it is finished with the dictionary chunk
            // before the team chunk is looked for.
            BinStreamChunkScope scope(pStream, ui32Size);
            m_pDictionary = TeamDictionaryStreamRead(pStream);
        }
        if (m_pDictionary && !a_Team.empty() && BinStreamFindChunk(pStream, CHUNK_TEAM, &ui32Size, nullptr)) {
            BinStreamChunkScope scope(pStream, ui32Size);
            m_pTeam = TeamStreamRead(pStream, m_pDictionary);
        }
        BinStreamClose(pStream, nullptr);
        // An empty a_Team means that the dictionary alone decides the result.
        return m_pDictionary && (a_Team.empty() || m_pTeam);
    }
    // Call it before Read. The dictionary is not passed to the team reader, which looks textures
    // up by name. The test keeps just the dictionary, and destroying it is the whole cleanup.
    void LoadTexture(const char* a_szName) {
        m_pTextures = KitTexDictionaryCreate();
        KitTexture* pTexture = KitTextureCreate(nullptr);
        KitTextureSetName(pTexture, a_szName);
        KitTexDictionaryAddTexture(m_pTextures, pTexture);
    }

    KitTeamDictionary* m_pDictionary = nullptr;
    KitTeam* m_pTeam = nullptr;
    KitTexDictionary* m_pTextures = nullptr;
};

// Bit n of an element's mask says that slot n has an atomic in the file: 0x05 fills slots 0 and 2
// and leaves slot 1 null. Atomics of the kind 2 element come without a frame, while the kind 1
// element has a frame and a node id for its slot.
TEST_F(TeamStreamTest, DictionaryReadsTheSlotsItsMasksName) {
    ASSERT_TRUE(Read(TeamDictionaryChunk({{2, 0, 0}, {2, 0x05, 0}, {1, 0x05, 9}}), {})) << KitLastError().m_szMessage;
    ASSERT_EQ(m_pDictionary->m_ui32ElementCount, 3u);
    const KitTeamElement* e = m_pDictionary->m_pElements;
    for (KitAtomic* p : e[0].m_apSlots) EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(e[1].m_apSlots[0] && e[1].m_apSlots[2]);
    EXPECT_EQ(e[1].m_apSlots[1], nullptr);
    EXPECT_EQ(e[1].m_apSlots[0]->m_pFrame, nullptr);
    EXPECT_EQ(e[2].m_i32Kind, 1);
    EXPECT_EQ(e[2].m_ai32NodeIds[2], 9);
    EXPECT_NE(e[2].m_apSlots[2]->m_pFrame, nullptr);
    EXPECT_EQ(e[2].m_apSlots[2]->m_pGeometry->m_i32Vertices, 3);
}

// Override kind 3 counts players from the end: with four players, 0 means player 3. The override
// whose texture is absent is dropped without failing the team, so one of the two remains.
TEST_F(TeamStreamTest, PlayersShowElementsAndOverridesNameTheirPlayer) {
    LoadTexture("crowd");
    SceneTeamOverride byEnd;
    byEnd.m_aiFields[0] = 3;  // kind 3, element 0, slot 0, material 0, player 0 counted from the end
    byEnd.m_szTexture = "crowd";
    SceneTeamOverride missing;
    missing.m_aiFields[0] = 1;
    missing.m_szTexture = "absent";
    std::vector<SceneTeamPlayer> players(4);
    players[1].m_Elements = {0};
    // Flag bits beyond the two known ones are cut off, so 0xFF leaves active and switch.
    players[2].m_i32Flags = 0xFF;
    ASSERT_TRUE(Read(TeamDictionaryChunk({{2, 0x01, 0}}), TeamChunk(1, players, {byEnd, missing}, 20.0f)))
        << KitLastError().m_szMessage;
    EXPECT_EQ(m_pTeam->m_ui32PlayerCount, 4u);
    EXPECT_EQ(m_pTeam->m_fInvDistance, 0.25f);
    // A player given no element reads as -1 with its element bit clear; player 1 shows element 0
    // and has bit 0 set.
    EXPECT_EQ(m_pTeam->m_pPlayers[0].m_pElements[0], -1);
    EXPECT_EQ(m_pTeam->m_pPlayers[0].m_ui32ElementFlags, 0u);
    EXPECT_NE(m_pTeam->m_pPlayers[0].m_pFrame, nullptr);
    EXPECT_EQ(m_pTeam->m_pPlayers[1].m_pElements[0], 0);
    EXPECT_EQ(m_pTeam->m_pPlayers[1].m_ui32ElementFlags, 1u);
    EXPECT_EQ(m_pTeam->m_pPlayers[2].m_ui32Flags, KIT_TEAM_PLAYER_ACTIVE | KIT_TEAM_PLAYER_SWITCH);
    ASSERT_EQ(m_pTeam->m_ui32OverrideCount, 1u);
    EXPECT_EQ(m_pTeam->m_pOverrides[0].m_i32Player, 3);
}

// The override's fields are kind, element, slot, material and player in that order. Material 4 is
// past the geometry's list, and player 2 is past a team of one. Mask 0x80 sets bit 7, where slots
// run from 0 to 6.
TEST_F(TeamStreamTest, BadTeamsAreRefused) {
    SceneTeamPlayer beyond;
    beyond.m_Elements = {1};
    SceneTeamOverride noMaterial;
    noMaterial.m_aiFields[0] = 1;
    noMaterial.m_aiFields[3] = 4;
    noMaterial.m_szTexture = "crowd";
    SceneTeamOverride noPlayer = noMaterial;
    noPlayer.m_aiFields[0] = 2;
    noPlayer.m_aiFields[3] = 0;
    noPlayer.m_aiFields[4] = 2;
    Bytes bigMask = TeamDictionaryChunk({{2, 0x80, 0}});
    struct Case {
        const char* name;
        Bytes dictionary, team;
    } cases[] = {
        {"slot mask beyond seven slots", bigMask, {}},
        {"element count beyond the bytes", Chunk(0x22, Cat({Struct(Words({1000, 7}))})), {}},
        {"element count other than the dictionary's", TeamDictionaryChunk({{2, 1, 0}}), TeamChunk(2, {}, {})},
        {"element index beyond the dictionary", TeamDictionaryChunk({{2, 1, 0}}), TeamChunk(1, {beyond}, {})},
        {"override material beyond the geometry", TeamDictionaryChunk({{2, 1, 0}}), TeamChunk(1, {{}}, {noMaterial})},
        {"override player beyond the team", TeamDictionaryChunk({{2, 1, 0}}), TeamChunk(1, {{}}, {noPlayer})},
        {"player count beyond the bytes", TeamDictionaryChunk({{2, 1, 0}}),
         Chunk(0x1C, Cat({Struct(Words({1, 5000})), Reals({1, 5})}))},
    };
    // The overrides name this texture. Were it absent, they would be dropped as unresolved and
    // their bad indices would not cause a refusal.
    LoadTexture("crowd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitErrorClear();
        EXPECT_FALSE(Read(c.dictionary, c.team));
        EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_BAD_DATA) << KitLastError().m_szMessage;
        KitTeamDestroy(m_pTeam);
        KitTeamDictionaryDestroy(m_pDictionary);
        // Read assigns these pointers just when it finds the chunk, so a stale dictionary would
        // let the next case go on with the wrong one, and TearDown would destroy the objects a
        // second time.
        m_pTeam = nullptr;
        m_pDictionary = nullptr;
    }
}

}  // namespace
