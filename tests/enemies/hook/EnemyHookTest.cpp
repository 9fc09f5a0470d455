// The enemy hook's record, its answers to messages, waking, placing and being held.
#include <cmath>
#include <cstring>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/math/CMatrix.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "enemies/hook/EnemyFixture.h"
#include "heroes/hero/CKHeroMessages.h"

using namespace enemytest;

namespace {

float AxisLength(const CVector3& a_V) { return std::sqrt(a_V.x * a_V.x + a_V.y * a_V.y + a_V.z * a_V.z); }

}  // namespace

TEST_F(EnemyFixture, TheRecordGivesTheBodyTypePositionPathClientAndSquadSlot) {
    testdata::EnemyHookSpec spec = Spec(3);
    spec.partCodes = {0x0001};
    spec.extraCodes = {0x0102, 0x0202};
    spec.volumes = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
    spec.volumeCodes = {1, 2, 3};
    spec.groupSizes = {2, 1};
    spec.groupStarts = {0, 2};
    spec.volumeOffsets = {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
    spec.spheres = {testdata::EnemyStrikeSphereSpec(), testdata::EnemyStrikeSphereSpec()};
    spec.spheres[1].radius = 0.0f;
    spec.spheres[1].hitKind = 9;
    spec.trails = {testdata::kNoRef, testdata::kNoRef};
    spec.position = {5.0f, 1.5f, -2.0f};
    spec.pathSize = 0.35f;
    spec.postPosition = {7.0f, 0.0f, 8.0f};
    spec.style = 0x1F;
    spec.slotExtra[11] = 0xAB;
    spec.tintTexture = "ENEMY_TINT";
    ASSERT_TRUE(Load(spec));
    const CKHkY6Enemy& e = *m_pEnemy;
    EXPECT_EQ(e.m_pNode, &m_Node);
    EXPECT_EQ(e.m_ui8Type, 3);
    EXPECT_EQ(e.m_pCpnt, &m_Cpnt);
    ASSERT_EQ(e.m_ui8VisualSetCount, 1);
    EXPECT_EQ(e.GetVisualSet(), &m_Set);
    ASSERT_EQ(e.m_ui8ExtraAttachCount, 2);
    EXPECT_EQ(e.m_pui16ExtraAttachCodes[1], 0x0202);
    ASSERT_EQ(e.m_ui8VolumeCount, 3);
    EXPECT_EQ(e.m_pui16VolumeAttachCodes[2], 3);
    ASSERT_EQ(e.m_ui8VolumeGroupCount, 2);
    EXPECT_EQ(e.m_pui8VolumeGroupStarts[1], 2);
    EXPECT_EQ(e.m_pVolumeOffsets[2].y, 3.0f);
    ASSERT_EQ(e.m_ui8StrikeSphereCount, 2);
    EXPECT_EQ(e.m_pStrikeSphereDescs[1].m_i32HitKind, 9);
    EXPECT_EQ(e.m_pfStrikeSphereRadii[1], 0.0f);
    EXPECT_EQ(e.m_ppStrikeSpheres[0], nullptr);
    ASSERT_EQ(e.m_ui8TrailCount, 2);
    EXPECT_EQ(e.m_pui8TrailArmed[0], 255);
    EXPECT_EQ(e.m_pui8TrailArmed[1], 255);
    EXPECT_EQ(e.m_vPosition.x, 5.0f);
    EXPECT_EQ(e.m_vPosition.z, -2.0f);
    ASSERT_NE(e.m_pPathClient, nullptr);
    EXPECT_FLOAT_EQ(e.m_pPathClient->m_Mover.m_fSize, 0.35f);
    EXPECT_EQ(e.m_Avoidance.m_fYield, 1.0f);
    EXPECT_EQ(e.m_SquadSlot.m_vPostPosition.z, 8.0f);
    EXPECT_EQ(e.m_SquadSlot.m_ui32Style, 0x1Fu);
    EXPECT_EQ(e.m_SquadSlot.m_aui8Extra[11], 0xAB);
    EXPECT_EQ(e.m_SquadSlot.m_ui8Released, 0);
}

TEST_F(EnemyFixture, BadRecordsAreRefusedNamingTheRecordAndLeaveNothing) {
    struct Case {
        const char* name;
        void (*damage)(testdata::EnemyHookSpec&);
        const char* what;
    };
    const Case cases[] = {
        {"a type above 4", [](testdata::EnemyHookSpec& s) { s.type = 5; }, "type above 4"},
        {"more volumes than bytes", [](testdata::EnemyHookSpec& s) { s.volumeCount = 200; }, "more volumes"},
        {"a group past the volumes",
         [](testdata::EnemyHookSpec& s) {
             s.volumes = {testdata::kNoRef, testdata::kNoRef};
             s.groupSizes = {3};
             s.groupStarts = {0};
         },
         "reaching past the volumes"},
        {"fewer offsets than volumes",
         [](testdata::EnemyHookSpec& s) {
             s.volumes = {testdata::kNoRef, testdata::kNoRef};
             s.offsetCount = 1;
             s.volumeOffsets = {{0, 0, 0}};
         },
         "fewer volume offsets"},
        {"a visual set that is a scene node", [](testdata::EnemyHookSpec& s) { s.visualSets = {REF_PART}; },
         "visual set"},
        {"a component that is the visual set", [](testdata::EnemyHookSpec& s) { s.cpnt = REF_SET; },
         "parameter component"},
        {"more spheres than bytes", [](testdata::EnemyHookSpec& s) { s.sphereCount = 90; }, "strike spheres"},
        {"cut short in the squad slot", [](testdata::EnemyHookSpec& s) { s.missingBytes = 12; }, "short read"},
    };
    for (const Case& c : cases) {
        testdata::EnemyHookSpec spec = Spec(1);
        c.damage(spec);
        ClearLastRecordError();
        EXPECT_FALSE(Load(spec)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("enemy hook"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.name << ": " << error;
        // Nothing of the refused record is kept.
        EXPECT_EQ(m_pEnemy->m_ui8Type, 0) << c.name;
        EXPECT_EQ(m_pEnemy->m_ppVisualSets, nullptr) << c.name;
        EXPECT_EQ(m_pEnemy->m_pPathClient, nullptr) << c.name;
        EXPECT_EQ(m_pEnemy->m_pNode, nullptr) << c.name;
    }
}

TEST_F(EnemyFixture, PositionAndHitQueriesAnswerByState) {
    CKHkY6Enemy& e = Awake();
    e.m_vPosition = CVector3{1.0f, 2.0f, 3.0f};
    CKHeroAimRecord aim;
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_POSITION, &aim), 0);
    EXPECT_EQ(aim.m_Point.y, 3.0f);
    EXPECT_EQ(aim.m_Point.x, 1.0f);
    // A parameter that is no aim record is not taken.
    uint8_t ui8Plain[32] = {};
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_POSITION, ui8Plain), 1);

    struct Case {
        uint8_t state;
        int answer;
    };
    const Case cases[] = {{CKHkY6Enemy::STATE_WALK, 0},   {CKHkY6Enemy::STATE_DIZZY, 0},  {CKHkY6Enemy::STATE_HELD, 3},
                          {CKHkY6Enemy::STATE_APPEAR, 3}, {CKHkY6Enemy::STATE_FALL, 3},   {CKHkY6Enemy::STATE_BEATEN, 3},
                          {CKHkY6Enemy::STATE_WIND_UP, 0}, {CKHkY6Enemy::STATE_DROPPED, 3}};
    for (const Case& c : cases) {
        PutInState(e, c.state);
        EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_CAN_BE_HIT, nullptr), c.answer) << int(c.state);
    }
    PutInState(e, CKHkY6Enemy::STATE_WALK);
    e.m_ui32Flags |= CKHkY6Enemy::ENEMY_UNTOUCHABLE;
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_CAN_BE_HIT, nullptr), 3);
}

