// The fog box's frame: visibility per box, the one simulation, the copies, the placement,
// the near fade and the far-to-near sort.
#include <cmath>
#include <cstring>

#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "effects/scene/FogBoxRandom.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CParticleGeometry.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// The cast drops the fraction, so 127.9 gives 127. Both ends are clamped first because converting
// an out-of-range float to a byte is undefined.
uint8_t FogBoxAlphaByte(float a_fAlpha) {
    if (!(a_fAlpha > 0.0f)) return 0;  // NaN too
    return a_fAlpha >= 255.0f ? 255 : static_cast<uint8_t>(a_fAlpha);
}

uint8_t FogBoxChannelByte(float a_fChannel) { return FogBoxAlphaByte(a_fChannel); }

CVector3 FogBoxLoad(const float* a_pf) { return {a_pf[0], a_pf[1], a_pf[2]}; }

void FogBoxStore(float* a_pf, const CVector3& a_V) {
    a_pf[0] = a_V.x;
    a_pf[1] = a_V.y;
    a_pf[2] = a_V.z;
}

// How much of a sprite's alpha is left at u (0 at the start distance, 1 at its end).
float FogBoxNearFactor(float a_fU, uint8_t a_ui8Exponent) {
    // Exponent 0 leaves the alpha alone over the whole fade length, so sprites then vanish
    // abruptly at the start distance. With exponent 2, u = 0.5 keeps a quarter of the alpha.
    if (a_ui8Exponent == 0) return 1.0f;
    if (a_ui8Exponent <= 7) {
        float f = a_fU;
        for (uint8_t i = 1; i < a_ui8Exponent; ++i) f *= a_fU;
        return f;
    }
    return std::pow(a_fU, float(a_ui8Exponent));
}

bool FogBoxSameColour(const CColor& a_A, const CColor& a_B) {
    return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
}

}  // namespace

// Distances for the near fade and the sort are taken from the camera node, while the frustum test
// in Update uses the view it is given. Without a camera node they are measured from the world
// origin.
CVector3 CFogBoxNodeFx::CameraPosition() const {
    if (!g_pCameraNode) return {0.0f, 0.0f, 0.0f};
    return g_pCameraNode->GetWorldMatrix()->m_Pos;
}

void CFogBoxNodeFx::BoxWorldMatrix(const CFogBox& a_Box, CMatrix* a_pOut) const {
    // Box first, then the node: the same placement as the box centre's visibility test.
    if (m_ui32Flags & kNodeSpaceBoxes)
        a_pOut->SetProduct(a_Box.m_pMatrix, GetWorldMatrix());
    else
        a_pOut->Copy(a_Box.m_pMatrix);
}

