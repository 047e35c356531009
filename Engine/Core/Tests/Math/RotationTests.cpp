/*
 * Checks that rotators, quaternions and matrices describe the same rotations and keep to one set
 * of sign and order conventions. Most tests convert one form into another, then compare either the
 * numbers or, where several sets of angles mean the same orientation, the resulting axes. Rotators
 * hold pitch, yaw and roll in degrees, while the axis-angle quaternion constructor takes radians.
 * Product order differs between the forms: a matrix product A * B applies A first, a quaternion
 * product P * Q applies Q first.
 */
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/RotationMatrix.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// About 0.7071, the sine and cosine of 45 degrees, not one half. It serves both as a component of
// diagonal unit vectors and as the quaternion parts of a quarter turn.
const double Half = std::sqrt(0.5);

// Rotators away from gimbal lock, covering every sign and quadrant.
const FRotator RegularRotators[] = {
	FRotator(0.0, 0.0, 0.0),
	FRotator(10.0, 20.0, 30.0),
	FRotator(-45.0, -90.0, 0.0),
	FRotator(30.0, 60.0, 45.0),
	FRotator(-20.0, 135.0, -70.0),
	FRotator(89.0, 170.0, -60.0),
	FRotator(-80.0, -179.0, 179.0),
	FRotator(0.0, 180.0, 0.0),
	FRotator(5.0, -150.0, 120.0),
	FRotator(-60.0, 0.0, -179.5),
};

::testing::AssertionResult AxesNear(const FMatrix& M, const FVector& X, const FVector& Y, const FVector& Z, double Tolerance)
{
	// The axes are read with their scale, so a matrix with the right directions but the wrong
	// lengths fails too. The origin is not compared.
	const FVector Axes[3] = {M.GetScaledAxis(EAxis::X), M.GetScaledAxis(EAxis::Y), M.GetScaledAxis(EAxis::Z)};
	const FVector Expected[3] = {X, Y, Z};
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		if (!Axes[Axis].Equals(Expected[Axis], Tolerance))
		{
			// Stops at the first axis that is off. Returning an AssertionResult lets EXPECT_TRUE
			// print which axis it was and both values.
			return ::testing::AssertionFailure() << "axis " << Axis << " is " << Axes[Axis] << ", expected " << Expected[Axis];
		}
	}
	return ::testing::AssertionSuccess();
}

// The same orientation: every axis of the two matrices agrees.
::testing::AssertionResult SameOrientation(const FRotator& A, const FRotator& B, double Tolerance = 1e-9)
{
	// Comparing axes instead of angles accepts different pitch, yaw and roll values as long as
	// they turn a body the same way, which matters at pitch 90 and -90.
	const FRotationMatrix MB(B);
	return AxesNear(FRotationMatrix(A), MB.GetScaledAxis(EAxis::X), MB.GetScaledAxis(EAxis::Y), MB.GetScaledAxis(EAxis::Z), Tolerance);
}

double Rad(double Degrees)
{
	return FMath::DegreesToRadians(Degrees);
}
}

