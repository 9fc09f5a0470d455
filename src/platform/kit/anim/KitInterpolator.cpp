/*
 * Plays one key-frame animation over a fixed set of nodes and keeps the interpolated pose of each.
 * Setting an animation validates its key links once, and the later code relies on that when it
 * indexes keys. Time then moves in two ways: Seek rewinds to the first keys and replays up to a
 * time, while a forward step inside the animation calls Advance alone. Both end with the two keys
 * around the current time blended into each node's frame. The callbacks belong to forward steps,
 * and the jumps and backward steps run none.
 */
#include "platform/kit/anim/KitInterpolator.h"

#include <cmath>
#include <new>

#include "platform/kit/anim/KitAnimation.h"

namespace {

// Past this many loops in one step the skipped passes run no callbacks: a huge step must
// not hang the caller.
constexpr int32_t kMaxLoopCallBacks = 64;

// Any scheme other than the standard one is read from the compressed array, so the scheme must
// have passed AnimationFits first. The index is not checked here either.
float KeyTime(const KitAnimation* a_pAnim, int32_t a_i32Key) {
    return a_pAnim->m_ui32Scheme == KIT_ANIM_STANDARD ? a_pAnim->m_pStandard[a_i32Key].m_fTime
                                                      : a_pAnim->m_pCompressed[a_i32Key].m_fTime;
}

int32_t KeyPrevious(const KitAnimation* a_pAnim, int32_t a_i32Key) {
    return a_pAnim->m_ui32Scheme == KIT_ANIM_STANDARD ? a_pAnim->m_pStandard[a_i32Key].m_i32Previous
                                                      : a_pAnim->m_pCompressed[a_i32Key].m_i32Previous;
}

// Gives both schemes the same shape, four rotation and three translation floats, so that blending
// need not know how a key is stored. Compressed rotations are decoded one component at a time, and
// compressed translations need the animation itself as well as the key.
void KeyValue(const KitAnimation* a_pAnim, int32_t a_i32Key, float a_afRotation[4], float a_afTranslation[3]) {
    if (a_pAnim->m_ui32Scheme == KIT_ANIM_STANDARD) {
        const KitKeyFrameStandard& key = a_pAnim->m_pStandard[a_i32Key];
        for (int i = 0; i < 4; ++i) a_afRotation[i] = key.m_afRotation[i];
        for (int i = 0; i < 3; ++i) a_afTranslation[i] = key.m_afTranslation[i];
        return;
    }
    const KitKeyFrameCompressed& key = a_pAnim->m_pCompressed[a_i32Key];
    for (int i = 0; i < 4; ++i) a_afRotation[i] = KitPackedRealDecode(key.m_aui16Rotation[i]);
    for (uint32_t i = 0; i < 3; ++i) a_afTranslation[i] = KitAnimCompressedTranslation(a_pAnim, uint32_t(a_i32Key), i);
}

// Every node needs a start key and a second key linked to it; every later key follows an
// earlier one, and no key comes before the key it follows.
bool AnimationFits(const KitAnimation* a_pAnim, int32_t a_i32Nodes) {
    // Must come first, because the key readers take every scheme but the standard one as
    // compressed.
    if (!KitAnimKnownScheme(a_pAnim->m_ui32Scheme)) return false;
    if ((a_pAnim->m_ui32Scheme == KIT_ANIM_STANDARD ? (void*)a_pAnim->m_pStandard : (void*)a_pAnim->m_pCompressed) ==
        nullptr)
        return false;
    int64_t i64Keys = a_pAnim->m_ui32KeyFrameCount;
    // The doubling is done in 64 bits so that a large node count cannot overflow. Three nodes need
    // at least 6 keys. The upper bound keeps every key index within the int32_t fields of the
    // frames.
    if (i64Keys < 2 * int64_t(a_i32Nodes) || i64Keys > INT32_MAX) return false;
    int32_t i32Keys = int32_t(i64Keys);
    // The start keys are skipped because their previous link is never followed.
    for (int32_t k = a_i32Nodes; k < i32Keys; ++k) {
        int32_t i32Previous = KeyPrevious(a_pAnim, k);
        // With 3 nodes, key 4 must follow key 1, while key 7 may follow any of keys 0 to 6. This
        // range check also makes the time lookup below stay inside the array.
        if (k < 2 * a_i32Nodes ? i32Previous != k - a_i32Nodes : (i32Previous < 0 || i32Previous >= k)) return false;
        // Written as a negated comparison so that a NaN time is refused too. Equal times are
        // allowed, and Advance handles them without dividing.
        if (!(KeyTime(a_pAnim, k) >= KeyTime(a_pAnim, i32Previous))) return false;
    }
    return true;
}

// Puts every node back between its first two keys: with 3 nodes, node 1 gets keys 1 and 4, and the
// next key to take in is 6. The poses are left as they were, so Advance has to follow before a
// frame is read.
void Rewind(KitAnimInterpolator* a_pInterp) {
    int32_t n = a_pInterp->m_i32NodeCount;
    for (int32_t i = 0; i < n; ++i) {
        a_pInterp->m_pFrames[i].m_i32KeyFrame1 = i;
        a_pInterp->m_pFrames[i].m_i32KeyFrame2 = n + i;
    }
    a_pInterp->m_i32NextFrame = 2 * n;
    a_pInterp->m_fCurrentTime = 0.0f;
}

// Takes in the keys whose predecessors the current time has passed, then interpolates.
void Advance(KitAnimInterpolator* a_pInterp) {
    const KitAnimation* pAnim = a_pInterp->m_pCurrentAnim;
    int32_t i32Keys = int32_t(pAnim->m_ui32KeyFrameCount);
    int32_t n = a_pInterp->m_i32NodeCount;
    float fTime = a_pInterp->m_fCurrentTime;
    // This loop only moves forward. A time earlier than the last one needs Rewind first, or nodes
    // would stay on keys that lie ahead of it.
    while (a_pInterp->m_i32NextFrame < i32Keys) {
        int32_t i32Next = a_pInterp->m_i32NextFrame;
        int32_t i32Previous = KeyPrevious(pAnim, i32Next);
        // Stops at the first key that is not needed yet, leaving all later ones for another call,
        // which is why the keys must be stored in the order they are needed. At exactly the
        // predecessor's time the old pair stays, and its fraction is 1.
        if (!(KeyTime(pAnim, i32Previous) < fTime)) break;
        for (int32_t i = 0; i < n; ++i) {
            KitAnimInterpFrame& frame = a_pInterp->m_pFrames[i];
            // A key does not say which node it belongs to. The node is the one whose later key is
            // the predecessor, so its pair slides along by one key.
            if (frame.m_i32KeyFrame2 != i32Previous) continue;
            frame.m_i32KeyFrame1 = i32Previous;
            frame.m_i32KeyFrame2 = i32Next;
            break;
        }
        ++a_pInterp->m_i32NextFrame;
    }
    for (int32_t i = 0; i < n; ++i) {
        KitAnimInterpFrame& frame = a_pInterp->m_pFrames[i];
        float fT1 = KeyTime(pAnim, frame.m_i32KeyFrame1);
        float fT2 = KeyTime(pAnim, frame.m_i32KeyFrame2);
        // Between keys at 1 and 3, time 1.5 gives (1.5 - 1) / 2 = 0.25. Two keys with the same
        // time would divide by zero, so the later one is taken whole.
        float fU = fT2 > fT1 ? (fTime - fT1) / (fT2 - fT1) : 1.0f;
        // Past a node's last key the fraction would exceed 1, so the node holds that key's pose
        // instead of running beyond it.
        fU = fU < 0.0f ? 0.0f : (fU > 1.0f ? 1.0f : fU);
        // The keys are unpacked into temporaries, and only rotation and translation are copied
        // back, so the key indices in the node's frame survive.
        KitAnimInterpFrame a, b;
        KeyValue(pAnim, frame.m_i32KeyFrame1, a.m_afRotation, a.m_afTranslation);
        KeyValue(pAnim, frame.m_i32KeyFrame2, b.m_afRotation, b.m_afTranslation);
        KitAnimInterpFrameBlend(&a, &a, &b, fU);
        for (int c = 0; c < 4; ++c) frame.m_afRotation[c] = a.m_afRotation[c];
        for (int c = 0; c < 3; ++c) frame.m_afTranslation[c] = a.m_afTranslation[c];
    }
}

// The time wrapped into [0, duration]; 0 for an animation without length.
float Wrap(float a_fTime, float a_fDuration) {
    // The negated test also turns a NaN duration into 0.
    if (!(a_fDuration > 0.0f) || !std::isfinite(a_fTime)) return 0.0f;
    // With a duration of 3, time 7 becomes 7 - 2 * 3 = 1. A time equal to the duration is kept as
    // the end pose, but 6 becomes 0.
    if (a_fTime > a_fDuration) a_fTime -= std::floor(a_fTime / a_fDuration) * a_fDuration;
    // With a duration of 3, time -1 becomes 2.
    if (a_fTime < 0.0f) a_fTime += std::ceil(-a_fTime / a_fDuration) * a_fDuration;
    // Rounding in the two steps above can land slightly outside the range, so the result is
    // clamped.
    return a_fTime < 0.0f ? 0.0f : (a_fTime > a_fDuration ? a_fDuration : a_fTime);
}

// The time is stored after Rewind because Rewind resets it to 0. An animation must be set, since
// Advance reads it unchecked.
void Seek(KitAnimInterpolator* a_pInterp, float a_fTime) {
    Rewind(a_pInterp);
    a_pInterp->m_fCurrentTime = a_fTime;
    Advance(a_pInterp);
}

// The animation callback runs when (a_fFrom, a_fTo] holds its time.
void PassAnimCallBack(KitAnimInterpolator* a_pInterp, float a_fFrom, float a_fTo) {
    if (!a_pInterp->m_pfnAnimCallBack) return;
    float fAt = a_pInterp->m_fAnimCallBackTime;
    // The open start keeps adjoining steps from running the callback twice: for a callback time of
    // 1, the step (0, 1] runs it and (1, 2] does not.
    if (!(fAt > a_fFrom && fAt <= a_fTo)) return;
    // The pointer is cleared after the call returns, so a callback that installs another one from
    // inside must answer non-null to keep it. It must not destroy the interpolator, which is used
    // again afterwards.
    if (!a_pInterp->m_pfnAnimCallBack(a_pInterp, a_pInterp->m_pAnimCallBackData)) a_pInterp->m_pfnAnimCallBack = nullptr;
}

void PassLoop(KitAnimInterpolator* a_pInterp) {
    if (!a_pInterp->m_pfnLoopCallBack) return;
    if (!a_pInterp->m_pfnLoopCallBack(a_pInterp, a_pInterp->m_pLoopCallBackData)) a_pInterp->m_pfnLoopCallBack = nullptr;
}

// Shared by both create functions. The key-frame size is only checked and recorded, as the frames
// allocated are always KitAnimInterpFrame. A failed allocation gives null and leaves nothing
// behind.
KitAnimInterpolator* Make(int32_t a_i32Nodes, uint32_t a_ui32KeyFrameSize) {
    if (a_i32Nodes <= 0 || a_ui32KeyFrameSize == 0 || a_ui32KeyFrameSize > sizeof(KitAnimInterpFrame)) return nullptr;
    KitAnimInterpolator* pInterp = new (std::nothrow) KitAnimInterpolator;
    if (!pInterp) return nullptr;
    pInterp->m_pFrames = new (std::nothrow) KitAnimInterpFrame[size_t(a_i32Nodes)];
    if (!pInterp->m_pFrames) {
        delete pInterp;
        return nullptr;
    }
    pInterp->m_i32NodeCount = a_i32Nodes;
    pInterp->m_ui32KeyFrameSize = a_ui32KeyFrameSize;
    return pInterp;
}

}  // namespace

