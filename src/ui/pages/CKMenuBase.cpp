/*
 * Runs a menu page built around a flash movie: it loads the page's tables, turns movie messages
 * into flags, and opens, updates and closes the page with its widgets and background video.
 * HandleMessage raises a flag for a message, the next update frame in OnFrame acts on it and lets
 * the class's Update see it, and then the flags are cleared. A change of menu is only noted by
 * SetNextMenu and reaches the game manager when the commit flag comes. Movie transitions and the
 * menu video are tied together, so the movie can wait for a video frame and a stopped segment can
 * be started again. Derived classes supply their own fixed tables through getters that may return
 * null.
 */
#include "ui/pages/CKMenuBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/CKInput.h"
#include "devices/video/CKVideo.h"
#include "devices/video/CKVideoSegment.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CSGLeaf.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashMessageIn.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceWidget.h"

namespace {

constexpr const char* kPageRecord = "menu page";

void ReadVector(CKStream* a_pStream, CVector3* a_pOut) {
    a_pOut->x = a_pStream->ReadF32();
    a_pOut->y = a_pStream->ReadF32();
    a_pOut->z = a_pStream->ReadF32();
}

void ReadVector(CKStream* a_pStream, CVector2* a_pOut) {
    a_pOut->x = a_pStream->ReadF32();
    a_pOut->y = a_pStream->ReadF32();
}

// A table count the stream can hold at a_ui32EntrySize bytes per entry and the bound
// allows; otherwise the record is refused.
bool ReadTableCount(CKStream* a_pStream, const char* a_szTable, uint32_t a_ui32EntrySize, uint32_t a_ui32Bound,
                    uint32_t* a_pCount, bool* a_pRefused) {
    // The two failures are told apart: a short read leaves a_pRefused alone and Load reports it,
    // while a count out of bounds is reported here and sets a_pRefused so that Load does not
    // report it twice. The count is written only on success.
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return false;
    if (ui32Count > a_ui32Bound || !a_pStream->CheckCount(ui32Count, a_ui32EntrySize)) {
        RefuseRecord(a_pStream, kPageRecord, "its %s table claims %u entries", a_szTable, ui32Count);
        *a_pRefused = true;
        return false;
    }
    *a_pCount = ui32Count;
    return true;
}

// Exactly a_ui32Count entries (none for 0).
template <class T, uint32_t D>
bool AllocateTable(CKArray<T, D>& a_rTable, uint32_t a_ui32Count) {
    if (a_ui32Count == 0) return true;
    return a_rTable.Allocate(a_ui32Count) && a_rTable.SetCount(a_ui32Count);
}

// Gives null for a null node and for an object that is no particle node, so callers need a single
// test.
CKParticlesNodeInterface* AsParticles(CKObject* a_pNode) { return dynamic_cast<CKParticlesNodeInterface*>(a_pNode); }

}  // namespace

CKMenuBase::CKMenuBase() {
    // The tables start empty with their growth steps as capacities.
    m_aMenuLinks.m_ui32Capacity = 5;
    m_aNodeAnims.m_ui32Capacity = 5;
    m_aSpriteAnims.m_ui32Capacity = 5;
    m_aHighlights.m_ui32Capacity = 5;
    m_aVideoCues.m_ui32Capacity = 8;
    m_apWidgets.m_ui32Capacity = 3;
}

CKMenuBase::~CKMenuBase() { FreeTables(); }

// Shared by the destructor, Release and Load. The counts go to 0 along with the storage, so loops
// that run by count find no entries until the next load.
void CKMenuBase::FreeTables() {
    FreePtrArray(m_apWidgets);
    for (auto* pTable : {&m_aVideoCues.m_ui32Count, &m_aHighlights.m_ui32Count, &m_aSpriteAnims.m_ui32Count,
                         &m_aNodeAnims.m_ui32Count, &m_aMenuLinks.m_ui32Count})
        *pTable = 0;
    FreeArrayStorage(m_aVideoCues);
    FreeArrayStorage(m_aHighlights);
    FreeArrayStorage(m_aSpriteAnims);
    FreeArrayStorage(m_aNodeAnims);
    FreeArrayStorage(m_aMenuLinks);
}

void CKMenuBase::Release() {
    FreeTables();
    m_ui32Flags = 0;
    CKMenuRoot::Release();
}

// Null both without a manager and with one that does not implement the menu interface; callers
// have to test the result.
CKMenuGameManagerInterface* CKMenuBase::GetGameManager() const {
    return dynamic_cast<CKMenuGameManagerInterface*>(m_pGameManager);
}

