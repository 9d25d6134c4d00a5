// What the payloads hand the computer player while it simulates a shot:
// every drop (a gadget's or a chained one) goes to its own payload pools,
// and the payloads it must restore join its snapshot list. The computer
// player's payload manager installs them; the defaults refuse every drop
// and list nothing. Main thread only.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class TaskObject;
struct PayloadDrop;

class PayloadAiHooks
{
public:
    virtual ~PayloadAiHooks() = default;
    // The simulated drop; E_FAIL when refused.
    virtual HRESULT Drop(const PayloadDrop& rDrop) { return E_FAIL; }
    // An entity the simulation's snapshot must restore.
    virtual void AddEntity(TaskObject* pEntity) {}
};

// Null restores the defaults; the hooks are not owned. Returns the previous
// (null when they were the defaults).
PayloadAiHooks* SetPayloadAiHooks(PayloadAiHooks* pHooks);
PayloadAiHooks& GetPayloadAiHooks();