KitAnimInterpolator* KitAnimInterpolatorCreate(int32_t a_i32Nodes, uint32_t a_ui32KeyFrameSize) {
    return Make(a_i32Nodes, a_ui32KeyFrameSize);
}

KitAnimInterpolator* KitAnimInterpolatorCreateSubInterpolator(KitAnimInterpolator* a_pParent, int32_t a_i32First,
                                                              int32_t a_i32Count, uint32_t a_ui32KeyFrameSize) {
    // Subtracting the count avoids an overflow in first + count. In a parent of 10 nodes, 3 nodes
    // may start at 7 but not at 8.
    if (!a_pParent || a_i32First < 0 || a_i32Count <= 0 || a_i32First > a_pParent->m_i32NodeCount - a_i32Count)
        return nullptr;
    KitAnimInterpolator* pSub = Make(a_i32Count, a_ui32KeyFrameSize);
    if (!pSub) return nullptr;
    // The parent is only pointed to, and no pose is copied from it here.
    pSub->m_pParent = a_pParent;
    pSub->m_i32Offset = a_i32First;
    pSub->m_ui32KeyFrameType = a_pParent->m_ui32KeyFrameType;
    return pSub;
}

// Neither the animation nor the parent is touched, and a parent does not know its
// sub-interpolators, so each one needs its own call.
void KitAnimInterpolatorDestroy(KitAnimInterpolator* a_pInterpolator) {
    if (!a_pInterpolator) return;
    delete[] a_pInterpolator->m_pFrames;
    delete a_pInterpolator;
}