bool CKMenuBase::IsMovieLoaded() const { return m_pFlashUI && m_pFlashUI->IsLoaded(); }

bool CKMenuBase::IsMovieOpen() const { return m_pFlashUI && m_pFlashUI->GetOpenState() == CKFlashUI::STATE_OPEN; }

bool CKMenuBase::IsTakingPart(int a_iPlayer) const {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    return pGame && pGame->IsMenuPlayer(a_iPlayer);
}

CKTimer* CKMenuBase::Timer() {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}

// Without a clock the timer is null and the frame time is 0, so time stands still rather than
// failing.
float CKMenuBase::FrameTime() { return CKInterfaceWidget::FrameTime(Timer()); }

void CKMenuBase::SetVisible(bool a_bVisible) {
    m_ui32Flags = a_bVisible ? (m_ui32Flags | FLAG_VISIBLE) : (m_ui32Flags & ~FLAG_VISIBLE);
}

// ------------------------------------------------------------------ loading

int CKMenuBase::Load(CKStream* a_pStream, int a_iKind) {
    // Returns 1 for a refused record as well; the stream's error mark carries the failure.
    if (a_iKind != 0) return 1;
    // The old tables go before anything is read, because AllocateTable does nothing for a count of
    // 0 and would otherwise leave old entries in place.
    FreeTables();
    // Both references wait in locals until the tables have been read, so the page never points at
    // a movie or manager from a record that failed.
    CKObject* pGameManager = StreamReadRef<CKObject>(a_pStream);
    CKFlashUI* pMovie = StreamReadRef<CKFlashUI>(a_pStream);
    bool bRefused = false;
    if (!a_pStream->HasReadError()) LoadTables(a_pStream, &bRefused);
    if (!a_pStream->HasReadError()) {
        m_pGameManager = pGameManager;
        m_pFlashUI = pMovie;
        return 1;
    }
    // Nothing half read stays behind: the page is left as an empty one.
    if (!bRefused) RefuseRecord(a_pStream, kPageRecord, "short read or a reference of the wrong kind");
    FreeTables();
    m_ui32Flags = 0;
    m_pGameManager = nullptr;
    m_pFlashUI = nullptr;
    // The class's tables are not owned here and cannot be freed like the others, so their entries
    // are emptied in place.
    for (uint32_t i = 0, n = GetLinkCount(); i < n && GetLinks(); ++i) GetLinks()[i] = {nullptr, nullptr};
    for (uint8_t i = 0, n = GetRecordCount(); i < n && GetRecords(); ++i) {
        GetRecords()[i].m_pNode = nullptr;
        // With both counts at 0 the slots of the record are no longer walked. The capacity stays,
        // since it describes the class's array and not the data.
        GetRecords()[i].m_ui32FixedCount = GetRecords()[i].m_ui32SlotCount = 0;
    }
    for (uint8_t i = 0, n = GetMessageCount(); i < n && GetMessageTable(); ++i) GetMessageTable()[i] = nullptr;
    for (uint8_t i = 0, n = GetElementCount(); i < n && GetElements(); ++i) GetElements()[i] = nullptr;
    for (uint8_t i = 0, n = GetReferenceCount(); i < n && GetReferences(); ++i) GetReferences()[i] = nullptr;
    return 1;
}

