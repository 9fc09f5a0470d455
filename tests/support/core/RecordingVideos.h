#pragma once
// A video manager that notes every call by name, in order, and the arguments of those that
// take some; a full-screen video and a loading video show when the test says so.
#include <string>
#include <vector>

#include "core/interfaces/CKVideoInterface.h"

namespace testdata {

class RecordingVideos : public CKVideoInterface {
public:
    void PauseAll() override { m_Calls.push_back("PauseAll"); }
    void ResumeAll() override { m_Calls.push_back("ResumeAll"); }
    void PauseEvery() override { m_Calls.push_back("PauseEvery"); }
    void ResumeEvery() override { m_Calls.push_back("ResumeEvery"); }
    void StopAll() override { m_Calls.push_back("StopAll"); }
    void RestoreVideos(CKTimer*, int a_iArgument) override {
        m_Restores.push_back(a_iArgument);
        m_Calls.push_back("RestoreVideos");
    }
    bool IsFullScreenVideoShowing() override { return m_bFullScreen; }
    bool HasLoadingVideo() override { return m_bLoadingVideo; }
    void DrawLoadingVideo(CKTimer*) override { m_Calls.push_back("DrawLoadingVideo"); }
    void StopLoadingVideo() override { m_Calls.push_back("StopLoadingVideo"); }
    void Init() override { m_Calls.push_back("Init"); }

    bool m_bFullScreen = false;
    bool m_bLoadingVideo = false;
    std::vector<std::string> m_Calls;
    std::vector<int> m_Restores;
};

}  // namespace testdata
