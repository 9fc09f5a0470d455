#pragma once
// An interface-movie player that notes every call by name, in order (Note). It is an object, as
// the directory's slot for the player holds one, under the player's identity.
#include <string>
#include <vector>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"

namespace testdata {

class RecordingFlashManager : public CKObject, public CKFlashManagerInterface {
    K_DECLARE_CLASS_WITH(RecordingFlashManager, CKObject, class_ids::CKFlashManager)
public:
    void Start() override { Note("Start"); }
    void Stop() override { Note("Stop"); }
    void CloseAll() override { Note("CloseAll"); }
    void UpdateAll(CKTimer*) override { Note("UpdateAll"); }
    void PreRenderAll() override { Note("PreRenderAll"); }
    void RenderAll() override { Note("RenderAll"); }
    void FitAllToScreen() override { Note("FitAllToScreen"); }
    void RefreshAllTextFonts() override { Note("RefreshAllTextFonts"); }
    void RefreshAllTexts() override { Note("RefreshAllTexts"); }
    bool IsModal() const override { return m_bModal; }
    void SetModal(bool a_bModal) override {
        Note(a_bModal ? "SetModal(1)" : "SetModal(0)");
        m_bModal = a_bModal;
    }

    // Every call comes here, by name.
    virtual void Note(const std::string& a_Call) { m_Calls.push_back(a_Call); }

    bool m_bModal = false;
    std::vector<std::string> m_Calls;
};

}  // namespace testdata
