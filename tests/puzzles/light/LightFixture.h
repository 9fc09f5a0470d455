#pragma once
// A light puzzle in a small world: the collision service over one sector whose grounds a
// test adds (to block beams), the shared component with fog-box nodes for the shafts, the
// trigger service that records the fired lists, sounds on the silent audio twin, and
// helpers that place nodes and hot spots and build rays, mirrors and receptacles from their
// level records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/service/WallWorld.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/SoundRig.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/light/CKHkFixedMirror.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKHkLightReceptacle.h"
#include "puzzles/light/CKLightMecaCpnt.h"
#include "puzzles/stones/StoneFixture.h"
#include "support/core/MapResolver.h"
#include "writers/effects/FogBoxRecords.h"
#include "writers/puzzles/LightRecords.h"
#include "support/core/RecordingTriggers.h"

namespace lighttest {

using stonetest::Operand;

class LightFixture : public soundtest::SoundRig {
public:
    enum Ref : int32_t {
        REF_COMPONENT = 1,
        REF_OPERAND = 2,
        REF_SOUNDS = 3,
        REF_FIRST_FREE = 10,  // what the tests make takes the next references
    };
    // A binary fraction: the running time adds up without rounding.
    static constexpr float kStep = 0.0625f;

    void SetUp() override {
        SoundRig::SetUp();
        ClearLastRecordError();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_World.Open();
        m_Resolver.m_Objects[REF_OPERAND] = &m_Operand;
        m_pSounds = Make<CKSoundDictionaryID>();
        m_pSounds->m_ppSounds = new CKSound*[2];
        m_pSounds->m_ui32Count = 2;
        CKWave* pWave = MakeWave(0.5f, 8000);
        for (int i = 0; i < 2; ++i) m_pSounds->m_ppSounds[i] = MakeSound(pWave);
        m_Resolver.m_Objects[REF_SOUNDS] = m_pSounds;
        m_Resolver.m_Objects[REF_COMPONENT] = &m_Component;
    }
    void TearDown() override {
        for (CKHook* pHook : m_Hooks) pHook->Release();
        m_Component.Release();
        for (CNode* pNode : m_Nodes) pNode->Release();
        m_World.Close();
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        SoundRig::TearDown();
        ClearLastRecordError();
    }

    // ---- the scene
    int32_t Name(CKObject* a_pObject) {
        const int32_t i32Ref = m_i32NextRef++;
        m_Resolver.m_Objects[i32Ref] = a_pObject;
        return i32Ref;
    }
    // A node at the point whose up axis is the direction (normalised); under the parent when given.
    CNode* Node(const CVector3& a_At, const CVector3& a_Up = CVector3::YAxis, CNode* a_pParent = nullptr) {
        CNode* pNode = Make<CNode>();
        m_Nodes.push_back(pNode);
        if (a_pParent) a_pParent->AddChild(pNode);
        Orient(pNode, a_At, a_Up, CVector3::ZAxis);
        return pNode;
    }
    // Up axis along the direction; the at axis as near the hint as it can be.
    static void Orient(CNode* a_pNode, const CVector3& a_At, CVector3 a_Up, CVector3 a_AtHint) {
        Vector3Normalize(&a_Up);
        if (std::fabs(Vector3Dot(&a_Up, &a_AtHint)) > 0.9f) a_AtHint = CVector3::XAxis;
        CMatrix* pMatrix = a_pNode->GetModellingMatrix();
        pMatrix->SetIdentity();
        Vector3Cross(&pMatrix->m_Right, &a_Up, &a_AtHint);
        Vector3Normalize(&pMatrix->m_Right);
        pMatrix->m_Up = a_Up;
        Vector3Cross(&pMatrix->m_At, &pMatrix->m_Right, &a_Up);
        pMatrix->m_Pos = a_At;
        pMatrix->UpdateTypeFlags();
        a_pNode->MarkChanged();
    }
    static void Move(CNode* a_pNode, const CVector3& a_At) {
        MatrixSetPos(a_pNode->GetModellingMatrix(), &a_At);
        a_pNode->MarkChanged();
    }
    // A hot spot on the node, at the node's origin.
    CSGHotSpot* Spot(CNode* a_pNode) {
        CSGHotSpot* pSpot = Make<CSGHotSpot>();
        pSpot->m_pTarget = a_pNode;
        return pSpot;
    }
    // A fog-box node whose boxes are claimed at run time, with room for the boxes.
    CFogBoxNodeFx* FogBox(uint32_t a_ui32Boxes = 1) {
        testdata::FogBoxSpec spec;
        spec.node.flags = CFogBoxNodeFx::kClaimedBoxes;
        spec.boxes.assign(a_ui32Boxes, testdata::NodeMatrix{});
        spec.activeBoxes = a_ui32Boxes;
        CFogBoxNodeFx* pNode = Make<CFogBoxNodeFx>();
        // The scene's resolver reads the record's texture name.
        scenetest::TableResolver scene;
        EXPECT_TRUE(scenetest::LoadRecord(pNode, testdata::RecordData(testdata::FogBoxRecord(spec)), &scene))
            << LastRecordError();
        pNode->AfterLoad(0);
        m_Nodes.push_back(pNode);
        return pNode;
    }
    // The component over this many fog-box nodes (the rest of the ten slots empty).
    void LoadComponent(uint32_t a_ui32FogBoxes = 0, int32_t a_i32Marker = testdata::kNoRef) {
        testdata::LightCpntSpec spec;
        for (uint32_t i = 0; i < a_ui32FogBoxes; ++i) spec.fogBoxes[i] = Name(FogBox());
        spec.aimMarker = a_i32Marker;
        ASSERT_TRUE(Load(m_Component, testdata::LightCpntRecord(spec))) << LastRecordError();
        m_Component.AfterLoad(0);
    }

