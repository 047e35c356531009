#pragma once

#include "Components/StaticMeshComponent.h"
#include "CoreMinimal.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"

namespace ESplineMeshAxis
{
enum Type : uint8
{
	X,
	Y,
	Z,
};
}

// The curve a spline mesh bends along, in component space. Rolls are in radians.
struct FSplineMeshParams
{
	FVector StartPos = FVector::ZeroVector;
	FVector StartTangent = FVector(100.0, 0.0, 0.0);
	FVector2D StartScale = FVector2D(1.0, 1.0);
	float StartRoll = 0.f;
	FVector2D StartOffset = FVector2D(0.0, 0.0);
	FVector EndPos = FVector(100.0, 0.0, 0.0);
	FVector EndTangent = FVector(100.0, 0.0, 0.0);
	FVector2D EndScale = FVector2D(1.0, 1.0);
	float EndRoll = 0.f;
	FVector2D EndOffset = FVector2D(0.0, 0.0);
};

// The frame of the curve at one parameter value, for deforming the mesh.
struct FSplineMeshSlice
{
	// On the curve, plus the offset.
	FVector Position = FVector::ZeroVector;
	// Unit curve direction.
	FVector Direction = FVector::ForwardVector;
	// Unit cross-section axes (roll applied), perpendicular to Direction.
	FVector XAxis = FVector::RightVector;
	FVector YAxis = FVector::UpVector;
	// Cross-section scale along XAxis and YAxis.
	FVector2D Scale = FVector2D(1.0, 1.0);
};

// A static mesh bent along a cubic Hermite curve from StartPos to EndPos, with the tangents as
// given. The mesh's extent along the forward axis maps to the curve parameter 0..1; its other two
// axes make the cross-section: (Y, Z) for forward X, (Z, X) for forward Y, (X, Y) for forward
// Z, laid along the slice's XAxis and YAxis and scaled by the linearly interpolated start and
// end scale.
//
// Slice frame: XAxis = normalize(SplineUpDir x Direction), YAxis = Direction x XAxis. Where the
// direction is parallel to the up direction (vertical tangents with the default +Z up) the frame
// uses world +X as the up direction instead (world +Y if that is parallel too). A zero tangent
// takes the direction from StartPos to EndPos (world +X when they coincide).
//
// The renderer draws the current parameters. Setters with bUpdateMesh false only mark the shape
// dirty; UpdateMesh then rebuilds once (and bumps the render state serial).
class USplineMeshComponent : public UStaticMeshComponent
{
	DECLARE_CLASS(USplineMeshComponent, UStaticMeshComponent)

public:
	void SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent,
		bool bUpdateMesh = true);
	void SetStartPosition(const FVector& StartPos, bool bUpdateMesh = true);
	void SetStartTangent(const FVector& StartTangent, bool bUpdateMesh = true);
	void SetEndPosition(const FVector& EndPos, bool bUpdateMesh = true);
	void SetEndTangent(const FVector& EndTangent, bool bUpdateMesh = true);
	void SetStartScale(const FVector2D& StartScale = FVector2D(1.0, 1.0), bool bUpdateMesh = true);
	void SetEndScale(const FVector2D& EndScale = FVector2D(1.0, 1.0), bool bUpdateMesh = true);
	void SetStartRoll(float StartRoll, bool bUpdateMesh = true);
	void SetEndRoll(float EndRoll, bool bUpdateMesh = true);
	void SetStartOffset(const FVector2D& StartOffset, bool bUpdateMesh = true);
	void SetEndOffset(const FVector2D& EndOffset, bool bUpdateMesh = true);
	void SetForwardAxis(ESplineMeshAxis::Type InForwardAxis, bool bUpdateMesh = true);
	void SetSplineUpDir(const FVector& InSplineUpDir, bool bUpdateMesh = true);

	FVector GetStartPosition() const { return SplineParams.StartPos; }
	FVector GetStartTangent() const { return SplineParams.StartTangent; }
	FVector GetEndPosition() const { return SplineParams.EndPos; }
	FVector GetEndTangent() const { return SplineParams.EndTangent; }
	FVector2D GetStartScale() const { return SplineParams.StartScale; }
	FVector2D GetEndScale() const { return SplineParams.EndScale; }
	float GetStartRoll() const { return SplineParams.StartRoll; }
	float GetEndRoll() const { return SplineParams.EndRoll; }
	FVector2D GetStartOffset() const { return SplineParams.StartOffset; }
	FVector2D GetEndOffset() const { return SplineParams.EndOffset; }
	ESplineMeshAxis::Type GetForwardAxis() const { return ForwardAxis; }
	FVector GetSplineUpDir() const { return SplineUpDir; }
	const FSplineMeshParams& GetSplineParams() const { return SplineParams; }

	// Rebuilds the shape if a setter left it dirty.
	void UpdateMesh();
	bool IsMeshDirty() const { return bMeshDirty; }

	// (2a^3 - 3a^2 + 1) P0 + (a^3 - 2a^2 + a) T0 + (a^3 - a^2) T1 + (-2a^3 + 3a^2) P1
	static FVector SplineEvalPos(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent, double A);
	// The derivative of SplineEvalPos with respect to a.
	static FVector SplineEvalTangent(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent, double A);
	FVector GetPositionAtAlpha(double Alpha) const;
	FVector GetTangentAtAlpha(double Alpha) const;
	// The slice frame at Alpha (see the class comment for the degenerate cases).
	FSplineMeshSlice CalcSlice(double Alpha) const;
	// The coordinate of V along an axis.
	static double GetAxisValue(const FVector& V, ESplineMeshAxis::Type Axis);
	// A point of the mesh (mesh space) bent onto the curve (component space); MinAlongAxis and
	// MaxAlongAxis are the mesh's extent along the forward axis.
	FVector DeformPoint(const FVector& MeshPoint, double MinAlongAxis, double MaxAlongAxis) const;

	FSplineMeshParams SplineParams;
	FVector SplineUpDir = FVector::UpVector;
	ESplineMeshAxis::Type ForwardAxis = ESplineMeshAxis::X;
	// Roll and scale follow smoothstep(alpha) instead of alpha.
	bool bSmoothInterpRollScale = false;

private:
	void ShapeChanged(bool bUpdateMesh);

	bool bMeshDirty = false;
};
