// The set-shader-attribute action: puts one render-state attribute into
// every shader of a graph. In a fixed-function shader's "Attributes" and a
// programmable instance's "ShaderAttributes" it replaces the first
// attribute of the same class (or a class derived from it), else it is
// appended. Every other class keeps the standard traversal, so applying the
// action to a scene root reaches every shader under it.
#pragma once

#include "xctr/XAction.h"

class XAttribute;

inline constexpr GUID CLSID_XSetShaderAttributeAction = {
    0xEF8C5770, 0xA9C4, 0x40F7, {0x8A, 0xD1, 0xD4, 0x37, 0x2C, 0x2F, 0x8F, 0x4D}};
inline constexpr GUID IID_IXSetShaderAttributeAction = {
    0x4E2A9B60, 0x8D17, 0x4C3B, {0xA5, 0x9E, 0x22, 0xF1, 0x06, 0xB8, 0x7D, 0x53}};

class IXSetShaderAttributeAction : public IXAction
{
public:
    // Holds the attribute to set (a reference taken, the previous released).
    virtual HRESULT SetAttribute(XAttribute* pAttribute) = 0;
};
QOR_DECLARE_IID(IXSetShaderAttributeAction, IID_IXSetShaderAttributeAction);

class XSetShaderAttributeAction : public QorActionImpl<IXSetShaderAttributeAction>
{
    QOR_DECLARE_CLASS_KIND(XSetShaderAttributeAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XSetShaderAttributeAction)
        QOR_INTERFACE_ENTRY(IXSetShaderAttributeAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XSetShaderAttributeAction() override;
    static XSetShaderAttributeAction* Create();

    HRESULT SetAttribute(XAttribute* pAttribute) override;
    XAttribute* GetAttribute() const { return m_pAttribute; }

private:
    XAttribute* m_pAttribute = nullptr;
};
