#pragma once
// A loaded table of animations by row and column that gameplay code picks from. The
// record holds animation handles; after loading they are resolved through the animation
// manager's banks.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct KitAnimation;

class CAnimationDictionary : public CKObject {
    K_DECLARE_CLASS(CAnimationDictionary, CKObject)
public:
    CAnimationDictionary();
    ~CAnimationDictionary() override;

    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: every handle becomes the animation it names (none for a handle that names
    // nothing).
    int AfterLoad(int a_iKind) override;

    uint32_t GetRows() const { return m_ui32Rows; }
    uint32_t GetColumns() const { return m_ui32Columns; }
    uint32_t GetEntryCount() const { return m_pui32Handles ? m_ui32Rows * m_ui32Columns : 0; }
    // Null past the table or before it is resolved.
    const KitAnimation* GetAnimation(uint32_t a_ui32Index) const {
        return m_ppAnimations && a_ui32Index < GetEntryCount() ? m_ppAnimations[a_ui32Index] : nullptr;
    }
    const KitAnimation* GetAnimation(uint32_t a_ui32Row, uint32_t a_ui32Column) const {
        return a_ui32Column < m_ui32Columns && a_ui32Row < m_ui32Rows
                   ? GetAnimation(a_ui32Row * m_ui32Columns + a_ui32Column)
                   : nullptr;
    }
    uint32_t GetHandle(uint32_t a_ui32Index) const {
        return m_pui32Handles && a_ui32Index < GetEntryCount() ? m_pui32Handles[a_ui32Index] : 0xFFFFFFFFu;
    }

    // A table larger than this many entries is refused.
    static constexpr uint32_t kMaxEntries = 1u << 20;

    uint32_t* m_pui32Handles;           // owned; null when rows is 0
    const KitAnimation** m_ppAnimations;  // owned, beside the handles
    uint32_t m_ui32Rows;
    uint32_t m_ui32Columns;
    uint32_t m_ui32Value;  // read, unused here
    uint8_t m_ui8Value;    // read, unused here
};
