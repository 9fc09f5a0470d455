#include "sample/content/level/effects/SamplePylons.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/EffectsClassIds.h"
#include "effects/arcs/CKElectricArcNodeFx.h"
#include "effects/nodes/CKFxData.h"
#include "graphics/scene/CAnimatedNode.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"
#include "writers/effects/ArcRecords.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEffects.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicNodeRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

// Blended and drawn with the translucent pieces, whatever their opacity.
constexpr uint32_t kPylonGlowFlags = 12u | 0x100u | 0x1000u;
constexpr uint32_t kPylonFrozen = 0x4;
// Positions and one set of texture coordinates, coloured by the material alone (unlit).
constexpr uint32_t kPylonGlowFormat = 0x00010046u;

// A glowing mesh of the given vertices (x, y, z each) and quads (four vertices each, in
// order round the quad, drawn from both sides), its texture over it as given.
SceneGeometry PylonGlowMesh(const std::vector<float>& a_Positions, const std::vector<float>& a_TexCoords,
                       const std::vector<std::array<uint16_t, 4>>& a_Quads, std::array<uint8_t, 4> a_Colour,
                       const char* a_szTexture) {
    SceneGeometry g;
    g.m_ui32Format = kPylonGlowFormat;
    g.m_ui32Vertices = static_cast<uint32_t>(a_Positions.size() / 3);
    g.m_bNormals = false;
    g.m_Positions = a_Positions;
    g.m_TexCoords = a_TexCoords;
    g.m_Triangles.clear();
    // Both faces: the node turns the strips to the view, either side may face it.
    for (const auto& q : a_Quads) {
        g.m_Triangles.push_back({{q[0], q[1], q[2]}, 0});
        g.m_Triangles.push_back({{q[0], q[2], q[3]}, 0});
        g.m_Triangles.push_back({{q[0], q[2], q[1]}, 0});
        g.m_Triangles.push_back({{q[0], q[3], q[2]}, 0});
    }
    SceneMaterial material;
    for (int i = 0; i < 4; ++i) material.m_aui8Colour[i] = a_Colour[size_t(i)];
    material.m_szTexture = a_szTexture;
    g.m_Materials = {material};
    // Wide enough for the strip stretched between the pylons, however the kit scales it.
    g.m_afSphere = {0.0f, 0.0f, 0.0f, 4.0f};
    return g;
}

// A strip of pairs (vertices 2k and 2k + 1 side by side), pairs a_ui32First to a_ui32Last.
void PylonStrip(std::vector<std::array<uint16_t, 4>>* a_pQuads, uint32_t a_ui32First, uint32_t a_ui32Last) {
    for (uint32_t k = a_ui32First; k < a_ui32Last; ++k) {
        const uint16_t a = uint16_t(2 * k), b = uint16_t(2 * k + 1), c = uint16_t(2 * k + 3), d = uint16_t(2 * k + 2);
        a_pQuads->push_back({a, b, c, d});
    }
}

// The arc's ribbon laid out straight (the node shapes it when it plays), with room for its branch.
SceneGeometry PylonArcRibbon() {
    std::vector<float> positions, uvs;
    const uint32_t ui32Pairs = kSampleArcSegments + 1u;
    for (uint32_t k = 0; k < ui32Pairs; ++k)
        for (float x : {0.1f, -0.1f}) {
            positions.insert(positions.end(), {x, 0.0f, -0.5f + float(k) / float(kSampleArcSegments)});
            uvs.insert(uvs.end(), {x > 0.0f ? 0.0f : 1.0f, 0.0f});
        }
    for (uint32_t k = 0; k <= kSampleArcBranchSegments; ++k)
        for (int side = 0; side < 2; ++side) {
            positions.insert(positions.end(), {0.0f, 0.0f, 0.0f});
            uvs.insert(uvs.end(), {float(side), 0.0f});
        }
    std::vector<std::array<uint16_t, 4>> quads;
    PylonStrip(&quads, 0, kSampleArcSegments);
    PylonStrip(&quads, ui32Pairs, ui32Pairs + kSampleArcBranchSegments);
    return PylonGlowMesh(positions, uvs, quads, {170, 205, 255, 255}, "flare");
}

