// What touches the enemy's hurt volumes: the side a blow comes from, one hit per contact,
// at most four attackers listed; the strike spheres it takes from the collision service's
// pool and gives back; its trails, whatever anchors its visual set has.
#include <memory>
#include <vector>

#include "collision/service/CCollisionQuery.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/objects/CKClassRegistry.h"
#include "enemies/hook/EnemyFixture.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "heroes/hero/CKHeroMessages.h"
#include "support/gameplay/RecordingFxNode.h"

using namespace enemytest;
using Enemy = CKHkY6Enemy;

namespace {

// One contact the pass reported on the enemy's volume.
class ContactReport : public CCollisionQuery {
public:
    // The first volume is the enemy's own and the second the attacker's; neither is owned by the
    // report.
    ContactReport(CKBoundingVolume* a_pOwn, CKBoundingVolume* a_pOther) : m_pOwn(a_pOwn), m_pOther(a_pOther) {}
    CKBoundingVolume* GetVolume() const override { return m_pOwn; }
    CKBoundingVolume* GetOtherVolume() const override { return m_pOther; }
    bool HasContact() const override { return true; }
    // Both flag queries accept any mask, so a contact is never dropped because of its flags.
    bool HasAllContactFlags(uint32_t) const override { return true; }
    bool HasContactFlags(uint32_t) const override { return true; }
    float GetTime() const override { return 0.0f; }
    float GetDepth() const override { return 0.1f; }
    const CVector3* GetNormal() const override { return &m_Normal; }
    const CVector3* GetPoint() const override { return &m_Point; }
    bool IsGroupQuery() const override { return false; }

    CKBoundingVolume* m_pOwn;
    CKBoundingVolume* m_pOther;
    // The normal is the same for every report, so the different hit sides in the tests cannot come
    // from it.
    CVector3 m_Normal{1.0f, 0.0f, 0.0f};
    CVector3 m_Point{0.0f, 1.0f, 0.0f};
};

// An attacker standing where the test puts it, that describes its blow when asked.
class Striker : public TestHero {
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        // Only the request to describe a blow is answered here; other messages keep the hero's
        // usual handling.
        if (a_ui16Message != 0x1304) return TestHero::HandleMessage(a_ui16Message, a_pParam);
        auto* pInfo = static_cast<CKHitInfo*>(a_pParam);
        pInfo->m_pAttacker = this;
        pInfo->m_i32AttackType = m_i32HitKind;
        pInfo->m_ui8SubKind = m_ui8DirectionKind;
        pInfo->m_ui16Points = 1;
        return 0;
    }
    // With these defaults the side follows from where the attacker stands; other direction kinds
    // turn or replace it.
    int32_t m_i32HitKind = 1;
    uint8_t m_ui8DirectionKind = 0;
};

// An attacker with its attack volume touching the enemy's hurt volume.
struct Attacker {
    // The volume points to the striker and the report to the volume, both inside this object, so
    // an Attacker must stay at one address while it is in use.
    explicit Attacker(CKBoundingSphere* a_pHurt) : report(a_pHurt, &volume) {
        volume.m_ui16HitFlags = 1u << 5;
        volume.m_pOwner = &striker;
    }
    Striker striker;
    CKBoundingSphere volume;
    ContactReport report;
};