bool KitAnimInterpolatorSetKeyFrameCallBacks(KitAnimInterpolator* a_pInterpolator, uint32_t a_ui32Scheme) {
    if (!a_pInterpolator || !KitAnimKnownScheme(a_ui32Scheme)) return false;
    // The key readers go by the animation's own scheme, and setting an animation overwrites this
    // value.
    a_pInterpolator->m_ui32KeyFrameType = a_ui32Scheme;
    return true;
}

bool KitAnimInterpolatorSetCurrentAnim(KitAnimInterpolator* a_pInterpolator, const KitAnimation* a_pAnimation) {
    if (!a_pInterpolator) return false;
    if (!a_pAnimation) {
        // The frames keep their last pose. Until another animation is set, the functions that move
        // the time return false.
        a_pInterpolator->m_pCurrentAnim = nullptr;
        a_pInterpolator->m_fCurrentTime = 0.0f;
        return true;
    }
    // Checked before any field changes, so a refused animation leaves the current one playing.
    if (!AnimationFits(a_pAnimation, a_pInterpolator->m_i32NodeCount)) return false;
    a_pInterpolator->m_pCurrentAnim = a_pAnimation;
    a_pInterpolator->m_ui32KeyFrameType = a_pAnimation->m_ui32Scheme;
    Seek(a_pInterpolator, 0.0f);
    return true;
}