// A short read or a reference of the wrong kind marks the stream; a count that was
// refused has said why (a_pRefused).
void CKMenuBase::LoadTables(CKStream* a_pStream, bool* a_pRefused) {
    // The tables are read in the fixed order of the stream, so moving a block breaks the reading
    // of what follows it. Each block stops at the first error and leaves the cleaning up to Load.
    CKStream& s = *a_pStream;
    uint32_t ui32Count = 0;

    // The entry size is the bytes one entry takes in the stream, here a 4-byte id and a 4-byte
    // reference. It lets a count be refused before memory is allocated for it.
    if (!ReadTableCount(a_pStream, "link", 8, kMaxTableEntries, &ui32Count, a_pRefused)) return;
    if (!AllocateTable(m_aMenuLinks, ui32Count)) return s.SetReadError();
    // Entries are stored last first: with 3 links the first one read goes to index 2. The video
    // cues and the class's message, element and reference tables run forwards instead, so the
    // direction of each loop matters.
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        m_aMenuLinks[i].m_ui32MenuId = s.ReadU32();
        m_aMenuLinks[i].m_pObject = StreamReadRef<CKObject>(a_pStream);
    }
    if (CKMenuClassLink* pLinks = GetLinks()) {
        // This count comes from the class, so the stream only has to prove that it holds that many
        // pairs.
        const uint32_t ui32Links = GetLinkCount();
        if (!s.CheckCount(ui32Links, 8)) return;
        for (uint32_t i = ui32Links; i-- > 0 && !s.HasReadError();) {
            pLinks[i].m_pFirst = StreamReadRef<CKObject>(a_pStream);
            pLinks[i].m_pSecond = StreamReadRef<CKObject>(a_pStream);
        }
    }
    if (s.HasReadError()) return;

    // Two references and 14 floats each.
    if (!ReadTableCount(a_pStream, "node animation", 64, kMaxTableEntries, &ui32Count, a_pRefused)) return;
    if (!AllocateTable(m_aNodeAnims, ui32Count)) return s.SetReadError();
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        CKMenuNodeAnim& r = m_aNodeAnims[i];
        r = CKMenuNodeAnim{};
        r.m_pHotSpot = StreamReadRef<CFlashHotSpot>(a_pStream);
        r.m_pNode = StreamReadRef<CSGLeaf>(a_pStream);
        ReadVector(a_pStream, &r.m_vAmplitude);
        ReadVector(a_pStream, &r.m_vFrequency);
        ReadVector(a_pStream, &r.m_vPhase);
        r.m_fSpeedPeak = s.ReadF32();
        // Only the middle value comes from the stream; the outer two start at 1. Values in braces
        // are evaluated in order, so the read falls between the peak before it and the peak after
        // it.
        r.m_SpeedApproach = {1.0f, s.ReadF32(), 1.0f};
        r.m_fScalePeak = s.ReadF32();
        r.m_ScaleApproach = {1.0f, s.ReadF32(), 1.0f};
        r.m_fBaseScale = s.ReadF32();
    }
    if (s.HasReadError()) return;

    // Two references and 11 floats each.
    if (!ReadTableCount(a_pStream, "sprite animation", 52, kMaxTableEntries, &ui32Count, a_pRefused)) return;
    if (!AllocateTable(m_aSpriteAnims, ui32Count)) return s.SetReadError();
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        CKMenuSpriteAnim& r = m_aSpriteAnims[i];
        r = CKMenuSpriteAnim{};
        r.m_pHotSpot = StreamReadRef<CFlashHotSpot>(a_pStream);
        r.m_pObject2d = StreamReadRef<CObject2dBase>(a_pStream);
        ReadVector(a_pStream, &r.m_vAmplitude);
        ReadVector(a_pStream, &r.m_vFrequency);
        ReadVector(a_pStream, &r.m_vPhase);
        r.m_FirstApproach = {1.0f, s.ReadF32(), 1.0f};
        r.m_SecondApproach = {1.0f, s.ReadF32(), 1.0f};
        r.m_fFirstPeak = s.ReadF32();
        r.m_fSecondPeak = s.ReadF32();
        r.m_fTimeFactor = s.ReadF32();
        // Not in the record, unlike the base scale of a node animation. ResetElements puts this
        // one back to 1 but leaves the loaded node scale alone.
        r.m_fBaseScale = 1.0f;
    }
    if (s.HasReadError()) return;

    // Four references and a float each; the hot spot comes last.
    if (!ReadTableCount(a_pStream, "highlight", 20, kMaxTableEntries, &ui32Count, a_pRefused)) return;
    if (!AllocateTable(m_aHighlights, ui32Count)) return s.SetReadError();
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) {
        CKMenuHighlight& r = m_aHighlights[i];
        r.m_pNode = StreamReadRef<CKObject>(a_pStream);
        r.m_pShowMessage = StreamReadRef<CKFlashMessageIn>(a_pStream);
        r.m_pHideMessage = StreamReadRef<CKFlashMessageIn>(a_pStream);
        r.m_fDuration = s.ReadF32();
        r.m_pHotSpot = StreamReadRef<CFlashHotSpot>(a_pStream);
        // Marks the highlight as not running until HandleMessage gives it an end time.
        r.m_fEndTime = kIdleTime;
    }
    if (s.HasReadError()) return;

    LoadMarkerRecords(a_pStream, a_pRefused);
    if (s.HasReadError()) return;

    // The class's own tables: their counts are the class's, not the data's.
    if (CKFlashMessageIn** ppMessages = GetMessageTable()) {
        const uint8_t ui8Count = GetMessageCount();
        if (!s.CheckCount(ui8Count, 4)) return;
        for (uint8_t i = 0; i < ui8Count && !s.HasReadError(); ++i)
            ppMessages[i] = StreamReadRef<CKFlashMessageIn>(a_pStream);
    }
    if (CKFlashElementBase** ppElements = GetElements()) {
        const uint8_t ui8Count = GetElementCount();
        if (!s.CheckCount(ui8Count, 4)) return;
        for (uint8_t i = 0; i < ui8Count && !s.HasReadError(); ++i)
            ppElements[i] = StreamReadRef<CKFlashElementBase>(a_pStream);
    }
    if (s.HasReadError()) return;

    if (!ReadTableCount(a_pStream, "video cue", 12, kMaxTableEntries, &ui32Count, a_pRefused)) return;
    if (!AllocateTable(m_aVideoCues, ui32Count)) return s.SetReadError();
    for (uint32_t i = 0; i < ui32Count && !s.HasReadError(); ++i) {
        CKMenuVideoCue& r = m_aVideoCues[i];
        r.m_pMessage = StreamReadRef<CKFlashMessageIn>(a_pStream);
        r.m_pSegment = StreamReadRef<CKVideoSegment>(a_pStream);
        r.m_i32Frame = s.ReadI32();
    }
    if (CKObject** ppReferences = GetReferences()) {
        const uint8_t ui8Count = GetReferenceCount();
        if (!s.CheckCount(ui8Count, 4)) return;
        for (uint8_t i = 0; i < ui8Count && !s.HasReadError(); ++i)
            ppReferences[i] = StreamReadRef<CKObject>(a_pStream);
    }
    // Held in a local because the widget table still follows; the page takes the flags only after
    // it. If a widget reference fails, Load sets them back to 0.
    const uint32_t ui32Flags = s.ReadU32();
    if (s.HasReadError()) return;

    // Widget indices are bytes and 255 means none.
    if (!ReadTableCount(a_pStream, "widget", 4, kNone, &ui32Count, a_pRefused)) return;
    // Room for three widgets is made even for an empty table, and larger tables round up to a
    // multiple of three: 7 widgets give (7 + 2) / 3 * 3 = 9 places.
    if (!m_apWidgets.Allocate(3) || (ui32Count > 3 && !m_apWidgets.Reserve((ui32Count + 2) / 3 * 3)) ||
        !m_apWidgets.SetCount(ui32Count))
        return s.SetReadError();
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();)
        m_apWidgets[i] = StreamReadRef<CKInterfaceWidget>(a_pStream);
    m_ui32Flags = ui32Flags;
    return;
}

