// The search action: name and path matching over nodes, shapes, shader
// instances and their named items.
#include "xs/XS_Search.h"

#include <cstring>

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_SlShaders.h"

// Walks a scene graph with one method per container class and stops at the first container that
// fits the search text. SetSearchName fills either m_strName or m_Components, and during the
// traversal that Apply runs, the methods compare names with whatever Target returns. A hit is
// signalled by kFound, a failure code, so it unwinds the walk like an error until Apply turns it
// into S_OK. Descend keeps m_Path and m_nComponent in step with the depth and undoes both on the
// way up unless the walk is ending, which is how m_Path still holds the chain for GetPath and
// GetPathString afterwards.
QOR_IMPLEMENT_ACTION(XSearchAction, XAction, &CLSID_XSearchAction, &g_XSUnit)

XSearchAction* XSearchAction::Create()
{
    return QorCreateHeld<XSearchAction>();
}

HRESULT XSearchAction::Apply(XContainer* pRoot)
{
    HRESULT hr = QorActionImpl<IXSearchAction>::Apply(pRoot);
    // This test has to come before XFAILED, because kFound is itself a failure code and would
    // otherwise reach the caller as an error.
    if (hr == kFound)
        return S_OK;
    if (XFAILED(hr))
        return hr;
    return m_pResult ? S_OK : E_FAIL;
}

HRESULT XSearchAction::Begin(XContainer*)
{
    m_pResult = nullptr;
    // A find leaves m_nComponent raised and m_Path filled, so both must be reset or the next
    // search would start in the middle of the path.
    m_nComponent = 0;
    m_Path.clear();
    return S_OK;
}

HRESULT XSearchAction::SetSearchName(const char* pszText)
{
    m_Components.clear();
    if (!pszText)
        pszText = "";
    if (!std::strchr(pszText, '|'))
    {
        m_strName = pszText;
        m_bPathMode = false;
        return S_OK;
    }
    // Components of any length: each is copied out whole.
    for (const char* pszStart = pszText;;)
    {
        // "Body|Hand" gives "Body" (bar at index 4, length 4) and then "Hand" from index 5 to the
        // end. "a|" gives "a" and an empty component, so path mode starts with at least two
        // components.
        const char* pszBar = std::strchr(pszStart, '|');
        const size_t nLength = pszBar ? static_cast<size_t>(pszBar - pszStart) : std::strlen(pszStart);
        m_Components.emplace_back(pszStart, static_cast<uint32_t>(nLength));
        if (!pszBar)
            break;
        pszStart = pszBar + 1;
    }
    m_bPathMode = true;
    return S_OK;
}

XContainer* const* XSearchAction::GetPath(uint32_t* pnCount)
{
    if (pnCount)
        *pnCount = static_cast<uint32_t>(m_Path.size());
    // The pointer refers to m_Path's own storage, so it holds only until the next search changes
    // the vector.
    return m_Path.data();
}

HRESULT XSearchAction::GetPathString(XString* pOut)
{
    if (!QOR_CHECK(pOut != nullptr, "pOut"))
        return E_POINTER;
    XString out;
    for (XContainer* pCtr : m_Path)
    {
        XString name;
        if (XNode* pNode = QorDynamicCast<XNode>(pCtr))
            name = pNode->m_strName;
        else if (XShader* pShader = QorDynamicCast<XShader>(pCtr))
            name = pShader->m_strName;
        if (name.IsEmpty())
            continue;
        // The bar is added only once something has been written, so a chain of "Scene", an unnamed
        // node and "Hand" gives "Scene|Hand".
        if (!out.IsEmpty())
            out += '|';
        out += name;
    }
    *pOut = out;
    return S_OK;
}

