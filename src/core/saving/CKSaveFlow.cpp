#include "core/saving/CKSaveFlow.h"

#include <cstring>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CMessageBox2d.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CKText.h"
#include "core/loc/CLocManager.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKObjectImages.h"
#include "core/saving/CKSavingManager.h"

namespace {

enum EPhase { PHASE_UPDATE = 0, PHASE_ENTER = 1, PHASE_EXIT = 2 };

const char kSpaceVariable[] = "TRC_MC_NEED_FREE_SPACE";
const char kAnyName[] = "unused";  // the device opens its own file whatever the name

// The medium is gone: questions and waits stop early.
bool IsDeviceLost() {
    CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    CKSaveDevice* pDevice = pFiles ? pFiles->GetSaveDevice() : nullptr;
    return pDevice && (pDevice->IsFaulty() || !pDevice->IsPresent());
}

// The localised string of a text identifier; empty without the text.
const char16_t* LocalisedString(int32_t a_i32Text) {
    static const char16_t kEmpty[1] = {0};
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    const CKText* pText = pLoc ? pLoc->FindText(static_cast<uint32_t>(a_i32Text)) : nullptr;
    return pText && pText->m_pText ? reinterpret_cast<const char16_t*>(pText->m_pText) : kEmpty;
}

void SetSpaceVariable() {
    if (CLocManager* pLoc = CKYellowPages::GetLocManager())
        pLoc->SetTextVariable(kSpaceVariable, CKSaveFlow::kShownKilobytes);
}

}  // namespace

uint8_t CKSaveFlow::Dispatch(uint8_t a_ui8State, int a_iPhase, uint8_t a_ui8Other) {
    switch (a_ui8State) {
        case STATE_START: return Start(a_iPhase, a_ui8Other);
        case STATE_CHECK: return Check(a_iPhase, a_ui8Other);
        case STATE_EXPORT: return Export(a_iPhase, a_ui8Other);
        case STATE_TRANSFER: return Transfer(a_iPhase, a_ui8Other);
        case STATE_IMPORT: return Import(a_iPhase, a_ui8Other);
        case STATE_SUCCESS: return Success(a_iPhase, a_ui8Other);
        case STATE_ERROR: return Error(a_iPhase, a_ui8Other);
        case STATE_END: return End(a_iPhase, a_ui8Other);
        default: return STATE_NONE;
    }
}

CKSaveFlow::CKSaveFlow()
    : m_pFileSystem(nullptr),
      m_pDevice(nullptr),
      m_pSavingManager(nullptr),
      m_pLoadingManager(nullptr),
      m_pGameManager(nullptr),
      m_pMessageBox(nullptr),
      m_pFirstBuffer(nullptr),
      m_pFirstStream(nullptr),
      m_pSecondBuffer(nullptr),
      m_pSecondStream(nullptr),
      m_pFile(nullptr),
      m_i32Kind(KIND_LOAD),
      m_i32Message(TEXT_NONE),
      m_i32Slot(-1),
      m_i32Result(RESULT_NONE),
      m_ai32Offsets{},
      m_bAlternateTexts(0),
      m_bSecondBlock(0),
      m_bFirstBlock(0),
      m_bSlotArea(0),
      m_bRunning(0),
      m_bFileReady(0),
      m_bStartupCheck(0),
      m_bSilent(0),
      m_bFinalQuestion(0),
      m_bFileErrorsAsFault(0),
      m_bOptionalData(0),
      m_pSlotBytes(nullptr) {
    m_SpareId.Clear();
    m_FileId.Clear();
}

CKSaveFlow::~CKSaveFlow() {
    CloseBlocks();
    MemFree(m_pSlotBytes);
}

