/*
 * Runs one interface movie: loads its animation and element lists, ties the elements to the labels
 * and strings of the player's scene, and drives it frame by frame. Load reads a record, AfterLoad
 * binds it, and Open must follow before Update does anything. Update goes from input through
 * animation, visibility table and message dispatch to colours, each stage using what the earlier
 * ones left. Texts and the table hold pointers into the player's scene, so Release and SetPlayer
 * drop them before destroying the player.
 */
#include "ui/flash/CKFlashUI.h"

#include <cmath>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/video/CKVideo.h"
#include "formats/BinStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "graphics/render/KitChunkStream.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/KitMatrix.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/flash/CKFlashAnimation.h"
#include "ui/flash/CKFlashManager.h"
#include "ui/flash/CKFlashMessageIn.h"
#include "ui/flash/CKFlashMessageOut.h"
#include "ui/flash/CKFlashText.h"
#include "ui/flash/FlashScreen.h"
#include "ui/flash/FlashStrings.h"

K_REGISTER_CLASS(CKFlashUI);

namespace {
// Scenes nest at most 32 deep when read; the walks stop well past that.
constexpr uint32_t kMaxDepth = 64;
// Stored in the fourth component of a pending colour, where it means that no colour is waiting.
constexpr float kNoColour = -1.0f;

// The first clock channel the time scale does not touch: movies keep their speed in slow
// motion.
int UnscaledChannel() {
    // Bit 0 of a channel's flags marks it as scaled. If every channel is scaled, channel 0 serves.
    constexpr uint32_t kScaled = 1;
    for (int i = 0; i < CKTimer::kChannelCount; ++i)
        if (!(CKTimer::s_aui32ChannelFlags[i] & kScaled)) return i;
    return 0;
}

template <class T>
void Free(T**& a_rppArray, uint32_t& a_rui32Count) {
    // Array and count are taken by reference, so the caller's list reads as empty afterwards.
    MemFree(a_rppArray);
    a_rppArray = nullptr;
    a_rui32Count = 0;
}

bool IsVisible(const Graphic2d* a_pObject) { return (a_pObject->m_ui32Flags & GRAPHIC2D_VISIBLE) != 0; }

void ColourTree(Graphic2d* a_pObject, const float a_afColour[4], uint32_t a_ui32Depth) {
    if (a_ui32Depth >= kMaxDepth) return;
    // Only strings and shapes take the colour; other kinds are just walked through to reach their
    // children. Visibility plays no part, so hidden objects are recoloured too.
    if (a_pObject->m_ui32Kind == GRAPHIC2D_STRING || a_pObject->m_ui32Kind == GRAPHIC2D_SHAPE) {
        for (int c = 0; c < 4; ++c) a_pObject->m_afColourMul[c] = a_afColour[c];
        a_pObject->m_ui32Flags |= GRAPHIC2D_COLOUR_CHANGED;
    }
    for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount; ++i) ColourTree(&a_pObject->m_pChildren[i], a_afColour, a_ui32Depth + 1);
}

// The movie's own fields of its record, read before anything is kept.
struct SLoaded {
    CKFlashAnimation** m_ppAnimations = nullptr;
    CKFlashText** m_ppTexts = nullptr;
    CKFlashMessageIn** m_ppMessagesIn = nullptr;
    CKFlashMessageOut** m_ppMessagesOut = nullptr;
    CKObject** m_ppListeners = nullptr;
    CFlashHotSpot** m_ppHotSpots = nullptr;
    // The counts follow the order of the lists above, and Load and FreeAll depend on the same
    // indices: 0 for animations up to 5 for hot spots.
    uint32_t m_aui32Counts[6] = {};

    void FreeAll() {
        Free(m_ppAnimations, m_aui32Counts[0]);
        Free(m_ppTexts, m_aui32Counts[1]);
        Free(m_ppMessagesIn, m_aui32Counts[2]);
        Free(m_ppMessagesOut, m_aui32Counts[3]);
        Free(m_ppListeners, m_aui32Counts[4]);
        Free(m_ppHotSpots, m_aui32Counts[5]);
    }
};