// The sparks at the arc's two ends: a small square across each.
SceneGeometry PylonArcEnds() {
    std::vector<float> positions;
    for (float z : {-0.5f, 0.5f})
        for (const auto& c : {std::array<float, 2>{-0.3f, -0.3f}, {-0.3f, 0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}})
            positions.insert(positions.end(), {c[0], c[1], z});
    return PylonGlowMesh(positions, std::vector<float>(16, 0.0f), {{0, 2, 3, 1}, {4, 6, 7, 5}}, {200, 225, 255, 255},
                    "flare");
}

// The bolt's model: a jagged strip from z = -0.5 to 0.5 (the node stretches it).
SceneGeometry PylonBoltMesh() {
    constexpr float kJags[] = {0.0f, 0.35f, -0.2f, 0.45f, -0.4f, 0.15f, -0.3f, 0.2f, 0.0f};
    constexpr uint32_t kPoints = sizeof(kJags) / sizeof(kJags[0]);
    std::vector<float> positions, uvs;
    for (uint32_t k = 0; k < kPoints; ++k) {
        const float z = -0.5f + float(k) / float(kPoints - 1);
        for (float side : {0.12f, -0.12f}) {
            positions.insert(positions.end(), {kJags[k] + side, 0.0f, z});
            uvs.insert(uvs.end(), {side > 0.0f ? 0.0f : 1.0f, 0.5f});
        }
    }
    std::vector<std::array<uint16_t, 4>> quads;
    PylonStrip(&quads, 0, kPoints - 1);
    return PylonGlowMesh(positions, uvs, quads, {235, 240, 255, 255}, "flare");
}

// The fire ball: a glowing box.
SceneGeometry PylonBallMesh() {
    SceneGeometry g = BoxGeometry(0.5f, 0.5f, 0.5f, 1.0f, "flare", {255, 150, 50, 255});
    g.m_ui32Format = kPylonGlowFormat;
    g.m_bNormals = false;
    return g;
}

Record PylonGlowGeometry(const SceneGeometry& a_Mesh, int32_t a_i32Next = kNoRef) {
    GeometrySpec geometry;
    geometry.flags = kPylonGlowFlags;
    geometry.nextGeometry = a_i32Next;
    geometry.atomic = StandaloneAtomic(a_Mesh);
    return GeometryRecord(geometry);
}

