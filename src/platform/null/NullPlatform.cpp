/*
 * Plays the part of window system, message queue, clock and GPU in memory: calls change plain
 * records that a test reads back, and public flags choose what the calls answer. NullPlatform::Get
 * holds the one shared set of twins, and message dispatch goes through it to reach the procedure
 * of the window concerned. GPU resources sit in maps keyed by handles from one counter, and
 * creating, filling or drawing them needs the context current on the calling thread, so Open or
 * MakeCurrent comes first. File reads and inline threads finish inside the call that starts them.
 */
#include "platform/null/NullPlatform.h"

#include "platform/real/RealSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {

// ---------------------------------------------------------------- window

bool NullWindow::RegisterClass(const char* className, WindowProc proc) {
    // The forced failure comes before the map is touched, so an earlier registration under this
    // name survives.
    if (m_bFailRegister) return false;
    // A second registration replaces the procedure. Windows that already exist follow it, because
    // FindProc looks the class up by name at each dispatch.
    m_Classes[className] = proc;
    return true;
}

// A map erases 0 or 1 entries per key, so an unknown name gives false. Windows of the class stay,
// but FindProc then finds no procedure for them.
bool NullWindow::UnregisterClass(const char* className) { return m_Classes.erase(className) == 1; }

WindowHandle NullWindow::Create(const char* className, const char* title, int width, int height,
                                bool fullScreen) {
    // The class has to be registered before a window can be made from it.
    if (m_bFailCreate || m_Classes.find(className) == m_Classes.end()) return nullptr;
    Record* record = new Record();
    record->m_ClassName = className;
    record->m_Title = title;
    record->m_iWidth = width;
    record->m_iHeight = height;
    record->m_bFullScreen = fullScreen;
    // The record's address serves as the window handle. The record stays in this list until Reset
    // deletes it, so the address outlives Destroy.
    m_Windows.push_back(record);
    return record;
}

// Compares addresses without following the handle, so a null or unknown one simply gives null. A
// destroyed window counts as unknown, which makes calls on it do nothing or fail.
NullWindow::Record* NullWindow::Find(WindowHandle window) {
    for (Record* record : m_Windows)
        if (record == window && !record->m_bDestroyed) return record;
    return nullptr;
}

// Goes from handle to record to class name to procedure, and gives null when either lookup fails.
WindowProc NullWindow::FindProc(WindowHandle window) {
    Record* record = Find(window);
    if (!record) return nullptr;
    auto found = m_Classes.find(record->m_ClassName);
    return found == m_Classes.end() ? nullptr : found->second;
}

bool NullWindow::Destroy(WindowHandle window) {
    Record* record = Find(window);
    if (!record) return false;
    // Marked, not deleted, so a test can still read the title and size afterwards. A second
    // Destroy no longer finds the window and returns false.
    record->m_bDestroyed = true;
    return true;
}

void NullWindow::SetTitle(WindowHandle window, const char* title) {
    if (Record* record = Find(window)) record->m_Title = title;
}

void NullWindow::Show(WindowHandle window) {
    if (Record* record = Find(window)) record->m_bShown = true;
}

void NullWindow::ShowCursor(bool show) { m_bCursorShown = show; }
// The clip state is one flag for the whole twin, whichever window is named.
void NullWindow::ClipCursor(WindowHandle, bool clip) { m_bCursorClipped = clip; }

bool NullWindow::GetDesktopSize(int* width, int* height) {
    // On failure the two outputs are left as the caller had them.
    if (!m_bDesktopKnown) return false;
    *width = m_iDesktopWidth;
    *height = m_iDesktopHeight;
    return true;
}

bool NullWindow::GetClientSize(WindowHandle window, int* width, int* height) {
    Record* record = Find(window);
    if (!record) return false;
    *width = record->m_iWidth;
    *height = record->m_iHeight;
    return true;
}

// Stores the number alone: the ramp that GetGammaRamp returns does not follow it. Refused calls
// are not counted.
bool NullWindow::SetGamma(WindowHandle, float gamma) {
    if (!m_bCanSetGamma) return false;
    m_fGamma = gamma;
    ++m_iGammaSets;
    return true;
}

bool NullWindow::CanSetGamma(WindowHandle) { return m_bCanSetGamma; }

