// The attribute and texture optimisers.
//
// XOptimizeAttributesAction reduces the render-state attributes of the
// simple shaders of a graph: it removes attributes of unwanted classes or
// equal to unwanted attributes, and replaces every shareable attribute by
// the resource manager's pooled equal one, so that equal states are one
// object and a state change between shapes shows as a pointer change.
// Without a resource manager, or when it answers nothing, an attribute
// stays as it is.
//
// XOptimizeTexturesAction is its texture counterpart: it walks the graph
// with the standard methods and changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "xs/XS_GraphFilter.h"

class XAttribute;
class IXResourceManager;
class XCompareGraphsAction;

inline constexpr GUID CLSID_XOptimizeAttributesAction = {
    0x8D4CCEB2, 0x2813, 0x4C98, {0xAB, 0x42, 0xB3, 0x72, 0x31, 0x5B, 0xAF, 0x7E}};
inline constexpr GUID IID_IXOptimizeAttributesAction = {
    0xC3EDC86D, 0x87D9, 0x4CCC, {0x97, 0x90, 0x48, 0x2C, 0xDE, 0xE4, 0xF9, 0x5F}};
inline constexpr GUID CLSID_XOptimizeTexturesAction = {
    0x09649179, 0x8926, 0x476E, {0xBA, 0x6C, 0x40, 0x00, 0xD2, 0xB7, 0xFA, 0x8A}};
inline constexpr GUID IID_IXOptimizeTexturesAction = {
    0xD842F253, 0xDBD8, 0x4A02, {0xA2, 0x3F, 0x54, 0xBC, 0xEC, 0x90, 0x14, 0x69}};

class IXOptimizeAttributesAction : public IXGraphFilterAction
{
public:
    // When set, every visited attribute is marked shareable first.
    virtual HRESULT SetMarkShareable(uint8_t bMark) = 0;
    // Attributes of the class (or a class derived from it) are removed.
    virtual HRESULT AddRemovedClass(QorClass* pClass) = 0;
    // Attributes equal to it are removed (a reference is held); null is
    // E_INVALIDARG. The list lasts as long as the action.
    virtual HRESULT AddRemovedAttribute(XAttribute* pAttribute) = 0;
    // Holds a reference for the action's users.
    virtual HRESULT SetAuxiliaryObject(IXUnknown* pObject) = 0;
};
QOR_DECLARE_IID(IXOptimizeAttributesAction, IID_IXOptimizeAttributesAction);

class IXOptimizeTexturesAction : public IXGraphFilterAction
{
public:
    // Kept in its place; E_NOTIMPL.
    virtual HRESULT Reserved() = 0;
};
QOR_DECLARE_IID(IXOptimizeTexturesAction, IID_IXOptimizeTexturesAction);

class XOptimizeAttributesAction : public QorGraphFilterActionImpl<IXOptimizeAttributesAction>
{
    QOR_DECLARE_CLASS_KIND(XOptimizeAttributesAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XOptimizeAttributesAction)
        QOR_INTERFACE_ENTRY(IXOptimizeAttributesAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XOptimizeAttributesAction() override;

    // Takes the resource manager and makes the comparer of removed
    // attributes (once: a second Begin before End keeps both); End lets
    // both go.
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;

    HRESULT SetMarkShareable(uint8_t bMark) override;
    uint8_t GetMarkShareable() const { return m_bMarkShareable; }
    HRESULT AddRemovedClass(QorClass* pClass) override;
    HRESULT AddRemovedAttribute(XAttribute* pAttribute) override;
    HRESULT SetAuxiliaryObject(IXUnknown* pObject) override;
    IXUnknown* GetAuxiliaryObject() const { return m_pAuxiliary; }

    // The shader's attribute list, optimised (the method of simple shaders).
    void OptimiseAttributes(XContainer* pShader);

private:
    bool IsRemoved(XAttribute* pAttribute);

    std::vector<QorClass*> m_RemovedClasses;
    std::vector<XAttribute*> m_RemovedAttributes; // one reference each
    IXUnknown* m_pAuxiliary = nullptr;
    IXResourceManager* m_pManager = nullptr;
    XCompareGraphsAction* m_pComparer = nullptr; // one reference
    uint8_t m_bMarkShareable = 0;
};

class XOptimizeTexturesAction : public QorGraphFilterActionImpl<IXOptimizeTexturesAction>
{
    QOR_DECLARE_CLASS_KIND(XOptimizeTexturesAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XOptimizeTexturesAction)
        QOR_INTERFACE_ENTRY(IXOptimizeTexturesAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Reserved() override { return E_NOTIMPL; }
};
