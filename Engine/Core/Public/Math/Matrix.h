#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"

#include <ostream>

// A 4x4 matrix of doubles for row vectors: a point P maps to (P, 1) * M. Rows 0 to 2 are the
// X, Y and Z axes (with scale), row 3 the translation. A * B applies A first, then B.
struct FMatrix
{
	double M[4][4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};

	static const FMatrix Identity;

	// The identity.
	constexpr FMatrix() = default;
	// All zero.
	explicit constexpr FMatrix(EForceInit)
		: M{{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}}
	{
	}
	// Axis rows with a 0 fourth column, and the origin row with a 1.
	constexpr FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
		: M{{InX.X, InX.Y, InX.Z, 0.0}, {InY.X, InY.Y, InY.Z, 0.0}, {InZ.X, InZ.Y, InZ.Z, 0.0}, {InW.X, InW.Y, InW.Z, 1.0}}
	{
	}
	constexpr FMatrix(const FVector4& InX, const FVector4& InY, const FVector4& InZ, const FVector4& InW)
		: M{{InX.X, InX.Y, InX.Z, InX.W}, {InY.X, InY.Y, InY.Z, InY.W}, {InZ.X, InZ.Y, InZ.Z, InZ.W}, {InW.X, InW.Y, InW.Z, InW.W}}
	{
	}

	constexpr void SetIdentity() { *this = FMatrix(); }

