// The mesh builder: records polygons corner by corner, sorts them into
// opaque and transparent triangle and fan groups, welds equal corners and
// makes one 16-bit indexed geometry set per group.
//
// Welding searches only the welding pool's x bucket of the vertex (256
// buckets over the x extent of everything recorded) and takes the first
// pool vertex, in the order the pool received them, that matches within
// the tolerances. A bucket holds every vertex of a flat wall at constant x,
// so inside a bucket the vertices are also filed in a grid of y and z cells
// at least as wide as the position tolerance: a matching vertex can only lie
// in the 3 x 3 cells around the new one, and the smallest matching index
// among them is exactly the first match of a scan over the whole bucket.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "aux/XMeshBuilder.h"
#include "aux/XSAuxUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

namespace
{
// The x extent of everything recorded is cut into this many slices. Vertices are compared only
// inside one slice, so changing the number changes which vertices weld, not only the speed.
constexpr uint32_t kBucketCount = 256;
// 16-bit indices address this many vertices in one geometry set.
constexpr size_t kMaxSetVertices = 65536;
// A weight count the output's 16-bit "WeightCount" cannot hold is refused.
constexpr int32_t kMaxWeightCount = 65535;
// One sentinel serves three uses: the end of a chain, no match found yet, and the bucket number of
// a vertex that is not filed. It is the largest 32-bit value, so every real pool index compares
// below it.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One corner with all its attributes. The same type holds the builder's current vertex, the
// recorded corners and the welded pool, so a new attribute needs a place here, in Matches and in
// AddVertexSets.
struct BuilderVertex
{
    float aPos[3] = {0, 0, 0};
    float aNormal[3] = {0, 0, 0};
    float aBinormal[3] = {0, 0, 0};
    float aTangent[3] = {0, 0, 0};
    // Opaque white, so a polygon whose producer gives no colour passes AllOpaque and lands in an
    // opaque group.
    float aColor[4] = {1, 1, 1, 1};
    float aTex[IXMeshBuilder::kTU][2] = {{0, 0}, {0, 0}};
    std::vector<float> weights;
};

// Shared by every builder of the process; distances stored squared.
struct Tolerances
{
    float fPositionSq = 0.001f * 0.001f;
    float fNormalSq = 0.001f * 0.001f;
    float fColorSq = (1.0f / 256) * (1.0f / 256); // kept, but colours must be equal to weld
    float fTexCoordSq = (1.0f / 1024) * (1.0f / 1024);
    // Held as a plain distance, not squared, because Matches compares each weight by its absolute
    // difference.
    float fWeight = 0.01f;
};
Tolerances g_Tolerances;

// Returns the squared distance, which is compared with the squared tolerances and so needs no
// square root.
float DistanceSq3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Whether pool vertex p and v weld. Every comparison is written so that a
// NaN fails it.
bool Matches(const BuilderVertex& p, const BuilderVertex& v, const Tolerances& t)
{
    // Position and the three direction vectors weld by distance, not per component. With the
    // default position tolerance of 0.001, offsets of 0.0008 in both x and y give 0.00000128,
    // above 0.000001, so the corners stay apart although each offset alone would pass.
    if (!(DistanceSq3(p.aPos, v.aPos) <= t.fPositionSq) || !(DistanceSq3(p.aNormal, v.aNormal) <= t.fNormalSq) ||
        !(DistanceSq3(p.aBinormal, v.aBinormal) <= t.fNormalSq) ||
        !(DistanceSq3(p.aTangent, v.aTangent) <= t.fNormalSq))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!(p.aColor[i] == v.aColor[i]))
            return false;
    // Both texture units are compared whichever outputs are enabled, so corners that differ only
    // in unit 1 stay separate vertices even when that unit is not written. The list has to cover
    // the units counted by kTU.
    for (const auto& unit : {0, 1})
    {
        const float du = p.aTex[unit][0] - v.aTex[unit][0], dv = p.aTex[unit][1] - v.aTex[unit][1];
        if (!(du * du + dv * dv <= t.fTexCoordSq))
            return false;
    }
    // A corner given fewer weights than the pool vertex counts the missing
    // ones as zero.
    for (size_t i = 0; i < p.weights.size(); ++i)
    {
        // With pool weights {0.5, 0.5} and a corner given only {0.5}, the second comparison is 0.5
        // against 0, far above the default tolerance of 0.01, so the two do not weld.
        const float w = i < v.weights.size() ? v.weights[i] : 0.0f;
        if (!(std::fabs(p.weights[i] - w) <= t.fWeight))
            return false;
    }
    return true;
}

