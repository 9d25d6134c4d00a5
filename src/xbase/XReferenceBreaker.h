// The reference-breaker hook: breaks the references an object holds to
// others, so that a graph left half-read by a failed load (cycles included)
// can be freed. The container library installs the breaker for containers;
// the archive readers call it on what a failed load leaves.
#pragma once

class IXSerializable;

typedef void (*QorReferenceBreaker)(IXSerializable* pObject);
void QorSetReferenceBreaker(QorReferenceBreaker pfnBreaker);
// Null until a library installs one.
QorReferenceBreaker QorGetReferenceBreaker();
