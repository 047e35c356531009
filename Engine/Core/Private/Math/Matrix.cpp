/*
 * Implements 4x4 matrix operations: determinants, inverse, access to axes and scale, and
 * conversion to a rotator. Rows 0 to 2 hold the X, Y and Z axes including their scale, and
 * translation sits in row 3. Determinant and Inverse share one set of 2x2 minors, while Rotator
 * builds on the axis accessors.
 */
#include "Math/Matrix.h"

#include "Math/RotationMatrix.h"

namespace
{
// The 2x2 minors of rows 0-1 and rows 2-3 that the 4x4 determinant and inverse are built from.
struct FMinors
{
	// S covers rows 0-1 and C rows 2-3, both over the column pairs 01, 02, 03, 12, 13, 23. S[i]
	// and C[5 - i] therefore use complementary columns, which is how the determinant pairs them.
	double S[6];
	double C[6];

	explicit FMinors(const double (&M)[4][4])
	{
		S[0] = M[0][0] * M[1][1] - M[1][0] * M[0][1];
		S[1] = M[0][0] * M[1][2] - M[1][0] * M[0][2];
		S[2] = M[0][0] * M[1][3] - M[1][0] * M[0][3];
		S[3] = M[0][1] * M[1][2] - M[1][1] * M[0][2];
		S[4] = M[0][1] * M[1][3] - M[1][1] * M[0][3];
		S[5] = M[0][2] * M[1][3] - M[1][2] * M[0][3];

		C[5] = M[2][2] * M[3][3] - M[3][2] * M[2][3];
		C[4] = M[2][1] * M[3][3] - M[3][1] * M[2][3];
		C[3] = M[2][1] * M[3][2] - M[3][1] * M[2][2];
		C[2] = M[2][0] * M[3][3] - M[3][0] * M[2][3];
		C[1] = M[2][0] * M[3][2] - M[3][0] * M[2][2];
		C[0] = M[2][0] * M[3][1] - M[3][0] * M[2][1];
	}

	double Determinant() const { return S[0] * C[5] - S[1] * C[4] + S[2] * C[3] + S[3] * C[2] - S[4] * C[1] + S[5] * C[0]; }
};
}

double FMatrix::Determinant() const
{
	return FMinors(M).Determinant();
}

// Covers only the upper 3x3 part, so translation and the last column have no effect. A negative
// result means that the axes are mirrored.
double FMatrix::RotDeterminant() const
{
	return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[1][0] * (M[0][1] * M[2][2] - M[0][2] * M[2][1]) +
		M[2][0] * (M[0][1] * M[1][2] - M[0][2] * M[1][1]);
}

FMatrix FMatrix::Inverse() const
{
	const FMinors Minors(M);
	const double Det = Minors.Determinant();
	// A singular matrix, or one whose determinant is infinite or NaN, yields the identity, so
	// callers that must detect this have to test the determinant themselves. Only an exact zero
	// counts as singular.
	if (Det == 0.0 || !std::isfinite(Det))
	{
		return FMatrix::Identity;
	}
	const double* S = Minors.S;
	const double* C = Minors.C;
	const double InvDet = 1.0 / Det;

	FMatrix R(ForceInit);
	// Each entry is a signed cofactor, already transposed, over the determinant. For a diagonal of
	// 2, 1, 1, 1, Det is 2 and this entry is 1 * 1 / 2 = 0.5.
	R.M[0][0] = (M[1][1] * C[5] - M[1][2] * C[4] + M[1][3] * C[3]) * InvDet;
	R.M[0][1] = (-M[0][1] * C[5] + M[0][2] * C[4] - M[0][3] * C[3]) * InvDet;
	R.M[0][2] = (M[3][1] * S[5] - M[3][2] * S[4] + M[3][3] * S[3]) * InvDet;
	R.M[0][3] = (-M[2][1] * S[5] + M[2][2] * S[4] - M[2][3] * S[3]) * InvDet;

	R.M[1][0] = (-M[1][0] * C[5] + M[1][2] * C[2] - M[1][3] * C[1]) * InvDet;
	R.M[1][1] = (M[0][0] * C[5] - M[0][2] * C[2] + M[0][3] * C[1]) * InvDet;
	R.M[1][2] = (-M[3][0] * S[5] + M[3][2] * S[2] - M[3][3] * S[1]) * InvDet;
	R.M[1][3] = (M[2][0] * S[5] - M[2][2] * S[2] + M[2][3] * S[1]) * InvDet;

	R.M[2][0] = (M[1][0] * C[4] - M[1][1] * C[2] + M[1][3] * C[0]) * InvDet;
	R.M[2][1] = (-M[0][0] * C[4] + M[0][1] * C[2] - M[0][3] * C[0]) * InvDet;
	R.M[2][2] = (M[3][0] * S[4] - M[3][1] * S[2] + M[3][3] * S[0]) * InvDet;
	R.M[2][3] = (-M[2][0] * S[4] + M[2][1] * S[2] - M[2][3] * S[0]) * InvDet;

	R.M[3][0] = (-M[1][0] * C[3] + M[1][1] * C[1] - M[1][2] * C[0]) * InvDet;
	R.M[3][1] = (M[0][0] * C[3] - M[0][1] * C[1] + M[0][2] * C[0]) * InvDet;
	R.M[3][2] = (-M[3][0] * S[3] + M[3][1] * S[1] - M[3][2] * S[0]) * InvDet;
	R.M[3][3] = (M[2][0] * S[3] - M[2][1] * S[1] + M[2][2] * S[0]) * InvDet;
	return R;
}

