#pragma once
// The input manager: it turns the players' pads, mice and keyboards into command state
// bytes, once per frame, through the bindings, filters, sequences and action maps the
// game file describes. Game code reads the results through action maps.
#include <cstddef>

#include "core/interfaces/CKInputInterface.h"
#include "devices/DevicesClassIds.h"
#include "devices/input/CKPadMotorState.h"
#include "devices/input/CKVibrationNode.h"

class CKActionMap;
class CKGlyphAnimation;
struct CKGlyphAnimationFrame;
class CKInputBinding;
class CKInputDeviceFactory;
class CKInputFilter;
class CKInputKeyboardBase;
class CKInputLevelFilter;
class CKInputMapping;
class CKInputMouseBase;
class CKInputPadBase;
class CKInputRangeFilter;
class CKInputSequence;
class CKInputSequenceSet;
class CKInputSequenceStep;
class CKInputThresholdFilter;
class CKStream;
class CKVibrationData;
struct CKInputCondition;

// One attached controller, as the option pages offer it for a pad slot.
struct CKPadChoice {
    static constexpr size_t kNameSize = 260;
    static constexpr size_t kGuidSize = 16;
    char m_szInstanceName[kNameSize];
    uint8_t m_aui8InstanceGuid[kGuidSize];
    uint8_t m_aui8ProductGuid[kGuidSize];
};

// A request kept aside while the game is suspended or blocked.
struct CKSavedVibration {
    void* m_pOwner = nullptr;
    uint8_t m_ui8Key = 0;
    uint8_t m_ui8Player = 0;
    uint8_t m_ui8Motor = 0;
    uint8_t m_ui8Strength = 0;
    float m_fDuration = CKVibrationNode::kNoEnd;
    float m_fEndTime = CKVibrationNode::kNoEnd;
};

class CKInput : public CKInputInterface {
    K_DECLARE_CLASS(CKInput, CKInputInterface)
public:
    static constexpr int kVibrationNodeCount = 5;
    static constexpr uint8_t kNoBinding = 255;
    // Activity flags.
    static constexpr uint8_t kPadActivity = 0x01, kKeyboardMouseActivity = 0x04;

    CKInput();
    ~CKInput() override;
    // The input manager of the directory, or null.
    static CKInput* Get();

    // The devices the mapping data asks for come from this factory (none without one).
    static void SetDeviceFactory(CKInputDeviceFactory* a_pFactory);
    static CKInputDeviceFactory* GetDeviceFactory();

    // Engine manager.
    void PreUnload() override;
    void Release() override {}
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    int Init(CApplicationRecord* a_pApplication) override;
    int Shutdown() override;
    void BeginFrame(CKTimer* a_pFrame) override;
    void ForwardValue(uint32_t a_ui32Value) override { NotifyPads(a_ui32Value); }
    void NotifyPads(uint32_t a_ui32Value);

    // Window and loading thread.
    void OnKeyMessage(uintptr_t a_wVirtualKey, intptr_t a_lFlags, int a_iDown) override;
    void SetApplicationActive(bool a_bActive) override;
    void UpdatePadsIdle() override;
    void ForwardToPads(CKTimer* a_pFrame) override;
    // The platform's switch for the pads' own reading, as the last activation left it.
    bool IsPadReadingEnabled() const { return m_bPadReadingEnabled != 0; }
    void ClearAllStates();
    void SetVibrationEnabled(bool a_bEnabled) override;
    bool IsVibrationEnabled() const override { return m_bVibrationEnabled != 0; }

    // Commands.
    int32_t FindActionMap(const char* a_szName) const;
    int32_t FindActionMapByHash(uint32_t a_ui32Hash) const;
    uint32_t GetActionMapHash(uint32_t a_ui32Index) const;
    // Null for a map or group past the tables.
    CKActionMap* GetActionMap(uint32_t a_ui32Map, uint32_t a_ui32Group) const;
    CKInputBinding* GetBinding(uint32_t a_ui32Index) const;
    uint8_t GetStateByte(uint32_t a_ui32Index) const;
    bool SetActionGroupEnabled(uint32_t a_ui32Group, bool a_bEnable);
    bool IsActionGroupEnabled(uint32_t a_ui32Group) const;
    void ResetActionGroup(uint32_t a_ui32Group);
    void SetControlScheme(int32_t a_i32Scheme);
    int32_t GetControlScheme() const { return m_i32ControlScheme; }

