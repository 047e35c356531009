// Echo marks: the intent arrow, the bump cross and the trail over the last steps.

#include "EchoFigure.h"

#include "Components/SplineMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "EchoTypes.h"
#include "Math/MathUtility.h"
#include "Math/RotationMatrix.h"

namespace
{
// Offset of the arrow and the cross from the figure, toward the next cell.
constexpr double MarkReach = 40.0;
// All trail points lie at this world height.
constexpr double TrailHeight = 6.0;
// Float step of the sub-segment parameter.
constexpr float SubSegmentStep = 0.1666667f;

bool DiffersByMoreThanOne(const FVector& A, const FVector& B)
{
	return FMath::Abs(A.X - B.X) > 1.0 || FMath::Abs(A.Y - B.Y) > 1.0 || FMath::Abs(A.Z - B.Z) > 1.0;
}
} // namespace

void AEchoFigure::SetPreview(const FEchoPreview& Preview)
{
	if (bIsPlayer || !Preview.bActive || Preview.NextAction == EEchoAction::Wait)
	{
		Arrow->SetVisibility(false);
		BumpX1->SetVisibility(false);
		BumpX2->SetVisibility(false);
		return;
	}

	Arrow->SetVisibility(true);
	BumpX1->SetVisibility(Preview.bBlocked);
	BumpX2->SetVisibility(Preview.bBlocked);

	const FIntPoint Step = ActionDelta(Preview.NextAction);
	const double Dx = Step.X;
	const double Dy = Step.Y;
	const FVector Direction(Dx, Dy, 0.0);

	// A flat arrowhead on the floor: cone axis along the move, its X axis vertical.
	Arrow->SetRelativeRotation(FRotationMatrix::MakeFromZX(Direction, FVector(0.0, 0.0, 1.0)).Rotator());
	Arrow->SetRelativeLocation(FVector(MarkReach * Dx, MarkReach * Dy, 4.0));
	Arrow->SetRelativeScale3D(FVector(0.04, 0.26, 0.3));

	// Two bars at right angles, each 45 degrees off the move direction.
	const double Yaw = FMath::RadiansToDegrees(std::atan2(Dy, Dx));
	const FVector CrossLocation(MarkReach * Dx, MarkReach * Dy, 7.0);
	const FVector BarScale(0.42, 0.07, 0.03);
	BumpX1->SetRelativeLocation(CrossLocation);
	BumpX1->SetRelativeRotation(FRotator(0.0, Yaw + 45.0, 0.0));
	BumpX1->SetRelativeScale3D(BarScale);
	BumpX2->SetRelativeLocation(CrossLocation);
	BumpX2->SetRelativeRotation(FRotator(0.0, Yaw - 45.0, 0.0));
	BumpX2->SetRelativeScale3D(BarScale);
}

void AEchoFigure::UpdateTrail()
{
	// The recorded targets, then the current one, all at trail height.
	FVector Points[MaxTrailPoints + 1];
	int32 NumPoints = 0;
	for (const FVector& Point : TrailPoints)
	{
		if (NumPoints < MaxTrailPoints)
		{
			Points[NumPoints++] = Point;
		}
	}
	Points[NumPoints++] = MoveTarget;
	for (int32 Index = 0; Index < NumPoints; ++Index)
	{
		Points[Index].Z = TrailHeight;
	}
	const int32 Last = NumPoints - 1;

	for (int32 SegmentIndex = 0; SegmentIndex < TrailSegments.Num(); ++SegmentIndex)
	{
		USplineMeshComponent* Segment = TrailSegments[SegmentIndex].Get();
		if (!Segment)
		{
			continue;
		}
		// The three spans are the last three gaps of the points.
		const int32 Span = SegmentIndex / SegmentsPerSpan;
		const int32 Sub = SegmentIndex % SegmentsPerSpan;
		const int32 K = NumPoints - (NumTrailSegments / SegmentsPerSpan + 1) + Span;
		if (bIsPlayer || K < 0 || K + 1 > Last || !DiffersByMoreThanOne(Points[K], Points[K + 1]))
		{
			Segment->SetVisibility(false);
			continue;
		}

		// Catmull-Rom tangents, one-sided at the ends.
		const FVector& P0 = Points[K];
		const FVector& P1 = Points[K + 1];
		const FVector T0 = K == 0 ? P1 - P0 : (P1 - Points[K - 1]) * 0.5;
		const FVector T1 = K + 1 == Last ? P1 - P0 : (Points[K + 2] - P0) * 0.5;

		const double Start = static_cast<double>(static_cast<float>(Sub) * SubSegmentStep);
		const double End = static_cast<double>(static_cast<float>(Sub + 1) * SubSegmentStep);
		const FVector StartPos = USplineMeshComponent::SplineEvalPos(P0, T0, P1, T1, Start);
		const FVector EndPos = USplineMeshComponent::SplineEvalPos(P0, T0, P1, T1, End);
		const FVector StartTangent = USplineMeshComponent::SplineEvalTangent(P0, T0, P1, T1, Start) / 6.0;
		const FVector EndTangent = USplineMeshComponent::SplineEvalTangent(P0, T0, P1, T1, End) / 6.0;

		Segment->SetWorldLocationAndRotation(FVector::ZeroVector, FRotator::ZeroRotator);
		Segment->SetStartAndEnd(StartPos, StartTangent, EndPos, EndTangent, true);
		Segment->SetVisibility(true);
	}
}