TEST(RotationMatrix, AxesOfKnownRotators)
{
	struct FCase
	{
		FRotator Rotator;
		FVector X;
		FVector Y;
		FVector Z;
	};
	// The quarter turns fix the signs: yaw takes X to +Y, pitch lifts X to +Z, and roll takes Y to
	// -Z and Z to +Y. The decimals follow from the angles. For FRotator(30, 60, 45) the X axis is
	// (cos 30 * cos 60, cos 30 * sin 60, sin 30) = (0.4330, 0.75, 0.5), and roll has no part in
	// it.
	const FCase Cases[] = {
		{FRotator(0.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0)},
		{FRotator(0.0, 90.0, 0.0), FVector(0.0, 1.0, 0.0), FVector(-1.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0)},
		{FRotator(90.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0), FVector(0.0, 1.0, 0.0), FVector(-1.0, 0.0, 0.0)},
		{FRotator(0.0, 0.0, 90.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, -1.0), FVector(0.0, 1.0, 0.0)},
		// The default camera: looking toward -Y and down.
		{FRotator(-45.0, -90.0, 0.0), FVector(0.0, -Half, -Half), FVector(1.0, 0.0, 0.0), FVector(0.0, -Half, Half)},
		{FRotator(30.0, 60.0, 45.0), FVector(0.433012701892219, 0.75, 0.5), FVector(-0.435595740399158, 0.659739608441171, -0.612372435695794),
			FVector(-0.789149130992431, 0.047367172745377, 0.612372435695795)},
		{FRotator(-20.0, 135.0, -70.0), FVector(-0.664463024388675, 0.664463024388675, -0.342020143325669),
			FVector(-0.469104501483997, -0.014585023811953, 0.883022221559489), FVector(0.581747244005252, 0.747178804772097, 0.321393804843270)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Rotator);
		const FRotationMatrix M(Case.Rotator);
		EXPECT_TRUE(AxesNear(M, Case.X, Case.Y, Case.Z, 1e-12));
		EXPECT_EQ(M.GetOrigin(), FVector::ZeroVector);
		// Compared without a tolerance, so Vector() and the matrix must arrive at identical
		// doubles for the forward axis, not merely close ones.
		EXPECT_EQ(Case.Rotator.Vector(), M.GetScaledAxis(EAxis::X));
		// Row vectors: a point maps through the rows.
		EXPECT_TRUE(FVector(M.TransformVector(FVector(0.0, 0.0, 1.0))).Equals(Case.Z, 1e-12));
	}
}

TEST(RotationMatrix, QuaternionOfARotatorMatchesItsMatrix)
{
	// Three different non-zero components, so that a swapped or negated axis changes the result.
	const FVector Probe(3.0, -1.5, 2.25);
	for (const FRotator& R : RegularRotators)
	{
		SCOPED_TRACE(testing::Message() << R);
		const FQuat Q = R.Quaternion();
		EXPECT_NEAR(Q.Size(), 1.0, 1e-12);
		// The quaternion's own axes are the reference for two matrices, one built straight from
		// the rotator and one built from the quaternion. If just one of these lines fails, it
		// shows which route is off.
		EXPECT_TRUE(AxesNear(FRotationMatrix(R), Q.GetAxisX(), Q.GetAxisY(), Q.GetAxisZ(), 1e-12));
		EXPECT_TRUE(AxesNear(FQuatRotationMatrix(Q), Q.GetAxisX(), Q.GetAxisY(), Q.GetAxisZ(), 1e-12));
		EXPECT_TRUE(R.RotateVector(Probe).Equals(Q.RotateVector(Probe), 1e-12));
		EXPECT_TRUE(R.UnrotateVector(R.RotateVector(Probe)).Equals(Probe, 1e-12));
		// Back from the matrix.
		EXPECT_TRUE(FQuat(FMatrix(FRotationMatrix(R))).Equals(Q, 1e-12)) << FQuat(FMatrix(FRotationMatrix(R)));
	}
}

TEST(Rotator, QuaternionSignConventions)
{
	struct FCase
	{
		FRotator Rotator;
		FQuat Expected;
	};
	// In the combined rows the rightmost factor acts first, so roll stands last. FRotator(20, 50,
	// -35) becomes +50 about Z, -20 about Y and +35 about X, pitch and roll having changed sign.
	const FCase Cases[] = {
		// Pitch +p is a turn of -p about +Y, yaw +y of +y about +Z, roll +r of -r about +X.
		{FRotator(30.0, 0.0, 0.0), FQuat(FVector(0.0, 1.0, 0.0), -Rad(30.0))},
		{FRotator(0.0, 30.0, 0.0), FQuat(FVector(0.0, 0.0, 1.0), Rad(30.0))},
		{FRotator(0.0, 0.0, 30.0), FQuat(FVector(1.0, 0.0, 0.0), -Rad(30.0))},
		// Roll first, then pitch, then yaw.
		{FRotator(20.0, 50.0, -35.0), FQuat(FVector(0.0, 0.0, 1.0), Rad(50.0)) * FQuat(FVector(0.0, 1.0, 0.0), -Rad(20.0)) *
				FQuat(FVector(1.0, 0.0, 0.0), Rad(35.0))},
		{FRotator(-70.0, -120.0, 160.0), FQuat(FVector(0.0, 0.0, 1.0), Rad(-120.0)) * FQuat(FVector(0.0, 1.0, 0.0), Rad(70.0)) *
				FQuat(FVector(1.0, 0.0, 0.0), Rad(-160.0))},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Rotator);
		const FQuat Q = Case.Rotator.Quaternion();
		// Checked component by component because Q and -Q are the same rotation: this pins down
		// the overall sign as well as the orientation.
		EXPECT_NEAR(Q.X, Case.Expected.X, 1e-12);
		EXPECT_NEAR(Q.Y, Case.Expected.Y, 1e-12);
		EXPECT_NEAR(Q.Z, Case.Expected.Z, 1e-12);
		EXPECT_NEAR(Q.W, Case.Expected.W, 1e-12);
	}
}

