// The shader library: a tree of named folders whose leaves are shader
// instances (fixed-function "Sl" or programmable "Ps") and redirects that
// stand under one name for an instance kept elsewhere. Full names join the
// folder names and the entry name with "|", compared exactly.
#pragma once

#include "xs/XS_PsShaders.h"
#include "xs/XS_SlShaders.h"

#define XS_XSHADERLIBRARYNODE(CLASS, FIELD)                                                                 \
    CLASS(XShaderLibraryNode, XContainer, "{CF540081-295D-4FF1-B341-20E994C36EA3}", 0)

class XShaderLibraryNode : public XContainer
{
    QOR_CONTAINER(XS_XSHADERLIBRARYNODE)
};

// Known by its instance's "Name".
#define XS_XSHADERLIBRARYSHADER(CLASS, FIELD)                                                               \
    CLASS(XShaderLibraryShader, XShaderLibraryNode, "{153777C5-A4D4-4CC0-89A0-5C4E9E4E5074}", 0)            \
    FIELD(Ctr, m_pShaderInstance, "ShaderInstance", Single, nullptr, .Element("XSlShaderInstance"))

class XShaderLibraryShader : public XShaderLibraryNode
{
    QOR_CONTAINER(XS_XSHADERLIBRARYSHADER)
public:
    XSlShaderInstance* GetShaderInstance() const;
    // The instance's "Name"; the node must hold an instance (reported, and
    // empty, when it does not).
    virtual XString GetInstanceName();
};

#define XS_XSHADERLIBRARYREDIRECT(CLASS, FIELD)                                                             \
    CLASS(XShaderLibraryRedirect, XShaderLibraryNode, "{FD8932C6-8BA9-4D85-AA6C-F39AD6F5F0CA}", 0)          \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pRedirectToSlShader, "RedirectToSlShader", Single, nullptr, .Element("XSlShaderInstance"))

class XShaderLibraryRedirect : public XShaderLibraryNode
{
    QOR_CONTAINER(XS_XSHADERLIBRARYREDIRECT)
public:
    XString GetName() override { return m_strName; }
};

#define XS_XPSSHADERLIBRARYSHADER(CLASS, FIELD)                                                             \
    CLASS(XPsShaderLibraryShader, XShaderLibraryNode, "{C826BE18-EB9F-45FD-9E5A-BF5FBBA70615}", 0)          \
    FIELD(Ctr, m_pShaderInstance, "ShaderInstance", Single, nullptr, .Element("XPsShaderInstance"))

class XPsShaderLibraryShader : public XShaderLibraryNode
{
    QOR_CONTAINER(XS_XPSSHADERLIBRARYSHADER)
public:
    XPsShaderInstance* GetShaderInstance() const;
    virtual XString GetInstanceName();
};

#define XS_XPSSHADERLIBRARYREDIRECT(CLASS, FIELD)                                                           \
    CLASS(XPsShaderLibraryRedirect, XShaderLibraryNode, "{45E125F4-A3AD-46A2-A034-735159B24458}", 0)        \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_pRedirectToPsShader, "RedirectToPsShader", Single, nullptr, .Element("XPsShaderInstance"))

class XPsShaderLibraryRedirect : public XShaderLibraryNode
{
    QOR_CONTAINER(XS_XPSSHADERLIBRARYREDIRECT)
public:
    XString GetName() override { return m_strName; }
    XPsShaderInstance* GetRedirect() const;
};

#define XS_XSHADERLIBRARYFOLDER(CLASS, FIELD)                                                               \
    CLASS(XShaderLibraryFolder, XShaderLibraryNode, "{AFBEA398-407D-415F-B156-BB5C4EC870D5}", 2)            \
    FIELD(String, m_strName, "Name", Single, "")                                                            \
    FIELD(Ctr, m_Nodes, "Nodes", Multi, {}, .Element("XShaderLibraryNode"))                                 \
    FIELD(Float32, m_fVersion, "Version", Single, 0.0f, .Schema(2))

class XShaderLibraryFolder : public XShaderLibraryNode
{
    QOR_CONTAINER(XS_XSHADERLIBRARYFOLDER)
public:
    XString GetName() override { return m_strName; }
    // The node whose full name is pszFullName, searched depth first in
    // "Nodes" order (the first match wins): this folder itself when its
    // path is the name, a shader node by its instance's name, a redirect
    // by its own. pszParentPath is the path of this folder's parent
    // (empty for the root). Null when nothing matches.
    XShaderLibraryNode* Find(const char* pszFullName, const char* pszParentPath = "");
    // The programmable instance a library name stands for: a redirect's
    // target (one step) or a shader node's instance; null otherwise.
    XPsShaderInstance* FindPsShaderInstance(const char* pszFullName);
};
