#pragma once
// The real 2D toolkit on a camera of the kit over the null platform, and the triangles the
// null GPU was last given to draw, for the tests of what the toolkit draws.
#include <cstring>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/2d/KitToolkit2d.h"

namespace testsupport {

class NullKit2dCamera {
public:
    // Starts the kit on the null platform and opens the toolkit on a camera of a_iWidth x
    // a_iHeight pixels, its view window a_View; false when a step fails.
    bool Open(int a_iWidth, int a_iHeight, const Kit2dView& a_View) {
        platform::NullPlatform::Reset();
        if (!KitEngineInit(nullptr, 0, 0) || !KitEngineOpen(&m_iWindow) || !KitEngineStart()) return false;
        m_pRaster = KitRasterCreateTyped(a_iWidth, a_iHeight, 32, KIT_RASTER_TYPE_CAMERA);
        m_pCamera = KitCameraCreate();
        m_pFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pFrame);
        KitCameraSetRaster(m_pCamera, m_pRaster);
        if (!Kit2dOpen(m_pCamera)) return false;
        Kit2dGet()->SetViewWindow(a_View);
        return true;
    }
    // Closes the toolkit and the camera, and stops the kit.
    void Close() {
        if (m_pCamera) {
            Kit2dClose();
            KitCameraEndUpdate(m_pCamera);
            KitCameraDestroy(m_pCamera);
            KitFrameDestroyHierarchy(m_pFrame);
            KitRasterDestroy(m_pRaster);
            m_pCamera = nullptr;
        }
        KitEngineStop();
        KitEngineClose();
        KitEngineTerm();
        platform::NullPlatform::Reset();
    }

    int m_iWindow = 0;
    KitRaster* m_pRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
};

// The vertices of the null GPU's last draw.
inline std::vector<KitIm2DVertex> LastDrawnVertices() {
    const std::vector<uint8_t>& bytes = platform::NullPlatform::Get().gpu.m_LastVertices;
    std::vector<KitIm2DVertex> vertices(bytes.size() / sizeof(KitIm2DVertex));
    std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(KitIm2DVertex));
    return vertices;
}

// How many of the triangles (three vertices each) have the point of the raster strictly
// inside them.
inline int TrianglesOver(const std::vector<KitIm2DVertex>& a_Vertices, double x, double y) {
    auto side = [x, y](const KitIm2DVertex& a, const KitIm2DVertex& b) {
        return (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x);
    };
    int iCount = 0;
    for (size_t t = 0; t + 2 < a_Vertices.size(); t += 3) {
        const double d1 = side(a_Vertices[t], a_Vertices[t + 1]), d2 = side(a_Vertices[t + 1], a_Vertices[t + 2]),
                     d3 = side(a_Vertices[t + 2], a_Vertices[t]);
        iCount += (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0) ? 1 : 0;
    }
    return iCount;
}

}  // namespace testsupport