TEST(Rotator, QuaternionRoundTrips)
{
	for (const FRotator& R : RegularRotators)
	{
		SCOPED_TRACE(testing::Message() << R);
		// The angles themselves can be compared because every rotator in the table has a pitch
		// strictly between -90 and 90, where pitch, yaw and roll are unique up to whole turns. The
		// tolerance is wider than for quaternion components, since recovering angles close to the
		// pole, as at pitch 89, magnifies rounding.
		const FRotator Back = R.Quaternion().Rotator();
		EXPECT_TRUE(Back.Equals(R, 1e-9)) << Back;
		EXPECT_TRUE(FRotator(FQuat(R)).Equals(R, 1e-9));
		// And the other way, starting from the quaternion.
		const FQuat Q = R.Quaternion();
		EXPECT_TRUE(Back.Quaternion().Equals(Q, 1e-12));
	}
}

TEST(Rotator, QuaternionAtGimbalLockKeepsTheOrientation)
{
	// At pitch 90 or -90 yaw and roll turn about the same line, so only their difference or their
	// sum has a meaning. FRotator(90, 30, 10) has the same axes as (90, 20, 0), and (-90, 45, -20)
	// the same as (-90, 25, 0).
	const FRotator Cases[] = {
		FRotator(90.0, 30.0, 10.0),
		FRotator(90.0, -120.0, 75.0),
		FRotator(-90.0, 45.0, -20.0),
		FRotator(-90.0, 170.0, 170.0),
	};
	for (const FRotator& R : Cases)
	{
		SCOPED_TRACE(testing::Message() << R);
		const FRotator Back = R.Quaternion().Rotator();
		// The pitch must come back as exactly 90 or -90. Yaw and roll may be split differently, so
		// they are judged only through the axes.
		EXPECT_EQ(Back.Pitch, R.Pitch);
		EXPECT_TRUE(SameOrientation(Back, R, 1e-6)) << Back;
	}
}

TEST(Rotator, NormalisingClampingAndArithmetic)
{
	struct FCase
	{
		double Angle;
		double Normalized;
		double Clamped;
	};
	// NormalizeAxis maps into (-180, 180], which is why -180 becomes 180, and ClampAxis maps into
	// [0, 360). In the last row, adding 360 to -1e-20 rounds to 360 itself, which lies outside
	// that range, so the expected answer is 0.
	const FCase Cases[] = {
		{0.0, 0.0, 0.0},
		{180.0, 180.0, 180.0},
		{-180.0, 180.0, 180.0},
		{190.0, -170.0, 190.0},
		{-190.0, 170.0, 170.0},
		{540.0, 180.0, 180.0},
		{-10.0, -10.0, 350.0},
		{720.0, 0.0, 0.0},
		{-1e-20, 0.0, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Angle);
		EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(Case.Angle), Case.Normalized);
		EXPECT_DOUBLE_EQ(FRotator::ClampAxis(Case.Angle), Case.Clamped);
		// The same angle goes into all three components, so one row covers pitch, yaw and roll
		// alike.
		const FRotator R(Case.Angle, Case.Angle, Case.Angle);
		EXPECT_EQ(R.GetNormalized(), FRotator(Case.Normalized));
		EXPECT_EQ(R.Clamp(), FRotator(Case.Clamped));
	}

	// Plain component-wise arithmetic: no wrapping.
	FRotator Spin(0.0, 350.0, 0.0);
	// The product is taken first: (10, 20, -400) * 1.5 = (15, 30, -600), and the yaw then adds up
	// to 380.
	Spin += FRotator(10.0, 20.0, -400.0) * 1.5;
	EXPECT_EQ(Spin, FRotator(15.0, 380.0, -600.0));
	EXPECT_EQ(FRotator(1.0, 2.0, 3.0) - FRotator(1.0, 1.0, 1.0), FRotator(0.0, 1.0, 2.0));
	// Equals works on the wrapped difference, whereas == above compares the stored numbers. 380
	// and 20 are a whole turn apart, and 179.99999 and -179.99999 are only 0.00002 apart across
	// the seam.
	EXPECT_TRUE(FRotator(0.0, 380.0, 0.0).Equals(FRotator(0.0, 20.0, 0.0)));
	EXPECT_TRUE(FRotator(0.0, 179.99999, 0.0).Equals(FRotator(0.0, -179.99999, 0.0)));
	EXPECT_FALSE(FRotator(0.0, 1.0, 0.0).Equals(FRotator::ZeroRotator));
}