    // ---- the hooks
    ::testing::AssertionResult Load(CKObject& a_Object, const testdata::Record& a_Record, int a_iKind = 0) {
        if (scenetest::LoadRecord(&a_Object, testdata::RecordData(a_Record), &m_Resolver, a_iKind))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << LastRecordError();
    }
    template <class T>
    T* NewHook() {
        T* pHook = Make<T>();
        m_Hooks.push_back(pHook);
        return pHook;
    }
    // Loaded from the record and brought into play.
    template <class T>
    T* Start(const testdata::Record& a_Record) {
        T* pHook = NewHook<T>();
        EXPECT_TRUE(Load(*pHook, a_Record));
        pHook->AfterLoad(0);
        pHook->ResetToInitial();
        pHook->ActivateIf(0);
        return pHook;
    }
    // Every list fired once per signal, an operand in each, the component and a node with a spot.
    testdata::LightBaseSpec Base(CNode* a_pNode, uint8_t a_ui8Flags, float a_fDelay = 1.0f) {
        testdata::LightBaseSpec base;
        base.hook.node = Name(a_pNode);
        base.lightFlags = a_ui8Flags;
        base.lightDelay = a_fDelay;
        base.component = REF_COMPONENT;
        base.hotSpot = Name(Spot(a_pNode));
        base.onActivated.refs = {REF_OPERAND};
        base.onDeactivated.refs = {REF_OPERAND};
        return base;
    }
    // A free-standing ray at the point shining along the direction, on from the start.
    CKHkLightRay* Ray(const CVector3& a_At, const CVector3& a_Along, float a_fRange = 20.0f) {
        testdata::LightRaySpec spec;
        spec.base = Base(Node(a_At, a_Along), 0);
        spec.base.range = a_fRange;
        CKHkLightRay* pRay = Start<CKHkLightRay>(testdata::LightRayRecord(spec));
        pRay->SetOn(true);
        return pRay;
    }
    struct Mirror {
        CKHkFixedMirror* m_pMirror;
        CKHkLightRay* m_apRays[2];
    };
    // A fixed mirror at the point that turns light coming along a_In into a_Out (both in the
    // horizontal plane): its node faces back along the bisector, which is also its normal.
    Mirror FixedMirror(const CVector3& a_At, const CVector3& a_In, const CVector3& a_Out, float a_fDelay = 0.5f,
                       float a_fMaxIncidence = 60.0f, testdata::FixedMirrorSpec* a_pSpec = nullptr) {
        CVector3 normal;
        Vector3Subtract(&normal, &a_Out, &a_In);
        Vector3Normalize(&normal);
        CNode* pNode = Node(a_At);
        Orient(pNode, a_At, CVector3::YAxis, normal);
        CNode* pEmit = Node(CVector3::Zero, normal, pNode);
        // The node's at axis and the emit spot's up axis: the normal in world space.
        Orient(pEmit, CVector3::Zero, CVector3{Vector3Dot(&normal, &pNode->GetModellingMatrix()->m_Right),
                                               Vector3Dot(&normal, &pNode->GetModellingMatrix()->m_Up),
                                               Vector3Dot(&normal, &pNode->GetModellingMatrix()->m_At)},
               CVector3::ZAxis);
        Mirror mirror{NewHook<CKHkFixedMirror>(), {}};
        testdata::FixedMirrorSpec spec = a_pSpec ? *a_pSpec : testdata::FixedMirrorSpec{};
        spec.base = Base(pNode, CKHkLightBase::kTarget, a_fDelay);
        spec.base.emitHotSpot = Name(Spot(pEmit));
        spec.maxIncidence = a_fMaxIncidence;
        spec.sounds = REF_SOUNDS;
        const int32_t i32Mirror = Name(mirror.m_pMirror);
        for (int i = 0; i < 2; ++i) {
            testdata::LightRaySpec ray;
            ray.base = Base(Node(CVector3::Zero, CVector3::YAxis, pNode), 0);
            ray.base.source = i32Mirror;
            mirror.m_apRays[i] = Start<CKHkLightRay>(testdata::LightRayRecord(ray));
        }
        spec.primaryRay = Name(mirror.m_apRays[0]);
        spec.secondaryRay = Name(mirror.m_apRays[1]);
        EXPECT_TRUE(Load(*mirror.m_pMirror, testdata::FixedMirrorRecord(spec)));
        mirror.m_pMirror->AfterLoad(0);
        mirror.m_pMirror->ResetToInitial();
        mirror.m_pMirror->ActivateIf(0);
        return mirror;
    }
    // A receptacle at the point with this many stages (pitches 1.0, 1.1, ...).
    CKHkLightReceptacle* Receptacle(const CVector3& a_At, uint32_t a_ui32Stages, float a_fDelay,
                                    uint8_t a_ui8Flags = CKHkLightBase::kTarget) {
        testdata::LightReceptacleSpec spec;
        spec.base = Base(Node(a_At), a_ui8Flags, a_fDelay);
        spec.litNode = Name(Node(a_At));
        for (uint32_t i = 0; i < a_ui32Stages; ++i) {
            m_Stages.push_back(Node(a_At));
            spec.stages.push_back({Name(m_Stages.back()), 1.0f + 0.1f * float(i)});
        }
        spec.sounds = REF_SOUNDS;
        return Start<CKHkLightReceptacle>(testdata::LightReceptacleRecord(spec));
    }

