#pragma once
// The kit's scene objects, CPU side: frames, geometries with their materials and meshes,
// atomics, lights, cameras and clumps. They hold what the scene chunks carry, ready for
// the GPU stand-in; nothing here draws.
#include <cstdint>

#include "platform/kit/KitMatrix.h"
#include "platform/kit/KitPluginData.h"

struct KitTexture;
struct KitMaterial;
struct KitGeometryInstance;

// ---------------------------------------------------------------- frames

enum EKitMatrixType : uint32_t { KIT_MATRIX_GENERAL = 0, KIT_MATRIX_ORTHONORMAL = 3 };

// An object hanging on a frame (an atomic, a camera): the frame runs m_pfnSync when its
// world matrix changed. The frame's m_Objects is the list head: its m_pNext is the first
// object; each object's m_pPrev is the link before it (the head for the first).
struct KitObjectLink {
    KitObjectLink* m_pNext = nullptr;
    KitObjectLink* m_pPrev = nullptr;
    void* m_pOwner = nullptr;
    void (*m_pfnSync)(void* a_pOwner) = nullptr;
};

inline void KitObjectLinkInit(KitObjectLink* a_pLink, void* a_pOwner, void (*a_pfnSync)(void*)) {
    a_pLink->m_pOwner = a_pOwner;
    a_pLink->m_pfnSync = a_pfnSync;
}

// Dirty bits of m_ui8Private: the first two are kept on the root of a hierarchy, the
// other two on the frame itself.
enum EKitFrameDirty : uint8_t {
    KIT_FRAME_HIERARCHY_UPDATE = 0x1,   // some frame of the hierarchy needs its world matrix
    KIT_FRAME_HIERARCHY_OBJECTS = 0x2,  // some frame of the hierarchy has objects to sync
    KIT_FRAME_SUBTREE_UPDATE = 0x4,     // this frame and those under it need their world matrix
    KIT_FRAME_SUBTREE_OBJECTS = 0x8,    // their objects need a sync
};

struct KitFrame {
    KitMatrix m_Modelling{{1, 0, 0}, KIT_MATRIX_ORTHONORMAL};  // relative to the parent
    KitMatrix m_Ltm{{1, 0, 0}, KIT_MATRIX_ORTHONORMAL};        // world matrix
    uint8_t m_ui8Private = 0;
    KitFrame* m_pRoot = this;      // root of its hierarchy
    KitFrame* m_pParent = nullptr;
    KitFrame* m_pChild = nullptr;  // first child
    KitFrame* m_pNext = nullptr;   // next sibling
    KitObjectLink m_Objects;       // list head
    KitPluginData m_Plugins;

    KitFrame() = default;
    KitFrame(const KitFrame&) = delete;
    KitFrame& operator=(const KitFrame&) = delete;
};

KitFrame* KitFrameCreate();
// Links a_pChild as the first child of a_pParent (taking it from any earlier parent); the
// moved subtree takes the parent's root and is marked for update.
void KitFrameAddChild(KitFrame* a_pParent, KitFrame* a_pChild);
// Takes the frame out of its parent's child list; it becomes the root of its subtree.
void KitFrameRemoveChild(KitFrame* a_pChild);
// Detaches the frame and destroys it with everything under it; objects still attached
// are detached (atomics and cameras forget the frame).
void KitFrameDestroyHierarchy(KitFrame* a_pRoot);
// The frames of the hierarchy under a_pRoot, itself included.
uint32_t KitFrameCount(const KitFrame* a_pRoot);

// After a change of m_Modelling: marks the frame's subtree for a world-matrix update and
// its objects for a sync.
void KitFrameUpdateObjects(KitFrame* a_pFrame);
// The world matrix, brought up to date first (walking up to the root when dirty).
const KitMatrix* KitFrameGetLTM(KitFrame* a_pFrame);
// Recomputes the world matrices of the dirty subtrees under a_pRoot, runs the sync of
// their attached objects and clears the dirty bits.
void KitFrameSyncHierarchy(KitFrame* a_pRoot);
// Runs the sync of every object attached to the frame.
void KitFrameSyncObjects(KitFrame* a_pFrame);
// An object joins the frame's list (leaving any list it was in) and is synced at once.
void KitFrameAttachObject(KitFrame* a_pFrame, KitObjectLink* a_pLink);
void KitFrameDetachObject(KitObjectLink* a_pLink);

// The frames of a frame list, in file order. The array is the caller's (short lists keep
// it in the list itself, which is never copied); the frames live on in their hierarchy.
struct KitFrameList {
    static constexpr int32_t kInline = 16;
    KitFrame** m_ppFrames = nullptr;
    int32_t m_i32Count = 0;
    KitFrame* m_apInline[kInline] = {};

