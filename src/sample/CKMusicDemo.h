#pragma once
// The sample level's speech, said by the level's demonstrations over its music (which the
// level's music detectors play and stop): kFirstLineSeconds into the level, and
// kSpeechSeconds after each line has ended, one of the speech stream's lines is said in the
// "Speech" group while the "Musics" group is ducked; the music comes back once the line's
// stream object has stopped. The level's stream objects are, in order: the music track and
// the speech.
#include <cstdint>

#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamObject.h"

class CKMusicDemo {
public:
    // Finds the music service, its first list, the speech and the two groups; nothing
    // without them.
    void Bind();
    void Update(float a_fDelta);

    // The speech stream's lines, taken in turn.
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
    uint32_t GetLinesSpoken() const { return m_ui32Lines; }
    bool IsSpeaking() const { return m_bSpeaking; }

private:
    void Speak();
    void EndSpeech();

    // Seconds since the last line began or ended.
    float m_fSpeechClock = 0.0f;
    CKMusicPlayList* m_pList = nullptr;
    uint32_t m_ui32Lines = 0;
    CKStreamObject* m_pSpeech = nullptr;
    bool m_bSpeaking = false;
    bool m_bHeard = false;  // the line's stream object has had a player
    CKStreamGroup* m_pMusics = nullptr;
    CKStreamGroup* m_pSpeechGroup = nullptr;
};
