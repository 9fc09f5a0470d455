#pragma once
// The network service: there is no network play on this platform, so the service only
// takes its place in the service list and the directory of managers and answers every
// call with a fixed value. Its two lists stay empty.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKService.h"

class CKSrvNetwork : public CKService {
    K_DECLARE_CLASS(CKSrvNetwork, CKService)
public:
    static constexpr int32_t kOrder = 50;
    static constexpr uint8_t kNoError = 255;

    using List = CKArray<void*, 1>;

    CKSrvNetwork();
    ~CKSrvNetwork() override;

    int Init() override { return 1; }
    int Shutdown() override { return 1; }

    // The network operations, all inert.
    virtual int StartSession(uint32_t) { return 1; }
    virtual int IsAvailable() { return 1; }
    virtual void SetPlayerInfo(uint32_t, uint32_t) {}
    virtual int JoinSession(uint32_t) { return 1; }
    virtual void LeaveSession() {}
    virtual void EndSession() {}
    virtual int GetPlayerCount() { return 0; }
    virtual void Poll() {}
    virtual int GetSessionCount() { return 0; }
    virtual bool IsConnected() { return false; }
    virtual List* GetPlayers() { return &m_Players; }
    virtual List* GetSessions() { return &m_Sessions; }
    virtual void PostPacket(uint32_t, uint32_t) {}
    virtual bool IsHost() { return false; }
    virtual bool IsSessionFull() { return false; }
    virtual int GetProtocolVersion() { return 1; }
    virtual void ResetStatistics() {}
    virtual uint8_t GetErrorCode() { return kNoError; }
    virtual void ClearError() {}
    virtual bool HasPendingInvite() { return false; }
    virtual bool IsLinkLost() { return false; }
    virtual void SetTimeout(uint32_t) {}

    List m_Sessions;
    List m_Players;
};
