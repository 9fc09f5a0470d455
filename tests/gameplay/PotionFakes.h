#pragma once
// Recording stand-ins for what the level potion calls above the gameplay framework: the
// effect service with its nodes, particle nodes, the weather centre, the hero and its
// group, the camera and collision services, and a game manager that can refuse a restart.
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKEntity.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/gameplay/FakeCameraService.h"
#include "support/core/FakeManagers.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/gameplay/RecordingFxNode.h"
#include "support/gameplay/RecordingFxService.h"
#include "support/gameplay/RecordingWeather.h"
#include "support/graphics/RecordingCollision.h"
#include "support/graphics/RecordingQuake.h"

namespace potiontest {

// What the fakes were asked, in order, each line stamped by the test's clock.
struct Journal {
    static Journal& Get() {
        static Journal s_Journal;
        return s_Journal;
    }
    // The time of the first line that is a_Line, or -1.
    float TimeOf(const std::string& a_Line) const {
        for (size_t i = 0; i < m_Lines.size(); ++i)
            if (m_Lines[i] == a_Line) return m_Times[i];
        return -1.0f;
    }
    int Count(const std::string& a_Line) const {
        int n = 0;
        for (const std::string& line : m_Lines) n += line == a_Line;
        return n;
    }
    void Clear() {
        m_Lines.clear();
        m_Times.clear();
    }
    void Stamp(const std::string& a_Line) {
        m_Lines.push_back(a_Line);
        m_Times.push_back(m_fNow);
    }
    std::vector<std::string> m_Lines;
    std::vector<float> m_Times;
    float m_fNow = 0.0f;
};

inline void Note(const std::string& a_Line) { Journal::Get().Stamp(a_Line); }

// A named particle node whose switches of emission are noted in the journal.
class FakeParticles : public testdata::RecordingEmitter {
public:
    explicit FakeParticles(std::string a_Name) : m_Name(std::move(a_Name)) { m_bPointList = false; }
    void SetEmitting(bool a_bOn) override {
        if (a_bOn != m_bEmitting) Note(m_Name + (a_bOn ? ".on" : ".off"));
        RecordingEmitter::SetEmitting(a_bOn);
    }
    std::string m_Name;
};

// A named pooled node whose starts and releases are noted in the journal.
template <class Interface>
class FakeNodeOf : public testdata::RecordingFxNodeOf<Interface> {
public:
    FakeNodeOf(std::string a_Name, uint32_t a_ui32ClassId)
        : testdata::RecordingFxNodeOf<Interface>(static_cast<int32_t>(a_ui32ClassId)), m_Name(std::move(a_Name)) {}
    void Note(const std::string& a_What) override { potiontest::Note(m_Name + "." + a_What); }
    std::string m_Name;
};

using FakeFxNode = FakeNodeOf<CKFxNodeInterface>;

class FakeArcNode : public FakeNodeOf<CKElectricArcNodeInterface> {
public:
    explicit FakeArcNode(std::string a_Name) : FakeNodeOf(std::move(a_Name), 5708) {}
    void SetEnds(const CVector3* a_pStart, const CVector3* a_pEnd, void* a_pOwner) override {
        if (!IsOwnedBy(a_pOwner)) return;
        m_Start = *a_pStart;
        m_End = *a_pEnd;
    }
    void SetStart(const CVector3* a_pStart, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_Start = *a_pStart;
    }
    CVector3 m_Start{0, 0, 0};
    CVector3 m_End{0, 0, 0};
};

class FakeDistortionNode : public FakeNodeOf<CKDistortionNodeInterface> {
public:
    FakeDistortionNode() : FakeNodeOf("distortion", 14540) {}
    void SetSourceNode(CKObject* a_pNode, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_pSource = a_pNode;
    }
    CKObject* m_pSource = nullptr;
};

// Another member of the level manager group.
class PlainMember : public CKEntity {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 233; }
};

// A hero that lets itself be held and plays the held animation on a clock of its own.
class FakeHero : public testdata::FakeHero {
public:
    FakeHero() : testdata::FakeHero({1, 0, 3}) {}
    bool GetAttachNodeWorldPosition(int32_t a_i32Index, CVector3* a_pOut) override {
        if (a_i32Index != 4) return false;
        *a_pOut = m_AttachPoint;
        return true;
    }
    bool BeginHold(CKObject* a_pHolder, EHoldMode a_eMode) override {
        m_i32HoldMode = a_eMode;
        m_pHolder = a_pHolder;
        Note("hero.hold");
        return m_bAcceptHold;
    }
    void EndHold() override { Note("hero.release"); }
    void SetAnimationDrivenByHolder(bool a_bOn) override { m_bAnimationDriven = a_bOn; }
    void HolderPlayAnimation(CKObject* a_pAnimation, float a_fStartTime) override {
        m_pAnimation = a_pAnimation;
        m_fAnimationTime = a_fStartTime;
    }
    void HolderAdvanceAnimation(float a_fDelta) override { m_fAnimationTime += a_fDelta; }
    bool IsAnimationEnding(float a_fDelta) override { return m_fAnimationTime + a_fDelta >= m_fAnimationLength; }
    CKObject* GetSceneNode() override { return m_pSceneNode; }

    CVector3 m_AttachPoint{1, 2, 3};
    bool m_bAcceptHold = true;
    int32_t m_i32HoldMode = -1;
    bool m_bAnimationDriven = false;
    CKObject* m_pAnimation = nullptr;
    float m_fAnimationTime = 0.0f;
    float m_fAnimationLength = 100.0f;
    CKObject* m_pSceneNode = nullptr;
};

using testdata::FakeHeroGroup;

class FakeCamera : public testdata::FakeCameraService {
public:
    bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) override {
        if (a_i32Index != 4 || !m_bHasPlane) return false;
        *a_pNormal = m_PlaneNormal;
        *a_pfDistance = m_fPlaneDistance;
        return true;
    }
    bool m_bHasPlane = true;
    CVector3 m_PlaneNormal{0, -1, 0};  // the view's top: y up to 10 is inside
    float m_fPlaneDistance = 10.0f;
};

// The potion's quake launcher: every launch is noted in the journal.
class FakeQuakeLauncher : public testdata::RecordingQuake {
public:
    bool Launch() override {
        Note("quake");
        return RecordingQuake::Launch();
    }
};

// Notes the wave volume's activations in the journal.
class FakeCollision : public testdata::RecordingCollision {
public:
    void ActivateVolume(CKObject* a_pVolume) override {
        RecordingCollision::ActivateVolume(a_pVolume);
        Note("volume.activate");
    }
    void DeactivateVolume(CKObject* a_pVolume) override {
        RecordingCollision::DeactivateVolume(a_pVolume);
        if (a_pVolume) Note("volume.deactivate");
    }
};

class PotionGame : public testdata::FakeGameManager {
public:
    bool ConsentPotionStart() override {
        ++m_iAsks;
        return m_bConsent;
    }
    void OnPotionStarted() override { ++m_iStarted; }
    void OnPotionEnded() override {
        ++m_iEnded;
        Note("game.ended");
    }
    CKObject* GetHeroGroup() override { return m_pHeroGroup; }
    CKObject* GetLevelManagerGroup() override { return m_pManagers; }
    bool m_bConsent = true;
    int m_iAsks = 0;
    int m_iStarted = 0;
    int m_iEnded = 0;
    CKObject* m_pHeroGroup = nullptr;
    CKObject* m_pManagers = nullptr;
};

}  // namespace potiontest