namespace
{
// The cast is unchecked; it relies on the method table below being registered for XSearchAction
// alone.
XSearchAction* Search(XActionBase* pAction)
{
    return static_cast<XSearchAction*>(pAction);
}

// The text matched at this point of the traversal: the search name, or the
// current path component.
const XString& Target(const XSearchAction* p)
{
    // The index stays in range because m_nComponent is raised only after a match on a component
    // that is not the last.
    return p->m_bPathMode ? p->m_Components[p->m_nComponent] : p->m_strName;
}

bool IsLastComponent(const XSearchAction* p)
{
    return p->m_nComponent + 1 >= p->m_Components.size();
}

HRESULT Found(XSearchAction* p, XContainer* pCtr)
{
    // Ancestors were pushed by Descend before this point, so the container found becomes the last
    // entry of the path.
    p->m_pResult = pCtr;
    p->m_Path.push_back(pCtr);
    return XSearchAction::kFound;
}

// 0 no match, 1 an intermediate component matched, kFound the target.
HRESULT NameTest(XSearchAction* p, XContainer* pCtr, const XString& name)
{
    if (!(name == Target(p)))
        return S_OK;
    // An intermediate match records nothing and returns 1, a success code, so the walk goes on.
    // With "Body|Hand", a node "Body" gives 1 at component 0 and a node "Hand" below it gives
    // kFound at component 1.
    if (p->m_bPathMode && !IsLastComponent(p))
        return 1;
    return Found(p, pCtr);
}

HRESULT NodeTest(XSearchAction* p, XNode* pNode)
{
    return NameTest(p, pNode, pNode->m_strName);
}

// How an item's name is compared: a text ending in R, G or B names a colour
// channel of the item named without that letter; the exact name is the
// fallback for items whose real name ends in the letter.
enum class ItemMatch
{
    Stripped,
    Exact,
    Either,
};

bool EndsInChannel(const XString& text)
{
    const uint32_t n = text.GetLength();
    // Without this test, n - 1 would wrap around for an empty text.
    if (n == 0)
        return false;
    const char c = static_cast<const char*>(text)[n - 1];
    return c == 'R' || c == 'G' || c == 'B';
}

bool ItemNameMatches(const XString& text, const XString& name, ItemMatch eMatch)
{
    const bool bChannel = EndsInChannel(text);
    if (eMatch != ItemMatch::Exact && bChannel)
    {
        // For the text "ColorR", n is 5 and an item named "Color" matches. Comparing lengths first
        // keeps memcmp inside both strings and rejects longer names such as "Colors".
        const uint32_t n = text.GetLength() - 1;
        if (name.GetLength() == n && std::memcmp(static_cast<const char*>(text), static_cast<const char*>(name), n) == 0)
            return true;
    }
    // In the stripped pass "ColorR" must not match an item of that very name; that is left to the
    // exact pass. A text without a channel letter falls through to the plain comparison.
    if (eMatch == ItemMatch::Stripped && bChannel)
        return false;
    return text == name;
}

// The name an item is known by and the container a find yields: a named
// attribute's data, a uniform instance's uniform.
bool ItemOf(XContainer* pItem, XString* pName, XContainer** ppResult)
{
    if (XNamedAttribute* pAttribute = QorDynamicCast<XNamedAttribute>(pItem))
    {
        *pName = pAttribute->m_strName;
        *ppResult = pAttribute->m_pData.Get();
        return true;
    }
    if (XUniformInstance* pInstance = QorDynamicCast<XUniformInstance>(pItem))
    {
        XUniform* pUniform = QorDynamicCast<XUniform>(pInstance->m_pContents.Get());
        if (!pUniform)
            return false;
        *pName = pUniform->m_strName;
        *ppResult = pUniform;
        return true;
    }
    return false;
}

HRESULT ItemTest(XSearchAction* p, XContainer* pItem, ItemMatch eMatch)
{
    XString name;
    XContainer* pResult = nullptr;
    if (!pItem || !ItemOf(pItem, &name, &pResult))
        return S_OK;
    if (!ItemNameMatches(Target(p), name, eMatch))
        return S_OK;
    if (p->m_bPathMode && !IsLastComponent(p))
        return 1;
    // The item goes on the path before its data or uniform, which Found then adds as the last
    // entry.
    p->m_Path.push_back(pItem);
    return Found(p, pResult);
}

// Every item of the list, the channel-stripped comparison first, then the
// exact names.
HRESULT SearchItems(XSearchAction* p, const QorMFMember& items)
{
    const uint32_t n = items.GetCount();
    for (ItemMatch eMatch : {ItemMatch::Stripped, ItemMatch::Exact})
    {
        // Two passes let a stripped match anywhere in the list win over an exact one: "ColorR"
        // picks "Color" even if an item "ColorR" stands before it. Without a channel letter the
        // first pass has already compared whole names, so the second is skipped.
        if (eMatch == ItemMatch::Exact && !EndsInChannel(Target(p)))
            break;
        for (uint32_t i = 0; i < n; ++i)
            if (ItemTest(p, static_cast<XContainer*>(items.Elements<IXSerializable*>()[i]), eMatch) ==
                XSearchAction::kFound)
                return XSearchAction::kFound;
    }
    return S_OK;
}

HRESULT ShaderSearch(XSearchAction* p, XShader* pShader, const QorMFMember& items)
{
    // A shader whose name does not match leaves the component as it is, so its items are compared
    // with the same text.
    if (!(pShader->m_strName == Target(p)))
        return SearchItems(p, items);
    if (!p->m_bPathMode || IsLastComponent(p))
        return Found(p, pShader);
    // The items are compared with the next component, and the old one is restored if none fits, so
    // that later containers are not tested against the wrong name.
    ++p->m_nComponent;
    if (SearchItems(p, items) == XSearchAction::kFound)
        return XSearchAction::kFound;
    --p->m_nComponent;
    return 1;
}

HRESULT SearchShaderOf(XSearchAction* p, XContainer* pShader)
{
    if (XSlShaderInstance* pSl = QorDynamicCast<XSlShaderInstance>(pShader))
        return ShaderSearch(p, pSl, pSl->m_Attributes);
    if (XPsShaderInstance* pPs = QorDynamicCast<XPsShaderInstance>(pShader))
        return ShaderSearch(p, pPs, pPs->m_Uniforms);
    return S_OK;
}

// Runs fn with the container on the visited path and, when it matched an
// intermediate component, the next component current; a find leaves the
// path as it is.
template <class Fn>
HRESULT Descend(XSearchAction* p, XContainer* pCtr, HRESULT hrTest, Fn fn)
{
    p->m_Path.push_back(pCtr);
    const bool bRaised = p->m_bPathMode && hrTest == 1;
    if (bRaised)
        ++p->m_nComponent;
    HRESULT hr = fn();
    // kFound leaves here too, before the pop, which keeps the chain of ancestors intact.
    if (XFAILED(hr))
        return hr;
    // After the subtree of "Body" ends without a "Hand", the component returns from 1 to 0, and
    // siblings are compared with "Body" again.
    if (bRaised)
        --p->m_nComponent;
    p->m_Path.pop_back();
    return S_OK;
}

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSearchAction* p = Search(pAction);
    XInteriorNode* pNode = static_cast<XInteriorNode*>(pCtr);
    HRESULT hr = NodeTest(p, pNode);
    // Found has already put the node on the path, so descending now would enter it twice. Testing
    // before the children also means an outer match wins over a deeper one.
    if (hr == XSearchAction::kFound)
        return hr;
    return Descend(p, pNode, hr, [&] { return QorDispatchChildren(pNode, pAction); });
}