// Runs in two passes. The first finds the visible boxes and fills one tank block for each, still
// in box space unless streaming; the second places, fades and sorts those blocks. A frozen node
// returns at once, so its children are not updated either.
void CFogBoxNodeFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen()) return;
    const bool bRunning = !a_pFrame || a_pFrame->GetState() == CKTimer::RUNNING;
    // A null timer gives a step of 0, and so does a stopped one unless RunWhilePaused is set. The
    // rest of the frame still runs, so sprites are placed and faded again for a moving camera
    // while paused.
    const float fStep = a_pFrame && (bRunning || (m_ui32Flags & kRunWhilePaused)) ? a_pFrame->GetDelta(0) : 0.0f;
    m_fTimeStep = fStep;
    // The clock advances even when no box is visible, while chasers and colours stand still
    // because Simulate is not called. Motion computed from the clock, as in mode 1 and the swirl
    // of mode 3, therefore jumps ahead when a box comes back into view.
    m_fTime += fStep;

    if (m_pTank && m_pBoxes) {
        const uint32_t P = m_ui32Particles;
        const CVector3 camera = CameraPosition();
        KitCamera* pView = a_pCamera ? a_pCamera : g_pMainCamera;
        KitParticleTankLock(m_pTank, KIT_PRT_COLOUR);
        KitParticleTankLock(m_pTank, KIT_PRT_POSITION);
        if (m_ui32Flags & kSpinning) KitParticleTankLock(m_pTank, KIT_PRT_ROTATION);
        if (m_ui8Mode == 3) m_Fade.Update(fStep);

        const float fNearEnd = m_fNearFadeStart + m_fNearFadeLength;
        bool bNearBox = false;
        m_ui32VisibleBoxes = 0;
        m_ui32Total = 0;
        for (uint32_t b = 0; b < m_ui32ActiveBoxes; ++b) {
            CFogBox& box = m_pBoxes[b];
            CVector3 centre = box.m_pMatrix->m_Pos;
            // With NodeSpaceBoxes the matrix position is relative to the node, so it has to be
            // brought into world space before it is compared with the frustum and the camera.
            if (m_ui32Flags & kNodeSpaceBoxes) GetWorldMatrix()->TransformPoints(&centre, &box.m_pMatrix->m_Pos, 1);
            const float afSphere[4] = {centre.x, centre.y, centre.z, m_fRadius};
            // A culled box takes no block and keeps its old distance, which is not read this
            // frame. Without any view every active box counts as visible.
            if (pView && KitCameraFrustumTestSphere(pView, afSphere) == 0) continue;
            // Measured to the surface of the sphere, so it is negative when the camera is inside.
            // A centre 10 away with radius 4 gives 6, the least distance a sprite within the
            // sphere can have.
            box.m_fDistance = Distance(camera, centre) - m_fRadius;
            if (box.m_fDistance < fNearEnd) bNearBox = true;
            const uint32_t v = m_ui32VisibleBoxes;
            // Block v belongs to the v-th visible box, not to box index v. Each copy reads the
            // block just before it, which works because no block has been placed in the world yet.
            if (v == 0)
                Simulate(&box, fStep);
            else
                CopyBlock(v - 1, v);
            m_ppVisibleBoxes[v] = &box;
            ++m_ui32VisibleBoxes;
            m_ui32Total += P;
        }

        if (m_ui32VisibleBoxes) {
            if (m_ui32Flags & kFrameAnimation) StepFrameAnimation();
            m_pTank->m_ui32Count = m_ui32Total;
            // This must stay a separate pass: placing a block during the first loop would hand
            // world positions to the next CopyBlock, and the two box matrices would be applied on
            // top of each other.
            for (uint32_t v = m_ui32VisibleBoxes; v-- > 0;) {
                const CFogBox& box = *m_ppVisibleBoxes[v];
                // Streaming sprites are already in world space, and a second transform would throw
                // them off. The fade and the sort both measure from the camera, so they come after
                // placement; the sort comes last so that it sees the sprites the fade has moved
                // away.
                if (!IsStreaming()) PlaceBlock(v, box);
                if ((m_ui32Flags & kNearFade) && bNearBox && box.m_fDistance < fNearEnd) FadeNearBlock(v, camera);
                if (m_ui8Mode == 4) SortBlock(v, camera);
            }
            KitParticleTankUnlock(m_pTank);
            if (m_pDrawGeometry->IsKindOf(CParticleGeometry::kClassId))
                static_cast<CParticleGeometry*>(m_pDrawGeometry)->UpdateBounds();
            CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera);
            m_ui16FrameStamp = CurrentFrameNumber();
        } else {
            // With nothing visible the tank is still unlocked, then emptied, and the bounding
            // sphere is shrunk to a point far away so that it does not keep the extent of the last
            // visible frame.
            KitParticleTankUnlock(m_pTank);
            m_pTank->m_ui32Count = 0;
            float* pfSphere = m_pDrawGeometry->GetAtomic()->m_afBoundingSphere;
            pfSphere[0] = pfSphere[1] = pfSphere[2] = kHiddenPosition;
            pfSphere[3] = 0.0f;
        }
    }

    // Children are updated whether or not this node has a tank or a visible box, and with distance
    // culling off whatever the caller asked for.
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}

