// The scene classes around the core nodes (see XS_Main.h).
#include <cstring>

#include "xbase/IXObjectOutputStream.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_Main.h"

// The 65 platform sets in value order: each name lists the platforms of its
// bits, the last stands for all of them.
const char* const c_apszPlatformEnum[] = {
    "kPlatformNone", "kPlatformPC", "kPlatformPS2", "kPlatformPC_PS2", "kPlatformXbox", "kPlatformPC_Xbox",
    "kPlatformPS2_Xbox", "kPlatformPC_PS2_Xbox", "kPlatformPSP", "kPlatformPSP_PC", "kPlatformPSP_PS2",
    "kPlatformPSP_PC_PS2", "kPlatformPSP_Xbox", "kPlatformPSP_PC_Xbox", "kPlatformPSP_PS2_Xbox",
    "kPlatformPSP_PS2_Xbox_PC", "kPlatformXb360", "kPlatformXb360_PC", "kPlatformXb360_PS2",
    "kPlatformXb360_PC_PS2", "kPlatformXb360_XBox", "kPlatformXb360_XBox_PC", "kPlatformXb360_XBox_PS2",
    "kPlatformXb360_XBox_PS2_PC", "kPlatformXb360_PSP", "kPlatformXb360_PSP_PC", "kPlatformXb360_PSP_PS2",
    "kPlatformXb360_PSP_PC_PS2", "kPlatformXb360_PSP_XBox", "kPlatformXb360_PSP_XBox_PC",
    "kPlatformXb360_PSP_XBox_PS2", "kPlatformXb360_PSP_XBox_PS2_PC", "kPlatformPS3", "kPlatformPS3_PC",
    "kPlatformPS3_PS2", "kPlatformPS3_PC_PS2", "kPlatformPS3_XBox", "kPlatformPS3_XBox_PC",
    "kPlatformPS3_XBox_PS2", "kPlatformPS3_XBox_PS2_PC", "kPlatformPS3_PSP", "kPlatformPS3_PSP_PC",
    "kPlatformPS3_PSP_PS2", "kPlatformPS3_PSP_PC_PS2", "kPlatformPS3_PSP_XBox", "kPlatformPS3_PSP_XBox_PC",
    "kPlatformPS3_PSP_XBox_PS2", "kPlatformPS3_PSP_XBox_PS2_PC", "kPlatformXb360_PS3", "kPlatformXb360_PS3_PC",
    "kPlatformXb360_PS3_PS2", "kPlatformXb360_PS3_PC_PS2", "kPlatformXb360_PS3_XBox", "kPlatformXb360_PS3_XBox_PC",
    "kPlatformXb360_PS3_XBox_PS2", "kPlatformXb360_PS3_XBox_PS2_PC", "kPlatformXb360_PS3_PSP",
    "kPlatformXb360_PS3_PSP_PC", "kPlatformXb360_PS3_PSP_PS2", "kPlatformXb360_PS3_PSP_PC_PS2",
    "kPlatformXb360_PS3_PSP_XBox", "kPlatformXb360_PS3_PSP_XBox_PC", "kPlatformXb360_PS3_PSP_XBox_PS2",
    "kPlatformXb360_PS3_PSP_XBox_PS2_PC", "kPlatformAll", nullptr};
// Sixty-five names and the closing null make 66. A set's value is its index here, with PC as 1,
// PS2 as 2, Xbox as 4, PSP as 8, Xb360 as 16 and PS3 as 32, so kPlatformPSP_PS2_Xbox_PC must stand
// at 8 + 2 + 4 + 1 = 15. The check catches a name added or dropped, but not two names that change
// places.
static_assert(sizeof(c_apszPlatformEnum) / sizeof(c_apszPlatformEnum[0]) == 66, "65 platform sets");

QOR_DEFINE_CONTAINER(XS_XSWITCH, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCHILDSELECTOR, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMATRIX, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XQUATTRANSFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRANSFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPIVOTTRANSFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XJOINTTRANSFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XVIEWPLANEALIGNTRANSFORM, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRAVERSALMASK, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDETAIL, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDETAILSWITCH, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINSELECTOR, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINMODIFIER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPLATFORMSELECTOR, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPROXY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCONTAINERSELECTOR, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXTERNALREFERENCE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDISPLAYLIST, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XUNFILTEREDDISPLAYLIST, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XRENDERCOPY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XRENDERSETTARGET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBLUREFFECT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XFOCUSBLURSHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBLOOMSHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXPORTATTRIBUTE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXPORTATTRIBUTEINT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXPORTATTRIBUTEBOOL, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXPORTATTRIBUTESTRING, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XEXPORTATTRIBUTEFLOAT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XQORINFONODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPFXMODULEBASE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPFXEMITTERBASE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPFXEFFECTBASE, &g_XSUnit)

