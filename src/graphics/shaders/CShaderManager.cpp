/*
 * Loads precompiled vertex and pixel shaders from a cache file into two tables keyed by
 * CShaderKey, and frees them again. LoadCache opens the file and hands the stream to ReadCache,
 * which runs ReadSection for one stage and then the other; ReadSection has each new record built
 * by CreateVertexShader or CreatePixelShader. The detected device level and m_bEnabled gate
 * loading and level queries, while the override pipeline has a switch of its own.
 */
#include "graphics/shaders/CShaderManager.h"

#include <algorithm>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/shaders/CPixelShader.h"
#include "graphics/shaders/CShaderConstant.h"
#include "graphics/shaders/CVertexShader.h"
#include "graphics/shaders/ShaderCreate.h"
#include "graphics/shaders/ShaderTokenBuffer.h"
#include "platform/Files.h"
#include "platform/kit/scene/KitShader.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"

K_REGISTER_CLASS(CShaderManager);

CShaderManager* CShaderManager::s_pInstance = nullptr;

CShaderManager::CShaderManager()
    : m_pOverridePipeline(nullptr),
      m_bAlternateLayout(0),
      m_ui32RequiredLevel(kLevelModel2),
      m_ui32DetectedLevel(kLevelNone),
      m_bEnabled(0),
      m_bOverride(0) {
    s_pInstance = this;
    DetectShaderLevel();
    // DetectShaderLevel may just have set the switch, so it is cleared after the call; the
    // detected level stays readable.
    m_bEnabled = 0;
    m_bAlternateLayout = 0;
    CShaderConstant::CreateBanks();
}

CShaderManager::~CShaderManager() {
    // Shaders that Release has not taken go with the tables.
    ReleaseShaders(m_PixelShaders);
    ReleaseShaders(m_VertexShaders);
    KitPipelineDestroy(m_pOverridePipeline);
    m_pOverridePipeline = nullptr;
    CShaderConstant::FreeBanks();
    // Only the published instance withdraws itself, so destroying an older manager leaves a newer
    // one's pointer in place.
    if (s_pInstance == this) s_pInstance = nullptr;
}

// Null entries are normal here, since ReadSection stores one for a shader the device refused.
void CShaderManager::ReleaseShaders(CShaderTable& a_Table) {
    a_Table.ForEach([](CShader*& a_pShader) {
        if (!a_pShader) return;
        a_pShader->Release();
        delete a_pShader;
        a_pShader = nullptr;
    });
    a_Table.Clear();
}

void CShaderManager::Release() {
    m_Pairs.Clear();
    ReleaseShaders(m_PixelShaders);
    ReleaseShaders(m_VertexShaders);
}

uint32_t CShaderManager::LevelOf(uint32_t a_ui32Version, uint32_t a_ui32Version20, uint32_t a_ui32Version30) {
    if (a_ui32Version == a_ui32Version20) return kLevelModel2;
    if (a_ui32Version == a_ui32Version30) return kLevelModel3;
    return kLevelNone;
}

void CShaderManager::DetectShaderLevel() {
    uint32_t ui32Vertex = 0, ui32Pixel = 0;
    KitShaderGetDeviceVersions(&ui32Vertex, &ui32Pixel);
    DetectShaderLevel(ui32Vertex, ui32Pixel);
}

void CShaderManager::DetectShaderLevel(uint32_t a_ui32VertexVersion, uint32_t a_ui32PixelVersion) {
    m_bEnabled = 0;
    uint32_t ui32Vertex = LevelOf(a_ui32VertexVersion, KIT_VS_2_0, KIT_VS_3_0);
    uint32_t ui32Pixel = LevelOf(a_ui32PixelVersion, KIT_PS_2_0, KIT_PS_3_0);
    // The weaker stage decides: 3.0 vertex with 2.0 pixel gives min(6, 4) = 4, which still meets
    // the default requirement of 4. A stage at neither version gives 0 and leaves the manager
    // disabled.
    m_ui32DetectedLevel = std::min(ui32Vertex, ui32Pixel);
    m_bEnabled = m_ui32DetectedLevel >= m_ui32RequiredLevel ? 1 : 0;
}

