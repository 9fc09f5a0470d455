/*
 * Keeps a stack of weather requests and shows the top one through a single working preset,
 * m_pLive, which the per-frame code paints from. SetPreset switches at once: it copies a preset's
 * look into m_pLive, sets the cloud layer and freezes or thaws the nodes. A timed push or pop only
 * starts a blend; Update then mixes the two colours into m_pLive each frame and ends with
 * SetPreset, while the cloud layer runs its own blend. Load must have filled the preset list and
 * the stack before any of this works; AfterLoad shows preset 0, and Restart goes back to the
 * level's default preset.
 */
#include "effects/sky/CKHkWeatherCenter.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKTimer.h"
#include "effects/sky/CCloudsNodeFx.h"
#include "effects/sky/CKWeatherPreset.h"
#include "gameplay/CKHook.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkWeatherCenter);

namespace {

constexpr const char* kWeatherRecord = "weather centre";

// The video settings' background colour, alpha byte 0; black without settings.
uint32_t WeatherDefaultClear(const CDisplay* a_pDisplay) {
    const CApplicationRecord* pRecord = a_pDisplay->GetRecord();
    if (!pRecord) return 0;
    const uint8_t* p = pRecord->m_aui8BackColor;
    // The first byte lands in the lowest place, the order UpdateSky also packs: bytes 0x10, 0x20,
    // 0x30 give 0x302010.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void WeatherSetClear(uint32_t a_ui32Colour) {
    CDisplay* pDisplay = CDisplay::Get();
    // The display is written only when the colour changes, so UpdateSky can call this every frame.
    // The comparison covers all 32 bits, and the callers here leave the top byte 0.
    if (pDisplay && pDisplay->GetClearColour() != a_ui32Colour) pDisplay->SetClearColour(a_ui32Colour);
}

void WeatherClearToDefault() {
    if (CDisplay* pDisplay = CDisplay::Get()) WeatherSetClear(WeatherDefaultClear(pDisplay));
}

uint8_t WeatherMixByte(uint8_t a_ui8From, uint8_t a_ui8To, float a_fT) {
    // The sum is clamped before the cast, because converting a float outside the byte range is
    // undefined. The fraction is cut, not rounded: 10 to 20 at 0.25 gives 12.5, stored as 12.
    const float f = (1.0f - a_fT) * float(a_ui8From) + a_fT * float(a_ui8To);
    return f <= 0.0f ? 0 : f >= 255.0f ? 255 : static_cast<uint8_t>(f);
}

CColor WeatherMix(const CColor& a_From, const CColor& a_To, float a_fT) {
    return {WeatherMixByte(a_From.r, a_To.r, a_fT), WeatherMixByte(a_From.g, a_To.g, a_fT),
            WeatherMixByte(a_From.b, a_To.b, a_fT), WeatherMixByte(a_From.a, a_To.a, a_fT)};
}

// Back into [-1, 1] by whole steps.
float WeatherWrap(float a_f) { return (a_f > 1.0f || a_f < -1.0f) ? a_f - std::trunc(a_f) : a_f; }

bool WeatherCloudsOff(CKObject* a_pObject, uint32_t) {
    // The cast holds because BindQuery stores this centre as the binding's object along with this
    // function.
    return static_cast<CKHkWeatherCenter*>(a_pObject)->AreCloudsOff();
}

// A blend time that blends: above 0 and finite.
bool WeatherBlends(float a_fTime) { return a_fTime > 0.0f && std::isfinite(a_fTime); }

}  // namespace

// Progress 1 means that no blend is running, so Update leaves the colours alone until StartBlend
// sets it to 0.
CKHkWeatherCenter::CKHkWeatherCenter()
    : m_pClouds(nullptr), m_pSkyNode(nullptr), m_pLayerNode(nullptr), m_pExtraNode(nullptr), m_pLive(nullptr),
      m_ppPresets(nullptr), m_ui8PresetCount(0), m_Stack(), m_ui8DefaultPreset(0), m_ui8From(0), m_ui8To(0),
      m_fBlendRate(1.0f), m_fBlendProgress(1.0f) {}

CKHkWeatherCenter::~CKHkWeatherCenter() {
    m_Stack.Clear();
    MemFree(m_ppPresets);
}