// The animation chunk, found by skipping chunks until its type. Answers false for a chunk
// that cannot be read (the reason in a_szWhy); a stream without the chunk answers true
// with no animation and stands where the search started.
bool ReadMaestro(CKStream* a_pStream, Maestro2d** a_ppMaestro, char* a_szWhy, size_t a_Size) {
    *a_ppMaestro = nullptr;
    const int32_t i32Start = a_pStream->Tell();
    bool bFound = false;
    {
        // The block ends the kit stream and the chunk before the record itself is sought or read
        // again.
        KitChunkStream kit(a_pStream);
        if (!kit.Get()) {
            std::snprintf(a_szWhy, a_Size, "no kit stream over the record");
            return false;
        }
        // Clears older errors, so that a message reported below belongs to this chunk.
        KitErrorClear();
        KitChildChunk chunk(kit.Get(), CHUNK_MAESTRO2D);
        bFound = chunk.Found();
        if (bFound) {
            *a_ppMaestro = MaestroStreamRead(nullptr, kit.Get());
            // The record goes on after the whole chunk.
            if (*a_ppMaestro && !chunk.Finish()) {
                // If the end of the chunk cannot be reached, the fields behind it cannot be found
                // either, so the animation is given up with it.
                Maestro2dDestroy(*a_ppMaestro);
                *a_ppMaestro = nullptr;
            }
            if (!*a_ppMaestro) {
                const KitError& error = KitLastError();
                std::snprintf(a_szWhy, a_Size, "%s", error.m_szMessage[0] ? error.m_szMessage : "the animation chunk is damaged");
                return false;
            }
        }
    }
    if (!bFound) {
        // The search read past what follows the chunk's place: go back to it.
        KitErrorClear();
        // The search may have run into the end of the data. That error must go, because Load tests
        // the same flag after reading the fields that follow.
        a_pStream->ClearReadError();
        if (a_pStream->Seek(i32Start, CKStream::SEEK_FROM_START) != 0) {
            std::snprintf(a_szWhy, a_Size, "the record cannot be read again after the search for its animation");
            return false;
        }
    }
    return true;
}
}  // namespace

CKFlashUI::CKFlashUI() {
    // -1 means that the command presses no button.
    for (int32_t& i32Binding : m_ai32Bindings) i32Binding = -1;
    // The table's methods test for a null array, so without buckets the movie still runs but
    // counts its objects as hidden.
    m_ppBuckets = static_cast<STableEntry**>(MemCalloc(kTableBuckets, sizeof(STableEntry*)));
}

CKFlashUI::~CKFlashUI() {
    // The entries hang from the buckets, so they go before the bucket array.
    ClearTable();
    MemFree(m_ppBuckets);
    FreeArrays();
    DestroyPlayer();
}

int CKFlashUI::HandleMessage(uint16_t, void*) { return 1; }

void CKFlashUI::Release() {
    // The elements are reset while the lists that lead to them still exist; FreeArrays below only
    // drops the lists.
    for (uint32_t i = m_ui32AnimationCount; i-- > 0;)
        if (m_ppAnimations[i]) m_ppAnimations[i]->Reset();
    for (uint32_t i = m_ui32MessageInCount; i-- > 0;)
        if (m_ppMessagesIn[i]) m_ppMessagesIn[i]->Reset();
    for (uint32_t i = m_ui32MessageOutCount; i-- > 0;)
        if (m_ppMessagesOut[i]) m_ppMessagesOut[i]->Reset();
    // The texts let go of the strings of the player that goes below.
    for (uint32_t i = m_ui32TextCount; i-- > 0;)
        if (m_ppTexts[i]) m_ppTexts[i]->Reset();
    FreeArrays();
    ClearTable();
    for (int32_t& i32Binding : m_ai32Bindings) i32Binding = -1;
    m_i32CloseLabel = -1;
    m_pSoundDictionary = nullptr;
    m_pVideo = nullptr;
    m_pSector = nullptr;
    DestroyPlayer();
    m_i32FontFlag = -1;
    m_fMargin = 0.0f;
    m_ui32QueueCount = 0;
    m_bAfterLoaded = 0;
}

