// A per-owner filter over the 61 equipment items: for each item whether it
// may be chosen (0 allowed, 1 not allowed, 2 no opinion: the filter below
// decides, 3 allowed and routed to the owner), a pending selection that a
// routed choice leaves for the owner, an equipment list the weapon panel
// shows in place of the team's stock, and whether the panel may be closed.
// The change count goes up once for every state that changes value (and when
// the list is set), so the panel knows when to redraw.
//
// The weapon panel consults a stack of filters (bottom first); the two
// stack walks are here so every user applies them alike.
#pragma once

#include <cstdint>

#include "grubs/framework/EquipEnum.h"

struct EquipList;

class EquipFilter
{
public:
    enum eState : uint32_t
    {
        kState_Allowed = 0,
        kState_NotAllowed = 1,
        kState_NoOpinion = 2,
        kState_Routed = 3,
    };

    // Every item without an opinion, nothing changed yet.
    EquipFilter();

    // Change count, pending selection and list cleared, closable set, then
    // every state to "no opinion", counting those that were not.
    void Reset();
    // Both report "(0 <= EquipID) && (EquipID < kEquip_Max)" for a value
    // outside the table (the read answers "no opinion", the write does
    // nothing).
    uint32_t GetState(int32_t EquipID) const;
    void SetState(int32_t EquipID, uint32_t State);
    void SetAll(uint32_t State);
    // For every item: 0 when the boolean key of the item's "Gadget" tweak
    // block is true, 1 when it is false or cannot be read (reported).
    void SetFromDatumFlag(const char* pszKey);

    void SetSelection(int32_t EquipID);
    // The pending selection, once: true and the item, then false.
    bool TakeSelection(int32_t* pEquipID);

    void SetList(const EquipList* pList);
    const EquipList* GetList() const { return m_pList; }
    uint32_t GetChangeCount() const { return m_ChangeCount; }
    void SetClosable(bool bClosable) { m_bClosable = bClosable; }
    bool IsClosable() const { return m_bClosable; }

    // Whether the item can be chosen under the stack (ppStack[0] the bottom):
    // from the top down, the first filter with an opinion decides; an empty
    // stack or one with no opinion allows it.
    static bool IsAllowedByStack(const EquipFilter* const* ppStack, uint32_t Count, int32_t EquipID);
    // Leaves the choice as the pending selection of the lowest filter that
    // routes the item to itself, else of the top filter; the filter that took
    // it, null for an empty stack.
    static EquipFilter* RouteSelection(EquipFilter* const* ppStack, uint32_t Count, int32_t EquipID);

private:
    uint32_t m_ChangeCount = 0;
    uint32_t m_States[kEquip_Max] = {};
    bool m_bPending = false;
    int32_t m_PendingEquip = kEquip_Max;
    const EquipList* m_pList = nullptr;
    bool m_bClosable = true;
};
