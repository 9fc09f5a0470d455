/*
 * Draws particles as camera-facing quads built on the CPU. A tank holds optional arrays with one
 * entry per particle and constants that stand in for them; callers fill the arrays between lock
 * and unlock or set the constants, then render. Rendering expands the live particles into four
 * vertices each, runs the tank's colour routine over them, uploads the result and issues one
 * indexed draw. A tank is drawn either through the atomic that carries it in a plugin slot or
 * through an atomic's ring of emitters. The facing vectors and the world override are global, so
 * they affect each tank drawn while they are set.
 */
#include "platform/kit/particles/KitParticleTank.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/Gpu.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// Bytes of one value of each kind, indexed by the kind's bit number. The first nine size the
// per-particle arrays, the rest the constants copied by KitParticleTankSetConstant, so an entry
// must agree with both the tank's fields and the reads in BuildQuads.
constexpr uint32_t kSizes[kKitParticleKinds] = {12, 4, 8, 64, 12, 4, 16, 16, 32, 8, 4, 64, 4, 16, 16, 32};
// A quad vertex: position, colour (red, green, blue, alpha), u, v.
constexpr uint32_t kStride = 24;
constexpr uint32_t kColourAt = 12;
constexpr uint32_t kUvAt = 16;

// While this is false the current camera's axes are used and the two vectors below serve only a
// camera without a frame.
bool g_bFacing = false;
float g_afRight[3] = {1, 0, 0};
float g_afUp[3] = {0, 1, 0};
bool g_bWorldOverride = false;
KitMatrix g_WorldOverride;

// Turns a single-bit kind into its index, so 8 gives 3. Zero, a value with several bits and one
// above the known kinds give -1; the zero test must come first because the search loop would find
// no bit to stop at.
int BitOf(uint32_t a_ui32Kind) {
    if (!a_ui32Kind || (a_ui32Kind & (a_ui32Kind - 1)) || a_ui32Kind > KIT_PRT_ALL) return -1;
    int i = 0;
    while (!(a_ui32Kind & (1u << i))) ++i;
    return i;
}

void FreeArrays(KitParticleTank* a_pTank) {
    for (uint8_t*& pArray : a_pTank->m_apArrays) {
        delete[] pArray;
        pArray = nullptr;
    }
}

// Adapts the destroy function to the untyped pointer a plugin slot hands back.
void DestroyTankSlot(void* a_pTank) { KitParticleTankDestroy(static_cast<KitParticleTank*>(a_pTank)); }

// The device buffers of this start: the vertices rewritten each draw, the indices made once.
bool DeviceBuffers(KitParticleTank* a_pTank, platform::Gpu* a_pGpu) {
    if (a_pTank->m_ui32Generation == kitdevice::Generation() && a_pTank->m_ui32Vertices && a_pTank->m_ui32Indices)
        return true;
    // With the generation unchanged, one of the two handles is missing and both are made anew, so
    // the remaining one is given back first. Handles of an earlier generation do not belong to the
    // present device and are merely forgotten.
    if (a_pTank->m_ui32Generation == kitdevice::Generation()) {
        a_pGpu->DestroyBuffer(a_pTank->m_ui32Vertices);
        a_pGpu->DestroyBuffer(a_pTank->m_ui32Indices);
    }
    a_pTank->m_ui32Vertices = a_pTank->m_ui32Indices = 0;
    // Recorded before anything can fail: a failed attempt leaves a zero handle under the current
    // generation, so the next draw tries again.
    a_pTank->m_ui32Generation = kitdevice::Generation();
    uint32_t ui32Max = a_pTank->m_ui32MaxCount;
    // Indices are 16 bits wide and reach 65536 vertices, so the maximum count must not exceed
    // 16384 quads.
    uint16_t* pIndices = new (std::nothrow) uint16_t[size_t(ui32Max) * 6];
    if (!pIndices) return false;
    for (uint32_t i = 0; i < ui32Max; ++i) {
        // Two triangles share the diagonal from the first to the third corner: particle 2 owns
        // vertices 8 to 11 and gets 8, 9, 10 and 8, 10, 11.
        const uint16_t ui16First = uint16_t(i * 4);
        const uint16_t aui16Quad[6] = {ui16First, uint16_t(ui16First + 1), uint16_t(ui16First + 2),
                                       ui16First, uint16_t(ui16First + 2), uint16_t(ui16First + 3)};
        std::memcpy(pIndices + size_t(i) * 6, aui16Quad, sizeof(aui16Quad));
    }
    a_pTank->m_ui32Indices =
        a_pGpu->CreateBuffer(platform::GpuBufferKind::Index, ui32Max * 12, pIndices, false);
    delete[] pIndices;
    // Room for the maximum count, with no contents yet; each draw uploads the vertices of the live
    // particles.
    a_pTank->m_ui32Vertices =
        a_pGpu->CreateBuffer(platform::GpuBufferKind::Vertex, ui32Max * 4 * kStride, nullptr, true);
    return a_pTank->m_ui32Vertices && a_pTank->m_ui32Indices;
}

