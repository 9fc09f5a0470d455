// kitview: draws a clump, or a 2D scene, headless and writes the picture.
//
//   kitview model.dff [textures.txd] --out picture.png [--size WxH] [--view X,Y,Z | --own-camera]
//           [--lamp warm|cold|both] [--y-up] [--anim animation.anm [--time T]]
//   kitview scene-or-animation [textures.txd] --out picture.png [--size WxH] [--view X,Y,W,H]
//           [--font name=font-file]...
//
// The clump (and its texture dictionary, read first so that its materials find their
// textures) goes through the engine's own readers; the camera looks along the view
// direction (default a three-quarter view from above) at the clump's bounding sphere, or,
// with --own-camera, is the clump's first camera. The model is lit by the sample arena's
// lamps: one of them, or (the default) both, as in the band where their light sets blend.
// Kit models stand on z (so does a model made on y whose root frame turns it onto z, posed
// or not); --y-up is for models whose world stands on y, like the engine's levels.
// --anim plays an animation on the clump's bone hierarchy at time T (seconds, default 0):
// its skinned atomics are drawn in that pose, their frames placing them as they place the
// unposed ones. An animation that moves another number of
// bones than the hierarchy has is refused.
// A file whose first chunk is a 2D scene (0x1A5) or a 2D animation (0x1B1, its scene drawn
// as read) is drawn by the 2D toolkit, its view window the bounds of what it shows (or the
// one --view gives), widened to the picture's shape. The dictionary gives the brushes'
// textures and the bitmap fonts' pages; each --font reads a font chunk (0x199) and lists it
// under its name, so that strings naming it find it.
// A file the readers refuse ends the run with their message and exit code 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formats/anim/AnimationStream.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TexDictionaryStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"
#include "platform/PngFile.h"
#include "platform/Window.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/2d/KitShape2d.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "sample/content/graphics/SampleLights.h"

namespace {

const char* const kUsage =
    "usage: kitview model.dff [textures.txd] --out picture.png [--size WxH] [--view X,Y,Z | --own-camera]\n"
    "               [--lamp warm|cold|both] [--y-up] [--anim animation.anm [--time T]]\n"
    "       kitview scene-or-animation [textures.txd] --out picture.png [--size WxH] [--view X,Y,W,H]\n"
    "               [--font name=font-file]...\n";

struct Options {
    std::string model, textures, out, anim;
    float time = 0.0f;
    bool timeGiven = false;
    int width = 256, height = 256;
    float view[3] = {-1.0f, 1.0f, -0.8f};
    bool viewGiven = false;
    float window[4] = {};  // a 2D view: x, y, width, height
    bool windowGiven = false;
    std::vector<std::pair<std::string, std::string>> fonts;  // name, file
    bool ownCamera = false;
    bool yUp = false;
    int lamp = -1;  // an index into the sample lamps; -1 both
};

int Refuse(const std::string& a_Text) {
    std::fprintf(stderr, "kitview: %s\n", a_Text.c_str());
    return 1;
}

bool ParseOptions(int argc, char** argv, Options* a_pOptions, std::string* a_pError) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool bHasValue = i + 1 < argc;
        if (arg == "--out" && bHasValue) {
            a_pOptions->out = argv[++i];
        } else if (arg == "--size" && bHasValue) {
            int w = 0, h = 0;
            char szTail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &szTail) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096) {
                *a_pError = std::string("bad size ") + argv[i] + " (WxH, 1 to 4096)";
                return false;
            }
            a_pOptions->width = w;
            a_pOptions->height = h;
        } else if (arg == "--view" && bHasValue) {
            // Four numbers are a 2D view window, three a view direction.
            float* w = a_pOptions->window;
            float* v = a_pOptions->view;
            char szTail = 0;
            if (std::sscanf(argv[++i], "%f,%f,%f,%f%c", &w[0], &w[1], &w[2], &w[3], &szTail) == 4) {
                if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !(w[2] > 0.0f) || !(w[3] > 0.0f) ||
                    !std::isfinite(w[2]) || !std::isfinite(w[3])) {
                    *a_pError = std::string("bad view window ") + argv[i] + " (X,Y,W,H with W and H above 0)";
                    return false;
                }
                a_pOptions->windowGiven = true;
            } else if (std::sscanf(argv[i], "%f,%f,%f%c", &v[0], &v[1], &v[2], &szTail) != 3 ||
                       v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 1e-12f) {
                *a_pError = std::string("bad view direction ") + argv[i];
                return false;
            } else {
                a_pOptions->viewGiven = true;
            }
        } else if (arg == "--font" && bHasValue) {
            std::string value = argv[++i];
            size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
                *a_pError = "bad font " + value + " (name=file)";
                return false;
            }
            a_pOptions->fonts.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg == "--anim" && bHasValue) {
            a_pOptions->anim = argv[++i];
        } else if (arg == "--time" && bHasValue) {
            char szTail = 0;
            if (std::sscanf(argv[++i], "%f%c", &a_pOptions->time, &szTail) != 1 || !std::isfinite(a_pOptions->time) ||
                a_pOptions->time < 0.0f) {
                *a_pError = std::string("bad time ") + argv[i] + " (seconds, 0 or more)";
                return false;
            }
            a_pOptions->timeGiven = true;
        } else if (arg == "--y-up") {
            a_pOptions->yUp = true;
        } else if (arg == "--lamp" && bHasValue) {
            std::string name = argv[++i];
            a_pOptions->lamp = -2;
            for (size_t k = 0; k < testdata::kSampleLamps.size(); ++k)
                if (name == testdata::kSampleLamps[k].name) a_pOptions->lamp = static_cast<int>(k);
            if (name == "both") a_pOptions->lamp = -1;
            if (a_pOptions->lamp == -2) {
                *a_pError = "bad lamp " + name + " (warm, cold or both)";
                return false;
            }
        } else if (arg == "--own-camera") {
            a_pOptions->ownCamera = true;
        } else if (arg.rfind("--", 0) == 0) {
            *a_pError = "unknown or incomplete option " + arg;
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty() || files.size() > 2 || a_pOptions->out.empty()) {
        *a_pError = "a model, at most one dictionary and --out are needed";
        return false;
    }
    if (a_pOptions->timeGiven && a_pOptions->anim.empty()) {
        *a_pError = "--time needs --anim";
        return false;
    }
    if (a_pOptions->yUp && !a_pOptions->viewGiven) std::swap(a_pOptions->view[1], a_pOptions->view[2]);
    a_pOptions->model = files[0];
    if (files.size() == 2) a_pOptions->textures = files[1];
    return true;
}