// The lightning's scene: a hero entering the zone while it does not play plays it; its
// lightning bloc strikes from the first pylon's top to the second's again and again for
// a while, then the end door ends it. It takes neither the heroes nor the view.
void AddPylonLightningScene(LevelFileWriter& level) {
    const bool bScript = LevelHas(level, class_ids::CKSrvTrigger) && LevelHas(level, class_ids::CKSrvDetect) &&
                         LevelHas(level, class_ids::CKSrvCinematic) && LevelHas(level, class_ids::CKSectorDetector);
    if (!bScript) return;
    auto next = [&level](const CKClassIdentity& a_Class, uint32_t a_ui32Ahead = 0) {
        return Ref(a_Class, ClassOf(level, a_Class).B + a_ui32Ahead);
    };
    const int32_t i32Scene = next(class_ids::CKCinematicScene);
    const int32_t start = next(class_ids::CKStartDoor), end = next(class_ids::CKEndDoor),
                  bolt = next(class_ids::CKLightningCinematicBloc);
    // The link array: the start door's successor (the bloc), then the bloc's (the end door).
    const std::vector<int32_t> links = {bolt, end};
    CinematicDoorSpec startDoor;
    startDoor.firstStart = 0;
    startDoor.successorCount = 1;
    startDoor.scene = i32Scene;
    CinematicDoorSpec endDoor;
    endDoor.flags = kNodeUpdated | kNodeSceneEnd;
    endDoor.scene = i32Scene;
    AppendCreated(level, class_ids::CKStartDoor, {CinematicDoorRecord(startDoor)});
    AppendCreated(level, class_ids::CKEndDoor, {CinematicDoorRecord(endDoor)});

    LightningBlocSpec strike;
    strike.head.firstStart = 1;
    strike.head.successorCount = 1;
    strike.head.flags = kNodeUpdated | kNodePropagates | CKLightningCinematicBloc::kFlagTimed;
    strike.head.scene = i32Scene;
    for (uint16_t b = 0; b < 2; ++b) {
        LightningBeaconSpec& beacon = b == 0 ? strike.start : strike.end;
        beacon = LightningBeaconSpec{{0, 0, kSamplePylonBeaconSet, b}};
    }
    LightningDataSpec data;
    data.duration = kSampleStrikeSeconds;
    data.width = 0.9f;
    data.length = 4.0f;
    strike.data = RecordData(LightningDataRecord(data));
    strike.duration = kSampleLightningSeconds;
    AppendCreated(level, class_ids::CKLightningCinematicBloc, {LightningBlocRecord(strike)});

    CinematicSceneSpec scene;
    scene.links = links;
    scene.startDoor = start;
    AppendCreated(level, class_ids::CKCinematicScene, {CinematicSceneRecord(scene)});

    // The zone's detector sees the heroes (the detect service's first list).
    const std::vector<uint32_t> detectWords = SampleRecordWords(ClassOf(level, class_ids::CKSrvDetect).records.at(0));
    if (detectWords.size() < 2 || detectWords[0] == 0) std::abort();
    const int32_t i32Heroes = int32_t(detectWords[1]);
    const int32_t i32Trigger = next(class_ids::CKTrigger);
    const uint32_t ui32Operands = ClassOf(level, class_ids::CKComparedData).B;
    enum : uint32_t { kEntered, kTrue, kFalse, kPlaying };
    auto operand = [ui32Operands](uint32_t a_ui32Operand) { return Ref(class_ids::CKComparedData, ui32Operands + a_ui32Operand); };
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(i32Trigger)), ComparedDataRecord(ByteConstant(1)),
                   ComparedDataRecord(ByteConstant(0)),
                   ComparedDataRecord(QueryOperand(0, i32Scene, CKCinematicScene::kQueryPlaying))});
    const int32_t i32Shape = next(class_ids::CMultiGeometry);
    const float (&z)[6] = kSamplePylonZone;
    AppendCreated(level, class_ids::CMultiGeometry, {ShapeRecord(BoxShape({z[0], z[1], z[2]}, {z[3], z[4], z[5]}))});
    EventDetectorSpec detector;
    detector.detector.geometry = i32Shape;
    detector.detector.movables = i32Heroes;
    detector.enteredEvents = {operand(kEntered)};
    const int32_t i32Detector = next(class_ids::CKDetectorEvent);
    AppendCreated(level, class_ids::CKDetectorEvent, {EventDetectorRecord(detector)});
    const uint32_t ui32Comparators = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, operand(kEntered), operand(kTrue)}),
                   ComparatorRecord({4, operand(kPlaying), operand(kFalse)})});
    const int32_t i32Combiner = next(class_ids::CKCombiner);
    AppendCreated(level, class_ids::CKCombiner,
                  {CombinerRecord({0, {Ref(class_ids::CKComparator, ui32Comparators),
                                       Ref(class_ids::CKComparator, ui32Comparators + 1)}})});
    TriggerSpec play;
    play.condition = i32Combiner;
    TriggerActionSpec action;
    action.target = i32Scene;
    action.message = CKCinematicScene::kMsgPlay;
    play.actions = {action};
    // The strike slows time a while, when the level has the slow motion.
    if (ClassOf(level, class_ids::CKTimeScalingFxData).B > kSampleSlowData) {
        TriggerActionSpec slow;
        slow.target = Ref(class_ids::CKTimeScalingFxData, kSampleSlowData);
        slow.message = CKFxData::kMsgPlay;
        slow.paramType = 4;
        play.actions.push_back(slow);
    }
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(play)});
    const int32_t i32Domain = next(class_ids::CKTriggerDomain);
    TriggerDomainSpec domain;
    domain.triggers = {i32Trigger};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});

    // The zone's detector joins the common sector's, the domain the root one (one more
    // event-list entry, the zone's), the scene the cinematic service's.
    SampleScriptJoin joined;
    joined.detectors = {i32Detector};
    joined.domains = {i32Domain};
    joined.actions = static_cast<uint32_t>(play.actions.size());
    joined.references = 1;
    joined.scenes = {i32Scene};
    JoinSampleScript(level, joined);
}

}  // namespace