    KitFrameList() = default;
    KitFrameList(const KitFrameList&) = delete;
    KitFrameList& operator=(const KitFrameList&) = delete;
};
// Room for a_i32Count frames in an empty list; false without memory.
bool KitFrameListReserve(KitFrameList* a_pList, int32_t a_i32Count);
void KitFrameListRelease(KitFrameList* a_pList);

// ---------------------------------------------------------------- materials

struct KitMaterial {
    KitTexture* m_pTexture = nullptr;
    // The stored texture reference, kept also when no loaded dictionary resolved it.
    bool m_bTextured = false;
    char m_szTextureName[32] = {};
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    float m_fAmbient = 1.0f;
    float m_fSpecular = 1.0f;
    float m_fDiffuse = 1.0f;
    // Rendering pipeline: the identifier of the plugin that owns it (0: the default) and its data.
    uint32_t m_ui32PipelineId = 0;
    uint32_t m_ui32PipelineData = 0;
    uint16_t m_ui16RefCount = 1;
    KitPluginData m_Plugins;
    // Room that plugins registered with KitMaterialRegisterPlugin take by offset.
    static constexpr uint32_t kPluginRoom = 32;
    alignas(8) uint8_t m_aui8PluginRoom[kPluginRoom] = {};
};

KitMaterial* KitMaterialCreate();
// False when the count cannot rise further.
bool KitMaterialAddRef(KitMaterial* a_pMaterial);
// Gives back one reference; the last destroys the material and its texture reference.
void KitMaterialDestroy(KitMaterial* a_pMaterial);
// Replaces the texture; the material takes the caller's reference.
void KitMaterialSetTexture(KitMaterial* a_pMaterial, KitTexture* a_pTexture);

// Short lists keep their materials in the list itself (it is never copied).
struct KitMaterialList {
    static constexpr int32_t kInline = 4;
    KitMaterial** m_ppMaterials = nullptr;  // m_apInline for a short list
    int32_t m_i32Count = 0;
    int32_t m_i32Space = 0;
    KitMaterial* m_apInline[kInline] = {};

    KitMaterialList() = default;
    KitMaterialList(const KitMaterialList&) = delete;
    KitMaterialList& operator=(const KitMaterialList&) = delete;
};
// Room for a_i32Count materials in an empty list; false without memory.
bool KitMaterialListReserve(KitMaterialList* a_pList, int32_t a_i32Count);
// Gives back every material's reference and frees the array.
void KitMaterialListClear(KitMaterialList* a_pList);

// ---------------------------------------------------------------- geometries

enum EKitGeometryFormat : uint32_t {
    KIT_GEOMETRY_STRIPS = 0x01,
    KIT_GEOMETRY_POSITIONS = 0x02,
    KIT_GEOMETRY_TEXTURED = 0x04,
    KIT_GEOMETRY_PRELIT = 0x08,
    KIT_GEOMETRY_NORMALS = 0x10,
    KIT_GEOMETRY_LIGHT = 0x20,
    KIT_GEOMETRY_MODULATE_COLOUR = 0x40,
    KIT_GEOMETRY_TEXTURED2 = 0x80,
    KIT_GEOMETRY_NATIVE = 0x01000000,
};
// The device usage word of a geometry, in Direct3D's terms. Kept for the engine's code
// that sets it; GL has no usage hints that matter here, so drawing ignores it.
enum EKitGeometryUsage : uint32_t {
    KIT_GEOMETRY_USAGE_DYNAMIC_POSITIONS = 0x2,
    KIT_GEOMETRY_USAGE_TANGENTS = 0x10000,  // the kit makes tangents for the shaders
};
constexpr uint32_t kKitMaxTexCoordSets = 8;
constexpr int32_t kKitMaxVertices = 65535;

struct KitTriangle {
    uint16_t m_aui16Vertex[3];
    uint16_t m_ui16Material;  // index into the geometry's material list
};

struct KitMorphTarget {
    float m_afSphere[4] = {0, 0, 0, 0};  // centre x, y, z, radius
    float* m_pPositions = nullptr;       // x, y, z per vertex
    float* m_pNormals = nullptr;         // follows the positions in the same block
};

struct KitMesh {
    uint16_t* m_pIndices = nullptr;  // null for a native geometry
    uint32_t m_ui32IndexCount = 0;
    uint32_t m_ui32MaterialIndex = 0;
    KitMaterial* m_pMaterial = nullptr;
};

