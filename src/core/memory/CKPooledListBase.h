#pragma once
// Singly linked lists whose nodes come from the block pool of their size: a list is one
// head pointer, a node a value followed by a next pointer. Pushed and popped at the head;
// only removing a value walks.
//
// A list gives its nodes back only when its owner clears it: the pools are freed at
// shut-down before static owners are destroyed, so there is no destructor that could
// write into a freed chunk.
#include <cstdint>
#include <type_traits>

#include "core/memory/CBlockPool.h"

template <class TValue, uint32_t NominalNodeSize>
class CKPooledListBase {
public:
    struct Node {
        TValue m_Value;
        Node* m_pNext;
    };
    // {previous node, current node}: previous is null at the head, current at the end.
    struct Iterator {
        Node* m_pPrevious;
        Node* m_pCurrent;
        void Advance() {
            m_pPrevious = m_pCurrent;
            m_pCurrent = m_pCurrent->m_pNext;
        }
    };

    static_assert(std::is_trivially_copyable_v<TValue>, "pooled nodes are never constructed or destroyed");
    static_assert(sizeof(Node) <= 2 * NominalNodeSize && alignof(Node) <= alignof(void*),
                  "a node must fit the items of its pool");

    CKPooledListBase() = default;
    CKPooledListBase(const CKPooledListBase&) = delete;
    CKPooledListBase& operator=(const CKPooledListBase&) = delete;
    CKPooledListBase(CKPooledListBase&& a_Other) noexcept : m_pHead(a_Other.m_pHead) { a_Other.m_pHead = nullptr; }

    static CBlockPool& Pool() { return g_aBlockPools[BlockPoolIndex(NominalNodeSize)]; }

    Node* GetHead() const { return m_pHead; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    Iterator Begin() const { return {nullptr, m_pHead}; }

    // The new node is the head. When no node can be had the list is unchanged and the
    // iterator is {null, null}.
    Iterator PushFront(const TValue& a_Value) {
        Node* pNode = static_cast<Node*>(Pool().Take());
        if (!pNode) return {nullptr, nullptr};
        pNode->m_Value = a_Value;
        pNode->m_pNext = m_pHead;
        m_pHead = pNode;
        return {nullptr, pNode};
    }

    // Gives the head back to its pool; answers {null, new head}.
    Iterator PopFront() {
        Node* pNode = m_pHead;
        if (pNode) {
            m_pHead = pNode->m_pNext;
            Pool().Free(pNode);
        }
        return {nullptr, m_pHead};
    }

    // Erases the iterator's current node; the iterator moves on to the following node.
    void EraseAt(Iterator& a_It) {
        Node* pNode = a_It.m_pCurrent;
        if (!pNode) return;
        if (!a_It.m_pPrevious) {
            a_It = PopFront();
            return;
        }
        a_It.m_pPrevious->m_pNext = pNode->m_pNext;
        a_It.m_pCurrent = pNode->m_pNext;
        Pool().Free(pNode);
    }

    // Erases the first node holding the value: 1 when one was erased, 0 otherwise.
    int RemoveValue(const TValue& a_Value) {
        for (Iterator it = Begin(); it.m_pCurrent; it.Advance()) {
            if (it.m_pCurrent->m_Value == a_Value) {
                EraseAt(it);
                return 1;
            }
        }
        return 0;
    }

    // Every node back to the pool, head first: the last node ends up as the pool's free head.
    void Clear() {
        CBlockPool& pool = Pool();
        Node* pNode = m_pHead;
        while (pNode) {
            Node* pNext = pNode->m_pNext;
            pool.Free(pNode);
            pNode = pNext;
        }
        m_pHead = nullptr;
    }

    uint32_t Count() const {
        uint32_t ui32Count = 0;
        for (Node* p = m_pHead; p; p = p->m_pNext) ++ui32Count;
        return ui32Count;
    }

protected:
    Node* m_pHead = nullptr;
};

// The list operations as the engine's free functions.
template <class TList>
typename TList::Iterator ListBegin(const TList& a_List) {
    return a_List.Begin();
}
template <class TList, class TValue>
typename TList::Iterator ListPushFront(TList& a_List, const TValue& a_Value) {
    return a_List.PushFront(a_Value);
}
template <class TList>
typename TList::Iterator ListPopFront(TList& a_List) {
    return a_List.PopFront();
}
template <class TList>
void ListEraseAt(TList& a_List, typename TList::Iterator& a_It) {
    a_List.EraseAt(a_It);
}
template <class TList, class TValue>
int ListRemoveValue(TList& a_List, const TValue& a_Value) {
    return a_List.RemoveValue(a_Value);
}
// Fills a fresh node with {value, null}; a null node passes through.
template <class TNode, class TValue>
TNode* ListNodeInit(TNode* a_pNode, const TValue* a_pValue) {
    if (a_pNode) {
        a_pNode->m_Value = *a_pValue;
        a_pNode->m_pNext = nullptr;
    }
    return a_pNode;
}
