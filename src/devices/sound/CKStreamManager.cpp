/*
 * Keeps the list of the level's stream waves and passes notifications on to them. Init ties it to
 * the instance manager, Load replaces the wave list from a record, and PreUnload empties it. The
 * waves belong to others: only the pointer arrays are freed here.
 */
#include "devices/sound/CKStreamManager.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/objects/CKObject.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "formats/KitError.h"

namespace {

int Refuse(CKStream* a_pStream, const char* a_szWhat) {
    // Records the refusal with the stream position and returns 0, so that Load can return the
    // result directly.
    KitErrorSet(KIT_MODULE_AUDIO, KIT_ERR_BAD_DATA, 0, static_cast<uint64_t>(a_pStream->Tell()),
                "K_Err: stream manager record: %s", a_szWhat);
    return 0;
}

}  // namespace

CKStreamManager::CKStreamManager()
    : m_ppGroups(nullptr),
      m_ui32GroupCapacity(0),
      m_ui32GroupCount(0),
      m_ppStreamWaves(nullptr),
      m_ui32WaveCapacity(0),
      m_ui32WaveCount(0),
      m_bHold(0),
      m_pInstances(nullptr) {}

CKStreamManager::~CKStreamManager() {
    PreUnload();
    delete[] m_ppGroups;
    delete[] m_ppStreamWaves;
}

void CKStreamManager::Init(CKSoundInstanceManager* a_pInstances) {
    m_pInstances = a_pInstances;
    if (!m_ppGroups) m_ppGroups = new (std::nothrow) CKStreamGroup*[2]();
    // A repeated Init keeps an existing array and notes capacity 2, which every array here has at
    // least. A larger one merely counts as smaller until Load replaces it.
    m_ui32GroupCapacity = m_ppGroups ? 2 : 0;
    if (!m_ppStreamWaves) m_ppStreamWaves = new (std::nothrow) CKObject*[2]();
    m_ui32WaveCapacity = m_ppStreamWaves ? 2 : 0;
    m_ui32GroupCount = m_ui32WaveCount = 0;
    m_bHold = 0;
}

void CKStreamManager::PreUnload() {
    // Only the counts clear, so Notify visits no wave of a level that is going away.
    m_ui32GroupCount = 0;
    m_ui32WaveCount = 0;
}

int CKStreamManager::Notify(int a_iCode) {
    for (uint32_t i = 0; i < m_ui32WaveCount; ++i)
        if (m_ppStreamWaves[i]) m_ppStreamWaves[i]->Notify(a_iCode);
    return 1;
}

int CKStreamManager::Load(CKStream* a_pStream) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return Refuse(a_pStream, "stream wave count exceeds the stream");
    CKObject** ppWaves = m_ppStreamWaves;
    uint32_t ui32Capacity = m_ui32WaveCapacity;
    // A larger array is prepared beside the old one, which stays in use until the record is
    // accepted. With capacity 2 and a count of 5 the new array gets 6 slots.
    if (ui32Count > ui32Capacity) {
        ppWaves = new (std::nothrow) CKObject*[ui32Count + 1]();
        if (!ppWaves) return Refuse(a_pStream, "no memory for the stream waves");
        ui32Capacity = ui32Count + 1;
    }
    CKObject** ppRead = ui32Count ? new (std::nothrow) CKObject*[ui32Count]() : nullptr;
    if (ui32Count && !ppRead) {
        // The array is freed only if it was newly made. When the old one was large enough, ppWaves
        // is the member itself and must survive.
        if (ppWaves != m_ppStreamWaves) delete[] ppWaves;
        return Refuse(a_pStream, "no memory for the stream waves");
    }
    if (ui32Count) StreamReadObjectRefs(a_pStream, ppRead, ui32Count);
    const uint32_t ui32Groups = a_pStream->ReadU32();
    const bool bBad = a_pStream->HasReadError();
    // The group count follows the wave references, and a record that names groups is refused as a
    // whole. The members have not been touched yet, so the earlier list stays valid.
    if (bBad || ui32Groups != 0) {
        delete[] ppRead;
        if (ppWaves != m_ppStreamWaves) delete[] ppWaves;
        return Refuse(a_pStream, bBad ? "bad stream wave reference or record cut short"
                                      : "stream groups are not supported yet");
    }
    // From here on nothing can fail, so the old array can go.
    if (ppWaves != m_ppStreamWaves) {
        delete[] m_ppStreamWaves;
        m_ppStreamWaves = ppWaves;
        m_ui32WaveCapacity = ui32Capacity;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) m_ppStreamWaves[i] = ppRead[i];
    m_ui32WaveCount = ui32Count;
    delete[] ppRead;
    return 1;
}

CKStreamGroup* CKStreamManager::FindGroup(const char*) const { return nullptr; }

CKStreamGroup* CKStreamManager::GetOrCreateGroup(const char* a_szName, uint32_t) { return FindGroup(a_szName); }

float CKStreamManager::GetMusicCoefficient() const { return 1.0f; }

float CKStreamManager::GetSpeechCoefficient() const { return 1.0f; }

float CKStreamManager::GetBaseVolume(const char*) const { return 1.0f; }

void CKStreamManager::SetMusicVolume(float) {}

void CKStreamManager::SetSpeechVolume(float) {}

void CKStreamManager::ResetGroupVolumes() {}

uint32_t CKStreamManager::CountPlayers() const { return 0; }

void CKStreamManager::PauseAll() {}

void CKStreamManager::ResumeAll() {}

void CKStreamManager::Hold() {
    m_bHold = 1;
    // Music played through the instance manager is stopped as part of the hold.
    if (m_pInstances) m_pInstances->StopMusicSounds();
}

void CKStreamManager::Update(CKTimer*) {}

bool CKStreamManager::TestAll(int) { return true; }