FVector FMatrix::GetScaledAxis(EAxis::Type Axis) const
{
	switch (Axis)
	{
	case EAxis::X: return FVector(M[0][0], M[0][1], M[0][2]);
	case EAxis::Y: return FVector(M[1][0], M[1][1], M[1][2]);
	case EAxis::Z: return FVector(M[2][0], M[2][1], M[2][2]);
	default: return FVector::ZeroVector;
	}
}

void FMatrix::SetAxis(int32 Index, const FVector& Axis)
{
	check(Index >= 0 && Index <= 2);
	M[Index][0] = Axis.X;
	M[Index][1] = Axis.Y;
	M[Index][2] = Axis.Z;
}

// A null pointer leaves that row as it is, so a caller can replace some of the axes only.
void FMatrix::SetAxes(const FVector* Axis0, const FVector* Axis1, const FVector* Axis2, const FVector* Origin)
{
	if (Axis0)
	{
		SetAxis(0, *Axis0);
	}
	if (Axis1)
	{
		SetAxis(1, *Axis1);
	}
	if (Axis2)
	{
		SetAxis(2, *Axis2);
	}
	if (Origin)
	{
		SetOrigin(*Origin);
	}
}

// Takes the first three rows only; the row 3 entry of the column is left out.
FVector FMatrix::GetColumn(int32 Index) const
{
	check(Index >= 0 && Index < 4);
	return FVector(M[0][Index], M[1][Index], M[2][Index]);
}

FVector FMatrix::GetScaleVector(double Tolerance) const
{
	FVector Scale(1.0, 1.0, 1.0);
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double SquareSum = M[Axis][0] * M[Axis][0] + M[Axis][1] * M[Axis][1] + M[Axis][2] * M[Axis][2];
		// Tolerance is compared with the squared length, so 1e-8 corresponds to a length of 1e-4.
		// Lengths carry no sign, so mirroring does not show in the result.
		Scale[Axis] = SquareSum > Tolerance ? std::sqrt(SquareSum) : 0.0;
	}
	return Scale;
}

void FMatrix::RemoveScaling(double Tolerance)
{
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double SquareSum = M[Axis][0] * M[Axis][0] + M[Axis][1] * M[Axis][1] + M[Axis][2] * M[Axis][2];
		// An axis too short to normalize keeps its values, which avoids dividing by a length near
		// zero.
		if (SquareSum > Tolerance)
		{
			const double Len = std::sqrt(SquareSum);
			M[Axis][0] /= Len;
			M[Axis][1] /= Len;
			M[Axis][2] /= Len;
		}
	}
}

FMatrix FMatrix::ApplyScale(double Scale) const
{
	return FScaleMatrix(Scale) * *this;
}

FRotator FMatrix::Rotator() const
{
	const FVector XAxis = GetScaledAxis(EAxis::X);
	const FVector YAxis = GetScaledAxis(EAxis::Y);
	const FVector ZAxis = GetScaledAxis(EAxis::Z);

	// Pitch and yaw come from the X axis alone, with roll left at zero for now. An X axis of (0,
	// 0, 1) gives pitch 90 and yaw atan2(0, 0) = 0.
	FRotator Rotator(FMath::RadiansToDegrees(std::atan2(XAxis.Z, std::sqrt(XAxis.X * XAxis.X + XAxis.Y * XAxis.Y))),
		FMath::RadiansToDegrees(std::atan2(XAxis.Y, XAxis.X)), 0.0);

	// This is where the Y axis would point without roll. Projecting the real Y and Z axes on it
	// gives the cosine and sine of the roll, and a scale common to both cancels in atan2.
	const FVector SYAxis = FRotationMatrix(Rotator).GetScaledAxis(EAxis::Y);
	Rotator.Roll = FMath::RadiansToDegrees(std::atan2(ZAxis | SYAxis, YAxis | SYAxis));
	return Rotator;
}

// Despite the name, infinities also count, because the test is for finite values.
bool FMatrix::ContainsNaN() const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			if (!std::isfinite(M[Row][Col]))
			{
				return true;
			}
		}
	}
	return false;
}

FString FMatrix::ToString() const
{
	FString Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		Result.Append(FString::Printf(TEXT("[%g %g %g %g] "), M[Row][0], M[Row][1], M[Row][2], M[Row][3]));
	}
	return Result;
}

// Uses the stream's own number formatting and, unlike ToString, puts no space between rows.
std::ostream& operator<<(std::ostream& Stream, const FMatrix& Mat)
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		Stream << "[" << Mat.M[Row][0] << " " << Mat.M[Row][1] << " " << Mat.M[Row][2] << " " << Mat.M[Row][3] << "]";
	}
	return Stream;
}