bool NullWindow::GetGammaRamp(WindowHandle, uint16_t* red, uint16_t* green, uint16_t* blue) {
    if (!m_bCanSetGamma) return false;
    // The identity ramp is built at the first read, unless SetGammaRamp has already stored one.
    // Multiplying by 257 spreads 0..255 over the full 16 bits: 0 gives 0, 128 gives 32896 and 255
    // gives 65535.
    if (!m_bRampKnown)
        for (int i = 0; i < 256; ++i)
            m_aui16GammaRamp[i] = m_aui16GammaRamp[256 + i] = m_aui16GammaRamp[512 + i] = static_cast<uint16_t>(i * 257);
    m_bRampKnown = true;
    // The three channels lie one after another at 0, 256 and 512, and each caller array needs room
    // for 256 entries.
    std::copy_n(m_aui16GammaRamp, 256, red);
    std::copy_n(m_aui16GammaRamp + 256, 256, green);
    std::copy_n(m_aui16GammaRamp + 512, 256, blue);
    return true;
}

bool NullWindow::SetGammaRamp(WindowHandle, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    if (!m_bCanSetGamma) return false;
    std::copy_n(red, 256, m_aui16GammaRamp);
    std::copy_n(green, 256, m_aui16GammaRamp + 256);
    std::copy_n(blue, 256, m_aui16GammaRamp + 512);
    // Without this mark the next GetGammaRamp would write the identity ramp over the one just
    // stored.
    m_bRampKnown = true;
    ++m_iRampSets;
    return true;
}

// Both names are ignored; the test's flag alone decides.
bool NullWindow::IsAlreadyRunning(const char*, const char*) { return m_bOtherInstance; }

void NullWindow::Reset() {
    // The list holds raw pointers and would not free the records itself, so they go before it is
    // destroyed.
    for (Record* record : m_Windows) delete record;
    // Destroying and rebuilding in place brings back the initial values from the class while the
    // object keeps its address, so pointers to it stay usable. Window handles given out earlier do
    // not.
    this->~NullWindow();
    new (this) NullWindow();
}

// ---------------------------------------------------------------- events

bool NullEventLoop::PeekMessage(WindowMessage* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    // An empty queue leaves the output untouched.
    if (m_Queue.empty()) return false;
    *out = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void NullEventLoop::GetMessage(WindowMessage* out) {
    std::unique_lock<std::mutex> lock(m_Lock);
    // The condition is tested under the lock before sleeping, so a message posted earlier is not
    // missed, and a wake-up that finds the queue empty goes back to waiting. The wait gives up the
    // lock meanwhile, which lets PostMessage in.
    m_Posted.wait(lock, [this] { return !m_Queue.empty(); });
    *out = m_Queue.front();
    m_Queue.pop_front();
}

void NullEventLoop::PostMessage(const WindowMessage& message) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Queue.push_back(message);
    }
    // Notified after the lock is released, so a woken reader does not at once block on it.
    m_Posted.notify_all();
}

// The code is kept twice, in m_iQuitCode for the test and in wParam for the message loop. The quit
// message joins the end of the queue, so messages posted before it are read first.
void NullEventLoop::PostQuitMessage(int exitCode) {
    m_iQuitCode = exitCode;
    m_bQuitPosted = true;
    WindowMessage quit;
    quit.message = WM_QUIT;
    quit.wParam = static_cast<uintptr_t>(exitCode);
    PostMessage(quit);
}

intptr_t NullEventLoop::DispatchMessage(const WindowMessage& message) {
    // Recorded before the procedure runs, so messages dispatched from inside it appear after this
    // one, and a message without a procedure is recorded too.
    m_Dispatched.push_back(message);
    WindowProc proc = NullPlatform::Get().window.FindProc(message.window);
    return proc ? proc(message.window, message.message, message.wParam, message.lParam) : 0;
}

intptr_t NullEventLoop::DefWindowProc(const WindowMessage& message) {
    m_DefaultHandled.push_back(message);
    return 0;
}

// The key takes the same queue as other messages and names no window here, so the loop must read
// it before anything sees it.
void NullEventLoop::SendSyntheticKey(uint32_t virtualKey, bool down) {
    WindowMessage key;
    key.message = down ? WM_KEYDOWN : WM_KEYUP;
    key.wParam = virtualKey;
    PostMessage(key);
}

// Cleared member by member because the mutex and condition variable cannot be assigned, and the
// mutex is held meanwhile.
void NullEventLoop::Reset() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Queue.clear();
    m_Dispatched.clear();
    m_DefaultHandled.clear();
    m_iQuitCode = 0;
    m_bQuitPosted = false;
}

size_t NullEventLoop::Pending() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Queue.size();
}

