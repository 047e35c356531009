/*
 * Pins down the arithmetic, normalisation, orientation, hashing and comparison of the math value
 * types with GoogleTest. Each test builds its own values and shares nothing with the others, so
 * they can run in any order. Where behaviour turns on a threshold, a sign or a constructor form, a
 * local case table feeds one loop and SCOPED_TRACE names the failing row. Results that come out
 * exact in binary are compared with EXPECT_EQ; rounded ones get a small tolerance.
 */
#include "Containers/Set.h"
#include "Math/Margin.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Vector, GetSafeNormalThresholds)
{
	struct FCase
	{
		FVector Input;
		FVector Expected;
	};
	// The threshold applies to the squared length of the whole vector, not to single components:
	// 7e-5 twice gives 9.8e-9 and yields zero, while 1e-4 twice gives 2e-8 and is normalised.
	const FCase Cases[] = {
		{FVector(3.0, 4.0, 0.0), FVector(0.6, 0.8, 0.0)},
		{FVector(0.0, 0.0, -2.0), FVector(0.0, 0.0, -1.0)},
		{FVector(0.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0)},
		{FVector(9.9e-5, 0.0, 0.0), FVector(0.0, 0.0, 0.0)},  // squared 9.8e-9: below 1e-8
		{FVector(1.01e-4, 0.0, 0.0), FVector(1.0, 0.0, 0.0)}, // squared 1.02e-8: normalised
		{FVector(7e-5, 7e-5, 0.0), FVector(0.0, 0.0, 0.0)},
		{FVector(1e-4, 1e-4, 0.0), FVector(std::sqrt(0.5), std::sqrt(0.5), 0.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Input);
		EXPECT_TRUE(Case.Input.GetSafeNormal().Equals(Case.Expected, 1e-12)) << Case.Input.GetSafeNormal();
		// The 2D form uses the same thresholds.
		const FVector2D Input2D(Case.Input.X, Case.Input.Y);
		// The 2D expectation is the 3D result with Z set to 0, so the row (0, 0, -2) becomes a
		// zero input here and must give zero.
		const FVector Expected2D = FVector(Case.Input.X, Case.Input.Y, 0.0).GetSafeNormal();
		EXPECT_TRUE(Input2D.GetSafeNormal().Equals(FVector2D(Expected2D.X, Expected2D.Y), 1e-12)) << Input2D.GetSafeNormal();
	}

	// A vector whose squared length is exactly 1 comes back bit for bit.
	const FVector Unit(0.6, 0.8, 0.0);
	// 0.36 + 0.64 has to round to exactly 1.0, or the bit-for-bit check below would not be about a
	// unit input at all.
	ASSERT_EQ(Unit.SizeSquared(), 1.0);
	EXPECT_EQ(Unit.GetSafeNormal(), Unit);
	EXPECT_EQ(FVector(1.0, 0.0, 0.0).GetSafeNormal(), FVector(1.0, 0.0, 0.0));
}

TEST(Vector, NormalizeReportsWhetherItCould)
{
	FVector Long(0.0, 5.0, 0.0);
	EXPECT_TRUE(Long.Normalize());
	EXPECT_EQ(Long, FVector(0.0, 1.0, 0.0));
	// A squared length of 1e-10 is too short: Normalize reports false and leaves the vector as it
	// was, where GetSafeNormal returns zero.
	FVector Tiny(1e-5, 0.0, 0.0);
	EXPECT_FALSE(Tiny.Normalize());
	EXPECT_EQ(Tiny, FVector(1e-5, 0.0, 0.0));
	// A tolerance of 0 demands the exact result, so Equals has to accept a difference equal to its
	// tolerance.
	EXPECT_TRUE(FVector(2.0, 0.0, 0.0).GetUnsafeNormal().Equals(FVector(1.0, 0.0, 0.0), 0.0));
}

TEST(Vector, ArithmeticAndProducts)
{
	const FVector A(1.0, 2.0, 3.0);
	const FVector B(-4.0, 0.5, 2.0);
	EXPECT_EQ(A + B, FVector(-3.0, 2.5, 5.0));
	EXPECT_EQ(A - B, FVector(5.0, 1.5, 1.0));
	EXPECT_EQ(A * B, FVector(-4.0, 1.0, 6.0));
	EXPECT_EQ(A * 2.0, FVector(2.0, 4.0, 6.0));
	EXPECT_EQ(2.0 * A, FVector(2.0, 4.0, 6.0));
	EXPECT_EQ(2.f * A, FVector(2.0, 4.0, 6.0));
	EXPECT_EQ(A / 2.0, FVector(0.5, 1.0, 1.5));
	EXPECT_EQ(-A, FVector(-1.0, -2.0, -3.0));
	// The dot product is 1 * -4 + 2 * 0.5 + 3 * 2 = 3.
	EXPECT_EQ(A | B, 3.0);
	EXPECT_EQ(FVector::DotProduct(A, B), 3.0);
	// X is 2 * 2 - 3 * 0.5 = 2.5, Y is 3 * -4 - 1 * 2 = -14 and Z is 1 * 0.5 - 2 * -4 = 8.5.
	// Swapping the operands flips all three signs.
	EXPECT_EQ(A ^ B, FVector(2.5, -14.0, 8.5));
	EXPECT_EQ(FVector::CrossProduct(A, B), A ^ B);

	// Left-handed frame: forward x right = up.
	EXPECT_EQ(FVector::ForwardVector ^ FVector::RightVector, FVector::UpVector);
	EXPECT_EQ(FVector::RightVector ^ FVector::UpVector, FVector::ForwardVector);
	EXPECT_EQ(FVector::UpVector ^ FVector::ForwardVector, FVector::RightVector);

	// A + B - A leaves B without rounding for these values, so doubling gives (-8, 1, 4).
	FVector C = A;
	C += B;
	C -= A;
	C *= 2.0;
	EXPECT_EQ(C, B * 2.0);
	EXPECT_EQ(C[0], -8.0);
	C[2] = 9.0;
	EXPECT_EQ(C.Z, 9.0);
}

TEST(Vector, LengthsDistancesAndComponents)
{
	const FVector V(3.0, 4.0, 12.0);
	EXPECT_EQ(V.Size(), 13.0);
	EXPECT_EQ(V.SizeSquared(), 169.0);
	EXPECT_EQ(V.Size2D(), 5.0);
	EXPECT_EQ(V.SizeSquared2D(), 25.0);
	// The points differ by (3, 4, 12), so the distance is sqrt(9 + 16 + 144) = 13.
	EXPECT_EQ(FVector::Distance(FVector(1.0, 1.0, 1.0), FVector(4.0, 5.0, 13.0)), 13.0);
	EXPECT_EQ(FVector::DistSquared(FVector::ZeroVector, V), 169.0);
	EXPECT_EQ(FVector::Dist2D(FVector::ZeroVector, V), 5.0);

	const FVector A(1.0, -5.0, 3.0);
	const FVector B(-2.0, 4.0, 3.5);
	EXPECT_EQ(A.ComponentMax(B), FVector(1.0, 4.0, 3.5));
	EXPECT_EQ(A.ComponentMin(B), FVector(-2.0, -5.0, 3.0));
	EXPECT_EQ(A.GetAbs(), FVector(1.0, 5.0, 3.0));
	// GetMax compares signed values and picks 3; GetAbsMax picks the 5 behind -5.
	EXPECT_EQ(A.GetMax(), 3.0);
	EXPECT_EQ(A.GetAbsMax(), 5.0);

	// The default tolerances are bracketed, not named: between 1e-5 and 1e-3 for IsNearlyZero, and
	// between 5e-5 and 2e-4 for Equals.
	EXPECT_TRUE(FVector(1e-5, -1e-5, 0.0).IsNearlyZero());
	EXPECT_FALSE(FVector(1e-3, 0.0, 0.0).IsNearlyZero());
	EXPECT_TRUE(A.Equals(A + FVector(5e-5, -5e-5, 0.0)));
	EXPECT_FALSE(A.Equals(A + FVector(0.0, 0.0, 2e-4)));
	EXPECT_TRUE(A.Equals(A + FVector(0.0, 0.0, 0.4), 0.5));
}

TEST(Vector, OrientationOfADirection)
{
	struct FCase
	{
		FVector Direction;
		double Pitch;
		double Yaw;
	};
	const double Root2 = std::sqrt(2.0);
	// Yaw turns from +X towards +Y and pitch rises from the XY plane. For (1, 1, -Root2) the
	// horizontal length is also Root2, hence pitch -45. Straight up has no heading and reports yaw
	// 0, and straight back is 180, not -180.
	const FCase Cases[] = {
		{FVector(1.0, 0.0, 0.0), 0.0, 0.0},
		{FVector(0.0, 1.0, 0.0), 0.0, 90.0},
		{FVector(0.0, -1.0, 0.0), 0.0, -90.0},
		{FVector(-1.0, 0.0, 0.0), 0.0, 180.0},
		{FVector(1.0, 0.0, 1.0), 45.0, 0.0},
		{FVector(0.0, 0.0, 1.0), 90.0, 0.0},
		{FVector(1.0, 1.0, -Root2), -45.0, 45.0},
		{FVector(-3.0, -3.0, 0.0), 0.0, -135.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Direction);
		const FRotator R = Case.Direction.ToOrientationRotator();
		EXPECT_NEAR(R.Pitch, Case.Pitch, 1e-12);
		EXPECT_NEAR(R.Yaw, Case.Yaw, 1e-12);
		// A direction says nothing about twist around itself, so roll is exactly 0.
		EXPECT_EQ(R.Roll, 0.0);
		EXPECT_EQ(Case.Direction.Rotation(), R);
		// The rotator's direction points the same way.
		EXPECT_TRUE(R.Vector().Equals(Case.Direction.GetSafeNormal(), 1e-12)) << R.Vector();
	}
}

TEST(Vector, HashAgreesWithEquality)
{
	// 0.0 == -0.0, so both must hash alike or equal vectors could land in a set twice.
	EXPECT_EQ(GetTypeHash(FVector(0.0, -0.0, 0.0)), GetTypeHash(FVector::ZeroVector));
	EXPECT_NE(GetTypeHash(FVector(1.0, 2.0, 3.0)), GetTypeHash(FVector(3.0, 2.0, 1.0)));

	TSet<FVector> Points;
	Points.Add(FVector(1.0, 2.0, 3.0));
	Points.Add(FVector(1.0, 2.0, 3.0));
	Points.Add(FVector(0.0, 0.0, 0.0));
	Points.Add(FVector(-0.0, 0.0, 0.0));
	EXPECT_EQ(Points.Num(), 2);
}

TEST(Vector2D, OperatorsAndComparisons)
{
	const FVector2D A(3.0, -4.0);
	EXPECT_EQ(A.Size(), 5.0);
	EXPECT_EQ(A.SizeSquared(), 25.0);
	EXPECT_EQ(A + FVector2D(1.0, 1.0), FVector2D(4.0, -3.0));
	EXPECT_EQ(A - FVector2D(1.0, 1.0), FVector2D(2.0, -5.0));
	EXPECT_EQ(A * 2.0, FVector2D(6.0, -8.0));
	EXPECT_EQ(0.5 * A, FVector2D(1.5, -2.0));
	EXPECT_EQ(A | FVector2D(2.0, 1.0), 2.0);
	// The 2D cross product is the scalar 3 * 1 - (-4 * 2) = 11.
	EXPECT_EQ(A ^ FVector2D(2.0, 1.0), 11.0);
	EXPECT_EQ(FVector2D::Distance(FVector2D(0.0, 0.0), A), 5.0);
	EXPECT_EQ(FVector2D(FIntPoint(3, -2)), FVector2D(3.0, -2.0));
	// The cosine of 90 degrees is not exactly 0 in floating point, hence the tiny tolerance.
	EXPECT_TRUE(FVector2D(1.0, 0.0).GetRotated(90.0).Equals(FVector2D(0.0, 1.0), 1e-15));

	// Both components must agree for an ordering to hold.
	EXPECT_TRUE(FVector2D(1.0, 1.0) < FVector2D(2.0, 2.0));
	// (1, 3) and (2, 2) are neither less nor greater than each other, so these operators give no
	// total order to sort by.
	EXPECT_FALSE(FVector2D(1.0, 3.0) < FVector2D(2.0, 2.0));
	EXPECT_FALSE(FVector2D(1.0, 3.0) > FVector2D(2.0, 2.0));
	EXPECT_TRUE(FVector2D(2.0, 2.0) >= FVector2D(2.0, 1.0));

	// Unlike FVector::Normalize, the 2D form sets a too short vector to zero.
	FVector2D Zero(1e-5, 0.0);
	Zero.Normalize();
	EXPECT_EQ(Zero, FVector2D::ZeroVector);
}

TEST(Vector4, ConstructionFromVectors)
{
	// W defaults to 1 when a vector is widened; the second argument below overrides it.
	EXPECT_EQ(FVector4(FVector(1.0, 2.0, 3.0)), FVector4(1.0, 2.0, 3.0, 1.0));
	EXPECT_EQ(FVector4(FVector(1.0, 2.0, 3.0), 0.0).W, 0.0);
	const FVector4 Radii(8.0, 8.0, 8.0, 8.0);
	EXPECT_EQ(Radii * 0.5, FVector4(4.0, 4.0, 4.0, 4.0));
	EXPECT_EQ(FVector(Radii), FVector(8.0, 8.0, 8.0));
	EXPECT_EQ(Radii[3], 8.0);
}

TEST(Margin, ConstructorForms)
{
	struct FCase
	{
		FMargin Margin;
		float Left;
		float Top;
		float Right;
		float Bottom;
	};
	// Two arguments mean horizontal then vertical, so (3, 5) fills left and right with 3, top and
	// bottom with 5.
	const FCase Cases[] = {
		{FMargin(), 0.f, 0.f, 0.f, 0.f},
		{FMargin(4.f), 4.f, 4.f, 4.f, 4.f},
		{FMargin(3.f, 5.f), 3.f, 5.f, 3.f, 5.f},
		{FMargin(1.f, 2.f, 3.f, 4.f), 1.f, 2.f, 3.f, 4.f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Margin);
		EXPECT_EQ(Case.Margin.Left, Case.Left);
		EXPECT_EQ(Case.Margin.Top, Case.Top);
		EXPECT_EQ(Case.Margin.Right, Case.Right);
		EXPECT_EQ(Case.Margin.Bottom, Case.Bottom);
	}
	// The size is the sum of opposite sides: 1 + 3 wide and 2 + 4 high.
	EXPECT_EQ(FMargin(1.f, 2.f, 3.f, 4.f).GetDesiredSize(), FVector2D(4.0, 6.0));
	EXPECT_EQ(FMargin(1.f, 2.f, 3.f, 4.f) + FMargin(1.f), FMargin(2.f, 3.f, 4.f, 5.f));
}
