#pragma once
// Enemies for the aiming and twister tests: an enemy hook on a scene node of its own,
// standing where the test puts it, that answers its aim point and records what a holder
// did to it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CNode.h"
#include "heroes/hero/CKHeroMessages.h"
#include "support/gameplay/RecordingEnemy.h"

namespace testdata {

// A recording enemy that cannot be grabbed, whose animations start at 40 and whose aim
// point is a metre above its position.
class FakeEnemy : public RecordingEnemy {
public:
    explicit FakeEnemy(CVector3 a_Position = {0.0f, 0.0f, 0.0f}) : RecordingEnemy(a_Position) {
        // Drawn in the latest frame of a level without a renderer.
        m_Node.m_ui16FrameStamp = 1;
        m_bCanBeGrabbed = false;
        m_i32AnimBase = 40;
    }
    uint32_t GetClassIndex() const override { return 2046; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message != 0x0400) return 1;
        CKHeroAimRecord* pAim = MessageRecord<CKHeroAimRecord>(a_pParam);
        if (!pAim) return 2;
        pAim->m_Point = CVector3{m_Position.x, m_Position.y + 1.0f, m_Position.z};
        return 0;
    }
};

}  // namespace testdata
