/*
 * Turns one cache record into a device shader and gives it the constant slots its key calls for.
 * Both public creators go through Create, which reads the tokens into the shared buffer, makes the
 * kit handle, wraps it and then runs the stage's append function. The handle must be made before
 * another record is read, since that overwrites the buffer.
 */
#include "graphics/shaders/ShaderCreate.h"

#include <initializer_list>

#include "graphics/shaders/CPixelShader.h"
#include "graphics/shaders/CShaderConstant.h"
#include "graphics/shaders/CShaderKey.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/shaders/CVertexShader.h"
#include "graphics/shaders/ShaderTokenBuffer.h"
#include "platform/kit/scene/KitShader.h"

namespace {

// Collects the slot ids in order; Add answers false once one could not be appended.
class SlotList {
public:
    explicit SlotList(CShader* a_pShader) : m_pShader(a_pShader) {}
    // After one failed append the remaining ids are skipped, so callers can add everything and
    // test Ok once at the end.
    void Add(std::initializer_list<uint32_t> a_Ids) {
        for (uint32_t ui32Id : a_Ids)
            if (m_bOk) m_bOk = m_pShader->AddConstant(CShaderConstant::Get(ui32Id));
    }
    bool Ok() const { return m_bOk; }

private:
    CShader* m_pShader;
    bool m_bOk = true;
};

// Without a published manager the standard layout applies.
bool AlternateLayout() {
    const CShaderManager* pManager = CShaderManager::GetInstance();
    return pManager && pManager->IsAlternateLayout();
}

template <class TShader>
TShader* Create(const CShaderKey& a_Key, CKStream* a_pStream, KitShader* (*a_pfnCreate)(const uint32_t*, uint32_t),
                bool (*a_pfnAppend)(CShader*, const CShaderKey&, bool)) {
    uint32_t ui32Count = 0;
    // Reading comes before the device call, so the stream already stands past the tokens if the
    // device refuses them.
    if (!ReadShaderTokens(a_pStream, &ui32Count)) return nullptr;
    KitShader* pHandle = a_pfnCreate(GetShaderTokenBuffer(), ui32Count);
    if (!pHandle) return nullptr;
    TShader* pShader = new TShader(pHandle);
    if (!pShader) {
        KitShaderDestroy(pHandle);
        return nullptr;
    }
    if (!a_pfnAppend(pShader, a_Key, AlternateLayout())) {
        delete pShader;
        return nullptr;
    }
    return pShader;
}

}  // namespace

// Type 4 with only flags 0 and 8 set gets 0, 3, 7, 10, 1 and then 4, 5, 9; in the alternate layout
// the list ends at 1.
bool AppendVertexConstants(CShader* a_pShader, const CShaderKey& a_Key, bool a_bAlternate) {
    SlotList slots(a_pShader);
    const int32_t i32Type = a_Key.m_i32Type;
    if (a_Key.Flag(8)) slots.Add({0});
    if (a_Key.Flag(6)) slots.Add({2});
    slots.Add({3});
    if (a_Key.Flag(3)) slots.Add({11});
    if (a_Key.Flag(10)) slots.Add({8});
    if (i32Type == 2) slots.Add({6});
    if (i32Type == 4 || i32Type == 6) slots.Add({7, 10});
    if (i32Type == 5) slots.Add({7});
    // Flag 10 has already added slot 8 above, so the test keeps type 10 from getting it twice.
    if (i32Type == 10 && !a_Key.Flag(10)) slots.Add({8});
    slots.Add({1});
    if (a_Key.Flag(0)) {
        if (i32Type == 10 || i32Type == 11)
            slots.Add({4});
        else if (!a_bAlternate)
            slots.Add({4, 5, 9});
    }
    return slots.Ok();
}

bool AppendPixelConstants(CShader* a_pShader, const CShaderKey& a_Key, bool a_bAlternate) {
    SlotList slots(a_pShader);
    const int32_t i32Type = a_Key.m_i32Type;
    if (a_Key.Flag(6)) slots.Add({12});
    slots.Add({19});
    if (a_Key.Flag(10)) slots.Add({18});
    slots.Add({15});
    if (a_Key.Flag(0)) {
        // Outside types 10 and 11 the layouts act the other way round from the vertex stage: here
        // the alternate one adds slots and the standard one adds none.
        if (i32Type == 10 || i32Type == 11)
            slots.Add({14, 18});
        else if (a_bAlternate)
            slots.Add({18, 13, 14});
    }
    if (i32Type == 2) slots.Add({20});
    if (i32Type == 10) slots.Add({16, 17});
    return slots.Ok();
}

CVertexShader* CreateVertexShader(const CShaderKey& a_Key, CKStream* a_pStream) {
    return Create<CVertexShader>(a_Key, a_pStream, &KitVertexShaderCreate, &AppendVertexConstants);
}

CPixelShader* CreatePixelShader(const CShaderKey& a_Key, CKStream* a_pStream) {
    return Create<CPixelShader>(a_Key, a_pStream, &KitPixelShaderCreate, &AppendPixelConstants);
}