// ---------------------------------------------------------------- the simulated box

void CFogBoxNodeFx::Simulate(CFogBox* a_pBox, float a_fStep) {
    const uint32_t P = m_ui32Particles;
    const float H = m_vHalfSize.x, I = m_vHalfSize.y, F = m_vHalfSize.z;
    const float fScaledF = a_pBox->m_fScale * F;
    // Turns the box's own matrix in place, so the rotation adds up from frame to frame. It has to
    // happen before PlaceBlock reads the matrix.
    if (m_ui8Mode == 3) a_pBox->m_pMatrix->RotateAroundLocalAt(m_fColumnSpin * a_fStep);
    // The stream's axis, in world space.
    CMatrix world;
    CVector3 axisA{0, 0, 0}, axisB{0, 0, 0};
    // Streaming chasers live in world space, so a moving box leaves its sprites behind instead of
    // dragging them along. The axis ends are transformed to match, and the tests below compare
    // like with like.
    if (IsStreaming()) {
        BoxWorldMatrix(*a_pBox, &world);
        const CVector3 localA{0.0f, 0.0f, -fScaledF}, localB{0.0f, 0.0f, fScaledF};
        world.TransformPoints(&axisA, &localA, 1);
        world.TransformPoints(&axisB, &localB, 1);
    }

    for (uint32_t k = 0; k < P; ++k) {
        CFogSlot& slot = m_pSlots[k];
        const uint32_t ui32Particle = slot.m_ui16Particle;
        // The slot order changes when blocks are sorted, so the particle is found through the id
        // in the slot and not through k. The remainder maps ids of any block onto the one shared
        // set of P particles.
        const uint32_t j = ui32Particle % P;
        CFogParticleColour& colour = m_pColours[j];
        if (m_ui8Mode != 4 && m_ui32KeyCount >= 2) CycleColour(&colour, a_fStep);
        // Copies all four bytes, alpha included. The final alpha is written after the switch and
        // must stay after this copy.
        std::memcpy(slot.m_pColour, &colour.m_Displayed, 4);
        float fAlpha = colour.m_Displayed.a;
        CKPointChaser& chaser = m_pChasers[j];
        CVector3 position = chaser.m_vCurrent;

        switch (m_ui8Mode) {
            case 0:
                chaser.Update(a_fStep);
                if (!IsStreaming()) {
                    // Each sprite wanders from one random point of the box to the next. The
                    // targets use the unscaled half sizes, so the box's scale has no effect here.
                    if (chaser.HasReachedTarget())
                        chaser.m_vTarget = {CKVisualRandom::NextSigned() * H, CKVisualRandom::NextSigned() * I,
                                            CKVisualRandom::NextSigned() * F};
                    position = chaser.m_vCurrent;
                    break;
                }
                if (chaser.HasReachedTarget()) {
                    // The new target is an offset from the old one, up to H along each world axis,
                    // so nothing holds the path inside the box. Sprites that drift out are caught
                    // by the test below.
                    const CVector3 wander{CKVisualRandom::NextSigned() * H, CKVisualRandom::NextSigned() * H,
                                          CKVisualRandom::NextSigned() * H};
                    Vector3AddInPlace(&chaser.m_vTarget, &wander);
                }
                {
                    CVector3 axis, toPoint;
                    Vector3Subtract(&axis, &axisB, &axisA);
                    Vector3Subtract(&toPoint, &chaser.m_vCurrent, &axisA);
                    // Projects the sprite onto the axis: t is 0 at the -z end, 1 at the +z end,
                    // and outside that range when the sprite has passed an end. The axis must have
                    // length, since its squared length is the divisor.
                    const float t = Vector3Dot(&toPoint, &axis) / Vector3LengthSquared(&axis);
                    CVector3 closest;
                    Vector3AddScaled(&closest, &axisA, &axis, t);
                    const float d = Distance(chaser.m_vCurrent, closest);
                    // The square root of 2 times H is the distance to the corner of a square with
                    // half side H. Between H and that corner a sprite stays alive but invisible,
                    // so it may drift back in without being reborn.
                    if (t >= 0.0f && t <= 1.0f && d <= 1.4142135f * H) {
                        if (d > H) {
                            fAlpha = 0.0f;
                        } else {
                            // The alpha falls towards both ends and towards the side, and the
                            // smaller factor wins. With H = 2, fScaledF = 10 and t = 0.1, the end
                            // gives 0.1 * 10 / 2 = 0.5; at d = 1.5 the side gives 0.25, which is
                            // used.
                            const float u = t >= 0.5f ? 1.0f - t : t;
                            float f = u * fScaledF / H;
                            if (f > 1.0f) f = 1.0f;
                            if (1.0f - d / H < f) f = 1.0f - d / H;
                            fAlpha *= f;
                        }
                    } else {
                        // Reborn on a face of the box, heading inwards.
                        const uint32_t ui32Face = fogbox::RandomFace();
                        CVector3 local{CKVisualRandom::NextSigned() * H, CKVisualRandom::NextSigned() * I,
                                       CKVisualRandom::NextSigned() * fScaledF};
                        CVector3 target = local;
                        // The absolute value makes the first leg point into the box whichever face
                        // is drawn.
                        const float fInward = std::fabs(CKVisualRandom::NextSigned() * H);
                        const float fSideA = CKVisualRandom::NextSigned() * H;
                        const float fSideB = CKVisualRandom::NextSigned() * H;
                        // The low bit picks the side and the remaining bits the axis. Face 1 gives
                        // fSign = -1, so the sprite starts at x = +H and its target lies at H -
                        // fInward.
                        const float fSign = (ui32Face & 1) ? -1.0f : 1.0f;  // odd faces are the + sides
                        switch (ui32Face >> 1) {
                            case 0:
                                local.x = target.x = -fSign * H;
                                target.x += fSign * fInward, target.y += fSideA, target.z += fSideB;
                                break;
                            case 1:
                                local.y = target.y = -fSign * I;
                                target.y += fSign * fInward, target.x += fSideA, target.z += fSideB;
                                break;
                            default:
                                local.z = target.z = -fSign * fScaledF;
                                target.z += fSign * fInward, target.x += fSideA, target.y += fSideB;
                                break;
                        }
                        world.TransformPoints(&chaser.m_vCurrent, &local, 1);
                        world.TransformPoints(&chaser.m_vTarget, &target, 1);
                        // The jump to the new place happens at zero alpha. From the next frame on,
                        // the fade above brings the sprite in gradually from the edge.
                        fAlpha = 0.0f;
                    }
                }
                position = chaser.m_vCurrent;
                break;
            case 1: {
                // The angle comes straight from the clock and the chaser is not used, so the step
                // size cannot distort the path: an ellipse in the box's xz plane with half axes H
                // and F.
                const float fAngle = m_fTime * m_pAngularSpeeds[j] + m_pStartAngles[j];
                position = {std::cos(fAngle) * H, 0.0f, std::sin(fAngle) * F};
                break;
            }
            case 2:
                chaser.Update(a_fStep);
                if (chaser.HasReachedTarget()) {
                    // Jitter is added to the fixed grid point, not to the last target, so a sprite
                    // never wanders away from its place in the grid.
                    const float fJitter = m_fGridJitter;
                    chaser.m_vTarget = {m_pGridPoints[j].x + CKVisualRandom::NextSigned() * fJitter,
                                        m_pGridPoints[j].y + CKVisualRandom::NextSigned() * fJitter,
                                        m_pGridPoints[j].z + CKVisualRandom::NextSigned() * fJitter};
                }
                position = chaser.m_vCurrent;
                break;
            case 3: {
                chaser.Update(a_fStep);
                if (chaser.HasReachedTarget()) {
                    // The exact comparison relies on the chaser stopping precisely on its target,
                    // whose z was set to this same F. An arrival that is merely close would take
                    // the other branch.
                    if (chaser.m_vCurrent.z == F) {
                        const float x = CKVisualRandom::NextSigned() * H, y = CKVisualRandom::NextSigned() * I;
                        // The same x and y are used for start and target, so the chaser climbs
                        // straight up. The swirl is added to the drawn position only and never
                        // feeds back into this path.
                        chaser.m_vCurrent = {x, y, -F};
                        chaser.m_fSpeed = RandomSpeed();
                        chaser.m_vTarget = {x, y, F};
                        float fRadius = 0.0f, fSpeed = 0.0f;
                        if (m_fSwirlRadius != 0.0f || m_fSwirlRadiusVar != 0.0f) {
                            fRadius = m_fSwirlRadius + CKVisualRandom::NextSigned() * m_fSwirlRadiusVar;
                            fSpeed = m_fSwirlSpeed + CKVisualRandom::NextSigned() * m_fSwirlSpeedVar;
                            // Keeps the circle inside the box walls: with H = 10 and x = 7, a
                            // radius of 5 is cut to 3. The y test then works on the radius already
                            // cut.
                            if (std::fabs(fRadius) + std::fabs(x) > H) fRadius = H - std::fabs(x);
                            if (std::fabs(fRadius) + std::fabs(y) > I) fRadius = I - std::fabs(y);
                        }
                        m_pSwirlRadii[j] = fRadius;
                        m_pSwirlSpeeds[j] = fSpeed;
                    } else {
                        // A sprite resting below the top (as placed at load) sets off upwards.
                        chaser.m_vTarget = {chaser.m_vCurrent.x, chaser.m_vCurrent.y, F};
                    }
                }
                const float fHeight = std::fabs(chaser.m_vCurrent.z / fScaledF);
                // The colour's own alpha is replaced. A sprite is brightest at mid-height and gone
                // at fScaledF: halfway up, with the node's fade at 1, it gets 127.5, stored as
                // 127.
                fAlpha = fHeight < 1.0f ? (1.0f - fHeight) * m_Fade.m_fValue * 255.0f : 0.0f;
                position = chaser.m_vCurrent;
                if (m_pSwirlRadii[j] != 0.0f) {
                    const float fAngle = m_fTime * m_pSwirlSpeeds[j];
                    position.x += std::cos(fAngle) * m_pSwirlRadii[j];
                    position.y += std::sin(fAngle) * m_pSwirlRadii[j];
                }
                break;
            }
            default:
                position = chaser.m_vCurrent;
                // Mode 4 sprites do not move or cycle colours here; each takes its alpha from the
                // table by its id, so the alpha follows the sprite when the sort moves it. An id
                // past the table falls back to entry 0.
                fAlpha = m_pAlphas[ui32Particle < m_ui32Slots ? ui32Particle : 0];
                break;
        }

        FogBoxStore(slot.m_pPosition, position);
        slot.m_pColour[3] = FogBoxAlphaByte(fAlpha);
        if ((m_ui32Flags & kSpinning) && slot.m_pRotation) {
            CFogRotation& rotation = m_pRotations[j];
            // The angle is kept in degrees with the particle, so it continues correctly in
            // whichever slot the particle occupies; only the tank receives radians.
            rotation.m_fAngle += rotation.m_fSpin * a_fStep;
            *slot.m_pRotation = rotation.m_fAngle * fogbox::kDegreesToRadians;
        }
    }
}