bool ReadBytes(const std::string& a_Path, std::vector<uint8_t>* a_pBytes) {
    std::ifstream in(a_Path, std::ios::binary);
    if (!in) return false;
    a_pBytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Reads the file's first chunk, which must be of a_ui32Type, with the given reader.
template <typename T>
T* ReadChunk(const std::string& a_Path, uint32_t a_ui32Type, T* (*a_pfnRead)(BinStream*), std::string* a_pError) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(a_Path, &bytes)) {
        *a_pError = a_Path + ": cannot be read";
        return nullptr;
    }
    if (bytes.size() > 0xFFFFFFFFu) {
        *a_pError = a_Path + ": too large";
        return nullptr;
    }
    KitErrorClear();
    BinStream* pStream = BinStreamOpenMemory(bytes.data(), uint32_t(bytes.size()));
    T* pResult = nullptr;
    ChunkHeaderInfo info;
    if (pStream && BinStreamReadChunkHeaderInfo(pStream, &info)) {
        if (info.m_ui32Type != a_ui32Type) {
            BinStreamFail(pStream, KIT_ERR_BAD_DATA, info.m_ui32Type, "expected chunk 0x%X", a_ui32Type);
        } else if (!KitVersionAccepted(info.m_ui32Version)) {
            BinStreamFail(pStream, KIT_ERR_BAD_VERSION, info.m_ui32Type, "version 0x%X", info.m_ui32Version);
        } else {
            BinStreamChunkScope scope(pStream, info.m_ui32Size);
            pResult = a_pfnRead(pStream);
        }
    }
    if (!pResult) {
        const char* szMessage = KitLastError().m_szMessage;
        *a_pError = a_Path + ": " + (szMessage[0] ? szMessage : "not a readable kit file");
    }
    if (pStream) BinStreamClose(pStream, nullptr);
    return pResult;
}

// The first frame of the tree that carries a bone hierarchy, depth first.
KitHAnimHierarchy* FindHierarchy(KitFrame* a_pFrame) {
    for (; a_pFrame; a_pFrame = a_pFrame->m_pNext) {
        if (KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(a_pFrame)) return pHierarchy;
        if (KitHAnimHierarchy* pHierarchy = FindHierarchy(a_pFrame->m_pChild)) return pHierarchy;
    }
    return nullptr;
}

// The bones an animation moves: every node starts with a key that follows none.
uint32_t AnimatedBones(const KitAnimation* a_pAnimation) {
    uint32_t ui32Bones = 0;
    for (uint32_t k = 0; k < a_pAnimation->m_ui32KeyFrameCount; ++k) {
        int32_t i32Previous = a_pAnimation->m_ui32Scheme == KIT_ANIM_COMPRESSED ? a_pAnimation->m_pCompressed[k].m_i32Previous
                                                                                  : a_pAnimation->m_pStandard[k].m_i32Previous;
        if (i32Previous == kKitNoKeyFrame) ++ui32Bones;
    }
    return ui32Bones;
}

