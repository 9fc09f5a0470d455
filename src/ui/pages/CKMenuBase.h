#pragma once
// The base of every menu page and in-game display as the game manager drives it: a frame
// operation run with a mode (0 update, 1 open, 2 close) that answers the page's result (a
// menu id for the menus), and the calls by which the manager reopens, clears, hides and
// holds pages around level resets and sector changes.
#include <cstdint>

#include "ui/pages/CKMenuRoot.h"

class CKMenuBase : public CKMenuRoot {
    K_DECLARE_ABSTRACT_CLASS(CKMenuBase, CKMenuRoot)
public:
    enum EFrameMode : int { FRAME_UPDATE = 0, FRAME_OPEN = 1, FRAME_CLOSE = 2 };

    virtual uint8_t OnFrame(int a_iMode, uint8_t a_ui8Argument) = 0;
    // Back to the state the page had when it was loaded, closed.
    virtual void Reopen() {}
    // Closes the page and its movie at once, without transition.
    virtual void Clear() {}
    virtual void Hide() {}
    // The page's movie runs (true) or is held where it is (false).
    virtual void SetMovieShown(bool a_bShown) { (void)a_bShown; }
    // The number of the sector that holds the page's movie, -1 when it has none.
    virtual int32_t GetMovieSector() { return -1; }
};
