/*
 * Builds a menu tree from dotted paths, moves through it on click events and draws it. An entry
 * that gets a navigation click hands it to its parent, which finds its neighbour by ordinal;
 * accept is handled by the clicked entry itself. SetExpanded sets the flags that GetSize and
 * Layout read: GetSize places the entries and advances the swing, Layout draws the background and
 * labels and asks for the next layout. Ordinals give the order in a menu, because child indices
 * change whenever a selected entry is moved to the back.
 */
#include "grubs/Gui/GuiTestItemImpl.h"

#include <cmath>
#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "xbase/XDebug.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextInstance.h"

namespace Gui
{
namespace
{
constexpr float kPhaseStep = 0.1745329350233078f; // about 10 degrees
constexpr float kSwingDecay = 0.975f;

float (*g_pfnMeasure)(const Text& text) = nullptr;

constexpr XColor4ub kFocusedLabel = {255, 255, 255, 255};
constexpr XColor4ub kLabel = {160, 160, 196, 255};

// The width is in font units, which GetSize multiplies by 15. Without an instance the installed
// function answers, and without that the label counts as 0 wide.
float Measure(XTextInstance* pInstance, const Text& text)
{
    if (pInstance)
        return pInstance->GetTextWidth();
    return g_pfnMeasure ? g_pfnMeasure(text) : 0.0f;
}

XTextInstance* CreateLabel(const Text& text, uint32_t uAlignment)
{
    XTextInstance* pLabel = CreateTextInstance("Font");
    if (!pLabel)
        return nullptr;
    pLabel->SetAlignment(uAlignment);
    pLabel->SetVisible(true);
    const float s = 15.0f * LayerUnitScale();
    pLabel->SetScale({s, s, 15.0f}, true);
    SetInstanceText(pLabel, text);
    return pLabel;
}

void SetLabelText(XTextInstance* pLabel, const Text& text)
{
    if (pLabel)
        SetInstanceText(pLabel, text);
}

void SetLabelColour(XTextInstance* pLabel, XColor4ub colour)
{
    if (pLabel)
        pLabel->SetColour(colour);
}

TestItemImpl* AsTest(BaseItemImpl* pItem)
{
    return Cast<TestItemImpl>(pItem);
}

// A leaf chosen: its callback with a handle on it.
bool TestHandler(BaseItemImpl* pItem, BaseEventImpl*)
{
    TestItemImpl* pTest = AsTest(pItem);
    if (pTest && pTest->m_Callback)
        pTest->m_Callback(TestItem(pTest));
    return true;
}

// The child of the menu named by the path component, or null.
TestItemImpl* FindEntry(TestItemImpl* pMenu, const char* p, uint32_t uLength)
{
    // The hash is taken over uLength characters, so a component in the middle of a path needs no
    // terminator.
    const Hash name(p, uLength);
    for (int32_t i = 0; i < pMenu->GetCount(); ++i)
        if (pMenu->GetChild(i)->GetName() == name)
            return AsTest(pMenu->GetChild(i));
    return nullptr;
}

// Walks the path's components; bCreate makes missing entries.
TestItemImpl* Walk(TestItemImpl* pMenu, const char* pszPath, bool bCreate)
{
    // For "A.B" the first round looks for "A" with length 1 and steps into it, the second looks
    // for "B", finds no further dot and returns that entry. A null path is walked as one component
    // of length 0.
    const char* p = pszPath ? pszPath : "";
    for (;;)
    {
        const char* pDot = std::strchr(p, '.');
        const uint32_t uLength = pDot ? static_cast<uint32_t>(pDot - p) : static_cast<uint32_t>(std::strlen(p));
        TestItemImpl* pEntry = FindEntry(pMenu, p, uLength);
        if (!pEntry)
        {
            if (!bCreate)
                return nullptr;
            pEntry = new TestItemImpl();
            pEntry->SetName(Hash(p, uLength));
            pMenu->AddChild(pEntry);
            // Read after the child was added, so the first entry gets 1. Stepping up from it asks
            // for ordinal 0, which no entry made here has, and the selection stays.
            pEntry->m_Ordinal = static_cast<uint32_t>(pMenu->GetCount());
        }
        if (!pDot)
            return pEntry;
        pMenu = pEntry;
        p = pDot + 1;
    }
}

uint32_t ChannelOf(BaseEventImpl* pEvent)
{
    // An event that is no input event gives UINT32_MAX, which cannot equal a configured channel,
    // as those are non-negative 32-bit integers.
    return pEvent->IsKindOf(InputEventImpl::g_TypeId)
               ? static_cast<uint32_t>(static_cast<InputEventImpl*>(pEvent)->GetChannel())
               : UINT32_MAX;
}

// Placing a child invalidates the layout: only a change does.
void Place(ListItemImpl* pList, int32_t nIndex, float x, float y)
{
    if (!(pList->GetChildPosition(nIndex) == Vector2{x, y}))
        pList->SetChildPosition(nIndex, x, y);
}

bool IsChannel(uint32_t uChannel, int32_t nConfigured)
{
    // A negative setting means no channel. Without the sign test, -1 would turn into UINT32_MAX
    // and match the value ChannelOf gives for other events.
    return nConfigured >= 0 && uChannel == static_cast<uint32_t>(nConfigured);
}
} // namespace

TestItemImpl::TestItemImpl()
{
    // The first mask of ModifyFlags is cleared and the second is set.
    ModifyFlags(0, kBaseFlag_Active | kBaseFlag_Focusable);
}

TestItemImpl::~TestItemImpl()
{
    ReleaseInstance(m_LeftInstance);
    ReleaseInstance(m_RightInstance);
    ReleaseInstance(m_Background);
}

void TestItemImpl::CreateResources()
{
    // Each instance is tested by itself, so one that could not be made is tried again at the next
    // call while the others are kept.
    if (!m_Background && (m_Background = CreateSpriteInstance("white")) != nullptr)
        SetupPlainSprite(m_Background, {64, 64, 96, 255});
    if (!m_LeftInstance)
        m_LeftInstance = CreateLabel(m_LeftText, kTextAlign_Left);
    if (!m_RightInstance)
        m_RightInstance = CreateLabel(m_RightText, kTextAlign_Right);
}

void TestItemImpl::FreeResources()
{
    ReleaseInstance(m_LeftInstance);
    ReleaseInstance(m_RightInstance);
    ReleaseInstance(m_Background);
    ListItemImpl::FreeResources();
}

void TestItemImpl::SelectEntry(uint32_t uOrdinal, uint32_t uUser)
{
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const TestItemImpl* pEntry = AsTest(GetChild(i));
        if (pEntry && pEntry->m_Ordinal == uOrdinal)
        {
            // The index i holds only until MoveToBack reorders the children, so the selection is
            // set first and the loop ends right after the move.
            SetSelectedIndex(uUser, i);
            MoveToBack(i);
            return;
        }
    }
}

