// The collision service's contact pass across frames: pairs the level declares come in
// and go out with their volumes, in priority order, gated by their enable bits and their
// group pairs; reports reach listeners (0x300), group and sphere owners (0x301) or the
// volumes that collect their own; at most 100 contacts of each kind per frame. And the
// service's level record: read, checked, and saved back byte for byte.
#include <gtest/gtest.h>

#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collision/volumes/CKAABB.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "writers/collision/CollisionRecords.h"

using testdata::ContactPairSpec;
using testdata::ContactPassSpec;

namespace contactpass {

// Stands for "none" in the 16-bit fields of a record: a pair side without a listener, a link that
// leads nowhere, or an empty list head.
constexpr uint16_t kNone = 0xFFFF;
// The low two bits hold the pair's kind: 0 single, 1 group pair, 2 child, so 0x05 is kind 1 with
// the enable bit 0x04. The bit 0x08 enables a pair as well, and 0x10 marks one that lies in the
// active list.
constexpr uint8_t kSingle = 0x04, kGroupPair = 0x05, kChild = 0x06, kActive = 0x10;

// An object that keeps what the messages it receives carry.
class Receiver : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2041; }
    // The parameter is the head of a linked list of reports, and a null head gives an empty
    // vector. Only the pointers are kept, so a test reads the service's own reports as they stand
    // at that moment, not a copy made when the message came.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        std::vector<CCollisionQuery*> list;
        for (auto* p = static_cast<CCollisionQuery*>(a_pParam); p; p = p->GetNext()) list.push_back(p);
        m_Messages.push_back({a_ui16Message, list});
        return 0;
    }
    struct Message {
        uint16_t id;
        std::vector<CCollisionQuery*> reports;
    };
    // Nothing clears this, so the tests read its size as a running total over all frames so far.
    std::vector<Message> m_Messages;
};

// Each test gets a fresh service and a reference table whose entries 0 to 49 are the service's own
// spheres; whatever a test adds starts at index 50. Records name objects by these indexes. The
// fixture owns the added spheres and receivers, while the table holds plain pointers to them.
class ContactPass : public testing::Test {
protected:
    void SetUp() override {
        m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
        ASSERT_NE(m_pService, nullptr);
        ASSERT_EQ(m_pService->Init(), 1);
        CKObject* apSpheres[50] = {};
        // The fifty spheres must take the first places in the table, because Spec() names them by
        // the indexes 0 to 49.
        ASSERT_TRUE(m_pService->FindObject(11, 6, 50, apSpheres));
        m_Resolver.m_Objects.assign(apSpheres, apSpheres + 50);
        // Drops any message left from before, so that LastRecordError() speaks only of this test's
        // record.
        ClearLastRecordError();
    }
    void TearDown() override {
        // The service goes first, while the volumes and receivers it may still point to are alive;
        // the fixture's members are destroyed only after TearDown.
        m_pService->Shutdown();
        DestroyObject(m_pService);
    }

