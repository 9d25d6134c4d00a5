// The data classes' records and the paper-clip library's traversal step.
#include "anim/XAnimData.h"
#include "xctr/XAction.h"
#include "xctr/XContainerDeclImpl.h"

QOR_DEFINE_CONTAINER(ANIM_XANIMCLIPLIBRARYDATA, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XANIMCLIP, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XANIMCHANNEL, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XATTRIBUTEMAP, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XANIMINFO, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XEXPANDEDANIMINFO, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XPAPERCLIP, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XPAPERNODE, &g_XSAnimUnit)
QOR_DEFINE_CONTAINER(ANIM_XPAPERCLIPLIBRARY, &g_XSAnimUnit)

XPaperNode* XPaperClipLibrary::GetPaperNode(uint32_t i) const
{
    if (i >= m_PaperNodes.GetCount())
        return nullptr;
    return QorCast<XPaperNode>(static_cast<XContainer*>(m_PaperNodes.Elements<IXSerializable*>()[i]));
}

XPaperClip* XPaperClipLibrary::GetPaperClip(uint32_t i) const
{
    if (i >= m_PaperClips.GetCount())
        return nullptr;
    return QorCast<XPaperClip>(static_cast<XContainer*>(m_PaperClips.Elements<IXSerializable*>()[i]));
}

namespace
{
// Every traversal that reaches a paper-clip library processes its shader,
// through the method the action binds to the shader's class. A library
// without a shader has nothing to hand on.
HRESULT PaperClipLibraryMethod(XActionBase* pAction, XContainer* pCtr)
{
    XContainer* pShader = static_cast<XPaperClipLibrary*>(pCtr)->m_pShader.Get();
    return pShader ? QorApplyAction(pAction, pShader) : S_OK;
}

const XMethodBinding c_AnimActionMethods[] = {{&XPaperClipLibrary::c_clsid, &PaperClipLibraryMethod, 1, 0},
                                              {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XAction, &CLSID_XAction, c_AnimActionMethods)
