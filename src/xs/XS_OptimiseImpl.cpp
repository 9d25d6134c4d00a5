// The attribute and texture optimisers.
#include "xs/XS_Optimise.h"

#include "qorhelp/IXResourceManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_CompareGraphs.h"
#include "xs/XS_Shaders.h"

// Runs the attribute optimiser over a graph. Begin takes the resource manager and a comparer, the
// method table routes simple shaders to OptimiseAttributes, and End lets both go. For each
// attribute IsRemoved decides first; survivors marked shareable are swapped for the manager's
// pooled equal. The removal lists outlive End, so one configured action can serve several runs.
// The texture action binds no methods of its own.
QOR_IMPLEMENT_ACTION(XOptimizeAttributesAction, XAction, &CLSID_XOptimizeAttributesAction, &g_XSUnit)
QOR_IMPLEMENT_ACTION(XOptimizeTexturesAction, XAction, &CLSID_XOptimizeTexturesAction, &g_XSUnit)

namespace
{
HRESULT OptimiseShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The cast is unchecked: it relies on this function being bound only in the attribute action's
    // table.
    static_cast<XOptimizeAttributesAction*>(pAction)->OptimiseAttributes(pCtr);
    return S_OK;
}

const XMethodBinding c_XOptimizeAttributesActionMethods[] = {
    {&XSimpleShader::c_clsid, &OptimiseShaderMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};

const XMethodBinding c_XOptimizeTexturesActionMethods[] = {{nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XOptimizeAttributesAction, &CLSID_XOptimizeAttributesAction, c_XOptimizeAttributesActionMethods)
QOR_ACTION_METHODS(XOptimizeTexturesAction, &CLSID_XOptimizeTexturesAction, c_XOptimizeTexturesActionMethods)

XOptimizeAttributesAction::~XOptimizeAttributesAction()
{
    // Covers a Begin that had no matching End; End ignores its argument, so null will do.
    End(nullptr);
    for (XAttribute* p : m_RemovedAttributes)
        p->Release();
    if (m_pAuxiliary)
        m_pAuxiliary->Release();
}

HRESULT XOptimizeAttributesAction::Begin(XContainer*)
{
    // A graph filter begins an action twice: the manager is taken once.
    if (!m_pManager)
        QorSetInterface(m_pManager, QorGetResourceManager());
    if (!m_pComparer)
        m_pComparer = XCompareGraphsAction::Create();
    return S_OK;
}

HRESULT XOptimizeAttributesAction::End(XContainer*)
{
    QorSetInterface<IXResourceManager>(m_pManager, nullptr);
    if (m_pComparer)
        m_pComparer->Release();
    // Cleared so that a second End, or the destructor after End, does not release the comparer
    // twice.
    m_pComparer = nullptr;
    return S_OK;
}

HRESULT XOptimizeAttributesAction::SetMarkShareable(uint8_t bMark)
{
    m_bMarkShareable = bMark;
    return S_OK;
}

HRESULT XOptimizeAttributesAction::AddRemovedClass(QorClass* pClass)
{
    m_RemovedClasses.push_back(pClass);
    return S_OK;
}

HRESULT XOptimizeAttributesAction::AddRemovedAttribute(XAttribute* pAttribute)
{
    if (!pAttribute)
        return E_INVALIDARG;
    // Balanced by the destructor, once per entry, so an attribute added twice is held and released
    // twice.
    pAttribute->AddRef();
    m_RemovedAttributes.push_back(pAttribute);
    return S_OK;
}

HRESULT XOptimizeAttributesAction::SetAuxiliaryObject(IXUnknown* pObject)
{
    QorSetInterface(m_pAuxiliary, pObject);
    return S_OK;
}

bool XOptimizeAttributesAction::IsRemoved(XAttribute* pAttribute)
{
    // Class tests come first because they need no comparer; null classes in the list are skipped.
    for (QorClass* pClass : m_RemovedClasses)
        if (pClass && pAttribute->GetClass()->IsKindOf(pClass))
            return true;
    if (m_RemovedAttributes.empty() || !m_pComparer)
        return false;
    // The candidate is the reference graph and each listed attribute is applied against it; a
    // result of 0 counts as equal.
    m_pComparer->SetReferenceGraph(pAttribute);
    m_pComparer->SetCompareMode(kCompareDeep);
    bool bRemoved = false;
    for (XAttribute* pRemoved : m_RemovedAttributes)
        if (m_pComparer->Apply(pRemoved) == 0)
        {
            bRemoved = true;
            break;
        }
    // Reached on a match too, since the loop breaks instead of returning.
    m_pComparer->SetReferenceGraph(nullptr);
    return bRemoved;
}

void XOptimizeAttributesAction::OptimiseAttributes(XContainer* pCtr)
{
    constexpr uint8_t kShareable = 0x01;
    XSimpleShader* pShader = static_cast<XSimpleShader*>(pCtr);
    // Ascending; a shader may lose any number of its attributes.
    std::vector<uint32_t> removed;
    for (uint32_t n = 0; n < pShader->m_Attributes.GetCount(); ++n)
    {
        XAttribute* pAttribute =
            QorDynamicCast<XAttribute>(static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[n]));
        if (!pAttribute)
            continue;
        // Marking precedes the sharing test below, so a newly marked attribute can be pooled in
        // this same pass.
        if (m_bMarkShareable)
            pAttribute->SetInternalFlags(pAttribute->GetInternalFlags() | kShareable);
        // Indices are only collected here; removing at once would shift the elements still to be
        // visited.
        if (IsRemoved(pAttribute))
            removed.push_back(n);
        else if ((pAttribute->GetInternalFlags() & kShareable) && m_pManager)
        {
            // No answer from the pool keeps the shader's own attribute.
            if (XAttribute* pShared = m_pManager->ShareAttribute(pAttribute))
            {
                if (pShared != pAttribute)
                    QorMFSetRef(pShader, &XSimpleShader::m_Attributes, pShared, n);
                // The reference ShareAttribute handed out is dropped whether or not the element
                // was replaced.
                pShared->Release();
            }
        }
    }
    // Each earlier removal moves later elements down by one, hence the minus i: for indices 1 and
    // 3, the calls remove 1 and then 2.
    for (uint32_t i = 0; i < removed.size(); ++i)
        QorMFRemoveRefs(pShader, &XSimpleShader::m_Attributes, removed[i] - i, 1);
}
