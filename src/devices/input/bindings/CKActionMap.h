#pragma once
// The commands of one user of input for one action group: command c reads the state byte
// its table names. Binding commands come first, then sequence commands.
#include <cstdint>

class CKInput;
class CKInputBinding;
class CKStream;

class CKActionMap {
public:
    CKActionMap() = default;
    CKActionMap(const CKActionMap&) = delete;
    CKActionMap& operator=(const CKActionMap&) = delete;
    virtual ~CKActionMap();
    virtual int GetKindA() const { return 9; }
    virtual int GetKindB() const { return 5; }
    virtual void Refresh() {}
    // Writes the two counts.
    virtual int Save(CKStream* a_pStream);
    // Reads the two counts and numbers the commands from the running binding and sequence
    // counters, which it advances; sequence commands point past the a_ui8BindingCount
    // binding state bytes. Answers 0 (nothing kept) when the stream ends first.
    virtual int Load(CKStream* a_pStream, uint8_t a_ui8BindingCount, uint32_t& a_rNextBinding,
                     uint32_t& a_rNextSequence);

    // Numbers the commands as Load does, from counts already read.
    void Build(uint8_t a_ui8BindingCommands, uint8_t a_ui8SequenceCommands, uint8_t a_ui8BindingCount,
               uint32_t& a_rNextBinding, uint32_t& a_rNextSequence);

    uint8_t GetCommandCount() const {
        return static_cast<uint8_t>(m_ui8BindingCommandCount + m_ui8SequenceCommandCount);
    }
    // 0 for a command past the table.
    uint8_t GetCommandState(uint32_t a_ui32Command) const;
    // Null out of the binding commands or for a command without binding.
    CKInputBinding* GetCommandBinding(uint32_t a_ui32Command) const;
    uint8_t GetCommandThreshold(uint32_t a_ui32Command) const;
    float GetCommandHoldTime(uint32_t a_ui32Command) const;
    CKInputBinding* SetCommandFlag(uint32_t a_ui32Command, uint8_t a_ui8Value);
    // The index of the state byte a command reads (255 when none).
    uint8_t GetStateIndex(uint32_t a_ui32Command) const;

    uint8_t m_ui8BindingCommandCount = 0;
    uint8_t m_ui8SequenceCommandCount = 0;
    uint8_t* m_pCommandTable = nullptr;
    CKInput* m_pInput = nullptr;
};
