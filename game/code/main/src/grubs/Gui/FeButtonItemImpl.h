// The ordinary button of the front-end menus: a body mesh "BoxButton", an
// optional arrow mesh "BoxArrow", a caption "TextDescriptive" and the pad
// glyphs "BoxPadA", "BoxPadB", "BoxPadX", any of which the layout may
// leave out. It has three looks (disabled, normal, highlighted) taken from
// a table keyed by the body mesh, a glow mesh shown while highlighted, the
// highlighted content drawn in its own layer above the body, the front
// end's sounds, and on a click goes to its target screen, goes back, or
// leaves the activation to the screen. A chat topic lets a screen hide,
// show, enable or disable a group of buttons at once.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/GuiScreenImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

namespace Gui
{
class MeshItemImpl;
class TextItemImpl;
class RecordWriter;
} // namespace Gui

// Events of the front end's buttons: going back, the chat a click sends,
// and the four a menu button obeys, sent to it or carried as the data word
// of a broadcast on its chat topic.
inline constexpr int32_t kFeEvent_Back = 30;
inline constexpr int32_t kFeEvent_ButtonChat = 48;
inline constexpr int32_t kFeEvent_Hide = 52;
inline constexpr int32_t kFeEvent_Show = 53;
inline constexpr int32_t kFeEvent_EnableLook = 54;
inline constexpr int32_t kFeEvent_DisableLook = 55;

// In the high byte of the item flags: none invalidates the layout itself.
inline constexpr uint32_t kButtonFlag_ReturnToNormal = 1u << 25;
inline constexpr uint32_t kButtonFlag_Settling = 1u << 26;
inline constexpr uint32_t kButtonFlag_ReleasePending = 1u << 27;

// The bounding box of a mesh resource (min x, y, z, max x, y, z): false
// when the mesh is unknown. The resource manager's meshes by default.
typedef bool (*FeMeshBoxSource)(const char* pszMesh, float afBox[6]);
// Null: the resource manager's.
void FeSetMeshBoxSource(FeMeshBoxSource pfnSource);

// The fields a menu button's record adds after its list part.
struct FeButtonItemRecord
{
    uint32_t uTargetScreen = 0; // hash; "BACK" goes back
    uint8_t uNoNavigation = 0;
    uint32_t uChatTopic = 0;
    uint8_t uSilent = 0;

    template <class V>
    void Fields(V&& v)
    {
        v("target", Gui::AsName(uTargetScreen));
        v("noNavigation", uNoNavigation);
        v("chatTopic", Gui::AsName(uChatTopic));
        v("silent", uSilent);
    }
    void Read(Gui::Data& reader);
    void Write(Gui::RecordWriter& writer) const;
};

// A row of the look table: the bodies of the three looks, the glow ("" for
// none) and the highlighted text's back colour.
struct FeButtonLookRow
{
    const char* pszNormal;
    const char* pszDisabled;
    const char* pszHighlighted;
    const char* pszGlow;
    Gui::Colour back;
};
// The row whose normal body is that name, or null.
const FeButtonLookRow* FeFindButtonLook(const char* pszNormal);

class FeButtonItemImpl : public FeBaseButtonImpl
{
public:
    static constexpr uint32_t g_TypeId = Gui::Hash::Of("FeButtonItemImpl");
    static constexpr uint32_t kBackScreen = Gui::Hash::Of("BACK");
    enum Look : int32_t
    {
        kLook_Disabled = 0,
        kLook_Normal = 1,
        kLook_Highlighted = 2,
    };