// Plays the animation on the clump's hierarchy at the time and gives it to every skinned
// atomic; false with the reason when it cannot.
bool Pose(KitClump* a_pClump, const KitAnimation* a_pAnimation, float a_fTime, const std::string& a_Name,
          std::string* a_pError) {
    KitHAnimHierarchy* pHierarchy = FindHierarchy(a_pClump->m_pFrame);
    if (!pHierarchy) {
        *a_pError = "the clump has no bone hierarchy to play " + a_Name + " on";
        return false;
    }
    uint32_t ui32Bones = AnimatedBones(a_pAnimation);
    if (ui32Bones != uint32_t(pHierarchy->m_i32NodeCount)) {
        *a_pError = a_Name + ": the animation moves " + std::to_string(ui32Bones) + " bones, the clump's hierarchy has " +
                    std::to_string(pHierarchy->m_i32NodeCount);
        return false;
    }
    if (!KitHAnimHierarchyAttach(pHierarchy) || !KitAnimInterpolatorSetCurrentAnim(pHierarchy->m_pInterpolator, a_pAnimation) ||
        !KitAnimInterpolatorSetCurrentTime(pHierarchy->m_pInterpolator, a_fTime)) {
        *a_pError = a_Name + ": the animation cannot be played on the clump's hierarchy";
        return false;
    }
    KitFrameSyncHierarchy(a_pClump->m_pFrame);
    if (!KitHAnimHierarchyUpdateWorldMatrices(pHierarchy)) {
        *a_pError = "the clump's hierarchy keeps no matrices";
        return false;
    }
    for (KitAtomic* pAtomic = a_pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext)
        if (pAtomic->m_pGeometry && KitGeometryGetSkin(pAtomic->m_pGeometry))
            KitSkinAtomicSetHAnimHierarchy(pAtomic, pHierarchy);
    return true;
}

// The sphere of a posed skinned atomic's vertices (world space), where it has a pose.
bool PosedSphere(KitAtomic* a_pAtomic, float a_afOut[4]) {
    KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    const KitSkin* pSkin = pGeometry ? KitGeometryGetSkin(pGeometry) : nullptr;
    const KitHAnimHierarchy* pHierarchy = pSkin ? KitSkinAtomicGetHAnimHierarchy(a_pAtomic) : nullptr;
    if (!pHierarchy || pSkin->m_ui32VertexCount != uint32_t(pGeometry->m_i32Vertices) ||
        !pGeometry->m_pMorphTargets[0].m_pPositions)
        return false;
    std::vector<KitMatrix> matrices(pSkin->m_ui32BoneCount);
    std::vector<float> positions(size_t(pSkin->m_ui32VertexCount) * 3);
    // Placed as the draw places them.
    const KitMatrix* pWorld = KitSkinAtomicPoseToWorld(a_pAtomic, pHierarchy);
    if (!KitSkinBuildMatrices(pSkin, pHierarchy, pWorld, matrices.data(), uint32_t(matrices.size())) ||
        !KitSkinVertices(pSkin, matrices.data(), uint32_t(matrices.size()), pGeometry->m_pMorphTargets[0].m_pPositions,
                         nullptr, positions.data(), nullptr) ||
        positions.empty())
        return false;
    float afLo[3] = {1e30f, 1e30f, 1e30f}, afHi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t v = 0; v < positions.size(); v += 3)
        for (int k = 0; k < 3; ++k) {
            afLo[k] = std::fmin(afLo[k], positions[v + k]);
            afHi[k] = std::fmax(afHi[k], positions[v + k]);
        }
    float fRadius = 0.0f;
    for (int k = 0; k < 3; ++k) {
        a_afOut[k] = (afLo[k] + afHi[k]) / 2;
        fRadius += (afHi[k] - afLo[k]) * (afHi[k] - afLo[k]) / 4;
    }
    a_afOut[3] = std::sqrt(fRadius);
    return true;
}

