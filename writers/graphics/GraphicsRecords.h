#pragma once
// Records of the graphics classes as level files carry them (scene nodes, geometries,
// materials, texture dictionaries, the graphics manager's renderer and texture-store
// parts), and small procedural meshes and textures for the tests and the sample data.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writers/formats/TextureChunks.h"

namespace testdata {

// A modelling matrix in the kit's 64-byte layout: rows right, up, at, position.
struct NodeMatrix {
    std::array<float, 3> right{1, 0, 0}, up{0, 1, 0}, at{0, 0, 1}, pos{0, 0, 0};
    uint32_t flags = 3;
    static NodeMatrix At(float x, float y, float z) {
        NodeMatrix m;
        m.pos = {x, y, z};
        return m;
    }
};
void WriteNodeMatrix(ByteWriter& out, const NodeMatrix& m);

struct NodeSpec {
    NodeMatrix matrix;
    int32_t parent = kNoRef;
    uint32_t flags = 0;
    uint8_t bone = 255;
    int32_t nextSibling = kNoRef;
    int32_t firstChild = kNoRef;
    // Nodes with renderables only.
    int32_t firstRenderable = kNoRef;
    float maxDistanceSq = 1.0f;
};
// A branch's record (a root node's too).
Record BranchRecord(NodeSpec spec);
// A node's record: the branch's, then its renderables and draw distance.
Record NodeRecord(NodeSpec spec);
// A sector root: the node's record, then the sector number and a reference.
Record SectorRootRecord(NodeSpec spec, int32_t sectorNumber);

struct GeometrySpec {
    int32_t batchLeader = kNoRef;
    int32_t lightSet = kNoRef;
    uint32_t flags = 0;
    int32_t nextGeometry = kNoRef;
    int32_t material = kNoRef;
    int32_t attached = kNoRef;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    // The atomic chunk (source 1) or, when empty, a reference to an earlier geometry whose
    // atomic is cloned; no atomic at all with flag bit 14.
    Bytes atomic;
    int32_t cloneOf = kNoRef;
    uint8_t fog = 1;
};
Record GeometryRecord(GeometrySpec spec);

struct MaterialSpec {
    int32_t geometry = kNoRef;  // the geometry renderable whose first material it binds
    uint32_t flags = 0;         // kind in bits 3 to 6
    float value = 50.0f;
};
// Kinds 0 to 4 and 9 (with alphaRefs); the others need more than the tests write.
Record MaterialRecord(MaterialSpec spec, std::vector<uint8_t> alphaRefs = {});

// A dictionary stored as a kit texture dictionary chunk.
Record TextureDictionaryRecord(const std::vector<NativeTextureSpec>& textures);

// The graphics manager's part of a level file: the renderer's record, then the texture
// store's. The counts may be set to lie.
struct RendererSpec {
    int32_t rootA = kNoRef;
    int32_t rootB = kNoRef;
    uint32_t background = 0;
    float value = 0.8f;
    uint32_t flags = 0;
    std::vector<int32_t> renderables;
    std::optional<uint32_t> renderableCount;
    std::vector<TextureStoreEntrySpec> storeEntries;
    int32_t storeDictionary = kNoRef;
    std::optional<int32_t> storeCount;
};
Record GraphicRecord(RendererSpec spec);

// ---------------------------------------------------------------- procedural content

// A box of the given half sizes around the origin, 24 vertices with normals and texture
// coordinates repeating every a_fTile units, one material.
SceneGeometry BoxGeometry(float hx, float hy, float hz, float a_fTile, const std::string& a_szTexture,
                          std::array<uint8_t, 4> a_Colour = {255, 255, 255, 255});
// A standalone atomic chunk carrying its geometry.
Bytes StandaloneAtomic(const SceneGeometry& a_Geometry);

// Square RGBA textures of side a_ui32Side with a full mip chain: a checker board, bricks,
// and a noise-like stone (DXT1 compressed).
NativeTextureSpec CheckerTexture(const std::string& a_szName, uint32_t a_ui32Side, std::array<uint8_t, 4> a_A,
                                 std::array<uint8_t, 4> a_B);
NativeTextureSpec BrickTexture(const std::string& a_szName, uint32_t a_ui32Side);
NativeTextureSpec StoneTextureDxt1(const std::string& a_szName, uint32_t a_ui32Side);
// One DXT1 level made from RGBA rows (top first), filter and addressing as given.
NativeTextureSpec Dxt1Texture(const std::string& a_szName, uint32_t a_ui32Side, const std::vector<uint8_t>& a_Rgba,
                              uint32_t a_ui32Filter = 0x1102);
// Compresses RGBA rows (top first) into DXT1 blocks; sides are multiples of 4.
Bytes EncodeDxt1(const uint8_t* a_pRgba, uint32_t a_ui32Width, uint32_t a_ui32Height);

// ---------------------------------------------------------------- particles

// A particle geometry whose record makes a particle tank (the geometry part is written with
// flag bit 14): the data mask, the tank's data flags and counts, its sphere, then one item
// of data for each set mask bit 0-15 in bit order, and the texture name.
struct ParticleTankSpec {
    GeometrySpec geometry;
    uint32_t mask = 0x1;
    uint32_t dataFlags = 0x1;
    uint32_t count = 0;
    uint32_t maxCount = 0;
    std::array<float, 4> sphere{0, 0, 0, 0};
    std::vector<Bytes> data;
    std::string texture;
};
Record ParticleTankRecord(ParticleTankSpec spec);
// Floats as the stream holds them (positions, sizes, coordinates).
Bytes FloatBytes(const std::vector<float>& a_Values);

// The surface-particle record a material carries with flag 0x200.
struct SurfaceParticleSpec {
    uint32_t fadeMode = 0;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    uint32_t kept = 0;
    int32_t notified = kNoRef;
    int32_t particleGeometry = kNoRef;
};
// A material of kinds 0 to 4 with flag 0x200 set and its surface-particle record.
Record SurfaceMaterialRecord(MaterialSpec spec, SurfaceParticleSpec surface);

// The renderable's record, without batch leader or light set.
struct SurfaceParticlesSpec {
    uint32_t flags = 0;
    int32_t surfaceGeometry = kNoRef;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
};
Record SurfaceParticlesRecord(SurfaceParticlesSpec spec);

}  // namespace testdata

