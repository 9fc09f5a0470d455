/*
 * Builds the twister's two funnel meshes and the component record that drives them. Funnel makes
 * the geometry by hand, AddSampleTwister hangs an inner and an outer one under a holder, and the
 * record then names those nodes. The caller gets back the component's reference, which is how the
 * hero group finds it.
 */
#include "sample/content/level/heroes/SampleTwister.h"

#include <cmath>

#include "heroes/HeroesClassIds.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/heroes/TwisterRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"

namespace testdata {

namespace {

constexpr uint32_t kFrozen = 0x4;

// An open funnel standing on its tip: a_ui32Sides faces round, from a_fLow wide at the
// ground to a_fTop wide at a_fHeight, drawn from both sides so that its inside shows too.
SceneGeometry Funnel(float a_fLow, float a_fTop, float a_fHeight, uint32_t a_ui32Sides) {
    constexpr float kTau = 6.2831853f;
    std::vector<float> positions, normals, uvs;
    std::vector<SceneTriangle> triangles;
    // Runs one step past the last side, so the first column is repeated at the seam and the
    // texture can run on to 2 instead of jumping back to 0. With 16 sides that makes 17 columns
    // and 34 vertices.
    for (uint32_t i = 0; i <= a_ui32Sides; ++i) {
        const float a = kTau * float(i) / float(a_ui32Sides), c = std::cos(a), s = std::sin(a);
        // The low vertex comes first, giving it index 2i and the top one 2i + 1. The tests on r
        // tell the rings apart by width, so the two widths must differ.
        for (const float r : {a_fLow, a_fTop}) {
            positions.insert(positions.end(), {r * c, r == a_fLow ? 0.0f : a_fHeight, r * s});
            normals.insert(normals.end(), {c, 0.0f, s});
            uvs.insert(uvs.end(), {2.0f * float(i) / float(a_ui32Sides), r == a_fLow ? 1.0f : 0.0f});
        }
    }
    for (uint32_t i = 0; i < a_ui32Sides; ++i) {
        const uint16_t b = uint16_t(2 * i), t = uint16_t(b + 1), nb = uint16_t(b + 2), nt = uint16_t(b + 3);
        // Two triangles fill each side, and the next two repeat them with the winding reversed to
        // show the inside. 16 sides give 64 triangles.
        triangles.push_back({{b, t, nt}, 0});
        triangles.push_back({{b, nt, nb}, 0});
        triangles.push_back({{b, nt, t}, 0});
        triangles.push_back({{b, nb, nt}, 0});
    }
    // The box only supplies the remaining fields of a valid geometry; its mesh data is replaced
    // below, and the count, arrays and index list must all match.
    SceneGeometry g = BoxGeometry(0.1f, 0.1f, 0.1f, 1.0f, "");
    g.m_ui32Vertices = static_cast<uint32_t>(positions.size() / 3);
    g.m_Positions = positions;
    g.m_Normals = normals;
    g.m_TexCoords = uvs;
    g.m_Triangles = triangles;
    // Centred at half height with a generous radius: the inner funnel gets about 2.86, where its
    // rim needs about 1.77. It counts on the top being the wider end.
    g.m_afSphere = {0.0f, 0.5f * a_fHeight, 0.0f, std::sqrt(a_fTop * a_fTop + a_fHeight * a_fHeight)};
    std::vector<uint32_t> indices;
    for (const SceneTriangle& tri : triangles)
        for (uint16_t v : tri.m_aui16Vertex) indices.push_back(v);
    g.m_ExtensionChildren = {BinMeshChunk(0, {{0u, indices}})};
    return g;
}

}  // namespace

int32_t AddSampleTwister(LevelFileWriter& a_Level) {
    // The two funnels, hidden until the move shows them.
    HeldNode inner, outer;
    inner.flags = outer.flags = kFrozen;
    inner.box = Funnel(0.25f, 1.2f, 2.6f, 16);
    inner.colour = {190, 215, 235, 255};
    outer.box = Funnel(0.5f, 2.0f, 3.4f, 20);
    outer.colour = {120, 150, 200, 255};
    inner.maxDistanceSq = outer.maxDistanceSq = 4.0f;
    const uint32_t ui32Holder = AddHeldNodes(a_Level, {inner, outer});

    TwisterSpec spec;
    // The nodes follow the holder in the order given, inner then outer.
    spec.nodeA = Ref(class_ids::CNode, ui32Holder + 1);
    spec.nodeB = Ref(class_ids::CNode, ui32Holder + 2);
    // Three levels of four presses make 12 in all; windows needs one entry per level.
    spec.levels = 3;
    spec.pressesPerLevel = 4;
    // Presses come faster at every level.
    spec.windows = {0.6f, 0.45f, 0.35f};
    spec.duration = 6.0f;
    spec.capacity = 4;
    spec.lowRadius = 0.6f, spec.lowHeight = 0.2f, spec.topRadius = 1.8f, spec.releaseHeight = 3.5f;
    spec.catchStart = 1.5f, spec.catchEnd = 3.5f;
    spec.sweepInterval = 2.0f;
    spec.sweepCount = 6;
    const uint32_t ui32Instance = ClassOf(a_Level, class_ids::CKY6HeroTwisterCpnt).B;
    AppendCreated(a_Level, class_ids::CKY6HeroTwisterCpnt, {TwisterRecord(spec)});
    return Ref(class_ids::CKY6HeroTwisterCpnt, ui32Instance);
}

}  // namespace testdata