// Places one corner at the centre plus a_fX along right and a_fY along up. The colour bytes
// between position and coordinates are left untouched for the colour pass.
void Corner(uint8_t* a_pVertex, const float* a_pfCentre, const float* a_pfRight, const float* a_pfUp, float a_fX,
            float a_fY, float a_fU, float a_fV) {
    float afPos[3];
    for (int i = 0; i < 3; ++i) afPos[i] = a_pfCentre[i] + a_pfRight[i] * a_fX + a_pfUp[i] * a_fY;
    std::memcpy(a_pVertex, afPos, 12);
    std::memcpy(a_pVertex + kUvAt, &a_fU, 4);
    std::memcpy(a_pVertex + kUvAt + 4, &a_fV, 4);
}

// Positions and coordinates of every quad; colours come from the colour routine.
void BuildQuads(KitParticleTank* a_pTank, const float* a_pfRight, const float* a_pfUp) {
    const uint32_t ui32Flags = a_pTank->m_ui32DataFlags;
    const uint8_t* pPositions = a_pTank->m_apArrays[0];
    const uint8_t* pSizes = a_pTank->m_apArrays[2];
    const uint8_t* pRotations = a_pTank->m_apArrays[5];
    const uint8_t* pUv2 = a_pTank->m_apArrays[7];
    const uint8_t* pUv4 = a_pTank->m_apArrays[8];
    const uint8_t* pCorners = a_pTank->m_apArrays[6];
    const uint8_t* pMatrices = a_pTank->m_apArrays[3];
    const float* pfConstUv = a_pTank->m_afTexCoords;
    // Both constant forms live in m_afTexCoords, so one reading has to be chosen: with both flags
    // set the four-corner form wins.
    bool bConstUv4 = ui32Flags & KIT_PRT_CONST_UV4;
    bool bConstUv2 = !bConstUv4 && (ui32Flags & KIT_PRT_CONST_UV2);
    for (uint32_t p = 0; p < a_pTank->m_ui32Count; ++p) {
        uint8_t* pQuad = a_pTank->m_pQuads + size_t(p) * 4 * kStride;
        // Without a position array the particles sit at the origin of the tank's space.
        float afCentre[3] = {0, 0, 0};
        if (pPositions) std::memcpy(afCentre, pPositions + size_t(p) * 12, 12);
        // The constants are read whether or not their flags are set, so the tank's own values act
        // as defaults; a per-particle array overrides them.
        float afSize[2] = {a_pTank->m_afSize[0], a_pTank->m_afSize[1]};
        if (pSizes) std::memcpy(afSize, pSizes + size_t(p) * 8, 8);
        float fRotation = a_pTank->m_fRotation;
        if (pRotations) std::memcpy(&fRotation, pRotations + size_t(p) * 4, 4);
        float afRight[3], afUp[3];
        // Turns the axes within their own plane, by an angle in radians. A quarter turn makes
        // right the old up and up the reversed old right. A zero angle skips the trigonometry.
        if (fRotation != 0.0f) {
            float fCos = std::cos(fRotation), fSin = std::sin(fRotation);
            for (int i = 0; i < 3; ++i) {
                afRight[i] = fCos * a_pfRight[i] + fSin * a_pfUp[i];
                afUp[i] = fCos * a_pfUp[i] - fSin * a_pfRight[i];
            }
        } else {
            std::memcpy(afRight, a_pfRight, 12);
            std::memcpy(afUp, a_pfUp, 12);
        }
        // Corners top-left, top-right, bottom-right, bottom-left: (u, v) for each.
        float afUv[8];
        // Coordinates by precedence: four corners per particle, a box per particle, the constant
        // corners, the constant box, and last the whole texture.
        if (pUv4) {
            std::memcpy(afUv, pUv4 + size_t(p) * 32, 32);
        } else if (pUv2 || bConstUv2 || !bConstUv4) {
            float afBox[4] = {0, 0, 1, 1};
            if (pUv2) std::memcpy(afBox, pUv2 + size_t(p) * 16, 16);
            else if (bConstUv2) std::memcpy(afBox, pfConstUv, 16);
            // A box is left, top, right, bottom. The box 0.25, 0.5, 0.5, 1 becomes the corners
            // (0.25, 0.5), (0.5, 0.5), (0.5, 1) and (0.25, 1).
            const float afCorners[8] = {afBox[0], afBox[1], afBox[2], afBox[1], afBox[2], afBox[3], afBox[0], afBox[3]};
            std::memcpy(afUv, afCorners, 32);
        } else {
            std::memcpy(afUv, pfConstUv, 32);
        }
        float fX = afSize[0] * 0.5f, fY = afSize[1] * 0.5f;
        // This comes after size and rotation because it replaces the centre, both axes and the
        // half extents worked out above.
        if (pMatrices) {
            // A particle with a matrix (right, up, at and position rows, four floats each)
            // stands at its position and spans its right row and its at row's direction,
            // the up row's length giving the height: the right row runs along the
            // particle, the at row across the view.
            float afRows[16];
            std::memcpy(afRows, pMatrices + size_t(p) * 64, 64);
            const float fAt = std::sqrt(afRows[8] * afRows[8] + afRows[9] * afRows[9] + afRows[10] * afRows[10]);
            const float fHeight = std::sqrt(afRows[4] * afRows[4] + afRows[5] * afRows[5] + afRows[6] * afRows[6]);
            for (int i = 0; i < 3; ++i) {
                afCentre[i] = afRows[12 + i];
                afRight[i] = afRows[i];
                // Keeps the at row's direction and gives it the up row's length: an at row of (0,
                // 0, 2) with an up row of length 3 yields (0, 0, 3). A zero at row has no
                // direction, so the quad collapses to no height instead of dividing by zero.
                afUp[i] = fAt > 0.0f ? afRows[8 + i] * fHeight / fAt : 0.0f;
            }
            // The axes already carry the full width and height, so half of each reaches the edges.
            fX = fY = 0.5f;
        }
        // The corner order must match the index pattern, the coordinate order and the per-corner
        // colours.
        Corner(pQuad, afCentre, afRight, afUp, -fX, fY, afUv[0], afUv[1]);
        Corner(pQuad + kStride, afCentre, afRight, afUp, fX, fY, afUv[2], afUv[3]);
        Corner(pQuad + 2 * kStride, afCentre, afRight, afUp, fX, -fY, afUv[4], afUv[5]);
        Corner(pQuad + 3 * kStride, afCentre, afRight, afUp, -fX, -fY, afUv[6], afUv[7]);
    }
    KitParticleColourFn pfnColours = a_pTank->m_pfnColours ? a_pTank->m_pfnColours : KitParticleTankDefaultColours;
    // The routine gets the first vertex's colour, the vertex stride and the particle count. It has
    // to write four packed words per particle, one per corner, since the loop below reads them all
    // unless corner colours replace them.
    pfnColours(a_pTank->m_pQuads + kColourAt, kStride, a_pTank->m_ui32Count, a_pTank);
    // Corner colours, where given, replace the routine's; then the packed words become the
    // device's byte order.
    const uint8_t* pConstCorners = (ui32Flags & KIT_PRT_CONST_VERTEX_COLOURS) ? a_pTank->m_aaui8VertexColours[0] : nullptr;
    for (uint32_t v = 0; v < a_pTank->m_ui32Count * 4; ++v) {
        uint8_t* pColour = a_pTank->m_pQuads + size_t(v) * kStride + kColourAt;
        // Corner colours are stored in the device's byte order already, so they skip the
        // unpacking. Those given per particle win over the constant four, which repeat for each
        // quad through v % 4.
        if (pCorners || pConstCorners) {
            std::memcpy(pColour, pCorners ? pCorners + size_t(v) * 4 : pConstCorners + (v % 4) * 4, 4);
            continue;
        }
        // The packed word holds alpha in its top byte, then red, green and blue: 0x80FF4020
        // becomes the bytes FF, 40, 20, 80.
        uint32_t ui32Packed;
        std::memcpy(&ui32Packed, pColour, 4);
        pColour[0] = uint8_t(ui32Packed >> 16);
        pColour[1] = uint8_t(ui32Packed >> 8);
        pColour[2] = uint8_t(ui32Packed);
        pColour[3] = uint8_t(ui32Packed >> 24);
    }
}

}  // namespace