// ---------------------------------------------------------------- message boxes, clock, system

void NullMessageBoxes::Show(const char* text, const char* caption, EMessageBoxIcon icon) {
    // Null text is kept as an empty string, since a std::string must not be built from a null
    // pointer.
    m_Shown.push_back({text ? text : "", caption ? caption : "", icon});
}

uint64_t NullClock::Counter() {
    std::lock_guard<std::mutex> guard(m_Lock.m_Mutex);
    return m_ui64Counter;
}

void NullClock::SleepMs(uint32_t milliseconds) {
    {
        std::lock_guard<std::mutex> guard(m_Lock.m_Mutex);
        ++m_ui64SleepCount;
        if (m_Sleeps.size() < kMaxRecordedSleeps) m_Sleeps.push_back(milliseconds);
        // Multiplied before dividing to keep precision: at 1000000 ticks a second, 16 ms adds
        // 16000 ticks. A remainder below one tick is dropped.
        if (m_bSleepAdvances) m_ui64Counter += m_ui64Frequency * milliseconds / 1000;
    }
    // Nothing waits here: let the other threads run.
    std::this_thread::yield();
}

bool NullSystem::GetExecutablePath(char* out, size_t size) {
    // The test with >= leaves room for the terminator: the default path has 20 characters and
    // needs a buffer of 21. A path that does not fit is refused, not cut.
    if (m_ExecutablePath.empty() || m_ExecutablePath.size() >= size) return false;
    std::strcpy(out, m_ExecutablePath.c_str());
    return true;
}

bool NullSystem::GetDocumentsFolder(char* out, size_t size) {
    // Here the flag, not an empty folder name, means that the folder is unknown.
    if (!m_bDocumentsKnown || m_DocumentsFolder.size() >= size) return false;
    std::strcpy(out, m_DocumentsFolder.c_str());
    return true;
}

bool NullSystem::LoadString(uint32_t id, char* out, size_t size) {
    const char* text = BuiltInString(id);
    if (!m_bResources || !text || size == 0) return false;
    // Text that is too long is cut, unlike the paths above: with size 4, "Hello" becomes "Hel".
    // strncpy adds no terminator when it fills its limit, so the next line writes one. The test
    // for size 0 keeps size - 1 from wrapping.
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
    return true;
}

// ---------------------------------------------------------------- GPU

GpuCaps NullGpu::DefaultCaps() {
    // CreateTexture enforces maxTextureSize and s3tc, and Draw enforces maxBones; this twin just
    // reports the rest. The texture memory comes to 268435456 bytes.
    GpuCaps caps;
    caps.maxTextureSize = 4096;
    caps.textureUnits = 8;
    caps.s3tc = true;
    caps.npot = true;
    caps.textureMemory = 256ull << 20;
    caps.vendorId = 0;
    caps.versionMajor = 3;
    caps.versionMinor = 3;
    caps.maxSamples = 4;
    caps.fullScreenGamma = true;
    caps.maxBones = 64;
    return caps;
}

bool NullGpu::Open(WindowHandle) {
    if (!m_bAvailable) return false;
    // Opening also makes the context current on the calling thread, so the opener needs no
    // MakeCurrent.
    m_bOpen = true;
    m_bCurrent = true;
    m_CurrentThread = std::this_thread::get_id();
    return true;
}

// Counters and the record of the last draw stay for the test to read. The handle counter runs on
// too, so handles from before do not match resources made after a new Open.
void NullGpu::Close() {
    m_bOpen = false;
    m_bCurrent = false;
    m_Textures.clear();
    m_Targets.clear();
    m_Buffers.clear();
    m_BoundTarget = 0;
}

bool NullGpu::MakeCurrent() {
    if (!m_bOpen) return false;
    if (m_bCurrent && m_CurrentThread != std::this_thread::get_id()) return false;  // held by another thread
    m_bCurrent = true;
    m_CurrentThread = std::this_thread::get_id();
    return true;
}

// To move the context to another thread, its holder calls this first and the other thread then
// calls MakeCurrent. A call from a thread that does not hold it changes nothing.
void NullGpu::ReleaseCurrent() {
    if (m_bCurrent && m_CurrentThread == std::this_thread::get_id()) m_bCurrent = false;
}

bool NullGpu::IsCurrent() { return m_bOpen && m_bCurrent && m_CurrentThread == std::this_thread::get_id(); }

