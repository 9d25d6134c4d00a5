// Shader values of a scene graph written by the shader instance's name:
// the front end's panels, icons and grub models tell their shaders sizes,
// icon numbers, fades and damage this way.
#pragma once

#include <cstdint>

class XContainer;

namespace Gui
{
// Searches the scene under the root for the container named pszShader;
// when it is a pixel-shader instance, writes its float parameter (one
// value, nCount 1) or colour parameter (four values, nCount 4) named
// pszParam. Returns a ShaderValue (GuiMeshItemImpl.h); callers report
// what they must have.
int32_t SetSceneShaderValue(XContainer* pRoot, const char* pszShader, const char* pszParam, const float* pfValues,
                            uint32_t nCount);
} // namespace Gui
