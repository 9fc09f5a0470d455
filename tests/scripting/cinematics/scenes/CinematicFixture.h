#pragma once
// What the scene and service tests share: the cinematic service with two band objects and
// a fade screen that record how they are placed and coloured, an overlay scene that lists
// what it holds, a game manager that keeps the heroes' hold and freeze, a camera service
// that counts its holders, listeners that log the scene messages, nodes that stay active
// until the test ends them, and event lists whose firing a trigger service counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/CKLevel.h"
#include "core/objects/CKEntity.h"
#include "core/math/CColor.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "support/core/FakeManagers.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/RecordingTriggers.h"
#include "support/gameplay/FakeCameraService.h"

namespace cinematictest {

// Any level object.
class Thing : public CKObject {
    K_DECLARE_CLASS_WITH(Thing, CKObject, CKClassIdentity::Concrete(12, 2308, "CinematicTestThing"))
};

// An entity a scene may switch on while it plays.
class Prop : public CKEntity {
    K_DECLARE_CLASS_WITH(Prop, CKEntity, CKClassIdentity::Concrete(12, 2305, "CinematicTestProp"))
};

// A band or the fade screen.
using Band = testdata::RecordingObject2d;

// Bit i of the mask is hero i's hold; three heroes.
class Game : public testdata::FakeGameManager {
public:
    uint32_t GetHeroHoldMask() override { return m_ui32HoldMask; }
    void SetHeroHoldMask(uint32_t a_ui32Mask) override { m_ui32HoldMask = a_ui32Mask; }
    void SetAllHeroesHold(bool a_bHold) override { m_ui32HoldMask = a_bHold ? 0x7u : 0u; }
    void SetHeroInputFrozen(bool a_bFrozen) override { m_bFrozen = a_bFrozen; }
    bool IsHeroInputFrozen() override { return m_bFrozen; }
    bool ApplyCameraTarget() override {
        ++m_iCameraTargetApplied;
        return true;
    }
    CKObject* GetSkipVideoText() override { return &m_SkipText; }

    uint32_t m_ui32HoldMask = 0;
    bool m_bFrozen = false;
    int m_iCameraTargetApplied = 0;
    Thing m_SkipText;
};

class Cameras : public testdata::FakeCameraService {
public:
    bool AddHolder(CKObject* a_pHolder) override {
        if (std::find(m_Holders.begin(), m_Holders.end(), a_pHolder) == m_Holders.end()) m_Holders.push_back(a_pHolder);
        return true;
    }
    bool RemoveHolder(CKObject* a_pHolder) override {
        auto it = std::find(m_Holders.begin(), m_Holders.end(), a_pHolder);
        if (it == m_Holders.end()) return false;
        m_Holders.erase(it);
        return true;
    }
    uint32_t GetHolderCount() const override { return static_cast<uint32_t>(m_Holders.size()); }
    CKObject* FindSectorCamera(bool) override { return m_pSectorCamera; }
    CKObject* GetCurrentCamera() override { return m_pCurrentCamera; }
    void RequestCamera(CKObject* a_pCamera, float, uint8_t) override { m_Requests.push_back(a_pCamera); }

    std::vector<CKObject*> m_Holders;
    std::vector<CKObject*> m_Requests;
    CKObject* m_pSectorCamera = nullptr;
    CKObject* m_pCurrentCamera = nullptr;
};

// Logs the scene messages it hears: (message, scene).
class Listener : public CKObject {
    K_DECLARE_CLASS_WITH(Listener, CKObject, CKClassIdentity::Concrete(12, 2302, "CinematicTestListener"))
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_Heard.push_back({a_ui16Message, static_cast<CKCinematicScene*>(a_pParam)});
        return 0;
    }
    int Count(uint16_t a_ui16Message, const CKCinematicScene* a_pScene) const {
        return static_cast<int>(std::count_if(m_Heard.begin(), m_Heard.end(), [&](const Heard& h) {
            return h.message == a_ui16Message && h.scene == a_pScene;
        }));
    }
    struct Heard {
        uint16_t message;
        CKCinematicScene* scene;
    };
    std::vector<Heard> m_Heard;
};

// A node that stays in its scene's active list until the test takes it out; it counts
// its updates and resets.
class StayingNode : public CKCinematicNode {
    K_DECLARE_CLASS_WITH(StayingNode, CKCinematicNode, CKClassIdentity::Concrete(8, 2303, "CinematicTestNode"))
public:
    void Start() override {}
    void Finish() override {}
    void Update(CKTimer*) override { ++m_iUpdates; }
    void Stop() override {}
    void Reset() override {
        m_ui32Flags &= ~kFlagActive;
        ++m_iResets;
    }
    int m_iUpdates = 0;
    int m_iResets = 0;
};

// The transition byte of a scene with bands and these opening and closing modes.
constexpr uint8_t Bands(uint8_t a_ui8Opening, uint8_t a_ui8Closing) {
    return uint8_t(CKCinematicScene::kTransitionBands | (a_ui8Opening << CKCinematicScene::kOpeningShift) |
                   (a_ui8Closing << CKCinematicScene::kClosingShift));
}

struct SceneSpec {
    uint8_t transitions = 0;  // bit 0 bands, bits 1-2 opening, 3-4 closing
    uint16_t state = 0;
    uint16_t options = 0;
    uint32_t sector = 0;
    bool staying = true;  // one node stays active, so the scene plays on
};

// A 2D manager whose overlay scene is its own.
class Manager2d : public testdata::RecordingManager2d {
public:
    Manager2d() { m_pOverlay = &m_Overlay; }
    testdata::RecordingScene2d m_Overlay;
};

class CinematicFixture : public ::testing::Test {
protected:
    static constexpr float kBandSize = 0.1f;

