// Software skinning: blends vertex positions and normals with bone matrices
// on the CPU, for skinned meshes drawn without a skinning vertex program.
//
// Matrices are 4x4 floats for row vectors: a point p becomes p x M (rows 0
// to 2 the axes, row 3 the translation). Positions and normals are three
// floats each; the weight and index streams hold k entries per vertex.
//
// Blended normals are renormalised with a table-driven reciprocal square
// root (an 8-bit seed from a 128-entry table and one Newton step) instead
// of a library square root. The table belongs to the unit module
// "SkinInvSqrt", which builds it at engine start-up and frees it at
// shutdown.
#pragma once

#include <cstdint>
#include <vector>

struct XMatrix4f;
class XOglDrawAction;
class XPaletteWeightSet;

// The module's start and stop: build and free the 128-byte table.
int32_t XSkinInvSqrtStart();
int32_t XSkinInvSqrtStop();
// The table, null while the module is stopped.
const uint8_t* XSkinInvSqrtTable();

// 1 / sqrt(a) for a positive a, to the precision one Newton step gives from
// the table's 8-bit seed. 0 gives a large finite value (about 1.96e19).
float XSkinInvSqrt(float a);

// out = sum over j < k of w[j] x (v x M_j), M_j = *ppMatrices[j] for every
// vertex (one matrix reference per weight, the same for all vertices).
// Weights after the first that are exactly zero add nothing and their
// matrices are not read.
void XSkinBlendPositions(const float* pIn, uint32_t k, const float* pWeights, const XMatrix4f* const* ppMatrices,
                         float* pOut, uint32_t nVertices);

// The same with one palette index per weight: M_j = pPalette[index j of the
// vertex]. An index at or past nBones adds nothing (reported once per call).
void XSkinBlendPalettePositions(const float* pWeights, const uint8_t* pIndices, const XMatrix4f* pPalette,
                                uint32_t nBones, const float* pIn, uint32_t k, float* pOut, uint32_t nVertices);

// Normals: s = sum over j < k of w[j] x (n x R_j), R_j the upper 3x3 of the
// palette matrix (no translation); out = s x XSkinInvSqrt(s . s). Indices
// as for the positions.
void XSkinBlendPaletteNormals(float* pOut, const uint8_t* pIndices, const XMatrix4f* pPalette, uint32_t nBones,
                              const float* pIn, uint32_t k, const float* pWeights, uint32_t nVertices);

// Whether every one of the n palette indices is below nBones; reported once
// when not.
bool XSkinIndicesBelow(const uint8_t* pIndices, uint64_t n, uint32_t nBones);

// Skinning of the geometry being drawn with the draw action's weight set and
// skin palette (XOglGeometry.cpp). Palette weights blend bone x
// inverse(world) (identity in its place, reported, when the world matrix
// has no affine inverse); per-bone weights bone x view. Each answers its
// input when there is nothing to skin or the weights cannot be used
// (reported).
//
// Positions, into the action's scratch positions.
const float* XOglSkinPositions(XOglDrawAction* pAction, const float* pIn, uint32_t nVertices);
// Normals and other directions, palette weights only, into out.
const float* XOglSkinPaletteNormals(XOglDrawAction* pAction, const float* pIn, uint32_t nVertices,
                                    std::vector<float>& out);
// Whether the set's weights and palette indices cover nVertices (reported
// when not).
bool XOglPaletteCovers(XPaletteWeightSet* pWeights, uint32_t nVertices);
