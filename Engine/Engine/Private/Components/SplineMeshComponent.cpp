/*
 * Bends a mesh along one cubic Hermite segment given by two end points and two tangents, with
 * scale, roll and offset blended between the ends. The setters store a value and mark the shape
 * dirty; the render state is marked only through UpdateMesh, at once or when the caller asks for
 * it. DeformPoint turns a mesh vertex into an alpha along the forward axis, has CalcSlice build
 * the cross-section frame there, and places the vertex's other two coordinates in that frame.
 */
#include "Components/SplineMeshComponent.h"

#include "UObject/PropertyJson.h"

#include <cmath>

IMPLEMENT_CLASS(USplineMeshComponent)
{
}

void USplineMeshComponent::ShapeChanged(bool bUpdateMesh)
{
	// To change several values at the cost of one render update, pass false to the setters and
	// call UpdateMesh once at the end. Until then the new values already affect the evaluation
	// methods, which read SplineParams directly.
	bMeshDirty = true;
	if (bUpdateMesh)
	{
		UpdateMesh();
	}
}

void USplineMeshComponent::UpdateMesh()
{
	// Does nothing when no setter has run since the last update, so repeated calls are cheap.
	if (bMeshDirty)
	{
		bMeshDirty = false;
		MarkRenderStateDirty();
	}
}

