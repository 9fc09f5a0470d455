/*
 * Plays a sequence one line at a time, with speech, subtitles and item timing. Start chooses a
 * line and PlayItem sets up its first block; Update then reports each frame whether the block runs
 * on, the block is done or the line is done. It does not advance by itself: NextItem moves to the
 * following block and Stop ends playback. The flags word and the item state carry the progress of
 * the speech between these calls. A video can take over the timing, in which case FollowVideo
 * chooses the item from the video's time.
 */
#include "scripting/sequences/CKSekens.h"

#include <algorithm>
#include <new>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "core/structure/CKGameStructure.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/video/CKVideo.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSekensSpeech.h"
#include "scripting/sequences/CKSrvSekensor.h"

K_REGISTER_CLASS(CKSekens);

namespace {

constexpr const char* kSekensRecord = "sequence";
constexpr const char* kSekensLocRecord = "sequence localisation";
// More items than any sequence speaks; a larger count is a damaged record.
constexpr uint32_t kSekensMaxItems = 4096;
// How long a speech may take to be heard, and to end after its time.
constexpr float kSekensSpeechTimeout = 3.0f;
// Frame steps of look-ahead before the expected end of a block's speech.
constexpr float kSekensEndFrames = 4.0f;

// Reads 0 when there is no clock or timer, so callers need no test of their own.
float SekensClockTime() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetAccumulated(0) : 0.0f;
}

CKStreamGroup* SekensMusicGroup() {
    CKStreamManager* pStreams = CKStreamManager::GetCurrent();
    return pStreams ? pStreams->FindGroup(CKStreamManager::kMusicGroup) : nullptr;
}

bool SekensIsCurrentQuery(CKObject* a_pObject, uint32_t) {
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    // A sequence that is only queued does not count as current.
    return pService && pService->GetCurrent() == a_pObject;
}

}  // namespace

CKSekens::CKSekens() = default;

CKSekens::~CKSekens() { Release(); }

float CKSekens::CountedDuration(const CKSekensItem* a_pItem) {
    // An until-skipped block (negative) takes no time of its own.
    return a_pItem && a_pItem->m_fDuration > 0.0f ? a_pItem->m_fDuration : 0.0f;
}

CKSekensItem* CKSekens::GetItem(int32_t a_i32Item) const {
    // Index -1 stands for no item, and an index equal to the count is what SkipToBlock gives past
    // the last block; both answer null here.
    if (a_i32Item < 0 || static_cast<uint32_t>(a_i32Item) >= m_ui32ItemCount) return nullptr;
    return m_ppItems[a_i32Item];
}

bool CKSekens::HasSpeech() const { return m_pLocTable && m_pLocTable->m_bHasSpeech != 0; }

float CKSekens::GetSpokenLength(int32_t a_i32Item) const {
    // The table is indexed by item. Without a table or an entry the item counts as unspoken, with
    // length 0.
    if (!m_pLocTable || a_i32Item < 0 || a_i32Item >= m_pLocTable->m_ui8Count) return 0.0f;
    return m_pLocTable->m_pfSpokenLength[a_i32Item];
}

float CKSekens::GetVolume(int32_t a_i32Item) const {
    if (!m_pLocTable || a_i32Item < 0 || a_i32Item >= m_pLocTable->m_ui8Count) return 1.0f;
    return m_pLocTable->m_pfVolume[a_i32Item];
}

int32_t CKSekens::GetSegment(int32_t a_i32Item) const {
    const uint32_t ui32Own =
        (!m_pLocTable || a_i32Item < 0 || a_i32Item >= m_pLocTable->m_ui8Count) ? 0 : m_pLocTable->m_pui8Segment[a_i32Item];
    // The base is added even when the item has no entry: own segment 2 with base 10 gives 12, and
    // no entry gives 10.
    return static_cast<int32_t>(ui32Own + m_ui32SegmentBase);
}

CKObject2dInterface* CKSekens::GetSubtitleObject() const {
    // A negative index means that the sequence has no subtitle object.
    if (m_i32SubtitleObject < 0) return nullptr;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CKScene2dInterface* pScene = p2d ? p2d->GetSubtitleScene() : nullptr;
    CKObject* pObject = pScene ? pScene->GetAt(static_cast<uint32_t>(m_i32SubtitleObject)) : nullptr;
    // A scene object of another kind becomes null here, which the callers take as having no
    // subtitle.
    return dynamic_cast<CKObject2dInterface*>(pObject);
}

