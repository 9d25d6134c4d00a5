// The watcher of one firing: the interface through which the payloads a
// gadget put into play tell it of their activation and removal, and ask how
// many the firing will put into play and how many have been activated so
// far. Each gadget owns one (BaseGadget::Watcher).
//
// The watcher cache gives each watcher a small number, so that a payload's
// saved state names its watcher and finds it again after a load. Numbers
// count up from 1 in the order of registration and are not reused within a
// round; 0 stands for no watcher. Both directions are ordered maps; the
// cache does not own the watchers. Main thread only.
#pragma once

#include <cstdint>

class PayloadWatcher
{
public:
    virtual ~PayloadWatcher() = default;
    // How many payloads the firing puts into play, and how many of them
    // have been activated so far.
    virtual uint32_t GetExpectedPayloadCount() const = 0;
    virtual uint32_t GetDeployedPayloadCount() const = 0;
    // A payload of the firing was activated, or left play (its handle).
    virtual void OnPayloadDeployed(int32_t Handle) = 0;
    virtual void OnPayloadFinished(int32_t Handle) = 0;
};

namespace PayloadWatcherCache
{
// Enters the watcher under the next number and answers that number.
uint32_t Register(PayloadWatcher* pWatcher);
// Removes the watcher and its number: 0 on success, 2 when the watcher is
// not registered or the maps do not exist.
int32_t Unregister(PayloadWatcher* pWatcher);
// The registered watcher; null, after a report, for a number not
// registered (0 is registered as null after a reset).
PayloadWatcher* GetWatcher(uint32_t nHandle);
// The watcher's number; 0, after a report, for a watcher not registered.
uint32_t GetHandle(PayloadWatcher* pWatcher);
// Counter to 0; both maps hold only the pair 0 and null.
void Reset();
// Drops both maps: every lookup fails until the next reset.
void Release();
} // namespace PayloadWatcherCache