void TestItemImpl::SetExpanded(uint32_t uUser, bool bExpand)
{
    if (bExpand)
    {
        // An entry that is already open is left alone, so a repeated call does not restart its
        // swing. A leaf has nothing to open.
        if (AreAnyFlags(kTestFlag_Expanded) || GetCount() == 0)
            return;
        ModifyFlags(0, kBaseFlag_Visible | kTestFlag_Expanded);
        for (int32_t i = 0; i < GetCount(); ++i)
        {
            // The entries appear closed, whatever state they were left in, so one level opens at a
            // time.
            GetChild(i)->ModifyFlags(0, kBaseFlag_Visible);
            GetChild(i)->ModifyFlags(kTestFlag_Expanded, 0);
        }
        SelectEntry(1, uUser);
        InvalidateLayout();
        m_Phase = 0.0f;
        // The swing starts at full strength and phase 0. GetSize lets it decay from here.
        m_Swing = 1.0f;
        return;
    }
    // Closing an entry that is already closed hides it, while an open one folds and stays visible
    // unless it is a top bar. The recursion below thereby hides a menu's closed entries.
    if (!AreAnyFlags(kTestFlag_Expanded))
    {
        ModifyFlags(kBaseFlag_Visible, 0);
        return;
    }
    ModifyFlags(kTestFlag_Expanded, 0);
    if (AreAnyFlags(kTestFlag_TopBar))
        ModifyFlags(kBaseFlag_Visible, 0);
    for (int32_t i = 0; i < GetCount(); ++i)
        if (TestItemImpl* pEntry = AsTest(GetChild(i)))
            pEntry->SetExpanded(uUser, false);
    InvalidateLayout();
}