	constexpr FMatrix operator*(const FMatrix& Other) const
	{
		FMatrix Result(ForceInit);
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Result.M[Row][Col] = M[Row][0] * Other.M[0][Col] + M[Row][1] * Other.M[1][Col] + M[Row][2] * Other.M[2][Col] +
					M[Row][3] * Other.M[3][Col];
			}
		}
		return Result;
	}
	constexpr FMatrix& operator*=(const FMatrix& Other)
	{
		*this = *this * Other;
		return *this;
	}
	constexpr FMatrix operator+(const FMatrix& Other) const
	{
		FMatrix Result(ForceInit);
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Result.M[Row][Col] = M[Row][Col] + Other.M[Row][Col];
			}
		}
		return Result;
	}
	constexpr FMatrix operator*(double Scale) const
	{
		FMatrix Result(ForceInit);
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Result.M[Row][Col] = M[Row][Col] * Scale;
			}
		}
		return Result;
	}

	constexpr bool operator==(const FMatrix& Other) const
	{
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				if (M[Row][Col] != Other.M[Row][Col])
				{
					return false;
				}
			}
		}
		return true;
	}
	constexpr bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
	bool Equals(const FMatrix& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				if (std::fabs(M[Row][Col] - Other.M[Row][Col]) > Tolerance)
				{
					return false;
				}
			}
		}
		return true;
	}

	// (V.X, V.Y, V.Z, V.W) * M.
	constexpr FVector4 TransformFVector4(const FVector4& V) const
	{
		return FVector4(V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0] + V.W * M[3][0],
			V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1] + V.W * M[3][1],
			V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2] + V.W * M[3][2],
			V.X * M[0][3] + V.Y * M[1][3] + V.Z * M[2][3] + V.W * M[3][3]);
	}
	// (V, 1) * M, translation included (no division by W).
	constexpr FVector4 TransformPosition(const FVector& V) const { return TransformFVector4(FVector4(V.X, V.Y, V.Z, 1.0)); }
	// (V, 0) * M: the axes only.
	constexpr FVector4 TransformVector(const FVector& V) const { return TransformFVector4(FVector4(V.X, V.Y, V.Z, 0.0)); }
	// The point P with TransformPosition(P) = V, through the full inverse.
	FVector InverseTransformPosition(const FVector& V) const { return FVector(Inverse().TransformPosition(V)); }
	FVector InverseTransformVector(const FVector& V) const { return FVector(Inverse().TransformVector(V)); }

	constexpr FMatrix GetTransposed() const
	{
		FMatrix Result(ForceInit);
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Result.M[Row][Col] = M[Col][Row];
			}
		}
		return Result;
	}

	double Determinant() const;
	// Determinant of the upper 3x3 part.
	double RotDeterminant() const;
	// The general inverse; a singular matrix gives the identity.
	FMatrix Inverse() const;
	FMatrix InverseFast() const { return Inverse(); }

	constexpr FVector GetOrigin() const { return FVector(M[3][0], M[3][1], M[3][2]); }
	constexpr void SetOrigin(const FVector& Origin)
	{
		M[3][0] = Origin.X;
		M[3][1] = Origin.Y;
		M[3][2] = Origin.Z;
	}
	// Row 0, 1 or 2 as it stands (with scale).
	FVector GetScaledAxis(EAxis::Type Axis) const;
	void GetScaledAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const
	{
		OutX = FVector(M[0][0], M[0][1], M[0][2]);
		OutY = FVector(M[1][0], M[1][1], M[1][2]);
		OutZ = FVector(M[2][0], M[2][1], M[2][2]);
	}
	FVector GetUnitAxis(EAxis::Type Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
	void GetUnitAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const
	{
		GetScaledAxes(OutX, OutY, OutZ);
		OutX = OutX.GetSafeNormal();
		OutY = OutY.GetSafeNormal();
		OutZ = OutZ.GetSafeNormal();
	}
	void SetAxis(int32 Index, const FVector& Axis);
	void SetAxes(const FVector* Axis0, const FVector* Axis1 = nullptr, const FVector* Axis2 = nullptr, const FVector* Origin = nullptr);
	// Column 0, 1 or 2 (first three rows).
	FVector GetColumn(int32 Index) const;

	// The length of each axis row.
	FVector GetScaleVector(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const;
	// The axis rows made unit length (those shorter than the tolerance left as they are).
	void RemoveScaling(double Tolerance = UE_DOUBLE_SMALL_NUMBER);
	FMatrix GetMatrixWithoutScale(double Tolerance = UE_DOUBLE_SMALL_NUMBER) const
	{
		FMatrix Result = *this;
		Result.RemoveScaling(Tolerance);
		return Result;
	}
	FMatrix RemoveTranslation() const
	{
		FMatrix Result = *this;
		Result.M[3][0] = 0.0;
		Result.M[3][1] = 0.0;
		Result.M[3][2] = 0.0;
		return Result;
	}
	FMatrix ConcatTranslation(const FVector& Translation) const
	{
		FMatrix Result = *this;
		Result.M[3][0] += Translation.X;
		Result.M[3][1] += Translation.Y;
		Result.M[3][2] += Translation.Z;
		return Result;
	}
	FMatrix ApplyScale(double Scale) const;

	// The rotator of the axes: pitch and yaw from the X axis, then roll measured against the
	// Y axis of (pitch, yaw, 0). This keeps the roll right when X points straight up or down.
	FRotator Rotator() const;
	FQuat ToQuat() const { return FQuat(*this); }

	bool ContainsNaN() const;
	FString ToString() const;
};

inline constexpr FMatrix FMatrix::Identity{};

inline constexpr FMatrix operator*(double Scale, const FMatrix& M)
{
	return M * Scale;
}

// A pure translation.
struct FTranslationMatrix : FMatrix
{
	explicit constexpr FTranslationMatrix(const FVector& Delta)
		: FMatrix(FVector(1.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), FVector(0.0, 0.0, 1.0), Delta)
	{
	}
	static constexpr FMatrix Make(const FVector& Delta) { return FTranslationMatrix(Delta); }
};

// A scale along the three axes.
struct FScaleMatrix : FMatrix
{
	explicit constexpr FScaleMatrix(double Scale)
		: FMatrix(FVector(Scale, 0.0, 0.0), FVector(0.0, Scale, 0.0), FVector(0.0, 0.0, Scale), FVector(0.0, 0.0, 0.0))
	{
	}
	explicit constexpr FScaleMatrix(const FVector& Scale)
		: FMatrix(FVector(Scale.X, 0.0, 0.0), FVector(0.0, Scale.Y, 0.0), FVector(0.0, 0.0, Scale.Z), FVector(0.0, 0.0, 0.0))
	{
	}
	static constexpr FMatrix Make(double Scale) { return FScaleMatrix(Scale); }
	static constexpr FMatrix Make(const FVector& Scale) { return FScaleMatrix(Scale); }
};

std::ostream& operator<<(std::ostream& Stream, const FMatrix& M);
