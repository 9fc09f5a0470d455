#pragma once
// The sample's skinned figures, made of boxes, each box skinned whole to one bone: a
// character of eleven bones (pelvis, spine, head, two arms and two legs of two bones each)
// with a walk and a wave, and a hanging chain of links with a swing. Y is up; the
// character stands on y = 0 and faces +z; the chain hangs down from its anchor at y = 0.
#include <array>
#include <cstdint>

#include "writers/formats/SceneChunks.h"

namespace testdata {

constexpr uint32_t kSampleCharacterBones = 11;
constexpr float kSampleWalkSeconds = 1.0f;
constexpr float kSampleWaveSeconds = 2.0f;
// How far one loop of the walk carries the character.
constexpr float kSampleStride = 1.3f;
// The character's right forearm: the wave raises it; the lantern hangs from its end.
constexpr uint32_t kSampleRightForearm = 6;

// The character's skeleton: a frame list whose first frame carries the bone hierarchy.
Bytes SampleCharacterSkeleton();
// A standalone atomic of the character's skinned geometry, in three colours (skin, shirt,
// trousers).
Bytes SampleCharacterAtomic();
// The same in a shirt of another colour.
Bytes SampleCharacterAtomic(std::array<uint8_t, 4> a_Shirt);
// The character standing at rest, unskinned, in a white shirt that a crowd tints (its last
// material).
SceneGeometry SampleSpectatorGeometry();
// A walk on the spot (legs and arms swinging, the pelvis bobbing), looping each second.
Bytes SampleWalkAnimation();
// Standing, the right arm raised and waving, over two seconds.
Bytes SampleWaveAnimation();
// Standing at ease, breathing and looking about, looping every kSampleStandSeconds.
constexpr float kSampleStandSeconds = 4.0f;
Bytes SampleStandAnimation();

// A blow of the right arm: wound back, then swung through in front, once.
constexpr float kSampleHeroStrikeSeconds = 0.5f;
Bytes SampleStrikeAnimation();

constexpr uint32_t kSampleChainLinks = 8;
constexpr float kSampleSwingSeconds = 3.0f;
Bytes SampleChainSkeleton();
Bytes SampleChainAtomic();
// Every link swings about z, each a little later than the one above it.
Bytes SampleChainSwingAnimation();

// A crate of one bone, a cube of side 1 standing on y = 0: at rest, bobbing while someone
// is near (looping every kSampleCrateBobSeconds), and giving under someone landing on it.
constexpr float kSampleCrateBobSeconds = 1.0f;
constexpr float kSampleCrateGiveSeconds = 0.5f;
Bytes SampleCrateSkeleton();
Bytes SampleCrateAtomic(std::array<uint8_t, 4> a_Colour);
Bytes SampleCrateRestAnimation();
Bytes SampleCrateBobAnimation();
Bytes SampleCrateGiveAnimation();

// The rig a hero moves a block with: bone 0 where the holder stands, bone 1 (its child)
// where the block hangs; no skin. Each move takes kSampleRigMoveSeconds and carries the
// block one cell of kSampleRigCell: a push or a pull takes the holder along, a side move
// and a lift only the block (the lift over an arc), a strain rocks the block in place.
constexpr float kSampleRigMoveSeconds = 1.0f;
constexpr float kSampleRigCell = 1.0f;
// The lifts carry the block a cell ahead, to the left or to the right, and one block up
// (two for the high ones), over an arc.
enum class SampleRigMove {
    Rest, Push, Pull, SideRight, SideLeft, Strain, Lift, LiftHigh, LiftLeft, LiftLeftHigh, LiftRight, LiftRightHigh
};
Bytes SampleRigSkeleton();
Bytes SampleRigAnimation(SampleRigMove a_Move);

}  // namespace testdata