bool TestItemImpl::HandleEvent(BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == kGuiEvent_KillQuery)
        return false;
    if (nType == kGuiEvent_FocusGained || nType == kGuiEvent_FocusLost)
    {
        // Focus events about another item are answered with true but leave this entry's state and
        // colours alone.
        if (pEvent->IsKindOf(ItemEventImpl::g_TypeId) && static_cast<ItemEventImpl*>(pEvent)->GetItem() == this)
        {
            m_Focused = nType == kGuiEvent_FocusGained ? 1 : 0;
            SetLabelColour(m_LeftInstance, m_Focused ? kFocusedLabel : kLabel);
            SetLabelColour(m_RightInstance, m_Focused ? kFocusedLabel : kLabel);
        }
        return true;
    }
    if (nType != kGuiEvent_InputClick || !pEvent->IsKindOf(InputEventImpl::g_TypeId))
        return true;
    auto* pInput = static_cast<InputEventImpl*>(pEvent);
    TestItemImpl* pFrom = AsTest(pInput->GetItem());
    const uint32_t uUser = pInput->GetUser();
    const uint32_t uChannel = ChannelOf(pEvent);
    const Config& config = GetConfig();
    // The same event goes up unchanged, so the parent still sees the clicked entry in pFrom and
    // now finds it to be its own child. At the top, without a parent, the answer is false.
    auto Parent = [&]() { return m_Parent ? m_Parent->HandleEvent(pEvent) : false; };
    if (IsChannel(uChannel, config.nAccept))
    {
        if (pFrom != this)
            return true;
        if (GetCount() > 0)
            SetExpanded(uUser, !AreAnyFlags(kTestFlag_Expanded));
        else if (m_pHandler && m_Callback)
        {
            // The handle holds this entry while the callback runs, because the loop below still
            // starts from it.
            BaseItem hold(this);
            m_pHandler(this, nullptr);
            // The menu folds up to the root.
            for (TestItemImpl* pEntry = this; pEntry; pEntry = AsTest(pEntry->GetParentImpl()))
            {
                // The order from the leaf upwards matters: each menu is folded first, so that its
                // parent then finds it closed and hides it. The walk ends at the last entry whose
                // parent is not a menu entry.
                pEntry->SetExpanded(uUser, false);
                if (!pEntry->GetParentImpl() || !pEntry->GetParentImpl()->IsKindOf(TestItemImpl::g_TypeId))
                    break;
            }
        }
        return true;
    }
    const bool bRow = AreAnyFlags(kTestFlag_Row);
    const bool bChild = pFrom && pFrom->GetParentImpl() == this;
    const uint32_t uOrdinal = pFrom ? pFrom->m_Ordinal : 0;
    if (IsChannel(uChannel, config.anNavigate[0]))
    {
        if (bRow)
            return true;
        if (!bChild)
            return Parent();
        SelectEntry(uOrdinal - 1, uUser);
        return true;
    }
    // A row and a column swap their axes. In a row, left and right move between entries and down
    // opens the clicked one; in a column, down moves on, right opens the clicked entry and left
    // closes this menu.
    for (int32_t nDirection = 1; nDirection < 4; ++nDirection)
    {
        if (!IsChannel(uChannel, config.anNavigate[nDirection]))
            continue;
        if (!bChild)
            return Parent();
        if (nDirection == 1) // down
        {
            if (bRow)
                pFrom->SetExpanded(uUser, true);
            else
                SelectEntry(uOrdinal + 1, uUser);
        }
        else if (nDirection == 2) // left
        {
            if (bRow)
                SelectEntry(uOrdinal - 1, uUser);
            else
                SetExpanded(uUser, false);
        }
        else if (bRow) // right
            SelectEntry(uOrdinal + 1, uUser);
        else
            pFrom->SetExpanded(uUser, true);
        return true;
    }
    return true;
}