// ---------------------------------------------------------------- record

int CKHkWeatherCenter::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The hook fields are remembered first because the hook record is read straight into this
    // object. Everything after it goes into locals, so a refusal only has to restore these fields
    // and free the array.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CNode *pSky = nullptr, *pLayer = nullptr, *pExtra = nullptr;
    CCloudsNodeFx* pClouds = nullptr;
    StreamReadRef(a_pStream, &pSky);
    StreamReadRef(a_pStream, &pLayer);
    StreamReadRef(a_pStream, &pExtra);
    StreamReadRef(a_pStream, &pClouds);
    const uint8_t N = a_pStream->ReadU8();
    // At least one slot is requested, so a null result always means that memory ran out and never
    // that the list was empty.
    CKObject** ppRead = static_cast<CKObject**>(MemCalloc(N ? N : 1, sizeof(CKObject*)));
    auto refuse = [&](const char* a_szFormat, unsigned a_uValue) {
        MemFree(ppRead);
        kept.Restore(this);
        return RefuseRecord(a_pStream, kWeatherRecord, a_szFormat, a_uValue);
    };
    if (!ppRead) return refuse("no memory for %u presets", N);
    if (N) StreamReadObjectRefs(a_pStream, ppRead, N);
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    CKWeatherPreset* pLive = nullptr;
    StreamReadRef(a_pStream, &pLive);
    const uint8_t ui8Default = a_pStream->ReadU8();
    // Read errors are checked before the contents, since the count and references mean nothing
    // after a failed read.
    if (a_pStream->HasReadError()) return refuse("cut short, or a node or layer of another kind (%u presets)", N);
    // Every operation shows a preset of the list through the working one: none may be missing.
    if (N == 0) return refuse("%u presets: a sky needs at least one", N);
    // The order of the tests matters: without a resolver the entries are not examined as objects
    // at all, and a null entry is turned away before its kind is asked for.
    for (uint32_t i = 0; i < N; ++i)
        if (!bResolved || !ppRead[i] || !StreamObjectIsKindOf(ppRead[i], CKWeatherPreset::kClassId))
            return refuse("preset %u is no weather preset", i);
    if (!pLive) return refuse("no working preset (%u presets)", N);
    if (ui8Default >= N) return refuse("its own weather is preset %u, past the presets", ui8Default);

    // From here on nothing can fail, so the old state may go. Only the old pointer array is freed,
    // not the presets it names.
    MemFree(m_ppPresets);
    m_ppPresets = reinterpret_cast<CKWeatherPreset**>(ppRead);
    // The array is reused in place: slot i is read as a CKObject pointer and written back as a
    // preset pointer, so each entry gets a proper cast. The centre now owns the block and frees it
    // in Release or the destructor.
    for (uint32_t i = 0; i < N; ++i) m_ppPresets[i] = static_cast<CKWeatherPreset*>(ppRead[i]);
    m_ui8PresetCount = N;
    m_pSkyNode = pSky;
    m_pLayerNode = pLayer;
    m_pExtraNode = pExtra;
    m_pClouds = pClouds;
    m_pLive = pLive;
    m_ui8DefaultPreset = ui8Default;
    m_ui8From = m_ui8To = 0;
    m_fBlendProgress = 1.0f;
    m_fBlendRate = 1.0f;
    // The stack starts on preset 0, which AfterLoad shows. The default preset read above comes
    // into use in Restart.
    ResetStack(0);
    return 1;
}

// The order must match Load field by field. The stack and a running blend are not written; Load
// starts both afresh.
int CKHkWeatherCenter::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKHook::SaveHookRecord(this, a_pStream);
    StreamWriteObjectRef(a_pStream, m_pSkyNode);
    StreamWriteObjectRef(a_pStream, m_pLayerNode);
    StreamWriteObjectRef(a_pStream, m_pExtraNode);
    StreamWriteObjectRef(a_pStream, m_pClouds);
    a_pStream->WriteU8(m_ui8PresetCount);
    if (m_ui8PresetCount)
        StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppPresets), m_ui8PresetCount);
    StreamWriteObjectRef(a_pStream, m_pLive);
    a_pStream->WriteU8(m_ui8DefaultPreset);
    return 1;
}