enum EKitMeshKind : uint32_t { KIT_MESH_LISTS = 0, KIT_MESH_STRIPS = 1 };

// The meshes and their indices live in the same block as the header.
struct KitMeshHeader {
    uint32_t m_ui32Kind = KIT_MESH_LISTS;
    uint32_t m_ui32MeshCount = 0;
    uint32_t m_ui32Serial = 0;
    uint32_t m_ui32TotalIndices = 0;
    KitMesh* m_pMeshes = nullptr;
};
// Room for the meshes and, when a_bIndices, the total indices; null without memory.
KitMeshHeader* KitMeshHeaderCreate(uint32_t a_ui32MeshCount, uint32_t a_ui32TotalIndices, bool a_bIndices);
void KitMeshHeaderDestroy(KitMeshHeader* a_pHeader);
// The kit's running mesh counter.
uint32_t KitNextMeshSerial();

// One mesh of a native geometry: the vertex its vertices start at, the value added to its
// indices to name a vertex of the streams, and its material (a pointer into the geometry's
// material list, which holds the reference).
struct KitNativeMesh {
    uint32_t m_ui32FirstVertex = 0;
    uint32_t m_ui32BaseIndex = 0;
    KitMaterial* m_pMaterial = nullptr;
};

// Pre-built device data of a native geometry in the Direct3D 9 layout: the instance header
// image, the vertex declaration (8-byte elements), the 16-bit indices of all meshes one after
// the other (in the order of the bin mesh, whose index counts divide them) and up to two
// vertex streams. Each stream's data is in a block of its own, so its offset word is 0.
struct KitNativeData {
    static constexpr uint32_t kMeshRecordSize = 36;
    static constexpr uint32_t kHeaderFixedSize = 64;
    uint8_t* m_pHeaderImage = nullptr;
    uint32_t m_ui32HeaderSize = 0;
    uint8_t* m_pDeclaration = nullptr;  // 8 bytes per element
    uint32_t m_ui32DeclarationCount = 0;
    uint16_t* m_pIndices = nullptr;
    uint32_t m_ui32IndexCount = 0;
    uint32_t m_ui32VertexCount = 0;
    uint32_t m_aaui32StreamRecord[2][4] = {};  // buffer word, offset, stride, more data
    uint8_t* m_apStreamData[2] = {nullptr, nullptr};
    uint32_t m_aui32StreamBytes[2] = {0, 0};
    bool m_abDynamic[2] = {false, false};  // kept as a dynamic buffer: two or more morph targets
    bool m_bUseOffsets = false;
    KitNativeMesh* m_pMeshes = nullptr;
    uint32_t m_ui32MeshCount = 0;
};
void KitNativeDataDestroy(KitNativeData* a_pData);

// A geometry lives in one block with its vertex arrays, its triangles and the first morph
// target's positions and normals; further morph targets have arrays of their own.
struct KitGeometry {
    // Room in the block for a mesh header of a few meshes and three indices per triangle.
    static constexpr uint32_t kRoomMeshes = 4;
    uint32_t m_ui32Format = 0;  // kept bits of the stored format word
    int32_t m_i32Triangles = 0;
    int32_t m_i32Vertices = 0;
    int32_t m_i32MorphTargets = 0;
    uint32_t m_ui32TexCoordSets = 0;
    uint8_t* m_pColours = nullptr;  // 4 bytes per vertex
    float* m_apTexCoords[kKitMaxTexCoordSets] = {};  // u, v per vertex
    KitTriangle* m_pTriangles = nullptr;
    KitMorphTarget* m_pMorphTargets = nullptr;  // m_FirstTarget while there is only one
    KitMorphTarget m_FirstTarget;
    float* m_pBlockPositions = nullptr;  // the first target's arrays inside the block, if made there
    uint8_t* m_pMeshRoom = nullptr;
    uint32_t m_ui32MeshRoomIndices = 0;  // the indices the room holds
    bool m_bMeshRoomUsed = false;
    KitMaterialList m_Materials;
    KitMeshHeader* m_pMeshHeader = nullptr;
    KitNativeData* m_pNative = nullptr;
    KitGeometryInstance* m_pInstance = nullptr;  // the device copy, made at first draw
    uint32_t m_ui32Locked = 0;                   // EKitGeometryLock bits while locked
    uint32_t m_ui32Usage = 0;                    // EKitGeometryUsage bits; none when read
    uint16_t m_ui16RefCount = 1;
    KitPluginData m_Plugins;
};