Vector2 TestItemImpl::GetSize()
{
    // The labels must exist before they are measured. Widths of 4 and 2 font units give 6 * 15 +
    // 20 = 110 GUI units.
    CreateResources();
    Vector2 size = m_Size;
    if (AreAnyFlags(kTestFlag_TopBar) && m_Parent)
    {
        size.y = kEntryHeight;
        const int32_t nIndex = m_Parent->IndexOf(this);
        // The bar's centre goes half an entry height below the parent's top edge. With a parent
        // 480 high that is (480 - 19) / 2 = 230.5, so the bar covers 221 to 240.
        Place(m_Parent, nIndex, 0.0f, (m_Parent->GetStoredSize().y - kEntryHeight) / 2.0f);
    }
    else
        size = {(Measure(m_LeftInstance, m_LeftText) + Measure(m_RightInstance, m_RightText)) * 15.0f + 20.0f,
                kEntryHeight};
    SetSize(size);
    if (!AreAnyFlags(kTestFlag_Expanded))
        return m_Size;
    // The entries in ordinal order; a surplus entry or a second one of an
    // ordinal is reported and left out.
    TestItemImpl* apMenu[kMaxEntries] = {};
    // Maps an ordinal back to the child index, which the placing calls need.
    int32_t anIndex[kMaxEntries] = {};
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        TestItemImpl* pEntry = AsTest(GetChild(i));
        if (!pEntry)
            continue;
        // The range test has to come first, since the second test uses the ordinal as an index.
        if (!QOR_CHECK(pEntry->m_Ordinal < kMaxEntries, "Test->m_Ordinal < (sizeof(Menu) / sizeof(Menu[0]))") ||
            !QOR_CHECK(apMenu[pEntry->m_Ordinal] == nullptr, "Menu[Test->m_Ordinal] == 0"))
            continue;
        apMenu[pEntry->m_Ordinal] = pEntry;
        anIndex[pEntry->m_Ordinal] = i;
    }
    if (AreAnyFlags(kTestFlag_TopBar | kTestFlag_Row))
    {
        // Entries are placed by their centres from the left edge on. In a bar 200 wide, entries of
        // 60 and 40 get the centres -70 and -20.
        float x = -m_Size.x / 2.0f;
        for (uint32_t k = 0; k < kMaxEntries; ++k)
            if (TestItemImpl* pEntry = apMenu[k])
            {
                const float w = pEntry->GetSize().x;
                x += w / 2.0f;
                Place(this, anIndex[k], x, 0.0f);
                x += w / 2.0f;
            }
        return m_Size;
    }
    // The widest entry must be known before any is placed, because all entries of a column get its
    // width. Calling GetSize on an entry also places that entry's own open submenu.
    float fMaxWidth = 0.0f;
    int32_t nEntries = 0;
    for (TestItemImpl* pEntry : apMenu)
        if (pEntry)
        {
            const float w = pEntry->GetSize().x;
            fMaxWidth = w > fMaxWidth ? w : fMaxWidth;
            ++nEntries;
        }
    // Goes from 0 at a swing of 1 to 1 at a swing of 0.5, which 28 decays reach. Meanwhile the
    // spacing of the entries grows from 9.5 to the full 19 units, so the column unfolds downwards.
    const float k = m_Swing < 0.5f ? 1.0f : 2.0f - 2.0f * m_Swing;
    // Without swing the column's left edge lies a quarter of this entry's width left of its
    // centre. For a width of 80 and a widest entry of 120, x is 40 and the edge is at -20.
    float x = (fMaxWidth - m_Size.x / 2.0f) / 2.0f;
    float y = -(kEntryHeight / 4.0f) * k;
    const float s = std::sin(m_Phase);
    // The rotation starts at half the entry count and drops by 1.5 per entry, scaled by sine and
    // swing. Four entries at full deflection get 2, 0.5, -1 and -2.5, and x shifts by 4, 5, 3 and
    // -2 in all.
    float r = (static_cast<float>(nEntries) / 2.0f) * s * m_Swing;
    // The phase and the swing advance with every call that reaches this point, so the number of
    // GetSize calls sets the speed of the motion.
    m_Phase += kPhaseStep;
    for (uint32_t n = 0; n < kMaxEntries; ++n)
        if (TestItemImpl* pEntry = apMenu[n])
        {
            pEntry->SetSize({fMaxWidth, kEntryHeight});
            x += 2.0f * r;
            y -= 9.5f * k;
            Transform place;
            place.SetRotation(r);
            place.SetTranslation({x, y});
            SetChildTransform(anIndex[n], place);
            r -= 1.5f * s * m_Swing;
            y -= 9.5f;
        }
    m_Swing *= kSwingDecay;
    return m_Size;
}

