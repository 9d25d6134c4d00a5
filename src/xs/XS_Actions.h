// The standard traversal every scene action starts from: how a walk goes
// into a group's children, through a group's core, from a shape to its
// shader and geometry, from a shader to its attributes and textures.
//
// The root action binds these methods for the scene classes; an action
// class derived from it overrides only the classes it treats differently.
// The transform cores are bound sticky: an action that overrides XMatrix
// still gets the matrix rebuild first, then its own XMatrix method.
#pragma once

#include <cstdint>

#include "xctr/XAction.h"

class QorClass;
class XInteriorNode;
class XTransform;
struct XMatrix3f;
struct XVector3f;

// Visits each child in order; the first negative result stops the loop and
// is returned. The node must not be null.
HRESULT QorDispatchChildren(XInteriorNode* pNode, XActionBase* pAction);
// Calls the method the action binds to the class for the container: how a
// method hands a container on to its parent class's method in this action.
HRESULT QorCallClassMethod(QorClass* pClass, XActionBase* pAction, XContainer* pContainer);
// The root action's method for the container's own class: how an action
// that binds a class of its own still runs the standard visit of it.
HRESULT QorStandardMethod(XActionBase* pAction, XContainer* pContainer);

// The standard group and core methods, for actions that bind those classes
// again below a class of their own: a group with a core makes itself the
// current group and visits the core, one without visits its children; a
// core visits the current group's children (none when no group is current).
HRESULT QorGroupMethod(XActionBase* pAction, XContainer* pGroup);
HRESULT QorCoreMethod(XActionBase* pAction, XContainer* pCore);

// Rebuilds the transform's "Matrix" from its inputs while its changed bit
// is set, then clears the bit. Handles the pivot and joint variants.
void QorUpdateTransformMatrix(XTransform* pTransform);
// The rotation basis of Euler angles in one of the six rotate orders, the
// first-named axis applied first (row vectors); an order past the last
// counts as XYZ. Everything that places objects by Euler angles shares it.
void QorEulerRotation(const XVector3f& angles, uint32_t eOrder, XMatrix3f& out);

// The group whose core is being visited: set by the group method, never
// cleared by the standard methods.
inline XContainer* QorCurrentGroup(XActionBase* pAction)
{
    return pAction->GetParentContainer();
}