// The sphere around every atomic's world sphere (from the vertices where a geometry
// carries none), grown one sphere at a time.
void BoundingSphere(KitClump* a_pClump, float a_afOut[4]) {
    bool bFirst = true;
    a_afOut[0] = a_afOut[1] = a_afOut[2] = 0.0f;
    a_afOut[3] = 1.0f;
    for (KitAtomic* pAtomic = a_pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext) {
        KitGeometry* pGeometry = pAtomic->m_pGeometry;
        if (pGeometry && pAtomic->m_afBoundingSphere[3] <= 0.0f && pGeometry->m_i32Vertices > 0 &&
            pGeometry->m_pMorphTargets[0].m_pPositions) {
            float afLo[3] = {1e30f, 1e30f, 1e30f}, afHi[3] = {-1e30f, -1e30f, -1e30f};
            const float* p = pGeometry->m_pMorphTargets[0].m_pPositions;
            for (int32_t v = 0; v < pGeometry->m_i32Vertices; ++v)
                for (int k = 0; k < 3; ++k) {
                    afLo[k] = std::fmin(afLo[k], p[v * 3 + k]);
                    afHi[k] = std::fmax(afHi[k], p[v * 3 + k]);
                }
            float fRadius = 0.0f;
            for (int k = 0; k < 3; ++k) {
                pAtomic->m_afBoundingSphere[k] = (afLo[k] + afHi[k]) / 2;
                fRadius += (afHi[k] - afLo[k]) * (afHi[k] - afLo[k]) / 4;
            }
            pAtomic->m_afBoundingSphere[3] = std::sqrt(fRadius);
            pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
        }
        float afPosed[4];
        const float* pSphere = PosedSphere(pAtomic, afPosed) ? afPosed : KitAtomicGetWorldBoundingSphere(pAtomic);
        if (bFirst) {
            for (int k = 0; k < 4; ++k) a_afOut[k] = pSphere[k];
            bFirst = false;
            continue;
        }
        float afTo[3] = {pSphere[0] - a_afOut[0], pSphere[1] - a_afOut[1], pSphere[2] - a_afOut[2]};
        float fDistance = std::sqrt(afTo[0] * afTo[0] + afTo[1] * afTo[1] + afTo[2] * afTo[2]);
        if (fDistance + pSphere[3] <= a_afOut[3]) continue;
        if (fDistance + a_afOut[3] <= pSphere[3]) {
            for (int k = 0; k < 4; ++k) a_afOut[k] = pSphere[k];
            continue;
        }
        float fRadius = (fDistance + a_afOut[3] + pSphere[3]) / 2;
        for (int k = 0; k < 3; ++k) a_afOut[k] += afTo[k] * ((fRadius - a_afOut[3]) / fDistance);
        a_afOut[3] = fRadius;
    }
    if (a_afOut[3] <= 0.0f) a_afOut[3] = 1.0f;
}

