#pragma once
// A push-kill object among the real heroes of the stone fixture: its node at kStart with
// the identity's axes, three sounds on the silent audio twin, particles effects for its
// trails and hits whose nodes an effect service keeps in pools by variant, a collision
// service that keeps which volumes are live and where they hang, and a camera service
// that keeps the cameras asked for.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cameras/camera/CKCamera.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKParticlesEffectNodeFx.h"
#include "puzzles/hazards/CKHkPushKillObject.h"
#include "puzzles/stones/StoneFixture.h"
#include "support/gameplay/FakeCameraService.h"
#include "writers/puzzles/PushKillRecords.h"
#include "support/gameplay/RecordingFxService.h"
#include "support/graphics/RecordingCollision.h"

namespace pushkilltest {

// Keeps the cameras asked for, with their times.
class HitCameras : public testdata::FakeCameraService {
public:
    void RequestCamera(CKObject* a_pCamera, float a_fBlendTime, uint8_t) override {
        m_Requests.push_back({a_pCamera, a_fBlendTime});
    }
    std::vector<std::pair<CKObject*, float>> m_Requests;
};

class PushKillFixture : public stonetest::StoneFixture {
public:
    enum Ref : int32_t {
        REF_NODE = 80,
        REF_KILL_SOUNDS = 81,
        REF_VOLUME = 82,
        REF_TRAIL = 83,  // the four effects' data: trail, glow, hit, hit at the hero
        REF_GLOW = 84,
        REF_HIT = 85,
        REF_HIT_AT_HERO = 86,
        REF_CAMERA = 87,
    };
    // Each effect's data plays in a pool of its own variant.
    static constexpr uint8_t kVariants[4] = {1, 2, 3, 4};
    static constexpr float kStart[3] = {10.0f, 0.5f, 5.0f};
    // A binary fraction: course times add up without rounding.
    static constexpr float kTick = 0.125f;

    void SetUp() override {
        StoneFixture::SetUp();
        m_pSavedFx = CKYellowPages::GetSrvFx();
        m_pSavedCollision = CKYellowPages::GetSrvCollision();
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvFx(&m_Fx);
        CKYellowPages::SetSrvCollision(&m_Volumes);
        CKYellowPages::SetSrvCamera(&m_Cameras);
        PlaceNode(m_Node, kStart[0], kStart[1], kStart[2]);
        m_Resolver.m_Objects[REF_NODE] = &m_Node;
        CKWave* pWave = MakeWave(0.5f, 8000);
        m_pKillSounds = Make<CKSoundDictionaryID>();
        m_pKillSounds->m_ppSounds = new CKSound*[CKHkPushKillObject::SOUND_COUNT];
        m_pKillSounds->m_ui32Count = CKHkPushKillObject::SOUND_COUNT;
        for (uint32_t i = 0; i < CKHkPushKillObject::SOUND_COUNT; ++i) m_pKillSounds->m_ppSounds[i] = MakeSound(pWave);
        m_Resolver.m_Objects[REF_KILL_SOUNDS] = m_pKillSounds;
        m_Resolver.m_Objects[REF_VOLUME] = &m_Volume;
        m_Resolver.m_Objects[REF_CAMERA] = &m_Camera;
        for (uint32_t i = 0; i < 4; ++i) {
            m_aData[i].m_ui8Variant = kVariants[i];
            m_aData[i].AfterLoad(0);
            m_Resolver.m_Objects[REF_TRAIL + static_cast<int32_t>(i)] = &m_aData[i];
            m_aNodes[i].m_ui8Flags = CKFxNodeInterface::kIdle;
            m_Fx.Pool(&m_aNodes[i], kVariants[i]);
        }
    }
    void TearDown() override {
        m_Kill.Release();
        for (CKParticlesEffectNodeFx& node : m_aNodes) node.Release();
        for (CKParticlesEffectFxData& data : m_aData) data.Release();
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        CKYellowPages::SetSrvCollision(m_pSavedCollision);
        CKYellowPages::SetSrvFx(m_pSavedFx);
        StoneFixture::TearDown();
    }

    // Its node, sounds, volume, the four effects and the hit camera, every list on the operand.
    testdata::PushKillSpec Spec() const {
        testdata::PushKillSpec spec;
        spec.hook.node = REF_NODE;
        spec.sounds = REF_KILL_SOUNDS;
        spec.volume = REF_VOLUME;
        spec.trailFx = REF_TRAIL;
        spec.glowFx = REF_GLOW;
        spec.hitFx = REF_HIT;
        spec.hitFx2 = REF_HIT_AT_HERO;
        spec.hitCamera = REF_CAMERA;
        spec.events = {REF_OPERAND};
        return spec;
    }
    // Loads the object and activates it as its sector would.
    void Start(const testdata::PushKillSpec& a_Spec) {
        ASSERT_TRUE(Load(m_Kill, testdata::PushKillRecord(a_Spec)));
        m_Kill.AfterLoad(0);
        m_Kill.PlaceFromState();
        m_Kill.ActivateIf(0);
    }
    void Frames(int a_iCount) {
        for (int i = 0; i < a_iCount; ++i) m_Kill.Update(NextFrame(kTick));
    }
    CVector3 NodePosition() const { return m_Node.GetModellingMatrix()->m_Pos; }
    CKSound* KillSound(uint32_t a_ui32Index) const { return m_pKillSounds->m_ppSounds[a_ui32Index]; }
    bool VolumeLive() { return m_Volumes.InContactPass(&m_Volume); }
    int Hits() const { return m_Triggers.Count(&m_Kill.m_pEvents); }

    CKHkPushKillObject m_Kill;
    CNode m_Node;
    CKSoundDictionaryID* m_pKillSounds = nullptr;
    CKBoundingSphere m_Volume;
    CKCamera m_Camera;
    CKParticlesEffectFxData m_aData[4];
    CKParticlesEffectNodeFx m_aNodes[4];
    testdata::RecordingFxService m_Fx;
    testdata::RecordingCollision m_Volumes;
    HitCameras m_Cameras;
    CKService* m_pSavedFx = nullptr;
    CKService* m_pSavedCollision = nullptr;
    CKService* m_pSavedCamera = nullptr;
};

}  // namespace pushkilltest