void CKSekens::ShowSubtitle(bool a_bShow) {
    if (CKObject2dInterface* pObject = GetSubtitleObject()) {
        if (a_bShow) pObject->Show();
        else pObject->Hide();
    }
}

void CKSekens::ShowItemText(int32_t a_i32Item) {
    CKObject2dInterface* pObject = GetSubtitleObject();
    if (!pObject) return;
    CKSekensItem* pItem = GetItem(a_i32Item);
    CKLocText* pText = pItem ? pItem->GetText() : nullptr;
    // An item without text blanks the subtitle, so that the text of the item before it does not
    // stay on screen.
    if (pText) pObject->SetLocalisedText(pText);
    else pObject->SetNarrowText("");
}

// ---- messages and queries

int CKSekens::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    (void)a_pParam;
    if (a_ui16Message != kMsgPlay && a_ui16Message != kMsgStop) return 1;
    // Playing and stopping go through the service, which keeps the current and the queued
    // sequence; calling Start directly would bypass that. The message counts as handled even when
    // there is no service.
    if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) {
        if (a_ui16Message == kMsgPlay) pService->Play(this);
        else pService->Stop(this);
    }
    return 0;
}

int CKSekens::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (!a_pBinding || a_iFlag != 0 || a_pBinding->m_ui32QueryId != kQueryIsCurrent)
        return CKObject::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Bind(a_pBinding, &SekensIsCurrentQuery);
    a_pBinding->m_pObject = this;
    return 0;
}

int CKSekens::Notify(int a_iCode) { return CKObject::Notify(a_iCode); }

// ---- loading

void CKSekens::FreeItems() {
    // Frees the array of pointers only; the items are objects referenced by the record and are not
    // deleted here.
    delete[] m_ppItems;
    m_ppItems = nullptr;
    m_ui32ItemCount = 0;
}

void CKSekens::FreeLocTable() {
    if (!m_pLocTable) return;
    delete[] m_pLocTable->m_pfSpokenLength;
    delete[] m_pLocTable->m_pfVolume;
    delete[] m_pLocTable->m_pui8Segment;
    delete m_pLocTable;
    m_pLocTable = nullptr;
}