TEST(Rotator, UnitDirection)
{
	EXPECT_TRUE(FRotator(-45.0, -90.0, 0.0).Vector().Equals(FVector(0.0, -Half, -Half), 1e-12));
	// Roll turns about the forward axis itself, so 77 degrees of it must leave the direction
	// alone.
	EXPECT_TRUE(FRotator(0.0, 90.0, 77.0).Vector().Equals(FVector(0.0, 1.0, 0.0), 1e-12));
	EXPECT_TRUE(FRotator(0.0, 720.0 + 90.0, 0.0).Vector().Equals(FVector(0.0, 1.0, 0.0), 1e-12));
	EXPECT_TRUE(FRotator(0.0, 90.0, 0.0).GetInverse().Equals(FRotator(0.0, -90.0, 0.0), 1e-9));
}

TEST(Quat, AxisAngleAndProductOrder)
{
	// A quaternion stores the half angle: for 90 degrees about Z, Z is sin 45 and W is cos 45.
	const FQuat YawQuarter(FVector(0.0, 0.0, 1.0), Rad(90.0));
	EXPECT_NEAR(YawQuarter.Z, Half, 1e-15);
	EXPECT_NEAR(YawQuarter.W, Half, 1e-15);
	EXPECT_EQ(YawQuarter.X, 0.0);
	const FQuat RollQuarter(FVector(1.0, 0.0, 0.0), Rad(90.0));

	struct FCase
	{
		FQuat Rotation;
		FVector Input;
		FVector Expected;
	};
	// The two products use the same factors and the same input but land on different axes, so a
	// reversed multiplication order cannot slip through.
	const FCase Cases[] = {
		{YawQuarter, FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0)},
		{RollQuarter, FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0)},
		// P * Q applies Q first: Y -> Z by the roll, and Z stays under the yaw.
		{YawQuarter * RollQuarter, FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0)},
		// The other order: Y -> -X by the yaw, and -X stays under the roll.
		{RollQuarter * YawQuarter, FVector(0.0, 1.0, 0.0), FVector(-1.0, 0.0, 0.0)},
		{FQuat::Identity, FVector(1.0, 2.0, 3.0), FVector(1.0, 2.0, 3.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Rotation << " on " << Case.Input);
		EXPECT_TRUE(Case.Rotation.RotateVector(Case.Input).Equals(Case.Expected, 1e-12)) << Case.Rotation.RotateVector(Case.Input);
		EXPECT_TRUE((Case.Rotation * Case.Input).Equals(Case.Expected, 1e-12));
		// Both ways back are tested: UnrotateVector and an explicit Inverse() must each return the
		// input.
		EXPECT_TRUE(Case.Rotation.UnrotateVector(Case.Expected).Equals(Case.Input, 1e-12));
		EXPECT_TRUE(Case.Rotation.Inverse().RotateVector(Case.Expected).Equals(Case.Input, 1e-12));
	}

	// In general (P * Q)(V) = P(Q(V)).
	const FQuat P = FRotator(12.0, -40.0, 77.0).Quaternion();
	// With arbitrary angles in P and Q no component vanishes by symmetry, as happens with the
	// quarter turns in the table.
	const FQuat Q = FRotator(-33.0, 100.0, 5.0).Quaternion();
	const FVector V(0.3, -2.0, 1.1);
	EXPECT_TRUE((P * Q).RotateVector(V).Equals(P.RotateVector(Q.RotateVector(V)), 1e-12));
	EXPECT_TRUE((P.Inverse() * P).Equals(FQuat::Identity, 1e-12));
}

