#include "sample/content/level/SampleCourse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "graphics/GraphicsClassIds.h"
#include "writers/formats/SceneChunks.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"

namespace testdata {

namespace {

using Spot = std::array<float, 2>;  // (x, z)
using Corner = std::array<float, 3>;

// Two upward-facing triangles over [x0, x1] x [z0, z1] (x0 < x1, z0 < z1) on four new
// vertices, each corner at its own height: y00 at (x0, z0), y10 at (x1, z0) and so on.
void AddSurface(GroundSpec& a_Ground, float x0, float z0, float x1, float z1, float y00, float y10, float y11,
                float y01) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(),
                                  {{x0, y00, z0}, {x1, y10, z0}, {x1, y11, z1}, {x0, y01, z1}});
    a_Ground.mesh.triangles.push_back({v, uint16_t(v + 3), uint16_t(v + 1)});
    a_Ground.mesh.triangles.push_back({uint16_t(v + 1), uint16_t(v + 3), uint16_t(v + 2)});
}

void AddFlat(GroundSpec& a_Ground, float x0, float z0, float x1, float z1, float y) {
    AddSurface(a_Ground, x0, z0, x1, z1, y, y, y, y);
}

// The walls of a ground's edges are met from one side only: that of (b.z - a.z, a.x - b.x)
// for the edge from a to b.
void AddFreeEdge(GroundSpec& a_Ground, Spot a, Spot b) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{a[0], 0.0f, a[1]}, {b[0], 0.0f, b[1]}});
    a_Ground.freeEdges.push_back({v, uint16_t(v + 1)});
}

void AddHeightWall(GroundSpec& a_Ground, Spot a, Spot b, float a_fHeightA, float a_fHeightB) {
    const uint16_t v = static_cast<uint16_t>(a_Ground.mesh.vertices.size());
    a_Ground.mesh.vertices.insert(a_Ground.mesh.vertices.end(), {{a[0], 0.0f, a[1]}, {b[0], 0.0f, b[1]}});
    a_Ground.heightWalls.push_back({v, uint16_t(v + 1), a_fHeightA, a_fHeightB});
}

// The sides of a strip of floor along x, met from the strip.
void AddStripSides(GroundSpec& a_Ground, float x0, float x1, float a_fHalf) {
    AddFreeEdge(a_Ground, {x0, a_fHalf}, {x1, a_fHalf});
    AddFreeEdge(a_Ground, {x1, -a_fHalf}, {x0, -a_fHalf});
}

// The four sides of a block standing on the floor, met from outside.
void AddBlockWalls(GroundSpec& a_Ground, const SampleCourseBox& a_Box) {
    const Spot corners[4] = {{a_Box.minX, a_Box.minZ}, {a_Box.maxX, a_Box.minZ}, {a_Box.maxX, a_Box.maxZ},
                             {a_Box.minX, a_Box.maxZ}};
    for (int i = 0; i < 4; ++i) AddHeightWall(a_Ground, corners[i], corners[(i + 1) % 4], a_Box.top, a_Box.top);
}

GroundSpec CommonGround() {
    GroundSpec ground;
    ground.mesh.sector = Ref(class_ids::CKSector, 0);
    return ground;
}

