// The core scene classes (see XS_Core.h).
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Core.h"

// Supplies the out-of-line side of the core scene classes: one macro line per field block, tied to
// g_XSUnit, followed by the few methods with behaviour of their own. Children are appended and
// read back through the same multi-value field, and a scene function runs what SetFunction stored.
QOR_DEFINE_CONTAINER(XS_XNODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINTERIORNODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XGROUP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCORE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHAPE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPARAMETERCHUNK, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSCENEFUNC, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XRENDERCANVAS, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDATA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDATAMATRIX4F, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDATAFLOAT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDATAVECTOR4F, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDATAMATRIXHANDLES, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNAMEDATTRIBUTE, &g_XSUnit)

HRESULT XInteriorNode::AddChild(XNode* pChild)
{
    if (!pChild)
        return E_POINTER;
    return QorMFAppendRef(this, &XInteriorNode::m_Children, pChild);
}

XNode* XInteriorNode::GetChild(uint32_t i) const
{
    if (i >= m_Children.GetCount())
        return nullptr;
    // Elements are stored as IXSerializable pointers and must be read as that type before the
    // downcast. With three children, index 3 has already returned null above.
    XContainer* pChild = static_cast<XContainer*>(m_Children.Elements<IXSerializable*>()[i]);
    return QorCast<XNode>(pChild);
}

XCore* XGroup::GetCore() const
{
    return QorCast<XCore>(m_pCore.Get());
}

void XGroup::SetCore(XCore* pCore)
{
    m_pCore.Set(pCore);
}

void XSceneFunc::SetFunction(XSceneFunction pfn, void* pParams)
{
    // The field holds a plain pointer, so Invoke has to cast it back to exactly this function
    // type.
    m_pFunction = reinterpret_cast<void*>(pfn);
    m_pParams = pParams;
}

int32_t XSceneFunc::Invoke(XActionBase* pAction)
{
    if (m_pFunction)
        reinterpret_cast<XSceneFunction>(m_pFunction)(pAction, this);
    return 0;
}