void CKSaveFlow::Run() {
    m_pFileSystem = CKYellowPages::GetFileSystem();
    m_pDevice = m_pFileSystem ? m_pFileSystem->GetSaveDevice() : nullptr;
    m_pLoadingManager = CKYellowPages::GetLoadingManager();
    m_pSavingManager = CKYellowPages::GetSavingManager();
    m_pGameManager = CKYellowPages::GetGameManager();
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    m_pMessageBox = p2d ? p2d->GetSystemMessageBox() : nullptr;
    if (!m_pFileSystem || !m_pDevice) {
        // No medium at all: nothing can be shown about it either.
        m_i32Message = TEXT_FAULTY;
        m_i32Result = RESULT_FAULTY;
        return;
    }
    if (m_bStartupCheck) SetSpaceVariable();

    m_ai32Offsets[0] = 0;
    m_ai32Offsets[1] = kFirstFlagOffset;
    m_ai32Offsets[2] = kFirstBlockOffset;
    m_ai32Offsets[3] = kSecondFlagOffset;
    m_ai32Offsets[4] = kSecondBlockOffset;
    for (int32_t i = 0; i < kSlotCount; ++i) m_ai32Offsets[5 + i] = SlotOffset(i);

    // System messages wait until the flow is over.
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    bool bSystemMessages = pQueue && pQueue->m_bSystemMessagesAllowed;
    if (pQueue) pQueue->m_bSystemMessagesAllowed = 0;

    uint8_t ui8State = STATE_START;
    Dispatch(ui8State, PHASE_ENTER, STATE_NONE);
    while (m_bRunning && ui8State != STATE_NONE) {
        uint8_t ui8Next = Dispatch(ui8State, PHASE_UPDATE, ui8State);
        if (ui8Next == ui8State) continue;
        Dispatch(ui8State, PHASE_EXIT, ui8Next);
        uint8_t ui8Previous = ui8State;
        ui8State = ui8Next;
        if (ui8State != STATE_NONE) Dispatch(ui8State, PHASE_ENTER, ui8Previous);
    }

    if (bSystemMessages && pQueue) pQueue->m_bSystemMessagesAllowed = 1;
    // A flow that stopped early (it cannot, but the file must never stay open).
    CloseBlocks();
    if (m_pFile) {
        m_pDevice->AbandonFile(m_pFile);
        m_pFile = nullptr;
    }
}

// ---------------------------------------------------------------- talking to the player

int CKSaveFlow::Ask(int32_t a_i32Text, int a_iDefaultChoice, bool a_bCloseText) {
    if (a_bCloseText) CloseText(true);
    if (!m_pMessageBox) return CMessageBox2d::RESULT_YES;
    return m_pMessageBox->ShowModal(LocalisedString(a_i32Text), CMessageBox2d::KIND_YES_NO, a_iDefaultChoice,
                                    &IsDeviceLost, 1.0f, CMessageBox2d::kNoTimeOut, false);
}

void CKSaveFlow::ShowText(int32_t a_i32Text) {
    if (m_pMessageBox) m_pMessageBox->ShowNotice(a_i32Text, 1.0f, true);
}

void CKSaveFlow::CloseText(bool a_bAbortOnDeviceLoss) {
    if (m_pMessageBox) m_pMessageBox->FinishNotice(a_bAbortOnDeviceLoss ? &IsDeviceLost : nullptr);
}

void CKSaveFlow::Tell(int32_t a_i32Text) {
    if (m_pMessageBox)
        m_pMessageBox->ShowModal(LocalisedString(a_i32Text), CMessageBox2d::KIND_OK, 0, nullptr, 1.0f,
                                 CMessageBox2d::kNoTimeOut, false);
}

void CKSaveFlow::Hide() {
    if (m_pMessageBox) m_pMessageBox->HidePage();
}

void CKSaveFlow::SetQuitAllowed(bool a_bAllowed) {
    if (CKGameLoop* pGameLoop = CKYellowPages::GetGameLoop()) pGameLoop->SetQuitAllowed(a_bAllowed);
}

void CKSaveFlow::NewFileId() {
    m_FileId.Generate();
    // A zero-filled header is what a file that was never written carries: the
    // identifier of a written file must differ from it even when the clock is at 0.
    if (m_FileId.IsNull()) m_FileId.m_aui32Words[3] = 1;
}

uint8_t CKSaveFlow::Fail(int32_t a_i32Text) {
    m_i32Message = a_i32Text;
    return STATE_ERROR;
}

// ---------------------------------------------------------------- states