int CKFlashUI::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Everything goes into locals until the whole record has been checked, so a refused record
    // leaves the movie as it was.
    SLoaded loaded;
    // The chain stops at the first bad list, since the position of the following ones would then
    // be unknown.
    bool bOk = StreamReadRefList(a_pStream, &loaded.m_ppAnimations, &loaded.m_aui32Counts[0]) &&
               StreamReadRefList(a_pStream, &loaded.m_ppTexts, &loaded.m_aui32Counts[1]) &&
               StreamReadRefList(a_pStream, &loaded.m_ppMessagesIn, &loaded.m_aui32Counts[2]) &&
               StreamReadRefList(a_pStream, &loaded.m_ppMessagesOut, &loaded.m_aui32Counts[3]) &&
               StreamReadRefList(a_pStream, &loaded.m_ppListeners, &loaded.m_aui32Counts[4]);
    CKSoundDictionaryID* pSounds = nullptr;
    uint32_t ui32Flags = 0;
    if (bOk) {
        StreamReadRef(a_pStream, &pSounds);
        // The held flag is a run-time state, so a value in the record is ignored.
        ui32Flags = a_pStream->ReadU32() & ~uint32_t(FLAG_HELD);
        bOk = !a_pStream->HasReadError() &&
              StreamReadRefList(a_pStream, &loaded.m_ppHotSpots, &loaded.m_aui32Counts[5]);
    }
    int32_t ai32Bindings[kCommandCount] = {};
    int32_t i32CloseLabel = -1;
    CKVideo* pVideo = nullptr;
    if (bOk) {
        a_pStream->ReadI32s(ai32Bindings, kCommandCount);
        i32CloseLabel = a_pStream->ReadI32();
        StreamReadRef(a_pStream, &pVideo);
        bOk = !a_pStream->HasReadError();
    }
    if (!bOk) {
        loaded.FreeAll();
        return RefuseRecord(a_pStream, "interface movie",
                            "a list runs past the record, or a reference names an object of another kind");
    }
    Maestro2d* pMaestro = nullptr;
    char szWhy[256] = {};
    if (!ReadMaestro(a_pStream, &pMaestro, szWhy, sizeof(szWhy))) {
        loaded.FreeAll();
        return RefuseRecord(a_pStream, "interface movie", "its animation cannot be read: %s", szWhy);
    }
    const int32_t i32FontFlag = a_pStream->ReadI32();
    CKSector* pSector = nullptr;
    StreamReadRef(a_pStream, &pSector);
    const int32_t i32Alignment = a_pStream->ReadI32();
    // Without an animation the movie keeps the box it has.
    float afBox[4] = {m_afBox[0], m_afBox[1], m_afBox[2], m_afBox[3]};
    if (pMaestro)
        for (int i = 0; i < 4; ++i) afBox[i] = pMaestro->m_afKept[i];
    // The height must be above zero because FitToScreen divides by it. A width of zero is
    // accepted; NaN and infinity are refused for both.
    const bool bBoxOk = !pMaestro || (std::isfinite(afBox[2]) && std::isfinite(afBox[3]) && afBox[2] >= 0.0f && afBox[3] > 0.0f);
    if (a_pStream->HasReadError() || !bBoxOk) {
        loaded.FreeAll();
        // No player has taken the animation over yet, so it must be destroyed here.
        Maestro2dDestroy(pMaestro);
        return RefuseRecord(a_pStream, "interface movie", "%s",
                            bBoxOk ? "short read after the animation, or a sector of another kind"
                                   : "the animation's bounding box has no height or no valid width");
    }

    // Nothing below refuses the record any more. Release has to come before the assignments, since
    // it clears the same fields and destroys the old player.
    Release();
    m_ppAnimations = loaded.m_ppAnimations;
    m_ppTexts = loaded.m_ppTexts;
    m_ppMessagesIn = loaded.m_ppMessagesIn;
    m_ppMessagesOut = loaded.m_ppMessagesOut;
    m_ppListeners = loaded.m_ppListeners;
    m_ppHotSpots = loaded.m_ppHotSpots;
    m_ui32AnimationCount = loaded.m_aui32Counts[0];
    m_ui32TextCount = loaded.m_aui32Counts[1];
    m_ui32MessageInCount = loaded.m_aui32Counts[2];
    m_ui32MessageOutCount = loaded.m_aui32Counts[3];
    m_ui32ListenerCount = loaded.m_aui32Counts[4];
    m_ui32HotSpotCount = loaded.m_aui32Counts[5];
    m_pSoundDictionary = pSounds;
    m_ui32Flags = ui32Flags;
    for (uint32_t i = 0; i < kCommandCount; ++i) m_ai32Bindings[i] = ai32Bindings[i];
    m_i32CloseLabel = i32CloseLabel;
    m_pVideo = pVideo;
    for (int i = 0; i < 4; ++i) m_afBox[i] = afBox[i];
    m_pPlayer = pMaestro ? Kit2dPlayerCreate(pMaestro) : nullptr;
    m_i32FontFlag = i32FontFlag;
    m_pSector = pSector;
    m_i32Alignment = i32Alignment;
    return 1;
}

int CKFlashUI::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    // From here on SetPlayer binds a new player at once; before, it only stores it.
    m_bAfterLoaded = 1;
    if (m_pPlayer) Bind();
    // State bits that came with the record are dropped, which leaves the state Close leaves; only
    // Open starts the updates.
    m_ui32Flags &= ~uint32_t(STATE_MASK);
    return 1;
}

