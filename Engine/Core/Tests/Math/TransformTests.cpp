/*
 * Checks FTransform against hand-worked points and equivalent matrices, then FBox, including how a
 * box is carried through a transform. A transform scales, rotates and then translates, and A * B
 * applies A first, the same order as the matrices. The box tests build on this, since a
 * transformed box is the axis-aligned bound of its moved corners. The last test combines box
 * corners and view axes into a camera distance.
 */
#include "Math/Box.h"
#include "Math/RotationMatrix.h"
#include "Math/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Transform, PositionIsScaledThenRotatedThenTranslated)
{
	// Traced for the first row: (1, 0, 0) is scaled to (2, 0, 0), turned by the yaw to (0, 2, 0)
	// and moved to (10, 2, 0). Any other order of the three steps would land elsewhere.
	const FTransform T(FRotator(0.0, 90.0, 0.0), FVector(10.0, 0.0, 0.0), FVector(2.0, 1.0, 3.0));
	struct FCase
	{
		FVector Local;
		FVector World;
	};
	const FCase Cases[] = {
		{FVector(1.0, 0.0, 0.0), FVector(10.0, 2.0, 0.0)},
		{FVector(0.0, 1.0, 0.0), FVector(9.0, 0.0, 0.0)},
		{FVector(0.0, 0.0, 1.0), FVector(10.0, 0.0, 3.0)},
		{FVector(0.0, 0.0, 0.0), FVector(10.0, 0.0, 0.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Local);
		EXPECT_TRUE(T.TransformPosition(Case.Local).Equals(Case.World, 1e-12)) << T.TransformPosition(Case.Local);
		// A direction takes scale and rotation but no translation, hence the subtraction of the
		// location.
		EXPECT_TRUE(T.TransformVector(Case.Local).Equals(Case.World - T.GetLocation(), 1e-12));
		EXPECT_TRUE(T.InverseTransformPosition(Case.World).Equals(Case.Local, 1e-12));
		EXPECT_TRUE(FVector(T.ToMatrixWithScale().TransformPosition(Case.Local)).Equals(Case.World, 1e-12));
	}
	// Zero tolerance: the identity must return the point unchanged, without rounding.
	EXPECT_TRUE(FTransform::Identity.TransformPosition(FVector(1.0, 2.0, 3.0)).Equals(FVector(1.0, 2.0, 3.0), 0.0));
}

TEST(Transform, ProductAppliesTheLeftOperandFirst)
{
	const FTransform Move(FVector(10.0, 0.0, 0.0));
	const FTransform Turn(FRotator(0.0, 90.0, 0.0));
	// The origin moves to (10, 0, 0) and is then swung to (0, 10, 0). In the other order the turn
	// leaves the origin where it is and only the move shows.
	EXPECT_TRUE((Move * Turn).TransformPosition(FVector::ZeroVector).Equals(FVector(0.0, 10.0, 0.0), 1e-12));
	EXPECT_TRUE((Turn * Move).TransformPosition(FVector::ZeroVector).Equals(FVector(10.0, 0.0, 0.0), 1e-12));

	// Local * Parent maps a point through Local, then Parent (a uniformly scaled parent).
	struct FCase
	{
		FTransform Local;
		FTransform Parent;
	};
	// The local transforms may be scaled unevenly, but the parents may not. An uneven parent scale
	// over a rotated child shears it, and a scale, a rotation and a translation cannot hold a
	// shear, so the composite would no longer match the two separate steps.
	const FCase Cases[] = {
		{FTransform(FRotator(10.0, 20.0, 30.0), FVector(1.0, 2.0, 3.0), FVector(1.0, 2.0, 0.5)),
			FTransform(FRotator(-40.0, 100.0, 5.0), FVector(-7.0, 0.0, 4.0), FVector(3.0))},
		{FTransform(FRotator(0.0, -90.0, 0.0), FVector(0.0, 50.0, 0.0)), FTransform(FRotator(0.0, 0.0, 45.0), FVector(100.0, 0.0, 0.0))},
		{FTransform::Identity, FTransform(FRotator(15.0, 0.0, 0.0), FVector(0.0, 0.0, 9.0), FVector(0.5))},
	};
	const FVector Points[] = {FVector(0.0, 0.0, 0.0), FVector(1.0, -2.0, 0.5), FVector(30.0, 4.0, -8.0)};
	for (const FCase& Case : Cases)
	{
		const FTransform Composite = Case.Local * Case.Parent;
		for (const FVector& P : Points)
		{
			SCOPED_TRACE(testing::Message() << Case.Local << " then " << Case.Parent << " on " << P);
			// The reference is two separate steps, which does not depend on the product under
			// test.
			const FVector Expected = Case.Parent.TransformPosition(Case.Local.TransformPosition(P));
			EXPECT_TRUE(Composite.TransformPosition(P).Equals(Expected, 1e-9)) << Composite.TransformPosition(P);
			// The matrices compose the same way.
			const FMatrix M = Case.Local.ToMatrixWithScale() * Case.Parent.ToMatrixWithScale();
			EXPECT_TRUE(FVector(M.TransformPosition(P)).Equals(Expected, 1e-9));
		}
		// Composite * Parent^-1 gives Local back.
		EXPECT_TRUE(Composite.GetRelativeTransform(Case.Parent).Equals(Case.Local, 1e-9));
		FTransform Accumulated = Case.Local;
		Accumulated *= Case.Parent;
		// Zero tolerance again: *= has to give the same numbers as *.
		EXPECT_TRUE(Accumulated.Equals(Composite, 0.0));
	}
}

TEST(Transform, InverseUndoesTheTransform)
{
	// Scales are uniform for the same reason as above: inverting an uneven scale under a rotation
	// would need a shear. The third angle, 1.0, is in radians, as it goes to the quaternion
	// constructor.
	const FTransform Cases[] = {
		FTransform(FRotator(10.0, 20.0, 30.0), FVector(1.0, 2.0, 3.0), FVector(2.0)),
		FTransform(FRotator(-80.0, 170.0, -5.0), FVector(-100.0, 0.0, 40.0)),
		FTransform(FQuat(FVector(0.0, 0.0, 1.0), 1.0), FVector(0.0, 0.0, 0.0), FVector(0.25)),
	};
	const FVector P(5.0, -6.0, 7.0);
	for (const FTransform& T : Cases)
	{
		SCOPED_TRACE(testing::Message() << T);
		EXPECT_TRUE(T.Inverse().TransformPosition(T.TransformPosition(P)).Equals(P, 1e-9));
		EXPECT_TRUE((T * T.Inverse()).Equals(FTransform::Identity, 1e-12));
		// Scale, rotation and location are recovered from the matrix, where they are stored
		// multiplied together.
		EXPECT_TRUE(FTransform(T.ToMatrixWithScale()).Equals(T, 1e-12));
	}
}

TEST(Transform, FromAMirroringMatrix)
{
	// One negative scale factor makes the determinant negative. No rotation can mirror, so the
	// conversion has to carry the minus sign in the scale.
	const FMatrix Mirror = FScaleRotationTranslationMatrix(FVector(-2.0, 1.0, 1.0), FRotator(0.0, 30.0, 0.0), FVector(1.0, 2.0, 3.0));
	const FTransform T(Mirror);
	const FVector P(4.0, 5.0, 6.0);
	EXPECT_TRUE(T.TransformPosition(P).Equals(FVector(Mirror.TransformPosition(P)), 1e-12));
	EXPECT_LT(T.GetScale3D().X, 0.0);
	EXPECT_EQ(T.GetLocation(), FVector(1.0, 2.0, 3.0));
}

TEST(Box, ForceInitIsInvalidUntilAPointIsAdded)
{
	FBox Box(ForceInit);
	EXPECT_FALSE(Box.IsValid);
	EXPECT_EQ(Box.Min, FVector::ZeroVector);
	EXPECT_EQ(Box.Max, FVector::ZeroVector);
	// An empty box stays empty. Moving its zero corners would otherwise give a valid-looking point
	// at (5, 5, 5).
	EXPECT_FALSE(Box.TransformBy(FTransform(FVector(5.0, 5.0, 5.0))).IsValid);

	// The first point replaces the zeros in Min and Max instead of being merged with them; merging
	// would leave Min at (0, -1, 0).
	Box += FVector(3.0, -1.0, 2.0);
	EXPECT_TRUE(Box.IsValid);
	EXPECT_EQ(Box.Min, FVector(3.0, -1.0, 2.0));
	EXPECT_EQ(Box.Max, FVector(3.0, -1.0, 2.0));
	// From the second point on the box only grows, taking the smaller and the larger value on each
	// axis separately.
	Box += FVector(-1.0, 4.0, 2.5);
	EXPECT_EQ(Box.Min, FVector(-1.0, -1.0, 2.0));
	EXPECT_EQ(Box.Max, FVector(3.0, 4.0, 2.5));

	const FBox Built(FVector(0.0, 0.0, 0.0), FVector(2.0, 4.0, 6.0));
	EXPECT_TRUE(Built.IsValid);
	EXPECT_EQ(Built.GetCenter(), FVector(1.0, 2.0, 3.0));
	// The extent is half the size, measured from the centre to a face.
	EXPECT_EQ(Built.GetExtent(), FVector(1.0, 2.0, 3.0));
	EXPECT_EQ(Built.GetSize(), FVector(2.0, 4.0, 6.0));
	EXPECT_TRUE(Built.IsInside(FVector(1.0, 1.0, 1.0)));
	// A point on a face counts as outside for IsInside and as inside for IsInsideOrOn.
	EXPECT_FALSE(Built.IsInside(FVector(0.0, 1.0, 1.0)));
	EXPECT_TRUE(Built.IsInsideOrOn(FVector(0.0, 1.0, 1.0)));
	EXPECT_FALSE(Built.IsInsideOrOn(FVector(-0.1, 1.0, 1.0)));
}

TEST(Box, TransformByBoundsTheEightCorners)
{
	// A 7 x 5 board of 100-unit tiles, 120-unit doors.
	const FBox Board(FVector(-50.0, -50.0, -10.0), FVector(650.0, 450.0, 120.0));
	struct FCase
	{
		FTransform Transform;
		FVector Min;
		FVector Max;
	};
	const double Root2 = std::sqrt(2.0);
	// A yaw of 90 sends (x, y) to (-y, x): the old y range of -50 to 450 becomes -450 to 50, and
	// the offset of 100 makes it -350 to 150. A pitch of 180 negates x and z, so Min and Max have
	// to be sorted again on those axes.
	const FCase Cases[] = {
		{FTransform::Identity, FVector(-50.0, -50.0, -10.0), FVector(650.0, 450.0, 120.0)},
		{FTransform(FVector(100.0, 0.0, 5.0)), FVector(50.0, -50.0, -5.0), FVector(750.0, 450.0, 125.0)},
		{FTransform(FRotator(0.0, 90.0, 0.0), FVector(100.0, 0.0, 0.0)), FVector(-350.0, -50.0, -10.0), FVector(150.0, 650.0, 120.0)},
		{FTransform(FQuat::Identity, FVector::ZeroVector, FVector(2.0, 1.0, 0.5)), FVector(-100.0, -50.0, -5.0), FVector(1300.0, 450.0, 60.0)},
		{FTransform(FRotator(180.0, 0.0, 0.0)), FVector(-650.0, -50.0, -120.0), FVector(50.0, 450.0, 10.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Transform);
		const FBox Result = Board.TransformBy(Case.Transform);
		EXPECT_TRUE(Result.IsValid);
		EXPECT_TRUE(Result.Min.Equals(Case.Min, 1e-9)) << Result;
		EXPECT_TRUE(Result.Max.Equals(Case.Max, 1e-9)) << Result;
	}
	// A turned cube grows to hold its corners.
	const FBox Cube(FVector(-1.0), FVector(1.0));
	// The corner (1, 1) lies sqrt(2) from the centre, and a 45 degree turn puts it right on an
	// axis, so the half width grows from 1 to about 1.414.
	const FBox Turned = Cube.TransformBy(FTransform(FRotator(0.0, 45.0, 0.0)));
	EXPECT_TRUE(Turned.Min.Equals(FVector(-Root2, -Root2, -1.0), 1e-12)) << Turned;
	EXPECT_TRUE(Turned.Max.Equals(FVector(Root2, Root2, 1.0), 1e-12)) << Turned;
	// Turning back does not restore the cube, because the larger box is bounded again and its half
	// width becomes 2. Only containment can be expected.
	EXPECT_TRUE(Turned.InverseTransformBy(FTransform(FRotator(0.0, 45.0, 0.0))).IsInsideOrOn(FVector(1.0, 1.0, 1.0)));
}

TEST(Box, FramingTheBoardFromTheDefaultView)
{
	// The camera fit: the smallest distance back from the centre along the view at which every
	// corner lies inside a 35-degree horizontal field of view, 16:9, with a 3% margin.
	const FBox Box(FVector(-50.0, -50.0, -10.0), FVector(650.0, 450.0, 120.0));
	const FRotator View(-45.0, -90.0, 0.0);
	const FRotationMatrix M(View);
	const FVector Forward = M.GetScaledAxis(EAxis::X).GetSafeNormal();
	const FVector Right = M.GetScaledAxis(EAxis::Y).GetSafeNormal();
	const FVector Up = M.GetScaledAxis(EAxis::Z).GetSafeNormal();
	// Dividing by 360 instead of 180 halves the angle while converting it to radians: the tangent
	// of 17.5 degrees, about 0.3153.
	const double TanHalf = std::tan(FMath::Clamp(35.f, 1.f, 170.f) * UE_DOUBLE_PI / 360.0);
	// The margin narrows the view by 3%, to about 0.3061, and the aspect ratio brings that down to
	// about 0.1722 vertically.
	const double TanH = TanHalf / (1.0 + 0.03f);
	const double TanV = TanH / FMath::Max(1.7777778f, 0.01f);
	const FVector Center = Box.GetCenter();
	double Distance = 0.0;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		const FVector D = Box.GetCorner(Corner) - Center;
		const double Depth = Forward | D;
		// Depth is measured from the centre along the view, so a corner fits when its sideways
		// offset is at most (Distance + Depth) * tangent. Solved for Distance, that is offset /
		// tangent - Depth, and the largest demand wins. Here it is the vertical one at y 450, z
		// -10: 222.7 / 0.1722 + 130.8 is about 1424.4.
		Distance = FMath::Max3(Distance, std::fabs(Right | D) / TanH - Depth, std::fabs(Up | D) / TanV - Depth);
	}
	EXPECT_NEAR(Distance, 1424.4, 0.05);
	// Backing away along the view changes y and z equally, by 1424.4 * 0.7071 = 1007.2, from the
	// centre (300, 200, 55).
	const FVector Camera = Center - View.Vector() * Distance;
	EXPECT_TRUE(Camera.Equals(FVector(300.0, 1207.2, 1062.2), 0.05)) << Camera;
}