bool NullGpu::DisplayMode(int32_t index, GpuDisplayMode* mode) {
    if (index < 0 || index >= int32_t(m_Modes.size()) || !mode) return false;
    *mode = m_Modes[size_t(index)];
    return true;
}

bool NullGpu::WindowSize(int32_t* width, int32_t* height) {
    if (!m_bOpen) return false;
    *width = m_i32WindowWidth;
    *height = m_i32WindowHeight;
    return true;
}

void NullGpu::Clear(Color color) {
    if (!IsCurrent()) {
        ++m_iRefused;
        return;
    }
    ++m_iClears;
    m_LastClear = color;
    // A full clear counts as clearing all three planes.
    m_ui32LastClearFlags = GPU_CLEAR_COLOUR | GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL;
}

void NullGpu::ClearViewport(uint32_t flags, Color color, float) {
    if (!IsCurrent()) {
        ++m_iRefused;
        return;
    }
    ++m_iClears;
    // A clear of depth or stencil alone leaves the colour that ReadPixels returns.
    if (flags & GPU_CLEAR_COLOUR) m_LastClear = color;
    m_ui32LastClearFlags = flags;
}

// There is no framebuffer: each pixel gets the last clear colour, whatever was drawn and wherever
// the rectangle lies. The caller provides width * height * 4 bytes, 16 for a 2 x 2 area.
bool NullGpu::ReadPixels(int, int, int width, int height, uint8_t* rgba) {
    if (!IsCurrent() || width <= 0 || height <= 0 || !rgba) return false;
    for (int i = 0; i < width * height; ++i) {
        rgba[4 * i + 0] = m_LastClear.r;
        rgba[4 * i + 1] = m_LastClear.g;
        rgba[4 * i + 2] = m_LastClear.b;
        rgba[4 * i + 3] = m_LastClear.a;
    }
    return true;
}

bool NullGpu::ReadTargetPixels(GpuTarget target, int x, int y, int width, int height, uint8_t* rgba) {
    // Target 0 means the window. The clear colour is not kept per target, so a known target reads
    // back the same as the window.
    if (target && m_Targets.find(target) == m_Targets.end()) return false;
    return ReadPixels(x, y, width, height, rgba);
}

GpuTexture NullGpu::CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) {
    // Handles start at 1, which leaves 0 free to mean failure.
    if (!IsCurrent() || width <= 0 || height <= 0 || levels <= 0 || width > m_Caps.maxTextureSize ||
        height > m_Caps.maxTextureSize)
        return 0;
    if (IsCompressed(format) && !m_Caps.s3tc) return 0;
    Texture& texture = m_Textures[m_ui32NextHandle];
    texture.width = width;
    texture.height = height;
    texture.format = format;
    texture.levels = levels;
    // One empty slot for each level, filled by later uploads.
    texture.data.resize(size_t(levels));
    return m_ui32NextHandle++;
}

namespace {

// One face's level, as uploaded; false for a level or face the texture lacks.
bool StoreLevel(NullGpu::Texture& a_Texture, int32_t a_i32Face, int32_t a_i32Level, const void* a_pData, uint32_t a_ui32Bytes) {
    if (a_i32Level < 0 || a_i32Level >= a_Texture.levels || a_i32Face < 0 || a_i32Face >= a_Texture.faces || !a_pData)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(a_pData);
    // Slots run level by level within a face: with 3 levels, face 2 level 1 lands in slot 2 * 3 +
    // 1 = 7. A repeated upload replaces the earlier bytes.
    a_Texture.data[size_t(a_i32Face) * size_t(a_Texture.levels) + size_t(a_i32Level)].assign(p, p + a_ui32Bytes);
    return true;
}

}  // namespace

bool NullGpu::UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) {
    auto found = m_Textures.find(texture);
    if (!IsCurrent() || found == m_Textures.end() || found->second.faces != 1) return false;
    return StoreLevel(found->second, 0, level, data, bytes);
}

GpuTexture NullGpu::CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) {
    GpuTexture handle = CreateTexture(size, size, format, levels);
    // Must return before the lookup below, where operator[] would insert an entry for handle 0.
    if (!handle) return 0;
    Texture& texture = m_Textures[handle];
    texture.faces = 6;
    // Widened from one face to six, so 3 levels need 18 slots.
    texture.data.resize(size_t(levels) * 6);
    return handle;
}

bool NullGpu::UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) {
    auto found = m_Textures.find(texture);
    if (!IsCurrent() || found == m_Textures.end() || found->second.faces != 6) return false;
    return StoreLevel(found->second, face, level, data, bytes);
}

