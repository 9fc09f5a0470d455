// Scene objects read from a level file by the loading manager: the nodes link their
// frames, the geometry's atomic moves onto its node, the material binds the geometry's
// kit material; a record that lies fails the level and leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/memory/CKMemoryManager.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;
using namespace scenetest;

namespace {

// Class indices within a category: nodes are looked up under category 11, geometry under 10 and
// the material under 12. A reference needs category, class index and object index together.
constexpr uint32_t kNodeIndex = 3, kGeometryIndex = 2, kMaterialIndex = 175;

// The lambda keeps its own copy of the bytes, so the record can be written out long after the
// vector passed in is gone.
Record Bytes(std::vector<uint8_t> a_Bytes) {
    return [a_Bytes](ByteWriter& out) { out.Raw(a_Bytes); };
}

class SceneLevel : public LoaderFixture {
protected:
    // Node 0 holds node 1 and geometry 0; the material names geometry 0.
    LevelFileWriter Level(uint32_t a_ui32GeometryFlags) {
        LevelFileWriter level;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
        NodeFields parent, child;
        parent.m_Matrix = Translation(10, 0, 0);
        // Links are stored on both sides: the parent names its first child here, and the child
        // names its parent in its own record. The two have to agree.
        parent.m_i32FirstChild = RefOf(11, kNodeIndex, 1);
        parent.m_i32FirstRenderable = RefOf(10, kGeometryIndex, 0);
        parent.m_ui32Flags = CNode::CULL_NEVER << CSGLeaf::kCullModeShift;
        child.m_Matrix = Translation(0, 2, 0);
        child.m_i32Parent = RefOf(11, kNodeIndex, 0);
        level.Class(11, kNodeIndex).Created(2, 2).records = {Bytes(NodeRecord(parent)), Bytes(NodeRecord(child))};
        GeometryFields geometry;
        geometry.m_ui32Flags = a_ui32GeometryFlags;
        geometry.m_i32Material = RefOf(12, kMaterialIndex, 0);
        SceneGeometry mesh;
        geometry.m_AtomicChunk = AtomicChunk(0, 0, 5, GeometryChunk(mesh));
        level.Class(10, kGeometryIndex).Created(1, 1).records = {Bytes(GeometryRecord(geometry))};
        level.Class(12, kMaterialIndex).Created(1, 1).records = {[](ByteWriter& out) {
            // The material refers to the geometry, and the geometry's record refers to the
            // material. Whichever is read first names an object whose record has not been read
            // yet.
            out.Ref(RefOf(10, kGeometryIndex, 0)).U32(CMaterial::kTranslucent).F32(50.0f);
        }};
        return level;
    }
    // The file is written under the name of level 1 and level 1 is then imported, so the two
    // numbers must stay equal. The result is 1 on success.
    int Import(const LevelFileWriter& a_Level) {
        m_Data.Write(LevelFileName(1), a_Level.Build());
        return m_pLoading->ImportKLevel(1);
    }
};

}  // namespace

TEST_F(SceneLevel, NodesGeometriesAndMaterialsComeTogether) {
    ASSERT_EQ(Import(Level(5)), 1) << m_pLoading->GetLastError();
    auto* pParent = static_cast<CNode*>(m_pLoading->GetObject(11, kNodeIndex, 0));
    auto* pChild = static_cast<CNode*>(m_pLoading->GetObject(11, kNodeIndex, 1));
    auto* pGeometry = static_cast<CGeometry*>(m_pLoading->GetObject(10, kGeometryIndex, 0));
    auto* pMaterial = static_cast<CMaterial*>(m_pLoading->GetObject(12, kMaterialIndex, 0));
    ASSERT_TRUE(pParent && pChild && pGeometry && pMaterial);
    EXPECT_EQ(pChild->m_pParent, pParent);
    EXPECT_EQ(pChild->m_pFrame->m_pParent, pParent->m_pFrame);
    ASSERT_NE(pGeometry->GetAtomic(), nullptr);
    EXPECT_EQ(pGeometry->GetAtomic()->m_pFrame, pParent->m_pFrame);
    EXPECT_EQ(pGeometry->m_pMaterial, pMaterial);
    // The pointers are compared, not the contents: the material must use the very kit material
    // that the geometry owns, in its entry 0.
    EXPECT_EQ(pMaterial->GetKitMaterial(), pGeometry->GetRwGeometry()->m_Materials.m_ppMaterials[0]);

    pParent->UpdateTransform(true);
    EXPECT_FLOAT_EQ(pChild->GetWorldMatrix()->m_Pos.x, 10.0f);
    EXPECT_FLOAT_EQ(pChild->GetWorldMatrix()->m_Pos.y, 2.0f);
    RecordingLists lists;
    TestTimer timer;
    pParent->Update(lists.Get(), &timer, nullptr, 0, 0);
    // The geometry lands in list 5, the value given as its flags. The translucent bit has not
    // taken effect at this point.
    EXPECT_EQ(lists.ListOf(pGeometry), 5);

    // The material's translucent bit makes the geometry alpha-tested once it picks again.
    pGeometry->ChooseRenderList();
    EXPECT_EQ(pGeometry->GetRenderList(), 6u);
    EXPECT_TRUE(m_pLoading->UnloadKLevel());
}

TEST_F(SceneLevel, ARecordThatLiesFailsTheLevelAndLeavesNothing) {
    CKMemoryPool& heap = CKMemoryManager::GetInstance()->GetPool(0);
    // The count is taken before the import. Equality afterwards means that the failed load gave
    // back every block it took from this pool.
    uint32_t ui32Blocks = heap.GetBlocksInUse();
    // The 25 in the geometry's flags, where the other test has 5, is the one difference between
    // this level and the one that loads.
    EXPECT_EQ(Import(Level(25)), CKLoadingManager::kBadData);
    std::string error = m_pLoading->GetLastError();
    EXPECT_NE(error.find("offset "), std::string::npos) << error;
    EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    EXPECT_EQ(heap.GetBlocksInUse(), ui32Blocks);
}