uint32_t KitParticleDataSize(uint32_t a_ui32Bit) { return a_ui32Bit < kKitParticleKinds ? kSizes[a_ui32Bit] : 0; }

// Returns null for unknown flag bits, a maximum above the limit or a failed allocation. The caller
// owns the result.
KitParticleTank* KitParticleTankCreate(uint32_t a_ui32DataFlags, uint32_t a_ui32MaxCount) {
    if (a_ui32MaxCount > kKitParticleTankMaxCount || (a_ui32DataFlags & ~uint32_t(KIT_PRT_ALL))) return nullptr;
    KitParticleTank* pTank = new (std::nothrow) KitParticleTank;
    if (!pTank) return nullptr;
    pTank->m_ui32DataFlags = a_ui32DataFlags;
    pTank->m_ui32MaxCount = a_ui32MaxCount;
    bool bOk = true;
    // The first nine kinds are per-particle arrays, created zeroed; the higher bits are constants
    // and need no array. A maximum of zero makes a tank without arrays.
    for (uint32_t i = 0; i < 9 && bOk; ++i)
        if ((a_ui32DataFlags & (1u << i)) && a_ui32MaxCount) {
            pTank->m_apArrays[i] = new (std::nothrow) uint8_t[size_t(a_ui32MaxCount) * kSizes[i]]();
            bOk = pTank->m_apArrays[i] != nullptr;
        }
    if (bOk) pTank->m_pGeometry = KitGeometryCreate(0, 0, 0);
    KitMaterial* pMaterial = nullptr;
    if (bOk && pTank->m_pGeometry && KitMaterialListReserve(&pTank->m_pGeometry->m_Materials, 1))
        pMaterial = KitMaterialCreate();
    // A null material stands for a failure at any earlier step, so this one exit cleans up
    // whatever was made.
    if (!pMaterial) {
        KitParticleTankDestroy(pTank);
        return nullptr;
    }
    // From here the material belongs to the geometry's list, where KitParticleTankGetMaterial
    // finds it.
    pTank->m_pGeometry->m_Materials.m_ppMaterials[0] = pMaterial;
    pTank->m_pGeometry->m_Materials.m_i32Count = 1;
    return pTank;
}