    void SetUp() override {
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSaved2d = CKYellowPages::GetManager2d();
        m_pSavedCameras = CKYellowPages::GetSrvCamera();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedCinematics = CKYellowPages::GetSrvCinematic();
        m_pSavedLevel = CKYellowPages::GetLevel();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetManager2d(&m_2d);
        CKYellowPages::SetSrvCamera(&m_Cameras);
        CKYellowPages::SetSrvTrigger(&m_Signals);
        CKYellowPages::SetLevel(&m_Level);
        m_pService = std::make_unique<CKSrvCinematic>();
        ASSERT_EQ(m_pService->Init(), 1);
        m_pService->m_pTopBand = &m_aBands[0];
        m_pService->m_pBottomBand = &m_aBands[1];
        m_pService->m_pFadeScreen = &m_Screen;
        m_pService->m_ppListeners[0] = &m_Listener;
        m_pService->m_ui32ListenerCount = 1;
        m_pService->AfterLoad(0);
    }

    void TearDown() override {
        for (auto& pScene : m_Scenes) {
            pScene->m_StartList = CKEventList{};
            pScene->m_EndList = CKEventList{};
        }
        m_pService.reset();
        m_Scenes.clear();
        CKYellowPages::SetGameManager(m_pSavedGame);
        CKYellowPages::SetManager2d(m_pSaved2d);
        CKYellowPages::SetSrvCamera(m_pSavedCameras);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvCinematic(m_pSavedCinematics);
        CKYellowPages::SetLevel(m_pSavedLevel);
    }

    // A scene listed in the service, its start and end lists each with one entry.
    CKCinematicScene* AddScene(const SceneSpec& a_Spec) {
        m_Scenes.push_back(std::make_unique<CKCinematicScene>());
        m_Nodes.push_back(std::make_unique<StayingNode>());
        CKCinematicScene* pScene = m_Scenes.back().get();
        pScene->m_ui8Transitions = a_Spec.transitions;
        pScene->m_ui16State = a_Spec.state;
        pScene->m_ui16Options = a_Spec.options;
        pScene->m_ui32Sector = a_Spec.sector;
        pScene->m_fBandSize = kBandSize;
        pScene->m_BandColour = CColor{10, 20, 30, 255};
        pScene->m_fOpeningFadeTime = pScene->m_fClosingFadeTime = 1.0f;
        pScene->m_fOpeningSlideTime = pScene->m_fClosingSlideTime = 0.5f;
        pScene->m_fScreenFadeTime = 2.0f;
        pScene->m_StartList = CKEventList{&m_pEntry, 1};
        pScene->m_EndList = CKEventList{&m_pEntry, 1};
        m_Staying.push_back(a_Spec.staying);
        auto** ppScenes = new CKCinematicScene*[m_Scenes.size()];
        for (size_t i = 0; i < m_Scenes.size(); ++i) ppScenes[i] = m_Scenes[i].get();
        delete[] m_pService->m_ppScenes;
        m_pService->m_ppScenes = ppScenes;
        m_pService->m_ui32SceneCount = static_cast<uint32_t>(m_Scenes.size());
        return pScene;
    }

    // Play, and give a scene that should play on a node that stays active.
    void Play(CKCinematicScene* a_pScene) {
        a_pScene->Play();
        for (size_t i = 0; i < m_Scenes.size(); ++i) {
            if (m_Scenes[i].get() != a_pScene || !m_Staying[i] || !a_pScene->IsPlaying()) continue;
            StayingNode* pNode = m_Nodes[i].get();
            if (a_pScene->m_pActiveList == pNode) continue;
            pNode->m_pScene = a_pScene;
            pNode->m_ui32Flags = CKCinematicNode::kFlagActive | CKCinematicNode::kFlagUpdated;
            pNode->m_pNextActive = a_pScene->m_pActiveList;
            a_pScene->m_pActiveList = pNode;
        }
    }

    // One service frame of a_fDt seconds.
    void Frame(float a_fDt) {
        m_fNow += a_fDt;
        m_Timer.Set(m_fNow, a_fDt);
        m_pService->Update(&m_Timer);
    }

    int Started(const CKCinematicScene* a_pScene) const { return m_Listener.Count(0x500, a_pScene); }
    int Ended(const CKCinematicScene* a_pScene) const { return m_Listener.Count(0x502, a_pScene); }
    int StartFired(const CKCinematicScene* a_pScene) const { return m_Signals.Count(a_pScene->m_StartList); }
    int EndFired(const CKCinematicScene* a_pScene) const { return m_Signals.Count(a_pScene->m_EndList); }
    bool BandsShown() const { return m_2d.m_Overlay.Holds(&m_aBands[0]) && m_2d.m_Overlay.Holds(&m_aBands[1]); }

    Game m_Game;
    Manager2d m_2d;
    Cameras m_Cameras;
    testdata::RecordingTriggers m_Signals{0};
    CKLevel m_Level;
    Band m_aBands[2];
    Band m_Screen;
    Listener m_Listener;
    Thing m_EventOperand;
    CKObject* m_pEntry = &m_EventOperand;
    std::unique_ptr<CKSrvCinematic> m_pService;
    std::vector<std::unique_ptr<CKCinematicScene>> m_Scenes;
    std::vector<std::unique_ptr<StayingNode>> m_Nodes;
    std::vector<bool> m_Staying;
    scenetest::TestTimer m_Timer;
    float m_fNow = 0.0f;

private:
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKManager2dInterface* m_pSaved2d = nullptr;
    CKService* m_pSavedCameras = nullptr;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKService* m_pSavedCinematics = nullptr;
    CKLevel* m_pSavedLevel = nullptr;
};

}  // namespace cinematictest
