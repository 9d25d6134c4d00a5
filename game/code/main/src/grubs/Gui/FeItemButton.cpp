/*
 * Drives the item button's 3-D mesh and records the look of the text button's title. Gaining focus
 * starts a counter, each pump turns the counter into a swing angle and asks for another layout,
 * and Layout builds the mesh's matrix from that angle and its bounding sphere. Losing focus zeroes
 * the counter, which ends the chain of pump requests. The sphere comes from a replaceable source
 * shared by all item buttons.
 */
#include "grubs/Gui/FeItemButton.h"

#include <algorithm>
#include <cmath>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTestItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xs/XS_Core.h"

namespace
{
constexpr Gui::Hash c_Item("Item");
constexpr Gui::Hash c_Title("Title");
constexpr float kPi = 3.14159265358979f;

// The bounding sphere of the mesh's scene root as the resource manager
// loaded it.
bool EngineMeshSphere(const char* pszMesh, float afSphere[4])
{
    IXGraphicalResourceManager* pManager = QorGetGraphicalResourceManager();
    IXBaseResourceDescriptor* pDescriptor = pManager ? pManager->FindDescriptor(pszMesh) : nullptr;
    // The type is compared first because the cast below is unchecked.
    if (!pDescriptor || pDescriptor->GetType() != XMeshDescriptor::GetStaticType())
        return false;
    const XNode* pRoot = static_cast<XMeshDescriptor*>(pDescriptor)->GetGraphRootNode();
    if (!pRoot || pRoot->m_Bounds.Radius <= 0.0f)
        return false;
    afSphere[0] = pRoot->m_Bounds.x, afSphere[1] = pRoot->m_Bounds.y, afSphere[2] = pRoot->m_Bounds.z;
    afSphere[3] = pRoot->m_Bounds.Radius;
    return true;
}

FeMeshSphereSource g_pfnMeshSphere = &EngineMeshSphere;

// A mesh whose graphics do not exist yet is left alone, and the colour is not remembered for
// later.
void Tint(Gui::BaseItemImpl* pChild, float r, float g, float b, float a)
{
    auto* pMesh = Gui::Cast<Gui::MeshItemImpl>(pChild);
    const float afTint[4] = {r, g, b, a};
    if (pMesh && pMesh->GetGraphics())
        pMesh->SetTint(afTint);
}
} // namespace

void FeSetMeshSphereSource(FeMeshSphereSource pfnSource)
{
    // Null restores the engine's source, so Layout can call the pointer without testing it.
    g_pfnMeshSphere = pfnSource ? pfnSource : &EngineMeshSphere;
}

FeItemButton::FeItemButton(Gui::Data& reader) : FeBaseButtonImpl(reader)
{
    FeItemButtonRecord record;
    Gui::ReadFields(record, reader);
    m_ItemValue = record.uItemValue;
    m_ItemName = record.itemName;
    FeItemButton::ApplyLooks();
}

void FeItemButton::ApplyLooks()
{
    m_SpinAngle = 0.0f;
    m_WobbleCounter = 0;
    UpdateHighlight();
}

void FeItemButton::OnFocusEnter(uint32_t)
{
    // A counter above zero means wobbling; OnPump does nothing of its own until this is set and a
    // pump is requested.
    m_WobbleCounter = kWobblePumps;
    Tint(FindChild(Gui::Hash("Box")), 1.0f, 1.0f, 0.0f, 1.0f);
    RequestPump();
    Gui::InvalidateLayout();
}

void FeItemButton::OnFocusLeave(uint32_t)
{
    m_SpinAngle = 0.0f;
    m_WobbleCounter = 0;
    Tint(FindChild(Gui::Hash("BoxButton")), 1.0f, 1.0f, 1.0f, 1.0f);
    Gui::InvalidateLayout();
}

