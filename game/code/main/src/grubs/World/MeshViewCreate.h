// Views of new mesh instances made by the mesh entity's factory in use (the
// engine's resource manager, or the stand-in a test installed), for owners
// of meshes that are not mesh entities themselves.
#pragma once

#include <memory>

class MeshView;
class XMeshInstance;

// A view of a new instance of the named resource on the layers; null when
// there is no such resource.
std::unique_ptr<MeshView> CreateMeshView(const char* pszName, const char* pszLayers);
// A view of an engine instance made elsewhere (a scene's mesh), holding a
// reference to it; null for none.
std::unique_ptr<MeshView> WrapMeshView(XMeshInstance* pInstance);