    // Returns the object's place in the table, which is also the reference a record uses for it.
    // Objects are only appended, so an index handed out earlier stays valid.
    int32_t Add(CKObject* a_pObject) {
        m_Resolver.m_Objects.push_back(a_pObject);
        return int32_t(m_Resolver.m_Objects.size() - 1);
    }
    // A sphere of the level at x, not yet in the pass.
    int32_t Sphere(float x, float a_fRadius = 1.0f, CKObject* a_pOwner = nullptr, uint8_t a_ui8Flags = 0) {
        m_Volumes.push_back(std::make_unique<CKBoundingSphere>());
        CKBoundingSphere* pSphere = m_Volumes.back().get();
        CMatrix m = scenetest::Translation(x, 0, 0);
        pSphere->SetMatrix(&m);
        pSphere->UpdateTransform(true);
        pSphere->m_fBoundingRadius = a_fRadius;
        pSphere->m_pOwner = a_pOwner;
        pSphere->m_ui8Flags = a_ui8Flags;
        return Add(pSphere);
    }
    int32_t NewReceiver() {
        m_Receivers.push_back(std::make_unique<Receiver>());
        return Add(m_Receivers.back().get());
    }
    // The cast is unchecked: the reference must come from NewReceiver(), and VolumeAt() likewise
    // must be given the index of a volume.
    Receiver* ReceiverAt(int32_t a_i32Ref) { return static_cast<Receiver*>(m_Resolver.m_Objects[size_t(a_i32Ref)]); }
    CKBoundingVolume* VolumeAt(int32_t a_i32Ref) {
        return static_cast<CKBoundingVolume*>(m_Resolver.m_Objects[size_t(a_i32Ref)]);
    }
    // The smallest record the service accepts as a base: slot i names sphere i, since each slot
    // must name a different sphere of the pool. Groups, listeners, pairs and list heads are for
    // the test to fill in.
    ContactPassSpec Spec() {
        ContactPassSpec spec;
        for (int32_t i = 0; i < 50; ++i) spec.slots[size_t(i)] = i;
        return spec;
    }
    // Goes through the real byte form of the record, so the service's reader and its checks run.
    // False means the record was refused, with the reason in LastRecordError().
    bool Load(const ContactPassSpec& a_Spec) {
        return scenetest::LoadRecord(m_pService, testdata::RecordData(testdata::ContactPassRecord(a_Spec)),
                                     &m_Resolver);
    }
    // References in the records are indexes into the resolver's table, which starts with
    // the service's fifty spheres.
    std::vector<uint8_t> Saved() {
        // Turns pointers back into indexes of the same table that loading used; without that,
        // saved bytes could not be compared with the loaded ones.
        scenetest::TableWriter references(m_Resolver.m_Objects);
        return scenetest::SavedRecord(m_pService, &references);
    }
    // Runs one Update. The timer gets the same times on each call, so only the state differs
    // between a running and a paused frame.
    void Frame(uint32_t a_ui32State = CKTimer::RUNNING) {
        scenetest::TestTimer timer;
        timer.Set(1.0f, 0.02f, a_ui32State);
        m_pService->Update(&timer);
    }
    // Only asks for the volumes to join: their pairs enter the active list at the next Update, so
    // a Frame() has to follow before anything is reported.
    void Activate(std::initializer_list<int32_t> a_Refs) {
        for (int32_t i32Ref : a_Refs) m_pService->ActivateVolume(VolumeAt(i32Ref));
    }
    // The active list's pairs by index.
    std::vector<int> ActiveOrder() const {
        std::vector<int> order;
        // The bound of 1000 entries ends the walk if the links ever form a loop, so the test fails
        // on the comparison instead of hanging.
        for (CKCollisionPair* p = m_pService->GetActivePairs(); p && order.size() < 1000; p = p->m_pNext)
            order.push_back(int(p - m_pService->GetPairs()));
        return order;
    }
    // Valid for pair reports only, those whose IsGroupQuery() is false, because the cast is
    // unchecked. The index is the distance of the report's pair from the start of the service's
    // pair array.
    int PairOf(const CCollisionQuery* a_pReport) const {
        return int(static_cast<const CCollisionPairQuery*>(a_pReport)->m_pPair - m_pService->GetPairs());
    }

    CKSrvCollision* m_pService = nullptr;
    scenetest::TableResolver m_Resolver;
    // Held by pointer so that each sphere keeps its address while the vector grows; the resolver
    // table and the service refer to it by that address.
    std::vector<std::unique_ptr<CKBoundingSphere>> m_Volumes;
    std::vector<std::unique_ptr<Receiver>> m_Receivers;
};

// Takes one pair through its whole life: waiting, active, paused, suspended and resumed. The first
// listener's message count goes 0, 1, still 1 while paused and while suspended, then 2 and 3 after
// the two resumes.
TEST_F(ContactPass, APairReportsFromTheNextUpdateUntilAVolumeIsSuspended) {
    const int32_t first = NewReceiver(), second = NewReceiver();
    const int32_t a = Sphere(0), b = Sphere(1.5f);
    ContactPassSpec spec = Spec();
    spec.listeners = {first, second};
    // The fields after the flags and one further byte are the two volumes, the listener index for
    // each side, the priority, and the next, skip and previous links.
    spec.pairs = {ContactPairSpec{kSingle, 0, a, b, 0, 1, 3, kNone, kNone, kNone}};
    // The pair starts in the inactive list, whose head is pair 0. It moves to the active list once
    // the pass holds both of its volumes.
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    Frame();
    EXPECT_TRUE(ReceiverAt(first)->m_Messages.empty()) << "the volumes are not in the pass";

    Activate({a, b});
    EXPECT_TRUE(ReceiverAt(first)->m_Messages.empty()) << "nothing before the next Update";
    Frame();
    for (int32_t listener : {first, second}) {
        ASSERT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);
        const Receiver::Message& message = ReceiverAt(listener)->m_Messages[0];
        EXPECT_EQ(message.id, 0x300);
        ASSERT_EQ(message.reports.size(), 1u);
        const CCollisionQuery* pReport = message.reports[0];
        EXPECT_FALSE(pReport->IsGroupQuery());
        EXPECT_EQ(pReport->GetVolume(), VolumeAt(a));
        EXPECT_EQ(pReport->GetOtherVolume(), VolumeAt(b));
        EXPECT_TRUE(pReport->HasContact());
        EXPECT_TRUE(pReport->HasAllContactFlags(CKCollisionContact::kDepth | CKCollisionContact::kNormal));
        EXPECT_FALSE(pReport->HasAllContactFlags(CKCollisionContact::kTime));
        EXPECT_TRUE(pReport->HasContactFlags(CKCollisionContact::kDepth | CKCollisionContact::kNormal |
                                             CKCollisionContact::kPoint));
        // Both radii are 1 and the centres lie 1.5 apart, so the depth is 1 + 1 - 1.5 = 0.5. The
        // normal points from the first volume towards the second, and the point lies midway
        // between the centres, at 0.75.
        EXPECT_FLOAT_EQ(pReport->GetDepth(), 0.5f);
        EXPECT_FLOAT_EQ(pReport->GetNormal()->x, 1.0f);
        EXPECT_FLOAT_EQ(pReport->GetPoint()->x, 0.75f);
    }
    // A frame that stands sends nothing and keeps the reports.
    Frame(CKTimer::PAUSED);
    EXPECT_EQ(ReceiverAt(first)->m_Messages.size(), 1u);
    EXPECT_FLOAT_EQ(ReceiverAt(first)->m_Messages[0].reports[0]->GetDepth(), 0.5f);

    m_pService->SuspendVolume(VolumeAt(b));
    Frame();
    EXPECT_EQ(ReceiverAt(first)->m_Messages.size(), 1u) << "the pair left with its volume";
    EXPECT_TRUE(ActiveOrder().empty());
    m_pService->ResumeVolume(VolumeAt(b));
    Frame();
    EXPECT_EQ(ReceiverAt(first)->m_Messages.size(), 2u);
    EXPECT_EQ(ActiveOrder(), std::vector<int>{0});
    // Suspended and resumed between two frames, the volume keeps its pair in the pass.
    m_pService->SuspendVolume(VolumeAt(a));
    m_pService->ResumeVolume(VolumeAt(a));
    // The resume does not cancel the suspend: both requests stay noted as flags until the next
    // Update works through them and clears the flags.
    EXPECT_EQ(m_pService->m_ui32ServiceFlags, CKSrvCollision::kVolumesAdded | CKSrvCollision::kVolumesRemoved);
    Frame();
    EXPECT_EQ(ReceiverAt(first)->m_Messages.size(), 3u);
    EXPECT_EQ(m_pService->m_ui32ServiceFlags, 0u);
}

