#pragma once
// The sample level's music and speech, played by the level's demonstrations: at the level's
// start the music service plays the level's first music list, whose track loops the music
// stream's current segment; every kSegmentSeconds the track moves on to the stream's other
// segment, so that both are heard and each loops without a gap meanwhile. kFirstLineSeconds
// into the level, and kSpeechSeconds after each line has ended, one of the speech stream's
// lines is said in the "Speech" group while the "Musics" group is ducked; the music comes
// back once the line's stream object has stopped. A level lasts a few rounds of its
// sectors, so these times are short enough for several sections and lines in each. The
// level's stream objects are, in order: the music track and the speech.
#include <cstdint>

#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamObject.h"

class CKMusicDemo {
public:
    // Finds the music service, its first list, the speech and the two groups, and plays the
    // list; nothing without them.
    void Bind();
    void Update(float a_fDelta);

    // The music stream's segments and the speech stream's lines, taken in turn.
    static constexpr int32_t kSegments = 2;
    static constexpr float kSegmentSeconds = 7.0f;
    static constexpr int32_t kLines = 3;
    static constexpr float kFirstLineSeconds = 2.0f;
    static constexpr float kSpeechSeconds = 4.0f;
    // A line that has not started by then is given up, and the music comes back.
    static constexpr float kSpeechStartLimit = 5.0f;

    bool IsBound() const { return m_pList != nullptr; }
    CKMusicPlayList* GetPlayList() const { return m_pList; }
    // The list's playing track, or null.
    CKStreamObject* GetTrack() const;
    CKStreamObject* GetSpeech() const { return m_pSpeech; }
    // The segment the track was last sent to (0 from the start).
    int32_t GetSegment() const { return m_i32Segment; }
    uint32_t GetLinesSpoken() const { return m_ui32Lines; }
    bool IsSpeaking() const { return m_bSpeaking; }

private:
    void Speak();
    void EndSpeech();

    // Seconds since the segment last changed, and since the last line began or ended.
    float m_fSegmentClock = 0.0f, m_fSpeechClock = 0.0f;
    int32_t m_i32Segment = 0;
    CKSrvMusic* m_pService = nullptr;
    CKMusicPlayList* m_pList = nullptr;
    uint32_t m_ui32Lines = 0;
    CKStreamObject* m_pSpeech = nullptr;
    bool m_bSpeaking = false;
    bool m_bHeard = false;  // the line's stream object has had a player
    CKStreamGroup* m_pMusics = nullptr;
    CKStreamGroup* m_pSpeechGroup = nullptr;
};
