// The spark effect's level records: the data, the node and the sparks of its chain read
// what a save writes back; records that lie (cut short, no number, a negative count, more
// sparks than the tank holds, a reference of the wrong kind, a scene node without a tank
// for sparks) are refused with the record named and leave the object as it was; and a
// chain that loops or runs into another node's is cut when the level is after-loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "SparkFixture.h"
#include "graphics/scene/CNode.h"

namespace sparktest {
namespace {

using testdata::RecordData;

// Loads level records into objects, compares fields and saved bytes with the specs they were built
// from, and feeds in bad records and tangled chains. A refusal shows in three places: the load
// returns false, the last error names the record, and the object keeps its fresh values. That
// error is shared state, so it has to be cleared before each attempt, or an older text would pass
// for a new one. It is matched as a substring, so "spark" also fits "spark node". The last test
// finds it set by loads that succeed, because the chains are cut afterwards.
bool Refused(const char* a_szRecord) { return std::string(LastRecordError()).find(a_szRecord) != std::string::npos; }

class SparkRecordsTest : public SparkFixture {};

TEST_F(SparkRecordsTest, TheDataReadsItsFieldsInOrderAndSavesThemBack) {
    // Fields not set here keep the spec's defaults, and some of those are checked as well, such as
    // the acceleration of -9.8 on y.
    testdata::SparkFxDataSpec spec;
    spec.variant = 3;
    spec.emitDuration = 2.5f;
    spec.transparency = 1;
    spec.speed = 6.0f, spec.speedVariation = 1.5f;
    // The parts of a vector differ from each other, so a swap among them shows.
    spec.accelVariation = {0.25f, 0.5f, 0.75f};
    spec.life = 0.75f, spec.lifeVariation = 0.125f;
    spec.interval = 0.2f, spec.intervalVariation = 0.05f;
    // Above 127, so a byte read as signed would come back as -56.
    spec.burstCount = 200;
    spec.startSize = {0.6f, 0.15f};
    spec.endSizeVariation = {0.02f, 0.01f};
    spec.direction = {1.0f, 2.0f, 3.0f};
    spec.directionVariation = {0.1f, 0.2f, 0.3f};
    spec.drag = 0.4f, spec.dragVariation = 0.1f;
    spec.emitterSize = {2.0f, 4.0f, 6.0f};
    spec.startColourB = {1, 2, 3, 4};
    spec.endColourA = {5, 6, 7, 8};
    spec.flags = 0x5;
    // Built from the spec alone, so the comparison at the end does not lean on what the load did.
    const std::vector<uint8_t> bytes = RecordData(testdata::SparkFxDataRecord(spec));
    CKSparkFxData* pData = LoadData(spec);
    EXPECT_EQ(pData->GetVariant(), 3);
    EXPECT_EQ(pData->GetNodeFxClassId(), 9292);
    EXPECT_FLOAT_EQ(pData->m_fEmitDuration, 2.5f);
    EXPECT_EQ(pData->m_pTexture, nullptr);
    EXPECT_EQ(pData->m_ui8Transparency, 1);
    EXPECT_FLOAT_EQ(pData->m_fSpeedVariation, 1.5f);
    EXPECT_FLOAT_EQ(pData->m_vAcceleration.y, -9.8f);
    EXPECT_FLOAT_EQ(pData->m_vAccelVariation.z, 0.75f);
    EXPECT_FLOAT_EQ(pData->m_fLifeVariation, 0.125f);
    EXPECT_FLOAT_EQ(pData->m_fIntervalVariation, 0.05f);
    EXPECT_EQ(pData->m_ui8BurstCount, 200);
    EXPECT_FLOAT_EQ(pData->m_vStartSize.m_fAlong, 0.6f);
    EXPECT_FLOAT_EQ(pData->m_vStartSize.m_fAcross, 0.15f);
    EXPECT_FLOAT_EQ(pData->m_vEndSizeVariation.m_fAcross, 0.01f);
    EXPECT_FLOAT_EQ(pData->m_vDirection.z, 3.0f);
    EXPECT_FLOAT_EQ(pData->m_vDirectionVariation.x, 0.1f);
    EXPECT_FLOAT_EQ(pData->m_fDragVariation, 0.1f);
    EXPECT_FLOAT_EQ(pData->m_vEmitterSize.y, 4.0f);
    EXPECT_EQ(pData->m_cStartColourB.a, 4);
    EXPECT_EQ(pData->m_cEndColourA.r, 5);
    EXPECT_EQ(pData->m_cEndColourB.g, 60);
    EXPECT_EQ(pData->m_ui16SparkFlags, 0x5);
    // The placement comes from AfterLoad, which LoadData calls, and not from the record.
    ASSERT_NE(pData->m_pPlacement, nullptr) << "made as the identity after load";
    EXPECT_FLOAT_EQ(pData->m_pPlacement->m_Right.x, 1.0f);
    EXPECT_FLOAT_EQ(pData->m_pPlacement->m_Pos.y, 0.0f);
    // Saved after AfterLoad, so what that step added must not find its way into the bytes.
    EXPECT_EQ(scenetest::SavedRecord(pData), bytes);
}

TEST_F(SparkRecordsTest, ADataRecordCutShortOrHoldingNoNumberIsRefusedAndKeepsNothing) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    testdata::SparkFxDataSpec noNumberLife, infiniteDrag, noNumberDuration, good;
    noNumberLife.life = fNaN;
    infiniteDrag.drag = std::numeric_limits<float>::infinity();
    noNumberDuration.emitDuration = fNaN;
    // Not zero, so a speed kept from a cut record cannot be mistaken for the fresh object's 0.
    good.speed = 77.0f;
    const std::vector<uint8_t> whole = RecordData(testdata::SparkFxDataRecord(good));
    struct Case {
        const char* what;
        // The flags come last and take sixteen bits: one byte less splits them, and nine bytes
        // less removes them with seven bytes of the colours before them.
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"a life that is no number", RecordData(testdata::SparkFxDataRecord(noNumberLife))},
        {"an endless drag", RecordData(testdata::SparkFxDataRecord(infiniteDrag))},
        {"a duration that is no number", RecordData(testdata::SparkFxDataRecord(noNumberDuration))},
        {"cut inside the flags", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"cut inside the colours", std::vector<uint8_t>(whole.begin(), whole.end() - 9)},
        {"cut inside the duration", std::vector<uint8_t>(whole.begin(), whole.begin() + 7)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        // A new object for each case, so the zeros below are its own and not left from an earlier
        // refusal.
        CKSparkFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, c.bytes, &m_Resolver)) << c.what;
        EXPECT_TRUE(Refused("spark data")) << c.what << ": " << LastRecordError();
        // The speed comes before the flags in the record. A load that stored each field as it read
        // it would have 77 here when the cut is in the flags, so nothing may be stored until the
        // whole record has been read and checked.
        EXPECT_FLOAT_EQ(data.m_fSpeed, 0.0f) << c.what << ": nothing kept";
        EXPECT_FLOAT_EQ(data.m_fLife, 0.0f) << c.what;
    }
}

