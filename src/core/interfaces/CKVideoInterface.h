#pragma once

// What the engine core asks of the video manager.
class CKVideoInterface {
public:
    virtual ~CKVideoInterface() = default;
    // Pauses every playing video and remembers it.
    virtual void PauseAll() = 0;
    // Resumes the remembered videos.
    virtual void ResumeAll() = 0;
};