TEST(Quat, AngleAxisAndInterpolation)
{
	const FQuat Q(FVector(0.0, 1.0, 0.0), Rad(120.0));
	EXPECT_NEAR(Q.GetAngle(), Rad(120.0), 1e-12);
	EXPECT_TRUE(Q.GetRotationAxis().Equals(FVector(0.0, 1.0, 0.0), 1e-12));

	const FQuat A = FQuat::Identity;
	const FQuat B(FVector(0.0, 0.0, 1.0), Rad(90.0));
	// Halfway along a 90 degree arc is 45 degrees about the same axis. The midpoint is kept
	// because the call with -B below must reproduce it.
	const FQuat Mid = FQuat::Slerp(A, B, 0.5);
	EXPECT_TRUE(Mid.Equals(FQuat(FVector(0.0, 0.0, 1.0), Rad(45.0)), 1e-12));
	// The shorter arc, even when B is given with the opposite sign.
	EXPECT_TRUE(FQuat::Slerp(A, -B, 0.5).Equals(Mid, 1e-12));

	const FVector From(1.0, 0.0, 0.0);
	const FVector To = FVector(0.0, 1.0, 1.0).GetSafeNormal();
	EXPECT_TRUE(FQuat::FindBetweenNormals(From, To).RotateVector(From).Equals(To, 1e-12));
	// For opposite vectors the cross product is zero and names no axis. Many half turns would do,
	// so the test asks only where From ends up, not which axis was used.
	EXPECT_TRUE(FQuat::FindBetweenNormals(From, -From).RotateVector(From).Equals(-From, 1e-12));
}

TEST(Matrix, MakeFromZXOfAHorizontalDirectionGivesPitch90)
{
	// MakeFromZX lays Z along its first argument and X as near to the second as a right angle
	// allows. With a horizontal Z, X can point straight up, and that is a pitch of 90.
	const FVector Up(0.0, 0.0, 1.0);
	const FVector Directions[] = {
		FVector(1.0, 0.0, 0.0),
		FVector(-1.0, 0.0, 0.0),
		FVector(0.0, 1.0, 0.0),
		FVector(0.0, -1.0, 0.0),
		FVector(0.6, -0.8, 0.0),
		FVector(-3.0, 4.0, 0.0),
	};
	for (const FVector& V : Directions)
	{
		SCOPED_TRACE(testing::Message() << V);
		const FMatrix M = FRotationMatrix::MakeFromZX(V, Up);
		const FVector Z = M.GetScaledAxis(EAxis::Z);
		const FVector X = M.GetScaledAxis(EAxis::X);
		// The input need not be a unit vector: (-3, 4, 0) has length 5 and must come out as (-0.6,
		// 0.8, 0).
		EXPECT_TRUE(Z.Equals(V.GetSafeNormal(), 1e-12)) << Z;
		EXPECT_TRUE(X.Equals(Up, 1e-12)) << X;

		const FRotator R = M.Rotator();
		// Exact, as in the quaternion test at gimbal lock. Yaw and roll have no unique values here
		// and are checked only by rebuilding the axes.
		EXPECT_EQ(R.Pitch, 90.0);
		// The recovered roll rebuilds the same axes.
		EXPECT_TRUE(AxesNear(FRotationMatrix(R), X, M.GetScaledAxis(EAxis::Y), Z, 1e-9)) << R;
	}
}