int CKSekens::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 2) {
        // The localisation record must be loaded after the kind 0 record, whose item count it is
        // checked against. The old table goes first, so a refused record leaves no table, and the
        // getters fall back to length 0 and volume 1.
        FreeLocTable();
        const uint8_t ui8Count = a_pStream->ReadU8();
        const uint8_t ui8HasSpeech = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensLocRecord, "the record is cut short");
        // Entries beyond the item count are accepted; fewer entries than items are not.
        if (ui8Count < m_ui32ItemCount)
            return RefuseRecord(a_pStream, kSekensLocRecord, "its table has %u entries for %u items", ui8Count,
                                m_ui32ItemCount);
        // An entry takes 9 bytes: two floats of 4 and one segment byte, so 10 entries need 90.
        if (!a_pStream->CheckCount(ui8Count, 9))
            return RefuseRecord(a_pStream, kSekensLocRecord, "%u entries do not fit in what is left of the stream",
                                ui8Count);
        auto* pTable = new CKSekensLocTable();
        pTable->m_ui8Count = ui8Count;
        pTable->m_bHasSpeech = ui8HasSpeech;
        if (ui8Count) {
            pTable->m_pfSpokenLength = new float[ui8Count];
            pTable->m_pfVolume = new float[ui8Count];
            pTable->m_pui8Segment = new uint8_t[ui8Count];
            a_pStream->ReadF32s(pTable->m_pfSpokenLength, ui8Count);
            a_pStream->ReadF32s(pTable->m_pfVolume, ui8Count);
            a_pStream->ReadBytes(pTable->m_pui8Segment, ui8Count);
        }
        const uint32_t ui32SegmentBase = a_pStream->ReadU32();
        // Attached before the error test so that FreeLocTable can free the half-read table.
        m_pLocTable = pTable;
        if (a_pStream->HasReadError()) {
            FreeLocTable();
            return RefuseRecord(a_pStream, kSekensLocRecord, "the record is cut short");
        }
        m_ui32SegmentBase = ui32SegmentBase;
        return 1;
    }
    if (a_iKind != 0) return 1;

    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensRecord, "the record is cut short");
    // Both limits are tested before the count sizes an allocation.
    if (ui32Count > kSekensMaxItems || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kSekensRecord, "%u items do not fit in what is left of the stream", ui32Count);
    // The new array stays local until the whole record has been read; each refusal below must free
    // it and leaves the present items alone.
    auto** ppItems = ui32Count ? new CKSekensItem*[ui32Count]() : nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pObject = nullptr;
        StreamReadObjectRef(a_pStream, &pObject);
        const char* szFault = nullptr;
        if (a_pStream->HasReadError()) szFault = "the record ends in its items";
        else if (!pObject) szFault = "names no object";
        else if (!pObject->IsKindOf(CKSekensItem::kClassId)) szFault = "names no sequence item";
        if (szFault) {
            delete[] ppItems;
            // Category and class can be named only when an object was actually read.
            if (pObject && !a_pStream->HasReadError())
                return RefuseRecord(a_pStream, kSekensRecord, "item %u of %u %s (category %u, class %u)", i, ui32Count,
                                    szFault, pObject->GetCategory(), pObject->GetClassIndex());
            return RefuseRecord(a_pStream, kSekensRecord, "item %u of %u: %s", i, ui32Count, szFault);
        }
        ppItems[i] = static_cast<CKSekensItem*>(pObject);
    }
    const int32_t i32Subtitle = a_pStream->ReadI32();
    uint8_t aui8Options[4];
    a_pStream->ReadBytes(aui8Options, 4);
    const uint32_t ui32ReplayDelay = a_pStream->ReadU32();
    const uint32_t ui32IdleInterval = a_pStream->ReadU32();
    CKEventList onEnd, onStart;
    // The event lists are read only from a stream that is still good, and into locals, so a
    // failure does not touch the members.
    if (!a_pStream->HasReadError()) onEnd.Load(a_pStream, 0);
    if (!a_pStream->HasReadError()) onStart.Load(a_pStream, 0);
    const uint32_t ui32Mode = a_pStream->ReadU32();
    CUniqueId id;
    id.Read(a_pStream);
    if (a_pStream->HasReadError()) {
        delete[] ppItems;
        return RefuseRecord(a_pStream, kSekensRecord, "the record is cut short");
    }
    // No refusal can follow, so the old items are released only now and all fields change
    // together.
    FreeItems();
    m_ppItems = ppItems;
    m_ui32ItemCount = ui32Count;
    m_i32SubtitleObject = i32Subtitle;
    // Only the four option bits come from the record; the other flags, such as the played bit,
    // survive a reload. Any option byte other than 0 sets its bit.
    const uint32_t ui32Kept = m_ui32Flags & ~(kFlagSkippable | kFlagInterruptible | kFlagPlayOnce | kFlagBackground);
    m_ui32Flags = ui32Kept | (aui8Options[0] ? kFlagSkippable : 0u) | (aui8Options[1] ? kFlagInterruptible : 0u) |
                  (aui8Options[2] ? kFlagPlayOnce : 0u) | (aui8Options[3] ? kFlagBackground : 0u);
    m_ui32ReplayDelay = ui32ReplayDelay;
    m_ui32IdleInterval = ui32IdleInterval;
    m_OnEnd = onEnd;
    m_OnStart = onStart;
    m_ui32SelectionMode = ui32Mode;
    m_Id = id;
    m_i32CurrentItem = -1;
    return 1;
}

int CKSekens::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 2) {
        // Without a table the count is 0, so the loops below do not touch the null pointer, and
        // the segment base is still written.
        const uint8_t ui8Count = m_pLocTable ? m_pLocTable->m_ui8Count : 0;
        a_pStream->WriteU8(ui8Count);
        a_pStream->WriteU8(m_pLocTable ? m_pLocTable->m_bHasSpeech : 0);
        for (uint32_t i = 0; i < ui8Count; ++i) a_pStream->WriteF32(m_pLocTable->m_pfSpokenLength[i]);
        for (uint32_t i = 0; i < ui8Count; ++i) a_pStream->WriteF32(m_pLocTable->m_pfVolume[i]);
        for (uint32_t i = 0; i < ui8Count; ++i) a_pStream->WriteU8(m_pLocTable->m_pui8Segment[i]);
        a_pStream->WriteU32(m_ui32SegmentBase);
        return 1;
    }
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32ItemCount);
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) StreamWriteObjectRef(a_pStream, m_ppItems[i]);
    a_pStream->WriteI32(m_i32SubtitleObject);
    a_pStream->WriteU8((m_ui32Flags & kFlagSkippable) ? 1 : 0);
    a_pStream->WriteU8((m_ui32Flags & kFlagInterruptible) ? 1 : 0);
    a_pStream->WriteU8((m_ui32Flags & kFlagPlayOnce) ? 1 : 0);
    a_pStream->WriteU8((m_ui32Flags & kFlagBackground) ? 1 : 0);
    a_pStream->WriteU32(m_ui32ReplayDelay);
    a_pStream->WriteU32(m_ui32IdleInterval);
    m_OnEnd.Save(a_pStream, 0);
    m_OnStart.Save(a_pStream, 0);
    a_pStream->WriteU32(m_ui32SelectionMode);
    m_Id.Write(a_pStream);
    return 1;
}

