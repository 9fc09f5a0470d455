#pragma once

// What the renderer and the graphics manager ask of the interface-movie player.
class CKFlashManagerInterface {
public:
    virtual ~CKFlashManagerInterface() = default;
    // Starts the 2D animation layer and clears the player's state (once, by the renderer).
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Closes every open interface movie.
    virtual void CloseAll() = 0;
};