    // ---- frames
    CKTimer* NextFrame(float a_fStep = kStep) {
        m_fNow += a_fStep;
        m_Timer.Set(m_fNow, a_fStep);
        return &m_Timer;
    }
    // The scene's transform pass: world matrices of everything moved.
    void SyncScene() {
        for (CNode* pNode : m_Nodes)
            if (!pNode->m_pParent) KitFrameSyncHierarchy(pNode->GetFrame());
    }
    // One frame of every hook in the order made, after the transform pass.
    void Frame(float a_fStep = kStep) {
        SyncScene();
        CKTimer* pFrame = NextFrame(a_fStep);
        for (CKHook* pHook : m_Hooks) pHook->Update(pFrame);
    }
    void RunFor(float a_fSeconds) {
        const int iFrames = int(std::lround(a_fSeconds / kStep));
        for (int i = 0; i < iFrames; ++i) Frame();
    }
    int Fired(const CKEventList& a_List) const { return m_Triggers.Count(&a_List); }
    static bool Shown(const CNode* a_pNode) { return !a_pNode->IsFrozen(); }

    testdata::RecordingTriggers m_Triggers;
    Operand m_Operand;
    walltest::GroundLevel m_World;
    testdata::MapResolver m_Resolver;
    CKLightMecaCpnt m_Component;
    CKSoundDictionaryID* m_pSounds = nullptr;
    std::vector<CNode*> m_Nodes;
    std::vector<CNode*> m_Stages;
    std::vector<CKHook*> m_Hooks;
    scenetest::TestTimer m_Timer;
    float m_fNow = 0.0f;
    int32_t m_i32NextRef = REF_FIRST_FREE;
    decltype(CKYellowPages::GetSrvTrigger()) m_pSavedTriggers = nullptr;
};

}  // namespace lighttest