void CKMenuBase::LoadMarkerRecords(CKStream* a_pStream, bool* a_pRefused) {
    CKStream& s = *a_pStream;
    CKMenuMarkerRecord* pRecords = GetRecords();
    // A class without marker records reads nothing here, whatever its record count says.
    const uint8_t ui8Count = pRecords ? GetRecordCount() : 0;
    for (uint8_t i = 0; i < ui8Count && !s.HasReadError(); ++i) {
        CKMenuMarkerRecord& r = pRecords[i];
        CKObject* pNode = StreamReadRef<CKObject>(a_pStream);
        const uint32_t ui32Fixed = s.ReadU32();
        const uint32_t ui32Slots = s.ReadU32();
        const uint32_t ui32Stored = s.ReadU32();
        if (s.HasReadError()) return;
        // The arrays belong to the class and have a fixed size, so the counts must be checked
        // before the first write. With a capacity of 8, a record of 6 slots, 2 fixed and 4 stored
        // passes; 9 slots, or 7 stored of 6, are refused.
        CKFlashElementBase** ppObjects = GetRecordObjects(i);
        // The class's arrays hold m_ui32Capacity entries: the data's counts stay within.
        if (ui32Slots > r.m_ui32Capacity || ui32Fixed > ui32Slots || ui32Stored > ui32Slots ||
            (ui32Slots && !ppObjects) || !s.CheckCount(ui32Stored, 4)) {
            RefuseRecord(a_pStream, kPageRecord, "marker record %u claims %u of %u slots (%u fixed) for %u entries", i,
                         ui32Stored, ui32Slots, ui32Fixed, r.m_ui32Capacity);
            *a_pRefused = true;
            return;
        }
        // Taken only after the check, so other code can walk the slots by these counts without
        // passing the capacity.
        r.m_pNode = pNode;
        r.m_ui32FixedCount = ui32Fixed;
        r.m_ui32SlotCount = ui32Slots;
        for (uint32_t j = 0; j < ui32Stored && !s.HasReadError(); ++j)
            ppObjects[j] = StreamReadRef<CKFlashElementBase>(a_pStream);
    }
    return;
}