bool KitAnimInterpolatorSetCurrentTime(KitAnimInterpolator* a_pInterpolator, float a_fTime) {
    if (!a_pInterpolator || !a_pInterpolator->m_pCurrentAnim) return false;
    Seek(a_pInterpolator, Wrap(a_fTime, a_pInterpolator->m_pCurrentAnim->m_fDuration));
    return true;
}

bool KitAnimInterpolatorAddAnimTime(KitAnimInterpolator* a_pInterpolator, float a_fDelta) {
    // An infinite or NaN step is refused because it would leave no usable time or loop count.
    if (!a_pInterpolator || !a_pInterpolator->m_pCurrentAnim || !std::isfinite(a_fDelta)) return false;
    if (a_fDelta < 0.0f) return KitAnimInterpolatorSubAnimTime(a_pInterpolator, -a_fDelta);
    float fDuration = a_pInterpolator->m_pCurrentAnim->m_fDuration;
    float fFrom = a_pInterpolator->m_fCurrentTime;
    float fTo = fFrom + a_fDelta;
    // An animation without length stays at time 0, and no callback runs.
    if (!(fDuration > 0.0f)) {
        Seek(a_pInterpolator, 0.0f);
        return true;
    }
    // Landing exactly on the duration is not a loop yet; the next forward step makes it. Time has
    // only grown, so Advance works without a rewind, and the callback runs after it to see the new
    // pose.
    if (fTo <= fDuration) {
        a_pInterpolator->m_fCurrentTime = fTo;
        Advance(a_pInterpolator);
        PassAnimCallBack(a_pInterpolator, fFrom, fTo);
        return true;
    }
    // Every pass through the end loops back to the start; the time lands in (0, duration].
    float fLoops = std::ceil(fTo / fDuration) - 1.0f;
    // With a duration of 2, going from 1.5 by 3 gives 4.5: ceil(2.25) - 1 = 2 loops, ending at
    // 0.5. Reaching exactly 4 gives 1 loop and ends at 2, not 0.
    float fEnd = fTo - fLoops * fDuration;
    // Compared as a float before the conversion, since converting a float too large for int32_t is
    // undefined.
    int32_t i32Loops = fLoops > float(kMaxLoopCallBacks) ? kMaxLoopCallBacks : int32_t(fLoops);
    // Callbacks run in playing order: the rest of this pass, then for each loop the loop callback,
    // with a whole pass between two loops. Meanwhile the interpolator still holds the time and
    // pose from before the step.
    PassAnimCallBack(a_pInterpolator, fFrom, fDuration);
    for (int32_t i = 0; i < i32Loops; ++i) {
        PassLoop(a_pInterpolator);
        if (i + 1 < i32Loops) PassAnimCallBack(a_pInterpolator, 0.0f, fDuration);
    }
    if (!a_pInterpolator->m_pCurrentAnim) return true;  // a callback cleared the animation
    // The duration is read again because a callback may have switched animations. This seek also
    // replaces any time a callback has set.
    Seek(a_pInterpolator, Wrap(fEnd, a_pInterpolator->m_pCurrentAnim->m_fDuration));
    PassAnimCallBack(a_pInterpolator, 0.0f, fEnd);
    return true;
}

