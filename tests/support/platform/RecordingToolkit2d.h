/*
 * The recording calls each append one entry through Record, which copies the current transform
 * before the call changes it, and then fill in their own arguments. Transform calls go on to
 * update that transform, and Push and Pop save and restore it, so a later drawing entry carries
 * the product of what came before. The getters answer from the stored state and leave no entry.
 * Points, text and tints are copied, while objects and brushes are kept as addresses, to be
 * compared rather than followed once their owner may be gone.
 */
#pragma once
// A 2D toolkit that draws nothing and records every call, with the transform in force at
// each drawing call, so tests can check what the interface drew and where. Installed for
// the life of the object.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/2d/KitToolkit2d.h"

namespace testsupport {

// One shape serves all operations, so the meaning of m_afArgs depends on m_Op: x and y for a
// translation, degrees for a rotation, the height for text. Fields an operation does not use keep
// their defaults.
struct Recorded2dCall {
    std::string m_Op;  // "push", "pop", "identity", "translate", "scale", "rotate", "apply",
                       // "blend", "fill", "stroke", "polyline", "text", "view", "camera", "depth"
    float m_afArgs[4] = {};
    // Holds the camera for a "camera" entry; the log does not own what this points to.
    const void* m_pObject = nullptr;  // the path, font or matrix drawn
    const void* m_pBrush = nullptr;
    std::u16string m_Text;
    float m_afMul[4] = {1, 1, 1, 1};
    float m_afAdd[4] = {};
    std::vector<float> m_Points;
    KitMatrix m_Transform;  // in force when the call was made
    uint8_t m_aui8Rgba[4] = {};
};

class RecordingToolkit2d final : public Kit2dToolkit {
public:
    RecordingToolkit2d() { Kit2dInstall(this); }
    // Installs null rather than whatever was there before, so the lives of two recorders should
    // not overlap.
    ~RecordingToolkit2d() override { Kit2dInstall(nullptr); }

    std::vector<Recorded2dCall> m_Calls;
    // Rises with each Push and falls with each Pop that finds a saved transform, so balanced
    // drawing brings it back to its starting value.
    int m_iDepth = 0;

    // The calls whose operation is a_szOp, in order.
    std::vector<Recorded2dCall> Of(const char* a_szOp) const {
        std::vector<Recorded2dCall> out;
        for (const Recorded2dCall& call : m_Calls)
            if (call.m_Op == a_szOp) out.push_back(call);
        return out;
    }
    // Empties the log only: the transform, the saved stack, the depth, the camera and the view
    // window carry on.
    void Clear() { m_Calls.clear(); }