namespace testdata {

// ---------------------------------------------------------------- shadows

struct ShadowComponentSpec {
    float width = 1.0f, length = 1.0f, maxHeight = 4.0f, minScale = 0.0f;
    float maxDistance = 100.0f, fadeStart = 100.0f;
    std::array<uint8_t, 4> colour{0, 0, 0, 200};
    float colourRate = 1.0f, directionRate = 1.0f;
    uint8_t priorityClass = 0, cell = 0, always = 0, smooth = 0;
};
// The shadow parameters of a caster (40 bytes).
Record ShadowComponentRecord(ShadowComponentSpec spec);

struct ShadowServiceSpec {
    uint32_t instances = 2;
    uint32_t pending = 4;
    int32_t shadowNode = kNoRef;
    int32_t particles = kNoRef;
    std::string texture = "shadow";
    // Per cell: the first corner's u and v, then the second corner's.
    std::vector<std::array<float, 4>> cells{{0.0f, 0.0f, 1.0f, 1.0f}};
    // Written as the cell count byte when set (a count the table does not hold).
    int claimedCells = -1;
    float lift = 0.0f;
};
Record ShadowServiceRecord(ShadowServiceSpec spec);

}  // namespace testdata

namespace testdata {
// A white square texture whose alpha falls from full at the centre to none at the edge
// circle: a blob shadow's picture.
NativeTextureSpec BlobTexture(const std::string& a_szName, uint32_t a_ui32Side);
// ---------------------------------------------------------------- lights

// A box of influence as records carry it: maximum corner, then minimum corner.
struct LightBox {
    std::array<float, 3> max{1, 1, 1}, min{-1, -1, -1};
};

struct LightComponentSpec {
    uint32_t flags = 0x10;  // bit 3 animated, bit 4 gives colour
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    std::array<uint32_t, 2> values{0, 0};
    std::array<float, 3> direction{0, 0, 1};
    // With flag bit 3: the loop's duration and the colour keys (time, colour).
    float duration = 1.0f;
    std::vector<std::pair<float, std::array<uint8_t, 4>>> keys;
    int32_t keyCount = -1;  // the count written, when not the number of keys
};
Record LightComponentRecord(LightComponentSpec spec);

struct SceneLightSpec {
    NodeSpec node;  // parent, flags, bone, sibling and matrix (the leaf's part)
    uint32_t bank = 0;
    std::vector<int32_t> components;
    int32_t componentCount = -1;  // the count written, when not the number of components
    LightBox box;
    std::vector<int32_t> sets;
    int32_t setCount = -1;  // likewise for the sets
    uint32_t row = 0;
};
Record SceneLightRecord(SceneLightSpec spec);

struct LightSetSpec {
    int32_t sector = 0;  // written for load kind 0 only
    uint32_t flags = 1;  // bounds mode in bits 0-1
    LightBox box;
    int32_t anchor = kNoRef;
    std::array<int32_t, 5> components{kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};
};
Record LightSetRecord(LightSetSpec spec, bool a_bLevelKind = true);

// The light manager's record: the renderable's part, then its light sets.
Record LightManagerRecord(std::vector<int32_t> sets, int32_t setCount = -1);

}  // namespace testdata