TEST(Matrix, RotatorRecoversRegularRotators)
{
	for (const FRotator& R : RegularRotators)
	{
		SCOPED_TRACE(testing::Message() << R);
		const FRotator Back = FRotationMatrix(R).Rotator();
		EXPECT_TRUE(Back.Equals(R, 1e-9)) << Back;
	}
	// Also for a general MakeFromZX result.
	const FMatrix M = FRotationMatrix::MakeFromZX(FVector(1.0, 2.0, 2.0), FVector(0.0, 0.0, 1.0));
	// The expected angles are not written out; it is enough that they rebuild the axes. The X axis
	// rises to about 0.745, a pitch near 48 degrees, so this case stays clear of gimbal lock.
	EXPECT_TRUE(AxesNear(FRotationMatrix(M.Rotator()), M.GetScaledAxis(EAxis::X), M.GetScaledAxis(EAxis::Y), M.GetScaledAxis(EAxis::Z), 1e-9));
}

TEST(Matrix, AxisMakersBuildRotations)
{
	// Kept is the axis that must follow the first input exactly. InPlane is the axis that leans
	// towards the second input, or None for makers that take a single direction.
	struct FCase
	{
		const char* Name;
		// One two-vector signature lets a single loop drive every maker; the single-direction ones
		// are wrapped in lambdas that ignore the second argument.
		std::function<FMatrix(const FVector&, const FVector&)> Make;
		EAxis::Type Kept;
		EAxis::Type InPlane;
	};
	const FCase Makers[] = {
		{"XY", &FRotationMatrix::MakeFromXY, EAxis::X, EAxis::Y},
		{"XZ", &FRotationMatrix::MakeFromXZ, EAxis::X, EAxis::Z},
		{"YX", &FRotationMatrix::MakeFromYX, EAxis::Y, EAxis::X},
		{"YZ", &FRotationMatrix::MakeFromYZ, EAxis::Y, EAxis::Z},
		{"ZX", &FRotationMatrix::MakeFromZX, EAxis::Z, EAxis::X},
		{"ZY", &FRotationMatrix::MakeFromZY, EAxis::Z, EAxis::Y},
		{"X", [](const FVector& A, const FVector&) { return FRotationMatrix::MakeFromX(A); }, EAxis::X, EAxis::None},
		{"Y", [](const FVector& A, const FVector&) { return FRotationMatrix::MakeFromY(A); }, EAxis::Y, EAxis::None},
		{"Z", [](const FVector& A, const FVector&) { return FRotationMatrix::MakeFromZ(A); }, EAxis::Z, EAxis::None},
	};
	struct FInputs
	{
		FVector First;
		FVector Second;
	};
	// Besides perpendicular and oblique pairs, the table holds parallel and opposite ones of
	// differing lengths, for which the second vector says nothing about the remaining axes.
	const FInputs Inputs[] = {
		{FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0)},
		{FVector(2.0, -1.0, 0.5), FVector(0.3, 0.4, 5.0)},
		{FVector(0.0, 0.0, 3.0), FVector(0.0, 0.0, 1.0)},   // parallel: a fallback is used
		{FVector(0.0, 0.0, -1.0), FVector(0.0, 0.0, -2.0)},
		{FVector(0.0, 1.0, 0.0), FVector(0.0, -1.0, 0.0)},
	};
	for (const FCase& Maker : Makers)
	{
		for (const FInputs& Input : Inputs)
		{
			SCOPED_TRACE(testing::Message() << Maker.Name << " " << Input.First << " " << Input.Second);
			const FMatrix M = Maker.Make(Input.First, Input.Second);
			FVector X, Y, Z;
			M.GetScaledAxes(X, Y, Z);
			EXPECT_NEAR(X.Size(), 1.0, 1e-12);
			EXPECT_NEAR(Y.Size(), 1.0, 1e-12);
			EXPECT_NEAR(Z.Size(), 1.0, 1e-12);
			// Three unit axes could still form a mirror image. In that case X ^ Y would be -Z and
			// the determinant -1.
			EXPECT_TRUE((X ^ Y).Equals(Z, 1e-12)) << "not a rotation";
			EXPECT_NEAR(M.Determinant(), 1.0, 1e-12);
			EXPECT_TRUE(M.GetScaledAxis(Maker.Kept).Equals(Input.First.GetSafeNormal(), 1e-12));
			// The operator | is the dot product, so 1 or -1 between unit vectors means they share
			// a line. Such a hint has no part perpendicular to the kept axis, and the checks below
			// would fail on it.
			const bool bParallel = std::fabs(Input.First.GetSafeNormal() | Input.Second.GetSafeNormal()) > 1.0 - 1e-9;
			if (Maker.InPlane != EAxis::None && !bParallel)
			{
				// The hint lies in the plane of the first two axes, on the positive side.
				EXPECT_GT(M.GetScaledAxis(Maker.InPlane) | Input.Second, 0.0);
				// A zero dot product with the plane's normal shows that the hint has no part along
				// the third axis. The normal may point either way, as only zero is tested.
				const FVector Normal = M.GetScaledAxis(Maker.Kept) ^ M.GetScaledAxis(Maker.InPlane);
				EXPECT_NEAR(Normal | Input.Second, 0.0, 1e-12);
			}
		}
	}
}

