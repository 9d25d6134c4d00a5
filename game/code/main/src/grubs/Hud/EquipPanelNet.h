// How the weapon panel's picks and purchases reach every peer of an online
// match: the pick ("Select", 61 for a close) and the purchase ("Purchase")
// sent, and those the peers sent taken back in a logical step, so every
// machine applies them at the same step. Offline nothing travels: a pick is
// applied at the panel's next logical update and a purchase at once. The
// online match installs its own; tests install fakes. Main thread only.
#pragma once

#include <cstdint>

class EquipPanelNet
{
public:
    virtual ~EquipPanelNet() = default;

    virtual void SendSelect(int32_t EquipID) {}
    // A pick a peer sent, once: true and the item.
    virtual bool ReceiveSelect(int32_t* pEquipID) { return false; }
    virtual void SendPurchase(int32_t EquipID) {}
    virtual bool ReceivePurchase(int32_t* pEquipID) { return false; }

    // Null restores the default; not owned. Returns the previous (null for
    // the default).
    static EquipPanelNet* Set(EquipPanelNet* pNet);
    static EquipPanelNet& Get();
};
