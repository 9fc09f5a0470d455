#pragma once
// A skinned model for the skinning tests and kitview: a square bar standing on z, three
// bones of length 1 along it (each joint blended half and half between its two bones), as
// a kit clump whose root frame carries the bone hierarchy; and animations that bend it.
#include <cstdint>

#include "writers/formats/SceneChunks.h"

namespace testdata {

constexpr uint32_t kSkinnedBarBones = 3;
constexpr uint32_t kSkinnedBarVertices = 60;
constexpr const char* kSkinnedBarFile = "models/bar.dff";
constexpr const char* kSkinnedBarAnimationFile = "models/bar-bend.anm";
constexpr const char* kSkinnedBarWrongAnimationFile = "models/bar-two-bones.anm";

// The vertices: four sides of seven rings of two, up from z = 0, then the top's four at z = 3.
constexpr uint32_t kSkinnedBarTopVertex = 56;

// a_aui8Colour: the material's colour.
Bytes SkinnedBarClump(const uint8_t a_aui8Colour[4]);
// Every joint below the top bends about x from 0 at time 0 to a_fDegrees at a_fDuration
// (a_ui32Bones nodes: the first stays where it is, the others one unit up their parent).
Bytes SkinnedBarBendAnimation(uint32_t a_ui32Bones, float a_fDegrees, float a_fDuration);

// The same bar, standing in the same place in the world, as an exporter of a model made on
// y writes it: its root frame turned a quarter about x (the root's y up the world's z), the
// geometry, bones and bind matrices in the root's space, the atomic on the root. The layout
// says where the bone hierarchy sits; its animation bends the bar as the plain one's does.
enum class TurnedBarLayout {
    RootIsFirstBone,  // the turned root is the first bone and carries the hierarchy
    RootAboveBones,   // the turned root carries the hierarchy, the bones hang under it
    RaisedFirstBone,  // the first bone, half a unit up the root, carries the hierarchy
};
constexpr const char* kTurnedBarFile = "models/bar-turned.dff";
constexpr const char* kTurnedBarAnimationFile = "models/bar-turned-bend.anm";
// How far the layout stands the bar above the plain one (its first bone's height).
float TurnedBarRise(TurnedBarLayout a_eLayout);
Bytes TurnedBarClump(const uint8_t a_aui8Colour[4], TurnedBarLayout a_eLayout);
Bytes TurnedBarBendAnimation(TurnedBarLayout a_eLayout, float a_fDegrees, float a_fDuration);

// A column of a_ui32Bones bones of a_fBoneLength stacked on z (bone b stands at
// (0, 0, b * length) in the bind pose), square, a_fHalfWidth from its axis: four sides of
// two vertices on every half bone, each joint blended half and half between its two bones,
// and a top cap on the last bone. Without a_bSkinned it is the same mesh with no skin.
uint32_t ColumnVertexCount(uint32_t a_ui32Bones);
SceneGeometry ColumnGeometry(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth,
                             const uint8_t a_aui8Colour[4], bool a_bSkinned);
// The column as a standalone atomic chunk, drawn by the skin's pipeline when skinned.
Bytes ColumnAtomic(uint32_t a_ui32Bones, float a_fBoneLength, float a_fHalfWidth, const uint8_t a_aui8Colour[4],
                   bool a_bSkinned);
// a_ui32Keys keys per bone over a_fDuration (the last the same as the first, so it loops
// smoothly): every bone one length above its parent, swaying about x and about z by up to
// a_fDegrees, each bone a little later in the sway than the one below it.
Bytes ColumnSwayAnimation(uint32_t a_ui32Bones, float a_fBoneLength, uint32_t a_ui32Keys, float a_fDuration,
                          float a_fDegrees);

}  // namespace testdata