class EnemyContacts : public EnemyFixture {
protected:
    // An enemy at the origin facing +z whose one hurt volume (group 2) hears the attackers.
    CKHkY6Enemy& Standing() {
        // The hurt volume has to be in the resolver before Awake, which loads the record that
        // names it as reference 50.
        m_Resolver.m_Objects[50] = &m_Hurt;
        testdata::EnemyHookSpec spec = Spec();
        spec.volumes = {50};
        spec.volumeCodes = {0x0001};
        spec.volumeOffsets = {{0.0f, 0.0f, 0.0f}};
        // Groups 0 and 1 are empty and group 2 holds one volume, starting at index 0.
        spec.groupSizes = {0, 0, 1};
        spec.groupStarts = {0, 0, 0};
        CKHkY6Enemy& e = Awake(spec);
        e.m_pPathClient->m_ui32Flags &= ~0x40u;  // not on a path
        e.m_vPosition = {0.0f, 0.0f, 0.0f};
        e.m_fHeading = 0.0f;
        e.PlaceNode();
        return e;
    }
    void TearDown() override {
        // The hurt volume belongs to this class and is destroyed before the base's node, so it is
        // taken out of its parent first. Tests that never call Standing have no parent to leave.
        if (m_Hurt.m_pParent) m_Hurt.m_pParent->RemoveChild(&m_Hurt);
        EnemyFixture::TearDown();
    }
    // One frame of contacts: the attackers touching now are reported, then the timers run.
    void Touch(CKHkY6Enemy& a_Enemy, const std::vector<Attacker*>& a_Touching) {
        // The list is rebuilt each frame, so an attacker that is not passed in counts as no longer
        // touching.
        m_Hurt.m_pReportList = nullptr;
        for (Attacker* pAttacker : a_Touching) {
            // Each report goes in at the head, so the last attacker passed is the first one in the
            // list.
            pAttacker->report.m_pNext = static_cast<CCollisionQuery*>(m_Hurt.m_pReportList);
            m_Hurt.m_pReportList = &pAttacker->report;
        }
        a_Enemy.ProcessContacts();
        m_Timer.Set(m_fTime += 0.1f, 0.1f);
        a_Enemy.UpdateTimers(&m_Timer);
        // The reports live in the tests' own attackers, so the volume must not keep pointers to
        // them after the frame.
        m_Hurt.m_pReportList = nullptr;
    }

    CKBoundingSphere m_Hurt;
    scenetest::TestTimer m_Timer;
    float m_fTime = 0.0f;
};

}  // namespace

TEST_F(EnemyContacts, TheHitSideComesFromTheBlowsDirectionAndKinds) {
    struct Case {
        const char* name;
        CVector3 attacker;
        int32_t hitKind;
        uint8_t directionKind;
        uint8_t side;
    };
    // Side 0 is the front, 2 the right, 3 the left and 4 behind. Direction kinds 1 and 2 turn a
    // frontal blow to 2 and 3, kinds 3 and 4 give 1 and 5 even from behind, and hit kind 27 gives
    // 6 over direction kind 3. An attacker at the enemy's own position gives no direction, so the
    // backward axis stands in; a blow from the front travels the same way, hence side 0.
    const Case cases[] = {
        {"from behind", {0.0f, 0.0f, -2.0f}, 1, 0, 4},
        {"from the front", {0.0f, 0.0f, 2.0f}, 1, 0, 0},
        {"from the left", {-2.0f, 0.0f, 0.0f}, 1, 0, 3},
        {"from the right", {2.0f, 0.0f, 0.0f}, 1, 0, 2},
        {"front, turned a quarter one way", {0.0f, 0.0f, 2.0f}, 1, 1, 2},
        {"front, turned a quarter the other", {0.0f, 0.0f, 2.0f}, 1, 2, 3},
        {"direction kind 3", {0.0f, 0.0f, -2.0f}, 1, 3, 1},
        {"direction kind 4", {0.0f, 0.0f, -2.0f}, 1, 4, 5},
        {"hit kind 27 whatever the direction", {0.0f, 0.0f, -2.0f}, 27, 3, 6},
        {"on top of the enemy: its backward axis", {0.0f, 0.0f, 0.0f}, 1, 0, 0},
    };
    CKHkY6Enemy& e = Standing();
    for (const Case& c : cases) {
        Attacker attacker(&m_Hurt);
        attacker.striker.m_Position = c.attacker;
        attacker.striker.m_i32HitKind = c.hitKind;
        attacker.striker.m_ui8DirectionKind = c.directionKind;
        // The list still holds the previous case's contact, whose attacker is gone; emptying it
        // makes every case a first contact.
        e.m_ui8TouchCount = 0;
        // 99 is no side in the table, so a side that was never written would show.
        e.m_ui8HitSide = 99;
        Touch(e, {&attacker});
        EXPECT_EQ(e.m_ui8HitTaken, 1) << c.name;
        EXPECT_EQ(e.m_ui8HitSide, c.side) << c.name;
        EXPECT_EQ(e.m_HitRecord.m_i32HitKind, c.hitKind) << c.name;
        EXPECT_EQ(e.m_HitRecord.m_pAttacker, &attacker.striker) << c.name;
        EXPECT_NEAR(e.m_vHitDir.y, 0.0f, 1e-6f) << c.name;
    }
}