void Normalise(float v[3]) {
    float fLength = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) v[k] /= fLength;
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The camera's frame: looking along a_afView at the sphere, the world's up axis (z, or y
// with a_bYUp) up in the picture; when looking along that axis, the other one.
void PlaceCamera(KitFrame* a_pFrame, const float a_afView[3], const float a_afSphere[4], float a_fDistance,
                 bool a_bYUp) {
    KitMatrix& m = a_pFrame->m_Modelling;
    float afAt[3] = {a_afView[0], a_afView[1], a_afView[2]};
    Normalise(afAt);
    const int iUp = a_bYUp ? 1 : 2;
    float afWorldUp[3] = {0, 0, 0};
    afWorldUp[std::fabs(afAt[iUp]) > 0.99f ? 3 - iUp : iUp] = 1;
    float afRight[3], afUp[3];
    Cross(afWorldUp, afAt, afRight);  // right x up = at
    Normalise(afRight);
    Cross(afAt, afRight, afUp);
    for (int k = 0; k < 3; ++k) {
        m.m_afRight[k] = afRight[k];
        m.m_afUp[k] = afUp[k];
        m.m_afAt[k] = afAt[k];
        m.m_afPos[k] = a_afSphere[k] - afAt[k] * a_fDistance;
    }
    m.m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
    KitFrameUpdateObjects(a_pFrame);
}

intptr_t QuietProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

// The sample lamps as device lights: each lamp's directional light, and the ambient of the
// one lamp or the mean of both.
void SetSampleLamps(int a_iLamp) {
    KitDeviceLight aLights[testdata::kSampleLamps.size()];
    float afAmbient[3] = {0.0f, 0.0f, 0.0f};
    int iCount = 0;
    for (size_t k = 0; k < testdata::kSampleLamps.size(); ++k) {
        if (a_iLamp >= 0 && static_cast<size_t>(a_iLamp) != k) continue;
        const testdata::SampleLamp& lamp = testdata::kSampleLamps[k];
        KitDeviceLight& light = aLights[iCount++];
        for (int c = 0; c < 3; ++c) {
            light.m_afDirection[c] = lamp.direction[c];
            light.m_afColour[c] = lamp.direct[c] / 255.0f;
            afAmbient[c] += lamp.ambient[c] / 255.0f;
        }
        Normalise(light.m_afDirection);
    }
    for (float& f : afAmbient) f /= static_cast<float>(iCount);
    KitDeviceSetAmbient(afAmbient);
    KitDeviceSetLights(aLights, iCount);
}

// The headless window, the started engine and a camera drawing into a raster of the
// picture's size.
struct Device {
    platform::Window* m_pWindows = nullptr;
    void* m_pWindow = nullptr;
    KitRaster* m_pRaster = nullptr;
    KitRaster* m_pZRaster = nullptr;
    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pFrame = nullptr;
};

bool OpenDevice(int a_iWidth, int a_iHeight, Device* a_pDevice) {
    a_pDevice->m_pWindows = platform::Get().window;
    platform::Window& windows = *a_pDevice->m_pWindows;
    if (!windows.RegisterClass("kitview", &QuietProc) ||
        !(a_pDevice->m_pWindow = windows.Create("kitview", "kitview", a_iWidth, a_iHeight, false)) ||
        !KitEngineInit(nullptr, 0, 0) || !KitEngineOpen(a_pDevice->m_pWindow) || !KitEngineStart())
        return false;
    a_pDevice->m_pRaster = KitRasterCreateTyped(a_iWidth, a_iHeight, 32, KIT_RASTER_TYPE_CAMERA);
    a_pDevice->m_pZRaster = KitRasterCreateTyped(a_iWidth, a_iHeight, 0, KIT_RASTER_TYPE_ZBUFFER);
    a_pDevice->m_pCamera = KitCameraCreate();
    a_pDevice->m_pFrame = KitFrameCreate();
    KitCameraSetFrame(a_pDevice->m_pCamera, a_pDevice->m_pFrame);
    KitCameraSetRaster(a_pDevice->m_pCamera, a_pDevice->m_pRaster);
    KitCameraSetZRaster(a_pDevice->m_pCamera, a_pDevice->m_pZRaster);
    return true;
}

// Shows the camera's raster, reads it back and writes it; false with the reason.
bool WritePicture(Device& a_Device, const Options& a_Options, const uint8_t a_aui8Background[4], size_t* a_pCovered,
                  std::string* a_pError) {
    std::vector<uint8_t> pixels(size_t(a_Options.width) * a_Options.height * 4);
    platform::Gpu& gpu = *platform::Get().gpu;
    if (!KitCameraShowRaster(a_Device.m_pCamera, a_Device.m_pWindow, 0) ||
        !gpu.ReadPixels(0, 0, a_Options.width, a_Options.height, pixels.data())) {
        *a_pError = "the picture could not be read back";
        return false;
    }
    // Rows come back bottom first.
    size_t row = size_t(a_Options.width) * 4;
    std::vector<uint8_t> top(pixels.size());
    for (int y = 0; y < a_Options.height; ++y)
        std::memcpy(top.data() + size_t(y) * row, pixels.data() + size_t(a_Options.height - 1 - y) * row, row);
    if (!platform::WritePng(a_Options.out.c_str(), a_Options.width, a_Options.height, top.data(), a_pError)) return false;
    *a_pCovered = 0;
    for (size_t p = 0; p < top.size(); p += 4) *a_pCovered += std::memcmp(top.data() + p, a_aui8Background, 3) != 0 ? 1 : 0;
    return true;
}

// Also after a failed OpenDevice: what it reached is taken down.
void CloseDevice(Device* a_pDevice) {
    if (!a_pDevice->m_pWindows) return;
    KitCameraDestroy(a_pDevice->m_pCamera);
    KitFrameDestroyHierarchy(a_pDevice->m_pFrame);
    KitRasterDestroy(a_pDevice->m_pRaster);
    KitRasterDestroy(a_pDevice->m_pZRaster);
    KitEngineStop();
    KitEngineClose();
    KitEngineTerm();
    if (a_pDevice->m_pWindow) a_pDevice->m_pWindows->Destroy(a_pDevice->m_pWindow);
    *a_pDevice = Device();
}

// The type of a file's first chunk, 0 when it cannot be read.
uint32_t FirstChunkType(const std::string& a_Path) {
    std::ifstream in(a_Path, std::ios::binary);
    uint8_t aui8Type[4] = {};
    if (!in.read(reinterpret_cast<char*>(aui8Type), 4)) return 0;
    return uint32_t(aui8Type[0]) | uint32_t(aui8Type[1]) << 8 | uint32_t(aui8Type[2]) << 16 | uint32_t(aui8Type[3]) << 24;
}

// The box around what a 2D object tree shows, in the coordinates of its parent.
class Bounds2d {
public:
    void Add(const Graphic2d* a_pObject, const KitMatrix& a_Parent, uint32_t a_ui32Nesting = 0) {
        if (!(a_pObject->m_ui32Flags & GRAPHIC2D_VISIBLE) || a_ui32Nesting > 64) return;
        KitMatrix placed;
        KitMatrixMultiply(&placed, &a_pObject->m_Matrix, &a_Parent);
        switch (a_pObject->m_ui32Kind) {
            case GRAPHIC2D_SCENE:
                for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount && a_pObject->m_pChildren; ++i)
                    Add(&a_pObject->m_pChildren[i], placed, a_ui32Nesting + 1);
                break;
            case GRAPHIC2D_SHAPE:
                for (uint32_t i = 0; a_pObject->m_pShape && i < a_pObject->m_pShape->m_ui32NodeCount; ++i)
                    if (a_pObject->m_pShape->m_pNodes[i].m_pBrush) AddPath(a_pObject->m_pShape->m_pNodes[i].m_pPath, placed);
                break;
            case GRAPHIC2D_PATH: AddPath(a_pObject->m_pPath, placed); break;
            case GRAPHIC2D_STRING: AddString(a_pObject, placed); break;
            default: break;
        }
    }
    bool Empty() const { return !(m_afBox[0] <= m_afBox[2] && m_afBox[1] <= m_afBox[3]); }
    const float* Box() const { return m_afBox; }

private:
    void AddPoint(const KitMatrix& a_Matrix, float a_fX, float a_fY) {
        const float afIn[3] = {a_fX, a_fY, 0.0f};
        float afOut[3];
        KitMatrixTransformPoint(&a_Matrix, afIn, afOut);
        if (!std::isfinite(afOut[0]) || !std::isfinite(afOut[1])) return;
        m_afBox[0] = std::min(m_afBox[0], afOut[0]), m_afBox[2] = std::max(m_afBox[2], afOut[0]);
        m_afBox[1] = std::min(m_afBox[1], afOut[1]), m_afBox[3] = std::max(m_afBox[3], afOut[1]);
    }
    void AddPath(const Path2d* a_pPath, const KitMatrix& a_Matrix) {
        uint32_t ui32Chain = 0;
        for (const Path2d* pSub = a_pPath; pSub && ui32Chain < 4096; pSub = pSub->m_pNext, ++ui32Chain)
            for (uint32_t i = 0; pSub->m_pNodes && i < pSub->m_ui32NodeCount; ++i)
                AddPoint(a_Matrix, pSub->m_pNodes[i].m_fX, pSub->m_pNodes[i].m_fY);
    }
    void AddString(const Graphic2d* a_pString, const KitMatrix& a_Matrix) {
        const Font2d* pFont = a_pString->m_pFont;
        if (!pFont || !a_pString->m_pText || (a_pString->m_ui32Flags & GRAPHIC2D_NO_FONT)) return;
        // The text's units as the toolkit draws them: two bytes each with a wide font.
        std::vector<uint16_t> units;
        const uint8_t* pText = reinterpret_cast<const uint8_t*>(a_pString->m_pText);
        const uint64_t ui64Bytes = uint64_t(a_pString->m_ui32TextLength) * 2 + 2;
        const bool bWide = (pFont->m_ui32Flags & FONT2D_WIDE) != 0;
        for (uint64_t i = 0; i + (bWide ? 1 : 0) < ui64Bytes; i += bWide ? 2 : 1) {
            uint16_t ui16Unit = bWide ? uint16_t(pText[i] | pText[i + 1] << 8) : pText[i];
            if (!ui16Unit) break;
            units.push_back(ui16Unit);
        }
        const float fHeight = a_pString->m_fHeight;
        const float fWidth = Font2dGetStringWidthW(pFont, units.data(), uint32_t(units.size()), fHeight);
        const float fBottom = -pFont->m_fBaseline * fHeight;
        AddPoint(a_Matrix, 0.0f, fBottom);
        AddPoint(a_Matrix, fWidth, fBottom);
        AddPoint(a_Matrix, 0.0f, fBottom + fHeight);
        AddPoint(a_Matrix, fWidth, fBottom + fHeight);
    }

    float m_afBox[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
};

// The view around the box, a twentieth wider each side, widened to the picture's shape.
Kit2dView FitView(const float a_afBox[4], int a_iWidth, int a_iHeight) {
    float fWidth = std::max(a_afBox[2] - a_afBox[0], 1e-3f), fHeight = std::max(a_afBox[3] - a_afBox[1], 1e-3f);
    float fCentreX = (a_afBox[0] + a_afBox[2]) / 2, fCentreY = (a_afBox[1] + a_afBox[3]) / 2;
    fWidth *= 1.1f, fHeight *= 1.1f;
    const float fAspect = float(a_iWidth) / float(a_iHeight);
    if (fWidth / fHeight < fAspect)
        fWidth = fHeight * fAspect;
    else
        fHeight = fWidth / fAspect;
    return Kit2dView{fCentreX - fWidth / 2, fCentreY - fHeight / 2, fWidth, fHeight};
}

uint32_t CountObjects(const Graphic2d* a_pObject, uint32_t a_ui32Nesting = 0) {
    uint32_t ui32Count = 1;
    if (a_ui32Nesting < 64)
        for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount && a_pObject->m_pChildren; ++i)
            ui32Count += CountObjects(&a_pObject->m_pChildren[i], a_ui32Nesting + 1);
    return ui32Count;
}

