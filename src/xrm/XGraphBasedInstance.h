// The base of every instance whose content is a scene graph (mesh, text,
// sprite-set, custom and null instances). It owns the instance's root
// group, through which the instance is placed in the scene script's layers,
// and keeps the instance's transform in that group's transform core. A
// child instance can be attached at the root or at a named node (a
// locator) of the graph; it then follows the parent, optionally without
// the parent's translation, rotation or scale.
#pragma once

#include <vector>

#include "xrm/XResourceInstance.h"
#include "xs/XCamera.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

// The first node named pszName (exact) at or below pRoot, found with the
// scene search action (depth first, a node before its children); null when
// none, or when the first container of that name is not a node.
XNode* GrmFindNode(XNode* pRoot, const char* pszName);
// The matrix of pTarget relative to pRoot: the product of the transform
// cores of the groups from pTarget's parent group up to pRoot inclusive
// (row vectors, the deepest first). False when pTarget is not below pRoot.
bool GrmMatrixRelativeTo(XNode* pRoot, XNode* pTarget, XMatrix43f& out);
// A transform core's matrix, rebuilt from translate, rotate (in its
// rotation order) and scale first when the core is marked changed.
void GrmGetCoreMatrix(XMatrix* pCore, XMatrix43f& out);
// The name of an instance's root group: "Instance-" and the descriptor's
// resource id, cut to 246 bytes so the whole name keeps within 255.
XString GrmInstanceName(IXBaseResourceDescriptor* pDescriptor);


// Sets or clears a node's hidden flag (the container flag the renderer
// skips a node by).
void GrmSetNodeHidden(XContainer* pNode, bool bHidden);
// Whether the node is hidden that way (a null node is not).
bool GrmIsNodeHidden(const XContainer* pNode);
// Removes the child from the node's children; false when it was not there.
bool GrmRemoveChild(XInteriorNode* pNode, XContainer* pChild);

class XGraphBasedInstance : public XResourceInstance
{
public:
    XGraphBasedInstance();
    ~XGraphBasedInstance() override;

    HRESULT Initialise(IXBaseResourceDescriptor* pDescriptor, const char* pszLayers, bool bRealTime) override;
    HRESULT SetPosition(const XVector3f& v, bool bForce) override;
    HRESULT SetRotation(const XVector3f& v, bool bForce) override;
    HRESULT SetScale(const XVector3f& v, bool bForce) override;
    // Attaches at the root, or at the interior node named pszLocator.
    HRESULT AttachChild(IXResourceInstance* pChild, const char* pszLocator) override;
    HRESULT DetachChild(IXResourceInstance* pChild) override;
    HRESULT OnFinalRelease() override;
    HRESULT ApplyPosition(const XVector3f& v) override;
    HRESULT ApplyRotation(const XVector3f& v) override;
    HRESULT ApplyMatrix(const XMatrix43f& matrix) override;
    HRESULT ApplyScale(const XVector3f& v) override;
    HRESULT ApplyVisible(bool bVisible) override;
    void AbandonInitialise() override;

    virtual XSceneCamera* FindCamera(const char* pszName);
    virtual XNode* FindNode(const char* pszName);
    virtual XGroup* GetRootNode() { return m_pRoot; }
    virtual HRESULT GetRootMatrix(XMatrix43f* pMatrix);
    virtual HRESULT SetMatrix(const XMatrix43f& matrix);
    // Where the instance stands: an instance placed by a whole matrix (and
    // hung on no parent) stands where that matrix puts it; one placed by its
    // position, rotation and scale where those put it.
    HRESULT GetWorldMatrix(XMatrix43f* pMatrix) override;
    virtual HRESULT AddToLayer(int32_t nLayer);
    virtual HRESULT AddToLayerByName(const char* pszLayer);
    virtual HRESULT RemoveFromLayer(const char* pszLayer);
    // Moves the root group to the position among the children of each named
    // layer's node. 0 when some layer needed a move, E_FAIL when none did
    // or a layer is unknown or too short.
    virtual HRESULT SetLayerOrder(const char* pszLayers, uint32_t uPosition);
    // The same with the last position of each layer: drawn last.
    virtual HRESULT MoveToFront(const char* pszLayers);

    XTransform* GetRootTransform() const;
    // The locator node of child i, or null for a child at the root.
    XInteriorNode* GetChildLocator(uint32_t uIndex) const;

protected:
    // Replaces the root group with a new one named name, holding a new
    // transform as its core; false when either cannot be made.
    bool CreateRoot(const char* pszName);
    // Puts the stored placement on the root transform: scale, translation,
    // then rotation.
    void ApplyPlacementToRoot();
    // Places the instance at the origin, unrotated and unscaled, both in the
    // stored placement and on the root transform.
    void ResetPlacement();
    // Removes the root group from the layers of the layer list; E_FAIL when
    // a layer did not hold it.
    HRESULT RemoveFromLayers();
    void ReleaseRoot();
    // Places every attached child again (after the graph moved under it,
    // as animation does).
    void PlaceChildren();

    XGroup* m_pRoot = nullptr;
    bool m_bTransformValid = true;

private:
    struct ChildLink
    {
        XProxy* pProxy;           // one reference, or null at the root
        XInteriorNode* pLocator; // one reference, or null at the root
    };

    HRESULT SetTransformComponent(XVector3f& rStored, const XVector3f& v, bool bForce, HRESULT (XGraphBasedInstance::*pfnApply)(const XVector3f&));
    HRESULT TransformUpdate();
    uint32_t GetRotateOrder() const;
    // The matrix for a child at the root when it is placed on its own.
    void RootChildMatrix(XMatrix43f& out);
    void PlaceChild(uint32_t uIndex, const XMatrix43f& rootChildMatrix);
    void ApplyMaskTo(XMatrix43f& m) const;
    HRESULT OrderInLayers(const char* pszLayers, bool bFront, uint32_t uPosition);

    std::vector<ChildLink> m_Links;
};