TEST_F(EnemyContacts, AContactHitsOnceAndAgainOnlyAFrameAfterItEnds) {
    CKHkY6Enemy& e = Standing();
    Attacker attacker(&m_Hurt);
    attacker.striker.m_Position = {0.0f, 0.0f, 2.0f};
    std::vector<uint8_t> hits;
    // The first frame hits, the next two find the contact already listed, the fourth has none and
    // drops it, and the fifth counts as new. The flag is per frame: it is back to 0 on the second.
    for (bool bTouching : {true, true, true, false, true}) {
        Touch(e, bTouching ? std::vector<Attacker*>{&attacker} : std::vector<Attacker*>{});
        hits.push_back(e.m_ui8HitTaken);
    }
    EXPECT_EQ(hits, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
}

TEST_F(EnemyContacts, AFifthAttackerIsIgnoredUntilOneOfTheFourLeaves) {
    CKHkY6Enemy& e = Standing();
    std::vector<std::unique_ptr<Attacker>> attackers;
    for (int i = 0; i < 5; ++i) {
        // Allocated one by one so that their addresses hold while the vector grows.
        attackers.push_back(std::make_unique<Attacker>(&m_Hurt));
        attackers.back()->striker.m_Position = {float(i), 0.0f, 2.0f};
    }
    std::vector<Attacker*> four;
    for (int i = 0; i < 4; ++i) four.push_back(attackers[size_t(i)].get());
    Touch(e, four);
    ASSERT_EQ(e.m_ui8TouchCount, 4);
    std::vector<Attacker*> five = four;
    five.push_back(attackers[4].get());
    // The fifth attacker is at the head of the report list here, yet it gets no entry, because the
    // four from the previous frame still fill the list.
    Touch(e, five);
    EXPECT_EQ(e.m_ui8HitTaken, 0) << "the list is full";
    // The four step back: once their entries are gone the fifth hits, once.
    int iHits = 0;
    // Summing over three frames leaves open in which of them the old entries go, while still
    // catching a second hit by the fifth attacker.
    for (int i = 0; i < 3; ++i) {
        Touch(e, {attackers[4].get()});
        iHits += e.m_ui8HitTaken;
        if (e.m_ui8HitTaken) EXPECT_EQ(e.m_HitRecord.m_pAttacker, &attackers[4]->striker);
    }
    EXPECT_EQ(iHits, 1);
}

TEST_F(EnemyContacts, FourAttackersThatKeepTouchingHitOnlyOnce) {
    CKHkY6Enemy& e = Standing();
    std::vector<std::unique_ptr<Attacker>> attackers;
    std::vector<Attacker*> four;
    for (int i = 0; i < 4; ++i) {
        attackers.push_back(std::make_unique<Attacker>(&m_Hurt));
        attackers.back()->striker.m_Position = {float(i), 0.0f, 2.0f};
        four.push_back(attackers.back().get());
    }
    Touch(e, four);
    // Four new contacts in one frame still give a flag of 1, not a count of 4.
    ASSERT_EQ(e.m_ui8HitTaken, 1);
    // With the list full, the attackers already in it must still be recognised: losing an entry
    // would bring a new hit, and adding one twice would change the count.
    for (int f = 0; f < 6; ++f) {
        Touch(e, four);
        EXPECT_EQ(e.m_ui8HitTaken, 0) << "frame " << f;
        EXPECT_EQ(e.m_ui8TouchCount, 4) << "frame " << f;
    }
}

// The strike spheres are the collision service's pooled spheres, shared with the shots:
// with all fifty out the enemy strikes without one, and a freed one comes back to it.
TEST_F(EnemyContacts, StrikeSpheresComeFromTheSharedPoolAndGoBackToIt) {
    auto* pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
    ASSERT_NE(pService, nullptr);
    ASSERT_EQ(pService->Init(), 1);
    scenetest::TestTimer frame;
    frame.Set(1.0f, 0.02f, CKTimer::RUNNING);

    testdata::EnemyHookSpec spec = Spec();
    testdata::EnemyStrikeSphereSpec sphereSpec;
    sphereSpec.radius = 0.0f;
    sphereSpec.hitKind = 7;
    sphereSpec.hitFlags = 0x0102;
    sphereSpec.attachKind = 1;
    spec.spheres = {sphereSpec};
    CKHkY6Enemy& e = Awake(spec);

    std::vector<CKDynBSphereProjectile*> elsewhere;
    while (CKDynBSphereProjectile* pSphere = pService->AllocProjectileSphere()) elsewhere.push_back(pSphere);
    ASSERT_EQ(elsewhere.size(), 50u);
    e.CreateHitVolume(0);
    EXPECT_EQ(e.m_ppStrikeSpheres[0], nullptr) << "none left: the enemy strikes without it";
    // Slot 0 holds no sphere at this point, so setting flags and destroying must both cope with a
    // null entry.
    e.SetHitVolumeFlags(0, 0x1);
    e.DestroyHitVolume(0);

    CKDynBSphereProjectile* pFreed = elsewhere.back();
    // Taken out of the list because it is freed now; the clean-up at the end frees what the list
    // holds and would free it twice.
    elsewhere.pop_back();
    CKSrvCollision::FreeProjectileSphere(pFreed);
    // The service is updated after each hand-back before the pool is asked again.
    pService->Update(&frame);
    e.CreateHitVolume(0);
    ASSERT_EQ(e.m_ppStrikeSpheres[0], pFreed);
    EXPECT_FLOAT_EQ(pFreed->m_fBoundingRadius, 0.001f) << "a radius of 0 in the data";
    EXPECT_EQ(pFreed->m_pOwner, &e);
    EXPECT_EQ(pFreed->m_ui8Kind, 7);
    EXPECT_EQ(pFreed->m_ui16HitFlags, 0x0102);
    const uint8_t ui8Armed = CKBoundingVolume::kFlagWanted | CKBoundingVolume::kFlagPoolSphere |
                             CKBoundingVolume::kFlagSwept | CKBoundingVolume::kFlagOwnReports;
    // All four flags must be set; other flags may be set as well.
    EXPECT_EQ(pFreed->m_ui8Flags & ui8Armed, ui8Armed);
    EXPECT_EQ(pFreed->m_pParent, &m_Node);

    e.DestroyHitVolume(0);
    EXPECT_EQ(e.m_ppStrikeSpheres[0], nullptr);
    EXPECT_EQ(pFreed->m_pParent, nullptr);
    pService->Update(&frame);
    // This check takes the sphere out of the pool again, which is why it rejoins the list to be
    // freed with the rest.
    EXPECT_EQ(pService->AllocProjectileSphere(), pFreed) << "given back to the pool";

    elsewhere.push_back(pFreed);
    for (CKDynBSphereProjectile* pSphere : elsewhere) CKSrvCollision::FreeProjectileSphere(pSphere);
    // The enemy goes while the service still exists; the fixture's own later DropEnemy then finds
    // nothing to remove.
    DropEnemy();
    pService->Shutdown();
    DestroyObject(pService);
}

namespace {

using TrailNode = testdata::RecordingTrailNode;

class Trail : public CKObject, public CKTrailInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2046; }
    uint32_t GetTrailNodeCount() const override { return 2; }
    CKTrailNodeInterface* GetTrailNode(uint32_t a_ui32Index) const override {
        // The accessor is const but hands out a node that can be changed, hence the cast. An index
        // past 1 gives null.
        return a_ui32Index < 2 ? const_cast<TrailNode*>(&m_aNodes[a_ui32Index]) : nullptr;
    }
    TrailNode m_aNodes[2];
};

}  // namespace

