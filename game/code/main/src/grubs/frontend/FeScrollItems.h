// The cells of the scrolling grid. FeScrollChildImpl knows its cell, its
// distance from the visible window and the scale with which a cell partly
// scrolled out of the window is shrunk. FeScrollUniformItem shows one
// choice of a team's look or a landscape setting as a mesh or an icon,
// loading its file only while the cell is near the window and at most one
// new file every second pump, nearest first; FeScrollSpeechbankItem shows
// a speech bank's description; FeMenuUniformItem is a plain mesh cell that
// loads at once.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "xbase/XString.h"

class FeScrollChildImpl : public Gui::GridItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeScrollChildImpl");

    FeScrollChildImpl() = default;
    explicit FeScrollChildImpl(Gui::Data& reader) : Gui::GridItemImpl(reader) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || Gui::GridItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override;

    virtual int32_t LayoutOverlays(int32_t nDrawOrder, const Gui::Transform& world);
    virtual void SetViewDistance(uint32_t uDistance) { m_uViewDistance = uDistance; }
    virtual bool IsNearView() const { return m_uViewDistance < 3; }
    virtual void SetMarked(bool bMarked) { m_bMarked = bMarked; }
    virtual void OnPump() {}
    virtual void OnScaleChanged(float fOldX, float fOldY);
    virtual void OnGridPositionChanged(uint32_t uOldX, uint32_t uOldY) {}
    // Scales the item's size, its children's offsets and sizes (text by
    // its font) by new / old.
    virtual void ApplyScale(Gui::BaseItemImpl* pItem, float fOldX, float fOldY, float fNewX, float fNewY);

    void SetGridPosition(uint32_t x, uint32_t y);
    // A zero scale is refused: a cell out of sight is hidden, not squashed.
    void SetScale(float x, float y);
    uint32_t GetGridX() const { return m_uGridX; }
    uint32_t GetGridY() const { return m_uGridY; }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }
    uint32_t GetViewDistance() const { return m_uViewDistance; }
    bool IsMarked() const { return m_bMarked; }
    uint32_t GetParameter() const { return m_uParameter; }
    void SetParameter(uint32_t uParameter) { m_uParameter = uParameter; }

protected:
    uint32_t m_uGridX = ~0u, m_uGridY = ~0u;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    uint32_t m_uViewDistance = 100;
    bool m_bMarked = false;
    uint32_t m_uParameter = 0;
};

// What a uniform cell shows: resolved from the resource groups by its
// control type, and its file loaded and released through the resource
// manager. The engine's by default; tests install fakes.
struct FeCellContents
{
    XString resource;
    XString folder;
    XString caption;
    float afOffset[2] = {};
    float fDepth = 0.0f;
    float afRotation[3] = {};
    float fScale = 1.0f;
};
struct FeCellLinks
{
    // False when the dictionary id names no entry of the control type.
    bool (*pfnResolve)(uint32_t uControlType, int32_t nContents, uint32_t uParameter, FeCellContents* pOut) = nullptr;
    bool (*pfnIsLoaded)(const char* pszFolder, const char* pszName) = nullptr;
    // False when the file cannot be loaded (nothing to release then).
    bool (*pfnLoad)(const char* pszFolder, const char* pszName) = nullptr;
    void (*pfnRelease)(const char* pszName) = nullptr;
};
// Null entries go back to the engine's.
void FeSetCellLinks(const FeCellLinks& links);

class FeScrollUniformItem : public FeScrollChildImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeScrollUniformItem");
    static constexpr uint32_t kControlType_Num = 9;

    explicit FeScrollUniformItem(Gui::Data& reader);
    ~FeScrollUniformItem() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeScrollChildImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void SetViewDistance(uint32_t uDistance) override;
    void SetMarked(bool bMarked) override;
    void OnPump() override;
    void OnScaleChanged(float fOldX, float fOldY) override;

    void SetControlType(uint32_t uType);
    void SetContents(int32_t nContents);
    void SetLocked();
    bool IsLoaded() const { return m_bLoaded; }
    uint32_t GetLoadState() const { return m_uLoadState; }
    int32_t GetContents() const { return m_nContents; }
    const Gui::BaseItem& GetViewer() const { return m_Viewer; }

    static bool Register();
    // The slot shared by all uniform cells (for tests): whether a cell holds
    // it, and a cell made to forget it.
    static bool IsSlotHeld();
    static void ResetSlot();

private:
    void Prepare();
    bool TryTakeSlot();
    void LoadNow();
    void ShowContents();
    void Unload();
    void PlaceContents();

    int32_t m_nContents = -1;
    bool m_bLoaded = false;
    uint32_t m_uControlType = kControlType_Num;
    uint32_t m_uLoadState = 0;
    FeCellContents m_Entry;
    const char* m_pszViewer = "Button.ContentsMesh";
    float m_afApplied[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // offset x, y; scale x, y
    Gui::BaseItem m_Viewer;
    bool m_bActive = false;
    Gui::BaseItem m_Lock;
    bool m_bLocked = false;
    // The file this cell loaded, to release exactly it.
    XString m_LoadedName;
};

class FeScrollSpeechbankItem : public FeScrollChildImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeScrollSpeechbankItem");

    explicit FeScrollSpeechbankItem(Gui::Data& reader) : FeScrollChildImpl(reader) {}
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeScrollChildImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void SetViewDistance(uint32_t uDistance) override;
    void SetMarked(bool bMarked) override;

    void SetSpeechbank(int32_t nBank);
    void RefreshText();
    void SetText(const char* pszKey);
    void SetTextLocked(bool bLocked) { m_bTextLocked = bLocked; }
    int32_t GetSpeechbank() const { return m_nBank; }
    uint32_t GetPlayFlag() const { return m_uPlay; }
    // A listening entry plays a sample of its bank instead of choosing it.
    void SetPlayFlag(uint32_t uPlay) { m_uPlay = uPlay; }

    static bool Register();

private:
    int32_t m_nBank = -1;
    bool m_bTextLocked = false;
    uint32_t m_uPlay = 100;
};

class FeMenuUniformItem : public FeScrollChildImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeMenuUniformItem");

    explicit FeMenuUniformItem(Gui::Data& reader);
    ~FeMenuUniformItem() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeScrollChildImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    void SetViewDistance(uint32_t uDistance) override;

    void SetControlType(uint32_t uType) { m_uControlType = uType; }
    void SetContents(int32_t nContents);
    void SetText(const char* pszKey);
    void SetButtonTextId(const char* pszKey);
    bool IsLoaded() const { return m_bLoaded; }

    static bool Register();

private:
    void Apply();
    void Unload();

    int32_t m_nContents = -1;
    uint32_t m_uControlType = 0;
    bool m_bLoaded = false;
    FeCellContents m_Entry;
};
