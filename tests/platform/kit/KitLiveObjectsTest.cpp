// The kit's counts of its live objects move with every create and every last destroy,
// and stay put while references are still held.
#include <gtest/gtest.h>

#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

TEST(KitLiveObjects, EachKindCountsWhatIsMadeUntilItsLastDestroy) {
    const KitLiveObjects before = KitGetLiveObjects();
    KitFrame* pFrame = KitFrameCreate();
    KitAtomic* pAtomic = KitAtomicCreate();
    KitGeometry* pGeometry = KitGeometryCreate(3, 1, KIT_GEOMETRY_POSITIONS, false);
    KitMaterial* pMaterial = KitMaterialCreate();
    KitRaster* pRaster = KitRasterCreateTyped(4, 4, 32, KIT_RASTER_TYPE_TEXTURE);
    KitTexture* pTexture = KitTextureCreate(pRaster);
    ASSERT_TRUE(pFrame && pAtomic && pGeometry && pMaterial && pRaster && pTexture);
    ASSERT_TRUE(KitAtomicSetGeometry(pAtomic, pGeometry));
    KitGeometryDestroy(pGeometry);  // the atomic still holds it

    KitLiveObjects made = before;
    ++made.m_i32Frames, ++made.m_i32Atomics, ++made.m_i32Geometries, ++made.m_i32Materials;
    ++made.m_i32Textures, ++made.m_i32Rasters;
    EXPECT_TRUE(KitGetLiveObjects() == made);

    KitAtomicDestroy(pAtomic);
    KitMaterialDestroy(pMaterial);
    KitTextureDestroy(pTexture);  // and its raster
    KitFrameDestroyHierarchy(pFrame);
    EXPECT_TRUE(KitGetLiveObjects() == before);
}

}  // namespace