TEST_F(EnemyFixture, HitDescriptionComesFromTheRowsMemberRecordOrTheDroppedValues) {
    CKEnemyMemberRecord* pMember = m_Group.NewMemberRecord();
    pMember->m_afKnockBack[0] = 4.0f;
    pMember->m_afKnockBack[1] = 5.0f;
    pMember->m_afKnockBack[2] = 6.0f;
    pMember->m_ui8Damage = 2;
    m_Group.m_MemberRecords.Append(pMember);
    AddAttack(0, -1);
    AddAttack(0, 0);
    CKHkY6Enemy& e = Awake();
    e.m_vPosition = CVector3{9.0f, 0.0f, 1.0f};
    PutInState(e, CKHkY6Enemy::STATE_STRIKE);

    struct Case {
        int32_t row;
        int answer;
    };
    // No row, a row without a member record, and rows the list does not hold.
    for (const Case& c : {Case{-1, 1}, Case{0, 1}, Case{2, 1}, Case{7, 1}, Case{1000, 1}}) {
        e.m_i32AttackRow = c.row;
        CKHitQuery query(nullptr, nullptr);
        EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_HIT_QUERY, &query), c.answer) << c.row;
        EXPECT_EQ(query.m_ui8LivesLost, 0) << c.row;
    }
    e.m_i32AttackRow = 1;
    CKHitQuery query(nullptr, nullptr);
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_HIT_QUERY, &query), 0);
    EXPECT_EQ(query.m_Push.x, 4.0f);
    EXPECT_EQ(query.m_Push.z, 6.0f);
    EXPECT_EQ(query.m_ui8LivesLost, 2);
    EXPECT_EQ(query.m_SourcePoint.x, 9.0f);

    // Lying dropped: the component's values, first, third, second.
    PutInState(e, CKHkY6Enemy::STATE_DROPPED);
    e.m_i32AttackRow = -1;
    CKHitQuery dropped(nullptr, nullptr);
    dropped.m_ui8LivesLost = 7;
    dropped.m_ui8Forced = 1;
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_HIT_QUERY, &dropped), 0);
    EXPECT_EQ(dropped.m_Push.x, 1.0f);
    EXPECT_EQ(dropped.m_Push.y, 3.0f);
    EXPECT_EQ(dropped.m_Push.z, 2.0f);
    EXPECT_EQ(dropped.m_ui8LivesLost, 0);
    EXPECT_EQ(dropped.m_ui8Forced, 0);
}