bool KitAnimInterpolatorSubAnimTime(KitAnimInterpolator* a_pInterpolator, float a_fDelta) {
    if (!a_pInterpolator || !a_pInterpolator->m_pCurrentAnim || !std::isfinite(a_fDelta)) return false;
    if (a_fDelta < 0.0f) return KitAnimInterpolatorAddAnimTime(a_pInterpolator, -a_fDelta);
    float fTarget = a_pInterpolator->m_fCurrentTime - a_fDelta;
    // At time 0.5 with a duration of 2, going back by 1 gives -0.5, which wraps to 1.5. Going back
    // always replays from the first keys, so it costs more than a short forward step.
    Seek(a_pInterpolator, Wrap(fTarget, a_pInterpolator->m_pCurrentAnim->m_fDuration));
    return true;
}

bool KitAnimInterpolatorBlend(KitAnimInterpolator* a_pOut, const KitAnimInterpolator* a_pIn1,
                              const KitAnimInterpolator* a_pIn2, float a_fAlpha) {
    if (!a_pOut || !a_pIn1 || !a_pIn2 || a_pIn1->m_i32NodeCount != a_pOut->m_i32NodeCount ||
        a_pIn2->m_i32NodeCount != a_pOut->m_i32NodeCount)
        return false;
    // Only poses are written; the output's time, animation and key indices stay. The output may be
    // one of the inputs.
    for (int32_t i = 0; i < a_pOut->m_i32NodeCount; ++i)
        KitAnimInterpFrameBlend(&a_pOut->m_pFrames[i], &a_pIn1->m_pFrames[i], &a_pIn2->m_pFrames[i], a_fAlpha);
    return true;
}

void KitAnimInterpolatorSetAnimCallBack(KitAnimInterpolator* a_pInterpolator, KitAnimCallBack a_pfnCallBack,
                                        float a_fTime, void* a_pData) {
    // The interpolator must not be null. Setting a callback never runs it, even when its time has
    // already passed.
    a_pInterpolator->m_pfnAnimCallBack = a_pfnCallBack;
    a_pInterpolator->m_fAnimCallBackTime = a_fTime;
    a_pInterpolator->m_pAnimCallBackData = a_pData;
}

void KitAnimInterpolatorSetAnimLoopCallBack(KitAnimInterpolator* a_pInterpolator, KitAnimCallBack a_pfnCallBack,
                                            void* a_pData) {
    a_pInterpolator->m_pfnLoopCallBack = a_pfnCallBack;
    a_pInterpolator->m_pLoopCallBackData = a_pData;
}

KitAnimInterpFrame* KitAnimInterpolatorGetFrame(const KitAnimInterpolator* a_pInterpolator, int32_t a_i32Node) {
    if (!a_pInterpolator || a_i32Node < 0 || a_i32Node >= a_pInterpolator->m_i32NodeCount) return nullptr;
    // Points into the live array: the next time change rewrites the pose, and destroying the
    // interpolator ends the pointer's life.
    return &a_pInterpolator->m_pFrames[a_i32Node];
}

void KitAnimInterpFrameBlend(KitAnimInterpFrame* a_pOut, const KitAnimInterpFrame* a_pA, const KitAnimInterpFrame* a_pB,
                             float a_fT) {
    const float* a = a_pA->m_afRotation;
    const float* b = a_pB->m_afRotation;
    float fCos = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float fSign = 1.0f;
    // A quaternion and its negative are the same rotation. When the cosine is negative, turning b
    // around gives the shorter arc, and the sign is carried into b's weight.
    if (fCos < 0.0f) {
        fCos = -fCos;
        fSign = -1.0f;
    }
    float fWa = 1.0f - a_fT, fWb = a_fT;
    // For nearly equal rotations the sine nears 0 and the division would break down, so the linear
    // weights stay. At a cosine of 0.5 (60 degrees) and t = 0.5, both weights are sin 30 / sin 60,
    // about 0.577.
    if (fCos < 0.999f) {
        float fAngle = std::acos(fCos);
        float fSin = std::sin(fAngle);
        fWa = std::sin((1.0f - a_fT) * fAngle) / fSin;
        fWb = std::sin(a_fT * fAngle) / fSin;
    }
    fWb *= fSign;
    // Results are gathered here first so that an output that is also an input is not overwritten
    // while it is still being read.
    float afRotation[4], afTranslation[3];
    for (int i = 0; i < 4; ++i) afRotation[i] = fWa * a[i] + fWb * b[i];
    for (int i = 0; i < 3; ++i)
        afTranslation[i] = a_pA->m_afTranslation[i] + (a_pB->m_afTranslation[i] - a_pA->m_afTranslation[i]) * a_fT;
    for (int i = 0; i < 4; ++i) a_pOut->m_afRotation[i] = afRotation[i];
    for (int i = 0; i < 3; ++i) a_pOut->m_afTranslation[i] = afTranslation[i];
}
