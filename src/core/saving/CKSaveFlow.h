#pragma once
// Loads or saves the save file in one call: checks the device and the free space, asks
// the player what the situation needs, exports the data blocks through the saving
// manager, moves the bytes, imports the blocks through the loading manager, and leaves
// a result and the message it showed in the record. The caller fills the inputs and
// calls Run; the system-message box keeps the screen alive meanwhile.
#include <cstdint>

#include "core/io/CUniqueId.h"
#include "core/memory/CKHeapObject.h"

class CKFileSystem;
class CKGameManagerInterface;
class CKLoadingManager;
class CKMemoryBuffer;
class CKSaveDevice;
class CKSavingManager;
class CKStream;
class CMessageBox2d;

class CKSaveFlow : public CKHeapObject {
public:
    // The save file's layout (the game description's sizes).
    static constexpr int32_t kProfileRecords = 12;
    static constexpr int32_t kProfileRecordSize = 6144;
    static constexpr int32_t kFirstBlockSize = 12288;
    static constexpr int32_t kSecondBlockSize = 3072;
    static constexpr int32_t kSlotCount = 5;
    static constexpr int32_t kSlotAreaSize = kProfileRecords * kProfileRecordSize;
    static constexpr int32_t kFirstFlagOffset = 16;
    static constexpr int32_t kFirstBlockOffset = 17;
    static constexpr int32_t kSecondFlagOffset = kFirstBlockOffset + kFirstBlockSize;
    static constexpr int32_t kSecondBlockOffset = kSecondFlagOffset + 1;
    static constexpr int32_t kFirstSlotOffset = kSecondBlockOffset + kSecondBlockSize;
    static constexpr int32_t kFileSize = kFirstSlotOffset + kSlotCount * kSlotAreaSize;  // 384,018
    // Kilobytes the file needs, and the figure shown to the player.
    static constexpr uint32_t kNeededKilobytes = (kFileSize - 18 + 1041) / 1024;
    static constexpr int32_t kShownKilobytes = (kNeededKilobytes + 9) / 10 * 10;
    static constexpr int32_t SlotOffset(int32_t a_i32Slot) { return kFirstSlotOffset + a_i32Slot * kSlotAreaSize; }

    enum EKind : int32_t { KIND_LOAD = 0, KIND_SAVE = 1 };
    enum EResult : int32_t {
        RESULT_DONE = 0,
        RESULT_DECLINED = 1,
        RESULT_NO_DATA = 2,
        RESULT_FAULTY = 3,
        RESULT_NO_SPACE = 5,
        RESULT_FILE_ERROR = 7,
        RESULT_SECOND_CHOICE = 8,
        RESULT_NONE = 9,
    };
    enum EState : uint8_t {
        STATE_START,
        STATE_CHECK,
        STATE_EXPORT,
        STATE_TRANSFER,
        STATE_IMPORT,
        STATE_SUCCESS,
        STATE_ERROR,
        STATE_END,
        STATE_COUNT,
        STATE_NONE = 255,
    };
    // Localised texts of the flow.
    enum EText : int32_t {
        TEXT_NONE = -1,
        TEXT_FAULTY = 300,
        TEXT_NO_SPACE = 301,
        TEXT_BECAME_FAULTY = 303,
        TEXT_CREATE_FILE = 304,
        TEXT_NO_DATA = 305,
        TEXT_DAMAGED = 306,
        TEXT_STARTUP_NO_SPACE = 316,
        TEXT_LOADED = 331,
        TEXT_SAVED = 332,
        TEXT_SAVED_ALT = 333,
        TEXT_ASK_SAVE = 345,
        TEXT_ASK_LOAD = 346,
        TEXT_ASK_OVERWRITE_PROFILE = 347,
        TEXT_ASK_SAVE_SECOND = 348,
        TEXT_ASK_SAVE_SECOND_ALONE = 349,
        TEXT_ASK_SAVE_ALT = 350,
        TEXT_READ_ERROR = 361,
        TEXT_WRITE_ERROR = 362,
        TEXT_READ_ERROR_FAULTY = 364,
        TEXT_WRITE_ERROR_FAULTY = 365,
        TEXT_WRITE_ERROR_ALT = 366,
        TEXT_WRITE_ERROR_ALT_FAULTY = 367,
        TEXT_RETRY_SAVE = 376,
        TEXT_RETRY_LOAD = 377,
        TEXT_RETRY_SAVE_ALT = 378,
        TEXT_SAVING = 401,
        TEXT_LOADING = 402,
        TEXT_SAVING_ALT = 404,
        TEXT_CHECKING = 405,
    };