    // Devices.
    CKInputPadBase* GetPad(uint32_t a_ui32Index) const;
    uint8_t GetPadControlCount() const { return 24; }
    CKInputMouseBase* GetMouse(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui8MouseCount ? m_ppMice[a_ui32Index] : nullptr;
    }
    CKInputKeyboardBase* GetKeyboard(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui8KeyboardCount ? m_ppKeyboards[a_ui32Index] : nullptr;
    }
    uint8_t GetPadCount() const { return m_ui8PadCount; }

    // The controller list: the controllers attached when it was last made. Choice 0 means
    // no controller; choice c is list entry c - 1. GUIDs are 16 bytes.
    static constexpr size_t kPadChoiceTextSize = CKPadChoice::kNameSize + 16;
    void EnumeratePads();
    int32_t GetPadChoiceCount() const { return static_cast<int32_t>(m_ui32PadChoiceCount) + 1; }
    // "_none" for the null GUID, "name (pad n)" for a listed one; false when not listed.
    bool GetPadChoiceName(const uint8_t* a_pGuid, char* a_szText, size_t a_Size = kPadChoiceTextSize) const;
    // The list position (from 0) of that controller, -1 when not listed.
    int32_t FindPadChoice(const uint8_t* a_pGuid) const;
    // The null GUID out of range.
    const uint8_t* GetPadChoiceGuid(int32_t a_i32Index) const;
    const CKPadChoice* GetPadChoice(int32_t a_i32Index) const;
    void AssignPad(uint32_t a_ui32Pad, int32_t a_i32Choice);
    // A missing or null GUID closes the pad.
    void AssignPadByGuid(uint32_t a_ui32Pad, const uint8_t* a_pGuid);
    // The pad's controller; the null GUID when there is no such pad or it holds none.
    const uint8_t* GetPadGuid(uint32_t a_ui32Pad) const;
    uint8_t GetMouseCount() const { return m_ui8MouseCount; }
    uint8_t GetKeyboardCount() const { return m_ui8KeyboardCount; }

    // One binding as the mapping data describes it: its four alternatives, its filter and
    // whether its state follows the filtered value every frame.
    struct BindingDescription {
        enum { kKind, kControl, kDevice };
        uint8_t m_aAlternatives[4][3];  // kind, control, device
        uint8_t m_ui8FilterKind;        // 0 threshold, 1 level, 2 range, other: none
        uint8_t m_ui8Count;             // levels of a level filter
        uint8_t m_aFirst[256];          // threshold; thresholds; low and high bounds
        uint8_t m_aSecond[256];         // low and high outputs; outputs
        uint8_t m_ui8Toggle;
        uint8_t m_ui8Continuous;
        // An alternative names a pad, keyboard or mouse control.
        bool NeedsMapping() const;
    };

    // Mapping data and user configuration.
    // Answers 1, 0 when the version is not 1, or the input error code (the stream marked,
    // the manager left as it was) when the record cannot be held.
    int LoadMappingData(CKStream* a_pStream);
    // Fills the description from the stream; a stream that ends inside it is marked.
    static void ReadBindingDescription(CKStream* a_pStream, BindingDescription* a_pDescription);
    int LoadGlyphAnimations(CKStream* a_pStream, int a_iKind);
    int SaveUserConfiguration(CKStream* a_pStream);
    // A damaged configuration is refused as a whole: the bindings keep the data's defaults.
    int LoadUserConfiguration(CKStream* a_pStream);
    // Which device owns the control of alternative 3 (a_iUser 1) or 4 (0) of a mapping.
    int FindControl(const CKInputMapping* a_pMapping, uint8_t* a_pDevice, uint8_t* a_pControl, int32_t* a_pKind,
                    int a_iUser) const;

