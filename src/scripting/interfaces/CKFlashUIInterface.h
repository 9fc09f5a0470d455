#pragma once
// An interface movie and its elements as the cinematic blocs drive them; the interface
// layer implements both.
class CKObject;

class CKFlashUIInterface {
public:
    virtual ~CKFlashUIInterface() = default;
    // Only a loaded movie that is not open yet opens: shown (or hidden), open state 2.
    virtual void Open(bool a_bShow) = 0;
    // Presses its close label and hides it (or leaves its last frame drawn); closed.
    virtual void Close(bool a_bHide) = 0;
    // Every animation of the movie back to its first key frame; with a_bApply those key
    // frames are applied at once.
    virtual void Rewind(bool a_bApply) = 0;
    // Every animation of the movie plays on; its hot spots are placed again.
    virtual void PlayAllAnimations() = 0;
    virtual void SetInTransition() = 0;
    virtual void SetOpen() = 0;
    // Held (bit 0x20 of its state word): updated but not drawn.
    virtual void SetHeld(bool a_bHeld) = 0;
    virtual bool IsHeld() const = 0;
    // Message 0x2300 with the element to every listener of the movie.
    virtual void BroadcastMessage(CKObject* a_pElement) = 0;
};

// A named part of an interface movie.
class CKFlashElementInterface {
public:
    virtual ~CKFlashElementInterface() = default;
    // The element carries messages between the movie and the game (message 0x2300 has
    // one as its parameter).
    virtual bool IsMessageElement() const { return false; }
};