int CKMenuBase::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    // The movie is hidden before OnLoaded runs, so the class's own setup starts from a hidden
    // movie.
    if (m_pFlashUI) m_pFlashUI->SetHidden(true);
    OnLoaded();
    return 1;
}

// ------------------------------------------------------------------ messages

int CKMenuBase::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Other messages return 1 and are left alone; the message-in case returns 0, whether or not an
    // entry matched.
    if (a_ui16Message != kMsgMessageIn) return 1;
    // Empty table entries must not match a message that names nothing.
    if (!a_pParam) return 0;
    const CKFlashMessageIn* pElement = static_cast<const CKFlashMessageIn*>(a_pParam);
    CKMenuGameManagerInterface* pGame = GetGameManager();
    const bool bModal = pGame && pGame->IsModalFrame();
    for (uint32_t i = m_aHighlights.Count(); i-- > 0;) {
        CKMenuHighlight& r = m_aHighlights[i];
        CKParticlesNodeInterface* pNode = AsParticles(r.m_pNode);
        // A highlight without a hot spot counts as on screen. A modal frame or an off-screen hot
        // spot blocks only the show message; the hide message below still stops the particles.
        const bool bOnScreen = !r.m_pHotSpot || !r.m_pHotSpot->IsOffScreen();
        if (!bModal && bOnScreen && pElement == r.m_pShowMessage) {
            if (pNode) {
                pNode->SetVisible(true);
                pNode->SetEmitting(true);
            }
            // The end time is on the page's own clock, m_fTime: a duration of 2 started at 40 ends
            // at 42. It is set even when the highlight has no particle node.
            r.m_fEndTime = m_fTime + r.m_fDuration;
        }
        if (pElement == r.m_pHideMessage && pNode) pNode->SetEmitting(false);
    }
    if (CKFlashMessageIn** ppMessages = GetMessageTable()) {
        uint8_t* pFlags = GetMessageFlags();
        // One message raises at most one flag, that of the last table entry naming it. The flag
        // stays up until ClearMessageFlags.
        for (uint8_t i = GetMessageCount(); i-- > 0;) {
            if (ppMessages[i] != pElement) continue;
            if (pFlags) pFlags[i] = 1;
            break;
        }
    }
    for (uint32_t i = m_aVideoCues.Count(); i-- > 0;) {
        const CKMenuVideoCue& r = m_aVideoCues[i];
        if (r.m_pMessage != pElement) continue;
        if (r.m_pSegment) {
            r.m_pSegment->Play(CKVideoSegment::kModeDefault);
            // A segment that is not ready puts the movie into transition until the menu video
            // reaches the cue's frame; the update frame in OnFrame watches for it. Frame 0 means
            // no wait.
            if (!r.m_pSegment->m_ui8Ready && r.m_i32Frame != 0) {
                m_i32ResumeFrame = r.m_i32Frame;
                if (m_pFlashUI) m_pFlashUI->SetInTransition();
            }
        }
        break;
    }
    return 0;
}

void CKMenuBase::ClearMessageFlags() {
    if (uint8_t* pFlags = GetMessageFlags())
        for (uint8_t i = 0, n = GetMessageCount(); i < n; ++i) pFlags[i] = 0;
}

// ------------------------------------------------------------------ the frame