void CKFlashUI::SetPlayer(Kit2dPlayer* a_pPlayer) {
    if (a_pPlayer == m_pPlayer) return;
    // The old scene goes with its player, so texts, animation records and table must let go of it
    // first. The movie then owns the new player and destroys it in turn.
    Unbind();
    DestroyPlayer();
    m_pPlayer = a_pPlayer;
    if (m_pPlayer && m_bAfterLoaded) Bind();
}

void CKFlashUI::Unbind() {
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i]) m_ppTexts[i]->m_TextObjects.m_ui32Count = 0;
    for (uint32_t e = 0; e < m_ui32AnimationCount; ++e) {
        CKFlashAnimation* pElement = m_ppAnimations[e];
        for (uint32_t r = 0; pElement && r < pElement->m_ui32Count; ++r) {
            CKFlashAnimation::SRecord& rRecord = pElement->m_pRecords[r];
            // The values of an unbound record, which BindLabels leaves standing for a name the
            // player does not know.
            rRecord.m_i32Animation = -1;
            rRecord.m_pTarget = nullptr;
            rRecord.m_ui16Label = CKFlashAnimation::kNoLabel;
        }
    }
    ClearTable();
}

// The order matters: texts must have their strings before RegisterObjects can list them, and
// parents can be set only for objects already in the table. It needs a player, which both callers
// check.
void CKFlashUI::Bind() {
    Unbind();
    BindLabels();
    Graphic2d* pScene = m_pPlayer->GetScene();
    if (pScene) BindTexts(pScene, 0);
    // Only watched elements and those behind hot spots enter the table, so visibility is tracked
    // for them alone.
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i] && m_ppTexts[i]->IsWatched()) m_ppTexts[i]->RegisterObjects();
    for (uint32_t i = 0; i < m_ui32AnimationCount; ++i)
        if (m_ppAnimations[i] && m_ppAnimations[i]->IsWatched()) m_ppAnimations[i]->RegisterObjects();
    for (uint32_t i = 0; i < m_ui32HotSpotCount; ++i)
        if (m_ppHotSpots[i] && m_ppHotSpots[i]->m_pElement) m_ppHotSpots[i]->m_pElement->RegisterObjects();
    if (pScene) SetTableParents(pScene, 0);
    // A font flag of 0 leaves the strings with the fonts of the movie's own data.
    if (m_i32FontFlag != 0) RefreshTextFonts();
    m_pPlayer->SetHandler(&CKFlashManager::PlayerMessageHandler, nullptr);
    // Ends in RefreshTexts, so the strings just bound get their text and height here.
    FitToScreen();
    m_pPlayer->SetInterpolation(true);
}

void CKFlashUI::BindLabels() {
    const uint32_t ui32Animations = m_pPlayer->GetAnimationCount();
    for (uint32_t e = 0; e < m_ui32AnimationCount; ++e) {
        CKFlashAnimation* pElement = m_ppAnimations[e];
        if (!pElement) continue;
        for (uint32_t r = 0; r < pElement->m_ui32Count; ++r) {
            CKFlashAnimation::SRecord& rRecord = pElement->m_pRecords[r];
            const int32_t i32Label = m_pPlayer->FindLabel(LABEL2D_ANIMATION, rRecord.m_szName);
            if (i32Label < 0) continue;
            // The label's index and the animation it names are different numbers; the record keeps
            // both.
            rRecord.m_ui16Label = uint16_t(i32Label);
            const int32_t i32Animation = m_pPlayer->GetLabelValue(i32Label);
            rRecord.m_i32Animation = i32Animation;
            // The animation's properties: the one of the player's animations that it is.
            for (uint32_t a = 0; a < ui32Animations; ++a)
                if (int32_t(a) == i32Animation) rRecord.m_pTarget = m_pPlayer->GetAnimationTarget(a);
        }
    }
    for (uint32_t i = 0; i < m_ui32MessageInCount; ++i) {
        CKFlashMessageIn* pElement = m_ppMessagesIn[i];
        if (!pElement || !pElement->m_szName) continue;
        const int32_t i32Label = m_pPlayer->FindLabel(LABEL2D_URL, pElement->m_szName);
        // QueueMessageIn compares this index with the one the player reports. A name that is not
        // found leaves the label unchanged.
        if (i32Label >= 0) pElement->m_i32Label = i32Label;
    }
    for (uint32_t i = 0; i < m_ui32MessageOutCount; ++i) {
        CKFlashMessageOut* pElement = m_ppMessagesOut[i];
        if (!pElement || !pElement->m_szName) continue;
        const int32_t i32Label = m_pPlayer->FindLabel(LABEL2D_BUTTON, pElement->m_szName);
        if (i32Label >= 0) pElement->m_i32Label = i32Label;
    }
}

