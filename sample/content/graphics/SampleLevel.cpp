#include "sample/content/graphics/SampleLevel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/GraphicsClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/CloneRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleCharacter.h"
#include "sample/content/graphics/SampleLights.h"
#include "sample/content/graphics/SampleModel.h"
#include "writers/graphics/SpawnRecords.h"

namespace testdata {

namespace {

// A light component that gives its colour along a direction.
LightComponentSpec Component(std::array<uint8_t, 4> a_Colour, std::array<float, 3> a_Direction = {0, 0, 1}) {
    LightComponentSpec spec;
    spec.colour = a_Colour;
    spec.direction = a_Direction;
    return spec;
}

// Where a walker makes sector k current: its floor's box stretched along x to a unit short
// of the middle of the way to the next floor.
BoxSpec ReachBox(int k) {
    BoxSpec box = SampleSectorBox(k);
    box.minX = 100.0f * static_cast<float>(k) - 49.5f;
    box.maxX = 100.0f * static_cast<float>(k) + 49.5f;
    return box;
}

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
// fountain stands in the +x, -z quarter (the effects hang a cloud of sparks beside it), a
// patch of moss grows grass tufts (surface particles) in the -x half, and the shadow
// service is ready for casters. The screen effects are there once each, resting until the
// game manager starts them: a colour fade, a lens flare whose light stands high above the
// -z wall, and the post-rendering chain (blur and glow) that draws the distortion between
// its passes and has the frame copied for them.
struct Piece {
    float x, y, z, hx, hy, hz, tile;
    const char* texture;
    std::array<uint8_t, 4> colour;
    bool translucent;
    bool grass = false;  // carries the surface particles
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

// Grass tufts over the moss patch, in the patch's own space (half sizes a_fHx by a_fHz),
// in a few shades of green.
Record GrassRecord(float a_fHx, float a_fHz) {
    std::vector<float> positions;
    std::vector<uint8_t> colours;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    constexpr int kTufts = 160;
    for (int i = 0; i < kTufts; ++i) {
        positions.insert(positions.end(), {(2 * next() - 1) * a_fHx, 0.3f, (2 * next() - 1) * a_fHz});
        const float shade = next();
        colours.insert(colours.end(), {uint8_t(150 + 100 * shade), 255, uint8_t(120 + 80 * shade), 255});
    }
    ParticleTankSpec spec;
    spec.geometry.flags = 13u | 0x800u | (1u << 8);
    spec.mask = 0x1 | 0x2 | 0x200;
    spec.dataFlags = 0x1 | 0x2;
    spec.count = spec.maxCount = kTufts;
    spec.sphere = {0.0f, 0.3f, 0.0f, std::sqrt(a_fHx * a_fHx + a_fHz * a_fHz)};
    spec.data = {FloatBytes(positions), colours, FloatBytes({0.5f, 0.6f})};
    spec.texture = "grass";
    return ParticleTankRecord(spec);
}

// The lens flare's sprites along the line from the light through the screen centre.
LensFlareDataSpec FlareSpec() {
    LensFlareDataSpec spec;
    spec.texture = "flare";
    spec.du = spec.dv = 0.5f;
    auto element = [](float position, float size, float u, float v, std::array<uint8_t, 4> colour, uint8_t flags) {
        LensFlareElementSpec e;
        e.position = position;
        e.size = size;
        e.u = u;
        e.v = v;
        e.colour = colour;
        e.flags = flags;
        return e;
    };
    spec.elements = {element(1.0f, 1.6f, 0.0f, 0.0f, {255, 235, 190, 40}, 0),
                     element(1.0f, 1.0f, 0.5f, 0.5f, {255, 255, 230, 30}, 0),
                     element(0.55f, 0.45f, 0.5f, 0.0f, {255, 170, 110, 60}, 0),
                     element(0.25f, 0.22f, 0.0f, 0.5f, {130, 200, 255, 60}, 0),
                     element(-0.25f, 0.35f, 0.0f, 0.5f, {170, 255, 160, 60}, 0x7),
                     element(-0.6f, 0.6f, 0.5f, 0.0f, {255, 140, 220, 50}, 0x8)};
    spec.position = {0.0f, 9.0f, -27.0f};
    return spec;
}

void BuildEffects(LevelFileWriter& level) {
    ClassOf(level, class_ids::CColorizedScreenFx).Created(1, 1).records = {RendableRecord(16)};
    ClassOf(level, class_ids::CDistortionScreenFx).Created(1, 1).records = {RendableRecord(16)};
    // A pull toward the middle that swells and eases off again.
    DistortionDataSpec distortion;
    distortion.gridSize = 16;
    distortion.duration = 3.5f;
    distortion.keys = {{0.0f, 0.0f}, {1.2f, 0.08f}, {2.3f, 0.08f}, {3.5f, 0.0f}};
    ClassOf(level, class_ids::CDistortionScreenData).Created(1, 1).records = {DistortionDataRecord(distortion)};
    ClassOf(level, class_ids::CLensFlareFx).Created(1, 1).records = {RendableRecord(16)};
    ClassOf(level, class_ids::CLensFlareData).Created(1, 1).records = {LensFlareDataRecord(FlareSpec())};
    // The frame copy serves the post-rendering chain; it names no texture of the level.
    PBufferSpec pbuffer;
    pbuffer.texture = "";
    ClassOf(level, class_ids::CKPBuffer).Created(1, 1).records = {PBufferRecord(pbuffer)};
    // A constant zoom blur whose opacity the game manager animates, and a squared, added glow.
    BlurDataSpec blur;
    blur.mode = 0;
    blur.opacity = 0.0f;
    blur.startInset = 1.0f;
    blur.insetStep = 3.0f;
    blur.tapAlpha = 0.6f;
    blur.centreAlpha = 0.9f;
    blur.tapCount = 6;
    ClassOf(level, class_ids::CBlurData).Created(1, 1).records = {BlurDataRecord(blur)};
    HDRDataSpec glow;
    glow.alpha = 0.0f;
    glow.blendMode = 2;
    glow.colour = {255, 230, 200, 255};
    glow.mode = 1;
    ClassOf(level, class_ids::CHDRData).Created(1, 1).records = {HDRDataRecord(glow)};
    PostRenderingSpec post;
    post.updated = Ref(class_ids::CKPBuffer, 0);
    post.drawn = Ref(class_ids::CDistortionScreenFx, 0);
    post.blurLevel = 1;
    ClassOf(level, class_ids::CPostRenderingFx).Created(1, 1).records = {PostRenderingRecord(post)};
}

// The crowd: spectators along the +z wall facing the arena, clones of one figure drawn by
// the renderer's clone manager, their shirts tinted by the game manager.
void BuildCrowd(LevelFileWriter& level, int32_t a_i32LightSet, int32_t a_i32Next) {
    std::vector<Record> clones;
    CloneManagerSpec manager;
    std::vector<SceneTeamPlayer> players;
    for (uint32_t i = 0; i < kSampleSpectators; ++i) {
        NodeSpec node;
        node.matrix = NodeMatrix::At(-11.0f + 22.0f * float(i) / float(kSampleSpectators - 1), 0.0f, 21.0f);
        node.matrix.right = {-1, 0, 0};
        node.matrix.at = {0, 0, -1};  // turned to face the middle
        node.parent = Ref(class_ids::CSGRootNode, 0);
        node.nextSibling = i + 1 < kSampleSpectators ? Ref(class_ids::CClone, i + 1) : a_i32Next;
        node.maxDistanceSq = 0.0f;
        clones.push_back(CloneRecord(node, 0, static_cast<uint16_t>(i)));
        manager.clones.push_back(Ref(class_ids::CClone, i));
        manager.spheres.push_back({0.0f, 1.0f, 0.0f, 1.3f});
        SceneTeamPlayer player;
        player.m_Elements = {0};
        players.push_back(player);
    }
    ClassOf(level, class_ids::CClone).Created(kSampleSpectators, kSampleSpectators).records = clones;
    manager.dictionary = TeamDictionaryChunk({{2, 0x01, 0}}, SampleSpectatorGeometry());
    manager.team = TeamChunk(1, players, {});
    manager.lightSet = a_i32LightSet;
    ClassOf(level, class_ids::CCloneManager).Existing(1).records = {CloneManagerRecord(manager)};
}

// The chimes: six chains on a rail along the -x wall, spawn nodes of one pool that lends
// them its two swinging skeletons in turn (each from its own start in the swing). They
// fade out with the distance from the camera. The pool's swing is the hanging chain's: its
// controller is the pool's template.
void BuildChimes(LevelFileWriter& level, int32_t a_i32LightSet, int32_t a_i32Next) {
    ControllerSpec instance;
    instance.boneCount = static_cast<uint8_t>(kSampleChainLinks);
    instance.mask = {(1u << kSampleChainLinks) - 1u, 0, 0, 0};
    auto& controllers = ClassOf(level, class_ids::CKAnmKeyFrameController);
    controllers.Created(5, 5).records.push_back(KeyFrameControllerRecord(instance));
    controllers.records.push_back(KeyFrameControllerRecord(instance));

    SpawnPoolParamsSpec params;
    params.flags = 0;  // no shaking: the chimes stay where they hang
    params.updaters = {kNoRef};
    ClassOf(level, class_ids::CKSpawnPoolParams).Created(1, 1).records = {SpawnPoolParamsRecord(params)};
    ClassOf(level, class_ids::CSpawnPoolRenderParam).Created(1, 1).records = {
        SpawnPoolRenderParamRecord(kSampleChimesNear * kSampleChimesNear, kSampleChimesFar * kSampleChimesFar)};
    SpawnPoolSpec pool;
    pool.params = {Ref(class_ids::CKSpawnPoolParams, 0)};  // entry 0: the common sector
    pool.renderParams = {Ref(class_ids::CSpawnPoolRenderParam, 0)};
    pool.templateController = Ref(class_ids::CKAnmKeyFrameController, 2);
    for (uint32_t i = 0; i < 2; ++i)
        pool.instances.push_back({1, SampleChainSkeleton(), Ref(class_ids::CKAnmKeyFrameController, 3 + i), 0.0f});
    ClassOf(level, class_ids::CKSpawnPool).Created(1, 1).records = {SpawnPoolRecord(pool)};
    SpawnManagerSpec spawnManager;
    spawnManager.pools = {Ref(class_ids::CKSpawnPool, 0)};
    ClassOf(level, class_ids::CSpawnManager).Existing(1).records = {SpawnManagerRecord(spawnManager)};

    std::vector<Record> nodes, geometries;
    for (uint32_t i = 0; i < kSampleChimes; ++i) {
        const float z = -6.0f + 12.0f * float(i) / float(kSampleChimes - 1);
        AnimatedNodeSpec node;
        node.node.matrix = NodeMatrix::At(kSampleChimesX, kSampleChimesY, z);
        node.node.parent = Ref(class_ids::CSGRootNode, 0);
        node.node.nextSibling = i + 1 < kSampleChimes ? Ref(class_ids::CSpawnAnimatedNode, i + 1) : a_i32Next;
        node.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
        node.node.firstRenderable = Ref(class_ids::CSkinGeometry, 2 + i);
        node.skeletonCount = 0;  // the pool lends one (the mask names no bone of none)
        SpawnRecordSpec spawn;
        spawn.pool = Ref(class_ids::CKSpawnPool, 0);
        spawn.localSphere = {0.0f, -1.8f, 0.0f, 2.8f};
        spawn.worldSphere = {kSampleChimesX, kSampleChimesY - 1.8f, z, 2.8f};
        nodes.push_back(SpawnAnimatedNodeRecord(node, spawn));
        GeometrySpec g;
        g.lightSet = a_i32LightSet;
        g.flags = 5u;
        if (i == 0)
            g.atomic = SampleChainAtomic();
        else
            g.cloneOf = Ref(class_ids::CSkinGeometry, 2);
        geometries.push_back(GeometryRecord(g));
    }
    ClassOf(level, class_ids::CSpawnAnimatedNode).Created(kSampleChimes, kSampleChimes).records = nodes;
    ClassOf(level, class_ids::CSkinGeometry).records.insert(ClassOf(level, class_ids::CSkinGeometry).records.end(),
                                                            geometries.begin(), geometries.end());
}

// The animated cast, hung under the first root after the props (the chain of siblings goes
// on to a_i32Next): the character, played through its animation player by the game
// manager, carrying the lantern (node a_ui32Lantern) in its right hand, and the chain
// swinging from the gallows on its own; then the crowd and the chimes. One animation bank
// holds the walk, the wave, the swing and the stand, the crates' rest, bob and give, and the
// heroes' strike;
// each figure is lit by a light set of its own (indices from a_ui32FirstSet, appended to
// a_pSets).
void BuildCast(LevelFileWriter& level, uint32_t a_ui32FirstSet, uint32_t a_ui32Lantern, std::vector<Record>* a_pSets,
               const std::function<int32_t()>& a_NewComponent, int32_t a_i32Next) {
    BankAnimationSpec walk, wave, swing, stand, strike;
    walk.chunk = SampleWalkAnimation();
    strike.chunk = SampleStrikeAnimation();
    wave.chunk = SampleWaveAnimation();
    stand.chunk = SampleStandAnimation();
    for (BankAnimationSpec* p : {&walk, &wave, &stand, &strike}) {
        p->radius = 1.4f;
        p->centre = {0.0f, 1.0f, 0.0f};
    }
    swing.chunk = SampleChainSwingAnimation();
    swing.radius = 2.8f;
    swing.centre = {0.0f, -1.8f, 0.0f};
    BankAnimationSpec crateRest, crateBob, crateGive;
    crateRest.chunk = SampleCrateRestAnimation();
    crateBob.chunk = SampleCrateBobAnimation();
    crateGive.chunk = SampleCrateGiveAnimation();
    for (BankAnimationSpec* p : {&crateRest, &crateBob, &crateGive}) {
        p->radius = 0.9f;
        p->centre = {0.0f, 0.5f, 0.0f};
    }
    std::vector<BankAnimationSpec> bank = {walk, wave, swing, stand, crateRest, crateBob, crateGive, strike};
    for (SampleRigMove move :
         {SampleRigMove::Rest, SampleRigMove::Push, SampleRigMove::Pull, SampleRigMove::SideRight,
          SampleRigMove::SideLeft, SampleRigMove::Strain, SampleRigMove::Lift, SampleRigMove::LiftHigh,
          SampleRigMove::LiftLeft, SampleRigMove::LiftLeftHigh, SampleRigMove::LiftRight, SampleRigMove::LiftRightHigh}) {
        BankAnimationSpec rig;
        rig.chunk = SampleRigAnimation(move);
        rig.radius = 1.5f;
        rig.centre = {0.0f, 0.5f, 0.0f};
        bank.push_back(rig);
    }
    ClassOf(level, class_ids::CSectorAnimation).Created(1, 1).records = {SectorAnimationRecord(bank)};
    ClassOf(level, class_ids::CAnimationManager).Existing(1).records = {
        AnimationManagerRecord({Ref(class_ids::CSectorAnimation, 0)})};

    // Both figures may go anywhere in the arena: their light sets cover all of it.
    for (uint32_t i = 0; i < 2; ++i) {
        LightSetSpec set;
        set.flags = 1;
        set.box.max = {24.0f, 10.0f, 24.0f};
        set.box.min = {-24.0f, -1.0f, -24.0f};
        for (int32_t& r : set.components) r = a_NewComponent();
        a_pSets->push_back(LightSetRecord(set));
    }
    std::vector<Record> geometries;
    for (uint32_t i = 0; i < 2; ++i) {
        GeometrySpec g;
        g.lightSet = Ref(class_ids::CLightSet, a_ui32FirstSet + i);
        g.flags = 5u;
        g.atomic = i == 0 ? SampleCharacterAtomic() : SampleChainAtomic();
        geometries.push_back(GeometryRecord(g));
    }
    ClassOf(level, class_ids::CSkinGeometry).Created(2 + kSampleChimes, 2 + kSampleChimes).records = geometries;

    const int32_t character = Ref(class_ids::CAnimatedNode, 0), chain = Ref(class_ids::CAnimatedNode, 1);
    ControllerSpec source;
    source.node = character;
    source.boneCount = static_cast<uint8_t>(kSampleCharacterBones);
    source.mask = {(1u << kSampleCharacterBones) - 1u, 0, 0, 0};
    ControllerSpec chainController;
    chainController.node = chain;
    chainController.boneCount = static_cast<uint8_t>(kSampleChainLinks);
    chainController.mask = {(1u << kSampleChainLinks) - 1u, 0, 0, 0};
    ClassOf(level, class_ids::CKAnmKeyFrameController).records = {
        KeyFrameControllerRecord(source), KeyFrameControllerRecord(source), KeyFrameControllerRecord(chainController)};
    ClassOf(level, class_ids::CKBlenderController).Created(1, 1).records = {BlenderControllerRecord(
        source, Ref(class_ids::CKAnmKeyFrameController, 0), Ref(class_ids::CKAnmKeyFrameController, 1), 0.0f)};

    // The character starts where the game manager's walk begins; the chain hangs from the
    // end of the gallows' beam.
    AnimatedNodeSpec person;
    person.node.matrix = NodeMatrix::At(1.5f, 0.0f, -6.0f);
    person.node.parent = Ref(class_ids::CSGRootNode, 0);
    person.node.nextSibling = chain;
    // Posed even when out of view: the lantern follows the hand wherever the camera looks.
    person.node.flags = (CAnimatedNode::MODE_PLAYER << CAnimatedNode::kModeShift) | CAnimatedNode::kFlagAlwaysAnimate;
    person.node.firstRenderable = Ref(class_ids::CSkinGeometry, 0);
    person.skeleton = SampleCharacterSkeleton();
    person.firstBoneChild = Ref(class_ids::CNode, a_ui32Lantern);
    person.mask = source.mask;
    person.controller = person.playerBlender = Ref(class_ids::CKBlenderController, 0);
    AnimatedNodeSpec hanging;
    hanging.node.matrix = NodeMatrix::At(5.2f, 6.2f, 8.0f);
    hanging.node.parent = Ref(class_ids::CSGRootNode, 0);
    hanging.node.nextSibling = Ref(class_ids::CClone, 0);
    hanging.node.flags = CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift);
    hanging.node.firstRenderable = Ref(class_ids::CSkinGeometry, 1);
    hanging.animation = CAnimationManager::MakeHandle(0, kSampleSwingAnimation);
    hanging.skeleton = SampleChainSkeleton();
    hanging.mask = chainController.mask;
    hanging.controller = Ref(class_ids::CKAnmKeyFrameController, 2);
    ClassOf(level, class_ids::CAnimatedNode).Created(2, 2).records = {AnimatedNodeRecord(person),
                                                                     AnimatedNodeRecord(hanging)};