int CKSekens::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return CKObject::AfterLoad(a_iKind);
    // A video tie from before the load must not steer the freshly loaded sequence.
    m_ui32Flags &= ~kFlagVideoDriven;
    m_pVideo = nullptr;
    ShowSubtitle(false);
    delete[] m_pui32Pool;
    m_pui32Pool = nullptr;
    m_ui32PoolCount = m_ui32PoolCapacity = 0;
    // Modes 0 to 2 draw their line from the pool. With another mode no pool is made, and Start
    // begins at item 0.
    if (m_ui32SelectionMode <= 2) {
        uint32_t ui32Lines = 0;
        for (uint32_t i = 0; i < m_ui32ItemCount; ++i)
            if (m_ppItems[i] && m_ppItems[i]->IsLineStart()) ++ui32Lines;
        // One slot for each line start, and at least one, so that the array has a length above
        // zero even without lines. Start fills it.
        m_ui32PoolCapacity = std::max(ui32Lines, 1u);
        m_pui32Pool = new uint32_t[m_ui32PoolCapacity]();
    }
    // The channel is kept if AfterLoad runs again; Release deletes it.
    if (!m_pSpeechChannel) m_pSpeechChannel = CKSekensSpeech::Create(this);
    return 1;
}

void CKSekens::Restart(int) {
    // Drops the replay time that the last Start set.
    m_fEarliestReplay = -1.0f;
    ShowSubtitle(false);
}

void CKSekens::Release() {
    // Each pointer is nulled after its delete, so the destructor finds nothing left to free after
    // an explicit Release.
    delete[] m_pui32Pool;
    m_pui32Pool = nullptr;
    m_ui32PoolCount = m_ui32PoolCapacity = 0;
    m_i32CurrentItem = -1;
    m_i32SubtitleObject = -1;
    FreeLocTable();
    delete m_pSpeechChannel;
    m_pSpeechChannel = nullptr;
    FreeItems();
    m_pVideo = nullptr;
}

void CKSekens::SetPlayed(bool a_bPlayed) {
    if (a_bPlayed) m_ui32Flags |= kFlagPlayed;
    else m_ui32Flags &= ~kFlagPlayed;
}

// ---- state

bool CKSekens::IsIdle() const {
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    // A queued sequence is not idle either, though it has not started.
    return !pService || (pService->GetCurrent() != this && pService->GetQueued() != this);
}

void CKSekens::SetVideoDriven(bool a_bOn) {
    if (a_bOn) {
        m_ui32Flags |= kFlagVideoDriven;
        // Timing belongs to the video now, so a replay time measured on the game clock no longer
        // applies.
        m_fEarliestReplay = -1.0f;
    } else {
        m_ui32Flags &= ~kFlagVideoDriven;
    }
}

void CKSekens::ArmForOwner(CKVideo* a_pVideo) {
    // A sequence that is playing or queued keeps its timing; the call then has no effect.
    if (!IsIdle()) return;
    SetVideoDriven(true);
    m_pVideo = a_pVideo;
}

CKLocText* CKSekens::GetCurrentText() const {
    // The current item index alone is not enough: the service must also hold this sequence as
    // current or queued.
    if (IsIdle()) return nullptr;
    CKSekensItem* pItem = GetItem(m_i32CurrentItem);
    return pItem ? pItem->GetText() : nullptr;
}

CKSekensItem* CKSekens::GetCurrentBlock() const { return GetItem(m_i32CurrentItem); }