uint8_t CKSaveFlow::Start(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_ENTER) {
        m_pFirstStream = nullptr;
        m_pSecondStream = nullptr;
        m_pFile = nullptr;
        m_i32Result = RESULT_NONE;
        m_bRunning = 1;
        m_bFileReady = m_bStartupCheck;
        m_bSilent = (m_bSilent || m_bStartupCheck) ? 1 : 0;
        m_i32Message = TEXT_NONE;
        m_pDevice->BeginSaveFlow();
    }
    return STATE_CHECK;
}

uint8_t CKSaveFlow::Check(int a_iPhase, uint8_t) {
    if (a_iPhase != PHASE_UPDATE) return STATE_CHECK;
    uint32_t ui32Free = m_pDevice->GetFreeSpace();
    if (m_pDevice->IsFaulty()) return Fail(TEXT_FAULTY);
    int iHeader = m_pDevice->ReadSaveHeader(&m_FileId);
    // A file that is there but cannot be read is no missing file: it is neither reported
    // as no data nor created again over, and stays as it is.
    if (iHeader == CKSaveDevice::HEADER_UNREADABLE) return Fail(TEXT_READ_ERROR);
    // A file whose header was never written (pre-allocated, torn or zeroed) has lost its
    // identity, and loading refuses it: a save into it gives it a new one.
    if (iHeader == CKSaveDevice::HEADER_READ && m_FileId.IsNull() && IsSave()) NewFileId();
    if (iHeader != CKSaveDevice::HEADER_READ) {
        NewFileId();
        if (m_pDevice->IsFaulty()) return Fail(TEXT_FAULTY);
        if (!IsSave()) {
            if (m_bStartupCheck && ui32Free < kNeededKilobytes) {
                SetSpaceVariable();
                return Fail(TEXT_STARTUP_NO_SPACE);
            }
            return Fail(TEXT_NO_DATA);
        }
        if (ui32Free < kNeededKilobytes) {
            CloseText(true);
            SetSpaceVariable();
            return Fail(TEXT_NO_SPACE);
        }
        if (!m_bFileReady && Ask(TEXT_CREATE_FILE, 1, true) != CMessageBox2d::RESULT_YES) return STATE_ERROR;
        SetQuitAllowed(false);
        ShowText(TEXT_SAVING);
        if (!m_pDevice->CreateSaveFolders()) return Fail(TEXT_WRITE_ERROR);
        m_pFile = m_pFileSystem->Open(kAnyName, 1, CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE, 0,
                                      kFileSize, 0);
        if (!m_pFile || !m_pDevice->PrepareFile(m_pFile)) return Fail(TEXT_WRITE_ERROR);
        m_bFileReady = 1;
    }
    if (iHeader == 1 && !IsSave() && m_bStartupCheck) ShowText(TEXT_CHECKING);

    if (!m_bSilent) {
        bool bSecondAlone = m_bSecondBlock && !m_bFirstBlock;
        int32_t i32Question = TEXT_NONE;
        if (IsSave() && !m_bFileReady) {
            if (bSecondAlone)
                i32Question = TEXT_ASK_SAVE_SECOND_ALONE;
            else if (m_pGameManager && m_pGameManager->IsSlotInUse(m_i32Slot))
                i32Question = TEXT_ASK_OVERWRITE_PROFILE;
            if (i32Question == TEXT_NONE)
                i32Question = m_bAlternateTexts                   ? TEXT_ASK_SAVE_ALT
                              : (bSecondAlone && !m_bSlotArea) ? TEXT_ASK_SAVE_SECOND
                                                                : TEXT_ASK_SAVE;
        } else if (!IsSave()) {
            i32Question = TEXT_ASK_LOAD;
        }
        if (i32Question != TEXT_NONE && Ask(i32Question, 1, true) != CMessageBox2d::RESULT_YES) {
            m_i32Result = RESULT_DECLINED;
            return STATE_ERROR;
        }
    }

    if (IsSave()) {
        SetQuitAllowed(false);
        if (!m_bSilent) ShowText(m_bAlternateTexts ? TEXT_SAVING_ALT : TEXT_SAVING);
    } else if (!m_bSilent) {
        ShowText(TEXT_LOADING);
    }

    if (iHeader == 1) {
        if (IsSave()) {
            // Read-write: the old file's other blocks and slots are kept.
            m_pFile = m_pFileSystem->Open(kAnyName, 2, CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE, 0,
                                          kFileSize, 0);
            if (!m_pFile || !m_pDevice->PrepareFile(m_pFile)) return Fail(TEXT_WRITE_ERROR);
        } else {
            m_pFile = m_pFileSystem->Open(kAnyName, 0, CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE, 0, -1, 0);
            if (!m_pFile) return Fail(TEXT_READ_ERROR);
        }
    }
    return STATE_EXPORT;
}