// The doorway's and the causeway's floor, less where the course's boxes stand: each stretch
// between two of their x bounds is cut across where a box covers it.
GroundSpec CausewayGround() {
    GroundSpec ground = CommonGround();
    const SampleCourseBox boxes[] = {kSampleCourseStep, kSampleCourseWall, kSampleCourseLedge, kSampleCourseSlope};
    std::vector<float> xs = {kSampleArenaInner, kSampleArenaWallOuter, kSampleCausewayEnd};
    for (const SampleCourseBox& box : boxes) {
        xs.push_back(box.minX);
        xs.push_back(box.maxX);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const float x0 = xs[i], x1 = xs[i + 1];
        const float fHalf = x1 <= kSampleArenaWallOuter ? kSampleArenaDoorHalf : kSampleCausewayHalf;
        std::vector<std::pair<float, float>> covered;
        for (const SampleCourseBox& box : boxes)
            if (box.minX <= x0 && box.maxX >= x1) covered.push_back({box.minZ, box.maxZ});
        std::sort(covered.begin(), covered.end());
        float z = -fHalf;
        for (const auto& [fFrom, fTo] : covered) {
            if (fFrom > z) AddFlat(ground, x0, z, x1, fFrom, 0.0f);
            z = std::max(z, fTo);
        }
        if (z < fHalf) AddFlat(ground, x0, z, x1, fHalf, 0.0f);
    }
    // The doorway's sides, the wall's outer face either side of it, the causeway's sides.
    AddStripSides(ground, kSampleArenaInner, kSampleArenaWallOuter, kSampleArenaDoorHalf);
    AddFreeEdge(ground, {kSampleArenaWallOuter, kSampleArenaDoorHalf}, {kSampleArenaWallOuter, kSampleCausewayHalf});
    AddFreeEdge(ground, {kSampleArenaWallOuter, -kSampleCausewayHalf}, {kSampleArenaWallOuter, -kSampleArenaDoorHalf});
    AddStripSides(ground, kSampleArenaWallOuter, kSampleCausewayEnd, kSampleCausewayHalf);
    // The blocks, and the slope's open (north) side, down to nothing at its foot and high at
    // the ledge.
    AddBlockWalls(ground, kSampleCourseWall);
    AddBlockWalls(ground, kSampleCourseLedge);
    const SampleCourseBox& slope = kSampleCourseSlope;
    AddHeightWall(ground, {slope.maxX, slope.maxZ}, {slope.minX, slope.maxZ}, 0.0f, slope.top);
    return ground;
}

// A box's top as a ground of its own.
GroundSpec TopGround(const SampleCourseBox& a_Box) {
    GroundSpec ground = CommonGround();
    AddFlat(ground, a_Box.minX, a_Box.minZ, a_Box.maxX, a_Box.maxZ, a_Box.top);
    return ground;
}