TEST_F(ContactPass, PairsRunInPriorityOrderAndComeBackInTheirPlace) {
    const int32_t listener = NewReceiver();
    // With radius 1 all four enabled pairs overlap: the distances are 1.5 for a-b and a-c, 0.5 for
    // a-d and 1 for b-d. A pair missing from the reports is therefore due to the list, not to the
    // geometry.
    const int32_t a = Sphere(0), b = Sphere(1.5f), c = Sphere(-1.5f), d = Sphere(0.5f);
    ContactPassSpec spec = Spec();
    spec.listeners = {listener};
    // Priorities 5, 9, 1, 5 and a pair without enable bits, all in the inactive list.
    const int32_t aFirst[] = {a, a, a, b, c};
    const int32_t aSecond[] = {b, c, d, d, d};
    const uint8_t aPriority[] = {5, 9, 1, 5, 7};
    // The next links chain the pairs 0, 1, 2, 3, 4 in index order, so the order found later comes
    // from the priorities alone. Pair 3 has only the bit 0x08, which is enough to enable it.
    for (uint16_t i = 0; i < 5; ++i)
        spec.pairs.push_back(ContactPairSpec{uint8_t(i == 4 ? 0x00 : i == 3 ? 0x08 : kSingle), 0, aFirst[i],
                                             aSecond[i], 0, kNone, aPriority[i], uint16_t(i + 1 < 5 ? i + 1 : kNone),
                                             kNone, kNone});
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    Activate({a, b, c, d});
    Frame();
    // Equal priorities: the later one goes before; a pair without enable bits never comes.
    EXPECT_EQ(ActiveOrder(), (std::vector<int>{1, 3, 0, 2}));
    ASSERT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);
    std::vector<int> reported;
    for (CCollisionQuery* pReport : ReceiverAt(listener)->m_Messages[0].reports) reported.push_back(PairOf(pReport));
    // Sorted because this test fixes the order of the active list, not the order of the reports
    // within a message.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3}));

    // Of the enabled pairs only pair 1 uses c, so it alone leaves. When c returns, the pair goes
    // back to the front by its priority 9 instead of to the end.
    m_pService->SuspendVolume(VolumeAt(c));
    Frame();
    EXPECT_EQ(ActiveOrder(), (std::vector<int>{3, 0, 2}));
    m_pService->ResumeVolume(VolumeAt(c));
    Frame();
    EXPECT_EQ(ActiveOrder(), (std::vector<int>{1, 3, 0, 2}));
    // The links the walk follows: the next top-level pair after each.
    for (CKCollisionPair* p = m_pService->GetActivePairs(); p; p = p->m_pNext) EXPECT_EQ(p->m_pSkip, p->m_pNext);
    EXPECT_EQ(m_pService->GetActivePairs()->m_pPrevious, nullptr);
    EXPECT_EQ(m_pService->GetActivePairs()->m_pNext->m_pPrevious, m_pService->GetActivePairs());
}