int CKHkWeatherCenter::AfterLoad(int a_iKind) {
    CKHookRoot::AfterLoad(a_iKind);
    SetPreset(0);
    return 1;
}

void CKHkWeatherCenter::Release() {
    m_Stack.Clear();
    MemFree(m_ppPresets);
    m_ppPresets = nullptr;
    // A zero count and a null working preset make SetPreset, PushPreset, PopPreset and Update
    // return early after a release.
    m_ui8PresetCount = 0;
    m_pLive = nullptr;
    m_pClouds = nullptr;
    m_pSkyNode = m_pLayerNode = m_pExtraNode = nullptr;
}

// ---------------------------------------------------------------- stack

void CKHkWeatherCenter::ResetStack(uint8_t a_ui8Base) {
    m_Stack.Clear();
    // With this entry in place the stack is never empty while running, since PopPreset leaves the
    // last one alone.
    m_Stack.PushFront({a_ui8Base, this});
}

uint8_t CKHkWeatherCenter::GetTopPreset() const {
    const auto* pNode = m_Stack.GetHead();
    return pNode ? pNode->m_Value.m_ui8Preset : 255;
}

uint8_t CKHkWeatherCenter::GetBasePreset() const {
    const auto* pNode = m_Stack.GetHead();
    if (!pNode) return 255;
    while (pNode->m_pNext) pNode = pNode->m_pNext;
    return pNode->m_Value.m_ui8Preset;
}

// A centre without a cloud layer counts as having its clouds off.
bool CKHkWeatherCenter::AreCloudsOff() const { return !m_pClouds || !m_pClouds->IsEnabled(); }

void CKHkWeatherCenter::SetPreset(uint8_t a_ui8Preset) {
    if (a_ui8Preset >= m_ui8PresetCount || !m_pLive) return;
    const CKWeatherPreset& preset = *m_ppPresets[a_ui8Preset];
    // Making both ends the same preset and the progress 1 cancels a running blend, and gives the
    // next StartBlend its starting colours.
    m_ui8From = m_ui8To = a_ui8Preset;
    m_fBlendProgress = 1.0f;
    m_pLive->CopyLookFrom(preset);
    if (m_pClouds) {
        if (preset.HasClouds()) {
            // A layer already on keeps its clouds where they are.
            if (!m_pClouds->IsEnabled()) m_pClouds->Enable(true);
            m_pClouds->SetParameters(preset.m_Clouds);
        } else {
            m_pClouds->Enable(false);
        }
    }
    if (m_pLayerNode) m_pLayerNode->SetFrozen((preset.m_ui8PresetFlags & CKWeatherPreset::kNoLayer) != 0);
    if (m_pExtraNode) m_pExtraNode->SetFrozen((preset.m_ui8PresetFlags & CKWeatherPreset::kNoExtra) != 0);
    if (m_pSkyNode) {
        if (preset.m_ui8PresetFlags & CKWeatherPreset::kNoSky) {
            m_pSkyNode->SetFrozen(true);
        } else {
            m_pSkyNode->SetFrozen(false);
            // With a sky node showing, the clear colour returns to the default. Under kNoSky it is
            // left to UpdateSky, which sets it from the sky colour each frame.
            WeatherClearToDefault();
        }
    }
}

void CKHkWeatherCenter::StartBlend(uint8_t a_ui8To, float a_fBlendTime) {
    m_ui8To = a_ui8To;
    m_fBlendProgress = 0.0f;
    // The rate is the share of the blend per unit of time: a blend time of 4 gives 0.25, so a
    // frame of 0.5 adds 0.125 and eight such frames finish it. A time of 0 would divide by zero,
    // so callers test WeatherBlends first. m_ui8From stays at the preset SetPreset last showed.
    m_fBlendRate = 1.0f / a_fBlendTime;
}

