// Option buttons of the front end: each click steps through the entries
// of a value map, shown as a text ("TextValue") or as a colour of the
// "BoxValue" mesh (an alliance's colour).
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/FeButtonItemImpl.h"

// What an option button needs of a value map: its entries' language keys
// and an optional format text key ("" for none). The match set-up's maps
// hand themselves over through it.
class FeValueMapView
{
public:
    virtual ~FeValueMapView() = default;
    virtual uint32_t GetNumEntries() const = 0;
    virtual const char* GetGuiText(uint32_t uEntry) const = 0;
    virtual const char* GetFormatText() const { return ""; }
};

// An alliance's colour bytes (alpha, red, green, blue); the match's by
// default (black until the match parameters exist). Tests install fakes.
typedef Gui::Colour (*FeAllianceColourSource)(uint32_t uAlliance);
void FeSetAllianceColourSource(FeAllianceColourSource pfnSource);

// A translated format with one string: its first "%s" takes the argument
// and "%%" is a percent sign; any other conversion stays as written, so a
// language file cannot make the formatting read arguments that are not
// there.
std::string FeFormatOneString(const char* pszFormat, const char* pszArgument);

// In the high byte: the colour still has to reach the "BoxValue" mesh.
inline constexpr uint32_t kButtonFlag_RecolourPending = 1u << 28;

class FeMultiStateButton : public FeButtonItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeMultiStateButton");

    explicit FeMultiStateButton(Gui::Data& reader) : FeButtonItemImpl(reader) {}
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || FeButtonItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void OnClick(uint32_t uUser) override;

    void SetValueMap(const FeValueMapView* pMap, uint32_t uEntry);
    void SetEntry(uint32_t uEntry);
    void ShowEntry();
    uint32_t GetEntry() const { return m_Entry; }
    const float* GetColour() const { return m_Colour; }

    static bool Register();

private:
    uint32_t m_Entry = 0;
    const FeValueMapView* m_pMap = nullptr; // not owned
    float m_Colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