int32_t TestItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!AreAnyFlags(kBaseFlag_Visible))
    {
        // A hidden entry gives its instances back; CreateResources makes them again when the entry
        // is next sized or laid out visible.
        FreeResources();
        return ListItemImpl::Layout(nDrawOrder, world);
    }
    CreateResources();
    const Vector2 size = GetStoredSize();
    if (m_Background)
    {
        // An open submenu entry stands out in its own colour, while the root keeps the colour of
        // closed entries.
        const bool bRoot = GetName() == Hash("GuiTest");
        SetSpriteColour(m_Background, bRoot || !AreAnyFlags(kTestFlag_Expanded) ? XColor4ub{0, 128, 128, 255}
                                                                                   : XColor4ub{64, 64, 128, 255});
        uint32_t n = 0;
        if (uint8_t* pEnables = m_Background->GetEnables(&n); pEnables && n)
            pEnables[0] = 1;
        DrawInstance(m_Background, LayerMatrix(world, size.x / 2.0f, size.y / 2.0f, 0.0f));
    }
    // The labels sit 2 units in from the entry's ends and turn with it.
    const XColor4ub colour = m_Focused ? kFocusedLabel : kLabel;
    // For an entry 110 wide the labels are anchored at -53 and 53.
    const float aLabelX[2] = {2.0f - size.x / 2.0f, size.x / 2.0f - 2.0f};
    XTextInstance* const apLabels[2] = {m_LeftInstance, m_RightInstance};
    for (int i = 0; i < 2; ++i)
    {
        if (!apLabels[i])
            continue;
        Transform place;
        place.SetTranslation({aLabelX[i], 0.0f});
        apLabels[i]->SetColour(colour);
        DrawInstance(apLabels[i], LayerMatrix(Transform::Compose(world, place), 15.0f, 15.0f, 15.0f));
    }
    // A shown menu is laid out at every update: that drives the swing.
    InvalidateLayout();
    // The offset of 3 matches the background and the two labels drawn above.
    return ListItemImpl::Layout(nDrawOrder + 3, world);
}

TestItem TestItem::AddTest(const char* pszPath, const Text& left, const Text& right, TestCallback pfnCallback) const
{
    if (!Get())
        return TestItem();
    // A path that already exists yields its present entry, whose texts, callback and handler are
    // then replaced.
    TestItemImpl* pLeaf = Walk(Get(), pszPath, true);
    if (!pLeaf)
        return TestItem();
    pLeaf->m_LeftText = left;
    pLeaf->m_RightText = right;
    pLeaf->m_Callback = pfnCallback;
    pLeaf->SetHandler(&TestHandler);
    return TestItem(pLeaf);
}

void TestItem::RemoveTest(const char* pszPath) const
{
    TestItemImpl* pEntry = Get() ? Walk(Get(), pszPath, false) : nullptr;
    if (pEntry && pEntry->GetParentImpl())
        pEntry->GetParentImpl()->RemoveChild(pEntry);
}

void TestItem::SetLeftText(const Text& text) const
{
    if (Get())
    {
        // The text is stored even without a label instance; CreateLabel picks it up when the
        // instance is made.
        Get()->m_LeftText = text;
        SetLabelText(Get()->m_LeftInstance, text);
    }
}

void TestItem::SetRightText(const Text& text) const
{
    if (Get())
    {
        Get()->m_RightText = text;
        SetLabelText(Get()->m_RightInstance, text);
    }
}

Text TestItem::GetLeftText() const
{
    return Get() ? Get()->m_LeftText : Text();
}

Text TestItem::GetRightText() const
{
    return Get() ? Get()->m_RightText : Text();
}

void TestItem::SetCallback(TestCallback pfnCallback) const
{
    if (Get())
        Get()->m_Callback = pfnCallback;
}

void SetTestMenuMeasure(float (*pfnMeasure)(const Text& text))
{
    g_pfnMeasure = pfnMeasure;
}

bool RegisterHook(const char* pszName, HookFunction pfnHandler)
{
    // The name is kept as its hash, so removal has to be given the name that was used to register.
    return HookLibImplAdd(Hash::Of(pszName), pfnHandler);
}

bool UnregisterHook(const char* pszName)
{
    return HookLibImplRemove(Hash::Of(pszName));
}

bool RegisterType(const char* pszName, TypeFactory pfnFactory)
{
    return TypeLibImplAdd(Hash::Of(pszName), pfnFactory);
}

bool UnregisterType(const char* pszName)
{
    return TypeLibImplRemove(Hash::Of(pszName));
}
} // namespace Gui
