// The collision service's contact pass over 500 bodies in 20 clusters, beside a frame of
// the same service with nothing declared, in the same run:
//   - ContactPass/500_bodies: each cluster holds a cylinder (its probe) and 24 other
//     bodies (spheres, boxes, turned boxes, swept spheres, cylinders) round it, with a
//     bounding sphere; a group pair of the probe against the bound gates the probe's 24
//     child pairs. Half the probes stand inside their bound, the other half outside it,
//     so half the clusters' children are tested; their 120 touching children are more than
//     the 100 pair contacts a frame reports. Each cluster is also a volume group (its
//     bound and 15 bodies) that four wanted projectile spheres are tested against. Each
//     frame one probe is suspended or resumed in turn, so its pairs leave or come back to
//     the active list.
//   - ContactPass/empty: a frame of a service whose level declares nothing.
// Before the runs the set-up checks that a frame finds pair and group contacts, reports
// them to the listener and the group owner, and that ten frames allocate nothing (the C
// library's blocks and the engine heap's both counted); the benchmark checks the same
// over its own iterations. The ratio printed is the pass's time over the empty frame's.
#include <benchmark/benchmark.h>

#include "CountedAllocations.h"
#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "collision/volumes/CKAABB.h"
#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "collision/volumes/CKOBB.h"
#include "collision/service/CKSrvCollision.h"
#include "core/io/CKReferenceResolver.h"
#include "core/math/CMatrix.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "platform/Platform.h"
#include "writers/collision/CollisionRecords.h"

using namespace testdata;

namespace {

constexpr uint32_t kClusters = 20;
constexpr uint32_t kPerCluster = 25;  // the probe and 24 bodies
constexpr uint32_t kBodies = kClusters * kPerCluster;
constexpr uint32_t kShots = 4;
constexpr float kClusterSpacing = 20.0f;
constexpr float kRing = 1.2f;  // the bodies' distance from their probe

// Counts the reports it hears.
class Receiver : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2041; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        for (auto* p = static_cast<CCollisionQuery*>(a_pParam); p; p = p->GetNext())
            ++(a_ui16Message == CKSrvCollision::kMessagePairReports ? m_ui64Pairs : m_ui64Groups);
        return 0;
    }
    uint64_t m_ui64Pairs = 0, m_ui64Groups = 0;
};

struct Bench {
    CKSrvCollision* m_pEmpty = nullptr;
    CKSrvCollision* m_pService = nullptr;
    TableResolver m_Resolver;
    std::vector<CKBoundingVolume*> m_Probes;
    Receiver m_Listener;
    Receiver m_Owner;
    StepTimer m_Timer;
    uint32_t m_ui32Frame = 0;
} g_Bench;

void Place(CKBoundingVolume* a_pVolume, float x, float y, float z, bool a_bTurned = false) {
    CMatrix m;
    m.SetIdentity();
    if (a_bTurned) m.SetRotation(1, 0.6f);
    m.m_Pos = {x, y, z};
    m.m_ui32Flags = CMatrix::kTypeOrthonormal;
    a_pVolume->SetMatrix(&m);
    a_pVolume->UpdateTransform(true);
}