// The format word as stored (set count in bits 16 to 23). Makes the vertex arrays of a
// non-native geometry with vertices and one morph target; null on a bad count or no memory.
// Every triangle's material starts as 0xFFFF, unless a_bTrianglesFilled says that the caller
// writes every triangle before the geometry is used.
KitGeometry* KitGeometryCreate(int32_t a_i32Vertices, int32_t a_i32Triangles, uint32_t a_ui32Format,
                               bool a_bTrianglesFilled = false);
// The number of texture-coordinate sets a stored format word names.
uint32_t KitGeometryTexCoordSets(uint32_t a_ui32Format);
// Adds morph targets up to a_i32Count (their arrays are made by KitMorphTargetMakeArrays).
bool KitGeometryAddMorphTargets(KitGeometry* a_pGeometry, int32_t a_i32Count);
// Makes the positions (and, with normals in the format, the normals) of one morph target.
bool KitMorphTargetMakeArrays(KitGeometry* a_pGeometry, int32_t a_i32Index);
// A mesh header for the geometry: in the room of its block when it fits there and the room
// is free, else in a block of its own. Destroy it with KitGeometryDestroyMeshHeader.
KitMeshHeader* KitGeometryCreateMeshHeader(KitGeometry* a_pGeometry, uint32_t a_ui32MeshCount,
                                           uint32_t a_ui32TotalIndices, bool a_bIndices);
void KitGeometryDestroyMeshHeader(KitGeometry* a_pGeometry, KitMeshHeader* a_pHeader);
bool KitGeometryAddRef(KitGeometry* a_pGeometry);
void KitGeometryDestroy(KitGeometry* a_pGeometry);

// ---------------------------------------------------------------- atomics, lights, cameras, clumps

enum EKitAtomicPrivate : uint8_t { KIT_ATOMIC_WORLD_BOUNDS_DIRTY = 0x1 };
enum EKitInterpolator : uint32_t { KIT_INTERPOLATOR_SPHERE_DIRTY = 0x2 };

struct KitSkinInstance;

struct KitAtomic {
    KitFrame* m_pFrame = nullptr;        // set through KitAtomicSetFrame
    KitGeometry* m_pGeometry = nullptr;  // holds one reference
    uint8_t m_ui8Flags = 0x05;
    uint32_t m_ui32PipelineId = 0;
    uint32_t m_ui32PipelineData = 0;
    KitAtomic* m_pNext = nullptr;  // the clump's list
    float m_afBoundingSphere[4] = {0, 0, 0, 0};       // local: centre, radius
    float m_afWorldBoundingSphere[4] = {0, 0, 0, 0};
    uint8_t m_ui8Private = KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
    uint32_t m_ui32InterpolatorFlags = 0;
    KitObjectLink m_FrameLink;
    KitAtomic* (*m_pfnRender)(KitAtomic* a_pAtomic) = nullptr;  // null: KitAtomicDefaultRender
    KitPluginData m_Plugins;
    KitSkinInstance* m_pSkinInstance = nullptr;  // the skinned draw's device copy, made at first draw

    KitAtomic() = default;
    KitAtomic(const KitAtomic&) = delete;
    KitAtomic& operator=(const KitAtomic&) = delete;
};
KitAtomic* KitAtomicCreate();
// Takes a reference to the geometry (dropping the one it had); false when it cannot. The
// local bounding sphere becomes the geometry's first morph target's.
bool KitAtomicSetGeometry(KitAtomic* a_pAtomic, KitGeometry* a_pGeometry);
// Destroys the atomic (leaving its frame's list) and gives back its geometry; its frame stays.
void KitAtomicDestroy(KitAtomic* a_pAtomic);
// Attaches the atomic to the frame's object list (null detaches it).
void KitAtomicSetFrame(KitAtomic* a_pAtomic, KitFrame* a_pFrame);
// Shares the geometry (one more reference), flags, pipeline, bounds and render callback;
// no frame, no plugin data.
KitAtomic* KitAtomicClone(const KitAtomic* a_pAtomic);
// Draws through the atomic's render callback; null when nothing was drawn.
KitAtomic* KitAtomicRender(KitAtomic* a_pAtomic);
// Instances the geometry (vertex and index buffers) at first use and draws every mesh with
// its material, under the current camera. Needs a current context and a camera update.
KitAtomic* KitAtomicDefaultRender(KitAtomic* a_pAtomic);
void KitAtomicSetRenderCallBack(KitAtomic* a_pAtomic, KitAtomic* (*a_pfnRender)(KitAtomic*));
// The world bounding sphere, recomputed from the frame when the atomic or its frame is dirty.
const float* KitAtomicGetWorldBoundingSphere(KitAtomic* a_pAtomic);
// The morph interpolation update: with one morph target, the local sphere is the target's.
void KitAtomicUpdateMorph(KitAtomic* a_pAtomic);
// The frame link's sync: marks the world bounds dirty.
void KitAtomicFrameSync(void* a_pAtomic);