TEST_F(ContactPass, AGroupPairGatesItsChildrenAndNeverReports) {
    const int32_t listener = NewReceiver();
    // The outer spheres overlap, being 4 apart with radii that sum to 6, and so do both inner
    // pairs, at 1.5 and 0.7 against a sum of 2.
    const int32_t outerA = Sphere(0, 3), outerB = Sphere(4, 3), innerA = Sphere(1), innerB = Sphere(2.5f);
    const int32_t innerC = Sphere(3.2f);
    ContactPassSpec spec = Spec();
    // The group pair below names listener 0 for both sides, so its silence comes from its kind and
    // not from a missing listener.
    spec.listeners = {listener};
    // Pair 0 bounds the children 1 and 2; the group pair has no enable bit of its own.
    spec.pairs = {ContactPairSpec{0x01, 0, outerA, outerB, 0, 0, 4, 1, kNone, kNone},
                  ContactPairSpec{kChild, 0, innerA, innerB, 0, kNone, 0, 2, kNone, 0},
                  ContactPairSpec{kChild, 0, innerB, innerC, 0, kNone, 0, kNone, kNone, 0}};
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    Activate({outerA, outerB, innerA, innerB, innerC});
    Frame();
    EXPECT_EQ(ActiveOrder(), (std::vector<int>{0, 2, 1})) << "each child goes right after its group pair";
    const CKCollisionPair* pPairs = m_pService->GetPairs();
    // Skip leads to the next top-level pair, past the children. Here none follows, so a walk that
    // finds the group pair apart ends at once and never reaches pairs 2 and 1.
    EXPECT_EQ(pPairs[0].m_pSkip, nullptr);
    EXPECT_EQ(pPairs[0].m_pNext, &pPairs[2]);
    EXPECT_EQ(pPairs[1].m_pPrevious, &pPairs[0]);
    ASSERT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);
    std::vector<int> reported;
    for (CCollisionQuery* pReport : ReceiverAt(listener)->m_Messages[0].reports) reported.push_back(PairOf(pReport));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<int>{1, 2})) << "the children report, not their group pair";

    // The group pair's volumes apart: the children are not tested.
    CMatrix far = scenetest::Translation(40, 0, 0);
    // At 40 the outer spheres are far apart, yet the inner ones still overlap as before. Only the
    // gate can keep the listener's total at 1.
    VolumeAt(outerB)->SetMatrix(&far);
    VolumeAt(outerB)->UpdateTransform(true);
    Frame();
    EXPECT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);

    // Its last child gone, a group pair without enable bits goes too; a child coming back
    // brings it along.
    m_pService->SuspendVolume(VolumeAt(innerA));
    // innerA belongs only to pair 1 and innerC only to pair 2, so both children go while the group
    // pair's own two volumes stay in the pass.
    m_pService->SuspendVolume(VolumeAt(innerC));
    Frame();
    EXPECT_TRUE(ActiveOrder().empty());
    m_pService->ResumeVolume(VolumeAt(innerC));
    Frame();
    // Pair 1 stays out because innerA is still suspended. The outer spheres are still apart too:
    // being in the list does not depend on touching.
    EXPECT_EQ(ActiveOrder(), (std::vector<int>{0, 2}));
}

TEST_F(ContactPass, AtMostAHundredPairContactsAFrameTheFirstInListOrder) {
    const int32_t listener = NewReceiver();
    const int32_t a = Sphere(0), b = Sphere(1);
    ContactPassSpec spec = Spec();
    spec.listeners = {listener};
    // All 101 pairs join the same two overlapping spheres, so each one yields a contact. The
    // priorities fall from 200 to 100, which makes the list order equal the index order and puts
    // pair 100 last.
    for (uint16_t i = 0; i < 101; ++i)
        spec.pairs.push_back(ContactPairSpec{kSingle, 0, a, b, 0, kNone, uint8_t(200 - i),
                                             uint16_t(i + 1 < 101 ? i + 1 : kNone), kNone, kNone});
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    Activate({a, b});
    Frame();
    ASSERT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);
    std::set<int> reported;
    for (CCollisionQuery* pReport : ReceiverAt(listener)->m_Messages[0].reports) reported.insert(PairOf(pReport));
    EXPECT_EQ(reported.size(), 100u);
    EXPECT_EQ(reported.count(100), 0u) << "the last pair in the list is left out";
}