// The i-th body round a probe: a mix of every shape.
CKBoundingVolume* MakeBody(uint32_t i, float x, float z) {
    const float fAngle = 6.2831855f * float(i) / float(kPerCluster - 1);
    const float bx = x + kRing * std::cos(fAngle), bz = z + kRing * std::sin(fAngle);
    CKBoundingVolume* pVolume = nullptr;
    switch (i % 5) {
        case 0: {
            auto* pBox = new CKAABB;
            pBox->m_HalfExtents = {0.5f, 0.5f, 0.5f};
            pVolume = pBox;
            break;
        }
        case 1: {
            auto* pBox = new CKOBB;
            pBox->m_HalfExtents = {0.6f, 0.4f, 0.3f};
            pVolume = pBox;
            break;
        }
        case 2: {
            auto* pSphere = new CKDynamicBoundingSphere;
            pSphere->m_ui8Flags = CKBoundingVolume::kFlagSwept | CKBoundingVolume::kFlagTrackMotion;
            pSphere->m_PreviousCentre = {bx + 1.0f, 0.0f, bz};
            pSphere->m_CurrentCentre = {bx, 0.0f, bz};
            pSphere->m_Displacement = {-1.0f, 0.0f, 0.0f};
            pVolume = pSphere;
            break;
        }
        case 3: {
            auto* pCylinder = new CKAACylinder;
            pCylinder->m_fRadius = 0.4f;
            pCylinder->m_fHalfHeight = 0.9f;
            pVolume = pCylinder;
            break;
        }
        default:
            pVolume = new CKBoundingSphere;
            break;
    }
    pVolume->m_fBoundingRadius = 0.9f;
    // Every other body stands off, out of reach.
    const float fOff = (i % 2) ? 3.0f : 0.0f;
    Place(pVolume, bx, fOff, bz, i % 5 == 1);
    return pVolume;
}

int32_t Add(CKObject* a_pObject) {
    g_Bench.m_Resolver.m_Objects.push_back(a_pObject);
    return int32_t(g_Bench.m_Resolver.m_Objects.size() - 1);
}

bool SetUp(std::string* a_pError) {
    Bench& b = g_Bench;
    platform::Platform::UseNull();
    InitBlockPools();
    b.m_pEmpty = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
    b.m_pService = static_cast<CKSrvCollision*>(CreateObjectById(CKSrvCollision::kClassId));
    if (!b.m_pEmpty || !b.m_pService || b.m_pEmpty->Init() != 1 || b.m_pService->Init() != 1)
        return *a_pError = "the services did not start", false;
    CKObject* apSpheres[CKSrvCollision::kSphereCount] = {};
    b.m_pService->FindObject(11, 6, CKSrvCollision::kSphereCount, apSpheres);
    ContactPassSpec spec;
    for (uint32_t i = 0; i < CKSrvCollision::kSphereCount; ++i) spec.slots[i] = Add(apSpheres[i]);
    spec.listeners = {Add(&b.m_Listener)};
    constexpr uint16_t kNone = 0xFFFF;
    for (uint32_t c = 0; c < kClusters; ++c) {
        const float x = kClusterSpacing * float(c), z = 0.0f;
        auto* pProbe = new CKAACylinder;
        pProbe->m_fRadius = 0.5f;
        pProbe->m_fHalfHeight = 1.0f;
        pProbe->m_fBoundingRadius = 1.2f;
        auto* pBound = new CKBoundingSphere;
        pBound->m_fBoundingRadius = kRing + 1.5f;
        pBound->m_pOwner = &b.m_Owner;
        Place(pBound, x, 0, z);
        // Half the probes stand outside their bound: their children are not tested.
        Place(pProbe, (c % 2) ? x + 8.0f : x, 0, z);
        b.m_Probes.push_back(pProbe);
        const int32_t probe = Add(pProbe), bound = Add(pBound);
        std::vector<int32_t> group = {bound};
        const uint16_t ui16Group = uint16_t(spec.pairs.size());
        spec.pairs.push_back(ContactPairSpec{0x05, 0, probe, bound, kNone, kNone, uint8_t(c), 0, kNone, kNone});
        for (uint32_t i = 0; i < kPerCluster - 1; ++i) {
            CKBoundingVolume* pBody = MakeBody(i, x, z);
            pBody->m_pOwner = &b.m_Owner;
            const int32_t body = Add(pBody);
            if (group.size() < CKCollisionGroup::kMaxMembers) group.push_back(body);
            spec.pairs.push_back(ContactPairSpec{0x06, 0, probe, body, 0, kNone, 0, 0, kNone, ui16Group});
        }
        spec.groups.push_back(group);
    }
    // Every pair waits in the inactive list; the first frame activates them.
    for (size_t i = 0; i < spec.pairs.size(); ++i)
        spec.pairs[i].next = uint16_t(i + 1 < spec.pairs.size() ? i + 1 : kNone);
    spec.inactive = 0;
    if (!LoadBytes(b.m_pService, ContactPassRecord(spec), &b.m_Resolver))
        return *a_pError = "the contact pass record was refused", false;
    for (size_t i = CKSrvCollision::kSphereCount + 1; i < b.m_Resolver.m_Objects.size(); ++i) {
        auto* pVolume = static_cast<CKBoundingVolume*>(b.m_Resolver.m_Objects[i]);
        b.m_pService->ActivateVolume(pVolume);
    }
    for (uint32_t s = 0; s < kShots; ++s) {
        CKDynBSphereProjectile* pShot = b.m_pService->AllocProjectileSphere();
        if (!pShot) return *a_pError = "no projectile sphere", false;
        Place(pShot, kClusterSpacing * float(s * 5) + 1.0f, 0, 0);
        pShot->m_PreviousCentre = pShot->m_CurrentCentre = *pShot->GetCentre();
        pShot->m_fBoundingRadius = 1.0f;
        pShot->m_pOwner = &b.m_Owner;
        pShot->m_ui8Flags |= CKBoundingVolume::kFlagWanted;
    }
    return true;
}