void KitParticleTankDestroy(KitParticleTank* a_pTank) {
    if (!a_pTank) return;
    FreeArrays(a_pTank);
    KitGeometryDestroy(a_pTank->m_pGeometry);
    // The generation goes along with each handle because the tank may outlive the device start its
    // buffers were made in.
    kitdevice::DropBuffer(a_pTank->m_ui32Generation, a_pTank->m_ui32Vertices);
    kitdevice::DropBuffer(a_pTank->m_ui32Generation, a_pTank->m_ui32Indices);
    delete[] a_pTank->m_pQuads;
    delete a_pTank;
}

KitMaterial* KitParticleTankGetMaterial(const KitParticleTank* a_pTank) {
    if (!a_pTank || !a_pTank->m_pGeometry || a_pTank->m_pGeometry->m_Materials.m_i32Count < 1) return nullptr;
    return a_pTank->m_pGeometry->m_Materials.m_ppMaterials[0];
}

// Returns null for a constant kind, a kind already locked or an array the tank was made without;
// none of these changes the lock. While any kind is locked the tank does not render.
uint8_t* KitParticleTankLock(KitParticleTank* a_pTank, uint32_t a_ui32Kind) {
    int iBit = BitOf(a_ui32Kind);
    if (!a_pTank || iBit < 0 || iBit > 8 || (a_pTank->m_ui32Locked & a_ui32Kind)) return nullptr;
    uint8_t* pArray = a_pTank->m_apArrays[iBit];
    if (pArray) a_pTank->m_ui32Locked |= a_ui32Kind;
    return pArray;
}

