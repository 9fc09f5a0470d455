#pragma once
// Plays a key-frame animation over the nodes of a hierarchy. Key frames are laid out so
// that the first node-count keys are every node's start key, the next node-count keys
// every node's second key, and the rest in the order they are needed, each naming the key
// it follows. The interpolator keeps, per node, the two keys the current time lies between
// and the pose interpolated from them; everything it needs is allocated when it is created.
#include <cstdint>

struct KitAnimation;
struct KitAnimInterpolator;

// One node's pose: the keys it lies between (indices into the animation's key frames) and
// the rotation (quaternion x, y, z, w) and translation interpolated from them.
struct KitAnimInterpFrame {
    int32_t m_i32KeyFrame1 = -1;
    int32_t m_i32KeyFrame2 = -1;
    float m_afRotation[4] = {0, 0, 0, 1};
    float m_afTranslation[3] = {};
};
static_assert(sizeof(KitAnimInterpFrame) == 36, "interpolated frames are 36 bytes in every scheme");

// Answering null removes the callback.
using KitAnimCallBack = KitAnimInterpolator* (*)(KitAnimInterpolator* a_pInterpolator, void* a_pData);

struct KitAnimInterpolator {
    const KitAnimation* m_pCurrentAnim = nullptr;  // not owned
    float m_fCurrentTime = 0.0f;
    int32_t m_i32NextFrame = 0;  // the next key to take in when a node passes its later key
    uint32_t m_ui32KeyFrameType = 1;
    int32_t m_i32NodeCount = 0;
    uint32_t m_ui32KeyFrameSize = 0;
    KitAnimInterpolator* m_pParent = nullptr;  // set for a sub-interpolator
    int32_t m_i32Offset = 0;                   // its first node in the parent
    KitAnimCallBack m_pfnAnimCallBack = nullptr;
    void* m_pAnimCallBackData = nullptr;
    float m_fAnimCallBackTime = 0.0f;
    KitAnimCallBack m_pfnLoopCallBack = nullptr;
    void* m_pLoopCallBackData = nullptr;
    KitAnimInterpFrame* m_pFrames = nullptr;  // one per node, owned
};

// Null for no nodes or a key-frame size of 0 or past an interpolated frame's size.
KitAnimInterpolator* KitAnimInterpolatorCreate(int32_t a_i32Nodes, uint32_t a_ui32KeyFrameSize);
// An interpolator over nodes [first, first + count) of a parent; its frames are its own,
// frame k standing for the parent's node first + k. Null when the range leaves the parent.
KitAnimInterpolator* KitAnimInterpolatorCreateSubInterpolator(KitAnimInterpolator* a_pParent, int32_t a_i32First,
                                                              int32_t a_i32Count, uint32_t a_ui32KeyFrameSize);
void KitAnimInterpolatorDestroy(KitAnimInterpolator* a_pInterpolator);

// Chooses the key-frame routines of a scheme; false for a scheme the kit does not know.
bool KitAnimInterpolatorSetKeyFrameCallBacks(KitAnimInterpolator* a_pInterpolator, uint32_t a_ui32Scheme);
// Starts an animation at time 0 (switching to its scheme); null clears the current one.
// Refused (false, nothing changed) when the animation does not give every node at least two
// keys or its key links are broken.
bool KitAnimInterpolatorSetCurrentAnim(KitAnimInterpolator* a_pInterpolator, const KitAnimation* a_pAnimation);
// Jumps to a time (wrapped into the animation) with no callbacks.
bool KitAnimInterpolatorSetCurrentTime(KitAnimInterpolator* a_pInterpolator, float a_fTime);
// Moves the time forward, looping past the end (the loop callback runs at every loop) and
// running the animation callback when its time is passed.
bool KitAnimInterpolatorAddAnimTime(KitAnimInterpolator* a_pInterpolator, float a_fDelta);
// Moves the time back, wrapping below 0 into the end of the animation; no callbacks.
bool KitAnimInterpolatorSubAnimTime(KitAnimInterpolator* a_pInterpolator, float a_fDelta);
// Every node of a_pOut = the blend of the same node of a_pIn1 and a_pIn2 by a_fAlpha (0 gives
// a_pIn1). False unless all three have the same node count.
bool KitAnimInterpolatorBlend(KitAnimInterpolator* a_pOut, const KitAnimInterpolator* a_pIn1,
                              const KitAnimInterpolator* a_pIn2, float a_fAlpha);
// A callback when the time passes a_fTime (null clears it).
void KitAnimInterpolatorSetAnimCallBack(KitAnimInterpolator* a_pInterpolator, KitAnimCallBack a_pfnCallBack,
                                        float a_fTime, void* a_pData);
// A callback whenever the animation loops from its end to its start (null clears it).
void KitAnimInterpolatorSetAnimLoopCallBack(KitAnimInterpolator* a_pInterpolator, KitAnimCallBack a_pfnCallBack,
                                            void* a_pData);
// The node's frame, or null out of range.
KitAnimInterpFrame* KitAnimInterpolatorGetFrame(const KitAnimInterpolator* a_pInterpolator, int32_t a_i32Node);

// Rotation by spherical interpolation along the shorter arc (linear when the cosine is at
// least 0.999), translation linear. a_pOut may be an input.
void KitAnimInterpFrameBlend(KitAnimInterpFrame* a_pOut, const KitAnimInterpFrame* a_pA, const KitAnimInterpFrame* a_pB,
                             float a_fT);