void CKFlashUI::BindTexts(Graphic2d* a_pObject, uint32_t a_ui32Depth) {
    if (a_ui32Depth >= kMaxDepth) return;
    if (a_pObject->m_ui32Kind == GRAPHIC2D_STRING) {
        for (uint32_t i = 0; i < m_ui32TextCount; ++i)
            if (m_ppTexts[i] && flashstrings::MatchesName(a_pObject, m_ppTexts[i]->m_szName)) {
                // A string goes to the first text of that name, while one text may gather several
                // strings. A second text with the same name gets none.
                m_ppTexts[i]->AddTextObject(a_pObject);
                break;
            }
    }
    for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount; ++i) BindTexts(&a_pObject->m_pChildren[i], a_ui32Depth + 1);
}

void CKFlashUI::SetTableParents(Graphic2d* a_pObject, uint32_t a_ui32Depth) {
    if (a_ui32Depth >= kMaxDepth) return;
    for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount; ++i) {
        Graphic2d* pChild = &a_pObject->m_pChildren[i];
        // Texts register their strings without a parent; this walk supplies it, and objects not in
        // the table are passed over.
        if (STableEntry* pEntry = FindEntry(pChild)) pEntry->m_pParent = a_pObject;
        SetTableParents(pChild, a_ui32Depth + 1);
    }
}

void CKFlashUI::Open(bool a_bShow) {
    if (!IsSectorActive() || GetOpenState() == STATE_OPEN) return;
    // Hides the hot spots even when the scene is shown; the placing flag has the next Update bring
    // them into place.
    SetHidden(!a_bShow);
    SetOpen();
    m_ui32Flags = (m_ui32Flags & ~uint32_t(FLAG_ONE_PRESS)) | FLAG_PLACE_HOT_SPOTS;
    // Brings the scene to the current frame without advancing time, so it is up to date before the
    // first Update.
    if (m_pPlayer) m_pPlayer->ApplyVisibleKeyframes();
    // A colour still waiting from an earlier showing must not tint this one.
    m_afPendingColour[3] = kNoColour;
    for (uint32_t i = 0; i < m_ui32AnimationCount; ++i)
        if (m_ppAnimations[i]) m_ppAnimations[i]->OnOpen();
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i]) m_ppTexts[i]->OnOpen();
}

void CKFlashUI::Close(bool a_bHide) {
    if (m_pPlayer) {
        // The button is pressed and its messages processed before the scene is hidden. Messages to
        // the game that it raises stay queued, because only the Update of an open movie dispatches
        // them.
        PressButton(m_i32CloseLabel);
        SetHidden(a_bHide);
    }
    m_ui32Flags &= ~uint32_t(STATE_MASK);
}

void CKFlashUI::TriggerClose() {
    // Unlike Close, this leaves the movie open and visible, so later updates can play what the
    // button starts.
    PressButton(m_i32CloseLabel);
    m_ui32Flags |= FLAG_PLACE_HOT_SPOTS;
    for (uint32_t i = 0; i < m_ui32AnimationCount; ++i)
        if (m_ppAnimations[i]) m_ppAnimations[i]->OnTriggerClose();
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i]) m_ppTexts[i]->OnTriggerClose();
}

void CKFlashUI::SetHidden(bool a_bHidden) {
    if (!m_pPlayer) return;
    if (Graphic2d* pScene = m_pPlayer->GetScene()) Graphic2dSetVisible(pScene, !a_bHidden);
    // Hot spots are hidden whichever way the scene goes; a visible movie places them again in
    // Update.
    HideHotSpots();
}

void CKFlashUI::HideHotSpots() {
    for (uint32_t i = 0; i < m_ui32HotSpotCount; ++i)
        if (m_ppHotSpots[i]) m_ppHotSpots[i]->SetHidden(true);
    m_ui32Flags |= FLAG_PLACE_HOT_SPOTS;
}

Kit2dPlayer* CKFlashUI::PressButton(int32_t a_i32Label) {
    if (!IsSectorActive() || !m_pPlayer) return nullptr;
    // The press is only posted here; processing the messages right away makes it take effect
    // within the call.
    m_pPlayer->PressButtonLabel(a_i32Label, kButton2dIdleToPressed);
    return m_pPlayer->ProcessMessages() ? m_pPlayer : nullptr;
}

// A movie without a sector counts as inactive: it does not open, press buttons or draw.
bool CKFlashUI::IsSectorActive() const { return m_pSector && m_pSector->IsActive(); }