Maestro2d* ReadMaestro(BinStream* a_pStream) { return MaestroStreamRead(nullptr, a_pStream); }

// The 2D mode: fonts, then the scene or the animation, drawn fitted into the picture.
int Run2d(const Options& a_Options, uint32_t a_ui32Type) {
    if (a_Options.viewGiven) return Refuse("a 2D file takes a view window X,Y,W,H, not a direction");
    if (!a_Options.anim.empty() || a_Options.timeGiven || a_Options.lamp != -1 || a_Options.yUp || a_Options.ownCamera)
        return Refuse("--anim, --time, --lamp, --y-up and --own-camera are for models, not 2D files");
    std::string error;
    KitTexDictionary* pDictionary = nullptr;
    if (!a_Options.textures.empty() &&
        !(pDictionary = ReadChunk(a_Options.textures, CHUNK_TEXTURE_DICTIONARY, TexDictionaryStreamRead, &error)))
        return Refuse(error);
    // Brushes find their textures, and bitmap fonts their pages, in the dictionary.
    KitTexDictionarySetCurrent(pDictionary);
    FontSetTextureDictionary(pDictionary);
    Graphic2d* pScene = nullptr;
    Maestro2d* pMaestro = nullptr;
    for (const auto& [name, file] : a_Options.fonts) {
        Font2d* pFont = ReadChunk(file, CHUNK_FONT2D, FontStreamRead, &error);
        if (!pFont) break;
        FontRegisterName(pFont, name.c_str());
    }
    if (error.empty()) {
        if (a_ui32Type == CHUNK_SCENE2D)
            pScene = ReadChunk(a_Options.model, CHUNK_SCENE2D, SceneStreamRead, &error);
        else if ((pMaestro = ReadChunk(a_Options.model, CHUNK_MAESTRO2D, ReadMaestro, &error)))
            pScene = pMaestro->m_pScene;
    }

    int iResult = 1;
    Device device;
    if (!error.empty()) {
        Refuse(error);
    } else if (!pScene) {
        Refuse(a_Options.model + ": the animation has no scene to draw");
    } else if (!OpenDevice(a_Options.width, a_Options.height, &device)) {
        Refuse("no drawing device");
    } else {
        Bounds2d bounds;
        bounds.Add(pScene, KitMatrix{});
        Kit2dView view;
        if (a_Options.windowGiven)
            view = {a_Options.window[0], a_Options.window[1], a_Options.window[2], a_Options.window[3]};
        else if (!bounds.Empty())
            view = FitView(bounds.Box(), a_Options.width, a_Options.height);
        Kit2dOpen(device.m_pCamera);
        Kit2dGet()->SetViewWindow(view);
        const uint8_t aBackground[4] = {64, 72, 96, 255};
        KitCameraClear(device.m_pCamera, aBackground, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z);
        if (KitCameraBeginUpdate(device.m_pCamera)) {
            Graphic2dRender(pScene);
            KitCameraEndUpdate(device.m_pCamera);
        }
        Kit2dClose();
        size_t covered = 0;
        if (!WritePicture(device, a_Options, aBackground, &covered, &error)) {
            Refuse(error);
        } else {
            std::printf("%s: 2D %s of %u objects, view %g,%g %gx%g, %dx%d, %zu pixels covered\n", a_Options.out.c_str(),
                        pMaestro ? "animation" : "scene", CountObjects(pScene), view.m_fX, view.m_fY, view.m_fWidth,
                        view.m_fHeight, a_Options.width, a_Options.height, covered);
            iResult = 0;
        }
    }
    if (pMaestro)
        Maestro2dDestroy(pMaestro);
    else
        Graphic2dDestroy(pScene);
    FontListClose();
    FontSetTextureDictionary(nullptr);
    KitTexDictionarySetCurrent(nullptr);
    KitTexDictionaryDestroy(pDictionary);
    CloseDevice(&device);
    return iResult;
}