    uint8_t GetBindingCount() const { return m_ui8BindingCount; }
    uint8_t GetSequenceCount() const;
    uint8_t GetActionMapCount() const { return m_ui8ActionMapCount; }
    uint8_t GetActionGroupCount() const { return m_ui8ActionGroupCount; }
    uint32_t GetGroupEnabledMask() const { return m_ui32GroupEnabledMask; }
    uint8_t GetActivityFlags() const { return m_ui8ActivityFlags; }
    bool IsPadMapped() const { return m_bPadMapped != 0; }
    bool IsBlocked() const { return m_bBlocked != 0; }
    bool AreDevicesCreated() const { return m_bDevicesCreated != 0; }
    CKInputSequenceSet* GetSequenceSet() const { return m_pSequenceSet; }
    uint32_t GetGlyphAnimationCount() const { return m_ui32GlyphAnimationCount; }
    const CKGlyphAnimation* GetGlyphAnimation(uint32_t a_ui32Index) const;

    // Vibration requests: at most five run at once; every frame the strongest request per
    // pad and motor drives that motor. Player 255 means every player's pad, 254 nobody.
    static constexpr uint8_t kEveryPlayer = 255, kNobody = 254;
    int StartVibration(const CKVibrationData* a_pData);
    // 0 when the same owner and key already run, or when no request is free.
    int StartContinuousVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor,
                                 uint8_t a_ui8Strength);
    // Requests of the same owner and key that run already take the new strength and end.
    int StartTimedVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor,
                            uint8_t a_ui8Strength, float a_fDuration);
    int StopVibration(void* a_pOwner, uint8_t a_ui8Key);
    void StopAllVibrations();
    uint32_t GetRunningVibrationCount() const;

    // Control capture for the key configuration page. a_pResult gets the outcome (0
    // nothing yet, 1 assigned, 2 refused) and the label of the captured control (-1
    // unless assigned).
    enum ECapture : int32_t { CAPTURE_NONE = 0, CAPTURE_ASSIGNED = 1, CAPTURE_REFUSED = 2 };
    void CaptureControl(int a_iPlayer, const int32_t* a_pCommands, CKActionMap* const* a_ppActionMaps,
                        int a_iCount, int32_t* a_pResult, bool a_bKeyboardOnly);
    // Arms after everything is released (or after two seconds), then answers the first
    // pressed control: kind 0 pad, 1 key, 2 mouse; 4 and label -1 when nothing.
    bool DetectPressedControl(const CKInputBinding* a_pBinding, uint8_t* a_pDevice, uint8_t* a_pControl,
                              int32_t* a_pKind, int32_t* a_pLabel);
    bool DetectPadControl(const CKInputFilter* a_pFilter, uint8_t* a_pDevice, uint8_t* a_pControl,
                          int32_t* a_pLabel) const;
    bool DetectKeyboardControl(const CKInputFilter* a_pFilter, uint8_t* a_pDevice, uint8_t* a_pControl,
                               int32_t* a_pLabel) const;
    bool DetectMouseControl(const CKInputFilter* a_pFilter, uint8_t* a_pDevice, uint8_t* a_pControl,
                            int32_t* a_pLabel) const;
    bool IsCaptureArmed() const { return m_bCaptureArmed != 0; }

    // Command glyphs: the font character of the control bound to a command (the next code
    // is its pressed look); 0x3F when nothing is bound.
    static constexpr int kNoGlyph = 0x3F;
    int GetCommandGlyph(uint32_t a_ui32MapHash, int32_t a_i32ActionGroup, int32_t a_i32Command, uint8_t a_bHighlight,
                        bool a_bKeyboardOnly);
    int GetCommandGlyphByMap(int32_t a_i32Map, int32_t a_i32ActionGroup, int32_t a_i32Command, uint8_t a_bHighlight,
                             bool a_bKeyboardOnly);
    bool HasXboxLayoutPad() const;
    // The current frame of the glyph animation with that key; null when none has it.
    const CKGlyphAnimationFrame* FindCommandByKey(uint32_t a_ui32Key) const;