// Releases all locked kinds at once.
void KitParticleTankUnlock(KitParticleTank* a_pTank) {
    if (a_pTank) a_pTank->m_ui32Locked = 0;
}

bool KitParticleTankSetConstant(KitParticleTank* a_pTank, uint32_t a_ui32Kind, const void* a_pValue) {
    int iBit = BitOf(a_ui32Kind);
    // Index 9 is the first constant; the test also turns away the -1 of an invalid kind.
    if (!a_pTank || iBit < 9 || !a_pValue) return false;
    void* pTarget = nullptr;
    switch (a_ui32Kind) {
        case KIT_PRT_CONST_SIZE: pTarget = a_pTank->m_afSize; break;
        case KIT_PRT_CONST_COLOUR: pTarget = a_pTank->m_aui8Colour; break;
        case KIT_PRT_CONST_MATRIX: pTarget = a_pTank->m_afMatrix; break;
        case KIT_PRT_CONST_ROTATION: pTarget = &a_pTank->m_fRotation; break;
        case KIT_PRT_CONST_VERTEX_COLOURS: pTarget = a_pTank->m_aaui8VertexColours; break;
        default: pTarget = a_pTank->m_afTexCoords; break;
    }
    std::memcpy(pTarget, a_pValue, kSizes[iBit]);
    // The flag makes later draws use the colours and coordinates just copied; a tank need not be
    // created with it.
    a_pTank->m_ui32DataFlags |= a_ui32Kind;
    return true;
}

// a_bVertexAlpha switches blending itself on as well as vertex alpha. Factors outside the known
// range are stored but ignored when drawing.
void KitParticleTankSetBlend(KitParticleTank* a_pTank, int32_t a_i32Src, int32_t a_i32Dst, bool a_bVertexAlpha) {
    if (!a_pTank) return;
    a_pTank->m_i32SrcBlend = a_i32Src;
    a_pTank->m_i32DstBlend = a_i32Dst;
    a_pTank->m_bVertexAlpha = a_bVertexAlpha;
}

void KitParticleTankSetColourRoutine(KitParticleTank* a_pTank, KitParticleColourFn a_pfnColours) {
    if (a_pTank) a_pTank->m_pfnColours = a_pfnColours;
}

// Yields the colours and the step between them. A step of 0 marks a single colour for all
// particles, so a caller can advance its pointer the same way in both cases.
const uint8_t* KitParticleTankColours(KitParticleTank* a_pTank, uint32_t* a_pui32Stride) {
    static const uint8_t s_aui8White[4] = {255, 255, 255, 255};
    *a_pui32Stride = 0;
    if (a_pTank->m_apArrays[1]) {
        *a_pui32Stride = 4;
        return a_pTank->m_apArrays[1];
    }
    return (a_pTank->m_ui32DataFlags & KIT_PRT_CONST_COLOUR) ? a_pTank->m_aui8Colour : s_aui8White;
}