// Trail 2 of a light legionnaire runs between anchors 16 and 17: a visual set with ten
// anchors has neither, and the trail runs from the enemy's position instead.
TEST_F(EnemyContacts, TrailsArmAFreeNodeAndStandAnchorsTheSetLacks) {
    std::vector<CKObject*> few;
    // Only indices 0 to 9 exist in this set, so 16 and 17 are both out of range.
    for (uint32_t i = 0; i < 10; ++i) few.push_back(&m_aAnchors[i]);
    SetList(CKEnemySectorCpnt::LIST_ANCHOR_NODES, few);
    Trail trails[3];
    for (int i = 0; i < 3; ++i) m_Resolver.m_Objects[60 + i] = &trails[i];
    testdata::EnemyHookSpec spec = Spec(0);
    spec.trails = {60, 61, 62};
    CKHkY6Enemy& e = Awake(spec);
    e.m_vPosition = {1.0f, 2.0f, 3.0f};

    trails[2].m_aNodes[0].m_bActive = true;  // busy elsewhere
    e.StrikeWithTrail(2, true, false);
    // The array holds the index of the node in use: node 0 is busy, so trail 2 gets node 1.
    ASSERT_EQ(e.m_pui8TrailArmed[2], 1) << "the first node not active";
    const TrailNode& node = trails[2].m_aNodes[1];
    EXPECT_TRUE(node.m_bActive);
    EXPECT_EQ(node.m_iResets, 1);
    // Both ends fall back to the enemy's position (1, 2, 3), so the start has x = 1 and the end z
    // = 3.
    EXPECT_EQ(node.m_From.x, 1.0f);
    EXPECT_EQ(node.m_To.z, 3.0f);
    e.StrikeWithTrail(2, true, false);
    EXPECT_EQ(node.m_iResets, 1) << "an armed trail does not start again";
    e.m_vPosition = {4.0f, 5.0f, 6.0f};
    e.StrikeWithTrail(2, true, true);
    EXPECT_EQ(node.m_To.x, 4.0f) << "moved with the enemy";
    // Switching the trail off frees its node for others and puts the entry back to 255, the idle
    // value.
    e.StrikeWithTrail(2, false, false);
    EXPECT_FALSE(node.m_bActive);
    EXPECT_EQ(e.m_pui8TrailArmed[2], 255);

    // Every node busy: the trail stays idle.
    trails[1].m_aNodes[0].m_bActive = trails[1].m_aNodes[1].m_bActive = true;
    e.StrikeWithTrail(1, true, false);
    EXPECT_EQ(e.m_pui8TrailArmed[1], 255);

    // Trail 0 marks the enemy while it is armed.
    e.StrikeWithTrail(0, true, false);
    // 0 is a real node index here, so idle has to be tested as 255 and not as zero.
    EXPECT_EQ(e.m_pui8TrailArmed[0], 0);
    EXPECT_NE(e.m_ui32Flags & Enemy::ENEMY_TRAIL0, 0u);
    e.StrikeWithTrail(0, false, false);
    EXPECT_EQ(e.m_ui32Flags & Enemy::ENEMY_TRAIL0, 0u);
    // The trails are locals that end with this body, before TearDown runs, so the enemy that
    // refers to them is dropped here.
    DropEnemy();
}
