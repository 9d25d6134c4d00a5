// Node transform chains: the world transform of one named node inside a
// loaded model (a weapon's fire point, an attachment point), found once and
// recomputed on every request, so that it follows the animation of every
// transform on the way.
//
// Find walks the model from its root: a group hands the walk on to its
// first child only, through its transform core when it has one (the
// transform is on the chain for the whole walk below it). The first group
// that carries a transform and has the name (or, without a name, stands
// below exactly one transform) ends the walk; the chain then holds every
// transform met from the root down to that group's own.
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XString.h"
#include "xbase/XTypes.h"

class XContainer;
class XMatrix;
struct XMatrix43f;

struct NodeTransformElement
{
    NodeTransformElement() = default;
    ~NodeTransformElement() { Clear(this); }
    NodeTransformElement(const NodeTransformElement&) = delete;
    NodeTransformElement& operator=(const NodeTransformElement&) = delete;

    // Searches below the root and fills the element: 0 when found (the name,
    // or the empty string for none, and its hash are kept), E_FAIL otherwise
    // (the element is left as it was).
    static HRESULT Find(const char* pszName, NodeTransformElement* pElement, XContainer* pRoot);
    // The product of the chain's matrices, root last (points are row
    // vectors: the found node's own transform applies first); the identity
    // for an empty chain.
    static void Concatenate(const NodeTransformElement* pElement, XMatrix43f* pOut);
    // The last transform of the chain, or null.
    static XMatrix* GetLast(const NodeTransformElement* pElement);
    // Whether the name's hash equals the one kept.
    static bool IsNamed(const NodeTransformElement* pElement, const char* pszName);
    // Releases the chain and forgets the name.
    static void Clear(NodeTransformElement* pElement);

    std::vector<XMatrix*> m_Chain; // one reference each, root first
    XString m_strName;
    // h = 5381, then h = h * 33 XOR each byte (unsigned, case kept).
    uint32_t m_uNameHash = 0;
};
