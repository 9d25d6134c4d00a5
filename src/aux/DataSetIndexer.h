// Per-vertex values of vertex data sets, copied by index.
//
// XVertexArrays finds the arrays that hold one value per vertex in a set of
// a plain layout (coordinates, normals, colours, texture coordinates,
// weights; palette weights have two: the weights and their bone indices),
// so that the geometry conversions copy and expand values without knowing
// each class. DataSetIndexer is one side of such a copy for the layouts the
// triangle-list conversion carries.
#pragma once

#include <cstdint>

class XContainer;
class XMFDescriptor;
class XVertexDataSet;

// One per-vertex array of a set: a plain multi-value field, nPerValue of
// whose elements make one vertex's value (weights: "WeightCount" floats a
// vertex).
struct XVertexArray
{
    XMFDescriptor* pField = nullptr;
    uint32_t nPerValue = 1;
    uint32_t ValueSize() const;
};

struct XVertexArrays
{
    uint32_t nArrays = 0; // 0: the set holds no per-vertex array
    XVertexArray a[2];

    // Finds the arrays of the set (by its class; derived classes share
    // their parent's layout). A weight set with no weights per vertex has
    // none.
    static XVertexArrays Of(XContainer* pSet);
    // Whole vertices the set holds: the smallest count over its arrays.
    uint32_t CountValues(XContainer* pSet) const;
    // Makes the set's own arrays hold nValues values each (copied first
    // when shared); false when memory ran out.
    bool Resize(XContainer* pSet, uint32_t nValues) const;
    // Value k of pDest becomes value pIndices[k] of pSrc, for n values; pDest
    // is resized to n. An index past the source is reported
    // ("nIndex < nInCount") and leaves its value zero. pDest must be of the
    // source's class.
    bool Gather(XContainer* pDest, XContainer* pSrc, const uint32_t* pIndices, uint32_t n) const;
};


class DataSetIndexer
{
public:
    // Element kinds the triangle-list conversion copies; 0 for the others.
    enum Kind : uint32_t
    {
        kUnsupported = 0,
        kCoord3f = 1,
        kColor4f = 2,
        kColor4ub = 3,
        kNormal3f = 4,
        kTexCoord2f = 5,
        kWeight = 6,
    };

    // Points this side at the set and finds its kind and element size.
    void SetDataSet(XVertexDataSet* pSet);
    XVertexDataSet* GetDataSet() const { return m_pSet; }
    uint32_t GetType() const { return m_eKind; }
    uint32_t GetElementSize() const { return m_Arrays.a[0].ValueSize(); }
    uint32_t GetSize() const;
    // The set's array made unique (copy-on-write) and sized to n values.
    bool Resize(uint32_t nValues);
    // Value nDestIndex of this side becomes value nSrcIndex of rhs.
    bool CopyValue(uint32_t nDestIndex, const DataSetIndexer& rhs, uint32_t nSrcIndex);

private:
    XVertexDataSet* m_pSet = nullptr;
    uint32_t m_eKind = kUnsupported;
    XVertexArrays m_Arrays;
};
