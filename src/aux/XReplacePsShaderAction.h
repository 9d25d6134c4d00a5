// The replace-programmable-shader action: swaps the programmable shader
// instances of a graph's shapes for the current versions in shader
// libraries. A shape whose instance names a library entry gets a copy of
// the library's instance, into which the old instance's name, render
// states, modified uniform values and textures are carried, and whose
// prototype keeps the programs that suit the shape (plain, or skinned with
// the shape's bone count in mode 2). Instances shared by several shapes
// are replaced once per Apply. Names that cannot be resolved, and library
// instances whose copy does not match them, leave the shape as it was with
// a warning.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xbase/QorPtr.h"
#include "xctr/XAction.h"

class XContainer;
class XPsShape;
class XPsShaderInstance;
class XShaderLibraryFolder;
class XConservativeCloneAction;

inline constexpr GUID CLSID_XReplacePsShaderAction = {
    0x64160D1D, 0x99D3, 0x4259, {0x92, 0x65, 0xE7, 0xE8, 0xC8, 0xAA, 0x27, 0xC6}};
inline constexpr GUID IID_IXReplacePsShaderAction = {
    0x8C9629AA, 0xF9C8, 0x4AB8, {0xBA, 0x82, 0x68, 0x49, 0xBA, 0x95, 0x8E, 0xCB}};

class IXReplacePsShaderAction : public IXAction
{
public:
    // Appends a library root (a reference is held).
    virtual HRESULT AddShaderLibrary(XShaderLibraryFolder* pLibrary) = 0;
    virtual HRESULT ClearShaderLibraries() = 0;
    // 2 matches skinned vertex programs to the shape's bone count.
    virtual HRESULT SetMode(uint32_t uMode) = 0;
    virtual uint32_t GetMode() = 0;
    // The warnings of the last Apply.
    virtual uint32_t GetWarningCount() = 0;
    virtual const char* GetWarning(uint32_t nIndex) = 0;
};
QOR_DECLARE_IID(IXReplacePsShaderAction, IID_IXReplacePsShaderAction);

class XReplacePsShaderAction : public QorActionImpl<IXReplacePsShaderAction>
{
    QOR_DECLARE_CLASS_KIND(XReplacePsShaderAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XReplacePsShaderAction)
        QOR_INTERFACE_ENTRY(IXReplacePsShaderAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kModeMatchBones = 2;

    XReplacePsShaderAction();
    ~XReplacePsShaderAction() override;

    HRESULT Apply(XContainer* pRoot) override;
    HRESULT Begin(XContainer* pRoot) override;
    HRESULT End(XContainer* pRoot) override;
    HRESULT AddShaderLibrary(XShaderLibraryFolder* pLibrary) override;
    HRESULT ClearShaderLibraries() override;
    HRESULT SetMode(uint32_t uMode) override;
    uint32_t GetMode() override { return m_uMode; }
    uint32_t GetWarningCount() override { return static_cast<uint32_t>(m_Warnings.size()); }
    const char* GetWarning(uint32_t nIndex) override;

    // The shape methods' work: bSkinned tries every library whatever the
    // instance's library name and warns only when none is loaded.
    void ReplaceShader(XPsShape* pShape, uint32_t nBones, bool bSkinned);

private:
    // Replaces the shape's instance with the library's; false when the
    // library has no instance of that name.
    bool Replace(XPsShape* pShape, XPsShaderInstance* pOld, XShaderLibraryFolder* pLibrary);
    void CarryOver(XPsShaderInstance* pNew, XPsShaderInstance* pOld, XPsShaderInstance* pLibrary);
    void RebuildPrograms(XPsShaderInstance* pNew, XPsShaderInstance* pLibrary);
    void Warn(const char* pszFormat, const char* pszName);
    XContainer* Mapped(XContainer* pFrom) const;
    void Map(XContainer* pFrom, XContainer* pTo);

    std::vector<QorPtr<XShaderLibraryFolder>> m_Libraries;
    uint32_t m_uMode = 0;
    uint32_t m_nBones = 0;
    QorPtr<XConservativeCloneAction> m_pClone;
    // Old instance to new, library uniform to copy; both ends held, so no
    // address is reused while the map lives.
    std::map<XContainer*, std::pair<QorPtr<XContainer>, QorPtr<XContainer>>> m_Map;
    std::vector<std::string> m_Warnings;
};