bool CKSekens::CanStopNow() const {
    if (!IsInterruptible()) return false;
    CKSekensItem* pBlock = GetCurrentBlock();
    // Both the sequence and its current block must allow it; with no current block the sequence's
    // own flag decides.
    return !pBlock || pBlock->IsInterruptible();
}

// ---- playback

int32_t CKSekens::SkipToBlock(int32_t a_i32Item) {
    // Marks the items it steps over as passed and returns the first block at or after the index.
    // If item 0 is no block and item 1 is, a call with 0 marks item 0 and returns 1. With no block
    // left it returns the item count, which GetItem answers with null.
    int32_t i = std::max(a_i32Item, 0);
    for (; static_cast<uint32_t>(i) < m_ui32ItemCount; ++i) {
        CKSekensItem* pItem = m_ppItems[i];
        if (pItem->IsBlock()) break;
        pItem->m_bPassed = 1;
    }
    return i;
}

bool CKSekens::IsLastBlockOfLine(int32_t a_i32Item) const {
    for (uint32_t i = static_cast<uint32_t>(a_i32Item) + 1; i < m_ui32ItemCount; ++i) {
        // The line start is tested before the block, so an item that is both still ends the line
        // in front of it.
        if (m_ppItems[i]->IsLineStart()) return true;
        if (m_ppItems[i]->IsBlock()) return false;
    }
    return true;
}

bool CKSekens::Start() {
    if (!m_ui32ItemCount) return false;
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) m_ppItems[i]->m_bPassed = 0;
    // Refilled only when empty, from the last line start to the first. Lines starting at items 0,
    // 3 and 6 are stored as 6, 3, 0, so mode 0, which takes from the end, plays them in item
    // order.
    if (m_ui32PoolCount == 0 && m_pui32Pool)
        for (uint32_t i = m_ui32ItemCount; i-- > 0 && m_ui32PoolCount < m_ui32PoolCapacity;)
            if (m_ppItems[i]->IsLineStart()) m_pui32Pool[m_ui32PoolCount++] = i;

    int32_t i32Chosen = 0;
    if (m_ui32PoolCount > 0) {
        switch (m_ui32SelectionMode) {
            case 0: i32Chosen = static_cast<int32_t>(m_pui32Pool[--m_ui32PoolCount]); break;
            case 1:
            case 2: {
                // Scales a 15-bit random number to a pool index: 16384 with three lines gives
                // 49152 >> 15 = 1.
                const uint32_t ui32Pick = (static_cast<uint32_t>(RandInt()) * m_ui32PoolCount) >> 15;
                i32Chosen = static_cast<int32_t>(m_pui32Pool[ui32Pick]);
                // Mode 2 fills the gap with the last entry and shortens the pool, so no line
                // repeats until the pool is empty. Mode 1 leaves the pool whole and may repeat.
                if (m_ui32SelectionMode == 2) m_pui32Pool[ui32Pick] = m_pui32Pool[--m_ui32PoolCount];
                break;
            }
            default: i32Chosen = std::max(m_i32CurrentItem, 0); break;
        }
    }

    // Set at the start, so a sequence that is stopped early counts as played too.
    m_ui32Flags |= kFlagPlayed;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (CKGameStructure* pStructure = pGame ? pGame->GetGameStructure() : nullptr) pStructure->MarkSekensHeard(this);

    if (m_ui32Flags & kFlagVideoDriven) {
        m_fEarliestReplay = -1.0f;
    } else {
        CKSrvSekensor* pService = CKSrvSekensor::GetService();
        // The earliest time for a replay counts from the start of the sequence, not from its end.
        m_fEarliestReplay = SekensClockTime() + (pService ? pService->GetDelay(m_ui32ReplayDelay) : 0.0f);
    }
    // Must come before PlayItem, which starts the speech of the first block only while the started
    // bit is clear.
    m_ui32Flags &= ~(kFlagSpeechStarted | kFlagSpeechHeard | kFlagSegmentReached);
    // Signalled while the current item is still the old one; the new block is set just below.
    m_OnStart.Signal(this);

    m_i32CurrentItem = SkipToBlock(i32Chosen);
    PlayItem(m_i32CurrentItem, true);

    // Stop undoes this with Unduck.
    if (CKStreamGroup* pMusic = SekensMusicGroup()) pMusic->Duck(false);
    return true;
}

