#pragma once
// The bloc that opens an interface movie for a cut-scene, optionally with a spoken
// sequence, and closes it on the movie's own messages: phase 0 shows it until its end
// message, phase 1 waits for the sequence, phase 2 waits for its close message.
#include "scripting/cinematics/CKCinematicBloc.h"

class CKFlashUIInterface;
class CKSekens;

class CKFlashUICinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKFlashUICinematicBloc, CKCinematicBloc)
public:
    enum EPhase : uint8_t { PHASE_SHOWN = 0, PHASE_SEQUENCE = 1, PHASE_CLOSING = 2 };
    // Enable input action group 1 while the movie is shown.
    static constexpr uint32_t kFlagEnableInput = 1u << 8;
    // Run time: the group's state before the start.
    static constexpr uint32_t kFlagInputWasEnabled = 1u << 9;
    // Run time: the sequence is to be started.
    static constexpr uint32_t kFlagStartSekens = 1u << 10;
    // The movie's animations run (held, not drawn) while the subtitles are off, and the
    // sequence's subtitles follow its speech.
    static constexpr uint32_t kFlagAnimateWithoutSubtitles = 1u << 11;
    static constexpr uint16_t kMsgMovieMessage = 0x2300;
    static constexpr uint32_t kInputGroup = 1;

    // Registers with the saving manager but in the saving passes (4 to 6); code 0 goes on
    // to the movie and its four elements.
    int Notify(int a_iCode) override;
    // Kind 0: the common head, the phase, then the sequence, the movie, the entry
    // element, the end message, the closing element and the close message.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: rewinds the movie.
    int AfterLoad(int a_iKind) override;
    // 0x2300 from the movie, while active: the end and close messages move the phases.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Phase 2 and the sequence stopped at once; the bloc closes on its next update.
    void Stop() override;
    void Reset() override;
    void Suspend() override;
    void Unsuspend() override;

    // Closes the movie and gives input group 1 back its state, unless (not forced) another
    // active bloc of this class in a playing scene shows the same movie.
    void Close(bool a_bForce);
    // The movie as the bloc drives it; null without one.
    CKFlashUIInterface* GetMovie() const;

    uint8_t m_ui8Phase = PHASE_SHOWN;
    CKSekens* m_pSekens = nullptr;
    CKObject* m_pFlashUI = nullptr;
    CKObject* m_pEntryElement = nullptr;
    CKObject* m_pEndMessage = nullptr;
    CKObject* m_pClosingElement = nullptr;
    CKObject* m_pCloseMessage = nullptr;

private:
    // The movie is held with all its animations playing while bit 11 is set and the
    // player has the subtitles off.
    void RefreshAnimationRule(CKFlashUIInterface* a_pMovie);
    bool IsShownByAnother(const CKFlashUIInterface* a_pMovie) const;
};
