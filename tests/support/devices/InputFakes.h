#pragma once
// Fake devices, a timer the test sets, and memory streams for the input manager's tests
// and its fuzz target.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/hardware/CKInputDeviceFactory.h"
#include "devices/input/hardware/CKInputKeyboardBase.h"
#include "devices/input/hardware/CKInputMouseBase.h"
#include "devices/input/hardware/CKInputPadBase.h"

namespace inputtest {

// Everything the fakes were asked, in order.
struct DeviceLog {
    std::vector<std::string> calls;
    void Add(const std::string& a_Call) { calls.push_back(a_Call); }
    int Count(const std::string& a_Call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == a_Call;
        return n;
    }
};

class FakePad : public CKInputPadBase {
public:
    explicit FakePad(DeviceLog* a_pLog) : m_pLog(a_pLog) { ResetLabels(); }
    int Init(CApplicationRecord*) override { return 1; }
    int Shutdown() override { return 1; }
    int Create(int, uint8_t a_ui8Index, int, uint8_t, uint8_t) override {
        m_ui8Index = a_ui8Index;
        return 1;
    }
    void StopMotorsBlocked() override { m_pLog->Add("pad.StopMotors"); }
    void StopMotorsPlaced() override { m_pLog->Add("pad.StopMotors"); }
    void StopMotorsSuspended() override { m_pLog->Add("pad.StopMotors"); }
    void ServiceIdle() override { m_pLog->Add("pad.Idle"); }
    // A poll moves the values the test set into the current ones.
    int Poll(CKTimer*) override {
        m_pLog->Add("pad.Poll");
        std::memcpy(m_aPrevious, m_aCurrent, sizeof(m_aCurrent));
        std::memcpy(m_aCurrent, m_aNext, sizeof(m_aCurrent));
        return 1;
    }
    uint8_t* GetCurrentValues() override { return m_aCurrent; }
    uint8_t* GetPreviousValues() override { return m_aPrevious; }
    void SetCurrentValues(const uint8_t* a_pValues) override { std::memcpy(m_aCurrent, a_pValues, sizeof(m_aCurrent)); }
    // Motor calls are logged as "pad<index>.<call> <motor> <level>".
    void StartMotor(int a_iMotor, uint8_t a_ui8Level) override { Motor("StartMotor", a_iMotor, a_ui8Level); }
    void SetMotor(int a_iMotor, uint8_t a_ui8Level) override { Motor("SetMotor", a_iMotor, a_ui8Level); }
    void StopMotor(int a_iMotor) override { Motor("StopMotor", a_iMotor, -1); }
    void StopAllMotors() override { m_pLog->Add("pad" + std::to_string(m_ui8Index) + ".StopAllMotors"); }
    bool IsXboxLayout() const override { return m_bXbox; }
    void ClearMotor(int) override {}
    int32_t* GetLabels() override { return m_aLabels; }
    uint8_t GetMotorLevel(int) override { return 0; }
    void ResetValues() override {
        std::memset(m_aCurrent, 0, sizeof(m_aCurrent));
        std::memset(m_aPrevious, 0, sizeof(m_aPrevious));
        std::memset(m_aNext, 0, sizeof(m_aNext));
    }
    void ResetLabels() override {
        for (int32_t& v : m_aLabels) v = -1;
    }

    void Motor(const char* a_szCall, int a_iMotor, int a_iLevel) {
        std::string call = "pad" + std::to_string(m_ui8Index) + "." + a_szCall + " " + std::to_string(a_iMotor);
        if (a_iLevel >= 0) call += " " + std::to_string(a_iLevel);
        m_pLog->Add(call);
    }