bool CKSaveFlow::OpenBlock(CKMemoryBuffer** a_ppBuffer, CKStream** a_ppStream, int32_t a_i32Size) {
    CKMemoryBuffer* pBuffer = new CKMemoryBuffer();
    if (!pBuffer) return false;
    *a_ppBuffer = pBuffer;
    // Growable, so that an image longer than its block shows as such instead of being
    // cut short without a word.
    if (!pBuffer->Create(static_cast<uint32_t>(a_i32Size), 4096)) return false;
    *a_ppStream = m_pFileSystem->Open(pBuffer, IsSave() ? 1 : 0, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE,
                                      0, -1, 0);
    return *a_ppStream != nullptr;
}

void CKSaveFlow::CloseBlocks() {
    CKStream** aStreams[2] = {&m_pFirstStream, &m_pSecondStream};
    CKMemoryBuffer** aBuffers[2] = {&m_pFirstBuffer, &m_pSecondBuffer};
    for (int i = 0; i < 2; ++i) {
        if (*aStreams[i]) {
            if (m_pFileSystem)
                m_pFileSystem->Close(*aStreams[i]);
            else
                delete *aStreams[i];
            *aStreams[i] = nullptr;
        }
        delete *aBuffers[i];
        *aBuffers[i] = nullptr;
    }
}

uint8_t CKSaveFlow::Export(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_ENTER) {
        bool bOpened = (!m_bFirstBlock || OpenBlock(&m_pFirstBuffer, &m_pFirstStream, kFirstBlockSize)) &&
                       (!m_bSecondBlock || OpenBlock(&m_pSecondBuffer, &m_pSecondStream, kSecondBlockSize));
        // Checked by the update: a block that did not open has no stream.
        (void)bOpened;
        return STATE_EXPORT;
    }
    if (a_iPhase != PHASE_UPDATE) return STATE_EXPORT;
    int32_t i32ReadOrWrite = IsSave() ? TEXT_WRITE_ERROR : TEXT_READ_ERROR;
    if ((m_bFirstBlock && !m_pFirstStream) || (m_bSecondBlock && !m_pSecondStream)) return Fail(i32ReadOrWrite);
    if (!IsSave()) return STATE_TRANSFER;
    struct Block {
        uint8_t m_bTakesPart;
        CKStream* m_pStream;
        int m_iPass;
        int32_t m_i32Size;
    } aBlocks[2] = {{m_bFirstBlock, m_pFirstStream, 5, kFirstBlockSize},
                    {m_bSecondBlock, m_pSecondStream, 6, kSecondBlockSize}};
    for (const Block& block : aBlocks) {
        if (!block.m_bTakesPart) continue;
        if (!m_pSavingManager || m_pSavingManager->ExportObjects(block.m_pStream, block.m_iPass, block.m_i32Size) != 1)
            return Fail(TEXT_WRITE_ERROR);
        // An image that does not fit its block cannot be saved: keep the old file.
        if (block.m_pStream->Tell() > block.m_i32Size) return Fail(TEXT_WRITE_ERROR);
    }
    return STATE_TRANSFER;
}

bool CKSaveFlow::SeekTo(int32_t a_i32Offset) {
    return m_pFile->Seek(a_i32Offset, CKStream::SEEK_FROM_START) == 0 && m_pFile->Tell() == a_i32Offset;
}

int CKSaveFlow::ReadBlock(int32_t a_i32FlagOffset, int32_t a_i32Offset, CKMemoryBuffer* a_pBuffer, int32_t a_i32Size) {
    CUniqueId id;
    if (!SeekTo(0) || id.Read(m_pFile) != 16) return -1;
    // The identifier was read when the flow began; a different or null one is not the
    // file that was checked.
    if (id.IsNull() || id.IsDifferent(m_FileId)) return 2;
    uint8_t ui8Flag = 0;
    if (!SeekTo(a_i32FlagOffset) || m_pFile->Read(&ui8Flag, 1) != 1 || ui8Flag == 0) return 0;
    if (ui8Flag != 1) return 2;
    if (!SeekTo(a_i32Offset) || !a_pBuffer->SetSize(static_cast<uint32_t>(a_i32Size))) return -1;
    return m_pFile->Read(a_pBuffer->GetData(), a_i32Size) == a_i32Size ? 1 : 2;
}