private:
    // Pads (after listing the attached controllers), then mice, then keyboards, as many
    // of each as the counts say; each gets Init with the application record and its Create.
    void CreateDevices();
    void CreatePads(uint8_t a_ui8Count);
    void CreateMice(uint8_t a_ui8Count);
    void CreateKeyboards(uint8_t a_ui8Count);
    void ReleaseDevices();
    void ReleaseMappingData();
    void ReleaseMappingTables();
    void ReleaseGlyphAnimations();
    void ReportActivity();

    void SuspendVibrations();
    void RestoreVibrations();
    void UpdateVibrations();
    void ReturnRunningVibrations();
    void ResetVibrationPool();
    void RaiseMotor(uint8_t a_ui8Pad, uint8_t a_ui8Motor, uint8_t a_ui8Strength);
    CKVibrationNode* TakeFreeVibration();
    // A free node at the head of the running list; 0 when none is free.
    int PushVibration(void* a_pOwner, uint8_t a_ui8Key, uint8_t a_ui8Player, uint8_t a_ui8Motor, uint8_t a_ui8Strength,
                      float a_fDuration, float a_fEndTime);
    void FreeVibration(CKVibrationNode* a_pNode);
    // Calls a_fVisit(map, binding, mapping) for every binding command of every map and group.
    template <class Visit>
    void ForEachBindingCommand(Visit&& a_fVisit) const;
    void ResetMotorStates();
    void UpdateGlyphAnimations();
    void RewindGlyphAnimations();
    void ReleaseControllerList();
    void AddPadChoice(const char* a_szName, const uint8_t* a_pInstanceGuid, const uint8_t* a_pProductGuid);

    CKInputPadBase** m_ppPads;
    CKInputMouseBase** m_ppMice;
    CKInputKeyboardBase** m_ppKeyboards;
    uint8_t m_ui8PadCount;
    uint8_t m_ui8MouseCount;
    uint8_t m_ui8KeyboardCount;
    uint8_t m_ui8PadOptionA;
    uint8_t m_ui8PadOptionB;
    uint8_t m_bVibrationEnabled;
    CKInputBinding* m_pBindings;
    uint8_t* m_pStateBytes;
    CApplicationRecord* m_pApplication;
    CKInputThresholdFilter* m_pThresholdFilters;
    CKInputLevelFilter* m_pLevelFilters;
    CKInputRangeFilter* m_pRangeFilters;
    CKInputMapping* m_pMappings;
    CKInputSequenceSet* m_pSequenceSet;
    uint8_t m_ui8ActionMapCount;
    uint8_t m_ui8ActionGroupCount;
    uint8_t m_ui8BindingCount;
    uint8_t* m_pGroupBindingCounts;
    CKActionMap** m_ppActionMaps;
    uint8_t** m_ppGroupBindingLists;
    uint8_t* m_pGroupSequenceCounts;
    uint8_t** m_ppGroupSequenceLists;
    CKInputSequence* m_pSequences;
    CKInputSequenceStep* m_pSteps;
    CKInputCondition* m_pConditions;
    uint32_t* m_pMapNameHashes;
    uint8_t m_bCaptureArmed;
    float m_fCaptureGuardTime;
    uint32_t m_ui32GroupEnabledMask;
    uint8_t m_bPadMapped;
    int32_t m_i32ControlScheme;
    uint8_t m_bBlocked;
    uint8_t m_bDevicesCreated;
    CKPadMotorState** m_ppPadMotorStates;
    CKVibrationNode* m_pActiveVibrations;
    CKVibrationNode* m_pFreeVibrations;
    CKVibrationNode m_aVibrationNodes[kVibrationNodeCount];
    CKSavedVibration m_aSavedVibrations[kVibrationNodeCount];
    uint8_t m_ui8ActivityFlags;
    CKGlyphAnimation* m_pGlyphAnimations;
    uint32_t m_ui32GlyphAnimationCapacity;
    uint32_t m_ui32GlyphAnimationCount;
    uint8_t m_bPadReadingEnabled;
    // Per mapping, the user's control as the mapping data left it: what a damaged user
    // configuration falls back to.
    struct DefaultUserControl {
        uint8_t m_ui8Device;
        uint8_t m_ui8Control;
        int32_t m_i32Kind;
    };
    DefaultUserControl* m_pDefaultUserControls;
    CKPadChoice* m_pPadChoices;
    uint32_t m_ui32PadChoiceCapacity;
    uint32_t m_ui32PadChoiceCount;
};
