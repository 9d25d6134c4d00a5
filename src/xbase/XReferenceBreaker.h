// The reference hooks of the archive readers' clean-up. The breaker breaks
// the references an object holds to others, so that a graph left half-read
// by a failed load (cycles included) can be freed; the visitor tells of
// every counted reference an object holds, so that a successful load can
// find what its root does not reach. The container library installs both
// for containers; the archive readers call them on what a load leaves.
#pragma once

#include <vector>

#include "xbase/IXUnknown.h"

typedef void (*QorReferenceBreaker)(IXSerializable* pObject);
void QorSetReferenceBreaker(QorReferenceBreaker pfnBreaker);
// Null until a library installs one.
QorReferenceBreaker QorGetReferenceBreaker();

// Told of one counted reference an object holds; bShared is set for a
// reference kept in storage that other holders share, so it may not be the
// object's own.
typedef void (*QorReferenceVisit)(IXUnknown* pTarget, bool bShared, void* pContext);
// Calls pfnVisit with every counted reference an object holds to another.
typedef void (*QorReferenceVisitor)(IXSerializable* pObject, QorReferenceVisit pfnVisit, void* pContext);
void QorSetReferenceVisitor(QorReferenceVisitor pfnVisitor);
// Null until a library installs one.
QorReferenceVisitor QorGetReferenceVisitor();

// After a successful load, while the reader's table still holds one
// reference to each object it made: breaks the references of every object
// that neither the root nor an object held from outside the table reaches,
// so that cycles among them go when the table lets them go (crafted
// archives hold such islands; the class instance lists would keep them
// alive unseen). An object counts as held from outside when its reference
// count exceeds the table's reference plus those the table's objects hold
// to it; what a hook or a post-load callback kept stays whole. Does nothing
// until both hooks are installed.
void QorBreakUnreachable(const std::vector<IXSerializable*>& objects, IXSerializable* pRoot);

// Archive data other than containers that holds counted references to
// other objects answers this, so that the hooks above can break and visit
// its references too.
inline constexpr GUID IID_IXReferenceHolder = {0x1D6E93B2, 0x5C08, 0x4A7F, {0x83, 0x2E, 0x9B, 0x41, 0x6A, 0xF0, 0xD5, 0x17}};
class IXReferenceHolder : public IXUnknown
{
public:
    // Releases every reference the object holds to others.
    virtual void ClearReferences() = 0;
    virtual void VisitReferences(QorReferenceVisit pfnVisit, void* pContext) = 0;
};
QOR_DECLARE_IID(IXReferenceHolder, IID_IXReferenceHolder);