TEST_F(SparkRecordsTest, TheNodeAndItsSparksSaveTheChainTheyRead) {
    CParticleGeometry* pTank = MakeTank(4);
    CNode* pSceneNode = Make<CNode>();
    pSceneNode->m_pFirstRenderable = pTank;
    std::vector<CKSpark*> sparks = MakeChain(3);
    // The count is 4 and the chain only 3: a chain shorter than the count loads and keeps the
    // count as it was given.
    CKSparkNodeFx* pNode = LoadNode(pSceneNode, sparks[0], 4);
    EXPECT_EQ(pNode->m_pNode, pSceneNode);
    EXPECT_EQ(pNode->m_pFree, sparks[0]);
    EXPECT_EQ(pNode->m_i32SparkCount, 4);
    EXPECT_EQ(pNode->m_pGeometry, pTank);
    ASSERT_NE(pNode->m_pMatrix, nullptr) << "made by the load";
    // The places in this table are the numbers the records use: 0 is the scene node and 1 to 3 are
    // the sparks.
    std::vector<CKObject*> table = {pSceneNode, sparks[0], sparks[1], sparks[2]};
    scenetest::TableWriter writer(table);
    EXPECT_EQ(scenetest::SavedRecord(pNode, &writer), RecordData(testdata::SparkNodeRecord(0, 1, 4)));
    // Each spark names the next; the last, none.
    testdata::TableResolver resolver;
    resolver.m_Objects = table;
    CKSpark spark;
    // Number 3 is the table's last entry, sparks[2], so this loose spark joins the chain just
    // before its end.
    ASSERT_TRUE(scenetest::LoadRecord(&spark, RecordData(testdata::SparkRecord(3)), &resolver)) << LastRecordError();
    EXPECT_EQ(spark.m_pNext, sparks[2]);
    EXPECT_EQ(scenetest::SavedRecord(&spark, &writer), RecordData(testdata::SparkRecord(3)));
    // The last spark has no next, which a record writes as -1.
    EXPECT_EQ(scenetest::SavedRecord(sparks[2], &writer), RecordData(testdata::SparkRecord(-1)));
}