void CFogBoxNodeFx::CycleColour(CFogParticleColour* a_pColour, float a_fStep) {
    // Moves the colour in a straight line through the four channels towards its target, then picks
    // the next key on arrival.
    if (!FogBoxSameColour(a_pColour->m_Displayed, a_pColour->m_Target)) {
        // A rate of 0.2 over a step of 0.1 s moves the colour 5.1 levels. The float channels keep
        // the fractions; with bytes alone, steps below one level would be lost and a slow fade
        // would never move.
        const float fStep = a_fStep * a_pColour->m_fRate * 255.0f;
        const float afTarget[4] = {float(a_pColour->m_Target.r), float(a_pColour->m_Target.g),
                                   float(a_pColour->m_Target.b), float(a_pColour->m_Target.a)};
        float fDistanceSq = 0.0f;
        for (int c = 0; c < 4; ++c) {
            const float f = afTarget[c] - a_pColour->m_afChannels[c];
            fDistanceSq += f * f;
        }
        // When the rest is shorter than the step, the colour snaps to the target. This avoids
        // overshooting and makes the byte comparison below succeed exactly.
        if (fDistanceSq < fStep * fStep) {
            a_pColour->m_Displayed = a_pColour->m_Target;
            for (int c = 0; c < 4; ++c) a_pColour->m_afChannels[c] = afTarget[c];
        } else {
            const float fShare = fStep / FastSqrt(fDistanceSq);
            for (int c = 0; c < 4; ++c)
                a_pColour->m_afChannels[c] += (afTarget[c] - a_pColour->m_afChannels[c]) * fShare;
            a_pColour->m_Displayed = {FogBoxChannelByte(a_pColour->m_afChannels[0]),
                                      FogBoxChannelByte(a_pColour->m_afChannels[1]),
                                      FogBoxChannelByte(a_pColour->m_afChannels[2]),
                                      FogBoxChannelByte(a_pColour->m_afChannels[3])};
        }
    }
    if (!FogBoxSameColour(a_pColour->m_Displayed, a_pColour->m_Target)) return;
    // On to the next key: the rate covers the key's colour span in its (spread) duration.
    const uint32_t k = (a_pColour->m_ui32Key + 1) % m_ui32KeyCount;
    // The key just reached becomes the current one and the target is a fresh mix of the key after
    // it, wrapping from the last key to the first.
    a_pColour->m_ui32Key = k;
    const CColor next = MixKey(m_aKeys[(k + 1) % m_ui32KeyCount]);
    const CColor from = MixKey(m_aKeys[k]);
    const float afSpan[4] = {float(next.r) - from.r, float(next.g) - from.g, float(next.b) - from.b,
                             float(next.a) - from.a};
    const float fSpan =
        FastSqrt(afSpan[0] * afSpan[0] + afSpan[1] * afSpan[1] + afSpan[2] * afSpan[2] + afSpan[3] * afSpan[3]);
    // The 255 cancels the one in the step above. A span of 100 levels over 2 s gives a rate of 100
    // / 510, about 0.196, which is 50 levels per second. The absolute value keeps a spread above 1
    // from turning the rate negative.
    float fFactor =
        std::fabs(1.0f + CKVisualRandom::NextSigned() * m_aKeys[k].m_fDurationVar) * m_aKeys[k].m_fDuration * 255.0f;
    // A duration of zero would divide by zero; the tiny factor makes the change practically
    // immediate instead.
    if (fFactor == 0.0f) fFactor = 1e-6f;
    a_pColour->m_fRate = fSpan / fFactor;
    a_pColour->m_Target = next;
}