uint8_t CKMenuBase::OnFrame(int a_iMode, uint8_t a_ui8Argument) {
    // The code below relies on this test, since it uses m_pFlashUI without asking again.
    if (!IsMovieLoaded()) return GetResult();
    uint8_t* pFlags = GetMessageFlags();
    const uint8_t ui8Messages = pFlags ? GetMessageCount() : 0;
    // A class with no flags, or with fewer than the special indices need, reads as not flagged
    // instead of reading past its array.
    auto flag = [&](uint8_t a_ui8Index) { return a_ui8Index < ui8Messages && pFlags[a_ui8Index]; };
    switch (a_iMode) {
        case FRAME_UPDATE: {
            InputStep();
            // A message that comes with the hold flag waits for the commit.
            if (flag(kHoldFlag)) {
                // Only one message is parked, the one with the highest index: with flags 3 and 5
                // up, 5 waits and 3 is still seen by this frame's Update.
                for (uint8_t i = ui8Messages; i-- > 0;) {
                    if (i == kHoldFlag || !pFlags[i]) continue;
                    m_ui8PendingFlag = i;
                    pFlags[i] = 0;
                    break;
                }
            }
            if (flag(kCommitFlag)) {
                if (m_ui32Flags & FLAG_NEXT_MENU)
                    if (CKMenuGameManagerInterface* pGame = GetGameManager()) pGame->SetNextMenu(m_ui8NextMenu);
                // The parked flag is raised again before Update runs, so the class handles it in
                // the same frame as the commit. The index is checked against the flag count before
                // the write.
                if (m_ui8PendingFlag != kNone) {
                    if (m_ui8PendingFlag < ui8Messages) pFlags[m_ui8PendingFlag] = 1;
                    m_ui8PendingFlag = kNone;
                }
            }
            if (flag(kCloseFlag)) Close();
            if (m_i32ResumeFrame >= 0) {
                CKMenuGameManagerInterface* pGame = GetGameManager();
                CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr;
                // With a resume frame of 100, frame 99 still waits and frame 100 opens the movie.
                // A paused video is resumed, as it would otherwise never get there.
                if (pVideo && pVideo->GetCurrentFrame() < m_i32ResumeFrame) {
                    if (pVideo->m_ui32Flags & CKVideo::kPaused) pVideo->Resume();
                } else {
                    // Without a menu video nothing can reach the frame: the hold ends.
                    m_i32ResumeFrame = -1;
                    m_pFlashUI->SetOpen();
                }
            }
            break;
        }
        case FRAME_OPEN:
            if (!IsBusy()) Open();
            // Comes after Open, so that flags raised while the page opens are dropped together
            // with old ones.
            ClearMessageFlags();
            m_ui8PendingFlag = kNone;
            m_i32ResumeFrame = -1;
            m_ui32Flags &= ~FLAG_VALIDATE_LATCH;
            for (int iPlayer = kPlayerCount - 1; iPlayer >= 0; --iPlayer) {
                m_afPressTimer[iPlayer] = 0.0f;
                // Read after Open, because ResetElements sets the selections to 0 and this loop
                // stores what GetSelectedButton gives for the opened page.
                m_aui8Selected[iPlayer] = GetSelectedButton(iPlayer);
                m_afRepeatTimer[iPlayer] = kRepeatTime;
            }
            m_fShortcutTimer = 0.0f;
            m_ui8ShortcutButton = 0;
            break;
        case FRAME_CLOSE:
            Close();
            break;
        default:
            break;
    }
    // The class's Update runs in each mode, after the base has dealt with the mode and before the
    // timers advance.
    Update(a_iMode, a_ui8Argument);
    AdvanceTimers();
    // Flags live for one update. They must outlast Update, which is where the class reads them;
    // after an open frame they are kept for the first update.
    if (a_iMode == FRAME_UPDATE) ClearMessageFlags();
    return GetResult();
}

// ------------------------------------------------------------------ opening and closing

void CKMenuBase::Open() {
    m_fInputDelay = kOpenInputDelay;
    if (m_pFlashUI) {
        if (CKInput* pInput = CKInput::Get()) pInput->SetActionGroupEnabled(1, true);
        m_pFlashUI->Open(true);
    }
    // The reset has to come before the widgets open, since it puts the selections back to 0 and
    // the loop below asks for them.
    if (IsBusy()) ResetElements();
    for (uint32_t i = m_apWidgets.Count(); i-- > 0;) {
        CKInterfaceWidget* pWidget = m_apWidgets[i];
        if (!pWidget) continue;
        // Several players can share a page: a widget opens selected if at least one player taking
        // part has it selected.
        bool bSelected = false;
        for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer)
            bSelected |= IsTakingPart(iPlayer) && GetSelectedButton(iPlayer) == i;
        pWidget->Open(bSelected);
    }
    if (m_apWidgets.Count()) {
        // A second pass, once the widgets are open, because opening resets their states. Players
        // go from last to first, so the first player's selection is applied last.
        for (int iPlayer = kPlayerCount - 1; iPlayer >= 0; --iPlayer) {
            const uint8_t ui8Selected = GetSelectedButton(iPlayer);
            if (IsTakingPart(iPlayer) && GetWidget(ui8Selected)) SelectButton(ui8Selected, REQUEST_SELECT);
        }
    }
    // Cleared at the end, so a menu change asked for while the widgets were being opened or
    // selected does not carry over.
    m_ui32Flags &= ~FLAG_NEXT_MENU;
}

void CKMenuBase::BeginTransition(bool a_bStopVideo) {
    if (!IsMovieOpen()) return;
    m_pFlashUI->SetInTransition();
    // Emptied before the early return, so EndTransition cannot restart a segment left from an
    // earlier transition when this one does not stop the video.
    m_pSavedSegment = nullptr;
    if (!a_bStopVideo) return;
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr) {
        m_pSavedSegment = pVideo->m_pSegment;
        pVideo->Stop();
    }
}