// ---------------------------------------------------------------- off-screen buffers and screen effects

namespace testdata {

// A p-buffer: the renderable's record, then the p-buffer texture's name.
struct PBufferSpec {
    int32_t batchLeader = kNoRef;
    int32_t lightSet = kNoRef;
    uint32_t flags = 16;
    std::string texture = "pbuffer";
};
Record PBufferRecord(PBufferSpec spec);

// A colour fade's parameters (18 bytes).
struct ColorFadeDataSpec {
    std::array<uint8_t, 4> start{0, 0, 0, 0};
    std::array<uint8_t, 4> target{255, 255, 255, 255};
    float fadeTime = 1.0f;
    float backTime = 1.0f;
    uint8_t blendMode = 1;
    uint8_t fadeMode = 1;
    uint8_t flags = 0;
};
Record ColorFadeDataRecord(ColorFadeDataSpec spec);

// A distortion's parameters; keyCount, when set, is written in place of the keys' number.
struct DistortionDataSpec {
    uint8_t gridSize = 10;
    float duration = 2.0f;
    float falloff = 0.002f;
    float fullAlpha = 0.02f;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    std::vector<std::array<float, 2>> keys{{0.0f, 0.0f}, {1.0f, 0.0f}};
    int64_t keyCount = -1;
    std::array<float, 3> offset{0.0f, 0.0f, 0.0f};
};
Record DistortionDataRecord(DistortionDataSpec spec);

}  // namespace testdata

// ---------------------------------------------------------------- lens flares and post-rendering

namespace testdata {

// One sprite of a lens flare (26 bytes, the last 4 unused).
struct LensFlareElementSpec {
    float position = 0.0f;
    float size = 0.25f;
    float u = 0.0f;
    float v = 0.0f;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    uint8_t flags = 0;
};

// A lens flare's parameters; elementCount, when set, is written in place of the number.
struct LensFlareDataSpec {
    std::string texture = "flare";
    float du = 0.25f;
    float dv = 0.25f;
    std::vector<LensFlareElementSpec> elements{LensFlareElementSpec{}};
    int32_t elementCount = -1;
    std::array<float, 3> position{0.0f, 0.0f, 10.0f};
};
Record LensFlareDataRecord(LensFlareDataSpec spec);

// A blur's parameters (46 bytes).
struct BlurDataSpec {
    uint32_t blendMode = 1;
    uint8_t mode = 0;
    float centreShift = 0.0f;
    float forwardFactor = 0.0f;
    float turnFactor = 0.0f;
    float forwardDivisor = 1.0f;
    float opacity = 1.0f;
    float startInset = 1.0f;
    float insetStep = 2.0f;
    float tapAlpha = 0.5f;
    float centreAlpha = 1.0f;
    uint8_t tapCount = 3;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
};
Record BlurDataRecord(BlurDataSpec spec);

// A glow's parameters (13 bytes).
struct HDRDataSpec {
    float alpha = 0.5f;
    uint32_t blendMode = 2;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    uint8_t mode = 0;
};
Record HDRDataRecord(HDRDataSpec spec);

// The post-rendering effect: the renderable's record, the updated and the drawn
// renderable, the blur level and the HDR level.
struct PostRenderingSpec {
    uint32_t flags = 16;
    int32_t updated = kNoRef;
    int32_t drawn = kNoRef;
    uint32_t blurLevel = 1;
    uint32_t hdrLevel = 1;
};
Record PostRenderingRecord(PostRenderingSpec spec);

}  // namespace testdata

// ---------------------------------------------------------------- sample effects and emitters

