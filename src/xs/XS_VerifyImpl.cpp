// The verify action: the duplicate-reference, duplicate-type, shape and bone
// checks and the report lines they write.
#include "xs/XS_Verify.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "xbase/IXStream.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XFieldDescriptor.h"
#include "xs/XSUnit.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_References.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

// Checks a scene graph by binding node classes to handler functions in a table at the end of the
// file. A handler runs its checks on the container it is given and, for nodes and shapes, passes
// the action on to what lies below. The list checks read a reference field by its position, copy
// its elements and compare them. Findings go through Report to the stream held by the action, so
// SetOutputStream has to come before the walk for the text to appear. Handlers return S_OK
// whatever they find.
QOR_IMPLEMENT_ACTION(XVerifyAction, XAction, &CLSID_XVerifyAction, &g_XSUnit)

XVerifyAction* XVerifyAction::Create()
{
    return QorCreateHeld<XVerifyAction>();
}

// The root is not used. The stream is left alone, so one set before the run stays in place.
HRESULT XVerifyAction::Begin(XContainer*)
{
    m_nFirstCounter = 0;
    m_nSecondCounter = 0;
    return S_OK;
}

// Null is accepted and leaves the action without a stream; Report then drops its lines.
HRESULT XVerifyAction::SetOutputStream(IXStream* pStream)
{
    m_pStream = pStream;
    return S_OK;
}

void XVerifyAction::Report(const char* pszFormat, ...)
{
    char szLine[1024];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    va_end(args);
    if (n < 0 || !QOR_CHECK(m_pStream.Get() != nullptr, "m_pStream"))
        return;
    // vsnprintf returns the length the full text needed, not what fitted. A 1500-character line
    // gives n = 1500 while the buffer holds 1023 characters and the terminator, so 1023 are
    // written; using n itself would read past szLine.
    const uint32_t nLength = n < static_cast<int>(sizeof(szLine)) ? static_cast<uint32_t>(n) : sizeof(szLine) - 1;
    m_pStream->Write(szLine, nLength, nullptr);
}

namespace
{
// Reports show the low 32 bits of an address: the width the report format
// has always had, whatever the pointer size.
uint32_t Address(const void* p)
{
    // The cast goes through uintptr_t because a pointer cannot be cast straight to a narrower
    // integer. 0x00007f123456789a prints as 3456789a, so two objects can show the same number.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

const char* ClassName(XContainer* pCtr)
{
    return pCtr->GetClass()->GetClassName();
}

XVerifyAction* Verify(XActionBase* pAction)
{
    // The cast is unchecked and holds because these handlers are bound only in this action's
    // table.
    return static_cast<XVerifyAction*>(pAction);
}

// The multi-value reference field at a position of the object's flat field
// list, or null.
XFieldDescriptor* ListField(XContainer* pCtr, uint32_t nPosition)
{
    const std::vector<XFieldDescriptor*>& fields = pCtr->GetContainerClass()->GetFieldList();
    // The range test must stay first, since the other two index the list. A class without a
    // suitable field here is skipped without a report.
    if (nPosition >= fields.size() || !fields[nPosition]->IsMField() || !QorIsContainerReferenceField(fields[nPosition]))
        return nullptr;
    return fields[nPosition];
}

std::vector<XContainer*> Elements(XContainer* pCtr, XFieldDescriptor* pField)
{
    // Null elements keep their slots, so an index in this copy is also the position printed in the
    // report.
    std::vector<XContainer*> elements(QorReferenceCount(pCtr, pField));
    for (uint32_t i = 0; i < elements.size(); ++i)
        elements[i] = QorGetReference(pCtr, pField, i);
    return elements;
}

// Every pair of positions i < j holding the same object, in order of i and
// then j; positions are grouped by object first, so a long list without
// duplicates costs no pairwise scan.
void CheckDuplicateReferences(XVerifyAction* p, XContainer* pCtr, uint32_t nPosition)
{
    XFieldDescriptor* pField = ListField(pCtr, nPosition);
    if (!pField)
        return;
    const std::vector<XContainer*> elements = Elements(pCtr, pField);
    std::map<XContainer*, std::vector<int>> positions;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i])
            positions[elements[i]].push_back(static_cast<int>(i));
    // Walking the list, not the map, keeps the report in list order instead of address order. For
    // A, B, A, A the map holds A at 0, 2, 3 and the pairs reported are 0-2, 0-3 and 2-3.
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (!elements[i])
            continue;
        for (int j : positions[elements[i]])
        {
            // Skips the element itself and pairs already reported from their lower position.
            if (j <= static_cast<int>(i))
                continue;
            p->Report("ERROR: Duplicate reference at field '%s' of %s container @ %08x  ([%d] == [%d]) \n",
                      pField->GetName(), ClassName(pCtr), Address(pCtr), static_cast<int>(i), j);
            p->Report("       (Referenced object: %s container @ %08x)\n", ClassName(elements[i]),
                      Address(elements[i]));
        }
    }
}