void USplineMeshComponent::SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent,
	bool bUpdateMesh)
{
	SplineParams.StartPos = StartPos;
	SplineParams.StartTangent = StartTangent;
	SplineParams.EndPos = EndPos;
	SplineParams.EndTangent = EndTangent;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetStartPosition(const FVector& StartPos, bool bUpdateMesh)
{
	SplineParams.StartPos = StartPos;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetStartTangent(const FVector& StartTangent, bool bUpdateMesh)
{
	SplineParams.StartTangent = StartTangent;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetEndPosition(const FVector& EndPos, bool bUpdateMesh)
{
	SplineParams.EndPos = EndPos;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetEndTangent(const FVector& EndTangent, bool bUpdateMesh)
{
	SplineParams.EndTangent = EndTangent;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetStartScale(const FVector2D& StartScale, bool bUpdateMesh)
{
	SplineParams.StartScale = StartScale;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetEndScale(const FVector2D& EndScale, bool bUpdateMesh)
{
	SplineParams.EndScale = EndScale;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetStartRoll(float StartRoll, bool bUpdateMesh)
{
	SplineParams.StartRoll = StartRoll;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetEndRoll(float EndRoll, bool bUpdateMesh)
{
	SplineParams.EndRoll = EndRoll;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetStartOffset(const FVector2D& StartOffset, bool bUpdateMesh)
{
	SplineParams.StartOffset = StartOffset;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetEndOffset(const FVector2D& EndOffset, bool bUpdateMesh)
{
	SplineParams.EndOffset = EndOffset;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetForwardAxis(ESplineMeshAxis::Type InForwardAxis, bool bUpdateMesh)
{
	ForwardAxis = InForwardAxis;
	ShapeChanged(bUpdateMesh);
}

void USplineMeshComponent::SetSplineUpDir(const FVector& InSplineUpDir, bool bUpdateMesh)
{
	// Stored at unit length. A zero vector stays zero, which CalcSlice reads as a request for the
	// world up vector.
	SplineUpDir = InSplineUpDir.GetSafeNormal();
	ShapeChanged(bUpdateMesh);
}

FVector USplineMeshComponent::SplineEvalPos(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent, double A)
{
	const double A2 = A * A;
	const double A3 = A2 * A;
	// The position weights add up to 1 for any A. At A = 0.5 the four weights are 0.5, 0.125,
	// -0.125 and 0.5, so ends at 0 and 100 with both tangents 100 give 50 + 12.5 - 12.5 = 50.
	return StartPos * (2.0 * A3 - 3.0 * A2 + 1.0) + StartTangent * (A3 - 2.0 * A2 + A) + EndTangent * (A3 - A2) + EndPos * (-2.0 * A3 + 3.0 * A2);
}

FVector USplineMeshComponent::SplineEvalTangent(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent,
	double A)
{
	const double A2 = A * A;
	// Derivative of SplineEvalPos with respect to A, so its length depends on the tangents and is
	// not 1. The same example at A = 0.5 gives 150 - 25 - 25 = 100.
	return StartPos * (6.0 * A2 - 6.0 * A) + StartTangent * (3.0 * A2 - 4.0 * A + 1.0) + EndTangent * (3.0 * A2 - 2.0 * A) + EndPos * (-6.0 * A2 + 6.0 * A);
}

FVector USplineMeshComponent::GetPositionAtAlpha(double Alpha) const
{
	return SplineEvalPos(SplineParams.StartPos, SplineParams.StartTangent, SplineParams.EndPos, SplineParams.EndTangent, Alpha);
}

FVector USplineMeshComponent::GetTangentAtAlpha(double Alpha) const
{
	return SplineEvalTangent(SplineParams.StartPos, SplineParams.StartTangent, SplineParams.EndPos, SplineParams.EndTangent, Alpha);
}

FSplineMeshSlice USplineMeshComponent::CalcSlice(double Alpha) const
{
	constexpr double Tiny = 1.e-8;
	FSplineMeshSlice Slice;
	FVector Direction = GetTangentAtAlpha(Alpha).GetSafeNormal(Tiny);
	// The tangent can vanish, for example at an end whose tangent is zero. The straight line
	// between the ends stands in for it, and a fixed axis does when the ends coincide too.
	if (Direction.IsZero())
	{
		Direction = (SplineParams.EndPos - SplineParams.StartPos).GetSafeNormal(Tiny);
		if (Direction.IsZero())
		{
			Direction = FVector::ForwardVector;
		}
	}
	FVector Up = SplineUpDir.IsZero() ? FVector::UpVector : SplineUpDir;
	FVector BaseX = (Up ^ Direction).GetSafeNormal(Tiny);
	// Up and Direction are parallel here, so their cross product has no direction. Direction
	// cannot be parallel to both the forward and the right vector, so one of the two fallbacks
	// yields an axis.
	if (BaseX.IsZero())
	{
		BaseX = (FVector::ForwardVector ^ Direction).GetSafeNormal(Tiny);
		if (BaseX.IsZero())
		{
			BaseX = (FVector::RightVector ^ Direction).GetSafeNormal(Tiny);
		}
	}
	// Both inputs are unit length and perpendicular, so the result needs no normalising. Direction
	// (1,0,0) with up (0,0,1) gives BaseX (0,1,0) and BaseY (0,0,1).
	const FVector BaseY = Direction ^ BaseX;

	// Smoothing eases roll and scale only; the offset below stays linear in Alpha. An Alpha of
	// 0.25 becomes 0.15625.
	const double Interp = bSmoothInterpRollScale ? Alpha * Alpha * (3.0 - 2.0 * Alpha) : Alpha;
	const FVector2D Offset = SplineParams.StartOffset + (SplineParams.EndOffset - SplineParams.StartOffset) * Alpha;
	const double Roll = static_cast<double>(SplineParams.StartRoll) + (static_cast<double>(SplineParams.EndRoll) - static_cast<double>(SplineParams.StartRoll)) * Interp;
	const double CosRoll = std::cos(Roll);
	const double SinRoll = std::sin(Roll);

	// The offset follows the unrolled axes, so roll turns the section about its shifted centre
	// instead of swinging it around the spline.
	Slice.Position = GetPositionAtAlpha(Alpha) + BaseX * Offset.X + BaseY * Offset.Y;
	Slice.Direction = Direction;
	// Roll is in radians. A quarter turn makes XAxis equal to -BaseY and YAxis equal to BaseX.
	Slice.XAxis = BaseX * CosRoll - BaseY * SinRoll;
	Slice.YAxis = BaseY * CosRoll + BaseX * SinRoll;
	Slice.Scale = SplineParams.StartScale + (SplineParams.EndScale - SplineParams.StartScale) * Interp;
	return Slice;
}

double USplineMeshComponent::GetAxisValue(const FVector& V, ESplineMeshAxis::Type Axis)
{
	switch (Axis)
	{
	case ESplineMeshAxis::Y: return V.Y;
	case ESplineMeshAxis::Z: return V.Z;
	case ESplineMeshAxis::X:
	default: return V.X;
	}
}

FVector USplineMeshComponent::DeformPoint(const FVector& MeshPoint, double MinAlongAxis, double MaxAlongAxis) const
{
	const double Length = MaxAlongAxis - MinAlongAxis;
	// Not clamped: a vertex outside the given range extrapolates the curve. For a range of -50 to
	// 50, coordinate 0 gives 0.5; a range of zero length puts every vertex at the start.
	const double Alpha = Length != 0.0 ? (GetAxisValue(MeshPoint, ForwardAxis) - MinAlongAxis) / Length : 0.0;
	double CrossX = MeshPoint.Y;
	double CrossY = MeshPoint.Z;
	// The cross axes follow the forward axis in cyclic order, X with (Y, Z), Y with (Z, X) and Z
	// with (X, Y), so changing the axis does not mirror the mesh.
	if (ForwardAxis == ESplineMeshAxis::Y)
	{
		CrossX = MeshPoint.Z;
		CrossY = MeshPoint.X;
	}
	else if (ForwardAxis == ESplineMeshAxis::Z)
	{
		CrossX = MeshPoint.X;
		CrossY = MeshPoint.Y;
	}
	const FSplineMeshSlice Slice = CalcSlice(Alpha);
	return Slice.Position + Slice.XAxis * (CrossX * Slice.Scale.X) + Slice.YAxis * (CrossY * Slice.Scale.Y);
}