void XMatrix::SetMatrix(XMatrix* pMatrix, const void* pValue)
{
    // The length comes from the field, so pValue must point to at least that many readable bytes.
    // A byte copy asks for no particular alignment or type at pValue.
    std::memcpy(&pMatrix->m_Matrix, pValue, sizeof(pMatrix->m_Matrix));
}

// Field setter that gets its object as the base class. The downcast is not tested at run time, so
// pCtr must really be an XQuatTransform.
HRESULT XQuatTransform::SetQuatField(XContainer* pCtr, const void* pValue)
{
    XQuatTransform* pSelf = static_cast<XQuatTransform*>(pCtr);
    std::memcpy(&pSelf->m_Quat, pValue, sizeof(pSelf->m_Quat));
    // Raised on every call, even if the new value equals the old one, because nothing is compared.
    pSelf->m_uQuatChanged = 1;
    return S_OK;
}

// Replaces all three components at once and leaves rotation and scale alone. The value is stored
// before SetChanged() so that the call already finds the new translation in place; the two setters
// below keep the same order.
void XTransform::SetTranslate(float x, float y, float z)
{
    m_Translate = {x, y, z};
    SetChanged();
}

// The components are stored as given, with no unit conversion and no wrapping: 720 stays 720.
void XTransform::SetRotate(float x, float y, float z)
{
    m_Rotate = {x, y, z};
    SetChanged();
}

// Factors are stored as given, zero and negative ones included.
void XTransform::SetScale(float x, float y, float z)
{
    m_Scale = {x, y, z};
    SetChanged();
}

// Creates the object by class id through the Rezur object instead of with new, and returns null if
// creation or the cast fails. No reference is added here.
XTransform* XTransform::Create()
{
    IXSerializable* p = nullptr;
    if (XFAILED(QorGetRezur()->CreateInstance(XTransform::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p))))
        return nullptr;
    // The static_cast only moves from the interface to the container base. QorCast then decides
    // whether the object is an XTransform.
    XTransform* pTransform = QorCast<XTransform>(static_cast<XContainer*>(p));
    // On a failed cast p is the only pointer left to the new object, so it is released here. The
    // test of p covers a creation that reports success but delivers nothing.
    if (!pTransform && p)
        p->Release();
    return pTransform;
}

// Returns the chosen entry without adding a reference, or null when there is no valid choice.
XContainer* XContainerSelector::GetCurrent() const
{
    uint32_t nChoice = m_uCurrentChoice, nCount = m_Choices.GetCount();
    // Both numbers are unsigned, so this one comparison also covers the empty list: with three
    // choices 0 to 2 pass, with none even 0 fails.
    if (!QOR_CHECK(nChoice < nCount, "nChoice < nCount"))
        return nullptr;
    IXSerializable* const* pChoices = m_Choices.Elements<IXSerializable*>();
    // A slot inside the list can still be empty. The caller gets null for it, just as for a choice
    // out of range.
    if (!QOR_CHECK(pChoices[nChoice] != 0, "pChoices[nChoice] != 0"))
        return nullptr;
    return static_cast<XContainer*>(pChoices[nChoice]);
}

// Runs the base class write while the resolved target is detached, so that write finds null in the
// field instead of the target.
HRESULT XExternalReference::Write(IXObjectOutputStream* pStream)
{
    // The target is held by this object's own reference while the field is
    // cleared, so writing never drops the last one.
    XContainer* pTarget = m_pResolvedTarget.Get();
    if (pTarget)
        pTarget->AddRef();
    m_pResolvedTarget.Set(nullptr);
    HRESULT hr = XContainer::Write(pStream);
    // Put back whatever hr says, so a failed write leaves the object as it was. The field must
    // hold the target again before the temporary reference goes: a target held only by this field
    // counts 1, 2, 1, 2 and 1 again.
    m_pResolvedTarget.Set(pTarget);
    if (pTarget)
        pTarget->Release();
    return hr;
}

void XPfxEffectBase::SetEffectPosition(float x, float y, float z)
{
    m_EffectPosition = {x, y, z};
}

// Writes to pEffect, the object passed in. As the size is that of the field, pValue must supply
// the whole rotation.
void XPfxEffectBase::SetEffectRotation(XPfxEffectBase* pEffect, const void* pValue)
{
    std::memcpy(&pEffect->m_EffectRotation, pValue, sizeof(pEffect->m_EffectRotation));
}
