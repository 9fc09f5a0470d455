#pragma once
// A collision service that is one flat ground: every query at a point gets the result the
// test sets, on a ground at a height that moves with its matrix when it is dynamic.
#include <vector>

#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

namespace enemytest {

// One flat ground at a height that answers every query with the result the test sets; it
// moves with its matrix when it is a dynamic ground.
class GroundService : public CKSrvCollisionInterface, public CKGroundObject {
public:
    uint32_t GetClassIndex() const override { return 2045; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void FindGround(const CKCollisionFilter*, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override {
        for (int32_t i = 0; i < a_i32Count; ++i) {
            m_Queries.push_back(a_pPoints[i]);
            CKGroundContact& contact = a_pContacts[i];
            contact.Reset();
            contact.m_i32State = m_i32Result;
            if (m_i32Result == CKGroundContact::STATE_NO_GROUND) continue;
            contact.m_pGround = this;
            const CVector3 world{a_pPoints[i].x, m_fHeight, a_pPoints[i].z};
            if (m_bMoving)
                m_Inverse.TransformPoints(&contact.m_Point, &world, 1);
            else
                contact.m_Point = world;
            contact.m_fDistance = a_pPoints[i].y - m_fHeight;
        }
    }
    uint8_t GetGroundFlags() const override { return m_ui8Flags; }
    const CMatrix* GetMovingMatrix() const override { return m_bMoving ? &m_Matrix : nullptr; }
    const CCollisionTriangle* GetTriangleRecord(int32_t) const override { return nullptr; }
    bool IsDynamicGround() const override { return m_bMoving; }
    const CMatrix* GetInverseMovingMatrix() const override { return m_bMoving ? &m_Inverse : nullptr; }
    void MoveTo(float a_fX) {
        m_Matrix = scenetest::Translation(a_fX, 0.0f, 0.0f);
        m_Inverse = scenetest::Translation(-a_fX, 0.0f, 0.0f);
    }

    int32_t m_i32Result = CKGroundContact::STATE_ON_OR_ABOVE;
    float m_fHeight = 0.0f;
    bool m_bMoving = false;
    uint8_t m_ui8Flags = 0;
    CMatrix m_Matrix = scenetest::Translation(0.0f, 0.0f, 0.0f);
    CMatrix m_Inverse = scenetest::Translation(0.0f, 0.0f, 0.0f);
    std::vector<CVector3> m_Queries;
};

}  // namespace enemytest
