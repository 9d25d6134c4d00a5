// Checks of what the payload classes store as given. Archives keep
// inconsistent data (a length array that disagrees with its primitive
// count, an index past the vertices, an image shorter than its levels, a
// culling tree out of order) so that no valid file is refused; code that
// walks the data calls these first and skips what fails.
//
// Each check returns true when the object can be walked as its kind
// demands. Otherwise it writes one line naming the class and the fault to
// the scene unit's warning stream, puts the same text in *pWhy when given,
// and returns false. A null object fails.
#pragma once

#include <cstdint>
#include <string>

class XGeometry;
class XIndexArray;
class XImage;
class XTreeCullNode;
class XVisibilityData;
class XStringTable;
class XWeightSet;
class XSkeleton;

// Every index of an XIndexSet or XIndexSet8 is below nVertexCount.
bool XsCheckIndices(XIndexArray* pArray, uint64_t nVertexCount, std::string* pWhy = nullptr);
// A geometry's arrays agree: the vertex sets of a geometry set run in
// parallel; the primitives use no more vertices (or indices) than there
// are; strip and fan length arrays have "PrimitiveCount" entries; every
// index lies below the vertex count; interleaved buffers hold NumVertices x
// Stride bytes with every component inside the stride; the parallel arrays
// of particle sets and screen text have matching lengths.
bool XsCheckGeometry(XGeometry* pGeometry, std::string* pWhy = nullptr);
// A weight set holds whole vertices of "WeightCount" weights, and a palette
// weight set one index per weight.
bool XsCheckWeights(XWeightSet* pWeights, std::string* pWhy = nullptr);
// An image's format has a layout, "Strides" and "Offsets" have "MipLevels"
// entries, and every level (rows of its stride, at least the level's row
// bytes) lies inside "Data"; an indexed image has a palette of 2^IndexSize
// entries when it is in the 4-byte format.
bool XsCheckImage(XImage* pImage, std::string* pWhy = nullptr);
// A culling tree of N nodes: its per-node arrays have N entries, N is at
// most 65535, the nodes are in depth-first pre-order ("NextOutside"[0] = N,
// each interior node's children and skip indices as the builder lays them,
// axes 0, 1, 2 or 4), shape ranges lie below nShapes (the children of the
// group that holds the tree; pass UINT64_MAX to leave them unchecked) and
// "PVS" has N x ceil(N / 8) bytes.
bool XsCheckTreeCull(XTreeCullNode* pTree, uint64_t nShapes, std::string* pWhy = nullptr);
// Every item is an XVisibilityDataItem whose shape range lies inside
// "Shapes".
bool XsCheckVisibilityData(XVisibilityData* pData, std::string* pWhy = nullptr);
// Offsets and lengths run in parallel and every string lies inside the
// character array.
bool XsCheckStringTable(XStringTable* pTable, std::string* pWhy = nullptr);
// The five per-joint arrays run in parallel.
bool XsCheckSkeleton(XSkeleton* pSkeleton, std::string* pWhy = nullptr);