TEST_F(SparkRecordsTest, ANodeRecordThatLiesIsRefusedAndKeepsNothing) {
    CParticleGeometry* pTank = MakeTank(4);
    CParticleGeometry* pNoMatrices = MakeTank(4, 0x1 | 0x2);
    CNode* pSceneNode = Make<CNode>();
    CNode* pBareNode = Make<CNode>();
    CNode* pWrongTankNode = Make<CNode>();
    pSceneNode->m_pFirstRenderable = pTank;
    pWrongTankNode->m_pFirstRenderable = pNoMatrices;
    CKSpark* pSpark = Make<CKSpark>();
    // 0 the scene node, 1 a spark, 2 a node without a tank, 3 one with a tank without
    // matrices.
    m_Resolver.m_Objects = {pSceneNode, pSpark, pBareNode, pWrongTankNode};
    // The count is checked by itself as well as against the tank. With no scene node there is no
    // tank to compare with, and both a negative count and an enormous one must still be refused.
    // With the tank of 4, a count of 5 is the first that is too large.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"a negative count", RecordData(testdata::SparkNodeRecord(0, 1, -1))},
        {"a negative count, no scene node", RecordData(testdata::SparkNodeRecord(-1, 1, -1))},
        {"the lowest count", RecordData(testdata::SparkNodeRecord(0, 1, std::numeric_limits<int32_t>::min()))},
        {"more sparks than the tank holds", RecordData(testdata::SparkNodeRecord(0, 1, 5))},
        {"more sparks than any tank holds, no scene node", RecordData(testdata::SparkNodeRecord(-1, 1, 0x7FFFFFFF))},
        {"a first spark that is a scene node", RecordData(testdata::SparkNodeRecord(0, 2, 1))},
        {"a scene node without a tank", RecordData(testdata::SparkNodeRecord(2, 1, 1))},
        {"a tank without matrices", RecordData(testdata::SparkNodeRecord(3, 1, 1))},
        {"cut inside the count", [] {
             // The count is the record's last field, so two bytes less leaves half of it.
             std::vector<uint8_t> bytes = RecordData(testdata::SparkNodeRecord(0, 1, 1));
             bytes.resize(bytes.size() - 2);
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKSparkNodeFx node;
        EXPECT_FALSE(scenetest::LoadRecord(&node, c.bytes, &m_Resolver)) << c.what;
        EXPECT_TRUE(Refused("spark node")) << c.what << ": " << LastRecordError();
        // The scene node is the first reference and resolves well in most of these cases, so
        // finding it null shows that nothing is stored before the later fields have passed.
        EXPECT_EQ(node.m_pNode, nullptr) << c.what;
        EXPECT_EQ(node.m_pFree, nullptr) << c.what;
        EXPECT_EQ(node.m_i32SparkCount, 0) << c.what;
    }
    // A spark whose next is no spark.
    ClearLastRecordError();
    CKSpark spark;
    // Number 0 resolves, but to a scene node: the reference is refused for its kind, not for being
    // absent.
    EXPECT_FALSE(scenetest::LoadRecord(&spark, RecordData(testdata::SparkRecord(0)), &m_Resolver));
    EXPECT_TRUE(Refused("spark")) << LastRecordError();
    EXPECT_EQ(spark.m_pNext, nullptr);
    // As many sparks as the tank holds, or none, is a count.
    for (int32_t i32Count : {0, 4}) {
        CKSparkNodeFx node;
        EXPECT_TRUE(scenetest::LoadRecord(&node, RecordData(testdata::SparkNodeRecord(0, 1, i32Count)), &m_Resolver))
            << i32Count << ": " << LastRecordError();
        EXPECT_EQ(node.m_i32SparkCount, i32Count);
    }
}

TEST_F(SparkRecordsTest, AChainThatLoopsOrRunsIntoAnotherNodesIsCutSoThatNoSparkIsShared) {
    CParticleGeometry* pTankA = MakeTank(8);
    CParticleGeometry* pTankB = MakeTank(8);
    CNode* pSceneA = Make<CNode>();
    CNode* pSceneB = Make<CNode>();
    pSceneA->m_pFirstRenderable = pTankA;
    pSceneB->m_pFirstRenderable = pTankB;
    // A: 0 -> 1 -> 2 -> 3 -> 1 (a loop); B starts at 2, inside A's chain.
    std::vector<CKSpark*> sparks = MakeChain(4);
    // The loop closes on the second spark and not the first, so a walk that only watched for the
    // head to return would never end.
    sparks[3]->m_pNext = sparks[1];
    CKSparkNodeFx* pA = LoadNode(pSceneA, sparks[0], 8);
    // LoadNode has already seen the record load well; the error comes from AfterLoad, which walks
    // the chain and cuts it.
    EXPECT_TRUE(Refused("spark node")) << "the loop is told: " << LastRecordError();
    // An uncut loop would measure 100001 here.
    EXPECT_EQ(ListLength(pA->m_pFree), 4u) << "every spark once";
    EXPECT_EQ(sparks[3]->m_pNext, nullptr) << "cut where it closed";
    // Without this the message about the first node's loop would satisfy the check on the second.
    ClearLastRecordError();
    // The order decides who keeps the sparks: the first node after-loaded already holds sparks 2
    // and 3, so this one is left with none.
    CKSparkNodeFx* pB = LoadNode(pSceneB, sparks[2], 8);
    EXPECT_TRUE(Refused("spark node")) << LastRecordError();
    EXPECT_EQ(pB->m_pFree, nullptr) << "its first spark is the other node's";
    // Both play to their ends without sharing a spark.
    testdata::SparkFxDataSpec spec;
    // More than either node has, so each takes all it can: four for the first and none for the
    // second.
    spec.burstCount = 8;
    spec.flags = CKSparkFxData::kSingleBurst;
    CKSparkFxData* pData = LoadData(spec);
    for (CKSparkNodeFx* pNode : {pA, pB}) {
        pNode->SetFxFlags(CKFxNodeInterface::kIdle);
        pNode->SetFxData(pData);
        pNode->Start();
    }
    EXPECT_EQ(pA->m_i32LiveCount, 4);
    EXPECT_EQ(pB->m_i32LiveCount, 0);
    // Ten steps of 0.1 s make one second, which has to outlast the spec's default life for the
    // last spark to die.
    for (int i = 0; i < 10; ++i) {
        m_Timer.Set(0.0f, 0.1f);
        // The two nodes may end at different steps, and one that has gone idle is not updated
        // again.
        for (CKSparkNodeFx* pNode : {pA, pB})
            if (!pNode->IsIdle()) pNode->Update(&m_Timer);
    }
    EXPECT_TRUE(pA->IsIdle());
    // A node that started with no spark at all still has to come to its end.
    EXPECT_TRUE(pB->IsIdle());
    // All four are back on the first node's free list, so none was lost to the other while they
    // played.
    EXPECT_EQ(ListLength(pA->m_pFree), 4u);
}

}  // namespace
}  // namespace sparktest