// One frame of the pass: a probe in turn leaves or comes back first.
void PassFrame() {
    Bench& b = g_Bench;
    CKBoundingVolume* pProbe = b.m_Probes[(b.m_ui32Frame / 2) % kClusters];
    if (b.m_ui32Frame++ % 2)
        b.m_pService->ResumeVolume(pProbe);
    else
        b.m_pService->SuspendVolume(pProbe);
    b.m_pService->Update(&b.m_Timer);
}

void EmptyFrame() { g_Bench.m_pEmpty->Update(&g_Bench.m_Timer); }

bool Check(std::string* a_pError) {
    Bench& b = g_Bench;
    b.m_pService->Update(&b.m_Timer);
    uint32_t ui32Active = 0;
    for (CKCollisionPair* p = b.m_pService->GetActivePairs(); p; p = p->m_pNext) ++ui32Active;
    const uint64_t ui64Pairs = b.m_Listener.m_ui64Pairs, ui64Groups = b.m_Owner.m_ui64Groups;
    std::printf("%u bodies in %u clusters, %u pairs (%u active), %u volume groups, %u spheres: a frame reports "
                "%llu pair contacts and %llu group reports\n",
                kBodies, kClusters, b.m_pService->GetPairCount(), ui32Active, b.m_pService->GetGroupCount(), kShots,
                static_cast<unsigned long long>(ui64Pairs), static_cast<unsigned long long>(ui64Groups));
    if (ui32Active != kBodies || ui64Pairs == 0 || ui64Groups == 0)
        return *a_pError = "the pass does not find what it should", false;
    if (!counted::PassAllocatesNothing(
            [] {
                for (int i = 0; i < 10; ++i) {
                    PassFrame();
                    EmptyFrame();
                }
            },
            a_pError))
        return false;
    std::printf("allocations during 10 frames: 0\n");
    return true;
}

void BM_ContactPass(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { PassFrame(); });
}
BENCHMARK(BM_ContactPass)->Name("ContactPass/500_bodies");

void BM_EmptyFrame(benchmark::State& state) {
    counted::RunWithoutAllocations(state, 1, [](uint32_t) { EmptyFrame(); });
}
BENCHMARK(BM_EmptyFrame)->Name("ContactPass/empty");

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!SetUp(&error) || !Check(&error)) {
        std::fprintf(stderr, "ContactPassBench: %s\n", error.c_str());
        return 1;
    }
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    reporter.PrintRatio("contact pass of 500 bodies / empty frame", "ContactPass/500_bodies", "ContactPass/empty");
    Bench& b = g_Bench;
    b.m_pService->Release();
    for (size_t i = CKSrvCollision::kSphereCount + 1; i < b.m_Resolver.m_Objects.size(); ++i)
        delete b.m_Resolver.m_Objects[i];
    b.m_pService->Shutdown();
    b.m_pEmpty->Shutdown();
    DestroyObject(b.m_pService);
    DestroyObject(b.m_pEmpty);
    return 0;
}
