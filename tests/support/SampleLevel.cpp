#include "support/SampleLevel.h"

#include <array>
#include <cmath>
#include <string>

#include "graphics/GraphicsClassIds.h"
#include "support/EngineRecords.h"
#include "support/GraphicsRecords.h"
#include "support/SampleLights.h"
#include "support/SampleModel.h"

namespace testdata {

namespace {

// A light component that gives its colour along a direction.
LightComponentSpec Component(std::array<uint8_t, 4> a_Colour, std::array<float, 3> a_Direction = {0, 0, 1}) {
    LightComponentSpec spec;
    spec.colour = a_Colour;
    spec.direction = a_Direction;
    return spec;
}

// Sector k (1 to 3) lies around x = 100 k; the common sector around the origin.
BoxSpec SectorBox(int k) { return BoxSpec::Around(100.0f * static_cast<float>(k), 0.0f, 0.0f, 40.0f); }

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// The arena of the common sector: ground, four walls, stone columns and a few props,
// hung under the renderer's first scene root; the second root (the overlay) is empty.
// Two scene lights, a warm one over the -x half and a cool one over the +x half, feed one
// light set per piece; a piece in the band where both reach takes their blend. A particle
// fountain stands in the +x, -z quarter, and the shadow service is ready for casters.
struct Piece {
    float x, y, z, hx, hy, hz, tile;
    const char* texture;
    std::array<uint8_t, 4> colour;
    bool translucent;
};

Record FountainRecord() {
    std::vector<float> positions;
    std::vector<uint8_t> colours;
    auto add = [&](float x, float y, float z, uint8_t alpha) {
        positions.insert(positions.end(), {x, y, z});
        const uint8_t shade = static_cast<uint8_t>(150 + 100 * std::fmin(y / 4.5f, 1.0f));
        colours.insert(colours.end(), {shade, shade, 255, alpha});
    };
    for (int i = 0; i < 24; ++i) add(0.0f, 0.2f * static_cast<float>(i), 0.0f, 200);
    constexpr int kJets = 10, kDrops = 12;
    for (int j = 0; j < kJets; ++j) {
        const float angle = 6.2831855f * static_cast<float>(j) / kJets;
        for (int d = 1; d <= kDrops; ++d) {
            const float t = static_cast<float>(d) / kDrops;
            const float reach = 2.5f * t;
            add(reach * std::cos(angle), 4.6f + 1.2f * t - 5.2f * t * t, reach * std::sin(angle),
                static_cast<uint8_t>(220 - 120 * t));
        }
    }
    const uint32_t count = static_cast<uint32_t>(positions.size() / 3);
    ParticleTankSpec spec;
    spec.geometry.flags = 13u | 0x800u | (1u << 8);  // the particles list, translucent, alpha blended
    spec.mask = 0x1 | 0x2 | 0x200;             // positions, colours, one size for all
    spec.dataFlags = 0x1 | 0x2;
    spec.count = count;
    spec.maxCount = count;
    spec.sphere = {0.0f, 2.5f, 0.0f, 4.0f};
    spec.data = {FloatBytes(positions), colours, FloatBytes({0.45f, 0.45f})};
    spec.texture = "shadow";
    return ParticleTankRecord(spec);
}

void BuildScene(LevelFileWriter& level) {
    const std::vector<Piece> pieces = {
        {0, -0.25f, 0, 24, 0.25f, 24, 4, "ground", {255, 255, 255, 255}, false},
        {0, 2.5f, -24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {0, 2.5f, 24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {-24, 2.5f, 0, 0.5f, 2.5f, 24, 5, "bricks", {255, 255, 255, 255}, false},
        {24, 2.5f, 0, 0.5f, 2.5f, 24, 5, "bricks", {255, 255, 255, 255}, false},
        {-10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {-10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {0, 1, 0, 1, 1, 1, 2, "crate", {255, 220, 160, 255}, false},
        {4, 0.5f, 2, 0.5f, 0.5f, 0.5f, 1, "crate", {160, 200, 255, 255}, false},
        {-5, 1.5f, 4, 1.5f, 1.5f, 0.2f, 3, "crate", {120, 255, 140, 128}, true},
    };
    const uint32_t n = static_cast<uint32_t>(pieces.size());

    level.Class(class_ids::CTextureDictionary.m_ui16Category, class_ids::CTextureDictionary.m_ui16ClassIndex)
        .Created(1, 1)
        .records = {TextureDictionaryRecord({CheckerTexture("ground", 64, {200, 200, 190, 255}, {90, 110, 80, 255}),
                                             BrickTexture("bricks", 64), StoneTextureDxt1("stone", 64),
                                             SampleCrateTexture(),
                                             BlobTexture("shadow", 32)})};

    RendererSpec renderer;
    renderer.rootA = Ref(class_ids::CSGRootNode, 0);
    renderer.rootB = Ref(class_ids::CSGRootNode, 1);
    renderer.renderables = {Ref(class_ids::CLightManager, 0)};
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};

    // Nodes: the pieces, then the fountain's; the two scene lights follow them under the root.
    const uint32_t nodeCount = n + 1;
    std::vector<Record> geometries, nodes, materials, sets, components;
    auto blackComponent = [&] {
        components.push_back(LightComponentRecord(Component({0, 0, 0, 255})));
        return Ref(class_ids::CLightComponent, static_cast<uint32_t>(components.size() - 1));
    };
    for (uint32_t i = 0; i < n; ++i) {
        const Piece& p = pieces[i];
        LightSetSpec set;
        set.flags = 1;  // bounded by the piece's box
        set.box.max = {p.x + p.hx, p.y + p.hy, p.z + p.hz};
        set.box.min = {p.x - p.hx, p.y - p.hy, p.z - p.hz};
        for (int32_t& r : set.components) r = blackComponent();
        sets.push_back(LightSetRecord(set));

        GeometrySpec g;
        g.lightSet = Ref(class_ids::CLightSet, i);
        // Opaque pieces go to the main opaque list; the translucent one is blended by data.
        g.flags = p.translucent ? (12u | 0x100u | 0x1000u) : 5u;
        g.material = Ref(class_ids::CMaterial, i);
        g.colour = p.colour;
        g.atomic = StandaloneAtomic(BoxGeometry(p.hx, p.hy, p.hz, p.tile, p.texture, p.colour));
        geometries.push_back(GeometryRecord(g));

        NodeSpec node;
        node.matrix = NodeMatrix::At(p.x, p.y, p.z);
        node.parent = Ref(class_ids::CSGRootNode, 0);
        node.nextSibling = Ref(class_ids::CNode, i + 1);
        node.firstRenderable = Ref(class_ids::CGeometry, i);
        // Static pieces are prepared once and frustum-tested every frame.
        node.flags = 0x10;
        nodes.push_back(NodeRecord(node));

        MaterialSpec m;
        m.geometry = Ref(class_ids::CGeometry, i);
        m.flags = p.translucent ? 0x3u : 0u;
        materials.push_back(MaterialRecord(m));
    }
    const uint16_t count = static_cast<uint16_t>(n);
    ClassOf(level, class_ids::CGeometry).Created(count, count).records = geometries;
    ClassOf(level, class_ids::CMaterial).Created(count, count).records = materials;

    // The fountain: a rising column, then jets arching out and down all around it.
    NodeSpec fountain;
    fountain.matrix = NodeMatrix::At(7.0f, 0.0f, -6.0f);
    fountain.parent = Ref(class_ids::CSGRootNode, 0);
    fountain.nextSibling = Ref(class_ids::CSGLight, 0);
    fountain.firstRenderable = Ref(class_ids::CParticleGeometry, 0);
    fountain.flags = 0x10;
    nodes.push_back(NodeRecord(fountain));
    ClassOf(level, class_ids::CNode).Created(nodeCount, nodeCount).records = nodes;
    ClassOf(level, class_ids::CParticleGeometry).Created(1, 1).records = {FountainRecord()};

    // The scene lights: an ambient and a directional component each; their boxes overlap
    // over the middle band x in [-6, 6].
    std::vector<Record> lights;
    std::vector<int32_t> setRefs;
    for (uint32_t i = 0; i < n; ++i) setRefs.push_back(Ref(class_ids::CLightSet, i));
    for (uint32_t k = 0; k < 2; ++k) {
        const SampleLamp& lamp = kSampleLamps[k];
        const uint32_t first = static_cast<uint32_t>(components.size());
        components.push_back(LightComponentRecord(Component(lamp.ambient)));
        components.push_back(LightComponentRecord(Component(lamp.direct, lamp.direction)));
        SceneLightSpec light;
        light.node.parent = Ref(class_ids::CSGRootNode, 0);
        light.node.nextSibling = k == 0 ? Ref(class_ids::CSGLight, 1) : kNoRef;
        light.components = {Ref(class_ids::CLightComponent, first), Ref(class_ids::CLightComponent, first + 1)};
        light.box.min = {lamp.minX, -10.0f, -30.0f};
        light.box.max = {lamp.maxX, 20.0f, 30.0f};
        light.sets = setRefs;
        lights.push_back(SceneLightRecord(light));
    }
    const uint16_t componentCount = static_cast<uint16_t>(components.size());
    ClassOf(level, class_ids::CLightComponent).Created(componentCount, componentCount).records = components;
    ClassOf(level, class_ids::CLightSet).Created(count, count).records = sets;
    ClassOf(level, class_ids::CSGLight).Created(2, 2).records = lights;
    ClassOf(level, class_ids::CLightManager).Existing(1).records = {LightManagerRecord(setRefs)};

    ShadowServiceSpec shadows;
    shadows.instances = 8;
    shadows.pending = 8;
    ClassOf(level, class_ids::CKSrvShadow).Existing(1).records = {ShadowServiceRecord(shadows)};

    NodeSpec rootA;
    rootA.firstChild = Ref(class_ids::CNode, 0);
    NodeSpec rootB;
    ClassOf(level, class_ids::CSGRootNode).Created(2, 2).records = {BranchRecord(rootA), BranchRecord(rootB)};
}

}  // namespace

void BuildSampleLevel(LevelFileWriter& level) {
    level.levelId = Id{{0x4C564C01u, 0, 0, 0}};
    level.areaTag = 1;
    level.areaSize = 4096;
    ClassOf(level, class_ids::CKServiceManager).Existing(1).records = {
        ServiceListRecord({Ref(class_ids::CKSrvShadow, 0)})};

    LevelSpec levelSpec;
    for (int k = 0; k <= kSampleStreamedSectors; ++k) levelSpec.sectorRefs.push_back(Ref(class_ids::CKSector, k));
    levelSpec.firstSectorFile = 1;
    ClassOf(level, class_ids::CKLevel).Existing(1).records = {LevelRecord(levelSpec)};

    // Zones: the common sector leads into each streamed sector, each streamed sector
    // into the others and back home.
    std::vector<Record> zones;
    std::vector<std::vector<int32_t>> zonesOf(kSampleStreamedSectors + 1);
    auto addZone = [&](int owner, int target, BoxSpec box) {
        zonesOf[owner].push_back(Ref(class_ids::CKSas, static_cast<uint32_t>(zones.size())));
        zones.push_back(SasRecord(target, target, box, box));
    };
    for (int k = 1; k <= kSampleStreamedSectors; ++k) addZone(0, k, SectorBox(k));
    for (int k = 1; k <= kSampleStreamedSectors; ++k) {
        for (int j = 1; j <= kSampleStreamedSectors; ++j)
            if (j != k) addZone(k, j, SectorBox(j));
        addZone(k, 0, SectorBox(0));
    }
    const uint16_t ui16Zones = static_cast<uint16_t>(zones.size());
    ClassOf(level, class_ids::CKSas).Created(ui16Zones, ui16Zones).records = zones;

    std::vector<Record> sectors;
    for (int k = 0; k <= kSampleStreamedSectors; ++k) {
        SectorSpec sector;
        sector.index = static_cast<int16_t>(k);
        sector.zones = zonesOf[k];
        sector.firstKluster = Ref(class_ids::CKMeshKluster, static_cast<uint32_t>(k));
        sector.box = SectorBox(k);
        sectors.push_back(SectorRecord(sector));
    }
    ClassOf(level, class_ids::CKSector).Created(kSampleStreamedSectors + 1, kSampleStreamedSectors + 1).records =
        sectors;

    // One mesh cluster per sector: the common sector's comes with the level, the others
    // with their sector files.
    auto& klusters = ClassOf(level, class_ids::CKMeshKluster).Created(kSampleStreamedSectors + 1, 1);
    klusters.records = {MeshKlusterRecord(SectorBox(0), {}, {}, {}, kNoRef)};

    BuildScene(level);
}

std::vector<uint8_t> SampleSectorFile(const LevelFileWriter& a_Level, int a_iSector) {
    SectorFileWriter sector(a_Level);
    sector.Objects(class_ids::CKMeshKluster.m_ui16Category, class_ids::CKMeshKluster.m_ui16ClassIndex,
                   static_cast<uint16_t>(a_iSector), {MeshKlusterRecord(SectorBox(a_iSector), {}, {}, {}, kNoRef)});
    return sector.Build();
}

}  // namespace testdata