void FeItemButton::OnPump()
{
    if (m_WobbleCounter > 0)
    {
        // The counter wraps from 1 to 66 and skips 0, because 0 would end the wobble.
        if (--m_WobbleCounter == 0)
            m_WobbleCounter = kWobblePumps;
        // The counter runs down, so the swing starts negative: the first pump gives 65 and about
        // -2.9 degrees, 33 is back at the middle, and 66 completes the circle at 0.
        m_SpinAngle = kWobbleDegrees * std::sin(2.0f * kPi * static_cast<float>(m_WobbleCounter) / kWobblePumps);
        Gui::InvalidateLayout();
        RequestPump();
    }
    FeBaseButtonImpl::OnPump();
}

int32_t FeItemButton::Layout(int32_t nDrawOrder, const Gui::Transform& world)
{
    nDrawOrder = GridItemImpl::Layout(nDrawOrder, world);
    if (!AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        // A hidden button gives up its resources; CreateResources below asks for them again at the
        // next visible layout.
        FreeResources();
        return nDrawOrder;
    }
    CreateResources();
    auto* pItem = Gui::Cast<Gui::MeshItemImpl>(FindChild(c_Item));
    Gui::MeshGraphics* pMesh = pItem ? pItem->GetGraphics() : nullptr;
    float afSphere[4];
    // A source may report success with a zero radius, which the division below could not take.
    if (pMesh && g_pfnMeshSphere(pItem->GetMeshName().Get(), afSphere) && afSphere[3] > 0.0f)
    {
        // The item fills the button's shorter side, turned about its own
        // centre and pushed forward by its radius.
        const float s = std::min(m_Size.x, m_Size.y) / afSphere[3];
        XMatrix43f local;
        local.SetScale(s, s, s);
        // Moves the sphere's scaled centre to the origin, so that the turn spins the item in place
        // instead of swinging it round the mesh's own origin.
        local.m41 = -afSphere[0] * s, local.m42 = -afSphere[1] * s, local.m43 = -afSphere[2] * s;
        XMatrix43f turn;
        // At rest the item already stands a quarter turn about the vertical axis; the wobble
        // swings between 60 and 120 degrees.
        turn.SetRotation(XVector3f{0.0f, 1.0f, 0.0f}, (m_SpinAngle + 90.0f) * kPi / 180.0f);
        XMatrix43f turned;
        XMatrix43f::Multiply(turned, local, turn);
        // Added after the turn, so the push stays along z and does not rotate with the item. For a
        // 200 by 100 button and radius 4, s is 25 and the push 100.
        turned.m43 += afSphere[3] * s;
        XMatrix43f placed;
        XMatrix43f::Multiply(placed, turned, Gui::LayerMatrix(world, 1.0f, 1.0f, 1.0f));
        pMesh->Place(nDrawOrder, placed);
    }
    UpdateHighlight();
    return nDrawOrder;
}

bool FeItemButton::Register()
{
    return Gui::RegisterType("FeItemButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeItemButton(reader);
    });
}

FeTextButton::FeTextButton(Gui::Data& reader) : FeBaseButtonImpl(reader)
{
    FeSpareWordRecord record;
    Gui::ReadFields(record, reader);
    FeTextButton::ApplyLooks();
}

// Without a text child named "Title" the stored size and colour keep their earlier values.
void FeTextButton::ApplyLooks()
{
    if (auto* pTitle = Gui::Cast<Gui::TextItemImpl>(FindChild(c_Title)))
    {
        m_TitleSize = static_cast<uint8_t>(pTitle->GetFontSize());
        m_TitleColour = pTitle->GetColour();
    }
}

void FeTextButton::ShowBigText()
{
    FindChild(c_Title);
    Gui::InvalidateLayout();
}

void FeTextButton::ShowNormalText()
{
    FindChild(c_Title);
    Gui::InvalidateLayout();
}

bool FeTextButton::Register()
{
    return Gui::RegisterType("FeTextButton", [](Gui::Data& reader) -> Gui::BaseItemImpl* {
        return new FeTextButton(reader);
    });
}