namespace testdata {

// A renderable's own record alone: no batch leader or light set, then the flag word (the
// colour fade, the distortion and the lens flare read no more).
Record RendableRecord(uint32_t a_ui32Flags);

// A particle system atomic's one standard emitter: particles of one colour and size leave
// a box in batches, one batch each gap while the emitter emits, and live for their life.
struct StandardEmitterSpec {
    uint32_t seed = 1;
    uint32_t maxCount = 64;
    uint32_t flags = 2 | 8;  // active and emitting
    std::array<float, 3> centre{0, 0, 0};
    std::array<float, 3> box{1, 1, 1};
    std::array<float, 3> force{0, 0, 0};
    int32_t perEmission = 4;
    int32_t perEmissionVar = 0;
    std::array<float, 3> direction{0, 1, 0};
    std::array<float, 3> directionVar{0, 0, 0};
    float speed = 0.0f, speedVar = 0.0f;
    float life = 1.0f, lifeVar = 0.0f;
    float gap = 0.1f;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    std::array<float, 2> size{0.2f, 0.2f};
    std::string texture;
    // An empty point list after the standard property: particles leave from the points that
    // their node hands in.
    bool pointList = false;
};
// The atomic chunk (an empty geometry) whose extension carries the emitter.
Bytes EmitterAtomic(const StandardEmitterSpec& a_Spec);
// A particle geometry whose atomic is a particle system: the geometry record, then the
// particle mask.
Record ParticleSystemRecord(GeometrySpec spec, uint32_t a_ui32Mask = 0);

// Sprite pictures for the sample's effects, white with the shape in alpha: a lens flare's
// atlas of two by two cells (a soft glow, a ring, a disc, a star), and tufts of grass
// blades (green, with alpha around them).
NativeTextureSpec FlareTexture(const std::string& a_szName, uint32_t a_ui32Side);
NativeTextureSpec GrassTexture(const std::string& a_szName, uint32_t a_ui32Side);
// A round button with a rim and a lit face (a prompt's fixed picture), and an aim ring with
// four ticks pointing in (a target cursor's), both in colour with the shape in alpha.
NativeTextureSpec ButtonTexture(const std::string& a_szName, uint32_t a_ui32Side);
NativeTextureSpec AimTexture(const std::string& a_szName, uint32_t a_ui32Side);

}  // namespace testdata

// ---------------------------------------------------------------- backgrounds and shapes

namespace testdata {

// One sector's background as the manager's record carries it.
struct BackgroundEntrySpec {
    int32_t node = kNoRef;
    uint32_t kind = 0;  // 1: the manager draws a horizon band
    float bandHeight = 0.33f;
    float horizonHeight = 0.0f;
    float distance = 10000.0f;  // not set
    uint32_t flags = 0;         // fog in the background pass, in the main pass, blended
};
// The background manager's record: the renderable's part, the entry count byte (entryCount
// when set, a count the entries may not fill) and the entries.
Record BackgroundManagerRecord(std::vector<BackgroundEntrySpec> entries, int32_t entryCount = -1);

// A shape's record (a zone's or a display box's): the kind byte, then the kind's data.
struct ShapeSpec {
    uint8_t kind = 3;
    std::vector<float> data;  // box: maximum then minimum corner; sphere: centre, radius, squared radius
    uint8_t segmentType = 0;  // kind 2: after 20 bytes of data
};
ShapeSpec BoxShape(std::array<float, 3> a_Max, std::array<float, 3> a_Min);
ShapeSpec SphereShape(std::array<float, 3> a_Centre, float a_fRadius);
Record ShapeRecord(ShapeSpec spec);

}  // namespace testdata

// ---------------------------------------------------------------- special scene nodes and hot spots

namespace testdata {

// An anchor: the leaf's record (the node's first child and renderable unused), then the
// target reference.
Record AnchorRecord(NodeSpec spec, int32_t target);
// A zone node: the node's record, the sector-hiding byte, the zone count (zoneCount when
// set, a count the references may not match) and the zone references.
Record ZoneNodeRecord(NodeSpec spec, uint8_t hidesSector, std::vector<int32_t> zones, int32_t zoneCount = INT32_MIN);

struct HotSpotSpec {
    int32_t target = kNoRef;
    uint8_t bone = 255;
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 4> rotation{0, 0, 0, 1};  // x, y, z, w
};
Record HotSpotRecord(HotSpotSpec spec);

}  // namespace testdata