void CKSekens::StartSpeech(int32_t a_i32Item) {
    // Without a channel the request stays open: Update tries again each frame until the speech
    // timeout has passed.
    if (!m_pSpeechChannel) {
        m_ui32ItemState = ITEM_SPEECH_REQUESTED;
        return;
    }
    // The segment and its offset are set before Play, so that playback begins there.
    m_pSpeechChannel->SetNextSegment(GetSegment(a_i32Item), 0.0f);
    m_pSpeechChannel->Play(GetVolume(a_i32Item));
    m_ui32Flags |= kFlagSpeechStarted;
    m_ui32ItemState = ITEM_PLAYING;
}

void CKSekens::PlayItem(int32_t a_i32Item, bool a_bFirst) {
    m_i32FramesInItem = 0;
    m_ui32Flags &= ~kFlagFinishAfterTwoFrames;
    CKSekensItem* pItem = GetItem(a_i32Item);
    if (a_bFirst) m_fExpectedEnd = 0.0f;
    // The expected end adds up over the blocks of a line, as they share one run of speech. A block
    // of 2.0 spoken and 0.5 of its own ends at 2.5; a following one of 1.5 ends at 4.0.
    m_fExpectedEnd += GetSpokenLength(a_i32Item) + CountedDuration(pItem);
    // Driven by a video, the start is counted in video time, which FollowVideo moves on from 0.
    m_fItemStartTime = (m_ui32Flags & kFlagVideoDriven) ? 0.0f : SekensClockTime();
    if (pItem && pItem->IsBlock()) {
        auto* pBlock = static_cast<CKSekensBlock*>(pItem);
        // Every negative duration becomes exactly -1, the value Update compares with to find a
        // block that waits for a skip.
        pBlock->m_fRemaining = pBlock->m_fDuration >= 0.0f ? pBlock->m_fDuration : -1.0f;
    }
    if (!HasSpeech()) {
        m_ui32ItemState = ITEM_PLAYING;
    } else if (m_ui32Flags & kFlagSpeechStarted) {
        const float fVolume = GetVolume(a_i32Item);
        if (CKSoundManager* pSound = CKSoundManager::Get()) pSound->m_fCurrentSpeechVolume = fVolume;
        if (m_pSpeechChannel) {
            if (m_pSpeechChannel->IsPlaying()) m_pSpeechChannel->SetVolume(fVolume, 0.0f, true);
            // Counterpart of the Pause that Update makes when the block before ends.
            m_pSpeechChannel->Resume();
        }
    } else if (a_bFirst) {
        StartSpeech(a_i32Item);
    }
    ShowItemText(a_i32Item);
}