    explicit FeButtonItemImpl(Gui::Data& reader);
    ~FeButtonItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || FeBaseButtonImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    bool HandleEvent(Gui::BaseEventImpl* pEvent) override;
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Gui::Transform& world) override;
    void FreeResources() override;
    void Kill() override;
    void ApplyLooks() override;
    void UpdateHighlight() override;
    void OnClick(uint32_t uUser) override;
    void OnPump() override;
    void OnFocusEnter(uint32_t uUser) override;
    void OnFocusLeave(uint32_t uUser) override;

    // The glow, and in the highlighted look the content lifted by the
    // body's depth into the overlay layer: the screen's second pass. A
    // button whose parent never runs that pass (a plain grid's, as the
    // replay's pop-up is) draws it in its own pass instead, so that its
    // highlighted caption is not lost.
    virtual int32_t LayoutOverlay(int32_t nDrawOrder, const Gui::Transform& world);
    bool IsOverlaidByParent() const { return m_bOverlaidByParent; }
    // Every child but the body.
    virtual int32_t LayoutContent(int32_t nDrawOrder, const Gui::Transform& world);
    virtual void SetShown(bool bShown);
    // Off: the normal look shows the disabled body and arrow.
    virtual void SetLookEnabled(bool bEnabled);

    void SetVisualState(int32_t nState);
    int32_t GetVisualState() const { return m_VisualState; }
    // Looks 0 and 1 take the colour; look 2 too when bIncludeHighlighted,
    // else the table row's.
    void SetBackColours(const Gui::Colour& colour, bool bIncludeHighlighted);
    // Kept for the look's next showing; a look outside 0..2 is ignored.
    void SetLookTextColour(int32_t nLook, const Gui::Colour& colour);
    void ResetHighlightTextColour();
    void SetTextSize(uint8_t uSize);
    // Stops the body's clip and plays the named one (none for "").
    void PlayBodyAnimation(const char* pszName, float fSpeed);

    struct LookRecord
    {
        float fInvWidth = 1.0f, fInvHeight = 1.0f;
        Gui::Text body;
        Gui::Text arrow;
        float fDepth = 0.0f;
        Gui::Colour text;
        Gui::Colour back;
    };
    const LookRecord& GetLook(int32_t nLook) const { return m_Looks[nLook]; }
    Gui::MeshItemImpl* GetGlow() const { return m_Glow; }
    const FeButtonLookRow* GetLookRow() const { return m_LookRecord; }
    Gui::Hash GetTargetScreen() const { return Gui::Hash(m_TargetScreen); }
    // "BACK" makes activating the button go back.
    void SetTargetScreen(Gui::Hash target) { m_TargetScreen = target; }
    Gui::Hash GetChatTopic() const { return Gui::Hash(m_ChatTopic); }
    bool IsSilent() const { return m_Silent; }
    bool HasArrowSound() const { return m_ArrowSound; }
    bool IsLookEnabled() const { return m_LookEnabled; }
    float GetDepth() const { return m_Depth; }
    int32_t GetFocusUser() const { return m_FocusUser; }

private:
    Gui::MeshItemImpl* FindMesh(const char* pszName) const;
    Gui::TextItemImpl* FindTextChild() const;
    void ShowChild(Gui::BaseItemImpl* pItem, bool bShow);
    bool IsShownWithAncestors() const;
    int32_t DrawOverlay(int32_t nDrawOrder, const Gui::Transform& world);

    uint32_t m_TargetScreen = 0;
    uint32_t m_ChatTopic = 0;
    LookRecord m_Looks[3];
    float m_Depth = 0.0f;
    int32_t m_VisualState = kLook_Normal;
    bool m_Silent = false;
    bool m_ArrowSound = false;
    Gui::ScreenMode m_OverlayMode;
    Gui::MeshItemImpl* m_Glow = nullptr; // one reference
    bool m_LookEnabled = true;
    Gui::Colour m_TextColour;
    Gui::Colour m_TextBackColour;
    const FeButtonLookRow* m_LookRecord = nullptr;
    int32_t m_FocusUser = -1;
    // A parent has run the second pass over this button.
    bool m_bOverlaidByParent = false;
};

// The item as a menu button: null for null or an item of another kind, so a
// widget may drive the looks of whichever of its buttons are menu buttons.
FeButtonItemImpl* FeAsMenuButton(Gui::BaseItemImpl* pItem);

// A look's inverse sizes and depth from its body mesh's box (1, 1 and 0
// without one); the box through the current source.
void FeMeasureLook(FeButtonItemImpl::LookRecord& look);
bool FeMeshBox(const char* pszMesh, float afBox[6]);

// The front end's kinds by name (the GUI tags): the menu button.
void FeRegisterButtonKinds();
void FeUnregisterButtonKinds();