TEST_F(ContactPass, AVolumeThatCollectsItsOwnReportsKeepsThemUntilTheNextFrame) {
    const int32_t listener = NewReceiver();
    const int32_t a = Sphere(0, 1, nullptr, CKBoundingVolume::kFlagOwnReports), b = Sphere(1.5f);
    ContactPassSpec spec = Spec();
    spec.listeners = {listener};
    // Both sides name listener 0. It would get a report for each side, but the one for a goes to
    // a's own list, which leaves one.
    spec.pairs = {ContactPairSpec{kSingle, 0, a, b, 0, 0, 0, kNone, kNone, kNone}};
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    Activate({a, b});
    Frame();
    const auto* pOwn = static_cast<CCollisionQuery*>(VolumeAt(a)->m_pReportList);
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(pOwn->GetOtherVolume(), VolumeAt(b));
    EXPECT_EQ(pOwn->GetNext(), nullptr);
    EXPECT_EQ(m_pService->GetTouchedCount(), 1u);
    ASSERT_EQ(ReceiverAt(listener)->m_Messages.size(), 1u);
    EXPECT_EQ(ReceiverAt(listener)->m_Messages[0].reports.size(), 1u) << "only the other volume's report";

    CMatrix far = scenetest::Translation(40, 0, 0);
    VolumeAt(b)->SetMatrix(&far);
    VolumeAt(b)->UpdateTransform(true);
    Frame();
    // The list is rebuilt by each running Update: with b gone to 40 there is no contact, so the
    // old report must not linger.
    EXPECT_EQ(VolumeAt(a)->m_pReportList, nullptr);
    EXPECT_EQ(m_pService->GetTouchedCount(), 0u);
}

TEST_F(ContactPass, TheLayersBelowReadAVolumesOwnContactsThroughTheServiceInterface) {
    const int32_t owner = NewReceiver();
    const int32_t a = Sphere(0, 1, nullptr, CKBoundingVolume::kFlagOwnReports);
    const int32_t b = Sphere(1.5f, 1, ReceiverAt(owner));
    ContactPassSpec spec = Spec();
    spec.listeners = {NewReceiver()};
    spec.pairs = {ContactPairSpec{kSingle, 0, a, b, 0, 0, 0, kNone, kNone, kNone}};
    spec.inactive = 0;
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    // Marked as a sphere handed out from the pool once the pass holds it.
    VolumeAt(b)->m_ui8Flags |= CKBoundingVolume::kFlagPoolSphere;
    // Called through the interface type, as a layer that does not know the service class would do
    // it.
    CKSrvCollisionInterface* pInterface = m_pService;
    pInterface->ResumeVolume(VolumeAt(a));
    pInterface->ResumeVolume(VolumeAt(b));
    Frame();
    CKVolumeContact contacts[4];
    // The last argument is the room in the array, and the return value is the number of entries
    // filled in.
    ASSERT_EQ(pInterface->GetVolumeContacts(VolumeAt(a), contacts, 4), 1u);
    EXPECT_EQ(contacts[0].m_pOther, VolumeAt(b));
    EXPECT_TRUE(contacts[0].m_ui8OtherFlags & CKVolumeContact::kOtherIsPoolSphere);
    EXPECT_EQ(contacts[0].m_pOtherOwner, ReceiverAt(owner));
    EXPECT_EQ(pInterface->GetVolumeContacts(VolumeAt(a), contacts, 0), 0u) << "room for none";
    EXPECT_EQ(pInterface->GetVolumeContacts(ReceiverAt(owner), contacts, 4), 0u) << "not a volume";
    pInterface->SuspendVolume(VolumeAt(b));
    Frame();
    EXPECT_EQ(pInterface->GetVolumeContacts(VolumeAt(a), contacts, 4), 0u) << "a suspended volume touches nothing";

    // A character takes its volume under its own node.
    CNode node;
    pInterface->AttachVolume(VolumeAt(a), &node);
    EXPECT_EQ(VolumeAt(a)->m_pParent, &node);
    CNode other;
    pInterface->AttachVolume(VolumeAt(a), &other);
    EXPECT_EQ(VolumeAt(a)->m_pParent, &other) << "moved from the first node";
    // The node is a local and dies at the end of this test, before the fixture's spheres, so the
    // volume is taken off it first.
    other.RemoveChild(VolumeAt(a));
}