HRESULT NodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    return NodeTest(Search(pAction), static_cast<XNode*>(pCtr));
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSearchAction* p = Search(pAction);
    XShape* pShape = static_cast<XShape*>(pCtr);
    HRESULT hr = NodeTest(p, pShape);
    if (hr != S_OK)
        return hr;
    // The geometry is not searched.
    return Descend(p, pShape, S_OK, [&] { return SearchShaderOf(p, pShape->m_pShader.Get()); });
}

HRESULT SlShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSlShaderInstance* pShader = static_cast<XSlShaderInstance*>(pCtr);
    return ShaderSearch(Search(pAction), pShader, pShader->m_Attributes);
}

HRESULT PsShaderInstanceMethod(XActionBase* pAction, XContainer* pCtr)
{
    XPsShaderInstance* pShader = static_cast<XPsShaderInstance*>(pCtr);
    return ShaderSearch(Search(pAction), pShader, pShader->m_Uniforms);
}

HRESULT ItemMethod(XActionBase* pAction, XContainer* pCtr)
{
    // A single item has no list to make two passes over, so both comparisons are accepted at once:
    // "ColorR" fits "Color" as well as "ColorR".
    return ItemTest(Search(pAction), pCtr, ItemMatch::Either);
}

HRESULT SkinMethod(XActionBase* pAction, XContainer* pCtr)
{
    XSearchAction* p = Search(pAction);
    XSkin* pSkin = static_cast<XSkin*>(pCtr);
    if (XContainer* pSkeleton = pSkin->m_pSkeleton.Get())
    {
        HRESULT hr = NodeTest(p, pSkin);
        if (hr == XSearchAction::kFound)
            return hr;
        // The skeleton is searched before the skin's children, with the skin on the path. Descend
        // restores the path and component afterwards, so the interior-node handling below starts
        // from the same state and can test the skin's name again.
        hr = Descend(p, pSkin, hr, [&] { return QorApplyAction(pAction, pSkeleton); });
        if (XFAILED(hr))
            return hr;
    }
    return QorCallClassMethod(&XInteriorNode::c_class, pAction, pCtr);
}

// The methods cast their container without a check, so a row may only name a class that fits its
// method's cast. ItemMethod can serve two classes because ItemOf tells them apart. The null row
// ends the table.
const XMethodBinding c_XSearchActionMethods[] = {
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XNode::c_clsid, &NodeMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XSlShaderInstance::c_clsid, &SlShaderInstanceMethod, 1, 0},
    {&XPsShaderInstance::c_clsid, &PsShaderInstanceMethod, 1, 0},
    {&XNamedAttribute::c_clsid, &ItemMethod, 1, 0},
    {&XUniformInstance::c_clsid, &ItemMethod, 1, 0},
    {&XSkin::c_clsid, &SkinMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XSearchAction, &CLSID_XSearchAction, c_XSearchActionMethods)