TEST_F(EnemyFixture, AHitQueryWithoutAnyAttackRowIsNotHandled) {
    CKHkY6Enemy& e = Awake();
    PutInState(e, CKHkY6Enemy::STATE_STRIKE);
    e.m_i32AttackRow = 0;
    CKHitQuery query(nullptr, nullptr);
    EXPECT_EQ(e.HandleMessage(CKHkY6Enemy::MSG_HIT_QUERY, &query), 1);
}

TEST_F(EnemyFixture, WakeSetsShieldByTypeAndBehaviourAndPitchPointsAndThinkTime) {
    struct Case {
        uint8_t type;
        uint32_t behaviour;
        bool shield;
    };
    const Case cases[] = {{0, 0, false}, {0, 1, true},  {0, 2, false}, {4, 1, true}, {1, 0, true},
                          {1, 1, false}, {3, 0, true},  {2, 0, false}, {3, 2, false}};
    for (const Case& c : cases) {
        CKHkY6Enemy& e = Awake(c.type, c.behaviour);
        EXPECT_EQ((e.m_ui32Flags & CKHkY6Enemy::ENEMY_SHIELD) != 0, c.shield) << int(c.type) << "/" << c.behaviour;
        EXPECT_GE(e.m_fPitch, 0.8f);
        EXPECT_LE(e.m_fPitch, 1.2f);
        EXPECT_EQ(e.m_ui32HitPoints, 10u);
        EXPECT_EQ(e.m_ui32ShieldPoints, 5u);
        EXPECT_GE(e.m_fThinkTimer, 0.0f);
        EXPECT_LE(e.m_fThinkTimer, 0.5f);
        EXPECT_EQ(e.m_i32Role, 4);
    }
}

TEST_F(EnemyFixture, WakeTakesARoleOnlyInRhythmOrRoleMixFights) {
    UseZone(CKY6FightZoneCpnt::MODE_RHYTHM);
    m_Zone.m_aui8RolePercent[2] = 100;
    EXPECT_EQ(Awake(0).m_i32Role, 2);
    // The centurion never takes one.
    EXPECT_EQ(Awake(2).m_i32Role, 4);
    // A role mix without its flag gives none.
    UseZone(CKY6FightZoneCpnt::MODE_ROLE_MIX);
    m_Zone.m_ui8RoleFlag = 0;
    EXPECT_EQ(Awake(0).m_i32Role, 4);
    m_Zone.m_ui8RoleFlag = 1;
    EXPECT_EQ(Awake(0).m_i32Role, 2);
}