void NullGpu::DestroyTexture(GpuTexture texture) {
    if (IsCurrent()) m_Textures.erase(texture);
}

GpuTarget NullGpu::CreateTarget(int32_t width, int32_t height, GpuTargetColour colour, bool depth, bool) {
    if (!IsCurrent() || width <= 0 || height <= 0 || (colour == GpuTargetColour::None && !depth)) return 0;
    // Taken before the colour texture is made, so a first target gets 1 and its texture 2.
    GpuTarget handle = m_ui32NextHandle++;
    Target& target = m_Targets[handle];
    target.width = width;
    target.height = height;
    target.depth = depth;
    if (colour != GpuTargetColour::None)
        target.colour = CreateTexture(
            width, height, colour == GpuTargetColour::RGB ? GpuTextureFormat::RGB8 : GpuTextureFormat::RGBA8, 1);
    return handle;
}

// Gives 0 for an unknown target and also for one that has depth alone.
GpuTexture NullGpu::TargetTexture(GpuTarget target) {
    auto found = m_Targets.find(target);
    return found == m_Targets.end() ? 0 : found->second.colour;
}

void NullGpu::DestroyTarget(GpuTarget target) {
    auto found = m_Targets.find(target);
    if (!IsCurrent() || found == m_Targets.end()) return;
    // The colour texture belongs to its target and goes with it. This reads through the iterator,
    // so it must come before the target is erased.
    m_Textures.erase(found->second.colour);
    if (m_BoundTarget == target) m_BoundTarget = 0;
    m_Targets.erase(found);
}

bool NullGpu::BindTarget(GpuTarget target) {
    if (!IsCurrent()) return false;
    int32_t width = m_i32WindowWidth, height = m_i32WindowHeight;
    if (target) {
        auto found = m_Targets.find(target);
        if (found == m_Targets.end()) return false;
        width = found->second.width;
        height = found->second.height;
    }
    m_BoundTarget = target;
    // Each successful bind resets the viewport to the whole target, so a smaller one has to be set
    // after binding. A 256 x 128 target gives 0, 0, 256, 128. An unknown target leaves both
    // binding and viewport alone.
    SetViewport(0, 0, width, height);
    return true;
}

void NullGpu::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_aViewport[0] = x;
    m_aViewport[1] = y;
    m_aViewport[2] = width;
    m_aViewport[3] = height;
}

// Checks that both ends exist and counts the call; no pixels move.
bool NullGpu::Blit(GpuTarget source, const int32_t*, GpuTarget destination, const int32_t*, bool) {
    if (!IsCurrent()) return false;
    if ((source && !m_Targets.count(source)) || (destination && !m_Targets.count(destination))) return false;
    ++m_iBlits;
    return true;
}

GpuBuffer NullGpu::CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) {
    if (!IsCurrent() || bytes == 0) return 0;
    Buffer& buffer = m_Buffers[m_ui32NextHandle];
    buffer.kind = kind;
    buffer.dynamic = dynamic;
    // Zeroed first, so a buffer created without data has known contents.
    buffer.bytes.assign(bytes, 0);
    if (data) std::memcpy(buffer.bytes.data(), data, bytes);
    return m_ui32NextHandle++;
}

bool NullGpu::UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) {
    auto found = m_Buffers.find(buffer);
    if (!IsCurrent() || found == m_Buffers.end() || !data) return false;
    std::vector<uint8_t>& store = found->second.bytes;
    // The end is computed in 64 bits so that it cannot wrap. The store grows when needed: 8 bytes
    // at offset 12 turn a 16-byte buffer into one of 20.
    if (uint64_t(offset) + bytes > store.size()) store.resize(size_t(offset) + bytes);
    std::memcpy(store.data() + offset, data, bytes);
    return true;
}

void NullGpu::DestroyBuffer(GpuBuffer buffer) {
    if (IsCurrent()) m_Buffers.erase(buffer);
}