// False when a component is NaN or infinite. CellOf relies on it before it turns a coordinate into
// an integer cell.
bool Finite3(const float* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The welded vertices of the set being made, with an index to find matches. m_Vertices, m_Next and
// m_Keys run in parallel, one entry per vertex, and must grow and shrink together. Prepare comes
// before the first Weld of each set, and Truncate may only take vertices off the end.
class WeldPool
{
public:
    // Empties the pool and fixes the cell sizes from the box and the position tolerance. Weld must
    // then be given the same tolerances: with a larger one, a match could lie beyond the
    // neighbouring cells and be missed.
    void Prepare(const XBoundBox& box, const Tolerances& t)
    {
        m_fMinX = box.min_x;
        // Only the x cell size takes part in the welding.
        m_fCellX = (box.max_x - box.min_x) * (1.0f / kBucketCount);
        // The y/z grid: wider than any distance that can still weld (with a
        // margin for the rounding of the squared distance), never so narrow
        // that distinct floats of the extent or squares that flush to zero
        // slip past it.
        double dExtent = 0.0;
        for (float f : {box.min_y, box.max_y, box.min_z, box.max_z})
            if (std::isfinite(f))
                dExtent = std::max(dExtent, static_cast<double>(std::fabs(f)));
        // At the default tolerance a cell is about 0.00101 wide, so y = 0.5 falls in cell 495. The
        // extent term takes over only for coordinates beyond about a billion and keeps the
        // quotient in Cell within 2^40 for positions inside the box.
        m_dCell = std::max({std::sqrt(static_cast<double>(t.fPositionSq)) * 1.01, dExtent * 0x1p-40, 1e-20});
        // An infinite tolerance welds anything finite: one cell then.
        m_bOneCell = !std::isfinite(m_dCell);
        m_Vertices.clear();
        m_Next.clear();
        m_Keys.clear();
        m_Cells.clear();
    }

    size_t Size() const { return m_Vertices.size(); }
    const std::vector<BuilderVertex>& Vertices() const { return m_Vertices; }

    // Returns the index of the first matching pool vertex, or appends v and returns its new index.
    // The pool vertex is kept unchanged, with no averaging, so welding does not chain: with y
    // values 0, 0.0008 and 0.0016 and otherwise equal corners, the second takes the first's index,
    // but the third is 0.0016 from the first and becomes a new vertex.
    uint32_t Weld(const BuilderVertex& v, const Tolerances& t)
    {
        CellKey key;
        const bool bIndexed = CellOf(v, &key);
        uint32_t nBest = kNone;
        if (bIndexed)
        {
            // In one-cell mode each key has y and z of 0, so the neighbouring cells cannot hold
            // anything.
            const int nReach = m_bOneCell ? 0 : 1;
            for (int dy = -nReach; dy <= nReach; ++dy)
                for (int dz = -nReach; dz <= nReach; ++dz)
                {
                    // Only y and z step to the neighbours; the bucket stays fixed. Two vertices on
                    // either side of an x bucket edge therefore remain separate, however close
                    // they are.
                    auto it = m_Cells.find(CellKey{key.y + dy, key.z + dz, key.n});
                    if (it == m_Cells.end())
                        continue;
                    // Chains run in pool order: the first match is the cell's first.
                    for (uint32_t i = it->second.nHead; i != kNone && i < nBest; i = m_Next[i])
                        if (Matches(m_Vertices[i], v, t))
                        {
                            // A later cell may still hold a smaller index, so the search goes on.
                            // The bound i < nBest ends each remaining chain as soon as it can no
                            // longer improve the result.
                            nBest = i;
                            break;
                        }
                }
        }
        if (nBest != kNone)
            return nBest;
        const uint32_t nIndex = static_cast<uint32_t>(m_Vertices.size());
        m_Vertices.push_back(v);
        m_Next.push_back(kNone);
        // The key is stored even for a vertex that is not filed, so m_Keys stays parallel to
        // m_Vertices and Truncate can tell that there is no chain to mend.
        m_Keys.push_back(bIndexed ? key : CellKey{0, 0, kNone});
        if (bIndexed)
        {
            // New vertices join at the tail. Indices only grow, so every chain stays in ascending
            // order, which the early exit of the search and the unlinking in Truncate both depend
            // on.
            Chain& chain = m_Cells.try_emplace(key, Chain{kNone, kNone}).first->second;
            if (chain.nHead == kNone)
                chain.nHead = nIndex;
            else
                m_Next[chain.nTail] = nIndex;
            chain.nTail = nIndex;
        }
        return nIndex;
    }

    // Forgets the vertices from nKeep on (the last ones welded in), so a
    // polygon that did not fit can go to the next geometry set whole.
    void Truncate(size_t nKeep)
    {
        // Vertices leave newest first. The last vertex of the pool has the highest index, so it
        // must be the tail of its chain, and unlinking it only means finding its predecessor.
        while (m_Vertices.size() > nKeep)
        {
            const uint32_t nIndex = static_cast<uint32_t>(m_Vertices.size() - 1);
            const CellKey key = m_Keys.back();
            if (key.n != kNone)
            {
                auto it = m_Cells.find(key);
                Chain& chain = it->second;
                // The newest vertex can be the head only when it is alone in its chain. The cell
                // is then erased, so no entry is left pointing at a vertex that is gone.
                if (chain.nHead == nIndex)
                    m_Cells.erase(it);
                else
                {
                    uint32_t i = chain.nHead;
                    // Chains link forward only, so the predecessor is found by walking from the
                    // head.
                    while (m_Next[i] != nIndex)
                        i = m_Next[i];
                    m_Next[i] = kNone;
                    chain.nTail = i;
                }
            }
            m_Vertices.pop_back();
            m_Next.pop_back();
            m_Keys.pop_back();
        }
    }

private:
    struct CellKey
    {
        int64_t y, z;
        uint32_t n; // the x bucket; kNone marks a vertex that is not filed
        bool operator==(const CellKey& o) const { return y == o.y && z == o.z && n == o.n; }
    };
    struct CellHash
    {
        // All three fields are mixed because neighbouring cells differ by only one in y or z.
        // Equal keys hash alike, and a collision costs time but not correctness, since operator==
        // decides.
        size_t operator()(const CellKey& k) const
        {
            uint64_t h = static_cast<uint64_t>(k.y) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint64_t>(k.z) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= k.n * 0xC2B2AE3D27D4EB4Full;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // The first and last pool index of one cell, with m_Next linking those between. The head gives
    // the search its lowest index first, and the tail lets Weld append without walking.
    struct Chain
    {
        uint32_t nHead, nTail;
    };

    // Maps x to its slice. For a box from 0 to 256 the slice is 1 wide: x = 10.5 gives bucket 10,
    // and x = 256 gives 256, which is limited to 255.
    uint32_t Bucket(float x) const
    {
        const float f = (x - m_fMinX) / m_fCellX;
        uint32_t n;
        // The negated comparison also sends a NaN to the last bucket. That happens for a flat
        // extent, where 0 / 0 puts every vertex with the same x in bucket 255, and it keeps a NaN
        // away from the integer cast below.
        if (!(f < static_cast<float>(kBucketCount - 1)))
            n = kBucketCount - 1;
        else if (f < 0.0f)
            n = 0;
        else
            n = static_cast<uint32_t>(f);
        QOR_CHECK(n < kBucketCount, "n >= 0 && n < kBucketCount");
        return n;
    }

    int64_t Cell(float f) const
    {
        constexpr double kLimit = 0x1p62;
        // floor, not truncation, keeps cells equally wide across zero: -0.5 of a cell goes to cell
        // -1 and 0.5 to cell 0. The clamp keeps the cast defined and leaves room for the step of
        // one cell in Weld.
        return static_cast<int64_t>(std::clamp(std::floor(f / m_dCell), -kLimit, kLimit));
    }

    // False for a vertex no other can weld with (a position that is not
    // finite under a finite tolerance): it is not filed.
    bool CellOf(const BuilderVertex& v, CellKey* pKey) const
    {
        pKey->n = Bucket(v.aPos[0]);
        if (m_bOneCell)
        {
            // Reached when the squared tolerance overflows to infinity, as
            // SetPositionTolerance(1e20f) makes it. Dividing by an infinite cell would give no
            // usable number, so all vertices of a bucket share cell 0, 0 and Matches alone
            // decides.
            pKey->y = pKey->z = 0;
            return true;
        }
        if (!Finite3(v.aPos))
            return false;
        pKey->y = Cell(v.aPos[1]);
        pKey->z = Cell(v.aPos[2]);
        return true;
    }

    float m_fMinX = 0.0f, m_fCellX = 0.0f;
    double m_dCell = 1.0;
    bool m_bOneCell = false;
    std::vector<BuilderVertex> m_Vertices;
    std::vector<uint32_t> m_Next;
    std::vector<CellKey> m_Keys;
    std::unordered_map<CellKey, Chain, CellHash> m_Cells;
};

// A run of nCount corners in m_PolygonVertices starting at nFirst. It uses an index, not a
// pointer, because that vector moves its storage as it grows.
struct PolygonRecord
{
    uint32_t nFirst;
    uint32_t nCount;
};

// Returns a new object with one reference added for the caller, who must release it or hand it on,
// or null when none could be made.
template <class T>
T* NewCounted()
{
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

// Sets the field to a new set of class T holding the pool's values.
template <class T, class E, class Fill>
void AddSet(QorCtrMember& field, const std::vector<BuilderVertex>& verts, Fill fill)
{
    // When the set cannot be made the field is left as it was, and the geometry set simply goes
    // without that attribute.
    T* pSet = NewCounted<T>();
    if (!pSet)
        return;
    E* p = QorMFGetWritableData<E>(pSet, &T::m_Elements, nullptr, static_cast<uint32_t>(verts.size()));
    if (p)
        for (size_t i = 0; i < verts.size(); ++i)
            fill(verts[i], p[i]);
    field.Set(pSet);
    // The field has the set by now, so the reference from NewCounted is given back here.
    pSet->Release();
}

template <class E>
void CopyTriple(const float* pSrc, E& out)
{
    static_assert(sizeof(E) == 3 * sizeof(float), "three floats");
    std::memcpy(&out, pSrc, sizeof(E));
}

// Rounds to the nearest byte and expects 0..1, which Color ensures by clamping: 0.5 gives 127.5 +
// 0.5 = 128, and 1 gives 255.5, cut to 255. A larger input would not fit the byte.
uint8_t ColorByte(float f)
{
    return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

// Recording and building are separate phases. BeginPolygon, the attribute calls, Vertex and
// EndPolygon only store corners and widen the box; Build then groups, welds and emits from that
// record without consuming it, so more polygons can be added and Build called again to remake
// everything. The stream interface feeds the same calls, three vertices to a polygon.
class XMeshBuilder : public QorObject<IXMeshBuilder, QOR::OnHeap>, public IXGeometryInputStream
{
    QOR_DECLARE_CLASS(XMeshBuilder)
    QOR_BEGIN_INTERFACE_MAP(XMeshBuilder)
        QOR_INTERFACE_ENTRY(IXMeshBuilder)
        QOR_INTERFACE_ENTRY(IXGeometryInputStream)
    QOR_END_INTERFACE_MAP()

public:
    ~XMeshBuilder() override { ReleaseResults(); }

    // --- IXMeshBuilder -----------------------------------------------------

    uint32_t Build() override
    {
        const bool bIdle = QOR_CHECK(m_eState == kStateIdle, "m_eState == kStateIdle");
        // The old sets go before the checks, so a refused Build also leaves the count at 0, and
        // pointers from an earlier GetGeoSet are no longer kept alive by the builder.
        ReleaseResults();
        // A polygon still open, or none begun: there is nothing whole to build.
        if (!bIdle || m_nBuildMode != 1)
            return 0;
        std::vector<PolygonRecord> aGroups[4]; // opaque triangles, transparent triangles, opaque fans, transparent fans
        for (const PolygonRecord& poly : m_Polygons)
        {
            if (poly.nCount < 3)
                continue;
            // In single-group mode nothing counts as transparent, so groups 1 and 3 stay empty and
            // every set is reported as opaque.
            const bool bTransparent = !m_nSingleGroup && !AllOpaque(poly);
            const bool bFan = poly.nCount > 3 && (m_uOptions & (1u << kOptionFans));
            // Bit 1 of the index is the fan choice and bit 0 transparency: a five-corner polygon
            // with an alpha of 0.5 goes to group 3 with fans on and to group 1 with fans off.
            aGroups[(bFan ? 2 : 0) + (bTransparent ? 1 : 0)].push_back(poly);
        }
        // All opaque sets are made before the transparent ones, so in the result list no opaque
        // set follows a transparent one.
        MakeSets(aGroups[0], false, false);
        MakeSets(aGroups[2], true, false);
        if (!m_nSingleGroup)
        {
            MakeSets(aGroups[1], false, true);
            MakeSets(aGroups[3], true, true);
        }
        return GetGeoSetCount();
    }

    uint32_t GetGeoSetCount() override { return static_cast<uint32_t>(m_Results.size()); }

    XGeoSet* GetGeoSet(uint32_t nIndex, bool* pbTransparent) override
    {
        if (!QOR_CHECK(nIndex < m_Results.size(), "nIndex < GetGeoSetCount()"))
        {
            if (pbTransparent)
                *pbTransparent = false;
            return nullptr;
        }
        if (pbTransparent)
            *pbTransparent = m_Transparent[nIndex];
        // The pointer is borrowed. The builder drops its reference on the next Build, Clear or
        // Reset and when it is destroyed, so a caller that keeps the set longer needs its own.
        return m_Results[nIndex];
    }

    HRESULT Reset() override
    {
        // Build makes nothing in mode 0, so SetBuildMode(1) is needed again after a Reset.
        m_nBuildMode = 0;
        m_nSingleGroup = 0;
        m_uOutput = 1;
        return Clear();
    }

    HRESULT Clear() override
    {
        ReleaseResults();
        m_Pool.Prepare(c_EmptyBoundBox, g_Tolerances);
        m_Polygons.clear();
        m_PolygonVertices.clear();
        m_Box = c_EmptyBoundBox;
        m_Current = BuilderVertex();
        // The weight count goes with the polygons, so a producer that writes weights must set or
        // declare it again after Clear.
        m_nWeightCount = 0;
        m_eState = kStateInitial;
        return S_OK;
    }

    uint32_t GetPolygonCount() override { return static_cast<uint32_t>(m_Polygons.size()); }

    HRESULT EnableOutput(uint32_t uBit) override { return SetBit(m_uOutput, uBit, true); }
    HRESULT DisableOutput(uint32_t uBit) override { return SetBit(m_uOutput, uBit, false); }
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    bool IsOutputEnabled(uint32_t uBit) override { return uBit < 32 && (m_uOutput >> uBit) & 1u; }
    HRESULT EnableOption(uint32_t uBit) override { return SetBit(m_uOptions, uBit, true); }
    HRESULT DisableOption(uint32_t uBit) override { return SetBit(m_uOptions, uBit, false); }
    bool IsOptionEnabled(uint32_t uBit) override { return uBit < 32 && (m_uOptions >> uBit) & 1u; }

    HRESULT SetBuildMode(int32_t nMode) override
    {
        QOR_CHECK(m_eState == kStateInitial, "m_eState == kStateInitial");
        m_nBuildMode = nMode;
        return S_OK;
    }

    HRESULT SetSingleGroup(int32_t nSingle) override
    {
        QOR_CHECK(m_eState == kStateInitial, "m_eState == kStateInitial");
        m_nSingleGroup = nSingle;
        return S_OK;
    }

    HRESULT SetWeightCount(int32_t nCount) override
    {
        if (!QOR_CHECK(nCount >= 0 && nCount <= kMaxWeightCount, "nWeightCount <= 0xffff"))
            return E_INVALIDARG;
        m_nWeightCount = static_cast<uint32_t>(nCount);
        return S_OK;
    }

    HRESULT BeginPolygon() override
    {
        QOR_CHECK(m_eState == kStateIdle || m_eState == kStateInitial,
                  "(m_eState == kStateIdle) || (m_eState == kStateInitial)");
        m_eState = kStatePolygon;
        m_Open = {static_cast<uint32_t>(m_PolygonVertices.size()), 0};
        return S_OK;
    }

    HRESULT EndPolygon() override
    {
        QOR_CHECK(m_eState == kStatePolygon, "m_eState == kStatePolygon");
        m_eState = kStateIdle;
        // Stored whatever its corner count. GetPolygonCount includes polygons of fewer than three
        // corners, while Build skips them.
        m_Polygons.push_back(m_Open);
        m_Open = {static_cast<uint32_t>(m_PolygonVertices.size()), 0};
        return S_OK;
    }

    HRESULT Normal(float x, float y, float z) override { return Set3(m_Current.aNormal, x, y, z); }
    HRESULT Binormal(float x, float y, float z) override { return Set3(m_Current.aBinormal, x, y, z); }
    HRESULT Tangent(float x, float y, float z) override { return Set3(m_Current.aTangent, x, y, z); }

    HRESULT Color(float r, float g, float b, float a) override
    {
        const float aIn[4] = {r, g, b, a};
        // Clamping comes before the exact comparison in Matches, so reds of 1.2 and 1.0 are equal
        // and can weld. It also gives ColorByte its range.
        for (int i = 0; i < 4; ++i)
            m_Current.aColor[i] = std::clamp(aIn[i], 0.0f, 1.0f);
        return S_OK;
    }

    HRESULT TexCoord(float u, float v, uint32_t nTexUnit) override
    {
        if (!QOR_CHECK(nTexUnit < kTU, "nTexUnit < kTU"))
            return E_INVALIDARG;
        m_Current.aTex[nTexUnit][0] = u;
        m_Current.aTex[nTexUnit][1] = v;
        return S_OK;
    }

    // Needs a weight count set beforehand and refuses more weights than that.
    HRESULT Weights(const float* pWeights, uint32_t nCount) override
    {
        if (!QOR_CHECK(m_nWeightCount != 0 && nCount <= m_nWeightCount && (pWeights || nCount == 0),
                       "nCount <= m_nWeightCount"))
            return E_INVALIDARG;
        // Filled with zeros to the full count first, so a short list is padded: with a count of 4,
        // the weights 0.7 and 0.3 become 0.7, 0.3, 0, 0.
        m_Current.weights.assign(m_nWeightCount, 0.0f);
        std::copy(pWeights, pWeights + nCount, m_Current.weights.begin());
        return S_OK;
    }

    // Completes a corner: the position joins the current attributes and the whole is copied into
    // the record. The attributes are not reset afterwards, so a normal or colour given once holds
    // for later corners until it is changed.
    HRESULT Vertex(float x, float y, float z) override
    {
        if (m_eState == kStatePolygon)
        {
            Set3(m_Current.aPos, x, y, z);
            m_PolygonVertices.push_back(m_Current);
            ++m_Open.nCount;
        }
        // The box has to cover each recorded corner, because Prepare derives the bucket and cell
        // sizes from it.
        Widen(x, m_Box.min_x, m_Box.max_x);
        Widen(y, m_Box.min_y, m_Box.max_y);
        Widen(z, m_Box.min_z, m_Box.max_z);
        return S_OK;
    }

    // Stored squared to match DistanceSq3: a tolerance of 0.01 is kept as 0.0001.
    HRESULT SetPositionTolerance(float t) override { return Store(g_Tolerances.fPositionSq, t * t); }
    HRESULT SetNormalTolerance(float t) override { return Store(g_Tolerances.fNormalSq, t * t); }
    HRESULT SetColorTolerance(float t) override { return Store(g_Tolerances.fColorSq, t * t); }
    HRESULT SetWeightTolerance(float t) override { return Store(g_Tolerances.fWeight, t); }
    HRESULT SetTexCoordTolerance(float t) override { return Store(g_Tolerances.fTexCoordSq, t * t); }

    HRESULT WeightsFromList(std::vector<float> weights) override
    {
        // The list is taken at any length. Matches and AddVertexSets read entries missing from it
        // as zero.
        m_Current.weights = std::move(weights);
        return S_OK;
    }

    // --- IXGeometryInputStream ---------------------------------------------

    HRESULT BeginStream(uint32_t) override { return S_OK; }

    HRESULT DeclareAttribute(uint32_t uKind, uint32_t, uint32_t uCount) override
    {
        // Only the weights need their count kept; the other attributes have fixed sizes and are
        // just accepted. A count above the limit is passed as -1, so that SetWeightCount refuses
        // it and the cast cannot wrap.
        if (uKind == kGeoAttrWeights)
            return SetWeightCount(uCount > static_cast<uint32_t>(kMaxWeightCount) ? -1 : static_cast<int32_t>(uCount));
        return S_OK;
    }

    HRESULT BeginPrimitives(uint32_t uType) override
    {
        if (uType != 0)
            return E_FAIL;
        m_nStreamVertexCount = 0;
        return S_OK;
    }

    HRESULT EndPrimitives() override
    {
        QOR_CHECK(m_nStreamVertexCount == 0, "mVertexCount==0");
        return S_OK;
    }

    HRESULT SetAttribute(uint32_t uKind, uint32_t, const float* p) override
    {
        if (!p)
            return E_POINTER;
        switch (uKind)
        {
        case kGeoAttrPosition:
            // The position is only held here, because Vertex is what completes a corner. A
            // producer may thus send the attributes of a vertex in any order before EmitVertex.
            std::copy(p, p + 3, m_aPendingPosition);
            return S_OK;
        case kGeoAttrTexCoord:
            return TexCoord(p[0], p[1], 0);
        case kGeoAttrColor:
            return Color(p[0], p[1], p[2], p[3]);
        case kGeoAttrNormal:
            return Normal(p[0], p[1], p[2]);
        case kGeoAttrBinormal:
            return Binormal(p[0], p[1], p[2]);
        case kGeoAttrTangent:
            return Tangent(p[0], p[1], p[2]);
        case kGeoAttrWeights:
            return Weights(p, m_nWeightCount);
        default:
            QOR_CHECK(false, "false");
            return E_INVALIDARG;
        }
    }

    // Opens a polygon at the first vertex of each triangle and closes it at the third, so six
    // calls record two polygons and leave the builder idle, ready for Build.
    HRESULT EmitVertex() override
    {
        if (m_nStreamVertexCount == 0)
            BeginPolygon();
        Vertex(m_aPendingPosition[0], m_aPendingPosition[1], m_aPendingPosition[2]);
        if (++m_nStreamVertexCount == 3)
        {
            EndPolygon();
            m_nStreamVertexCount = 0;
        }
        return S_OK;
    }

private:
    static HRESULT SetBit(uint32_t& uBits, uint32_t uBit, bool bOn)
    {
        if (!QOR_CHECK(uBit < 32, "uBit < 32"))
            return E_INVALIDARG;
        uBits = bOn ? (uBits | (1u << uBit)) : (uBits & ~(1u << uBit));
        return S_OK;
    }
    static HRESULT Set3(float* p, float x, float y, float z)
    {
        p[0] = x;
        p[1] = y;
        p[2] = z;
        return S_OK;
    }
    static HRESULT Store(float& rTolerance, float fValue)
    {
        rTolerance = fValue;
        return S_OK;
    }
    // Two separate tests, since one value may have to move both ends of a box that holds nothing
    // yet. A NaN fails both and leaves the box alone.
    static void Widen(float f, float& rMin, float& rMax)
    {
        if (f < rMin)
            rMin = f;
        if (f > rMax)
            rMax = f;
    }

    // A single corner with an alpha other than exactly 1 makes the whole polygon transparent.
    bool AllOpaque(const PolygonRecord& poly) const
    {
        for (uint32_t i = 0; i < poly.nCount; ++i)
            if (m_PolygonVertices[poly.nFirst + i].aColor[3] != 1.0f)
                return false;
        return true;
    }

    void ReleaseResults()
    {
        for (XGeoSet* p : m_Results)
            p->Release();
        m_Results.clear();
        m_Transparent.clear();
    }

    // Makes the geometry sets of one group. Each set addresses at most
    // 65536 welded vertices: a polygon that would take a set past that
    // starts the next set, so indices never wrap.
    void MakeSets(const std::vector<PolygonRecord>& group, bool bFan, bool bTransparent)
    {
        if (group.empty())
            return;
        m_Pool.Prepare(m_Box, g_Tolerances);
        std::vector<uint16_t> indices, lengths;
        // Kept at 32 bits because a polygon that overflows the set gets pool indices above 65535
        // before it is taken back. They are narrowed only once the pool is known to fit.
        std::vector<uint32_t> welded;
        uint32_t nPrimitives = 0;
        for (const PolygonRecord& poly : group)
        {
            // A fan's length is 16 bits.
            if (bFan && poly.nCount > 0xFFFF)
            {
                LogDropped(poly.nCount);
                continue;
            }
            // Runs at most twice per polygon. With 65535 vertices in the pool, a triangle that
            // adds two makes 65537; the pool goes back to 65535, that set is emitted, and the
            // second pass welds the triangle into an empty pool.
            for (;;)
            {
                const size_t nBefore = m_Pool.Size();
                welded.clear();
                for (uint32_t k = 0; k < poly.nCount; ++k)
                    welded.push_back(m_Pool.Weld(m_PolygonVertices[poly.nFirst + k], g_Tolerances));
                if (m_Pool.Size() <= kMaxSetVertices)
                    break;
                m_Pool.Truncate(nBefore);
                welded.clear();
                if (nBefore == 0)
                    break; // not even an empty set holds it
                // Must come before Prepare, since EmitSet reads the vertices of the finished set
                // from the pool. The pool is not empty here, so at least one primitive has been
                // recorded.
                EmitSet(bFan, bTransparent, indices, lengths, nPrimitives);
                m_Pool.Prepare(m_Box, g_Tolerances);
                indices.clear();
                lengths.clear();
                nPrimitives = 0;
            }
            if (welded.empty())
            {
                LogDropped(poly.nCount);
                continue;
            }
            if (bFan)
            {
                // Every corner is written, even one that welded to another, so the number of
                // indices agrees with the length pushed below.
                for (uint32_t w : welded)
                    indices.push_back(static_cast<uint16_t>(w));
                lengths.push_back(static_cast<uint16_t>(poly.nCount));
                ++nPrimitives;
            }
            else
                for (size_t k = 1; k + 1 < welded.size(); ++k)
                {
                    // Triangles share the first corner: five corners give 0 1 2, 0 2 3 and 0 3 4,
                    // so n corners make n - 2 triangles. One whose corners welded together is kept
                    // with a repeated index.
                    indices.insert(indices.end(), {static_cast<uint16_t>(welded[0]), static_cast<uint16_t>(welded[k]),
                                                   static_cast<uint16_t>(welded[k + 1])});
                    ++nPrimitives;
                }
        }
        // Emits the last, partly filled set. The count is zero when every polygon of the group was
        // left out, and then no empty set is made.
        if (nPrimitives)
            EmitSet(bFan, bTransparent, indices, lengths, nPrimitives);
    }

    static void LogDropped(uint32_t nCorners)
    {
        XSAux::QorGetWarningStream()->Printf(
            "Mesh builder: a polygon of %u corners does not fit one 16-bit indexed geometry set; it is left out\n",
            nCorners);
    }

    // Makes one geometry set from the index lists and the vertices now in the pool, and appends it
    // to the results. Without both the geometry and the index object nothing is added, and
    // whichever exists is released.
    void EmitSet(bool bFan, bool bTransparent, const std::vector<uint16_t>& indices,
                 const std::vector<uint16_t>& lengths, uint32_t nPrimitives)
    {
        XIndexedGeoSet* pGeo = bFan ? static_cast<XIndexedGeoSet*>(NewCounted<XIndexedTriangleFanSet>())
                                    : static_cast<XIndexedGeoSet*>(NewCounted<XIndexedTriangleSet>());
        XIndexSet* pIndexSet = NewCounted<XIndexSet>();
        if (!pGeo || !pIndexSet)
        {
            if (pGeo)
                pGeo->Release();
            if (pIndexSet)
                pIndexSet->Release();
            return;
        }
        CopyInto(pIndexSet, &XIndexSet::m_Index, indices);
        pGeo->m_pIndexSet.Set(pIndexSet);
        pIndexSet->Release();
        if (bFan)
            CopyInto(static_cast<XIndexedTriangleFanSet*>(pGeo), &XIndexedTriangleFanSet::m_FanLength, lengths);
        // Counts fans in a fan set and triangles in a triangle set.
        pGeo->m_uPrimitiveCount = nPrimitives;
        AddVertexSets(pGeo);
        pGeo->SetInternalFlags(pGeo->GetInternalFlags() | 1u);
        // The reference from NewCounted passes to m_Results, so there is no Release here;
        // ReleaseResults gives it back. The transparency flag is pushed alongside to keep both
        // lists parallel.
        m_Results.push_back(pGeo);
        m_Transparent.push_back(bTransparent);
    }

    template <class C, class D>
    static void CopyInto(D* pCtr, QorMFMember C::*pField, const std::vector<uint16_t>& values)
    {
        uint16_t* p = QorMFGetWritableData<uint16_t>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
        if (p && !values.empty())
            std::memcpy(p, values.data(), values.size() * sizeof(uint16_t));
    }

    void AddVertexSets(XGeoSet* pGeo)
    {
        // Every attribute set is written from this one list in pool order, so a single index
        // addresses the same vertex in all of them.
        const std::vector<BuilderVertex>& verts = m_Pool.Vertices();
        const uint32_t nVerts = static_cast<uint32_t>(verts.size());
        AddSet<XCoord3fSet, XCoord3f>(pGeo->m_pCoordSet, verts,
                                      [](const BuilderVertex& v, XCoord3f& o) { CopyTriple(v.aPos, o); });
        if (m_uOutput & (1u << kOutputNormals))
            AddSet<XNormal3fSet, XNormal3f>(pGeo->m_pNormalSet, verts,
                                            [](const BuilderVertex& v, XNormal3f& o) { CopyTriple(v.aNormal, o); });
        // Binormals and tangents have no output bit and are written for every set; they are zero
        // where the producer gave none.
        AddSet<XBinormal3fSet, XNormal3f>(pGeo->m_pBiNormalSet, verts,
                                          [](const BuilderVertex& v, XNormal3f& o) { CopyTriple(v.aBinormal, o); });
        AddSet<XTangent3fSet, XNormal3f>(pGeo->m_pTangentSet, verts,
                                         [](const BuilderVertex& v, XNormal3f& o) { CopyTriple(v.aTangent, o); });
        if (m_uOutput & (1u << kOutputColors))
            AddSet<XColor4ubSet, XColor4ub>(pGeo->m_pColorSet, verts, [](const BuilderVertex& v, XColor4ub& o) {
                o = {ColorByte(v.aColor[0]), ColorByte(v.aColor[1]), ColorByte(v.aColor[2]), ColorByte(v.aColor[3])};
            });
        AddTexCoords(pGeo, verts);
        if (m_nWeightCount)
        {
            XWeightSet* pWeights = NewCounted<XWeightSet>();
            if (pWeights)
            {
                pWeights->m_uWeightCount = static_cast<uint16_t>(m_nWeightCount);
                // The product fits 32 bits even at both limits: 65536 vertices times 65535 weights
                // is 4294901760. Weights lie vertex by vertex, so with a count of 4, weight 1 of
                // vertex 2 is at 2 * 4 + 1 = 9.
                float* p = QorMFGetWritableData<float>(pWeights, &XWeightSet::m_Weight, nullptr,
                                                       nVerts * m_nWeightCount);
                // Each vertex gives exactly the weight count: missing weights
                // are zero, extra ones are dropped.
                if (p)
                    for (uint32_t i = 0; i < nVerts; ++i)
                        for (uint32_t w = 0; w < m_nWeightCount; ++w)
                            p[i * m_nWeightCount + w] = w < verts[i].weights.size() ? verts[i].weights[w] : 0.0f;
                pGeo->m_pWeightSet.Set(pWeights);
                pWeights->Release();
            }
        }
    }

    void AddTexCoords(XGeoSet* pGeo, const std::vector<BuilderVertex>& verts)
    {
        // Counts set bits upwards from bit 3 and stops at the first gap: bits 3 and 4 give two
        // units, while bit 4 alone gives none and no texture coordinates are written.
        uint32_t nActive = 0;
        while (kOutputTexUnit0 + nActive < 32 && (m_uOutput >> (kOutputTexUnit0 + nActive)) & 1u)
            ++nActive;
        if (nActive == 0)
            return;
        XTexCoord2fSet* aUnits[kTU] = {};
        for (uint32_t u = 0; u < kTU; ++u)
        {
            QorCtrMember holder;
            AddSet<XTexCoord2fSet, XCoord2f>(holder, verts, [u](const BuilderVertex& v, XCoord2f& o) {
                o = {v.aTex[u][0], v.aTex[u][1]};
            });
            aUnits[u] = static_cast<XTexCoord2fSet*>(holder.Get());
            // holder lasts for one pass of the loop only. This extra reference keeps the set
            // usable after it, and the loop at the end of the method gives it back.
            if (aUnits[u])
                aUnits[u]->AddRef();
        }
        // A single active unit is attached directly, without the multi-unit container, and the set
        // made for unit 1 is then simply released.
        if (nActive == 1)
            pGeo->m_pTexCoordSet.Set(aUnits[0]);
        else
        {
            QOR_CHECK(kTU >= nActive, "uNumSets >= uNumActiveTexCoords");
            XMultiTexCoordSet* pMulti = NewCounted<XMultiTexCoordSet>();
            if (pMulti)
            {
                for (XTexCoord2fSet* p : aUnits)
                    if (p)
                        QorMFAppendRef(pMulti, &XMultiTexCoordSet::m_TexCoordSets, p);
                pGeo->m_pTexCoordSet.Set(pMulti);
                pMulti->Release();
            }
        }
        for (XTexCoord2fSet* p : aUnits)
            if (p)
                p->Release();
    }

    State m_eState = kStateInitial;
    BuilderVertex m_Current;
    // Corners of all polygons end to end, in recording order; m_Polygons and m_Open refer into it
    // by index.
    std::vector<BuilderVertex> m_PolygonVertices;
    std::vector<PolygonRecord> m_Polygons;
    PolygonRecord m_Open = {0, 0};
    XBoundBox m_Box = c_EmptyBoundBox;
    uint32_t m_uOutput = 1;
    // Bit 1, the fan option, is set in this value, so polygons of more than three corners become
    // fans unless the option is disabled.
    uint32_t m_uOptions = 3;
    int32_t m_nBuildMode = 0;
    int32_t m_nSingleGroup = 0;
    uint32_t m_nWeightCount = 0;
    WeldPool m_Pool;
    // Each entry holds one reference owned by the builder. m_Transparent has the flag for the same
    // index, so both are filled and cleared together.
    std::vector<XGeoSet*> m_Results;
    std::vector<bool> m_Transparent;
    float m_aPendingPosition[3] = {0, 0, 0};
    // Vertices of the triangle now being streamed. It is 0, 1 or 2 between calls, and 0 means that
    // the next EmitVertex opens a polygon.
    uint32_t m_nStreamVertexCount = 0;
};
} // namespace

QOR_IMPLEMENT_CLASS(XMeshBuilder, XMeshBuilder, &CLSID_XMeshBuilder, &g_XSAuxUnit)