// The open state is not looked at, so a movie closed without hiding is still drawn, though Update
// leaves it alone.
bool CKFlashUI::IsLive() const {
    if (!IsSectorActive() || !m_pPlayer) return false;
    const Graphic2d* pScene = m_pPlayer->GetScene();
    return pScene && IsVisible(pScene);
}

float CKFlashUI::StepOf(const CKTimer* a_pFrame) const {
    // A fixed step ignores the frame's timer; an attached video sets the pace, so the movie can
    // keep in step with it.
    if (m_ui32Flags & FLAG_FIXED_STEP) return m_pVideo ? m_pVideo->GetTimeStep() : kFixedStep;
    return a_pFrame ? a_pFrame->GetDelta(UnscaledChannel()) : 0.0f;
}

void CKFlashUI::Update(CKTimer* a_pFrame) {
    if (GetOpenState() != STATE_OPEN || !IsLive()) return;
    CKFlashManager* pManager = CKFlashManager::Get();
    CKActionMap* pMap = pManager ? pManager->GetActionMap() : nullptr;
    // While a message box is modal, only movies driven by their owner or flagged for modal input
    // read commands. The others still animate below.
    if (pMap && (!pManager->IsModal() || (m_ui32Flags & (FLAG_OWNER_DRIVEN | FLAG_MODAL_INPUT)))) {
        for (uint32_t i = 0; i < kCommandCount; ++i) {
            if (m_ai32Bindings[i] == -1 || pMap->GetCommandState(i) == 0) continue;
            PressButton(m_ai32Bindings[i]);
            // With commands 4 and 8 both active and bound, a one-press movie presses only the
            // button of 4; without the flag both are pressed, 4 first.
            if (m_ui32Flags & FLAG_ONE_PRESS) break;
        }
    }
    const float fStep = StepOf(a_pFrame);
    for (uint32_t i = 0; i < m_ui32HotSpotCount; ++i)
        if (m_ppHotSpots[i]) m_ppHotSpots[i]->PlaceNodes(m_ui32Flags);
    // Cleared after the loop, since each hot spot reads the request from the flags it is passed.
    m_ui32Flags &= ~uint32_t(FLAG_PLACE_HOT_SPOTS);
    m_pPlayer->Advance(fStep);
    m_pPlayer->ApplyVisibleKeyframes();
    // URL messages reach the movie's queue through the handler during this call, so it must come
    // before the dispatch.
    m_pPlayer->ProcessMessages();
    // Refreshed after the animation has moved and before listeners run, so visibility they ask for
    // is that of this frame.
    RefreshTable();
    DispatchMessages();
    // The movie's colour goes over the whole scene first; a text with a pending colour of its own
    // then overrides it on its strings.
    if (m_afPendingColour[3] != kNoColour) {
        if (Graphic2d* pScene = m_pPlayer->GetScene()) ApplyColourToTree(pScene, m_afPendingColour);
        m_afPendingColour[3] = kNoColour;
    }
    for (uint32_t i = 0; i < m_ui32AnimationCount; ++i)
        if (m_ppAnimations[i]) m_ppAnimations[i]->ApplyColour();
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (m_ppTexts[i]) m_ppTexts[i]->ApplyColour();
}

void CKFlashUI::RefreshTable() {
    if (!m_ppBuckets) return;
    for (uint32_t b = 0; b < kTableBuckets; ++b)
        for (STableEntry* p = m_ppBuckets[b]; p; p = p->m_pNext) {
            // Only the direct parent counts; an object hidden further up the scene is not noticed
            // here.
            const bool bVisible = IsVisible(p->m_pKey) && (!p->m_pParent || IsVisible(p->m_pParent));
            // Only the low byte holds the visibility; the upper bits of the state are kept.
            p->m_ui32State = (p->m_ui32State & ~0xFFu) | (bVisible ? 1u : 0u);
        }
}

void CKFlashUI::DispatchMessages() {
    // Listeners may raise further messages while they are told; those are told too, in
    // the same pass.
    for (uint32_t q = 0; q < m_ui32QueueCount; ++q) {
        CKFlashMessageIn* pMessage = m_apQueue[q];
        BroadcastMessage(pMessage);
        pMessage->Fire();
    }
    // The queue is emptied only after the loop, so messages already told still count towards its
    // capacity while listeners raise more.
    m_ui32QueueCount = 0;
}

void CKFlashUI::BroadcastMessage(CKObject* a_pElement) {
    for (uint32_t i = 0; i < m_ui32ListenerCount; ++i)
        if (m_ppListeners[i]) m_ppListeners[i]->HandleMessage(kMsgMessageIn, a_pElement);
}

