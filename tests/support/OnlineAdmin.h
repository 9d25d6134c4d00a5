// A connection to a test's online service as its administrator, whom the
// service's access control lets read and write every key: for what a test
// reads, forges or cleans up there.
#pragma once

#include "platform/online/XServiceConnection.h"
#include "support/OnlineService.h"

inline bool ConnectAsAdmin(XServiceConnection& connection, const TestOnlineService& service,
                           uint32_t uWaitMs = XServiceConnection::kCallMs)
{
    if (!connection.SetAddress(service.Address()))
        return false;
    connection.SetUser("admin");
    connection.SetPassword(service.AdminKey());
    return connection.Connect(uWaitMs);
}
