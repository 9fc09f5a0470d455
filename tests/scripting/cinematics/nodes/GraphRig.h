#pragma once
// A playing scene whose graph a test lays out by hand: nodes it owns, the link array they
// index, the cinematic service the propagation goes through, and a bloc that notes what
// it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/CKSrvCinematic.h"

namespace cinematictest {

constexpr uint16_t kNone = CKCinematicNode::kNoSuccessor;
constexpr uint32_t kRuns = CKCinematicNode::kFlagPropagates | CKCinematicNode::kFlagUpdated;

class TestBloc : public CKCinematicBloc {
    K_DECLARE_CLASS_WITH(TestBloc, CKCinematicBloc, CKClassIdentity::Concrete(12, 2400, "TestBloc"))
public:
    void Prepare() override { ++m_iPrepares; }
    void Start() override {
        ++m_iStarts;
        m_bEntered = StartCommon();
    }
    void Stop() override {
        ++m_iStops;
        CKCinematicBloc::Stop();
    }
    bool IsExclusive() override { return m_bExclusive; }
    bool RequiresEnabledActor() override { return m_bNeedsEnabledActor; }

    bool m_bExclusive = false;
    bool m_bNeedsEnabledActor = false;
    bool m_bEntered = false;
    int m_iPrepares = 0;
    int m_iStarts = 0;
    int m_iStops = 0;
};

// An actor hook; its flag word carries the enabled bit.
class TestActor : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2046; }
};

// A record a load must refuse: cut short by a byte, or bad as written.
template <class Spec>
struct RefusalCase {
    const char* name;
    Spec spec;
    bool cut;
    const char* fault;  // a part of the refusal's text
};

// A sound spec with one change.
template <class Spec, class Change>
Spec With(Spec a_Spec, Change a_Change) {
    a_Change(a_Spec);
    return a_Spec;
}

// Loads the bytes expecting them refused, with a text that names the record and the fault.
inline void ExpectRefused(CKObject* a_pObject, std::vector<uint8_t> a_Bytes, bool a_bCut,
                          CKReferenceResolver* a_pResolver, const char* a_szRecord, const char* a_szFault) {
    ClearLastRecordError();
    if (a_bCut) a_Bytes.pop_back();
    EXPECT_FALSE(scenetest::LoadRecord(a_pObject, a_Bytes, a_pResolver));
    const std::string text = LastRecordError();
    EXPECT_NE(text.find(a_szRecord), std::string::npos) << text;
    EXPECT_NE(text.find(a_szFault), std::string::npos) << text;
}

class GraphRig : public testing::Test {
protected:
    void SetUp() override {
        m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
        ClearLastRecordError();
    }
    void TearDown() override {
        // The arrays belong to the test, not to the scene.
        m_Scene.m_ppLinks = nullptr;
        m_Scene.m_ui32LinkCount = 0;
        m_Scene.m_pActiveList = nullptr;
        m_Scene.m_pStartDoor = nullptr;
    }

    template <class T>
    T* Add(uint16_t a_ui16FirstStart = kNone, uint16_t a_ui16FirstStop = kNone, uint16_t a_ui16Count = 0,
           uint32_t a_ui32Flags = kRuns) {
        auto pNode = std::make_unique<T>();
        pNode->m_ui16FirstStartSuccessor = a_ui16FirstStart;
        pNode->m_ui16FirstStopSuccessor = a_ui16FirstStop;
        pNode->m_ui16SuccessorCount = a_ui16Count;
        pNode->m_ui32Flags = a_ui32Flags;
        pNode->m_pScene = &m_Scene;
        T* p = pNode.get();
        m_Nodes.push_back(std::move(pNode));
        return p;
    }
    void Link(std::vector<CKCinematicNode*> a_Links) {
        m_Links = std::move(a_Links);
        m_Scene.m_ppLinks = m_Links.data();
        m_Scene.m_ui32LinkCount = static_cast<uint32_t>(m_Links.size());
    }
    size_t ActiveCount() const {
        size_t n = 0;
        for (CKCinematicNode* p = m_Scene.m_pActiveList; p; p = p->m_pNextActive) ++n;
        return n;
    }
    static bool Finished(const CKCinematicNode* a_pNode) {
        return (a_pNode->m_ui32Flags & CKCinematicNode::kFlagFinished) != 0;
    }

    CKSrvCinematic m_Service;
    CKCinematicScene m_Scene;
    std::vector<CKCinematicNode*> m_Links;
    std::vector<std::unique_ptr<CKCinematicNode>> m_Nodes;
};

}  // namespace cinematictest
