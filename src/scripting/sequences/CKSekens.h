#pragma once
// A scripted piece of speech with subtitles: alternative lines of blocks and markers, one
// line chosen per start, its blocks played one after another while the speech streams
// from the level's speech bank. Played, queued and stopped only through the sequence
// service.
#include <cstdint>

#include "core/interfaces/CKSekensInterface.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"
#include "core/io/CUniqueId.h"
#include "scripting/ScriptingClassIds.h"

class CKLocText;
class CKObject2dInterface;
class CKSekensItem;
class CKSekensSpeech;
class CKTimer;
class CKVideo;

// Per sequence and language, from the level's localisation file: one entry per item.
struct CKSekensLocTable {
    uint8_t m_ui8Count = 0;
    uint8_t m_bHasSpeech = 0;
    float* m_pfSpokenLength = nullptr;  // seconds; 0 = no speech for the item
    float* m_pfVolume = nullptr;
    uint8_t* m_pui8Segment = nullptr;  // relative to the sequence's segment base
};

class CKSekens : public CKObject, public CKSekensInterface {
    K_DECLARE_CLASS(CKSekens, CKObject)
public:
    static constexpr uint32_t kFlagSpeechStarted = 1u << 0;
    static constexpr uint32_t kFlagSpeechHeard = 1u << 1;
    static constexpr uint32_t kFlagSkippable = 1u << 2;
    static constexpr uint32_t kFlagVideoDriven = 1u << 3;
    static constexpr uint32_t kFlagByCinematic = 1u << 4;
    static constexpr uint32_t kFlagSubtitlesFollowSpeech = 1u << 5;
    static constexpr uint32_t kFlagInterruptible = 1u << 6;
    static constexpr uint32_t kFlagPlayOnce = 1u << 7;
    static constexpr uint32_t kFlagPlayed = 1u << 8;
    static constexpr uint32_t kFlagBackground = 1u << 9;
    static constexpr uint32_t kFlagFinishAfterTwoFrames = 1u << 10;
    static constexpr uint32_t kFlagSegmentReached = 1u << 11;

    enum EItemState : uint32_t { ITEM_SPEECH_REQUESTED = 0, ITEM_SPEECH_GIVEN_UP = 1, ITEM_WAITING_FOR_FILES = 2, ITEM_PLAYING = 3 };
    enum EUpdate : int { UPDATE_RUNNING = 0, UPDATE_ITEM_DONE = 1, UPDATE_DONE = 2 };
    static constexpr uint16_t kMsgPlay = 0x2701;
    static constexpr uint16_t kMsgStop = 0x2702;
    static constexpr uint32_t kQueryIsCurrent = 4;

    CKSekens();
    ~CKSekens() override;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    int Notify(int a_iCode) override;
    // Kind 0: items, subtitle object, option bytes, delays, lists, selection mode and
    // identifier; kind 2: the localisation table and the segment base.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Restart(int a_iArgument) override;
    void Release() override;

    void SetPlayed(bool a_bPlayed) override;

    bool IsIdle() const;
    // For a video: marks the sequence video-driven and attaches the video when idle.
    void ArmForOwner(CKVideo* a_pVideo);
    void SetVideoDriven(bool a_bOn);
    CKLocText* GetCurrentText() const;

    // The service's calls.
    bool Start();
    void Stop();
    // Answers an EUpdate.
    int Update(CKTimer* a_pFrame, bool a_bSkipRequested);
    void NextItem();
    // Advances the video-timed subtitles to the video's time.
    void FollowVideo(float a_fVideoTime, int a_iArgument);
    // The subtitle rule of a playing sequence without video, given the service's switch.
    bool AreSubtitlesVisible(bool a_bSwitchOn) const;
    // Shows or hides the sequence's subtitle object (nothing without one).
    void ShowSubtitle(bool a_bShow);

    bool IsInterruptible() const { return (m_ui32Flags & kFlagInterruptible) != 0; }
    // Interruptible and its current block (if any) allows it.
    bool CanStopNow() const;
    CKSekensItem* GetCurrentBlock() const;
    bool IsBackground() const { return (m_ui32Flags & kFlagBackground) != 0; }
    bool HasSpeech() const;
    // The localisation table's values for an item (0, 1.0 and 0 without an entry).
    float GetSpokenLength(int32_t a_i32Item) const;
    float GetVolume(int32_t a_i32Item) const;
    int32_t GetSegment(int32_t a_i32Item) const;
    CKSekensItem* GetItem(int32_t a_i32Item) const;
    // The sequence's subtitle object in the 2D manager's subtitle scene, or null.
    CKObject2dInterface* GetSubtitleObject() const;

    CKEventList m_OnEnd;
    CKEventList m_OnStart;
    uint32_t m_ui32Flags = kFlagSubtitlesFollowSpeech;
    CUniqueId m_Id;
    int32_t m_i32CurrentItem = -1;
    int32_t m_i32SubtitleObject = -1;
    CKSekensLocTable* m_pLocTable = nullptr;
    CKSekensSpeech* m_pSpeechChannel = nullptr;
    float m_fItemStartTime = 0.0f;
    int32_t m_i32FramesInItem = 0;
    CKSekensItem** m_ppItems = nullptr;
    uint32_t m_ui32ItemCount = 0;
    uint32_t m_ui32ReplayDelay = 0;
    float m_fEarliestReplay = -1.0f;
    uint32_t m_ui32IdleInterval = 0;
    uint32_t m_ui32SelectionMode = 0;
    uint32_t* m_pui32Pool = nullptr;
    uint32_t m_ui32PoolCount = 0;
    uint32_t m_ui32PoolCapacity = 0;
    uint32_t m_ui32SegmentBase = 0;
    float m_fExpectedEnd = 0.0f;
    uint32_t m_ui32ItemState = ITEM_PLAYING;
    CKVideo* m_pVideo = nullptr;

private:
    void PlayItem(int32_t a_i32Item, bool a_bFirst);
    void StartSpeech(int32_t a_i32Item);
    // From a_i32Item on, the first block; markers on the way are marked passed. The item
    // count when there is none.
    int32_t SkipToBlock(int32_t a_i32Item);
    // No other block comes before the next line start or the end of the items.
    bool IsLastBlockOfLine(int32_t a_i32Item) const;
    void ShowItemText(int32_t a_i32Item);
    void FreeItems();
    void FreeLocTable();
    static float CountedDuration(const CKSekensItem* a_pItem);
};