// ---------------------------------------------------------------- the blocks of the tank

void CFogBoxNodeFx::CopyBlock(uint32_t a_ui32From, uint32_t a_ui32To) {
    // Ids are unique across blocks: with 100 particles, id 37 becomes 137 in block 1 and 237 in
    // block 2. Tables indexed by the full id, such as the sort distances, thus have a separate
    // entry for each copy.
    const uint32_t P = m_ui32Particles;
    for (uint32_t k = 0; k < P; ++k) {
        const CFogSlot& from = m_pSlots[a_ui32From * P + k];
        CFogSlot& to = m_pSlots[a_ui32To * P + k];
        std::memcpy(to.m_pPosition, from.m_pPosition, 12);
        std::memcpy(to.m_pColour, from.m_pColour, 4);
        if (to.m_pRotation && from.m_pRotation) *to.m_pRotation = *from.m_pRotation;
        // The sprite that moved over keeps its identity, within this block's range.
        to.m_ui16Particle = static_cast<uint16_t>(from.m_ui16Particle % P + a_ui32To * P);
    }
}

void CFogBoxNodeFx::PlaceBlock(uint32_t a_ui32Block, const CFogBox& a_Box) {
    CMatrix world;
    BoxWorldMatrix(a_Box, &world);
    const uint32_t P = m_ui32Particles;
    for (uint32_t k = 0; k < P; ++k) {
        // Overwrites the local position with the world one, so it may run only once per block and
        // frame, after Simulate or CopyBlock has written fresh local positions.
        float* pf = m_pSlots[a_ui32Block * P + k].m_pPosition;
        const CVector3 local = FogBoxLoad(pf);
        CVector3 placed;
        world.TransformPoints(&placed, &local, 1);
        FogBoxStore(pf, placed);
    }
}