TEST_F(EnemyFixture, WakeKeepsOnlyTheLowBitsTheHeldTrailTheShieldAndTheSpawnMode) {
    CKHkY6Enemy& e = Awake(0, 0);
    e.m_ui32Flags = 0xFFFFFFFFu;
    e.Wake();
    const uint32_t ui32Kept = 0xFFu & ~(CKHkY6Enemy::ENEMY_DISABLED | CKHkY6Enemy::ENEMY_UNTOUCHABLE | (1u << 5) |
                                        CKHkY6Enemy::ENEMY_CELL_CHECK);
    // Type 0 of behaviour kind 0 has no shield.
    EXPECT_EQ(e.m_ui32Flags, ui32Kept | CKHkY6Enemy::ENEMY_TRAIL0 | 0xFC000000u);
}

TEST_F(EnemyFixture, TheRealLegionnairesBodyIsScaledOnceHoweverOftenItWakes) {
    CKHkY6Enemy& e = Awake(4, 0);
    CMatrix* pMatrix = m_Part.GetModellingMatrix();
    ASSERT_NE(pMatrix, nullptr);
    EXPECT_NEAR(AxisLength(pMatrix->m_Right), 1.75f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        e.Sleep();
        e.Wake();
    }
    EXPECT_NEAR(AxisLength(pMatrix->m_Right), 1.75f, 1e-5f);
    EXPECT_NEAR(AxisLength(pMatrix->m_At), 1.75f, 1e-5f);
    EXPECT_EQ(m_Part.m_ui32Flags & (1u << 2), 0u);
    EXPECT_NE(m_Part.m_ui32Flags & (1u << 13), 0u);
}

TEST_F(EnemyFixture, TeleportRestartsInTheFirstStateEvenWithoutAState) {
    CKHkY6Enemy& e = Awake();
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_NONE);
    const CVector3 at{3.0f, 1.0f, 4.0f};
    const CVector3 facing{1.0f, 0.0f, 0.0f};
    e.Teleport(&at, &facing, 3);
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_APPEAR);
    EXPECT_EQ((e.m_ui32Flags & CKHkY6Enemy::kSpawnModeMask) >> CKHkY6Enemy::kSpawnModeShift, 3u);
    EXPECT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_CELL_CHECK, 0u);
    EXPECT_NEAR(e.m_vPosition.x, 3.0f, 0.1001f);
    EXPECT_NEAR(e.m_vPosition.z, 4.0f, 0.1001f);
    EXPECT_EQ(e.m_vPosition.y, 1.0f);
    EXPECT_NEAR(e.m_fHeading, 1.5707963f, 1e-5f);
    // The goal is the squad's post, its direction flat and unit, the style's low bits.
    EXPECT_EQ(e.m_vGoalPosition.x, 4.0f);
    EXPECT_EQ(e.m_vGoalDirection.z, 1.0f);
    EXPECT_EQ(e.m_ui32GoalStyle, 2u);
    // Placed again from a later state, it still starts over.
    PutInState(e, CKHkY6Enemy::STATE_WIND_UP);
    e.Teleport(&at, &facing, 0);
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_APPEAR);
    // The node stands at the position, turned by the heading.
    const CMatrix* pMatrix = m_Node.GetModellingMatrix();
    EXPECT_NEAR(pMatrix->m_Pos.x, e.m_vPosition.x, 1e-6f);
    EXPECT_NEAR(pMatrix->m_At.x, 1.0f, 1e-5f);
}

