#pragma once
// What the interface-movie tests share: a scripted animation player, scene trees built by
// hand, the movie's and its elements' records byte by byte, a 2D object that keeps what it
// is told and a particle node that records its emission.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "writers/platform/ByteWriter.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "ui/2d/CObject2dBase.h"

namespace flashtest {

using testdata::ByteWriter;

// ---------------------------------------------------------------- scene trees

// A scene object with a_ui32Children children of no kind, visible.
inline Graphic2d* MakeScene(uint32_t a_ui32Children) {
    Graphic2d* pScene = Graphic2dCreate();
    pScene->m_ui32Kind = GRAPHIC2D_SCENE;
    pScene->m_ui32Flags = GRAPHIC2D_VISIBLE;
    Graphic2dSetChildCount(pScene, a_ui32Children);
    for (uint32_t i = 0; i < a_ui32Children; ++i) pScene->m_pChildren[i].m_ui32Flags = GRAPHIC2D_VISIBLE;
    return pScene;
}

// Turns an object into a string with that text, stored as the kit's reader stores it:
// one byte per character (two, low byte first, when the object's font is wide), zero
// bytes after, the length counted in two-byte steps.
inline bool IsWideString(const Graphic2d* a_pObject) {
    return a_pObject->m_pFont && (a_pObject->m_pFont->m_ui32Flags & FONT2D_WIDE);
}
inline void MakeString(Graphic2d* a_pObject, const std::u16string& a_Text) {
    a_pObject->m_ui32Kind = GRAPHIC2D_STRING;
    const bool bWide = IsWideString(a_pObject);
    const size_t bytes = (bWide ? 2 : 1) * a_Text.size();
    char* pText = new char[bytes + 4]();
    for (size_t i = 0; i < a_Text.size(); ++i) {
        if (bWide) {
            pText[2 * i] = char(a_Text[i] & 0xFF);
            pText[2 * i + 1] = char(a_Text[i] >> 8);
        } else {
            pText[i] = char(a_Text[i]);
        }
    }
    delete[] a_pObject->m_pText;
    a_pObject->m_pText = pText;
    a_pObject->m_ui32TextLength = uint32_t(bWide ? a_Text.size() : (a_Text.size() + 1) / 2);
}

// The string's text read back as the toolkit reads it.
inline std::u16string TextOf(const Graphic2d* a_pString) {
    std::u16string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(a_pString->m_pText);
    if (!p) return out;
    if (IsWideString(a_pString)) {
        for (size_t i = 0; p[2 * i] || p[2 * i + 1]; ++i) out.push_back(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    } else {
        for (size_t i = 0; p[i]; ++i) out.push_back(char16_t(p[i]));
    }
    return out;
}

inline void Translate(Graphic2d* a_pObject, float a_fX, float a_fY) {
    a_pObject->m_Matrix.m_afPos[0] = a_fX;
    a_pObject->m_Matrix.m_afPos[1] = a_fY;
}

// ---------------------------------------------------------------- the scripted player

// A player over a scene the test built: it answers labels and animations from tables,
// records what it is asked, and raises the get-URL messages its script names when a
// button is pressed or time advances, through the handler the movie installed.
class ScriptedPlayer : public Kit2dPlayer {
public:
    struct Label {
        uint32_t m_ui32Kind;
        std::string m_Name;
        int32_t m_i32Value;
    };

    explicit ScriptedPlayer(Graphic2d* a_pScene, std::vector<std::string>* a_pLog = nullptr, bool* a_pDestroyed = nullptr)
        : m_pScene(a_pScene), m_pLog(a_pLog), m_pDestroyed(a_pDestroyed) {}
    ~ScriptedPlayer() override {
        Graphic2dDestroy(m_pScene);
        if (m_pDestroyed) *m_pDestroyed = true;
    }

    Graphic2d* GetScene() override { return m_pScene; }
    int32_t FindLabel(uint32_t a_ui32Kind, const char* a_szName) override {
        for (size_t i = 0; i < m_Labels.size(); ++i)
            if (m_Labels[i].m_ui32Kind == a_ui32Kind && m_Labels[i].m_Name == a_szName) return int32_t(i);
        return -1;
    }
    int32_t GetLabelValue(int32_t a_i32Label) override {
        return a_i32Label >= 0 && size_t(a_i32Label) < m_Labels.size() ? m_Labels[size_t(a_i32Label)].m_i32Value : -1;
    }
    uint32_t GetAnimationCount() override { return uint32_t(m_Animations.size()); }
    Graphic2d* GetAnimationTarget(uint32_t a_ui32Animation) override {
        return a_ui32Animation < m_Animations.size() ? m_Animations[a_ui32Animation] : nullptr;
    }
    bool IsAnimationVisible(uint32_t a_ui32Animation) override {
        return a_ui32Animation < m_Animations.size() && (m_Animations[a_ui32Animation]->m_ui32Flags & GRAPHIC2D_VISIBLE);
    }
    void SetInterpolation(bool a_bOn) override { m_bInterpolation = a_bOn; }
    void Advance(float a_fSeconds) override {
        m_Advances.push_back(a_fSeconds);
        Log("advance");
        for (int32_t i32Url : m_UrlsOnAdvance) Raise(i32Url);
    }
    void ApplyVisibleKeyframes() override {
        ++m_iApplied;
        Log("keyframes");
    }
    bool Post(int32_t a_i32Animation, const Message2d& a_Message) override {
        m_Posted.push_back({a_i32Animation, a_Message.m_ui32Type, a_Message.m_ui32Value});
        m_Queue.push_back(a_Message);
        return true;
    }
    void PressButtonLabel(int32_t a_i32Label, uint32_t a_ui32Transition) override {
        m_Presses.push_back(a_i32Label);
        m_Transitions.push_back(a_ui32Transition);
        Log("press " + std::to_string(a_i32Label));
        auto it = m_UrlsOnPress.find(a_i32Label);
        if (it != m_UrlsOnPress.end())
            for (int32_t i32Url : it->second) Raise(i32Url);
    }
    bool ProcessMessages() override {
        ++m_iProcessed;
        std::vector<Message2d> queue;
        queue.swap(m_Queue);
        for (const Message2d& message : queue)
            if (m_pHandler)
                m_pHandler(this, -1, &message, m_pUser);
            else
                DefaultHandle(-1, &message);
        return m_bProcessOk;
    }
    void SetHandler(Handler a_pHandler, void* a_pUser) override {
        m_pHandler = a_pHandler;
        m_pUser = a_pUser;
    }
    bool DefaultHandle(int32_t, const Message2d* a_pMessage) override {
        m_DefaultHandled.push_back(a_pMessage->m_ui32Type);
        return true;
    }

    // Queues a get-URL message of that label.
    void Raise(int32_t a_i32Url) {
        Message2d message;
        message.m_ui32Type = MESSAGE2D_GET_URL;
        message.m_ui32Value = uint32_t(a_i32Url);
        m_Queue.push_back(message);
    }
    void Log(const std::string& a_Entry) {
        if (m_pLog) m_pLog->push_back(a_Entry);
    }

    Graphic2d* m_pScene;
    std::vector<std::string>* m_pLog;
    bool* m_pDestroyed;
    std::vector<Label> m_Labels;
    std::vector<Graphic2d*> m_Animations;
    std::map<int32_t, std::vector<int32_t>> m_UrlsOnPress;
    std::vector<int32_t> m_UrlsOnAdvance;
    std::vector<Message2d> m_Queue;
    // Every message posted: the animation, the type and the value.
    struct Posted {
        int32_t m_i32Animation;
        uint32_t m_ui32Type;
        uint32_t m_ui32Value;
        bool operator==(const Posted&) const = default;
    };
    std::vector<Posted> m_Posted;
    Handler m_pHandler = nullptr;
    void* m_pUser = nullptr;
    bool m_bProcessOk = true;
    bool m_bInterpolation = false;
    int m_iApplied = 0;
    int m_iProcessed = 0;
    std::vector<int32_t> m_Presses;
    std::vector<uint32_t> m_Transitions;
    std::vector<float> m_Advances;
    std::vector<uint32_t> m_DefaultHandled;
};

// ---------------------------------------------------------------- records

// References the tests map to objects (MapResolver words).
enum ERef : int32_t {
    REF_SECTOR = 1,
    REF_SOUNDS,
    REF_VIDEO,
    REF_MOVIE,
    REF_LISTENER,
    REF_ACCESSOR,
    REF_HOT_SPOT,
    REF_OBJECT_A,
    REF_OBJECT_B,
    REF_NODE_A,
    REF_NODE_B,
    REF_EVENT_A,
    REF_EVENT_B,
    REF_ELEMENT = 100,  // REF_ELEMENT + n: element n
};

struct MovieSpec {
    std::vector<int32_t> animations, texts, messagesIn, messagesOut, listeners;
    int32_t sounds = testdata::kNoRef;
    uint32_t flags = 0;
    std::vector<int32_t> hotSpots;
    std::vector<int32_t> bindings = std::vector<int32_t>(40, -1);
    int32_t closeLabel = -1;
    int32_t video = testdata::kNoRef;
    std::vector<uint8_t> chunk;  // the animation chunk, or nothing
    int32_t fontFlag = 0;
    int32_t sector = REF_SECTOR;
    int32_t alignment = 0;
};

inline void RefList(ByteWriter& a_Out, const std::vector<int32_t>& a_Refs) {
    a_Out.U32(uint32_t(a_Refs.size()));
    for (int32_t i32Ref : a_Refs) a_Out.Ref(i32Ref);
}

inline std::vector<uint8_t> MovieRecord(const MovieSpec& a_Spec) {
    ByteWriter out;
    RefList(out, a_Spec.animations);
    RefList(out, a_Spec.texts);
    RefList(out, a_Spec.messagesIn);
    RefList(out, a_Spec.messagesOut);
    RefList(out, a_Spec.listeners);
    out.Ref(a_Spec.sounds).U32(a_Spec.flags);
    RefList(out, a_Spec.hotSpots);
    for (int32_t i32Binding : a_Spec.bindings) out.I32(i32Binding);
    out.I32(a_Spec.closeLabel).Ref(a_Spec.video).Raw(a_Spec.chunk);
    out.I32(a_Spec.fontFlag).Ref(a_Spec.sector).I32(a_Spec.alignment);
    return out.bytes;
}

// The record every element starts with: the name (a signed 16-bit length; below 0 none),
// the owning movie, the label and the element flags.
inline ByteWriter ElementRecord(const std::string& a_Name, int32_t a_i32Label, uint8_t a_ui8Flags = 0,
                                int32_t a_i32Movie = REF_MOVIE) {
    ByteWriter out;
    out.String16(a_Name).Ref(a_i32Movie).I32(a_i32Label).U8(a_ui8Flags);
    return out;
}

struct AnimationRecordSpec {
    uint8_t byte = 0;
    std::string name;
};
inline std::vector<uint8_t> AnimationElementRecord(const std::string& a_Name, uint8_t a_ui8Flags,
                                                   const std::vector<AnimationRecordSpec>& a_Records) {
    ByteWriter out = ElementRecord(a_Name, 0, a_ui8Flags);
    out.U32(uint32_t(a_Records.size()));
    for (const AnimationRecordSpec& r : a_Records) out.U8(r.byte).String16(r.name);
    return out.bytes;
}

struct TextSpec {
    int32_t accessor = testdata::kNoRef;
    uint8_t literal = 0;
    float size = 0.05f;
    int32_t justification = 0;
    int32_t font = -1;
};
inline std::vector<uint8_t> TextElementRecord(const std::string& a_Name, uint8_t a_ui8Flags, const TextSpec& a_Spec) {
    ByteWriter out = ElementRecord(a_Name, 0, a_ui8Flags);
    out.Ref(a_Spec.accessor).U8(a_Spec.literal).F32(a_Spec.size).I32(a_Spec.justification).I32(a_Spec.font);
    return out.bytes;
}

inline std::vector<uint8_t> MessageInRecord(const std::string& a_Name, int32_t a_i32Label,
                                            const std::vector<int32_t>& a_Events) {
    ByteWriter out = ElementRecord(a_Name, a_i32Label);
    RefList(out, a_Events);
    return out.bytes;
}

struct ObjectRecordSpec {
    int32_t object;
    float x, y;
    uint32_t flags;
};
struct NodeRecordSpec {
    int32_t node;
    float x, y, z;
    uint32_t flags;
};
// The records are written from the last to the first, as the files store them.
inline std::vector<uint8_t> HotSpotRecord(const std::vector<ObjectRecordSpec>& a_Objects,
                                          const std::vector<NodeRecordSpec>& a_Nodes, int32_t a_i32Element,
                                          int32_t a_i32Second = testdata::kNoRef) {
    ByteWriter out;
    out.U32(uint32_t(a_Objects.size()));
    for (size_t i = a_Objects.size(); i-- > 0;)
        out.Ref(a_Objects[i].object).F32(a_Objects[i].x).F32(a_Objects[i].y).U32(a_Objects[i].flags);
    out.U32(uint32_t(a_Nodes.size()));
    for (size_t i = a_Nodes.size(); i-- > 0;)
        out.Ref(a_Nodes[i].node).F32(a_Nodes[i].x).F32(a_Nodes[i].y).F32(a_Nodes[i].z).U32(a_Nodes[i].flags);
    out.Ref(a_i32Element).Ref(a_i32Second);
    return out.bytes;
}

// Loads a record through the map resolver; answers Load's result and whether the whole
// record was read.
inline int LoadFrom(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, testdata::MapResolver* a_pResolver,
                    bool* a_pAllRead = nullptr) {
    inputtest::BytesStream in(a_Bytes);
    in->SetReferenceResolver(a_pResolver);
    const int iResult = a_pObject->Load(in.Get(), 0);
    if (a_pAllRead) *a_pAllRead = in->Remaining() == 0;
    return iResult;
}

// ---------------------------------------------------------------- game-side objects

// A 2D object that keeps what it is told, a packed colour whatever its kind.
class Kept2dObject : public CObject2dBase {
    K_DECLARE_CLASS_WITH(Kept2dObject, CObject2dBase, CKClassIdentity::Concrete(13, 2001, "Kept2dObject"))
public:
    explicit Kept2dObject(uint8_t a_ui8Kind = KIND_TEXT) { m_ui8Kind = a_ui8Kind; }
    void Scale(float a_fX, float a_fY) override {
        m_afScale[0] = a_fX;
        m_afScale[1] = a_fY;
    }
    bool Draw(CKTimer*) override { return IsVisible(); }
    bool GetPackedColor(uint8_t a_aui8Colour[4]) override {
        for (int i = 0; i < 4; ++i) a_aui8Colour[i] = m_aui8Colour[i];
        return true;
    }
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override {
        for (int i = 0; i < 4; ++i) m_aui8Colour[i] = a_aui8Colour[i];
    }
    uint8_t m_aui8Colour[4] = {10, 20, 30, 40};
};

// A scene node with a particle emitter.
using EmitterNode = testdata::RecordingEmitterOn<CNode>;

}  // namespace flashtest