int CKSekens::Update(CKTimer* a_pFrame, bool a_bSkipRequested) {
    // With a video attached this reports running whatever the video does, so the end must come
    // from outside through Stop.
    if (m_pVideo) {
        if (m_pVideo->m_ui32Flags & CKVideo::kPlaying) {
            FollowVideo(m_pVideo->GetCurrentTime(), 0);
            CKSrvSekensor* pService = CKSrvSekensor::GetService();
            ShowSubtitle(GetItem(m_i32CurrentItem) && pService && pService->AreSubtitlesEnabled());
        } else {
            ShowSubtitle(false);
        }
        return UPDATE_RUNNING;
    }
    CKSekensItem* pItem = GetItem(m_i32CurrentItem);
    // The index has gone past the last block, or nothing has been started.
    if (!pItem) return UPDATE_DONE;
    // Driven by a video but with none attached, the item does not move here; only FollowVideo
    // advances it.
    if (m_ui32Flags & kFlagVideoDriven) return UPDATE_RUNNING;

    ++m_i32FramesInItem;
    bool bFinished = (m_ui32Flags & kFlagFinishAfterTwoFrames) != 0;
    if (!bFinished) {
        const float fNow = a_pFrame ? a_pFrame->GetAccumulated(0) : SekensClockTime();
        const float fElapsed = fNow - m_fItemStartTime;
        const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
        const float fSpoken = GetSpokenLength(m_i32CurrentItem);
        const bool bFileError = IsFileDeviceInError();
        // An error of the file device holds a spoken item in the waiting state; the first frame
        // without the error returns it to playing.
        if (m_ui32ItemState == ITEM_WAITING_FOR_FILES) {
            if (!bFileError) m_ui32ItemState = ITEM_PLAYING;
        } else if (bFileError && HasSpeech()) {
            m_ui32ItemState = ITEM_WAITING_FOR_FILES;
        }
        switch (m_ui32ItemState) {
            case ITEM_SPEECH_REQUESTED:
                StartSpeech(m_i32CurrentItem);
                // StartSpeech leaves the playing state behind once a channel exists. If there is
                // still none after the timeout, the item is given up and ends.
                if (m_ui32ItemState != ITEM_PLAYING && fElapsed > kSekensSpeechTimeout) {
                    m_ui32ItemState = ITEM_SPEECH_GIVEN_UP;
                    bFinished = true;
                }
                break;
            case ITEM_SPEECH_GIVEN_UP: bFinished = true; break;
            case ITEM_WAITING_FOR_FILES: {
                // While the files are away the item runs on time alone. The offset is where its
                // speech begins in the line: an expected end of 4.0 less 1.5 of its own gives 2.5.
                const float fOwn = fSpoken + CountedDuration(pItem);
                bFinished = fElapsed >= fOwn;
                // Where this block's speech lies in the line, for when the files come back.
                if (m_pSpeechChannel)
                    m_pSpeechChannel->SetNextSegment(GetSegment(m_i32CurrentItem), m_fExpectedEnd - fOwn);
                break;
            }
            default: {
                auto* pBlock = pItem->IsBlock() ? static_cast<CKSekensBlock*>(pItem) : nullptr;
                const float fRemaining = pBlock ? pBlock->m_fRemaining : 0.0f;
                // PlayItem stored exactly -1 for such a block, so the equality holds. It ends on
                // any skip request, even if the sequence itself is not skippable.
                if (fRemaining == -1.0f) {
                    bFinished = a_bSkipRequested;
                } else if (a_bSkipRequested && (m_ui32Flags & kFlagSkippable)) {
                    bFinished = true;
                } else if ((m_ui32Flags & kFlagSpeechStarted) && fSpoken != 0.0f && m_pSpeechChannel) {
                    // These are the limits for speech that goes wrong. Once heard, 2.0 spoken with
                    // 0.5 of its own may last 5.5 seconds; speech not yet heard gets 3.
                    if (m_ui32Flags & kFlagSpeechHeard)
                        bFinished = fSpoken + CountedDuration(pItem) + kSekensSpeechTimeout < fElapsed;
                    else
                        bFinished = fElapsed > kSekensSpeechTimeout;
                    if (bFinished) break;
                    if (!(m_ui32Flags & kFlagSpeechHeard) && m_pSpeechChannel->IsPlaying()) {
                        m_ui32Flags |= kFlagSpeechHeard;
                        // The item's time restarts when the speech is first heard, so the delay
                        // before the sound is not taken from its length.
                        m_fItemStartTime = fNow;
                    }
                    if (!(m_ui32Flags & kFlagSpeechHeard)) break;
                    int32_t i32Segment = -1;
                    float fPosition = 0.0f;
                    m_pSpeechChannel->GetPosition(&i32Segment, &fPosition);
                    const bool bIdle = m_pSpeechChannel->IsIdle();
                    const int32_t i32Own = GetSegment(m_i32CurrentItem);
                    // A busy channel that is in another segment has not reached this block, or is
                    // not in its speech; its position says nothing about this item.
                    if (!bIdle && i32Segment != i32Own) break;
                    // AreSubtitlesVisible waits for this bit, so the text does not appear before
                    // its own speech does.
                    if (i32Segment == i32Own && fPosition > 0.0f) m_ui32Flags |= kFlagSegmentReached;
                    // The last block waits for the channel to fall idle so that the end of the
                    // line is not cut off. An earlier one ends a few steps ahead: with a step of
                    // 0.02 and an expected end of 2.5, at position 2.42.
                    if (IsLastBlockOfLine(m_i32CurrentItem))
                        bFinished = bIdle;
                    else
                        bFinished = bIdle || fPosition + kSekensEndFrames * fDt >= m_fExpectedEnd;
                } else if (pBlock) {
                    // Tested before the step is taken off: 0.05 with steps of 0.02 goes to 0.03,
                    // 0.01 and -0.01 and ends in the fourth frame, while a duration of 0 ends at
                    // once.
                    if (pBlock->m_fRemaining <= 0.0f) bFinished = true;
                    else pBlock->m_fRemaining -= fDt;
                } else {
                    bFinished = true;
                }
                break;
            }
        }
    }
    if (!bFinished) return UPDATE_RUNNING;
    // An item lasts at least two updates. One that finishes in its first is only flagged, and the
    // next update ends it without looking at the timing again.
    if (m_i32FramesInItem < 2) {
        m_ui32Flags |= kFlagFinishAfterTwoFrames;
        return UPDATE_RUNNING;
    }
    // One Start plays one line, so the last block ends the sequence even when more lines follow.
    // The items left in this line are marked as passed.
    if (IsLastBlockOfLine(m_i32CurrentItem)) {
        for (uint32_t i = static_cast<uint32_t>(m_i32CurrentItem) + 1;
             i < m_ui32ItemCount && !m_ppItems[i]->IsLineStart(); ++i)
            m_ppItems[i]->m_bPassed = 1;
        return UPDATE_DONE;
    }
    // Holds the shared run of speech between two blocks until NextItem resumes it through
    // PlayItem.
    if ((m_ui32Flags & kFlagSpeechStarted) && m_pSpeechChannel) m_pSpeechChannel->Pause();
    return UPDATE_ITEM_DONE;
}

