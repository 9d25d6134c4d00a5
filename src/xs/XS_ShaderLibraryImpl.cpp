// The shader library (see XS_ShaderLibrary.h).
#include <string>

#include "xctr/XContainerDeclImpl.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_ShaderLibrary.h"

// Defines the library's container classes and looks up their nodes by full name. Find passes its
// folder to FindIn, which calls itself for subfolders, extends the path by one folder name per
// level and compares whole strings. FindPsShaderInstance builds on Find and turns the node found
// into a programmable instance. Lookups only read the tree and keep no state between calls.
QOR_DEFINE_CONTAINER(XS_XSHADERLIBRARYNODE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADERLIBRARYSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADERLIBRARYREDIRECT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSHADERLIBRARYSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPSSHADERLIBRARYREDIRECT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSHADERLIBRARYFOLDER, &g_XSUnit)

XSlShaderInstance* XShaderLibraryShader::GetShaderInstance() const
{
    return QorCast<XSlShaderInstance>(m_pShaderInstance.Get());
}

XString XShaderLibraryShader::GetInstanceName()
{
    XSlShaderInstance* pInstance = GetShaderInstance();
    // The check comes before the name is read because a node may hold no instance; the caller then
    // gets an empty string.
    if (!QOR_CHECK(pInstance != nullptr, "m_pShaderInstance"))
        return XString();
    return pInstance->m_strName;
}

XPsShaderInstance* XPsShaderLibraryShader::GetShaderInstance() const
{
    return QorCast<XPsShaderInstance>(m_pShaderInstance.Get());
}

XString XPsShaderLibraryShader::GetInstanceName()
{
    XPsShaderInstance* pInstance = GetShaderInstance();
    if (!QOR_CHECK(pInstance != nullptr, "m_pShaderInstance"))
        return XString();
    return pInstance->m_strName;
}

XPsShaderInstance* XPsShaderLibraryRedirect::GetRedirect() const
{
    return QorCast<XPsShaderInstance>(m_pRedirectToPsShader.Get());
}

namespace
{
// A child's full name under the path, compared with the name asked for.
bool IsNamed(const std::string& path, const char* pszName, const char* pszFullName)
{
    // With the path "Lib|Skin" and the name "Face", the string compared is "Lib|Skin|Face".
    std::string full = path;
    full += '|';
    full += pszName;
    return full == pszFullName;
}

// How deep folders may nest before the search gives up: a folder that
// holds itself (directly or further down) would otherwise never end.
constexpr uint32_t kMaxFolderDepth = 256;

XShaderLibraryNode* FindIn(XShaderLibraryFolder* pFolder, const char* pszFullName, const std::string& parentPath,
                           uint32_t nDepth)
{
    std::string path = parentPath;
    // The bar is added only after a parent path: a root "Lib" gives "Lib", and its subfolder
    // "Skin" gives "Lib|Skin".
    if (!path.empty())
        path += '|';
    path += static_cast<const char*>(pFolder->m_strName);
    if (path == pszFullName)
        return pFolder;
    // Find starts at depth 0, so folders at depths 0 to 255 are opened; one at 256 can still match
    // by its own path above, but its nodes are not visited. Null here gives up this branch only,
    // and the caller goes on with its next node.
    if (!QOR_CHECK(nDepth < kMaxFolderDepth, "nDepth < kMaxFolderDepth"))
        return nullptr;
    const uint32_t nCount = pFolder->m_Nodes.GetCount();
    IXSerializable* const* ppNodes = pFolder->m_Nodes.Elements<IXSerializable*>();
    for (uint32_t i = 0; i < nCount; ++i)
    {
        XContainer* pNode = static_cast<XContainer*>(ppNodes[i]);
        if (auto* pSub = QorDynamicCast<XShaderLibraryFolder>(pNode))
        {
            if (XShaderLibraryNode* pFound = FindIn(pSub, pszFullName, path, nDepth + 1))
                return pFound;
        }
        else if (auto* pSl = QorDynamicCast<XShaderLibraryShader>(pNode))
        {
            // The instance is fetched directly because GetInstanceName would report a node that
            // holds none; the search just passes over such a node.
            XSlShaderInstance* pInstance = QorDynamicCast<XSlShaderInstance>(pSl->m_pShaderInstance.Get());
            if (pInstance && IsNamed(path, pInstance->m_strName, pszFullName))
                return pSl;
        }
        else if (auto* pPs = QorDynamicCast<XPsShaderLibraryShader>(pNode))
        {
            XPsShaderInstance* pInstance = QorDynamicCast<XPsShaderInstance>(pPs->m_pShaderInstance.Get());
            if (pInstance && IsNamed(path, pInstance->m_strName, pszFullName))
                return pPs;
        }
        else if (auto* pSlRedirect = QorDynamicCast<XShaderLibraryRedirect>(pNode))
        {
            // A redirect is returned as the node itself, whether or not it has a target.
            if (IsNamed(path, pSlRedirect->m_strName, pszFullName))
                return pSlRedirect;
        }
        else if (auto* pPsRedirect = QorDynamicCast<XPsShaderLibraryRedirect>(pNode))
        {
            if (IsNamed(path, pPsRedirect->m_strName, pszFullName))
                return pPsRedirect;
        }
    }
    return nullptr;
}
} // namespace

XShaderLibraryNode* XShaderLibraryFolder::Find(const char* pszFullName, const char* pszParentPath)
{
    if (!pszFullName)
        return nullptr;
    // A null parent path counts as the empty one, which makes this folder the root of the name.
    return FindIn(this, pszFullName, pszParentPath ? pszParentPath : "", 0);
}

XPsShaderInstance* XShaderLibraryFolder::FindPsShaderInstance(const char* pszFullName)
{
    XShaderLibraryNode* pNode = Find(pszFullName, "");
    // The redirect's target is a shader instance and not another library node, so one step is
    // enough and redirects cannot form a chain. Names of folders and fixed-function entries fall
    // through to null.
    if (auto* pRedirect = QorDynamicCast<XPsShaderLibraryRedirect>(pNode))
        return QorDynamicCast<XPsShaderInstance>(pRedirect->m_pRedirectToPsShader.Get());
    if (auto* pShader = QorDynamicCast<XPsShaderLibraryShader>(pNode))
        return QorDynamicCast<XPsShaderInstance>(pShader->m_pShaderInstance.Get());
    return nullptr;
}