void CKFlashUI::Rewind(bool a_bApply) {
    if (!m_pPlayer) return;
    Message2d message;
    message.m_ui32Type = MESSAGE2D_GOTO_FRAME;
    message.m_ui32Value = 0;
    const uint32_t ui32Count = m_pPlayer->GetAnimationCount();
    // Posting only queues the jump to frame 0 for each animation; ProcessMessages below carries it
    // out. The scene shows it only once keyframes are applied.
    for (uint32_t i = 0; i < ui32Count; ++i) m_pPlayer->Post(int32_t(i), message);
    m_pPlayer->ProcessMessages();
    if (a_bApply) m_pPlayer->ApplyVisibleKeyframes();
}

void CKFlashUI::PlayAllAnimations() {
    m_ui32Flags |= FLAG_PLACE_HOT_SPOTS;
    if (!m_pPlayer) return;
    Message2d message;
    message.m_ui32Type = MESSAGE2D_PLAY;
    const uint32_t ui32Count = m_pPlayer->GetAnimationCount();
    for (uint32_t i = 0; i < ui32Count; ++i) m_pPlayer->Post(int32_t(i), message);
    m_pPlayer->ProcessMessages();
}

void CKFlashUI::Render() {
    if (!IsLive() || (m_ui32Flags & FLAG_HELD)) {
        // Runs on every pass while the movie is held or not live, and each time asks for the hot
        // spots to be placed again.
        HideHotSpots();
        return;
    }
    Kit2dPush();
    Graphic2dRender(m_pPlayer->GetScene());
    Kit2dPop();
    for (uint32_t i = 0; i < m_ui32HotSpotCount; ++i)
        if (CFlashHotSpot* pHotSpot = m_ppHotSpots[i]) {
            pHotSpot->QueryPosition();
            pHotSpot->PlaceObjects();
        }
}

void CKFlashUI::FitToScreen() {
    const float fWidth = m_afBox[2], fHeight = m_afBox[3];
    // Written as a negation so that a NaN height leaves here too.
    if (!(fHeight > 0.0f)) return;
    m_fViewScaleX = m_fViewScaleY = 1.0f / fHeight;
    m_afViewArea[0] = 0.0f;
    m_afViewArea[1] = 0.0f;
    // The view measures in movie heights: a box of 800 by 600 gives a scale of 1/600 and an area
    // 1.333 wide and 1 high.
    m_afViewArea[2] = fWidth / fHeight;
    m_afViewArea[3] = 1.0f;
    m_fInverseScaleX = m_fInverseScaleY = fHeight;
    // On a 16:9 display that box leaves (1066.7 - 800) / 2 = 133.3 units on each side. Alignment 1
    // moves the movie by that much and centres it, 2 moves it by 266.7 to the right edge, and
    // other values keep it at the left. The margin is negative when the movie is wider than the
    // display.
    m_fMargin = (flashscreen::DisplayAspect() * fHeight - fWidth) * 0.5f;
    const float fOffset = m_i32Alignment == 1 ? m_fMargin : (m_i32Alignment == 2 ? 2.0f * m_fMargin : 0.0f);
    if (Graphic2d* pScene = m_pPlayer ? m_pPlayer->GetScene() : nullptr) {
        // Identity, then scaled by 1/H about the origin moved by (offset, H): the authored
        // area, y from -H to 0, fills the screen's height.
        KitMatrix translate, scale;
        // The offset is in movie units because the scaling follows it: 133.3 ends up as 0.222 of
        // the height.
        translate.m_afPos[0] = fOffset;
        translate.m_afPos[1] = fHeight;
        translate.m_ui32Flags = 3;
        scale.m_afRight[0] = scale.m_afUp[1] = 1.0f / fHeight;
        scale.m_ui32Flags = 2;
        KitMatrixMultiply(&pScene->m_Matrix, &translate, &scale);
        pScene->m_ui32Flags |= GRAPHIC2D_TRANSFORM_CHANGED;
    }
    Kit2dIdentity();
    // The strings' heights depend on the view scale set above, so they must be laid out again.
    RefreshTexts();
}

void CKFlashUI::GetView(float* a_pScaleX, float* a_pScaleY, float a_afArea[4]) const {
    *a_pScaleX = m_fViewScaleX;
    *a_pScaleY = m_fViewScaleY;
    for (int i = 0; i < 4; ++i) a_afArea[i] = m_afViewArea[i];
}

void CKFlashUI::GetInverseScale(float* a_pX, float* a_pY) const {
    *a_pX = m_fInverseScaleX;
    *a_pY = m_fInverseScaleY;
}