// No squad places an enemy that has none: waking, it starts where its record put it, facing
// along its post; a squad's enemy waits for its squad (state 255).
TEST_F(EnemyFixture, AnEnemyOfNoSquadStartsAtItsRecordsPositionWhenItWakes) {
    testdata::EnemyHookSpec spec = Spec();
    spec.squad = testdata::kNoRef;
    spec.position = {5.0f, 0.0f, -7.0f};
    spec.postDirection = {-3.0f, 0.0f, 0.0f};
    CKHkY6Enemy& e = Awake(spec);
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_APPEAR);
    EXPECT_EQ((e.m_ui32Flags & CKHkY6Enemy::kSpawnModeMask) >> CKHkY6Enemy::kSpawnModeShift, 0u);
    EXPECT_NEAR(e.m_vPosition.x, 5.0f, 0.1001f);
    EXPECT_NEAR(e.m_vPosition.z, -7.0f, 0.1001f);
    EXPECT_NEAR(e.m_fHeading, 4.7123890f, 1e-5f) << "facing -x, along the post";
    EXPECT_EQ(e.m_vGoalPosition.x, 4.0f) << "walking to its post";
    // Moved and woken again, it starts over from the record's position.
    e.m_vPosition = {20.0f, 0.0f, 20.0f};
    e.Sleep();
    e.Wake();
    EXPECT_NEAR(e.m_vPosition.x, 5.0f, 0.1001f);
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_APPEAR);

    CKHkY6Enemy& placed = Awake();
    EXPECT_EQ(placed.GetState(), CKHkY6Enemy::STATE_NONE);
}

// Gone (or beaten), an enemy of no squad leaves play at once: out of the group's awake
// list, its part off its node; a squad's enemy stays for its squad to take back.
TEST_F(EnemyFixture, AnEnemyOfNoSquadLeavesPlayWhenItsMachineEnds) {
    scenetest::TestTimer frame;
    frame.Set(1.0f, 0.1f);
    for (const bool bSquad : {false, true}) {
        SCOPED_TRACE(bSquad ? "a squad's" : "no squad's");
        testdata::EnemyHookSpec spec = Spec();
        if (!bSquad) spec.squad = testdata::kNoRef;
        spec.partCodes = {0x0001};  // the part on the enemy's node
        CKHkY6Enemy& e = Awake(spec);
        ASSERT_EQ(m_Group.m_ui32AwakeCount, 1u);
        ASSERT_EQ(m_Part.m_pParent, &m_Node);
        e.ChangeState(&frame, CKHkY6Enemy::STATE_GONE);
        e.Update(&frame);
        EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_NONE);
        EXPECT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_DISABLED, 0u);
        EXPECT_EQ(m_Group.m_ui32AwakeCount, bSquad ? 1u : 0u);
        EXPECT_EQ(m_Part.m_pParent == &m_Node, bSquad);
        if (m_Part.m_pParent) m_Part.m_pParent->RemoveChild(&m_Part);
        DropEnemy();
    }
}

// Waking, the enemy hangs its volumes on its node moved by their offsets: the offset must
// count when the volume's world place is worked out, also for a volume whose matrix was the
// identity (its flag says so) before.
TEST_F(EnemyFixture, VolumesHangOnTheNodeAtTheirOffsets) {
    CKBoundingSphere volume;
    m_Resolver.m_Objects[50] = &volume;
    testdata::EnemyHookSpec spec = Spec();
    spec.volumes = {50};
    spec.volumeCodes = {0x0001};  // on the enemy's node
    spec.volumeOffsets = {{0.0f, 1.0f, 0.8f}};
    spec.groupSizes = {1};
    spec.groupStarts = {0};
    CMatrix* pNodeMatrix = m_Node.GetModellingMatrix();
    pNodeMatrix->SetIdentity();
    const CVector3 nodeAt{3.0f, 0.0f, -2.0f};
    MatrixSetPos(pNodeMatrix, &nodeAt);
    Awake(spec);
    ASSERT_EQ(volume.m_pParent, &m_Node);
    m_Node.UpdateTransform(true);
    const CVector3* pCentre = volume.GetCentre();
    EXPECT_NEAR(pCentre->x, 3.0f, 1e-5f);
    EXPECT_NEAR(pCentre->y, 1.0f, 1e-5f);
    EXPECT_NEAR(pCentre->z, -1.2f, 1e-5f);
    m_Node.RemoveChild(&volume);
    DropEnemy();
}