TEST_F(ContactPass, WantedSpheresMeetTheGroupsBehindTheirFirstMember) {
    const int32_t groupOwner = NewReceiver(), loneOwner = NewReceiver(), sphereOwner = NewReceiver();
    const int32_t bounds = Sphere(0, 5, ReceiverAt(groupOwner)), near = Sphere(1, 1, ReceiverAt(groupOwner));
    const int32_t far = Sphere(4, 0.5f, ReceiverAt(groupOwner));
    const int32_t lone = Sphere(-2, 1, ReceiverAt(loneOwner));
    ContactPassSpec spec = Spec();
    // The first member of a group is its bound: with more members it only decides whether the
    // others are tested, while in a group of one it is itself the volume that is met.
    spec.groups = {{bounds, near, far}, {lone}};
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    for (int32_t ref : {bounds, near, far, lone}) VolumeAt(ref)->m_ui8Flags |= CKBoundingVolume::kFlagWanted;

    CKDynBSphereProjectile* pShot = m_pService->AllocProjectileSphere();
    ASSERT_NE(pShot, nullptr);
    pShot->m_fBoundingRadius = 1.0f;
    pShot->m_pOwner = ReceiverAt(sphereOwner);
    // At -0.5 with radius 1 the shot overlaps the bound (0.5 apart, radii sum 6), near (1.5
    // against 2) and lone (1.5 against 2), but not far (4.5 against 1.5).
    CMatrix at = scenetest::Translation(-0.5f, 0, 0);
    pShot->SetMatrix(&at);
    pShot->UpdateTransform(true);
    // Both centres are set to the shot's position, so it has no travel between them and the
    // contacts come from where it stands.
    pShot->m_PreviousCentre = pShot->m_CurrentCentre = {-0.5f, 0, 0};
    Frame();
    EXPECT_TRUE(ReceiverAt(sphereOwner)->m_Messages.empty()) << "a sphere takes part once it is wanted";

    pShot->m_ui8Flags |= CKBoundingVolume::kFlagWanted;
    Frame();
    ASSERT_EQ(ReceiverAt(groupOwner)->m_Messages.size(), 1u);
    const Receiver::Message& group = ReceiverAt(groupOwner)->m_Messages[0];
    EXPECT_EQ(group.id, 0x301);
    ASSERT_EQ(group.reports.size(), 1u) << "the bounding member only gates; the far member is not met";
    EXPECT_TRUE(group.reports[0]->IsGroupQuery());
    EXPECT_EQ(group.reports[0]->GetVolume(), pShot);
    EXPECT_EQ(group.reports[0]->GetOtherVolume(), VolumeAt(near));
    EXPECT_TRUE(group.reports[0]->HasContact());
    ASSERT_EQ(ReceiverAt(loneOwner)->m_Messages.size(), 1u);
    EXPECT_EQ(ReceiverAt(loneOwner)->m_Messages[0].reports[0]->GetOtherVolume(), VolumeAt(lone));
    ASSERT_EQ(ReceiverAt(sphereOwner)->m_Messages.size(), 1u);
    const Receiver::Message& shot = ReceiverAt(sphereOwner)->m_Messages[0];
    EXPECT_EQ(shot.id, 0x301);
    // The sphere's owner gets one message with the contacts from both groups. A set is compared
    // because their order is not part of the test.
    std::set<CKBoundingVolume*> met;
    for (CCollisionQuery* pReport : shot.reports) met.insert(pReport->GetOtherVolume());
    EXPECT_EQ(met, (std::set<CKBoundingVolume*>{VolumeAt(near), VolumeAt(lone)}));

    // Freed, the sphere leaves its slot at the next Update, without its owner.
    CKSrvCollision::FreeProjectileSphere(pShot);
    Frame();
    EXPECT_EQ(pShot->m_pOwner, nullptr);
    // The total stays at 1 although the sphere was not moved away from the volumes it had met.
    EXPECT_EQ(ReceiverAt(sphereOwner)->m_Messages.size(), 1u);
}

TEST_F(ContactPass, AHundredGroupContactsAFrameAtMost) {
    const int32_t owner = NewReceiver();
    ContactPassSpec spec = Spec();
    // Sixty groups of one sphere each, at 0, 0.1 or 0.2, all with one owner. Messages go out per
    // group, so this owner can receive up to sixty in a frame.
    for (int i = 0; i < 60; ++i) spec.groups.push_back({Sphere(0.1f * float(i % 3), 1, ReceiverAt(owner))});
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    for (const auto& pVolume : m_Volumes) pVolume->m_ui8Flags |= CKBoundingVolume::kFlagWanted;
    for (int i = 0; i < 2; ++i) {
        CKDynBSphereProjectile* pShot = m_pService->AllocProjectileSphere();
        ASSERT_NE(pShot, nullptr);
        pShot->m_fBoundingRadius = 1.0f;
        pShot->m_ui8Flags |= CKBoundingVolume::kFlagWanted;
    }
    Frame();
    ASSERT_EQ(ReceiverAt(owner)->m_Messages.size(), 60u) << "every group's first member owner hears";
    size_t total = 0;
    for (const Receiver::Message& message : ReceiverAt(owner)->m_Messages) total += message.reports.size();
    // Two shots against sixty groups make 120 contacts. Sixty messages with 100 reports fit a pass
    // that goes sphere by sphere: 60 contacts for the first shot and 40 for the second. Going
    // group by group would use up the limit after 50 groups.
    EXPECT_EQ(total, 100u) << "120 contacts, 100 reported";
}

// ---- the level record ----------------------------------------------------------------