void CFogBoxNodeFx::FadeNearBlock(uint32_t a_ui32Block, const CVector3& a_Camera) {
    const uint32_t P = m_ui32Particles;
    const CVector3 hidden{kHiddenPosition, kHiddenPosition, kHiddenPosition};
    for (uint32_t k = 0; k < P; ++k) {
        CFogSlot& slot = m_pSlots[a_ui32Block * P + k];
        // With start 2, length 4 and a sprite 3 away, d is 1 and u is 0.25; at exponent 1 an alpha
        // of 200 drops to 50. Sprites beyond the fade length are left unchanged.
        const float d = Distance(a_Camera, FogBoxLoad(slot.m_pPosition)) - m_fNearFadeStart;
        bool bHide = d <= 0.0f;
        if (!bHide && d < m_fNearFadeLength) {
            const float fAlpha = float(slot.m_pColour[3]) * FogBoxNearFactor(d / m_fNearFadeLength, m_ui8NearFadeExponent);
            slot.m_pColour[3] = FogBoxAlphaByte(fAlpha);
            bHide = slot.m_pColour[3] < kHiddenAlpha;
        }
        if (bHide) {
            // The tank draws a fixed P entries per block, so a sprite cannot be dropped from the
            // middle; it is made transparent and moved far away instead.
            slot.m_pColour[3] = 0;
            FogBoxStore(slot.m_pPosition, hidden);
        }
    }
}