void CKHkWeatherCenter::PushPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) {
    // Refusing bad indexes here keeps every stack entry valid, which PopPreset relies on when it
    // looks up the new top without a check.
    if (a_ui8Preset >= m_ui8PresetCount) return;
    // The entry is pushed before the way of showing it is chosen, so the requester can pop it even
    // when the preset appears at once.
    m_Stack.PushFront({a_ui8Preset, a_pRequester});
    const CKWeatherPreset& preset = *m_ppPresets[a_ui8Preset];
    if (!WeatherBlends(a_fBlendTime) || !preset.HasClouds()) {
        SetPreset(a_ui8Preset);
        return;
    }
    // Only the colours and clouds move during the blend. The nodes are frozen or thawed when
    // Update reaches the end and calls SetPreset.
    StartBlend(a_ui8Preset, a_fBlendTime);
    if (m_pClouds) {
        // Restarted from the set last shown, then eased towards the pushed one.
        m_pClouds->Enable(true);
        m_pClouds->BlendTo(preset.m_Clouds, a_fBlendTime);
    }
}

void CKHkWeatherCenter::PopPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) {
    if (a_ui8Preset >= m_ui8PresetCount) return;
    const CKWeatherRequest wanted{a_ui8Preset, a_pRequester};
    // The bottom entry is the level's own weather: whatever it holds, it stays.
    for (auto it = m_Stack.Begin(); it.m_pCurrent && it.m_pCurrent->m_pNext; it.Advance()) {
        if (!(it.m_pCurrent->m_Value == wanted)) continue;
        // Whether the entry was the top is read before the erase, which changes the links the
        // iterator stands on.
        const bool bWasTop = it.m_pPrevious == nullptr;
        m_Stack.EraseAt(it);
        if (!bWasTop) return;  // the shown preset stays
        const uint8_t ui8Top = GetTopPreset();
        if (!WeatherBlends(a_fBlendTime)) {
            SetPreset(ui8Top);
            return;
        }
        StartBlend(ui8Top, a_fBlendTime);
        if (m_pClouds) m_pClouds->BlendTo(m_ppPresets[ui8Top]->m_Clouds, a_fBlendTime);
        return;
    }
}

// ---------------------------------------------------------------- messages and phases

int CKHkWeatherCenter::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case kMsgSetLevelPreset: {
            // A missing parameter becomes 255, which can never pass the test below: the count is a
            // byte, so the highest possible index is 254.
            const uint8_t ui8Preset = a_pParam ? *static_cast<const uint8_t*>(a_pParam) : 255;
            if (ui8Preset < m_ui8PresetCount && m_Stack.GetHead()) {
                auto* pBottom = m_Stack.GetHead();
                while (pBottom->m_pNext) pBottom = pBottom->m_pNext;
                pBottom->m_Value.m_ui8Preset = ui8Preset;
                // The test compares preset numbers, not entries. A requester's entry on top that
                // holds the same preset also triggers SetPreset, which ends a running blend.
                if (GetTopPreset() == ui8Preset) SetPreset(ui8Preset);
            }
            return 0;
        }
        case kMsgCloudsOff: {
            const bool bOff = a_pParam && *static_cast<const uint8_t*>(a_pParam) != 0;
            // The two flags are opposites, so equality means the layer is not yet as asked: off
            // wanted while on, or on wanted while off. A null parameter asks for on.
            if (m_pClouds && bOff == m_pClouds->IsEnabled()) m_pClouds->Enable(!bOff);
            return 0;
        }
        default:
            return CKHookRoot::HandleMessage(a_ui16Message, a_pParam);
    }
}

int CKHkWeatherCenter::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    if (a_pBinding->m_ui32QueryId != kQueryCloudsOff) return CKHookRoot::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &WeatherCloudsOff);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKHkWeatherCenter::Restart(int) {
    if (!m_ui8PresetCount) return;
    // SetPreset below has the last word and turns the layer off again if the default preset has no
    // clouds.
    if (m_pClouds) m_pClouds->Enable(true);
    // All requesters' entries are dropped here; a later pop from one of them finds no match and
    // does nothing.
    ResetStack(m_ui8DefaultPreset);
    SetPreset(m_ui8DefaultPreset);
}

void CKHkWeatherCenter::StopRunning() {
    if (m_pClouds) m_pClouds->Enable(false);
    WeatherClearToDefault();
}

// ---------------------------------------------------------------- per frame

