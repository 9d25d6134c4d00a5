// The convert-skeleton action.
#include "aux/XConvertSkeletonAction.h"

#include "aux/XSAuxUnit.h"

QOR_IMPLEMENT_ACTION(XConvertSkeletonAction, XAction, &CLSID_XConvertSkeletonAction, &g_XSAuxUnit)

HRESULT XConvertSkeletonAction::Begin(XContainer*)
{
    m_Bones.assign(1, BoneRecord{});
    m_IndexStack.assign(1, 0);
    m_bInSkin = m_bInSkinShape = false;
    return S_OK;
}

namespace
{
// No bindings: every class keeps its standard method.
const XMethodBinding c_XConvertSkeletonActionMethods[] = {{nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XConvertSkeletonAction, &CLSID_XConvertSkeletonAction, c_XConvertSkeletonActionMethods)
