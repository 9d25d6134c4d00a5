// What the four shared input helpers have in common: a block of tracked
// data saved whole into snapshots (after zeroing its padding) and
// registered whole for the computer player's simulation, and a named
// logical GUI input link on the helper's channel that feeds the block's
// input record.
#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskObject.h"

class HelperLink
{
public:
    HelperLink(const char* pszName, uint32_t Channel) : m_pszName(pszName), m_Channel(Channel) {}
    void Define(uint32_t LinkId, LogicalGuiInput::LinkCallback pfnCallback, void* pUserData)
    {
        m_LinkId = LinkId;
        m_bDefined = LogicalGuiInput::DefineLink(m_pszName, LinkId, pfnCallback, pUserData);
    }
    // Detached and forgotten, as the helper goes.
    void Undefine()
    {
        if (!m_bDefined)
            return;
        Detach();
        LogicalGuiInput::UndefineLink(m_pszName, m_LinkId);
        m_bDefined = false;
    }
    void Attach()
    {
        if (m_bDefined)
            LogicalGuiInput::AttachLink(m_pszName, m_Channel, m_LinkId);
    }
    void Detach()
    {
        if (m_bDefined)
            LogicalGuiInput::DetachLink(m_pszName, m_Channel, m_LinkId);
    }
    // Detached and attached again: the helper's link becomes the channel's
    // last, asked first.
    void Reattach()
    {
        Detach();
        Attach();
    }

private:
    const char* m_pszName;
    uint32_t m_Channel;
    uint32_t m_LinkId = 0;
    bool m_bDefined = false;
};

// The block, then the task object's suspended flag.
template <class Data> uint32_t SaveHelperBlock(TaskObject& rObject, const Data& rBlock, uint8_t* pDest)
{
    std::memcpy(pDest, &rBlock, sizeof(Data));
    return sizeof(Data) + rObject.TaskObject::SaveData(pDest + sizeof(Data));
}

template <class Data> uint32_t LoadHelperBlock(TaskObject& rObject, Data& rBlock, const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&rBlock), pSource, sizeof(Data));
    return sizeof(Data) + rObject.TaskObject::LoadData(pSource + sizeof(Data));
}

template <class Data> void RegisterHelperBlock(const Data& rBlock) { Property::Register(&rBlock, &rBlock + 1); }

// The overrides every helper makes the same way over its block m_Ld and its
// link m_Link.
#define GADGET_HELPER_BLOCK_OPERATIONS()                                                                     \
    void Shutdown() override { m_Link.Undefine(); }                                                          \
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }                                           \
    uint32_t GetDataSize() override { return sizeof(Data) + TaskObject::GetDataSize(); }                     \
    uint32_t SaveData(uint8_t* pDest) override                                                              \
    {                                                                                                        \
        ZeroPadding();                                                                                       \
        return SaveHelperBlock(*this, m_Ld, pDest);                                                          \
    }                                                                                                        \
    uint32_t LoadData(const uint8_t* pSource) override                                                      \
    {                                                                                                        \
        const uint32_t n = LoadHelperBlock(*this, m_Ld, pSource);                                            \
        ZeroPadding();                                                                                       \
        return n;                                                                                            \
    }                                                                                                        \
    void RegisterProperties() override { RegisterHelperBlock(m_Ld); }