bool CKSaveFlow::WriteBlock(int32_t a_i32FlagOffset, int32_t a_i32Offset, CKMemoryBuffer* a_pBuffer, int32_t a_i32Size) {
    static const uint8_t s_ui8Present = 1;
    // The buffer was made with the block's size, zeroed after the image.
    if (!a_pBuffer->Reserve(static_cast<uint32_t>(a_i32Size))) return false;
    return SeekTo(0) && m_FileId.Write(m_pFile) == 16 && SeekTo(a_i32FlagOffset) &&
           m_pFile->Write(&s_ui8Present, 1) == 1 && SeekTo(a_i32Offset) &&
           m_pFile->Write(a_pBuffer->GetData(), a_i32Size) == a_i32Size;
}

uint8_t CKSaveFlow::Transfer(int a_iPhase, uint8_t) {
    if (a_iPhase != PHASE_UPDATE) return STATE_TRANSFER;
    if (!m_pFile) return Fail(IsSave() ? TEXT_WRITE_ERROR : TEXT_READ_ERROR);
    uint8_t* pImage = m_pGameManager ? m_pGameManager->GetProfileImage() : nullptr;
    if (IsSave()) {
        // The identifier is written by every save, a save of a slot alone too: a file
        // that got a new one keeps it, whatever was saved.
        if (!SeekTo(0) || m_FileId.Write(m_pFile) != 16) return Fail(TEXT_WRITE_ERROR);
        if (m_bFirstBlock && !WriteBlock(kFirstFlagOffset, kFirstBlockOffset, m_pFirstBuffer, kFirstBlockSize))
            return Fail(TEXT_WRITE_ERROR);
        if (m_bSecondBlock && !WriteBlock(kSecondFlagOffset, kSecondBlockOffset, m_pSecondBuffer, kSecondBlockSize))
            return Fail(TEXT_WRITE_ERROR);
        if (TakesSlot() &&
            (!pImage || !SeekTo(SlotOffset(m_i32Slot)) || m_pFile->Write(pImage, kSlotAreaSize) != kSlotAreaSize))
            return Fail(TEXT_WRITE_ERROR);
    } else {
        // A file of another size is not a save file of this game, whatever it holds.
        if (m_pFile->GetSize() != kFileSize) return Fail(TEXT_DAMAGED);
        struct Block {
            uint8_t m_bTakesPart;
            int32_t m_i32FlagOffset, m_i32Offset;
            CKMemoryBuffer* m_pBuffer;
            int32_t m_i32Size;
        } aBlocks[2] = {{m_bFirstBlock, kFirstFlagOffset, kFirstBlockOffset, m_pFirstBuffer, kFirstBlockSize},
                        {m_bSecondBlock, kSecondFlagOffset, kSecondBlockOffset, m_pSecondBuffer, kSecondBlockSize}};
        for (const Block& block : aBlocks) {
            if (!block.m_bTakesPart) continue;
            int iRead = ReadBlock(block.m_i32FlagOffset, block.m_i32Offset, block.m_pBuffer, block.m_i32Size);
            if (iRead == 0) return Fail(TEXT_NO_DATA);
            if (iRead == 2) return Fail(TEXT_DAMAGED);
            if (iRead < 0) return Fail(TEXT_READ_ERROR);
        }
        if (TakesSlot()) {
            if (!pImage) return Fail(TEXT_READ_ERROR);
            if (!m_pSlotBytes) m_pSlotBytes = static_cast<uint8_t*>(MemAlloc(kSlotAreaSize));
            if (!m_pSlotBytes || !SeekTo(SlotOffset(m_i32Slot)) ||
                m_pFile->Read(m_pSlotBytes, kSlotAreaSize) != kSlotAreaSize)
                return Fail(TEXT_READ_ERROR);
        }
    }
    bool bFinished = m_pDevice->FinishFile(m_pFile);
    // Closing a written file is what puts it on the disk, whole, over the old one.
    int iClosed = m_pDevice->CloseFile(m_pFile);
    m_pFile = nullptr;
    if (iClosed != 0 || !bFinished) return Fail(IsSave() ? TEXT_WRITE_ERROR : TEXT_READ_ERROR);
    CloseText(false);
    SetQuitAllowed(true);
    return STATE_IMPORT;
}

