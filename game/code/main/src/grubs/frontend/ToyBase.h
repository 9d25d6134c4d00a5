// The root of the front end's scene objects, the toys: grubs that pose and
// chatter, meshes, particle effects, locators, the cursor and the camera.
// Each is a task object under the toy manager (ToyMan.h), created hidden
// (suspended) and shown by layer or by toy ID.
//
// Every toy text (its identifier, layer, tag, type name) is held as a game
// dictionary id, so a toy's state stays plain bytes for snapshots. A toy ID
// names toys by identifier (GID), by tag or by type name, so one ID can
// name one toy, a set of toys or a whole class.
#pragma once

#include <cstdint>
#include <cstring>

#include "grubs/framework/BaseEntity.h"
#include "xbase/XString.h"

struct ToyBaseData;

// The type bits: each class ORs its own into its base's mask, so a toy
// answers to every class on its path. Meshes and lights share a bit.
enum ToyTypeBits : uint32_t
{
    kToyType_Base = 1,
    kToyType_Positioned = 2,
    kToyType_Locator = 4,
    kToyType_Cursor = 8,
    kToyType_Grub = 16,
    kToyType_Moody = 32,
    kToyType_Mesh = 64,
    kToyType_Light = 64,
    kToyType_Camera = 128,
    kToyType_Particle = 256,
    kFeToyType_Max = 512,
};

// Snapshot blocks are written field by field (no struct fill bytes reach a
// snapshot) through these two cursors.
class ToySnapWriter
{
public:
    explicit ToySnapWriter(uint8_t* pDest) : m_p(pDest) {}
    template <class T>
    void operator()(const T& value)
    {
        std::memcpy(m_p + m_uSize, &value, sizeof(T));
        m_uSize += static_cast<uint32_t>(sizeof(T));
    }
    void Bytes(const void* pData, uint32_t uCount)
    {
        std::memcpy(m_p + m_uSize, pData, uCount);
        m_uSize += uCount;
    }
    uint32_t Size() const { return m_uSize; }
    uint8_t* Next() const { return m_p + m_uSize; }

private:
    uint8_t* m_p;
    uint32_t m_uSize = 0;
};

class ToySnapReader
{
public:
    explicit ToySnapReader(const uint8_t* pSource) : m_p(pSource) {}
    template <class T>
    void operator()(T& value)
    {
        std::memcpy(&value, m_p + m_uSize, sizeof(T));
        m_uSize += static_cast<uint32_t>(sizeof(T));
    }
    void Bytes(void* pData, uint32_t uCount)
    {
        std::memcpy(pData, m_p + m_uSize, uCount);
        m_uSize += uCount;
    }
    uint32_t Size() const { return m_uSize; }
    const uint8_t* Next() const { return m_p + m_uSize; }

private:
    const uint8_t* m_p;
    uint32_t m_uSize = 0;
};

class ToyBase : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(ToyBase, XEntityClass)

public:
    // The own block: active flag, GID, layer, all-layers flag, first-show
    // flag, tag, type name, table index, progress requirement.
    static constexpr uint32_t kBlockSize = 1 + 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4;

    ToyBase() = default;

    // A toy starts hidden.
    void Initialise() override { Suspend(); }
    int32_t LogicalUpdate(uint32_t) override { return 33; }
    int32_t GraphicalUpdate(uint32_t) override { return 0; }
    void Shutdown() override {}
    uint32_t GetDataSize() override { return kBlockSize + TaskObject::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // Resumes and activates the toy (restart: moody toys restart their
    // default mood); the first show of an all-layers toy is recorded.
    virtual void Show(bool bRestart);
    // Suspends and deactivates the toy (release: sounds and effects go).
    virtual void Hide(bool bRelease);

    // True when the text is the toy's GID, tag or type name (exact). An
    // empty or missing text is reported and matches nothing.
    bool MatchesId(const char* pszId) const;
    // No progress requirement, or the requirement unlocked for the front
    // end's current local player.
    bool IsAvailable() const;
    void ReadBaseData(const ToyBaseData& data);

    XString GetGid() const { return Text(m_Gid); }
    XString GetLayerName() const { return Text(m_Layer); }
    XString GetTag() const { return Text(m_Tag); }
    XString GetToyTypeName() const { return Text(m_TypeName); }
    uint32_t GetGidId() const { return m_Gid; }
    uint32_t GetLayerId() const { return m_Layer; }

    bool IsToyActive() const { return m_Active != 0; }
    bool IsAllLayers() const { return m_AllLayers != 0; }
    bool IsFirstShowPending() const { return m_FirstShow != 0; }
    uint32_t GetTypeMask() const { return m_TypeMask; }
    // True when the mask shares a bit with the toy's; a mask of 512 or more
    // is refused.
    bool IsType(uint32_t uMask) const;
    int32_t GetTableIndex() const { return m_TableIndex; }
    void SetTableIndex(int32_t nIndex) { m_TableIndex = nIndex; }

    // The text of a dictionary id ("" for none).
    static XString Text(uint32_t uId);
    // The id of a text (none for an empty or missing one).
    static uint32_t Id(const char* pszText);

protected:
    uint32_t m_TypeMask = kToyType_Base;
    uint8_t m_Active = 0;
    uint32_t m_Gid = ~0u;
    uint32_t m_Layer = ~0u;
    uint8_t m_AllLayers = 0;
    uint8_t m_FirstShow = 1;
    uint32_t m_Tag = ~0u;
    uint32_t m_TypeName = ~0u;
    int32_t m_TableIndex = -1;
    uint32_t m_Progress = ~0u;
};

// The front end's current local player (UserMan's peep index): whose
// progress decides toy availability.
void ToySetCurrentPeep(uint32_t uPeep);
uint32_t ToyGetCurrentPeep();