void CKMenuBase::EndTransition() {
    // Does nothing unless the movie is in transition, so it may be called without a matching
    // BeginTransition.
    if (!m_pFlashUI || m_pFlashUI->GetOpenState() != CKFlashUI::STATE_TRANSITION) return;
    m_pFlashUI->SetOpen();
    CKMenuGameManagerInterface* pGame = GetGameManager();
    CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr;
    // The saved segment is started only if the video is not playing, so a video started in the
    // meantime is not interrupted.
    if (pVideo && !(pVideo->m_ui32Flags & CKVideo::kPlaying) && m_pSavedSegment)
        m_pSavedSegment->Play(CKVideoSegment::kModeDefault);
}

void CKMenuBase::Close() {
    if (!m_pFlashUI) return;
    m_pFlashUI->Close(true);
    for (uint32_t i = m_apWidgets.Count(); i-- > 0;)
        if (m_apWidgets[i]) m_apWidgets[i]->Close();
    HidePointerSprites();
}

// Returns true only when the hold bit really changed; a movie that is not open, or is already in
// the wanted state, gives false. Hiding also hides the hot spots, while showing only clears the
// bit.
bool CKMenuBase::SetMovieShown(bool a_bShown) {
    if (!IsMovieOpen()) return false;
    const bool bHeld = (m_pFlashUI->m_ui32Flags & CKFlashUI::FLAG_HELD) != 0;
    if (a_bShown) {
        if (!bHeld) return false;
        m_pFlashUI->m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_HELD);
        return true;
    }
    if (bHeld) return false;
    m_pFlashUI->m_ui32Flags |= CKFlashUI::FLAG_HELD;
    m_pFlashUI->HideHotSpots();
    return true;
}

// Unlike RestartPage this does not close the page first. If it is still busy, the open frame skips
// Open and only restarts the input state.
void CKMenuBase::Reopen() {
    if (!IsMovieLoaded()) return;
    ResetElements();
    if (IsVisible()) OnFrame(FRAME_OPEN, 0);
}

void CKMenuBase::RestartPage() {
    if (!IsMovieLoaded()) return;
    // A busy page is closed in full, widgets included; otherwise only the movie's close is
    // triggered.
    if (IsBusy())
        Close();
    else
        m_pFlashUI->TriggerClose();
    ResetElements();
    if (!IsVisible()) return;
    // The close frame goes first so that the class's Update sees a close and then an open, as in a
    // normal change of page.
    OnFrame(FRAME_CLOSE, 0);
    OnFrame(FRAME_OPEN, 0);
}

void CKMenuBase::Clear() {
    Close();
    for (uint8_t i = GetRecordCount(); i-- > 0;) ZeroMarkerEntries(i);
    if (IsVisible()) OnFrame(FRAME_CLOSE, 0);
    // The flags go last, after the close frame, whose Update may still read or set them. The
    // visible flag is kept.
    m_ui32Flags &= ~(FLAG_RUNNING | FLAG_NEXT_MENU | FLAG_INPUT_LOCKED);
}

void CKMenuBase::ZeroMarkerEntries(uint8_t a_ui8Record) {
    CKMenuMarkerRecord* pRecords = GetRecords();
    if (!pRecords || a_ui8Record >= GetRecordCount()) return;
    const CKMenuMarkerRecord& r = pRecords[a_ui8Record];
    if (CKFlashElementBase** ppObjects = GetRecordObjects(a_ui8Record))
        for (uint32_t j = r.m_ui32FixedCount; j < r.m_ui32SlotCount; ++j) ppObjects[j] = nullptr;
    if (CVector2* pOffsets = GetRecordOffsets(a_ui8Record))
        for (uint32_t j = 0; j < r.m_ui32SlotCount; ++j) pOffsets[j] = {0.0f, 0.0f};
}