CKFlashUI::STableEntry* CKFlashUI::FindEntry(const Graphic2d* a_pObject) const {
    if (!m_ppBuckets) return nullptr;
    // The bucket comes from the object's address, so an entry is good only while that object stays
    // where it is.
    for (STableEntry* p = m_ppBuckets[reinterpret_cast<uintptr_t>(a_pObject) % kTableBuckets]; p; p = p->m_pNext)
        if (p->m_pKey == a_pObject) return p;
    return nullptr;
}

void CKFlashUI::RegisterObject(Graphic2d* a_pObject, Graphic2d* a_pParent) {
    if (!m_ppBuckets || !a_pObject) return;
    STableEntry* pEntry = FindEntry(a_pObject);
    if (!pEntry) {
        pEntry = static_cast<STableEntry*>(MemAlloc(sizeof(STableEntry)));
        if (!pEntry) return;
        // MemAlloc gives raw memory, so the entry is constructed in place to get its default
        // values.
        new (pEntry) STableEntry();
        STableEntry*& rpHead = m_ppBuckets[reinterpret_cast<uintptr_t>(a_pObject) % kTableBuckets];
        pEntry->m_pKey = a_pObject;
        pEntry->m_pNext = rpHead;
        rpHead = pEntry;
    }
    // An object registered again starts over as hidden and without its old parent; the next
    // RefreshTable sets its visibility.
    pEntry->m_ui32State = 0;
    pEntry->m_pParent = a_pParent;
}

uint8_t CKFlashUI::IsObjectVisible(const Graphic2d* a_pObject) const {
    const STableEntry* pEntry = FindEntry(a_pObject);
    // An object that was not registered answers 0, the same as a hidden one.
    return pEntry ? uint8_t(pEntry->m_ui32State & 0xFF) : 0;
}

void CKFlashUI::ClearTable() {
    if (!m_ppBuckets) return;
    for (uint32_t b = 0; b < kTableBuckets; ++b) {
        STableEntry* p = m_ppBuckets[b];
        while (p) {
            // The link is read before the entry that holds it is freed.
            STableEntry* pNext = p->m_pNext;
            MemFree(p);
            p = pNext;
        }
        // The bucket array stays, so the heads must be null before objects are registered again.
        m_ppBuckets[b] = nullptr;
    }
}

void CKFlashUI::QueueMessageIn(int32_t a_i32Label) {
    for (uint32_t i = 0; i < m_ui32MessageInCount; ++i) {
        CKFlashMessageIn* pMessage = m_ppMessagesIn[i];
        // Only the first message-in with that label is queued; a label that no element carries is
        // ignored.
        if (!pMessage || pMessage->m_i32Label != a_i32Label) continue;
        // The queue holds what one update dispatches; a raise beyond it before the next
        // update is dropped.
        if (m_ui32QueueCount < kQueueCapacity) m_apQueue[m_ui32QueueCount++] = pMessage;
        return;
    }
}

void CKFlashUI::RefreshTextFonts() {
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (CKFlashText* pText = m_ppTexts[i]) {
            pText->ApplyFont(pText->m_i32Font);
            // With a font index of -1 ApplyFont returns before its own layout, so the heights are
            // set here.
            pText->Layout();
        }
}

void CKFlashUI::RefreshTexts() {
    for (uint32_t i = 0; i < m_ui32TextCount; ++i)
        if (CKFlashText* pText = m_ppTexts[i]) {
            pText->Render();
            pText->Layout();
        }
}

void CKFlashUI::ApplyColourToTree(Graphic2d* a_pObject, const float a_afColour[4]) { ColourTree(a_pObject, a_afColour, 0); }

void CKFlashUI::SetPendingColour(const float a_afColour[4]) {
    // The colour waits for the next Update that runs, and a second call before then replaces it. A
    // fourth component of -1 withdraws a waiting colour.
    for (int i = 0; i < 4; ++i) m_afPendingColour[i] = a_afColour[i];
}

void CKFlashUI::FreeArrays() {
    // Elements, listeners and hot spots are references, so only the arrays are freed.
    Free(m_ppAnimations, m_ui32AnimationCount);
    Free(m_ppTexts, m_ui32TextCount);
    Free(m_ppMessagesIn, m_ui32MessageInCount);
    Free(m_ppMessagesOut, m_ui32MessageOutCount);
    Free(m_ppListeners, m_ui32ListenerCount);
    Free(m_ppHotSpots, m_ui32HotSpotCount);
}

void CKFlashUI::DestroyPlayer() {
    if (m_pPlayer) Kit2dPlayerDestroy(m_pPlayer);
    // With the pointer null the movie no longer counts as live, and Update and Render pass it by.
    m_pPlayer = nullptr;
}