// Multiplies each particle's colour by the material's and writes the packed result to all four
// corners.
void KitParticleTankDefaultColours(uint8_t* a_pOut, uint32_t a_ui32Stride, uint32_t a_ui32Count,
                                   KitParticleTank* a_pTank) {
    const KitMaterial* pMaterial = KitParticleTankGetMaterial(a_pTank);
    const uint8_t aui8White[4] = {255, 255, 255, 255};
    const uint8_t* pTint = pMaterial ? pMaterial->m_aui8Colour : aui8White;
    uint32_t ui32InStride = 0;
    const uint8_t* pIn = KitParticleTankColours(a_pTank, &ui32InStride);
    for (uint32_t p = 0; p < a_ui32Count; ++p, pIn += ui32InStride) {
        uint32_t aui32C[4];
        // 255 acts as one: white leaves the other factor unchanged, while 128 by 128 gives 64,
        // rounded down.
        for (int c = 0; c < 4; ++c) aui32C[c] = uint32_t(pIn[c]) * pTint[c] / 255u;
        uint32_t ui32Packed = (aui32C[3] << 24) | (aui32C[0] << 16) | (aui32C[1] << 8) | aui32C[2];
        for (int v = 0; v < 4; ++v, a_pOut += a_ui32Stride) std::memcpy(a_pOut, &ui32Packed, 4);
    }
}

KitAtomic* KitParticleTankAtomicCreate(uint32_t a_ui32DataFlags, uint32_t a_ui32MaxCount) {
    KitParticleTank* pTank = KitParticleTankCreate(a_ui32DataFlags, a_ui32MaxCount);
    if (!pTank) return nullptr;
    KitAtomic* pAtomic = KitAtomicCreate();
    // The slot is filled last, so on any failure the tank is still this function's to destroy.
    // Once it is filled, the tank goes with the atomic through DestroyTankSlot.
    if (!pAtomic || !KitAtomicSetGeometry(pAtomic, pTank->m_pGeometry) ||
        !pAtomic->m_Plugins.Set(kKitParticleTankPluginId, pTank, DestroyTankSlot)) {
        if (pAtomic) KitAtomicDestroy(pAtomic);
        KitParticleTankDestroy(pTank);
        return nullptr;
    }
    KitAtomicSetRenderCallBack(pAtomic, KitParticleTankAtomicRender);
    return pAtomic;
}

KitParticleTank* KitAtomicGetParticleTank(const KitAtomic* a_pAtomic) {
    return a_pAtomic ? static_cast<KitParticleTank*>(a_pAtomic->m_Plugins.Get(kKitParticleTankPluginId)) : nullptr;
}

KitAtomic* KitParticleTankAtomicRender(KitAtomic* a_pAtomic) {
    KitParticleTank* pTank = KitAtomicGetParticleTank(a_pAtomic);
    if (!pTank) return nullptr;
    const KitMatrix* pWorld = a_pAtomic->m_pFrame ? KitFrameGetLTM(a_pAtomic->m_pFrame) : nullptr;
    return KitParticleTankRender(pTank, pWorld) ? a_pAtomic : nullptr;
}

KitAtomic* KitParticleSystemAtomicRender(KitAtomic* a_pAtomic) {
    const ParticleEmitterRing* pRing =
        a_pAtomic ? static_cast<const ParticleEmitterRing*>(a_pAtomic->m_Plugins.Get(kParticlePluginId)) : nullptr;
    if (!pRing) return nullptr;
    const KitMatrix* pWorld = a_pAtomic->m_pFrame ? KitFrameGetLTM(a_pAtomic->m_pFrame) : nullptr;
    bool bDrawn = false;
    ParticleEmitter* pEmitter = pRing->m_pFirst;
    // The emitters form a ring, whose last member leads back to the first, so the count ends the
    // walk.
    for (uint32_t i = 0; pEmitter && i < pRing->m_ui32Count; ++i, pEmitter = pEmitter->m_pNext)
        bDrawn = KitParticleTankRender(pEmitter->m_pTank, pWorld) || bDrawn;
    return bDrawn ? a_pAtomic : nullptr;
}