    CKSaveFlow();
    ~CKSaveFlow();
    // It owns its slot buffer and open blocks: a copy would free them twice.
    CKSaveFlow(const CKSaveFlow&) = delete;
    CKSaveFlow& operator=(const CKSaveFlow&) = delete;

    // Runs the flow to its end; read m_i32Result and m_i32Message afterwards.
    void Run();

    // Links, filled by Run.
    CKFileSystem* m_pFileSystem;
    CKSaveDevice* m_pDevice;
    CKSavingManager* m_pSavingManager;
    CKLoadingManager* m_pLoadingManager;
    CKGameManagerInterface* m_pGameManager;
    CMessageBox2d* m_pMessageBox;
    CKMemoryBuffer* m_pFirstBuffer;
    CKStream* m_pFirstStream;
    CKMemoryBuffer* m_pSecondBuffer;
    CKStream* m_pSecondStream;
    CKStream* m_pFile;

    int32_t m_i32Kind;     // input: EKind
    int32_t m_i32Message;  // output: the failure's text, -1 when none
    int32_t m_i32Slot;     // input: 0 to 4, -1 when no slot area takes part
    int32_t m_i32Result;   // output: EResult
    int32_t m_ai32Offsets[10];

    uint8_t m_bAlternateTexts;   // input
    uint8_t m_bSecondBlock;      // input: the second data block takes part
    uint8_t m_bFirstBlock;       // input: the first data block takes part
    uint8_t m_bSlotArea;         // input: the slot area of m_i32Slot takes part
    uint8_t m_bRunning;
    uint8_t m_bFileReady;        // the file is open (created) and no question is needed
    uint8_t m_bStartupCheck;     // input
    uint8_t m_bSilent;           // input: no question, no text
    uint8_t m_bFinalQuestion;    // input: ask whether to try again after a failure
    uint8_t m_bFileErrorsAsFault;  // input
    uint8_t m_bOptionalData;     // input: missing data is no failure worth a box

    CUniqueId m_SpareId;
    CUniqueId m_FileId;

private:
    // Every state takes a phase (0 update: answers the next state; 1 entry, a_ui8Other
    // the previous state; 2 exit, a_ui8Other the next state).
    uint8_t Dispatch(uint8_t a_ui8State, int a_iPhase, uint8_t a_ui8Other);

    uint8_t Start(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Check(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Export(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Transfer(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Import(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Success(int a_iPhase, uint8_t a_ui8Other);
    uint8_t Error(int a_iPhase, uint8_t a_ui8Other);
    uint8_t End(int a_iPhase, uint8_t a_ui8Other);

    bool IsSave() const { return m_i32Kind == KIND_SAVE; }
    bool TakesSlot() const { return m_bSlotArea && m_i32Slot >= 0 && m_i32Slot < kSlotCount; }
    // The player's answer; without a box every question is taken as its first choice
    // (as a message box with no display goes on as if OK were pressed).
    int Ask(int32_t a_i32Text, int a_iDefaultChoice, bool a_bCloseText);
    void ShowText(int32_t a_i32Text);
    void CloseText(bool a_bAbortOnDeviceLoss);
    void Tell(int32_t a_i32Text);
    void Hide();
    void SetQuitAllowed(bool a_bAllowed);
    // A fresh file identifier, never the null one.
    void NewFileId();
    // Fails the step with a_i32Text: answers the error state.
    uint8_t Fail(int32_t a_i32Text);
    bool OpenBlock(CKMemoryBuffer** a_ppBuffer, CKStream** a_ppStream, int32_t a_i32Size);
    void CloseBlocks();
    // -1 read error, 0 flag clear (no data), 1 block read; 2 the file is damaged.
    int ReadBlock(int32_t a_i32FlagOffset, int32_t a_i32Offset, CKMemoryBuffer* a_pBuffer, int32_t a_i32Size);
    bool WriteBlock(int32_t a_i32FlagOffset, int32_t a_i32Offset, CKMemoryBuffer* a_pBuffer, int32_t a_i32Size);
    bool SeekTo(int32_t a_i32Offset);

    // The slot area read from the file, handed to the game manager only once the whole
    // load has succeeded.
    uint8_t* m_pSlotBytes;
};