int Run3d(const Options& options) {
    if (options.windowGiven) return Refuse("a model takes a view direction X,Y,Z, not a window");
    if (!options.fonts.empty()) return Refuse("--font is for 2D files");
    std::string error;
    KitTexDictionary* pDictionary = nullptr;
    if (!options.textures.empty() &&
        !(pDictionary = ReadChunk(options.textures, CHUNK_TEXTURE_DICTIONARY, TexDictionaryStreamRead, &error)))
        return Refuse(error);
    KitClump* pClump = ReadChunk(options.model, CHUNK_CLUMP, ClumpStreamRead, &error);
    if (!pClump) {
        KitTexDictionaryDestroy(pDictionary);
        return Refuse(error);
    }

    KitAnimation* pAnimation = nullptr;
    if (!options.anim.empty()) {
        pAnimation = ReadChunk(options.anim, CHUNK_ANIMATION, AnimationStreamRead, &error);
        if (!pAnimation || !Pose(pClump, pAnimation, options.time, options.anim, &error)) {
            KitAnimationDestroy(pAnimation);
            KitClumpDestroy(pClump);
            KitTexDictionaryDestroy(pDictionary);
            return Refuse(error);
        }
    }

    int iResult = 1;
    Device device;
    if (!OpenDevice(options.width, options.height, &device)) {
        Refuse("no drawing device");
    } else {
        KitCamera* pCamera = device.m_pCamera;
        KitFrame* pCameraFrame = device.m_pFrame;
        KitFrameSyncHierarchy(pClump->m_pFrame);
        float afSphere[4];
        BoundingSphere(pClump, afSphere);
        // A 60 degree view across the narrower side, the sphere inside it.
        float fHalf = std::tan(30.0f * 3.14159265f / 180.0f);
        float fAspect = float(options.height) / float(options.width);
        KitCameraSetViewWindow(pCamera, fAspect < 1 ? fHalf / fAspect : fHalf, fAspect < 1 ? fHalf : fHalf * fAspect);
        float fDistance = afSphere[3] * 1.05f / std::sin(std::atan(fHalf));
        KitCameraSetNearClipPlane(pCamera, std::fmax(fDistance - afSphere[3] * 1.5f, fDistance * 0.01f));
        KitCameraSetFarClipPlane(pCamera, fDistance + afSphere[3] * 1.5f);
        PlaceCamera(pCameraFrame, options.view, afSphere, fDistance, options.yUp);
        if (options.ownCamera) {
            KitCamera* pOwn = pClump->m_pCameras;
            if (!pOwn || !pOwn->m_pFrame) {
                Refuse(options.model + ": the clump has no camera");
                pOwn = nullptr;
            } else {
                // Its frame, view window (stretched to the picture's shape) and clip planes.
                pCameraFrame->m_Modelling = *KitFrameGetLTM(pOwn->m_pFrame);
                KitFrameUpdateObjects(pCameraFrame);
                KitCameraSetViewWindow(pCamera, pOwn->m_afViewWindow[0], pOwn->m_afViewWindow[0] * fAspect);
                KitCameraSetViewOffset(pCamera, pOwn->m_afViewOffset[0], pOwn->m_afViewOffset[1]);
                KitCameraSetNearClipPlane(pCamera, pOwn->m_fNearClip);
                KitCameraSetFarClipPlane(pCamera, pOwn->m_fFarClip);
                KitCameraSetProjection(pCamera, pOwn->m_i32Projection);
            }
        }

        SetSampleLamps(options.lamp);

        const uint8_t aBackground[4] = {64, 72, 96, 255};
        KitCameraClear(pCamera, aBackground, KIT_CAMERA_CLEAR_IMAGE | KIT_CAMERA_CLEAR_Z);
        int iDrawn = 0;
        if (KitCameraBeginUpdate(pCamera)) {
            for (KitAtomic* pAtomic = pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext)
                if (KitAtomicRender(pAtomic)) ++iDrawn;
            KitCameraEndUpdate(pCamera);
        }
        size_t covered = 0;
        if (!WritePicture(device, options, aBackground, &covered, &error)) {
            Refuse(error);
        } else {
            std::printf("%s: %d of %u atomics drawn, %dx%d, %zu pixels covered\n", options.out.c_str(), iDrawn,
                        KitClumpAtomicCount(pClump), options.width, options.height, covered);
            iResult = 0;
        }
    }
    KitClumpDestroy(pClump);
    KitAnimationDestroy(pAnimation);
    KitTexDictionaryDestroy(pDictionary);
    CloseDevice(&device);
    return iResult;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fputs(kUsage, stderr);
        return Refuse(error);
    }
    // Headless unless told otherwise.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::Platform::UseReal();
    KitAttachPlugins();
    const uint32_t ui32Type = FirstChunkType(options.model);
    if (ui32Type == CHUNK_SCENE2D || ui32Type == CHUNK_MAESTRO2D) return Run2d(options, ui32Type);
    return Run3d(options);
}
