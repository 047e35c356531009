#pragma once

#include "CoreMinimal.h"

// Debug output of the geometry functions. Never created here: every Debug parameter is
// accepted and ignored (callers pass null).
class UGeometryScriptDebug;

// One closed 2D loop. Counter-clockwise (positive shoelace area, X right and Y up) reads as an
// outer boundary.
struct FGeometryScriptSimplePolygon
{
	TArray<FVector2D> Vertices;

	void Reset() { Vertices.Reset(); }
};

// An outer loop (counter-clockwise) with its holes (clockwise).
struct FGeometryScriptGeneralPolygon
{
	TArray<FVector2D> Outer;
	TArray<TArray<FVector2D>> Holes;
};

// A set of regions, each an outer boundary with holes; islands inside a hole are polygons of
// their own.
struct FGeometryScriptGeneralPolygonList
{
	TArray<FGeometryScriptGeneralPolygon> Polygons;

	void Reset() { Polygons.Reset(); }
};

enum class EGeometryScriptPolyOffsetJoinType : uint8
{
	Square,
	Miter,
	Round
};

struct FGeometryScriptPolygonOffsetOptions
{
	EGeometryScriptPolyOffsetJoinType JoinType = EGeometryScriptPolyOffsetJoinType::Square;
	// Miter joins longer than MiterLimit times the offset are squared off.
	double MiterLimit = 2.0;
	// Only meaningful for open paths; closed polygons always offset one side.
	bool bOffsetBothSides = false;
	// Round joins: the natural step count (a chord sag of 0.01 units) is scaled by this...
	double StepsPerRadianScale = 1.0;
	// ...and capped at this many steps per radian when positive. The count is then rounded so
	// that a quarter turn takes a whole number (at least 2) of equal steps.
	double MaximumStepsPerRadian = -1.0;
};

enum class EGeometryScriptPrimitivePolygroupMode : uint8
{
	SingleGroup,
	PerFace,
	PerQuad
};

enum class EGeometryScriptPrimitiveUVMode : uint8
{
	// The bounding box fitted into the unit square, aspect kept.
	Uniform,
	// The bounding box stretched onto the unit square.
	ScaleToFill
};

struct FGeometryScriptPrimitiveOptions
{
	// Accepted for compatibility; the mesh stores no polygroups.
	EGeometryScriptPrimitivePolygroupMode PolygroupMode = EGeometryScriptPrimitivePolygroupMode::PerQuad;
	bool bFlipOrientation = false;
	EGeometryScriptPrimitiveUVMode UVMode = EGeometryScriptPrimitiveUVMode::Uniform;
	int32 MaterialID = 0;
};

struct FGeometryScriptPolygonsTriangulationOptions
{
	// Keep the triangles of a list that failed to triangulate cleanly.
	bool bStillAppendOnTriangulationError = true;
};

enum class EGeometryScriptLinearExtrudeDirection : uint8
{
	FixedDirection,
	AverageFaceNormal
};

enum class EGeometryScriptPolyOperationArea : uint8
{
	EntireSelection,
	PerPolygroup,
	PerTriangle
};

enum class EGeometryScriptMeshEditPolygroupMode : uint8
{
	PreserveExisting,
	AutoGenerateNew,
	SetConstant
};

// Accepted for compatibility; the mesh stores no polygroups.
struct FGeometryScriptMeshEditPolygroupOptions
{
	EGeometryScriptMeshEditPolygroupMode GroupMode = EGeometryScriptMeshEditPolygroupMode::PreserveExisting;
	int32 ConstantGroup = 0;
};

struct FGeometryScriptMeshLinearExtrudeOptions
{
	double Distance = 1.0;
	EGeometryScriptLinearExtrudeDirection DirectionMode = EGeometryScriptLinearExtrudeDirection::FixedDirection;
	FVector Direction = FVector(0.0, 0.0, 1.0);
	// Only EntireSelection is implemented; the other modes extrude the whole selection too.
	EGeometryScriptPolyOperationArea AreaMode = EGeometryScriptPolyOperationArea::EntireSelection;
	FGeometryScriptMeshEditPolygroupOptions GroupOptions;
	// Side UVs are world units / 100 times this.
	float UVScale = 1.0f;
	// An open sheet extruded as a whole becomes a closed solid (a bottom copy is kept).
	bool bSolidsToShells = true;
};

enum class EGeometryScriptMeshBevelSelectionMode : uint8
{
	// The border loops of the selected triangle region.
	TriangleArea
};

struct FGeometryScriptMeshBevelSelectionOptions
{
	double BevelDistance = 1.0;
	// New faces take the material of the region face they border instead of SetMaterialID.
	bool bInferMaterialID = false;
	int32 SetMaterialID = 0;
	// Extra rows across the bevel: Subdivisions + 1 facets.
	int32 Subdivisions = 0;
	// 0: a flat chamfer, 1: a quarter-round profile.
	float RoundWeight = 1.0f;
};

struct FGeometryScriptGroupLayer
{
	bool bDefaultLayer = true;
	int32 ExtendedLayerIndex = 0;
};

struct FGeometryScriptSplitNormalsOptions
{
	bool bSplitByOpeningAngle = true;
	float OpeningAngleDeg = 15.0f;
	// Accepted for compatibility; the mesh stores no polygroups.
	bool bSplitByFaceGroup = false;
	FGeometryScriptGroupLayer GroupLayer;
};

struct FGeometryScriptCalculateNormalsOptions
{
	bool bAngleWeighted = true;
	bool bAreaWeighted = true;
};