// A solid of flat faces, each's corners counter-clockwise seen from outside; one material,
// the texture repeating every a_fTile units along each face.
SceneGeometry FacesGeometry(const std::vector<std::vector<Corner>>& a_Faces, float a_fTile,
                            const std::string& a_szTexture, std::array<uint8_t, 4> a_Colour) {
    auto minus = [](const Corner& a, const Corner& b) { return Corner{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    auto dot = [](const Corner& a, const Corner& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto cross = [](const Corner& a, const Corner& b) {
        return Corner{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto unit = [&](const Corner& a) {
        const float fLength = std::sqrt(dot(a, a));
        return Corner{a[0] / fLength, a[1] / fLength, a[2] / fLength};
    };
    std::vector<float> positions, normals, uvs;
    std::vector<SceneTriangle> triangles;
    Corner low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const std::vector<Corner>& face : a_Faces) {
        const Corner n = unit(cross(minus(face[1], face[0]), minus(face[2], face[0])));
        const Corner u = unit(minus(face[1], face[0]));
        const Corner v = cross(n, u);
        const uint16_t base = static_cast<uint16_t>(positions.size() / 3);
        for (const Corner& p : face) {
            positions.insert(positions.end(), p.begin(), p.end());
            normals.insert(normals.end(), n.begin(), n.end());
            uvs.push_back(dot(minus(p, face[0]), u) / a_fTile);
            uvs.push_back(-dot(minus(p, face[0]), v) / a_fTile);
            for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
        }
        for (size_t k = 2; k < face.size(); ++k)
            triangles.push_back({{base, static_cast<uint16_t>(base + k - 1), static_cast<uint16_t>(base + k)}, 0});
    }
    // The box's own geometry, with these faces in place of its six.
    SceneGeometry g = BoxGeometry(1.0f, 1.0f, 1.0f, a_fTile, a_szTexture, a_Colour);
    g.m_ui32Vertices = static_cast<uint32_t>(positions.size() / 3);
    g.m_Triangles = triangles;
    g.m_Positions = positions;
    g.m_Normals = normals;
    g.m_TexCoords = uvs;
    const Corner half = {(high[0] - low[0]) / 2, (high[1] - low[1]) / 2, (high[2] - low[2]) / 2};
    g.m_afSphere = {low[0] + half[0], low[1] + half[1], low[2] + half[2], std::sqrt(dot(half, half))};
    std::vector<uint32_t> indices;
    for (const SceneTriangle& t : triangles)
        for (uint16_t i : t.m_aui16Vertex) indices.push_back(i);
    g.m_ExtensionChildren = {BinMeshChunk(0, {{0u, indices}})};
    return g;
}

// The slope as a wedge in its node's frame: its high edge along z at x = 0, its foot at
// x = run.
SceneGeometry WedgeGeometry(float a_fRun, float a_fRise, float a_fHalfZ, float a_fTile, const std::string& a_szTexture,
                            std::array<uint8_t, 4> a_Colour) {
    const float r = a_fRun, h = a_fRise, z = a_fHalfZ;
    const Corner a{0, 0, -z}, b{r, 0, -z}, c{0, h, -z}, a2{0, 0, z}, b2{r, 0, z}, c2{0, h, z};
    return FacesGeometry({{a, c, b}, {a2, b2, c2}, {c, c2, b2, b}, {a, b, b2, a2}, {a, a2, c2, c}}, a_fTile,
                         a_szTexture, a_Colour);
}

constexpr std::array<uint8_t, 4> kCourseWhite = {255, 255, 255, 255};

// A drawn box: its centre, half sizes and how it looks.
struct Piece {
    float x, y, z, hx, hy, hz, tile;
    const char* texture;
    std::array<uint8_t, 4> colour;
};

Piece BoxPiece(const SampleCourseBox& a_Box, float a_fTile, const char* a_szTexture,
               std::array<uint8_t, 4> a_Colour = kCourseWhite) {
    return {(a_Box.minX + a_Box.maxX) / 2, a_Box.top / 2, (a_Box.minZ + a_Box.maxZ) / 2, (a_Box.maxX - a_Box.minX) / 2,
            a_Box.top / 2, (a_Box.maxZ - a_Box.minZ) / 2, a_fTile, a_szTexture, a_Colour};
}

// A stretch of floor along x, its top at y = 0, with its side walls; the floor starts at
// a_fFloorFrom, the walls at a_fWallsFrom.
void AddWay(std::vector<Piece>& a_Pieces, float a_fFloorFrom, float a_fWallsFrom, float a_fTo, float a_fHalf) {
    a_Pieces.push_back(
        {(a_fFloorFrom + a_fTo) / 2, -0.25f, 0.0f, (a_fTo - a_fFloorFrom) / 2, 0.25f, a_fHalf, 4, "ground", kCourseWhite});
    for (float fSide : {-1.0f, 1.0f})
        a_Pieces.push_back({(a_fWallsFrom + a_fTo) / 2, kSampleParapetHeight / 2,
                            fSide * (a_fHalf + kSampleParapetThickness / 2), (a_fTo - a_fWallsFrom) / 2,
                            kSampleParapetHeight / 2, kSampleParapetThickness / 2, 5, "bricks", kCourseWhite});
}

}  // namespace

std::vector<GroundSpec> SampleCourseGrounds() {
    std::vector<GroundSpec> grounds = {CausewayGround(), TopGround(kSampleCourseStep)};
    const SampleCourseBox& slope = kSampleCourseSlope;
    GroundSpec slopeGround = CommonGround();
    AddSurface(slopeGround, slope.minX, slope.minZ, slope.maxX, slope.maxZ, slope.top, 0.0f, 0.0f, slope.top);
    grounds.push_back(slopeGround);
    GroundSpec ledge = TopGround(kSampleCourseLedge);
    ledge.mesh.secondFlags = kSampleGrabbableGround;
    grounds.push_back(ledge);
    for (const auto& bridge : kSampleBridges) {
        GroundSpec ground = CommonGround();
        AddFlat(ground, bridge[0], -kSampleBridgeHalf, bridge[1], kSampleBridgeHalf, 0.0f);
        AddStripSides(ground, bridge[0], bridge[1], kSampleBridgeHalf);
        grounds.push_back(ground);
    }
    return grounds;
}

float SampleSectorOpening(int a_iSector, bool a_bEast) {
    if (a_iSector < 1 || a_iSector > kSampleStreamedSectors) return 0.0f;
    if (!a_bEast) return a_iSector == 1 ? kSampleCausewayHalf : kSampleBridgeHalf;
    return a_iSector <= static_cast<int>(kSampleBridgeCount) ? kSampleBridgeHalf : 0.0f;
}

uint32_t AddSampleCourseScene(LevelFileWriter& a_Level, int32_t a_i32Next) {
    // The causeway's floor starts where the arena's drawn floor ends, its walls at the
    // arena wall's outer face.
    std::vector<Piece> pieces;
    AddWay(pieces, 24.0f, kSampleArenaWallOuter, kSampleCausewayEnd, kSampleCausewayHalf);
    for (const auto& bridge : kSampleBridges) AddWay(pieces, bridge[0], bridge[0], bridge[1], kSampleBridgeHalf);
    pieces.push_back(BoxPiece(kSampleCourseStep, 2, "stone"));
    pieces.push_back(BoxPiece(kSampleCourseWall, 5, "bricks"));
    pieces.push_back(BoxPiece(kSampleCourseLedge, 2, "stone", {255, 230, 200, 255}));

    const uint32_t ui32First = ClassOf(a_Level, class_ids::CNode).B;
    const uint32_t ui32Geometry = ClassOf(a_Level, class_ids::CGeometry).B;
    const uint32_t ui32Count = static_cast<uint32_t>(pieces.size()) + 1;  // and the slope
    std::vector<Record> nodes, geometries;
    auto add = [&](const NodeMatrix& a_Place, const SceneGeometry& a_Shape, std::array<uint8_t, 4> a_Colour) {
        const uint32_t i = static_cast<uint32_t>(nodes.size());
        NodeSpec node;
        node.matrix = a_Place;
        node.parent = Ref(class_ids::CSGRootNode, 0);
        node.nextSibling = i + 1 < ui32Count ? Ref(class_ids::CNode, ui32First + i + 1) : a_i32Next;
        node.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + i);
        node.flags = 0x10;  // standing still: prepared once
        nodes.push_back(NodeRecord(node));
        GeometrySpec geometry;
        geometry.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
        geometry.flags = 5u;
        geometry.colour = a_Colour;
        geometry.atomic = StandaloneAtomic(a_Shape);
        geometries.push_back(GeometryRecord(geometry));
    };
    for (const Piece& p : pieces)
        add(NodeMatrix::At(p.x, p.y, p.z), BoxGeometry(p.hx, p.hy, p.hz, p.tile, p.texture, p.colour), p.colour);
    const SampleCourseBox& slope = kSampleCourseSlope;
    add(NodeMatrix::At(slope.minX, 0.0f, (slope.minZ + slope.maxZ) / 2),
        WedgeGeometry(slope.maxX - slope.minX, slope.top, (slope.maxZ - slope.minZ) / 2, 3, "moss", kCourseWhite), kCourseWhite);
    AppendCreated(a_Level, class_ids::CNode, nodes);
    AppendCreated(a_Level, class_ids::CGeometry, geometries);
    return ui32First;
}

}  // namespace testdata