// A strike sphere made for a throw hangs on the node at its offset too.
TEST_F(EnemyFixture, AStrikeSphereHangsOnTheNodeAtItsOffset) {
    testdata::EnemyHookSpec spec = Spec();
    testdata::EnemyStrikeSphereSpec sphereSpec;
    sphereSpec.attachKind = 1;  // the enemy's node
    sphereSpec.offset = {0.0f, 1.0f, 0.5f};
    spec.spheres = {sphereSpec};
    CKHkY6Enemy& e = Awake(spec);
    const CVector3 nodeAt{-1.0f, 0.0f, 4.0f};
    MatrixSetPos(m_Node.GetModellingMatrix(), &nodeAt);
    // A pooled sphere comes from its record unturned at the origin: its matrix says identity.
    CKDynBSphereProjectile sphere;
    sphere.GetModellingMatrix()->SetIdentity();
    e.m_ppStrikeSpheres[0] = &sphere;
    e.CreateHitVolume(0);
    ASSERT_EQ(sphere.m_pParent, &m_Node);
    m_Node.UpdateTransform(true);
    EXPECT_NEAR(sphere.GetCentre()->x, -1.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetCentre()->y, 1.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetCentre()->z, 4.5f, 1e-5f);
    e.m_ppStrikeSpheres[0] = nullptr;
    m_Node.RemoveChild(&sphere);
    DropEnemy();
}

// A quake that shakes one unit along the right of the frame that looks at the attacker.
class SidewaysQuake : public CKQuakeCpntUpdater {
public:
    SidewaysQuake() { m_ui32Running = 1; }
    void Evaluate(float a_afOut[kOutputCount], float, float) override {
        for (uint32_t i = 0; i < kOutputCount; ++i) a_afOut[i] = 0.0f;
        a_afOut[0] = 1.0f;
    }
};

// The shake of a blow runs in the frame that looks from the enemy to its attacker: with the
// attacker a quarter turn to the enemy's right (+x of a node facing +z), the frame's right
// is -z of the node, and the part moves there.
TEST_F(EnemyFixture, AQuakeShakesThePartInTheFrameThatLooksAtTheAttacker) {
    CKHkY6Enemy& e = Awake();
    SidewaysQuake quake;
    e.m_pQuake = &quake;
    e.m_vPosition = {0.0f, 0.0f, 0.0f};
    e.m_fHeading = 0.0f;
    e.m_vAttackerPosition = {2.0f, 0.0f, 0.0f};
    scenetest::TestTimer frame;
    frame.Set(1.0f, 0.1f);
    e.UpdateQuake(&frame);
    const CVector3& at = m_Part.GetModellingMatrix()->m_Pos;
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, -1.0f, 1e-4f);
    e.m_pQuake = nullptr;
}

TEST_F(EnemyFixture, ASecondHolderIsIgnoredAndOnlyTheHolderLetsGo) {
    CKHkY6Enemy& e = Awake();
    TestHero first, second;
    e.AttachHolder(&first);
    EXPECT_EQ(e.m_ui8HoldRequested, 1);
    e.m_ui8HoldRequested = 0;
    e.AttachHolder(&second);
    EXPECT_EQ(e.m_pHolder, &first);
    EXPECT_EQ(e.m_pLastHolder, &first);
    EXPECT_EQ(e.m_pGrabber, &first);
    EXPECT_EQ(e.m_ui8HoldRequested, 0);
    e.SetCarried(true);
    e.DetachHolder(&second);
    EXPECT_EQ(e.m_pHolder, &first);
    EXPECT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_CARRIED_ANIM, 0u);
    e.DetachHolder(&first);
    EXPECT_EQ(e.m_pHolder, nullptr);
    EXPECT_EQ(e.m_pLastHolder, &first);
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_CARRIED_ANIM, 0u);
    // Free again, without a holder nothing is carried.
    e.SetCarried(true);
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_CARRIED_ANIM, 0u);
}

TEST_F(EnemyFixture, TheHeadLinkIsTheTypesAnchorOnlyWhenTheSetHasIt) {
    struct Case {
        uint8_t type;
        uint32_t anchor;
    };
    for (const Case& c : {Case{0, 18}, Case{4, 18}, Case{1, 15}, Case{3, 15}, Case{2, 10}}) {
        CKHkY6Enemy& e = Awake(c.type);
        EXPECT_EQ(e.GetHeadLink(), &m_aAnchors[c.anchor]) << int(c.type);
    }
    // A set with fewer anchors answers none rather than reading past them.
    std::vector<CKObject*> few(10);
    for (uint32_t i = 0; i < 10; ++i) few[i] = &m_aAnchors[i];
    SetList(CKEnemySectorCpnt::LIST_ANCHOR_NODES, few);
    EXPECT_EQ(Awake(0).GetHeadLink(), nullptr);
    EXPECT_EQ(Awake(2).GetHeadLink(), nullptr);
}