class ContactPassRecord : public ContactPass {
protected:
    // Two groups, two listeners, a single pair and a group pair with a child in the
    // active list, and a pair in the inactive list.
    ContactPassSpec Full() {
        const int32_t l0 = NewReceiver(), l1 = NewReceiver();
        const int32_t a = Sphere(0), b = Sphere(1), c = Sphere(2), d = Sphere(3);
        ContactPassSpec spec = Spec();
        spec.usedSlots = 2;
        // Slot 0 now names sphere 7 and slot 7 sphere 0, so a reader that ignored the stored order
        // would be noticed.
        std::swap(spec.slots[0], spec.slots[7]);
        spec.groups = {{a, b, c}, {d}};
        spec.listeners = {l0, l1};
        // The active list runs 0, 1, 2. Pair 0 skips to pair 1; pair 1 has no skip target, since
        // only its child follows. The child's previous link names its group pair. The byte 0x5A is
        // there to show that its value survives a save.
        spec.pairs = {ContactPairSpec{kSingle | kActive, 0x5A, a, b, 0, 1, 9, 1, 1, kNone},
                      ContactPairSpec{kGroupPair | kActive, 0, a, c, kNone, kNone, 4, 2, kNone, 0},
                      ContactPairSpec{kChild | kActive, 0, b, d, 1, 0, 0, kNone, kNone, 1},
                      ContactPairSpec{0x08, 0, c, d, kNone, 1, 2, kNone, 3, kNone}};
        spec.inactive = 3;
        spec.active = 0;
        return spec;
    }
};

TEST_F(ContactPassRecord, ASavedRecordReadsBackByteForByte) {
    const ContactPassSpec spec = Full();
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::ContactPassRecord(spec));
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(m_pService, bytes, &m_Resolver, 0, &i32End)) << LastRecordError();
    // The reader must stop exactly at the end of the record, with no byte left over or read beyond
    // it.
    EXPECT_EQ(i32End, int32_t(bytes.size()));
    EXPECT_EQ(m_pService->GetGroupCount(), 2u);
    EXPECT_EQ(m_pService->GetListenerCount(), 2u);
    ASSERT_EQ(m_pService->GetPairCount(), 4u);
    EXPECT_EQ(m_pService->m_ui8UsedSphereSlots, 2u);
    EXPECT_EQ(m_pService->m_aSphereSlots[0].m_pVolume, m_Resolver.m_Objects[7]);
    EXPECT_EQ(m_pService->GetActivePairs(), &m_pService->GetPairs()[0]);
    EXPECT_EQ(m_pService->GetInactivePairs(), &m_pService->GetPairs()[3]);
    EXPECT_EQ(m_pService->GetPairs()[2].m_pPrevious, &m_pService->GetPairs()[1]);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m_pService->GetPairs()[i].m_ui8Contact, 201) << i;
    EXPECT_EQ(Saved(), bytes);

    // A handed-out (transient) sphere is saved free, behind the others.
    m_pService->m_aSphereSlots[0].m_pVolume->m_ui8Flags |= CKBoundingVolume::kFlagPoolSphere;
    const std::vector<uint8_t> saved = Saved();
    ASSERT_EQ(saved.size(), bytes.size());
    // The used count is the byte at offset 2, and the slot references follow from offset 3, four
    // bytes each.
    EXPECT_EQ(saved[2], 1) << "the used count leaves the handed-out sphere out";
    int32_t aSlots[2] = {};
    // Copied out because offset 3 is not aligned for a 32-bit read.
    std::memcpy(aSlots, &saved[3], 8);
    // The slots were loaded as 7, 1. Sphere 7 now counts as handed out, so sphere 1 moves up and 7
    // goes behind it, with one slot in use.
    EXPECT_EQ(aSlots[0], 1);
    EXPECT_EQ(aSlots[1], 7);
    // Offset 11 is just past the first two slots (3 + 2 * 4), so beyond the used count and those
    // two slots the record must match what was loaded.
    EXPECT_TRUE(std::equal(saved.begin() + 11, saved.end(), bytes.begin() + 11)) << "the rest as it was";

    // Release forgets the level's part; the spheres stay.
    m_pService->Release();
    EXPECT_EQ(m_pService->GetPairCount(), 0u);
    EXPECT_EQ(m_pService->GetGroupCount(), 0u);
    EXPECT_EQ(m_pService->GetActivePairs(), nullptr);
    EXPECT_NE(m_pService->AllocProjectileSphere(), nullptr);
}

// One way to spoil a valid record. The name also becomes the test's name, so it must be unique and
// made of letters, digits and underscores; refusal is a part of the message that the reader must
// give.
struct Fault {
    const char* name;
    std::function<void(ContactPassSpec&)> spoil;
    const char* refusal;
};

class ContactPassFaults : public ContactPassRecord, public testing::WithParamInterface<Fault> {};