TEST(Matrix, RowVectorProductsAndInverse)
{
	// The two orders give different numbers for the point (1, 0, 0): scaling first gives 1 * 2 +
	// 10 = 12, moving first gives (1 + 10) * 2 = 22.
	const FMatrix Scale = FScaleMatrix(2.0);
	const FMatrix Move = FTranslationMatrix(FVector(10.0, 0.0, 0.0));
	// A * B applies A first.
	EXPECT_EQ(FVector((Scale * Move).TransformPosition(FVector(1.0, 0.0, 0.0))), FVector(12.0, 0.0, 0.0));
	EXPECT_EQ(FVector((Move * Scale).TransformPosition(FVector(1.0, 0.0, 0.0))), FVector(22.0, 0.0, 0.0));
	// Directions ignore the translation, so only the scale shows.
	EXPECT_EQ(FVector((Scale * Move).TransformVector(FVector(1.0, 0.0, 0.0))), FVector(2.0, 0.0, 0.0));
	EXPECT_EQ((Scale * Move).GetOrigin(), FVector(10.0, 0.0, 0.0));
	// With row vectors the translation sits in the fourth row, not the fourth column.
	EXPECT_EQ((Scale * Move).M[3][0], 10.0);

	// Uneven scale, a negative factor, a rotation and an offset together leave no special
	// structure for the inverse to lean on.
	FMatrix General = FScaleRotationTranslationMatrix(FVector(1.5, -2.0, 0.5), FRotator(20.0, -75.0, 110.0), FVector(4.0, -8.0, 16.0));
	General.M[0][3] = 0.25; // a projective column too
	// Both orders are checked, since the inverse has to work from the left as well as from the
	// right.
	const FMatrix Products[] = {General * General.Inverse(), General.Inverse() * General};
	for (const FMatrix& Product : Products)
	{
		EXPECT_TRUE(Product.Equals(FMatrix::Identity, 1e-12)) << Product;
	}
	EXPECT_NEAR(FScaleMatrix(FVector(2.0, 3.0, 4.0)).Determinant(), 24.0, 1e-12);
	// Determinants multiply, so those of a matrix and its inverse must have a product of 1.
	EXPECT_NEAR(General.Determinant() * General.Inverse().Determinant(), 1.0, 1e-12);
	const FVector P(1.0, 2.0, 3.0);
	// Takes the point out through the transform and back in, which tests the inverse for points,
	// where the translation has to be removed as well.
	EXPECT_TRUE(FRotationTranslationMatrix(FRotator(10.0, 20.0, 30.0), FVector(5.0, 6.0, 7.0)).InverseTransformPosition(
		FVector(FRotationTranslationMatrix(FRotator(10.0, 20.0, 30.0), FVector(5.0, 6.0, 7.0)).TransformPosition(P))).Equals(P, 1e-12));

	// A singular matrix has no inverse: the identity comes back.
	EXPECT_EQ(FScaleMatrix(FVector(1.0, 0.0, 1.0)).Inverse(), FMatrix::Identity);
	EXPECT_EQ(FMatrix(ForceInit).Inverse(), FMatrix::Identity);
}