void CKMenuBase::ResetElements() {
    for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer) {
        m_aui8Selected[iPlayer] = 0;
        m_aui8Direction[iPlayer] = kNone;
    }
    m_ui32Flags |= FLAG_RUNNING;
    m_ui32Flags &= ~(FLAG_VALIDATE_LATCH | FLAG_NEXT_MENU | FLAG_INPUT_LOCKED);
    m_ui8NextMenu = 0;
    // The page clock restarts here, so the highlights' end times below must return to idle too: an
    // end time of 42 from the old clock would lie far ahead of the new one.
    m_fTime = 0.0f;
    for (CKMenuNodeAnim& r : m_aNodeAnims) {
        r.m_fPhaseTime = 0.0f;
        // Target and value are set together, so the approach has nothing left to move; the loaded
        // speed stays.
        r.m_SpeedApproach.m_fTarget = r.m_SpeedApproach.m_fValue = 1.0f;
        r.m_ScaleApproach.m_fTarget = r.m_ScaleApproach.m_fValue = 1.0f;
        if (r.m_pNode) r.m_pNode->SetFrozen(true);
    }
    for (CKMenuSpriteAnim& r : m_aSpriteAnims) {
        r.m_fBaseScale = 1.0f;
        r.m_bWobble = r.m_bPulse = r.m_bUseTimeFactor = 0;
        r.m_fPhaseTime = 0.0f;
        r.m_FirstApproach.m_fTarget = r.m_FirstApproach.m_fValue = 1.0f;
        r.m_SecondApproach.m_fTarget = r.m_SecondApproach.m_fValue = 1.0f;
    }
    for (CKMenuHighlight& r : m_aHighlights) {
        if (CKParticlesNodeInterface* pNode = AsParticles(r.m_pNode)) pNode->SetEmitting(false);
        r.m_fEndTime = kIdleTime;
    }
    if (CKMenuClassLink* pLinks = GetLinks()) {
        for (uint32_t i = GetLinkCount(); i-- > 0;) {
            // Only the second object of a link is hidden; the first is left as it is.
            CKObject* pSecond = pLinks[i].m_pSecond;
            if (!pSecond) continue;
            // A particle node is a scene node too: every kind that applies hides it.
            if (CKParticlesNodeInterface* pNode = AsParticles(pSecond)) {
                pNode->SetVisible(false);
                pNode->SetEmitting(false);
            }
            if (CSGLeaf* pLeaf = dynamic_cast<CSGLeaf*>(pSecond)) pLeaf->SetFrozen(true);
            if (CObject2dBase* pObject = dynamic_cast<CObject2dBase*>(pSecond)) pObject->Hide();
        }
    }
    if (CKMenuMarkerRecord* pRecords = GetRecords()) {
        for (uint8_t i = GetRecordCount(); i-- > 0;) {
            if (CKParticlesNodeInterface* pNode = AsParticles(pRecords[i].m_pNode)) pNode->SetEmitting(false);
            ZeroMarkerEntries(i);
        }
    }
    m_pSavedSegment = nullptr;
}

// ------------------------------------------------------------------ widgets and the next menu

void CKMenuBase::SelectButton(uint8_t a_ui8Index, uint8_t a_ui8Request) {
    if (a_ui8Index == kNone) return;
    CKInterfaceWidget* pWidget = GetWidget(a_ui8Index);
    if (!pWidget) return;
    // The class hears of the request twice: before it with the old state and 2, after it with the
    // new state and 1. Both calls come even when the state does not change.
    OnButton(a_ui8Index, pWidget->m_ui8State, 2);
    pWidget->SetState(a_ui8Request);
    OnButton(a_ui8Index, pWidget->m_ui8State, 1);
}

void CKMenuBase::SetNextMenu(uint8_t a_ui8MenuId) {
    // The menu is only noted here. The game manager gets the id in OnFrame once the commit flag
    // arrives, which gives the movie time to play what element 0 triggers.
    m_ui32Flags |= FLAG_NEXT_MENU;
    if (CKFlashElementBase** ppElements = GetElements())
        if (GetElementCount() && ppElements[0]) ppElements[0]->Trigger();
    m_ui8NextMenu = a_ui8MenuId;
    for (uint32_t i = m_apWidgets.Count(); i-- > 0;)
        if (m_apWidgets[i]) m_apWidgets[i]->OnNextMenu();
}

// ------------------------------------------------------------------ the menu video

void CKMenuBase::StopBackgroundVideo() {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr) pVideo->Stop();
}

void CKMenuBase::PauseBackgroundVideo() {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr) pVideo->Pause();
}

void CKMenuBase::ResumeBackgroundVideo() {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr) pVideo->Resume();
}

void CKMenuBase::PlayBackgroundVideo() {
    CKMenuGameManagerInterface* pGame = GetGameManager();
    CKVideo* pVideo = pGame ? pGame->GetMenuVideo() : nullptr;
    if (!pVideo) return;
    // Restarts the segment the video already has, or the video itself when it has none.
    if (pVideo->m_pSegment)
        pVideo->m_pSegment->Play(CKVideoSegment::kModeDefault);
    else
        pVideo->Play(1, nullptr);
    // Comes after the start, because EndTransition plays the saved segment on a video that is not
    // playing. The hold is lifted last, since SetMovieShown works only on an open movie.
    EndTransition();
    SetMovieShown(true);
}