    DeviceLog* m_pLog;
    bool m_bXbox = false;
    uint8_t m_ui8Index = 255;
    uint8_t m_aCurrent[kControlCount] = {};
    uint8_t m_aPrevious[kControlCount] = {};
    uint8_t m_aNext[kControlCount] = {};
    int32_t m_aLabels[kControlCount];
};

// What the fake mouse and keyboard share: a poll moves one array into the current values.
template <class Base>
class FakeControls : public Base {
public:
    explicit FakeControls(DeviceLog* a_pLog) : m_pLog(a_pLog) {}
    int Init(CApplicationRecord*) override { return 1; }
    int Shutdown() override { return 1; }
    int Create() override { return this->m_bCreated = 1; }
    DeviceLog* m_pLog;

protected:
    int Shift(const char* a_szCall, const uint8_t* a_pNext, size_t a_Count) {
        m_pLog->Add(a_szCall);
        std::memcpy(this->m_aui8PreviousValues, this->m_aui8CurrentValues, a_Count);
        std::memcpy(this->m_aui8CurrentValues, a_pNext, a_Count);
        return 1;
    }
};

class FakeMouse : public FakeControls<CKInputMouseBase> {
public:
    using FakeControls::FakeControls;
    int Poll() override { return Shift("mouse.Poll", m_aNext, kControlCount); }
    uint8_t m_aNext[kControlCount] = {};
};

// Polls as the window's keyboard does: the message values become the current ones.
class FakeKeyboard : public FakeControls<CKInputKeyboardBase> {
public:
    using FakeControls::FakeControls;
    int Poll() override { return Shift("keyboard.Poll", m_aui8MessageValues, kKeyCount); }
    void OnKeyMessage(uintptr_t a_wKey, intptr_t, int a_iDown) override {
        if (a_wKey < kKeyCount) m_aui8MessageValues[a_wKey] = a_iDown ? 255 : 0;
    }
};

class FakeFactory : public CKInputDeviceFactory {
public:
    CKInputPadBase* CreatePad() override {
        m_Pads.push_back(new FakePad(&m_Log));
        return m_Pads.back();
    }
    CKInputMouseBase* CreateMouse() override {
        m_Mice.push_back(new FakeMouse(&m_Log));
        return m_Mice.back();
    }
    CKInputKeyboardBase* CreateKeyboard() override {
        m_Keyboards.push_back(new FakeKeyboard(&m_Log));
        return m_Keyboards.back();
    }
    // Owned by the input manager once made.
    std::vector<FakePad*> m_Pads;
    std::vector<FakeMouse*> m_Mice;
    std::vector<FakeKeyboard*> m_Keyboards;
    DeviceLog m_Log;
};

// The frame record: every channel reads the time the test sets, and the step to it as the
// frame time.
class SetTimer : public CKTimer {
public:
    void At(float a_fSeconds) {
        for (int i = 0; i < kChannelCount; ++i) {
            m_afDelta[i] = a_fSeconds - m_afAccumulated[i];
            m_afAccumulated[i] = a_fSeconds;
        }
    }
    double GetTime() override { return m_afAccumulated[0]; }
    int Init() override { return 1; }
    void Release() override {}
};

// A clock whose timer is a SetTimer, for code that reads the clock's timer itself.
class TestClock {
public:
    TestClock() : m_pTimer(new SetTimer()) { m_Clock.m_pTimer = m_pTimer; }
    SetTimer& Timer() { return *m_pTimer; }

private:
    CKClock m_Clock;  // releases the timer
    SetTimer* m_pTimer;
};

// A memory stream over bytes to read, or empty to write.
class BytesStream {
public:
    explicit BytesStream(const std::vector<uint8_t>& a_Bytes, uint32_t a_ui32Access = CKStream::ACCESS_READ) {
        if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
        m_Buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64);
        if (!a_Bytes.empty()) std::memcpy(m_Buffer.GetData(), a_Bytes.data(), a_Bytes.size());
        m_Buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
        m_Stream.SetAccess(a_ui32Access);
        m_Stream.Open(&m_Buffer, 0, 0);
    }
    ~BytesStream() { m_Stream.Close(); }
    CKStream* operator->() { return &m_Stream; }
    CKStream* Get() { return &m_Stream; }
    std::vector<uint8_t> Written() {
        return std::vector<uint8_t>(m_Buffer.GetData(), m_Buffer.GetData() + m_Buffer.GetSize());
    }

private:
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

}  // namespace inputtest