    BuildCrowd(level, Ref(class_ids::CLightSet, a_ui32FirstSet), Ref(class_ids::CSpawnAnimatedNode, 0));
    BuildChimes(level, Ref(class_ids::CLightSet, a_ui32FirstSet + 1), a_i32Next);
}

void BuildScene(LevelFileWriter& level, bool a_bScreenEffects, bool a_bInterface) {
    constexpr float kEastWallHalf = (24.0f - kSampleArenaDoorHalf) / 2.0f;
    constexpr float kEastWallMiddle = kSampleArenaDoorHalf + kEastWallHalf;
    const std::vector<Piece> pieces = {
        {0, -0.25f, 0, 24, 0.25f, 24, 4, "ground", {255, 255, 255, 255}, false},
        {0, 2.5f, -24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {0, 2.5f, 24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {-24, 2.5f, 0, 0.5f, 2.5f, 24, 5, "bricks", {255, 255, 255, 255}, false},
        // The east wall, either side of its doorway.
        {24, 2.5f, -kEastWallMiddle, 0.5f, 2.5f, kEastWallHalf, 5, "bricks", {255, 255, 255, 255}, false},
        {24, 2.5f, kEastWallMiddle, 0.5f, 2.5f, kEastWallHalf, 5, "bricks", {255, 255, 255, 255}, false},
        {-10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {-10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {0, 1, 0, 1, 1, 1, 2, "crate", {255, 220, 160, 255}, false},
        {4, 0.5f, 2, 0.5f, 0.5f, 0.5f, 1, "crate", {160, 200, 255, 255}, false},
        {-5, 1.5f, 4, 1.5f, 1.5f, 0.2f, 3, "crate", {120, 255, 140, 128}, true},
        // The gallows the chain hangs from.
        {8.5f, 3.1f, 8, 0.3f, 3.1f, 0.3f, 2, "stone", {255, 255, 255, 255}, false},
        {6.8f, 6.4f, 8, 2.0f, 0.2f, 0.3f, 2, "stone", {255, 255, 255, 255}, false},
        // The rail the chimes hang from.
        {-19.6f, 6.4f, 0, 0.3f, 0.2f, 7.5f, 3, "stone", {255, 255, 255, 255}, false},
        {-19.6f, 3.1f, -7.5f, 0.3f, 3.1f, 0.3f, 2, "stone", {255, 255, 255, 255}, false},
        {-19.6f, 3.1f, 7.5f, 0.3f, 3.1f, 0.3f, 2, "stone", {255, 255, 255, 255}, false},
        // The moss patch comes last.
        {-14, 0.02f, -1, 3, 0.02f, 3, 3, "moss", {255, 255, 255, 255}, false, true},
    };
    const uint32_t n = static_cast<uint32_t>(pieces.size());
    // The lantern's node comes after the pieces', the fountain's and the sparks'; the
    // cast's light set after the pieces'.
    if (n + 1 != kSampleLanternNode || n != kSampleCastLightSet) std::abort();

    level.Class(class_ids::CTextureDictionary.m_ui16Category, class_ids::CTextureDictionary.m_ui16ClassIndex)
        .Created(1, 1)
        .records = {TextureDictionaryRecord({CheckerTexture("ground", 64, {200, 200, 190, 255}, {90, 110, 80, 255}),
                                             BrickTexture("bricks", 64), StoneTextureDxt1("stone", 64),
                                             SampleCrateTexture(), BlobTexture("shadow", 32),
                                             FlareTexture("flare", 64), GrassTexture("grass", 32),
                                             CheckerTexture("moss", 32, {70, 110, 50, 255}, {95, 140, 60, 255}),
                                             ButtonTexture("button", 32), AimTexture("aim", 64)})};

    RendererSpec renderer;
    renderer.rootA = Ref(class_ids::CSGRootNode, 0);
    renderer.rootB = Ref(class_ids::CSGRootNode, 1);
    renderer.renderables = {Ref(class_ids::CLightManager, 0), Ref(class_ids::CCloneManager, 0),
                            Ref(class_ids::CSpawnManager, 0)};
    if (a_bScreenEffects)
        renderer.renderables.insert(renderer.renderables.end(), {Ref(class_ids::CPostRenderingFx, 0),
                                                                 Ref(class_ids::CLensFlareFx, 0),
                                                                 Ref(class_ids::CColorizedScreenFx, 0)});
    if (a_bInterface) renderer.renderables.push_back(Ref(class_ids::CManager2d, 0));
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};

    // Nodes: the pieces, then the fountain's; the two scene lights follow them under the
    // root.
    const uint32_t nodeCount = n + 2;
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
        if (p.grass) g.attached = Ref(class_ids::CKSurfaceParticlesRendable, 0);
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
        if (p.grass) {
            // The tufts fade out with the distance.
            SurfaceParticleSpec surface;
            surface.fadeMode = 2;
            surface.nearDistance = 20.0f;
            surface.farDistance = 45.0f;
            surface.particleGeometry = Ref(class_ids::CParticleGeometry, 1);
            materials.push_back(SurfaceMaterialRecord(m, surface));
            SurfaceParticlesSpec rendable;
            rendable.flags = 13u | 0x800u | (1u << 8);
            rendable.surfaceGeometry = Ref(class_ids::CGeometry, i);
            ClassOf(level, class_ids::CKSurfaceParticlesRendable).Created(1, 1).records = {
                SurfaceParticlesRecord(rendable)};
            continue;
        }
        materials.push_back(MaterialRecord(m));
    }
    // The lantern the character carries: a small node on the end of its right forearm (a
    // bone child, placed by the bone each frame). Its geometry comes after the pieces', with
    // no material.
    GeometrySpec lanternGeometry;
    lanternGeometry.lightSet = Ref(class_ids::CLightSet, n);
    lanternGeometry.flags = 5u;
    lanternGeometry.atomic = StandaloneAtomic(BoxGeometry(0.07f, 0.1f, 0.07f, 1, "", {255, 215, 90, 255}));
    geometries.push_back(GeometryRecord(lanternGeometry));
    const uint16_t count = static_cast<uint16_t>(n);
    ClassOf(level, class_ids::CGeometry).Created(count + 1, count + 1).records = geometries;
    ClassOf(level, class_ids::CMaterial).Created(count, count).records = materials;

    // The fountain: a rising column, then jets arching out and down all around it.
    NodeSpec fountain;
    fountain.matrix = NodeMatrix::At(7.0f, 0.0f, -6.0f);
    fountain.parent = Ref(class_ids::CSGRootNode, 0);
    fountain.nextSibling = Ref(class_ids::CAnimatedNode, 0);
    fountain.firstRenderable = Ref(class_ids::CParticleGeometry, 0);
    fountain.flags = 0x10;
    nodes.push_back(NodeRecord(fountain));
    NodeSpec lantern;
    lantern.matrix = NodeMatrix::At(0.0f, -0.45f, 0.06f);
    lantern.parent = Ref(class_ids::CAnimatedNode, 0);
    lantern.bone = static_cast<uint8_t>(kSampleRightForearm);
    lantern.firstRenderable = Ref(class_ids::CGeometry, n);
    nodes.push_back(NodeRecord(lantern));
    ClassOf(level, class_ids::CNode).Created(nodeCount, nodeCount).records = nodes;
    BuildCast(level, n, n + 1, &sets, blackComponent, Ref(class_ids::CSGLight, 0));
    // The fountain's tank and the grass tufts' tank (drawn by the moss patch's surface
    // particles, on no node of its own).
    const Piece& moss = pieces[n - 1];
    ClassOf(level, class_ids::CParticleGeometry).Created(2, 2).records = {FountainRecord(), GrassRecord(moss.hx, moss.hz)};
    if (a_bScreenEffects) BuildEffects(level);

    // The scene lights: an ambient and a directional component each; their boxes overlap
    // over the middle band x in [-6, 6].
    std::vector<Record> lights;
    std::vector<int32_t> setRefs;
    const uint32_t setCount = static_cast<uint32_t>(sets.size());
    for (uint32_t i = 0; i < setCount; ++i) setRefs.push_back(Ref(class_ids::CLightSet, i));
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
    ClassOf(level, class_ids::CLightSet).Created(uint16_t(setCount), uint16_t(setCount)).records = sets;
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

BoxSpec SampleSectorBox(int a_iSector) {
    return BoxSpec::Around(100.0f * static_cast<float>(a_iSector), 0.0f, 0.0f, 40.0f);
}

BoxSpec SampleCommonSectorBox() {
    BoxSpec box = SampleSectorBox(0);
    box.maxX = kSampleCommonSectorEast;
    return box;
}

Id SampleLevelId(int a_iLevel) { return Id{{0x4C564C00u + static_cast<uint32_t>(a_iLevel), 0, 0, 0}}; }

std::vector<SectorSpec> SampleSectorSpecs(std::vector<Record>* a_pZones) {
    // Zones: the common sector leads into each streamed sector, each streamed sector
    // into the others, and the arena into the arena's sector. A zone reaches half-way over
    // the way from the next floor (a unit short of the middle, so that two never meet): a
    // sector streams in before one steps onto its floor, and one whose file fails leaves
    // the walker on the bridge.
    std::vector<Record> zones;
    std::vector<std::vector<int32_t>> zonesOf(kSampleStreamedSectors + 1);
    auto addZone = [&](int owner, int target, BoxSpec box) {
        zonesOf[owner].push_back(Ref(class_ids::CKSas, static_cast<uint32_t>(zones.size())));
        zones.push_back(SasRecord(target, target, box, box));
    };
    for (int k = 1; k <= kSampleStreamedSectors; ++k) addZone(0, k, ReachBox(k));
    addZone(0, kSampleArenaSector, ReachBox(0));
    for (int k = 1; k <= kSampleStreamedSectors; ++k) {
        for (int j = 1; j <= kSampleStreamedSectors; ++j)
            if (j != k) addZone(k, j, ReachBox(j));
        if (k != kSampleArenaSector) addZone(k, kSampleArenaSector, ReachBox(0));
    }
    if (a_pZones) *a_pZones = zones;
    std::vector<SectorSpec> sectors;
    for (int k = 0; k <= kSampleStreamedSectors; ++k) {
        SectorSpec sector;
        sector.index = static_cast<int16_t>(k);
        sector.zones = zonesOf[k];
        sector.firstKluster = Ref(class_ids::CKMeshKluster, static_cast<uint32_t>(k));
        sector.box = k == 0 ? SampleCommonSectorBox() : SampleSectorBox(k);
        sectors.push_back(sector);
    }
    return sectors;
}

void BuildSampleLevel(LevelFileWriter& level, bool a_bScreenEffects, int a_iLevel, bool a_bInterface) {
    level.levelId = SampleLevelId(a_iLevel);
    level.areaTag = 1;
    level.areaSize = 4096;
    ClassOf(level, class_ids::CKServiceManager).Existing(1).records = {
        ServiceListRecord({Ref(class_ids::CKSrvShadow, 0)})};

    LevelSpec levelSpec;
    for (int k = 0; k <= kSampleStreamedSectors; ++k) levelSpec.sectorRefs.push_back(Ref(class_ids::CKSector, k));
    levelSpec.firstSectorFile = 1;
    // The heroes always stand in a streamed sector, as in any level of the game: the arena
    // belongs to sector 1 (the common sector is what every sector shares), and the level
    // starts there.
    levelSpec.startSector = kSampleArenaSector;
    levelSpec.levelId = level.levelId;
    ClassOf(level, class_ids::CKLevel).Existing(1).records = {LevelRecord(levelSpec)};

    std::vector<Record> zones;
    const std::vector<SectorSpec> specs = SampleSectorSpecs(&zones);
    const uint16_t ui16Zones = static_cast<uint16_t>(zones.size());
    ClassOf(level, class_ids::CKSas).Created(ui16Zones, ui16Zones).records = zones;
    std::vector<Record> sectors;
    for (const SectorSpec& sector : specs) sectors.push_back(SectorRecord(sector));
    ClassOf(level, class_ids::CKSector).Created(kSampleStreamedSectors + 1, kSampleStreamedSectors + 1).records =
        sectors;

    // One mesh cluster per sector: the common sector's comes with the level, the others
    // with their sector files.
    auto& klusters = ClassOf(level, class_ids::CKMeshKluster).Created(kSampleStreamedSectors + 1, 1);
    klusters.records = {MeshKlusterRecord(SampleCommonSectorBox(), {}, {}, {}, kNoRef)};

    BuildScene(level, a_bScreenEffects, a_bInterface);
}

std::vector<uint8_t> SampleSectorFile(const LevelFileWriter& a_Level, int a_iSector,
                                      const std::function<void(SectorFileWriter&, int)>& a_Extra) {
    SectorFileWriter sector(a_Level);
    if (a_Extra) {
        a_Extra(sector, a_iSector);
    } else {
        sector.Objects(class_ids::CKMeshKluster.m_ui16Category, class_ids::CKMeshKluster.m_ui16ClassIndex,
                       static_cast<uint16_t>(a_iSector), {MeshKlusterRecord(SampleSectorBox(a_iSector), {}, {}, {}, kNoRef)});
    }
    return sector.Build();
}

}  // namespace testdata