uint8_t CKSaveFlow::Import(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_EXIT) {
        CloseBlocks();
        return STATE_IMPORT;
    }
    if (a_iPhase != PHASE_UPDATE) return STATE_IMPORT;
    if (IsSave()) {
        if (!m_bSilent) {
            CloseText(false);
            Tell(m_bAlternateTexts ? TEXT_SAVED_ALT : TEXT_SAVED);
        }
        return STATE_SUCCESS;
    }
    // A block whose image does not read back is damaged, and a refused load leaves every
    // object and the profile as they were: no after-load runs (in either block) until
    // both blocks read whole, and the objects that a refused import changed are loaded
    // back from their images taken before. Checking both blocks before importing either
    // cannot do it: only an object's own Load knows where its record ends, and it
    // changes the object as it reads.
    if ((m_bFirstBlock || m_bSecondBlock) && (!m_pLoadingManager || !m_pSavingManager)) return Fail(TEXT_DAMAGED);
    int32_t i32FirstStart = m_bFirstBlock ? m_pFirstStream->Tell() : 0;
    int32_t i32SecondStart = m_bSecondBlock ? m_pSecondStream->Tell() : 0;
    // Messages name each block by the save file it came from.
    const WIN32_CKSaveDevice* pSaveDevice = m_pFileSystem ? m_pFileSystem->GetSaveDevice() : nullptr;
    const char* szSaveFile = pSaveDevice && pSaveDevice->GetFilePath()[0] ? pSaveDevice->GetFilePath() : "the save file";
    char szFirst[CKLoadingManager::kErrorSize], szSecond[CKLoadingManager::kErrorSize];
    FormatBounded(szFirst, sizeof(szFirst), "%s, first block", szSaveFile);
    FormatBounded(szSecond, sizeof(szSecond), "%s, second block", szSaveFile);
    // Both lists must hold together before either is imported; their objects are the
    // ones whose images are taken.
    CKObject** ppFirst = nullptr;
    CKObject** ppSecond = nullptr;
    uint32_t ui32First = 0, ui32Second = 0;
    bool bListsHold =
        (!m_bFirstBlock || m_pLoadingManager->CheckObjectList(m_pFirstStream, 5, &ppFirst, &ui32First, szFirst) == 1) &&
        (!m_bSecondBlock || m_pLoadingManager->CheckObjectList(m_pSecondStream, 6, &ppSecond, &ui32Second, szSecond) == 1);
    CKObjectImages before(m_pFileSystem, m_pSavingManager);
    bool bImaged = bListsHold && before.Add(ppFirst, ui32First, 5) && before.Add(ppSecond, ui32Second, 6) && before.Take();
    MemFree(ppFirst);
    MemFree(ppSecond);
    if (!bListsHold) return Fail(TEXT_DAMAGED);
    if (!bImaged) return Fail(TEXT_READ_ERROR);
    if ((m_bFirstBlock && m_pLoadingManager->ImportObjects(m_pFirstStream, 5, false, szFirst) != 1) ||
        (m_bSecondBlock && m_pLoadingManager->ImportObjects(m_pSecondStream, 6, false, szSecond) != 1)) {
        before.Restore();
        return Fail(TEXT_DAMAGED);
    }
    if (m_bFirstBlock && m_pFirstStream->Seek(i32FirstStart, CKStream::SEEK_FROM_START) == 0)
        m_pLoadingManager->AfterLoadObjects(m_pFirstStream, 5);
    if (m_bSecondBlock && m_pSecondStream->Seek(i32SecondStart, CKStream::SEEK_FROM_START) == 0)
        m_pLoadingManager->AfterLoadObjects(m_pSecondStream, 6);
    if (TakesSlot()) std::memcpy(m_pGameManager->GetProfileImage(), m_pSlotBytes, kSlotAreaSize);
    CloseText(false);
    if (!m_bSilent) Tell(TEXT_LOADED);
    return STATE_SUCCESS;
}