bool CShaderManager::IsLevelSupported(int32_t a_i32ShaderType) const {
    if (!m_bEnabled) return false;
    // Type 10 needs level 6 whatever m_ui32RequiredLevel says, so a device at level 4 can support
    // the other types but not this one.
    uint32_t ui32Required = a_i32ShaderType == 10 ? kLevelModel3 : m_ui32RequiredLevel;
    return m_ui32DetectedLevel >= ui32Required;
}

// True means that the override is in force, not that a pipeline was set: a null or skinned atomic
// is left alone and still gives true.
bool CShaderManager::ApplyOverride(KitAtomic* a_pAtomic) {
    if (!m_bOverride || !m_pOverridePipeline) return false;
    if (a_pAtomic && !(a_pAtomic->m_pGeometry && KitGeometryGetSkin(a_pAtomic->m_pGeometry)))
        KitAtomicSetPipeline(a_pAtomic, m_pOverridePipeline);
    return true;
}

void CShaderManager::SetOverrideForTest(KitPipeline* a_pPipeline) {
    // Passing the pipeline already held must not destroy it. Null destroys the held one and turns
    // the override off.
    if (m_pOverridePipeline != a_pPipeline) KitPipelineDestroy(m_pOverridePipeline);
    m_pOverridePipeline = a_pPipeline;
    m_bOverride = a_pPipeline ? 1 : 0;
}

void CShaderManager::LoadCache() {
    if (!m_bEnabled) return;
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    if (!pFiles) return;
    char szPath[CKFileSystem::kPathSize];
    if (FormatBounded(szPath, sizeof(szPath), "%s%s", pFiles->GetExePath(), kCacheName) < 0) return;
    // The cache's folders are named the Windows way; this system separates them with its own.
    platform::ToNativePath(szPath, szPath, sizeof(szPath));
    CKStream* pStream = pFiles->Open(szPath, 0, CKFileSystem::KIND_FILE, CKFileSystem::ROOT_NONE, 0, 0, 0);
    if (!pStream) return;
    ReadCache(pStream);
    // ReadCache reports no result, so the stream is closed either way; shaders read before a
    // failure stay in their tables.
    pFiles->Close(pStream);
}

void CShaderManager::ReadCache(CKStream* a_pStream) {
    // The loops in ReadSection stop on this error state, so one left from earlier use would end
    // the reading at once.
    a_pStream->ClearReadError();
    // The pixel section begins where the vertex section ends, so it can be found only after that
    // one was read to its end.
    if (ReadSection(a_pStream, false)) ReadSection(a_pStream, true);
}

bool CShaderManager::ReadSection(CKStream* a_pStream, bool a_bPixel) {
    CShaderTable& table = a_bPixel ? m_PixelShaders : m_VertexShaders;
    const CShaderTable::MatchRule rule = a_bPixel ? &CShaderKey::MatchesPixel : &CShaderKey::MatchesVertex;
    // Every record takes at least 19 bytes, so a count past the file's end ends with it.
    uint32_t ui32Count = a_pStream->ReadU32();
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CShaderKey key;
        if (!key.Read(a_pStream)) return false;
        // The first record to match under the stage's rule wins. The tokens of a later one must
        // still be passed over, or the next key would be read from the middle of them.
        if (table.Find(key, rule)) {
            if (!SkipShaderTokens(a_pStream)) return false;
            continue;
        }
        CShader* pShader = a_bPixel ? static_cast<CShader*>(CreatePixelShader(key, a_pStream))
                                    : static_cast<CShader*>(CreateVertexShader(key, a_pStream));
        // A null shader alone is no failure; the stream's error state tells an unreadable record
        // from one that the device refused.
        if (a_pStream->HasReadError()) return false;
        // A shader the device refused still takes its key's place, without an object. No
        // entry holds an equal key (it would have matched), so nothing is replaced.
        if (!table.Insert(key, pShader)) {
            delete pShader;
            return false;
        }
    }
    // When the count itself cannot be read the loop does not start, and the failure is reported
    // here.
    return !a_pStream->HasReadError();
}
