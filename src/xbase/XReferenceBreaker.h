// The reference hooks of the archive readers' clean-up. The breaker breaks
// the references an object holds to others, so that a graph left half-read
// by a failed load (cycles included) can be freed; the visitor tells of
// every counted reference an object holds, so that a successful load can
// find what its root does not reach. The container library installs both
// for containers; the archive readers call them on what a load leaves.
#pragma once

#include <vector>

class IXSerializable;
class IXUnknown;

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