void CKSekens::NextItem() {
    m_i32CurrentItem = SkipToBlock(m_i32CurrentItem + 1);
    // Passing false keeps the expected end adding up and lets the speech resume where it paused.
    PlayItem(m_i32CurrentItem, false);
}

void CKSekens::Stop() {
    m_pVideo = nullptr;
    for (uint32_t i = 0; i < m_ui32ItemCount; ++i) m_ppItems[i]->m_bPassed = 0;
    // Stopped only if this sequence started it, and before the started bit is cleared below.
    if ((m_ui32Flags & kFlagSpeechStarted) && m_pSpeechChannel) m_pSpeechChannel->Stop();
    ShowSubtitle(false);
    // Cleared before the end event fires, so its listeners find no current block.
    m_i32CurrentItem = -1;
    // The played and video-driven bits are not among these and outlast the stop.
    m_ui32Flags &= ~(kFlagByCinematic | kFlagSpeechStarted | kFlagSpeechHeard | kFlagSegmentReached);
    m_ui32Flags |= kFlagSubtitlesFollowSpeech;
    m_OnEnd.Signal(this);
    if (CKStreamGroup* pMusic = SekensMusicGroup()) pMusic->Unduck();
}

void CKSekens::FollowVideo(float a_fVideoTime, int) {
    // A long frame may pass several items at once.
    for (uint32_t ui32Guard = 0; ui32Guard <= m_ui32ItemCount; ++ui32Guard) {
        CKSekensItem* pItem = GetItem(m_i32CurrentItem);
        // Start plus duration is the item's end in video time. With durations 2 and 3 and the
        // video at 2.5, the first item ends at 2 and is passed, and the second runs until 5 and
        // stays.
        if (!pItem || m_fItemStartTime + pItem->m_fDuration >= a_fVideoTime) return;
        m_fItemStartTime += pItem->m_fDuration;
        int32_t i32Next = SkipToBlock(m_i32CurrentItem + 1);
        // Past the last block the index becomes -1, which blanks the text and ends the loop on its
        // next pass.
        if (static_cast<uint32_t>(i32Next) >= m_ui32ItemCount) i32Next = -1;
        m_i32CurrentItem = i32Next;
        ShowItemText(i32Next);
    }
}

bool CKSekens::AreSubtitlesVisible(bool a_bSwitchOn) const {
    // With the bit clear, or while the files are away, the text does not depend on the speech, nor
    // on a_bSwitchOn.
    if (!(m_ui32Flags & kFlagSubtitlesFollowSpeech) || m_ui32ItemState == ITEM_WAITING_FOR_FILES) return true;
    if (!a_bSwitchOn || m_ui32ItemState == ITEM_SPEECH_REQUESTED || m_ui32ItemState == ITEM_SPEECH_GIVEN_UP)
        return false;
    if (!(m_ui32Flags & kFlagSpeechStarted)) return true;
    // Both bits are needed: sound may already be heard while the channel is still in another
    // block's segment.
    if (!(m_ui32Flags & kFlagSpeechHeard) || !(m_ui32Flags & kFlagSegmentReached)) return false;
    // Within started speech, a block that has no spoken length of its own shows no subtitle.
    return GetSpokenLength(m_i32CurrentItem) != 0.0f;
}
