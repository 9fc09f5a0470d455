#pragma once
// A scene with an animation manager over one bank of two 3-bone animations of 1 second:
// "turn" rotates each bone 0 to 90 degrees about z and moves it 0 to 2 along x; "slide"
// moves each bone 0 to 4 along x, unturned. Records load through a table resolver.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "formats/KitPlugins.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CSectorAnimation.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"
#include "writers/graphics/AnimationRecords.h"

namespace scenetest {

class AnimatedNodeFixture : public SceneFixture {
protected:
    static constexpr uint32_t kTurn = 0;
    static constexpr uint32_t kSlide = 1;

    void SetUp() override {
        SceneFixture::SetUp();
        KitAttachPlugins();  // the skeleton's hierarchy is a frame plugin
        KitAnimResetCustomData();
        m_pManager = Make<CAnimationManager>();
        m_pBank = Make<CSectorAnimation>();
        testdata::BankAnimationSpec turn, slide;
        turn.chunk = testdata::TwoKeyAnimationChunk(3, 1.0f, 0.0f, 90.0f, 2.0f);
        slide.chunk = testdata::TwoKeyAnimationChunk(3, 1.0f, 0.0f, 0.0f, 4.0f);
        ASSERT_TRUE(Load(m_pBank, testdata::SectorAnimationRecord({turn, slide}))) << LastRecordError();
        ASSERT_TRUE(Load(m_pManager, testdata::AnimationManagerRecord({Add(m_pBank)})));
        CKYellowPages::SetAnimationManager(m_pManager);
    }
    void TearDown() override {
        CKYellowPages::SetAnimationManager(nullptr);
        SceneFixture::TearDown();
        KitAnimResetCustomData();
    }
    int32_t Add(CKObject* a_pObject) {
        m_Resolver.m_Objects.push_back(a_pObject);
        return int32_t(m_Resolver.m_Objects.size() - 1);
    }
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record) {
        return LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Resolver, 0);
    }
    void Frame(CAnimatedNode* a_pNode, float a_fDelta) {
        NextFrame();
        m_Timer.Set(0.0f, a_fDelta);
        a_pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    }

    CAnimationManager* m_pManager = nullptr;
    CSectorAnimation* m_pBank = nullptr;
    TableResolver m_Resolver;
};

}  // namespace scenetest