uint8_t CKSaveFlow::Success(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_UPDATE) m_i32Result = RESULT_DONE;
    return STATE_END;
}

uint8_t CKSaveFlow::Error(int a_iPhase, uint8_t) {
    if (a_iPhase == PHASE_ENTER) {
        SetQuitAllowed(true);
        CloseBlocks();
        if (m_pFile) {
            // What was written so far never reaches the disk.
            m_pDevice->AbandonFile(m_pFile);
            m_pFile = nullptr;
        }
        if (m_i32Message == TEXT_FAULTY || m_i32Message == TEXT_NO_SPACE) CloseText(false);
        return STATE_ERROR;
    }
    if (a_iPhase != PHASE_UPDATE) return STATE_ERROR;
    bool bBox = true;
    int32_t i32Message = m_i32Message;
    bool bFileError = i32Message == TEXT_READ_ERROR || i32Message == TEXT_WRITE_ERROR;
    if (m_pDevice->IsFaulty() && !m_bStartupCheck && i32Message != TEXT_FAULTY && !bFileError &&
        i32Message != TEXT_WRITE_ERROR_ALT) {
        m_i32Message = TEXT_BECAME_FAULTY;
        m_i32Result = RESULT_FAULTY;
        Hide();
    } else if (i32Message == TEXT_FAULTY) {
        m_i32Result = RESULT_FAULTY;
        bBox = !(m_bStartupCheck && !IsSave());
    } else if (i32Message == TEXT_NO_SPACE || i32Message == TEXT_STARTUP_NO_SPACE) {
        m_i32Result = RESULT_NO_SPACE;
        bBox = !m_bStartupCheck;
    } else if (i32Message == TEXT_NO_DATA || i32Message == TEXT_DAMAGED) {
        m_i32Result = RESULT_NO_DATA;
        // A file that is there but damaged is told at start-up too: the game goes on with
        // the defaults and the next save writes over it, so the player must know why.
        const bool bDamagedAtStart = m_bStartupCheck && i32Message == TEXT_DAMAGED;
        bBox = (!m_bStartupCheck || bDamagedAtStart) && !m_bOptionalData && !IsSave();
    } else if (bFileError && (m_bFileErrorsAsFault || m_bOptionalData)) {
        m_i32Message = TEXT_FAULTY;
        m_i32Result = RESULT_FAULTY;
        Hide();
    } else if (bFileError || i32Message == TEXT_WRITE_ERROR_ALT) {
        m_i32Result = RESULT_FILE_ERROR;
        bBox = !m_bStartupCheck;
        if (m_pDevice->IsFaulty()) {
            m_i32Message = i32Message == TEXT_READ_ERROR    ? TEXT_READ_ERROR_FAULTY
                           : i32Message == TEXT_WRITE_ERROR ? (m_bAlternateTexts ? TEXT_WRITE_ERROR_ALT_FAULTY
                                                                                 : TEXT_WRITE_ERROR_FAULTY)
                                                            : TEXT_WRITE_ERROR_ALT_FAULTY;
            Hide();
        } else if (i32Message == TEXT_WRITE_ERROR && m_bAlternateTexts) {
            m_i32Message = TEXT_WRITE_ERROR_ALT;
        }
    } else {
        bBox = false;
    }
    if (bBox) Tell(m_i32Message);
    return STATE_END;
}

uint8_t CKSaveFlow::End(int a_iPhase, uint8_t) {
    if (a_iPhase != PHASE_UPDATE) return STATE_END;
    if (m_i32Result != RESULT_DONE && !m_bSilent && m_bFinalQuestion) {
        int32_t i32Question = IsSave() ? (m_bAlternateTexts ? TEXT_RETRY_SAVE_ALT : TEXT_RETRY_SAVE) : TEXT_RETRY_LOAD;
        m_i32Result = Ask(i32Question, 1, false) == CMessageBox2d::RESULT_NO ? RESULT_SECOND_CHOICE
                                                                                        : RESULT_DECLINED;
    }
    m_bRunning = 0;
    return STATE_NONE;
}
