/*
 * Plays a range of frames of one video and decides, from the frame reached, whether to jump back,
 * pause or end. Play either switches a video that is already running to this segment or starts the
 * video at the segment's start frame. Update then steers that video with seeks and pauses, and
 * answers true only in the end mode. The ready flag falls when a segment starts, and Play refuses
 * until Reset or Load raises it.
 */
#include "devices/video/CKVideoSegment.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/video/CKVideo.h"

K_REGISTER_CLASS(CKVideoSegment);

CKVideoSegment::CKVideoSegment()
    : m_i32StartFrame(0),
      m_i32LoopOutFrame(0),
      m_i32LoopStartFrame(0),
      m_i32EndFrame(0),
      m_i32Mode(kModePause),
      m_i32DefaultMode(kModePause),
      m_ui8Ready(1),
      m_ui8PausedAtEnd(0),
      m_pVideo(nullptr) {}

int CKVideoSegment::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        m_i32StartFrame = a_pStream->ReadI32();
        m_i32LoopOutFrame = a_pStream->ReadI32();
        m_i32LoopStartFrame = a_pStream->ReadI32();
        m_i32EndFrame = a_pStream->ReadI32();
        StreamReadRef(a_pStream, &m_pVideo);
        m_i32DefaultMode = a_pStream->ReadI32();
    }
    m_ui8Ready = 1;
    m_i32Mode = kModePause;
    return 1;
}

int CKVideoSegment::Play(int32_t a_i32Mode) {
    if (!m_ui8Ready || !m_pVideo) return 0;
    m_i32Mode = a_i32Mode == kModeDefault ? m_i32DefaultMode : a_i32Mode;
    m_ui8Ready = 0;
    m_ui8PausedAtEnd = 0;
    if (m_pVideo->m_ui32Flags & CKVideo::kPlaying) {
        if (m_pVideo->m_ui32Flags & CKVideo::kPaused) m_pVideo->Resume();
        m_pVideo->PlaySegment(this);
        return 1;
    }
    const int iResult = m_pVideo->Play(m_i32StartFrame, this);
    // A refused start gives the readiness back, so Play can be tried again without Reset.
    if (!iResult) m_ui8Ready = 1;
    return iResult;
}

bool CKVideoSegment::IsAtLoopPoint() const {
    if (!m_pVideo) return false;
    const int32_t f = m_pVideo->GetCurrentFrame();
    return (f == m_i32LoopOutFrame && m_i32LoopStartFrame != m_i32LoopOutFrame) ||
           (f == m_i32EndFrame && m_i32Mode == kModeLoop);
}

bool CKVideoSegment::Update() {
    if (!m_pVideo) return false;
    const int32_t f = m_pVideo->GetCurrentFrame();
    // Equal loop frames mean no loop. With loop-start 10 and loop-out 50, frame 50 seeks to 10.
    // This test comes first, so a loop-out on the end frame hides the end mode.
    if (f == m_i32LoopOutFrame && m_i32LoopStartFrame != m_i32LoopOutFrame) {
        m_pVideo->SeekToFrame(m_i32LoopStartFrame);
        return false;
    }
    if (f == m_i32EndFrame) {
        switch (m_i32Mode) {
            case kModePause:
                if (!m_ui8PausedAtEnd) {
                    m_ui8PausedAtEnd = 1;
                    m_pVideo->Pause();
                }
                return false;
            case kModeEnd: return true;
            case kModeLoop: m_pVideo->SeekToFrame(m_i32LoopStartFrame); return false;
            default: return false;
        }
    }
    if (f > m_i32EndFrame && f > m_i32LoopOutFrame) {
        // A seek that overshot comes back to the later of the two.
        m_pVideo->SetTargetFrame(std::max(m_i32EndFrame, m_i32LoopOutFrame));
        // Cleared so that the pause can fire again once the video is back on its end frame.
        m_ui8PausedAtEnd = 0;
    }
    return false;
}