TEST_P(ContactPassFaults, AreRefusedAndLeaveNoPass) {
    const Fault& f = GetParam();
    // Each case starts from the full record, which loads by itself, so the refusal can only come
    // from the one change made by spoil.
    ContactPassSpec spec = Full();
    f.spoil(spec);
    EXPECT_FALSE(Load(spec)) << f.name;
    EXPECT_NE(std::string(LastRecordError()).find(f.refusal), std::string::npos)
        << f.name << ": " << LastRecordError();
    EXPECT_NE(std::string(LastRecordError()).find("K_Err: collision service record"), std::string::npos);
    // Some faults are found only after groups or pairs have been read, so the zero counts show
    // that a refused record leaves nothing half loaded.
    EXPECT_EQ(m_pService->GetPairCount(), 0u) << f.name;
    EXPECT_EQ(m_pService->GetGroupCount(), 0u) << f.name;
    EXPECT_EQ(m_pService->GetListenerCount(), 0u) << f.name;
    Frame();  // and the pass runs on nothing
}

// Many cases sit just past a limit: 51 slots of 50, 17 members of 16, listener 2 of 2, pair 4 of
// 4. The count fields change only the number written and add no data, so 5 pairs are claimed where
// 4 are stored.
INSTANTIATE_TEST_SUITE_P(
    Record, ContactPassFaults,
    testing::Values(
        Fault{"too_many_used_slots", [](ContactPassSpec& s) { s.usedSlots = 51; }, "51 sphere slots in use"},
        Fault{"slot_not_of_the_pool", [](ContactPassSpec& s) { s.slots[4] = -1; }, "sphere slot 4 names no sphere"},
        Fault{"slot_twice", [](ContactPassSpec& s) { s.slots[9] = s.slots[3]; }, "names the sphere of slot 3 again"},
        Fault{"group_count_past_the_stream", [](ContactPassSpec& s) { s.groupCount = 60000; },
              "60000 volume groups do not fit"},
        Fault{"group_too_large",
              [](ContactPassSpec& s) { s.groups[0] = std::vector<int32_t>(17, s.groups[0][0]); },
              "has 17 members, more than 16"},
        Fault{"group_member_missing", [](ContactPassSpec& s) { s.groups[1][0] = -1; }, "member 0 of volume group 1"},
        Fault{"listener_count_past_the_stream", [](ContactPassSpec& s) { s.listenerCount = 5000; },
              "5000 listeners and 4 pairs do not fit"},
        Fault{"pair_count_past_the_stream", [](ContactPassSpec& s) { s.pairCount = 900; },
              "2 listeners and 900 pairs do not fit"},
        Fault{"pair_without_a_volume", [](ContactPassSpec& s) { s.pairs[3].second = -1; }, "pair 3 names no second"},
        Fault{"listener_past_the_listeners", [](ContactPassSpec& s) { s.pairs[1].secondListener = 2; },
              "pair 1 names listener 2 of 2"},
        Fault{"next_past_the_pairs", [](ContactPassSpec& s) { s.pairs[2].next = 4; }, "the next link of pair 2"},
        Fault{"skip_past_the_pairs", [](ContactPassSpec& s) { s.pairs[0].skip = 7; }, "the skip link of pair 0"},
        Fault{"previous_past_the_pairs", [](ContactPassSpec& s) { s.pairs[3].previous = 0xFFFE; },
              "the previous link of pair 3"},
        Fault{"child_of_a_single_pair", [](ContactPassSpec& s) { s.pairs[2].previous = 0; },
              "child pair 2 names no group pair"},
        Fault{"kind_three", [](ContactPassSpec& s) { s.pairs[3].flags = 0x0B; }, "pair 3 is of kind 3"},
        Fault{"head_past_the_pairs", [](ContactPassSpec& s) { s.active = 4; }, "a list starts at pair 4"},
        Fault{"loop", [](ContactPassSpec& s) { s.pairs[2].next = 0; }, "pair 0 is reached twice"},
        Fault{"in_both_lists", [](ContactPassSpec& s) { s.pairs[3].next = 1; },
              "pair 1 lies in the inactive list with its active bit set"},
        Fault{"active_bit_in_no_list",
              [](ContactPassSpec& s) {
                  // Without a head no list reaches pair 3, so the active bit set next contradicts
                  // the lists.
                  s.inactive = kNone;
                  s.pairs[3].flags |= kActive;
              },
              "pair 3 has its active bit but is not in the active list"},
        Fault{"child_away_from_its_group",
              [](ContactPassSpec& s) {
                  // The child first, its group pair after it.
                  s.active = 2;
                  // The list becomes 2, 0, 1: every link is in range and no pair is reached twice,
                  // so the only rule broken is that a child comes after its group pair, here pair
                  // 1.
                  s.pairs[2].next = 0;
                  s.pairs[0].next = 1;
                  s.pairs[1].next = kNone;
              },
              "child pair 2 does not follow its group pair"},
        Fault{"cut_short", [](ContactPassSpec& s) { s.pairCount = 5; }, "do not fit"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace contactpass
