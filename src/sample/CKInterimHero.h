#pragma once
// The hero the game manager stands in with until the heroes come: a hook with no node of
// its own that the level's demonstrations keep at the camera target, which the player
// steers. It is what the bonuses take as their collector.
#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "sample/SampleClassIds.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

class CKInterimHero : public CKHookRoot, public CKHeroInterface {
    K_DECLARE_CLASS(CKInterimHero, CKHookRoot)
public:
    CKHookRoot* GetHeroHook() override { return this; }
    const CVector3* GetPosition() override { return &m_Position; }
    const CVector3* GetPreviousPosition() override { return &m_Previous; }
    bool IsLeader() override { return true; }
    // Where the hero stands this frame; the last frame's place becomes the previous one.
    void MoveTo(const CVector3& a_Position) {
        m_Previous = m_Position;
        m_Position = a_Position;
    }

private:
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Previous{0.0f, 0.0f, 0.0f};
};
