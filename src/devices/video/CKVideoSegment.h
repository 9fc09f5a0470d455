#pragma once
// A named stretch of one video: it starts at a start frame, may jump back from a loop-out
// frame to a loop-start frame, and at its end frame pauses, ends or loops. Menus play one
// video as a sequence of segments without reopening the file.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKVideo;

class CKVideoSegment : public CKObject {
    K_DECLARE_CLASS(CKVideoSegment, CKObject)
public:
    // What happens at the end frame.
    static constexpr int32_t kModePause = 0, kModeEnd = 1, kModeLoop = 2, kModeDefault = 3;

    CKVideoSegment();

    // Kind 0: start, loop-out, loop-start and end frames, the video, the default mode.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // 0 while the segment plays; mode 3 takes the default mode.
    int Play(int32_t a_i32Mode);
    void Reset() { m_ui8Ready = 1; }
    int32_t GetStartFrame() const { return m_i32StartFrame; }
    int32_t GetLoopOutFrame() const { return m_i32LoopOutFrame; }
    int32_t GetLoopStartFrame() const { return m_i32LoopStartFrame; }
    int32_t GetEndFrame() const { return m_i32EndFrame; }
    bool IsAtLoopPoint() const;
    // Called by the video in each decoding pass; true when the segment has ended the video.
    bool Update();

    int32_t m_i32StartFrame;
    int32_t m_i32LoopOutFrame;
    int32_t m_i32LoopStartFrame;
    int32_t m_i32EndFrame;
    int32_t m_i32Mode;
    int32_t m_i32DefaultMode;
    uint8_t m_ui8Ready;
    uint8_t m_ui8PausedAtEnd;
    CKVideo* m_pVideo;
};