void CKHkWeatherCenter::Update(CKTimer* a_pFrame) {
    if (!m_pLive || !m_ui8PresetCount) return;
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    if (m_fBlendProgress < 1.0f) {
        // The blend advances before UpdateLayer and UpdateSky run, so both paint with this frame's
        // colours.
        m_fBlendProgress += fDt * m_fBlendRate;
        if (m_fBlendProgress >= 1.0f) {
            SetPreset(m_ui8To);
        } else if (m_ui8From < m_ui8PresetCount && m_ui8To < m_ui8PresetCount) {
            // The colours blend straight; the clouds blend on their own, eased.
            const float t = m_fBlendProgress > 0.0f ? m_fBlendProgress : 0.0f;
            const CKWeatherPreset& from = *m_ppPresets[m_ui8From];
            const CKWeatherPreset& to = *m_ppPresets[m_ui8To];
            m_pLive->m_LayerColour = WeatherMix(from.m_LayerColour, to.m_LayerColour, t);
            m_pLive->m_SkyColour = WeatherMix(from.m_SkyColour, to.m_SkyColour, t);
        }
    }
    UpdateLayer(fDt);
    UpdateSky();
}

void CKHkWeatherCenter::PaintGeometry(CGeometry* a_pGeometry, const CColor& a_Colour) {
    // The alpha rule works on a copy, so the colour held in the working preset keeps its real
    // alpha. With the data flag set, alpha 128 on material kind 3 is painted as 255 and opaque,
    // while kind 0 keeps 128 and is translucent.
    CColor colour = a_Colour;
    if (colour.a < 255 && (a_pGeometry->m_ui32Flags & CRendable::kTranslucentByData)) {
        const uint32_t ui32Kind = a_pGeometry->GetMaterialKind();
        if (ui32Kind >= 1 && ui32Kind <= 6) colour.a = 255;
    }
    a_pGeometry->m_Colour = colour;
    a_pGeometry->SetTranslucent(colour.a < 255);
}

void CKHkWeatherCenter::UpdateLayer(float a_fDt) {
    if (!m_pLayerNode || (m_pLive->m_ui8PresetFlags & CKWeatherPreset::kNoLayer)) return;
    // Only the node's first geometry is painted and scrolled, unlike the sky node, where the whole
    // list is painted.
    CGeometry* pGeometry = m_pLayerNode->m_pFirstRenderable;
    if (!pGeometry) return;
    PaintGeometry(pGeometry, m_pLive->m_LayerColour);
    CMaterial* pMaterial = pGeometry->GetMaterial();
    CMatrix* pTransform = pMaterial ? pMaterial->GetUVTransform() : nullptr;
    if (!pTransform) return;
    // Scroll speed times frame time is added to the offset: 0.9 plus 0.5 * 0.4 gives 1.1, wrapped
    // to 0.1. Wrapping keeps the offset small, so float precision does not fade over a long run.
    pTransform->m_Pos.x = WeatherWrap(pTransform->m_Pos.x + m_pLive->m_fLayerScrollU * a_fDt);
    pTransform->m_Pos.y = WeatherWrap(pTransform->m_Pos.y + m_pLive->m_fLayerScrollV * a_fDt);
    // The matrix now holds an offset, so the identity mark must go, or code trusting it could skip
    // the transform.
    pTransform->m_ui32Flags &= ~CMatrix::kFlagIdentity;
}

void CKHkWeatherCenter::UpdateSky() {
    if (!m_pSkyNode) return;
    const CColor& sky = m_pLive->m_SkyColour;
    if (m_pLive->m_ui8PresetFlags & CKWeatherPreset::kNoSky) {
        // A renderer that does not clear the frame has no use for the colour.
        const CRenderer* pRenderer = CRenderer::GetInstance();
        if (pRenderer && (pRenderer->GetFlags() & CRenderer::kFlagNoClear)) return;
        WeatherSetClear(uint32_t(sky.r) | uint32_t(sky.g) << 8 | uint32_t(sky.b) << 16);
        return;
    }
    uint32_t ui32Walked = 0;
    // The count bounds the walk, so a list linked back on itself cannot hang the frame.
    for (CGeometry* p = m_pSkyNode->m_pFirstRenderable; p && ui32Walked < CNode::kMaxRenderables;
         p = p->m_pNextGeometry, ++ui32Walked)
        PaintGeometry(p, sky);
}