// Exchanges what the pointers lead to, not the pointers: each slot stays tied to its tank entry
// while the sprites change places. The id must move with the data, or the next frame would look up
// the wrong particle.
void CFogBoxNodeFx::SwapSlots(CFogSlot* a_pA, CFogSlot* a_pB) {
    float afPosition[3];
    std::memcpy(afPosition, a_pA->m_pPosition, 12);
    std::memcpy(a_pA->m_pPosition, a_pB->m_pPosition, 12);
    std::memcpy(a_pB->m_pPosition, afPosition, 12);
    uint8_t aui8Colour[4];
    std::memcpy(aui8Colour, a_pA->m_pColour, 4);
    std::memcpy(a_pA->m_pColour, a_pB->m_pColour, 4);
    std::memcpy(a_pB->m_pColour, aui8Colour, 4);
    if (a_pA->m_pRotation && a_pB->m_pRotation) {
        const float f = *a_pA->m_pRotation;
        *a_pA->m_pRotation = *a_pB->m_pRotation;
        *a_pB->m_pRotation = f;
    }
    const uint16_t ui16Particle = a_pA->m_ui16Particle;
    a_pA->m_ui16Particle = a_pB->m_ui16Particle;
    a_pB->m_ui16Particle = ui16Particle;
}

void CFogBoxNodeFx::SortBlock(uint32_t a_ui32Block, const CVector3& a_Camera) {
    const uint32_t P = m_ui32Particles;
    CFogSlot* pBlock = m_pSlots + size_t(a_ui32Block) * P;
    for (uint32_t k = 0; k < P; ++k) {
        CVector3 offset;
        const CVector3 position = FogBoxLoad(pBlock[k].m_pPosition);
        Vector3Subtract(&offset, &position, &a_Camera);
        const uint32_t ui32Particle = pBlock[k].m_ui16Particle;
        // Squared distances give the same order without a square root. They are stored by particle
        // id, so they stay valid while the slots are being swapped.
        if (ui32Particle < m_ui32Slots) m_pDistances[ui32Particle] = Vector3LengthSquared(&offset);
    }
    auto key = [&](int32_t a_i32Slot) {
        const uint32_t ui32Particle = pBlock[a_i32Slot].m_ui16Particle;
        return ui32Particle < m_ui32Slots ? m_pDistances[ui32Particle] : 0.0f;
    };
    // Far to near: a quicksort whose pending ranges wait on a small stack; the smaller side
    // is sorted first, so the stack never holds more than log2 of the count.
    int32_t ai32Stack[kSortStackDepth][2];
    uint32_t ui32Depth = 0;
    ai32Stack[ui32Depth][0] = 0;
    // For an empty block hi is -1, and both loops below end without touching a slot.
    ai32Stack[ui32Depth][1] = int32_t(P) - 1;
    ++ui32Depth;
    while (ui32Depth) {
        --ui32Depth;
        int32_t lo = ai32Stack[ui32Depth][0], hi = ai32Stack[ui32Depth][1];
        // Ranges of eight or fewer go to the simple sort below, as does a longer one should the
        // stack be full, so the result is ordered either way.
        while (hi - lo + 1 > int32_t(kSmallSortRange) && ui32Depth < kSortStackDepth) {
            // The pivot is held as a value because the swaps may move the slot it came from.
            const float fPivot = key(lo + (hi - lo) / 2);
            int32_t i = lo, j = hi;
            while (i <= j) {
                while (i <= hi && key(i) > fPivot) ++i;
                while (j >= lo && key(j) < fPivot) --j;
                if (i <= j) {
                    if (i != j) SwapSlots(&pBlock[i], &pBlock[j]);
                    ++i, --j;
                }
            }
            // [lo, j] and [i, hi] remain: the larger waits.
            if (j - lo < hi - i) {
                if (i < hi) ai32Stack[ui32Depth][0] = i, ai32Stack[ui32Depth][1] = hi, ++ui32Depth;
                hi = j;
            } else {
                if (lo < j) ai32Stack[ui32Depth][0] = lo, ai32Stack[ui32Depth][1] = j, ++ui32Depth;
                lo = i;
            }
        }
        // A short range: the nearest remaining slot goes to the end, again and again.
        for (int32_t end = hi; end > lo; --end) {
            int32_t nearest = lo;
            for (int32_t s = lo + 1; s <= end; ++s)
                if (key(s) < key(nearest)) nearest = s;
            // Distances 9, 4, 16 become 9, 16, 4 and then 16, 9, 4, so the farthest sprite comes
            // first in the tank.
            if (nearest != end) SwapSlots(&pBlock[nearest], &pBlock[end]);
        }
    }
}

void CFogBoxNodeFx::StepFrameAnimation() {
    // At most one frame is advanced per update, and the next is timed from now, so a long pause
    // causes no burst of catching up.
    if (!(m_fNextFrameTime < m_fTime)) return;
    m_fNextFrameTime = m_fTime + m_fFramePeriod;
    const uint32_t ui32Frames = uint32_t(m_ui8SequenceCols) * m_ui8SequenceRows;
    if (!ui32Frames) return;
    // The step is a position in the sequence, which in turn names the atlas rectangle. A 4 by 2
    // sequence wraps from 7 to 0; the product must not exceed kMaxFrames, the length of the
    // sequence table.
    m_ui8FrameStep = static_cast<uint8_t>((m_ui8FrameStep + 1u) % ui32Frames);
    KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_UV2, m_aFrameRects[m_aui8FrameSequence[m_ui8FrameStep]]);
}