void AddSamplePylons(LevelFileWriter& level) {
    // The pylons (a post and a cap each, the cap's top where the bolts strike) and the
    // marker the fire ball follows, held under a bare node after the effects' own nodes.
    std::vector<HeldNode> bodies;
    for (const float* pfFoot : {kSamplePylonFeet[0], kSamplePylonFeet[1]}) {
        const float fPost = CKArcDemo::kPylonHeight - 0.24f;
        HeldNode post;
        post.matrix = NodeMatrix::At(pfFoot[0], 0.5f * fPost, pfFoot[2]);
        post.box = BoxGeometry(0.18f, 0.5f * fPost, 0.18f, 1.0f, "");
        post.colour = {120, 125, 140, 255};
        HeldNode cap;
        cap.matrix = NodeMatrix::At(pfFoot[0], CKArcDemo::kPylonHeight - 0.12f, pfFoot[2]);
        cap.box = BoxGeometry(0.32f, 0.12f, 0.32f, 1.0f, "");
        cap.colour = {200, 170, 90, 255};
        bodies.push_back(post);
        bodies.push_back(cap);
    }
    HeldNode marker;
    marker.matrix = NodeMatrix::At(CKArcDemo::kOrbitStart[0], CKArcDemo::kOrbitStart[1], CKArcDemo::kOrbitStart[2]);
    marker.box = BoxGeometry(0.1f, 0.1f, 0.1f, 1.0f, "");
    marker.colour = {255, 120, 40, 255};
    bodies.push_back(marker);

    // The holder holds the arc's node, the fire ball's, then the bolts' (animated nodes),
    // then the bodies; every effect node frozen until a node of the effect service shows it.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const uint32_t ui32FirstBody = ui32Holder + 1;
    const uint32_t ui32ArcNode = ui32FirstBody + uint32_t(bodies.size()), ui32BallNode = ui32ArcNode + 1;
    const uint32_t ui32Bolts = ClassOf(level, class_ids::CAnimatedNode).B;
    if (AddHeldNodes(level, bodies, Ref(class_ids::CNode, ui32ArcNode)) != ui32Holder) std::abort();
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    const int32_t holder = Ref(class_ids::CNode, ui32Holder);
    NodeSpec arcNode;
    arcNode.parent = holder;
    arcNode.flags = kPylonFrozen;
    arcNode.nextSibling = Ref(class_ids::CNode, ui32BallNode);
    arcNode.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    NodeSpec ballNode;
    ballNode.parent = holder;
    ballNode.flags = kPylonFrozen;
    ballNode.nextSibling = Ref(class_ids::CAnimatedNode, ui32Bolts);
    ballNode.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 2);
    AppendCreated(level, class_ids::CNode, {NodeRecord(arcNode), NodeRecord(ballNode)});
    std::vector<Record> geometries = {PylonGlowGeometry(PylonArcRibbon(), Ref(class_ids::CGeometry, ui32Geometry + 1)),
                                      PylonGlowGeometry(PylonArcEnds()), PylonGlowGeometry(PylonBallMesh())};
    std::vector<Record> bolts;
    for (uint32_t i = 0; i < kSampleLightningNodes; ++i) {
        AnimatedNodeSpec bolt;
        bolt.node.parent = holder;
        bolt.node.flags = kPylonFrozen | (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift);
        bolt.node.nextSibling =
            i + 1 < kSampleLightningNodes ? Ref(class_ids::CAnimatedNode, ui32Bolts + i + 1) : Ref(class_ids::CNode, ui32FirstBody);
        bolt.node.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry + 3 + i);
        bolt.skeletonCount = 0;
        bolts.push_back(AnimatedNodeRecord(bolt));
        geometries.push_back(PylonGlowGeometry(PylonBoltMesh()));
    }
    AppendCreated(level, class_ids::CAnimatedNode, bolts);
    AppendCreated(level, class_ids::CGeometry, geometries);

    // The effect nodes and the data the demonstration borrows them with.
    const uint32_t ui32Arc = ClassOf(level, class_ids::CKElectricArcNodeFx).B;
    const uint32_t ui32Ball = ClassOf(level, class_ids::CKFireBallNodeFx).B;
    const uint32_t ui32Lightning = ClassOf(level, class_ids::CKLightningObjectNodeFx).B;
    AppendCreated(level, class_ids::CKElectricArcNodeFx,
                  {ArcNodeRecord({Ref(class_ids::CNode, ui32ArcNode), kSampleArcSegments, kSampleArcBranchSegments, 1})});
    AppendCreated(level, class_ids::CKFireBallNodeFx, {FireBallNodeRecord({Ref(class_ids::CNode, ui32BallNode)})});
    std::vector<Record> lightning;
    std::vector<int32_t> lightningRefs;
    for (uint32_t i = 0; i < kSampleLightningNodes; ++i) {
        lightning.push_back(LightningNodeRecord(Ref(class_ids::CAnimatedNode, ui32Bolts + i), kNoRef));
        lightningRefs.push_back(Ref(class_ids::CKLightningObjectNodeFx, ui32Lightning + i));
    }
    AppendCreated(level, class_ids::CKLightningObjectNodeFx, lightning);

    ArcDataSpec arc;
    arc.life = 1.4f;
    arc.lifeVariation = 0.4f;
    arc.halfWidth = 0.12f;
    arc.jitter = 0.3f;
    arc.reshapeInterval = 0.07f;
    arc.branchLength = 0.35f;
    arc.branchWidth = 0.6f;
    arc.branchJitter = 0.5f;
    arc.fadeInSpeed = 1500.0f;
    arc.fadeOutSpeed = 700.0f;
    arc.flags = 0x01 | 0x02 | 0x04;  // signed branch offsets, a varying life, a bowed curve
    arc.keys = {{0.0f, 0.0f}, {0.5f, 0.35f}, {1.0f, 0.0f}};
    AppendCreated(level, class_ids::CKElectricArcFxData, {ArcDataRecord(arc)});
    FireBallDataSpec ball;
    ball.vSpeed = 0.7f;
    ball.uSpeed = 0.3f;
    ball.width = 0.5f;
    ball.height = 0.7f;
    ball.fadeInSpeed = 400.0f;
    ball.fadeOutSpeed = 400.0f;
    AppendCreated(level, class_ids::CKFireBallFxData, {FireBallDataRecord(ball)});

    AddSampleFxPools(level, {{FullId(class_ids::CKElectricArcNodeFx), {{0, {Ref(class_ids::CKElectricArcNodeFx, ui32Arc)}}}},
                             {FullId(class_ids::CKLightningObjectNodeFx), {{0, lightningRefs}}},
                             {FullId(class_ids::CKFireBallNodeFx), {{0, {Ref(class_ids::CKFireBallNodeFx, ui32Ball)}}}}});
    AddPylonLightningScene(level);
}

}  // namespace testdata