// Two attributes of one class, or of classes one derived from the other.
void CheckDuplicateTypes(XVerifyAction* p, XContainer* pShader, uint32_t nPosition)
{
    XFieldDescriptor* pField = ListField(pShader, nPosition);
    if (!pField)
        return;
    const std::vector<XContainer*> elements = Elements(pShader, pField);
    for (size_t i = 0; i < elements.size(); ++i)
        for (size_t j = i + 1; j < elements.size(); ++j)
        {
            if (!elements[i] || !elements[j])
                continue;
            QorClass* pFirst = elements[i]->GetClass();
            QorClass* pSecond = elements[j]->GetClass();
            const char* pszKind = nullptr;
            // Equality is tested first, which leaves "derived" for two different classes. IsKindOf
            // is asked both ways because either the earlier or the later attribute may be the
            // derived one.
            if (pFirst == pSecond)
                pszKind = "same";
            else if (pFirst->IsKindOf(pSecond) || pSecond->IsKindOf(pFirst))
                pszKind = "derived";
            else
                continue;
            p->Report("ERROR: Duplicate instances of %s type at field '%s' of %s container @ %08x  ([%d] == [%d]) \n",
                      pszKind, pField->GetName(), ClassName(pShader), Address(pShader), static_cast<int>(i),
                      static_cast<int>(j));
            p->Report("       (Referenced Object1: %s container @ %08x)\n", ClassName(elements[i]),
                      Address(elements[i]));
            p->Report("       (Referenced Object2: %s container @ %08x)\n", ClassName(elements[j]),
                      Address(elements[j]));
        }
}

// Position of "Children" in an interior node's flat field list and of
// "Attributes" in a simple shader's.
constexpr uint32_t kChildrenField = 4;
// Counted from 0, so this is the fourth entry. A field added ahead of it shifts the list, and
// ListField would then return null or a different list.
constexpr uint32_t kAttributesField = 3;

HRESULT InteriorNodeMethod(XActionBase* pAction, XContainer* pCtr)
{
    // Checked before the children are dispatched, so a node's own findings precede those from
    // below it.
    CheckDuplicateReferences(Verify(pAction), pCtr, kChildrenField);
    QorDispatchChildren(static_cast<XInteriorNode*>(pCtr), pAction);
    return S_OK;
}

// Findings never stop the walk.
HRESULT GroupMethod(XActionBase* pAction, XContainer* pCtr)
{
    QorGroupMethod(pAction, pCtr);
    return S_OK;
}

HRESULT CoreMethod(XActionBase* pAction, XContainer* pCtr)
{
    QorCoreMethod(pAction, pCtr);
    return S_OK;
}

HRESULT SimpleShaderMethod(XActionBase* pAction, XContainer* pCtr)
{
    // An object listed twice is reported by both checks, since it also shares its class with
    // itself. The attributes are not walked from here.
    CheckDuplicateReferences(Verify(pAction), pCtr, kAttributesField);
    CheckDuplicateTypes(Verify(pAction), pCtr, kAttributesField);
    return S_OK;
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XShape* pShape = static_cast<XShape*>(pCtr);
    const char* pszName = pShape->m_strName;
    if (!pShape->m_pGeometry.Get())
        Verify(pAction)->Report("Warning: No geometry attached to shape '%s' @ %08x\n", pszName, Address(pShape));
    if (!pShape->m_pShader.Get())
        Verify(pAction)->Report("Warning: No shader attached to shape '%s' @ %08x\n", pszName, Address(pShape));
    // The warnings above do not return, so a shape lacking one part still has the other one
    // visited, shader before geometry.
    if (XContainer* pShader = pShape->m_pShader.Get())
        QorApplyAction(pAction, pShader);
    if (XContainer* pGeometry = pShape->m_pGeometry.Get())
        QorApplyAction(pAction, pGeometry);
    return S_OK;
}

HRESULT SkinShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (static_cast<XSkinShape*>(pCtr)->m_Bones.GetCount() == 0)
        Verify(pAction)->Report("Warning: no bones in XSkinShape node @ %08x\n", Address(pCtr));
    // ShapeMethod is called directly to add the ordinary shape checks and the descent. A skinned
    // shape with no bones and no geometry therefore gets two warnings, bones first.
    return ShapeMethod(pAction, pCtr);
}

// The handlers cast the container without checking, so a row may only pair a handler with the
// class it casts to or one derived from it. The null row ends the table.
const XMethodBinding c_XVerifyActionMethods[] = {
    {&CLSID_XContainer, &DefaultActionMethod, 1, 0},
    {&XNode::c_clsid, &DefaultActionMethod, 1, 0},
    {&XInteriorNode::c_clsid, &InteriorNodeMethod, 1, 0},
    {&XGroup::c_clsid, &GroupMethod, 1, 0},
    {&XCore::c_clsid, &CoreMethod, 1, 0},
    {&XSimpleShader::c_clsid, &SimpleShaderMethod, 1, 0},
    {&XShape::c_clsid, &ShapeMethod, 1, 0},
    {&XSkinShape::c_clsid, &SkinShapeMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

// The table is in the unnamed namespace, so this line must stay in the same source file, below it.
QOR_ACTION_METHODS(XVerifyAction, &CLSID_XVerifyAction, c_XVerifyActionMethods)
