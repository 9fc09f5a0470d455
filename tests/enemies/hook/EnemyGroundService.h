#pragma once
// The enemies' ground: a recording collision service with one flat ground that can move.
#include "graphics/SceneTestSupport.h"
#include "support/graphics/RecordingCollision.h"

namespace enemytest {

// One flat ground at a height that answers every query with the state the test sets; while
// it moves (SetMoving) it is a dynamic ground whose contact points are local to its matrix.
class GroundService : public testdata::RecordingCollision {
public:
    GroundService() { SetGround(true); }
    void AnswerPoint(const CVector3& a_Point, CKGroundContact* a_pContact) override {
        RecordingCollision::AnswerPoint(a_Point, a_pContact);
        if (!m_Object.m_bMoving || !a_pContact->HasGround()) return;
        const CVector3 world = a_pContact->m_Point;
        m_Object.m_Inverse.TransformPoints(&a_pContact->m_Point, &world, 1);
    }
    void SetMoving(bool a_bMoving) { m_Object.m_bMoving = m_Object.m_bDynamic = a_bMoving; }
    void MoveTo(float a_fX) {
        m_Object.m_Matrix = scenetest::Translation(a_fX, 0.0f, 0.0f);
        m_Object.m_Inverse = scenetest::Translation(-a_fX, 0.0f, 0.0f);
    }
};

}  // namespace enemytest