bool KitParticleTankRender(KitParticleTank* a_pTank, const KitMatrix* a_pWorld) {
    // A live count above the maximum would run past the quads and the device buffers, both sized
    // for the maximum. An empty or locked tank is not drawn either.
    if (!a_pTank || !a_pTank->m_ui32Count || a_pTank->m_ui32Count > a_pTank->m_ui32MaxCount || a_pTank->m_ui32Locked)
        return false;
    KitCamera* pCamera = kitdevice::CurrentCamera();
    if (!kitdevice::HasContext() || !pCamera) return false;
    platform::Gpu* pGpu = kitdevice::Device();
    kitdevice::FlushDropped();
    // Made at the first draw and kept, with room for the maximum count so that a growing live
    // count needs no new memory.
    if (!a_pTank->m_pQuads) {
        a_pTank->m_pQuads = new (std::nothrow) uint8_t[size_t(a_pTank->m_ui32MaxCount) * 4 * kStride];
        if (!a_pTank->m_pQuads) return false;
    }
    if (!DeviceBuffers(a_pTank, pGpu)) return false;
    const float* pfRight = g_afRight;
    const float* pfUp = g_afUp;
    // A facing set by the caller wins over the camera.
    if (!g_bFacing) {
        KitFrame* pFrame = KitCameraGetFrame(pCamera);
        if (pFrame) {
            const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
            pfRight = pLtm->m_afRight;
            pfUp = pLtm->m_afUp;
        }
    }
    BuildQuads(a_pTank, pfRight, pfUp);
    // Covers the live particles alone: 10 of them take 40 vertices, or 960 bytes.
    const uint32_t ui32Bytes = a_pTank->m_ui32Count * 4 * kStride;
    if (!pGpu->UpdateBuffer(a_pTank->m_ui32Vertices, 0, ui32Bytes, a_pTank->m_pQuads)) return false;

    platform::GpuState state;
    kitdevice::BaseState(&state);
    // The override beats the world passed in; with neither, the base state's world stays.
    if (g_bWorldOverride) kitdevice::ToFloats(g_WorldOverride, state.world);
    else if (a_pWorld) kitdevice::ToFloats(*a_pWorld, state.world);
    state.layout.stride = kStride;
    state.layout.position = 0;
    state.layout.colour = kColourAt;
    state.layout.uv = kUvAt;
    state.lighting = false;
    state.vertexAlpha = a_pTank->m_bVertexAlpha;
    state.blend = a_pTank->m_bVertexAlpha;
    if (a_pTank->m_i32SrcBlend >= KIT_BLEND_ZERO && a_pTank->m_i32SrcBlend <= KIT_BLEND_INVDESTCOLOR)
        state.srcBlend = platform::GpuBlend(a_pTank->m_i32SrcBlend - KIT_BLEND_ZERO);
    if (a_pTank->m_i32DstBlend >= KIT_BLEND_ZERO && a_pTank->m_i32DstBlend <= KIT_BLEND_INVDESTCOLOR)
        state.dstBlend = platform::GpuBlend(a_pTank->m_i32DstBlend - KIT_BLEND_ZERO);
    // Blended particles do not hide one another.
    if (state.blend) state.depthWrite = false;
    const KitMaterial* pMaterial = KitParticleTankGetMaterial(a_pTank);
    const KitTexture* pTexture = pMaterial ? pMaterial->m_pTexture : nullptr;
    state.texture = pTexture ? kitdevice::TextureOf(pTexture->m_pRaster) : 0;
    platform::GpuDrawCall call;
    call.primitive = platform::GpuPrimitive::Triangles;
    call.vertices = a_pTank->m_ui32Vertices;
    call.vertexCount = a_pTank->m_ui32Count * 4;
    call.indices = a_pTank->m_ui32Indices;
    // The index buffer covers the maximum count; this limits the draw to the live quads.
    call.indexCount = a_pTank->m_ui32Count * 6;
    return pGpu->Draw(state, call);
}

// Both vectors are needed; a null for either returns to the camera's axes. Their lengths scale the
// quads, so unit vectors keep particle sizes as given.
void KitParticleSetFacing(const float* a_pfRight, const float* a_pfUp) {
    g_bFacing = a_pfRight && a_pfUp;
    if (!g_bFacing) return;
    std::memcpy(g_afRight, a_pfRight, 12);
    std::memcpy(g_afUp, a_pfUp, 12);
}

// Copies the matrix, so the caller's need not stay alive. It applies to all tanks until null is
// passed.
void KitParticleSetWorldOverride(const KitMatrix* a_pWorld) {
    g_bWorldOverride = a_pWorld != nullptr;
    if (a_pWorld) g_WorldOverride = *a_pWorld;
}