    bool SetCamera(KitCamera* a_pCamera) override {
        m_pCamera = a_pCamera;
        Record("camera").m_pObject = a_pCamera;
        // A null camera is recorded and stored too, but answered with false.
        return a_pCamera != nullptr;
    }
    KitCamera* GetCamera() override { return m_pCamera; }
    void SetViewWindow(const Kit2dView& a_View) override {
        m_View = a_View;
        Recorded2dCall& call = Record("view");
        call.m_afArgs[0] = a_View.m_fX, call.m_afArgs[1] = a_View.m_fY;
        call.m_afArgs[2] = a_View.m_fWidth, call.m_afArgs[3] = a_View.m_fHeight;
    }
    Kit2dView GetViewWindow() override { return m_View; }
    void SetLayerDepth(float a_fDepth) override { Record("depth").m_afArgs[0] = a_fDepth; }
    bool Push() override {
        Record("push");
        m_Stack.push_back(m_Current);
        ++m_iDepth;
        return true;
    }
    bool Pop() override {
        // Recorded before the empty check, so an unmatched pop shows in the log even though it
        // returns false and changes nothing.
        Record("pop");
        if (m_Stack.empty()) return false;
        m_Current = m_Stack.back();
        m_Stack.pop_back();
        --m_iDepth;
        return true;
    }
    void SetIdentity() override {
        Record("identity");
        // Relies on a default KitMatrix being the identity, as do Translate, Scale and Rotate,
        // which set only the entries they need.
        m_Current = KitMatrix{};
    }
    void Translate(float a_fX, float a_fY) override {
        Recorded2dCall& call = Record("translate");
        call.m_afArgs[0] = a_fX, call.m_afArgs[1] = a_fY;
        KitMatrix m;
        m.m_afPos[0] = a_fX, m.m_afPos[1] = a_fY;
        Compose(m);
    }
    void Scale(float a_fX, float a_fY) override {
        Recorded2dCall& call = Record("scale");
        call.m_afArgs[0] = a_fX, call.m_afArgs[1] = a_fY;
        KitMatrix m;
        m.m_afRight[0] = a_fX, m.m_afUp[1] = a_fY;
        // After Translate(10, 0), Scale(2, 2) takes the point (1, 1) to (2, 2) first and then to
        // (12, 2): the earlier translation is not scaled.
        Compose(m);
    }
    void Rotate(float a_fDegrees) override;
    void Apply(const KitMatrix* a_pMatrix) override {
        // Only the address is logged, and the matrix must not be null; its effect shows in the
        // m_Transform of the next entry.
        Record("apply").m_pObject = a_pMatrix;
        Compose(*a_pMatrix);
    }
    KitMatrix GetTransform() override { return m_Current; }
    void SetBlend(EKitBlend a_eSource, EKitBlend a_eDestination) override {
        Recorded2dCall& call = Record("blend");
        call.m_afArgs[0] = float(a_eSource), call.m_afArgs[1] = float(a_eDestination);
    }
    // The fill rule in m_afArgs[0].
    void FillPath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd,
                  EKit2dFillRule a_eRule) override {
        Recorded2dCall& call = Record("fill");
        call.m_afArgs[0] = float(a_eRule);
        Tinted(call, a_pPath, a_pBrush, a_pMul, a_pAdd);
    }
    void StrokePath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd) override {
        Tinted(Record("stroke"), a_pPath, a_pBrush, a_pMul, a_pAdd);
    }
    void DrawPolyline(const float* a_pPoints, uint32_t a_ui32Count, const uint8_t a_aui8Rgba[4], float a_fDepth) override {
        Recorded2dCall& call = Record("polyline");
        // The count is in points of two floats, so three points store six values, as passed and
        // before any transform.
        call.m_Points.assign(a_pPoints, a_pPoints + 2 * a_ui32Count);
        for (int i = 0; i < 4; ++i) call.m_aui8Rgba[i] = a_aui8Rgba[i];
        call.m_afArgs[0] = a_fDepth;
    }
    void DrawText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                  const Brush2d* a_pBrush, const float* a_pMul, const float* a_pAdd) override {
        Recorded2dCall& call = Record("text");
        Tinted(call, a_pFont, a_pBrush, a_pMul, a_pAdd);
        // The length is in 16-bit units and no terminator is needed; a surrogate pair counts as
        // two.
        call.m_Text.assign(reinterpret_cast<const char16_t*>(a_pText), a_ui32Length);
        call.m_afArgs[0] = a_fHeight;
    }

private:
    // The reference holds only until the next Record, since growing the vector may move the
    // entries; callers fill it in before recording again. A "rotate" entry therefore shows the
    // transform from before its own rotation.
    Recorded2dCall& Record(const char* a_szOp) {
        m_Calls.emplace_back();
        m_Calls.back().m_Op = a_szOp;
        m_Calls.back().m_Transform = m_Current;
        return m_Calls.back();
    }
    // A null a_pMul or a_pAdd leaves the neutral 1s or 0s in place, so the log does not tell a
    // missing tint from a neutral one.
    static void Tinted(Recorded2dCall& a_Call, const void* a_pObject, const void* a_pBrush, const float* a_pMul,
                       const float* a_pAdd) {
        a_Call.m_pObject = a_pObject;
        a_Call.m_pBrush = a_pBrush;
        for (int i = 0; i < 4; ++i) {
            if (a_pMul) a_Call.m_afMul[i] = a_pMul[i];
            if (a_pAdd) a_Call.m_afAdd[i] = a_pAdd[i];
        }
    }
    // The new transform applies first, then the current one.
    void Compose(const KitMatrix& a_Local) { KitMatrixMultiply(&m_Current, &a_Local, &m_Current); }

    KitCamera* m_pCamera = nullptr;
    Kit2dView m_View;
    KitMatrix m_Current;
    std::vector<KitMatrix> m_Stack;
};

// Positive degrees turn the x axis toward the y axis: at 90, c is about 0 and s is 1, so (1, 0)
// goes to (0, 1) and (0, 1) to (-1, 0).
inline void RecordingToolkit2d::Rotate(float a_fDegrees) {
    Record("rotate").m_afArgs[0] = a_fDegrees;
    const float fRad = a_fDegrees * 3.14159265358979f / 180.0f;
    const float c = __builtin_cosf(fRad), s = __builtin_sinf(fRad);
    KitMatrix m;
    m.m_afRight[0] = c, m.m_afRight[1] = s;
    m.m_afUp[0] = -s, m.m_afUp[1] = c;
    Compose(m);
}

}  // namespace testsupport
