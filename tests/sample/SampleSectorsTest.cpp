// The sample level's streamed sectors drawn from their own files, as the walk goes through
// them: the renderer's first root holds the current sector's scene while that sector is
// active, and no other's; the scene's floor lies where the sector's ground stands and
// covers it, its landmarks stand on that floor in a colour no other sector has, and the
// pieces are textured, lit and drawn; leaving the sector takes its scene down.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "collision/grounds/CGround.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightSet.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/CDisplay.h"
#include "graphics/scene/CSGSectorRoot.h"
#include "platform/kit/scene/KitScene.h"
#include "sample/DemonstrationFixture.h"

using namespace testdata;

namespace {

// A piece's box in world space, from its geometry's vertices placed by its node.
struct WorldBox {
    CVector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

WorldBox BoxOf(CNode* a_pNode) {
    WorldBox box;
    const CGeometry* pGeometry = a_pNode->m_pFirstRenderable;
    const KitGeometry* pKit = pGeometry && pGeometry->GetAtomic() ? pGeometry->GetAtomic()->m_pGeometry : nullptr;
    if (!pKit || pKit->m_i32MorphTargets < 1) return box;
    const float* pfAt = pKit->m_pMorphTargets[0].m_pPositions;
    const CMatrix* pWorld = a_pNode->GetWorldMatrix();
    for (int32_t v = 0; v < pKit->m_i32Vertices; ++v, pfAt += 3) {
        const float afWorld[3] = {
            pWorld->m_Right.x * pfAt[0] + pWorld->m_Up.x * pfAt[1] + pWorld->m_At.x * pfAt[2] + pWorld->m_Pos.x,
            pWorld->m_Right.y * pfAt[0] + pWorld->m_Up.y * pfAt[1] + pWorld->m_At.y * pfAt[2] + pWorld->m_Pos.y,
            pWorld->m_Right.z * pfAt[0] + pWorld->m_Up.z * pfAt[1] + pWorld->m_At.z * pfAt[2] + pWorld->m_Pos.z};
        box.min = CVector3{std::min(box.min.x, afWorld[0]), std::min(box.min.y, afWorld[1]), std::min(box.min.z, afWorld[2])};
        box.max = CVector3{std::max(box.max.x, afWorld[0]), std::max(box.max.y, afWorld[1]), std::max(box.max.z, afWorld[2])};
    }
    return box;
}

std::array<uint8_t, 4> ColourOf(const CGeometry* a_pGeometry) {
    const CColor& c = a_pGeometry->m_Colour;
    return {c.r, c.g, c.b, c.a};
}

bool IsTextured(const CGeometry* a_pGeometry) {
    const KitGeometry* pKit = a_pGeometry->GetAtomic() ? a_pGeometry->GetAtomic()->m_pGeometry : nullptr;
    return pKit && pKit->m_Materials.m_i32Count > 0 && pKit->m_Materials.m_ppMaterials[0]->m_pTexture;
}

// The sector scenes hanging under the first root now.
std::vector<CSGSectorRoot*> SectorScenes() {
    std::vector<CSGSectorRoot*> scenes;
    CSGBranch* pRoot = CRenderer::GetInstance() ? CRenderer::GetInstance()->GetSceneRootA() : nullptr;
    for (CSGLeaf* p = pRoot ? pRoot->m_pFirstChild : nullptr; p; p = p->m_pNext)
        if (auto* pScene = dynamic_cast<CSGSectorRoot*>(p)) scenes.push_back(pScene);
    return scenes;
}

// The camera node (no camera service runs here) 36 m from a_Target, above and behind it,
// looking at it.
void LookAt(const CVector3& a_Target) {
    CSGMovable* pNode = CRenderer::GetInstance()->GetDisplay()->GetCameraNode();
    ASSERT_NE(pNode, nullptr);
    CMatrix m;
    m.SetIdentity();
    m.m_Pos = CVector3{a_Target.x, a_Target.y + 20.0f, a_Target.z - 30.0f};
    m.m_ui32Flags = CMatrix::kTypeOrthonormal;
    pNode->SetMatrix(&m);
    const CVector3 up{0.0f, 1.0f, 0.0f};
    pNode->LookAt(&a_Target, &up);
}

TEST_F(DemonstrationTest, EachStreamedSectorIsDrawnFromItsOwnFileWhileTheWalkStandsInIt) {
    ASSERT_NO_FATAL_FAILURE(Play(true));
    CKLevel* pLevel = CKYellowPages::GetLevel();
    ASSERT_NE(pLevel, nullptr);
    auto* pCollision = dynamic_cast<CKSrvCollision*>(CKYellowPages::GetSrvCollision());
    ASSERT_NE(pCollision, nullptr);
    Demos().RestartWalk();

    std::map<int, std::array<uint8_t, 4>> colours;  // each sector's landmark colour, once checked
    for (int i = 0; i < 400 && colours.size() < kSampleStreamedSectors; ++i) {
        FrameWithSectors(kStep);
        const int32_t i32Current = pLevel->GetCurrentSector();
        const CKSector* pCurrent = pLevel->GetSector(i32Current);
        const std::vector<CSGSectorRoot*> scenes = SectorScenes();
        ASSERT_LE(scenes.size(), 1u) << "one streamed sector's scene at a time";
        if (i32Current <= 0 || !pCurrent || !pCurrent->IsActive()) {
            EXPECT_TRUE(scenes.empty()) << "a scene is left up while sector " << i32Current << " is not active";
            continue;
        }
        ASSERT_EQ(scenes.size(), 1u) << "sector " << i32Current << " is active with no scene drawn";
        ASSERT_EQ(scenes[0]->GetSectorIndex(), i32Current);
        if (colours.count(i32Current)) continue;
        SCOPED_TRACE("sector " + std::to_string(i32Current));
        // A frame after the one that hung it up: transforms and the collect pass have run.
        FrameWithSectors(kStep);
        if (pLevel->GetCurrentSector() != i32Current) continue;

        std::vector<CNode*> pieces;
        for (CSGLeaf* p = scenes[0]->m_pFirstChild; p; p = p->m_pNext) {
            auto* pNode = dynamic_cast<CNode*>(p);
            ASSERT_NE(pNode, nullptr);
            ASSERT_NE(pNode->m_pFirstRenderable, nullptr);
            EXPECT_TRUE(IsTextured(pNode->m_pFirstRenderable)) << "piece " << pieces.size();
            const CLightSet* pLights = pNode->m_pFirstRenderable->m_pLightSet;
            ASSERT_NE(pLights, nullptr) << "piece " << pieces.size() << " is lit";
            EXPECT_TRUE(pLights->m_apComponents[0] && pLights->m_apComponents[0]->m_Colour.r > 0)
                << "piece " << pieces.size() << ": its light set is reached by a lamp";
            pieces.push_back(pNode);
        }
        ASSERT_EQ(pieces.size(), kSampleSectorPieces);
        // The floor: its top where the sector's ground answers, over all of that ground.
        const WorldBox floor = BoxOf(pieces[0]);
        const float fCentre = 100.0f * float(i32Current);
        const CKCollisionFilter filter{0.5f, 1.0f, 1, 8};
        const float fIn = 0.05f;
        const CVector3 aPoints[5] = {{fCentre, floor.max.y + 1.0f, 0.0f},
                                     {floor.min.x + fIn, floor.max.y + 1.0f, floor.min.z + fIn},
                                     {floor.max.x - fIn, floor.max.y + 1.0f, floor.min.z + fIn},
                                     {floor.max.x - fIn, floor.max.y + 1.0f, floor.max.z - fIn},
                                     {floor.min.x + fIn, floor.max.y + 1.0f, floor.max.z - fIn}};
        CKGroundContact aContacts[5];
        pCollision->FindGround(&filter, aContacts, aPoints, 5);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(aContacts[c].m_i32State, CKGroundContact::STATE_ON_OR_ABOVE) << "point " << c;
            EXPECT_NEAR(aContacts[c].m_Point.y, floor.max.y, 0.01f) << "point " << c << ": the drawn floor's top";
        }
        EXPECT_LE(floor.min.x, fCentre - kSampleSectorFloorHalf) << "the floor covers the ground";
        EXPECT_GE(floor.max.x, fCentre + kSampleSectorFloorHalf);
        EXPECT_LE(floor.min.z, -kSampleSectorFloorHalf);
        EXPECT_GE(floor.max.z, kSampleSectorFloorHalf);
        // The landmarks stand on the floor, away from the middle where the leader stands, in
        // their sector's colour; the collect pass took every piece in (the camera is on the
        // leader there).
        const std::array<uint8_t, 4> colour = ColourOf(pieces[1]->m_pFirstRenderable);
        for (size_t p = 1; p < pieces.size(); ++p) {
            const WorldBox box = BoxOf(pieces[p]);
            EXPECT_NEAR(box.min.y, floor.max.y, 1e-4f) << "landmark " << p;
            EXPECT_GT(box.max.y, floor.max.y + 1.0f) << "landmark " << p << " stands up";
            EXPECT_TRUE(box.min.x > fCentre + 1.0f || box.max.x < fCentre - 1.0f || box.min.z > 1.0f || box.max.z < -1.0f)
                << "landmark " << p << " stands in the middle";
            EXPECT_EQ(ColourOf(pieces[p]->m_pFirstRenderable), colour) << "landmark " << p;
        }
        // Seen from above and behind the middle, every piece is drawn.
        LookAt(CVector3{fCentre, 0.0f, 0.0f});
        FrameWithSectors(kStep);
        ASSERT_EQ(pLevel->GetCurrentSector(), i32Current);
        const uint16_t ui16Frame = CRenderer::GetInstance()->GetFrameNumber();
        for (size_t p = 0; p < pieces.size(); ++p) EXPECT_EQ(pieces[p]->m_ui16FrameStamp, ui16Frame) << "piece " << p;
        for (const auto& [i32Other, otherColour] : colours)
            EXPECT_NE(otherColour, colour) << "sector " << i32Other << "'s landmarks look the same";
        colours[i32Current] = colour;
    }
    EXPECT_EQ(colours.size(), size_t(kSampleStreamedSectors)) << "the walk went through every streamed sector";

    // Back in the arena, which belongs to sector 1: only that sector's scene hangs there.
    for (int i = 0; i < 200 && Demos().GetTargetSector() != 0; ++i) FrameWithSectors(kStep);
    for (int i = 0; i < 30 && pLevel->GetCurrentSector() != kSampleArenaSector; ++i) FrameWithSectors(kStep);
    FrameWithSectors(kStep);
    const std::vector<CSGSectorRoot*> scenes = SectorScenes();
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]->GetSectorIndex(), kSampleArenaSector);
}

}  // namespace