bool NullGpu::Draw(const GpuState& state, const GpuDrawCall& call) {
    if (!IsCurrent()) {
        ++m_iRefused;
        return false;
    }
    auto vertices = m_Buffers.find(call.vertices);
    if (vertices == m_Buffers.end() || vertices->second.kind != GpuBufferKind::Vertex) return false;
    if (state.texture && !m_Textures.count(state.texture)) return false;
    // A negative offset in the layout means the attribute is absent, and skinning needs both
    // indices and weights.
    bool skinned = state.layout.boneIndices >= 0 && state.layout.boneWeights >= 0;
    if (skinned && (state.boneCount <= 0 || state.boneCount > m_Caps.maxBones || !state.bones)) return false;
    // With offset 32, 10 vertices and stride 24 the draw reads up to byte 272. 64-bit arithmetic
    // keeps large counts from wrapping past the check.
    uint64_t vertexEnd = uint64_t(call.vertexOffset) + uint64_t(call.vertexCount) * state.layout.stride;
    if (vertexEnd > vertices->second.bytes.size()) return false;
    // Cleared so that a draw without indices does not show those of an earlier one.
    m_LastIndices.clear();
    if (call.indices) {
        auto indices = m_Buffers.find(call.indices);
        if (indices == m_Buffers.end() || indices->second.kind != GpuBufferKind::Index) return false;
        // Indices are 16 bits wide: 3 of them from index 6 end at byte (6 + 3) * 2 = 18.
        uint64_t indexEnd = (uint64_t(call.firstIndex) + call.indexCount) * 2;
        if (indexEnd > indices->second.bytes.size()) return false;
        m_LastIndices.resize(call.indexCount);
        std::memcpy(m_LastIndices.data(), indices->second.bytes.data() + size_t(call.firstIndex) * 2,
                    size_t(call.indexCount) * 2);
        // Indices count from vertexOffset, so each must lie below vertexCount.
        for (uint16_t index : m_LastIndices)
            if (index >= call.vertexCount) return false;
    }
    m_LastVertices.assign(vertices->second.bytes.begin() + call.vertexOffset,
                          vertices->second.bytes.begin() + static_cast<std::ptrdiff_t>(vertexEnd));
    ++m_iDraws;
    m_LastState = state;
    // The bone array belongs to the caller and may be gone after the call. The record drops the
    // pointer and keeps a copy in m_LastBones, 16 floats a bone.
    m_LastState.bones = nullptr;
    m_LastBones.clear();
    if (skinned) m_LastBones.assign(state.bones, state.bones + size_t(state.boneCount) * 16);
    m_LastCall = call;
    m_ui32LastVertexCount = call.vertexCount;
    return true;
}

// ---------------------------------------------------------------- files and threads

void NullFiles::Close(FileHandle* file) {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Forgotten before the real close, since a freed address could at once be handed to
        // another thread's file.
        m_Done.erase(file);
    }
    RealFiles::Close(file);
}

bool NullFiles::ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) {
    if (!file || count < 0) return false;
    // The position is saved here and put back after the read, so ordinary reads of the same file
    // go on where they were.
    int64_t saved = Tell(file);
    // -1 marks a read that could not even be positioned.
    int64_t done = Seek(file, offset) ? Read(file, buffer, count) : -1;
    Seek(file, saved);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Done[file] = done;
    return true;
}

EAsyncStatus NullFiles::PollAsync(FileHandle* file, int64_t* transferred) {
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Done.find(file);
    if (found == m_Done.end()) return ASYNC_IDLE;
    // A result of -1 reports 0 bytes and ASYNC_FAILED, while a read of 0 bytes is ASYNC_DONE. The
    // entry stays, so polling again gives the same answer until the next read or Close.
    if (transferred) *transferred = found->second < 0 ? 0 : found->second;
    return found->second < 0 ? ASYNC_FAILED : ASYNC_DONE;
}

ThreadHandle* InlineThreads::Launch(void (*entry)(void*), void* argument, int) {
    if (!entry) return nullptr;
    // Runs to its end before the launcher gets a handle, so an entry that waits for something its
    // launcher does later would wait forever.
    entry(argument);
    return NewEndedHandle();
}

// ---------------------------------------------------------------- hub

NullPlatform& NullPlatform::Get() {
    // Never deleted, so code that runs while the program shuts down can still reach it.
    static NullPlatform* s_pNull = new NullPlatform();
    return *s_pNull;
}

void NullPlatform::Reset() {
    NullPlatform& n = Get();
    n.window.Reset();
    n.events.Reset();
    n.messageBoxes.m_Shown.clear();
    // The clock can be assigned because its lock has copy operations of its own that leave the
    // mutex in place.
    n.clock = NullClock();
    n.system = NullSystem();
    // Rebuilt at the same address, so pointers to the GPU stay usable, but handles begin again at
    // 1.
    n.gpu.~NullGpu();
    new (&n.gpu) NullGpu();
    n.audio.Reset();
    n.input.Reset();
}

}  // namespace platform