// Editing a geometry's arrays: lock, write, unlock; the unlock has the geometry instanced
// again at its next draw. a_ui32What: KIT_GEOMETRY_LOCK_* bits (any value locks all).
enum EKitGeometryLock : uint32_t {
    KIT_GEOMETRY_LOCK_POLYGONS = 0x01,
    KIT_GEOMETRY_LOCK_VERTICES = 0x02,
    KIT_GEOMETRY_LOCK_NORMALS = 0x04,
    KIT_GEOMETRY_LOCK_PRELIGHT = 0x08,
    KIT_GEOMETRY_LOCK_TEXCOORDS = 0x10,
    KIT_GEOMETRY_LOCK_ALL = 0xFF,
};
bool KitGeometryLock(KitGeometry* a_pGeometry, uint32_t a_ui32What);
bool KitGeometryUnlock(KitGeometry* a_pGeometry);
// Drops the device copy of the geometry (done by KitGeometryDestroy and the unlock).
void KitGeometryReleaseInstance(KitGeometry* a_pGeometry);
// Drops the device copy of a skinned atomic (done by KitAtomicDestroy).
void KitAtomicReleaseSkinInstance(KitAtomic* a_pAtomic);

enum EKitLightType : uint16_t { KIT_LIGHT_DIRECTIONAL = 1, KIT_LIGHT_AMBIENT = 2 };

struct KitLight {
    float m_fRadius = 0.0f;
    float m_afColour[3] = {1, 1, 1};
    float m_fMinusCosCone = 0.0f;
    uint8_t m_ui8Flags = 0x03;
    uint16_t m_ui16Type = 0;
    bool m_bGrey = true;
    KitFrame* m_pFrame = nullptr;
    KitLight* m_pNext = nullptr;
    KitPluginData m_Plugins;
};
KitLight* KitLightCreate(uint16_t a_ui16Type);
void KitLightSetColour(KitLight* a_pLight, float a_fRed, float a_fGreen, float a_fBlue);
void KitLightDestroy(KitLight* a_pLight);

struct KitRaster;
struct KitWorld;

struct KitCamera {
    float m_afViewWindow[2] = {1, 1};
    float m_afViewOffset[2] = {0, 0};
    float m_fNearClip = 0.05f;
    float m_fFarClip = 10.0f;
    float m_fFogDistance = 5.0f;
    int32_t m_i32Projection = 1;
    KitFrame* m_pFrame = nullptr;  // set through KitCameraSetFrame
    KitCamera* m_pNext = nullptr;  // the clump's list
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitWorld* m_pWorld = nullptr;
    KitObjectLink m_FrameLink;
    KitMatrix m_ViewMatrix;
    bool m_bViewDirty = true;
    KitPluginData m_Plugins;

    KitCamera() = default;
    KitCamera(const KitCamera&) = delete;
    KitCamera& operator=(const KitCamera&) = delete;
};
// The rest of the camera's calls are in KitCamera.h.
KitCamera* KitCameraCreate();
void KitCameraDestroy(KitCamera* a_pCamera);
void KitCameraFrameSync(void* a_pCamera);

struct KitClump {
    KitFrame* m_pFrame = nullptr;  // the hierarchy root; the clump owns the hierarchy
    KitAtomic* m_pAtomics = nullptr;
    KitLight* m_pLights = nullptr;
    KitCamera* m_pCameras = nullptr;
    // The geometry list it was read with, one reference each (geometries no atomic uses
    // stay readable); a short list is kept in the clump itself.
    static constexpr int32_t kInlineGeometries = 16;
    KitGeometry** m_ppGeometries = nullptr;
    int32_t m_i32Geometries = 0;
    KitGeometry* m_apInlineGeometries[kInlineGeometries] = {};
    KitPluginData m_Plugins;
};
KitClump* KitClumpCreate();
// Room for a_i32Count geometries in a clump that has none; false without memory.
bool KitClumpReserveGeometries(KitClump* a_pClump, int32_t a_i32Count);
uint32_t KitClumpAtomicCount(const KitClump* a_pClump);
// Destroys the atomics, lights and cameras and the frame hierarchy.
void KitClumpDestroy(KitClump* a_pClump);
