/*
 * Holds a placement as a separate quaternion, offset and per-axis scale instead of a 4x4 matrix,
 * and composes, inverts and applies it. Composition runs through Multiply, while the point and
 * vector methods work straight on the three fields, their inverse versions undoing the steps in
 * reverse order. Every division by scale goes through GetSafeScaleReciprocal, so a flattened axis
 * yields 0 rather than infinity. Rotating a non-uniform scale can produce shear, which these
 * fields cannot hold, so a composed transform may then differ from the matrix product.
 */
#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

#include <ostream>

// Scale, then rotation, then translation. A * B applies A first, then B: a child's component
// transform is Local * Parent.
struct FTransform
{
	// Must be unit length: the inverse methods use the conjugate, which undoes only a unit
	// quaternion. The constructors and setters that take a quaternion store it as given, without
	// normalising.
	FQuat Rotation = FQuat::Identity;
	FVector Translation = FVector::ZeroVector;
	// Acts along the local axes, before Rotation. Components may be negative (mirrored) or zero
	// (flattened).
	FVector Scale3D = FVector::OneVector;

	static const FTransform Identity;

	constexpr FTransform() = default;
	explicit constexpr FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	explicit constexpr FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
	explicit FTransform(const FRotator& InRotation) : Rotation(InRotation) {}
	constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector)
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
	{
	}
	FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector)
		: Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
	{
	}
	// Splits a matrix into scale, rotation and translation; a mirroring matrix gets a negative X scale.
	explicit FTransform(const FMatrix& M) { SetFromMatrix(M); }
	// From the three axes (with scale) and the origin.
	FTransform(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InTranslation)
	{
		SetFromMatrix(FMatrix(InX, InY, InZ, InTranslation));
	}

	// This transform, then Other.
	FTransform operator*(const FTransform& Other) const
	{
		FTransform Result;
		Multiply(&Result, this, &Other);
		return Result;
	}
	FTransform& operator*=(const FTransform& Other)
	{
		// Passing this as both output and input works because Multiply finishes reading before it
		// writes.
		Multiply(this, this, &Other);
		return *this;
	}
	// This transform, then the rotation Other.
	FTransform operator*(const FQuat& Other) const { return *this * FTransform(Other); }

	// OutTransform = A then B. Scales multiply per axis, which is exact for uniform scale and
	// for a scale on the child with no rotation in between.
	static void Multiply(FTransform* OutTransform, const FTransform* A, const FTransform* B)
	{
		// Quaternion products apply the right operand first, so A's rotation stands on the right
		// to act before B's.
		const FQuat NewRotation = B->Rotation * A->Rotation;
		// A's origin is carried through B like any point. With A at (1, 0, 0) and B scaling by 2,
		// yawing 90 degrees and moving by (0, 0, 5), it becomes (2, 0, 0), then (0, 2, 0), then
		// (0, 2, 5).
		const FVector NewTranslation = B->Rotation.RotateVector(B->Scale3D * A->Translation) + B->Translation;
		const FVector NewScale = A->Scale3D * B->Scale3D;
		// Written only after all three results exist, since OutTransform may be A or B.
		OutTransform->Rotation = NewRotation;
		OutTransform->Translation = NewTranslation;
		OutTransform->Scale3D = NewScale;
	}

	FVector TransformPosition(const FVector& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
	FVector TransformPositionNoScale(const FVector& V) const { return Rotation.RotateVector(V) + Translation; }
	// A vector is a direction or offset, so the translation is left out.
	FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }
	FVector TransformVectorNoScale(const FVector& V) const { return Rotation.RotateVector(V); }
	FVector InverseTransformPosition(const FVector& V) const
	{
		// Scale is divided out last, along the local axes, so this stays exact for non-uniform
		// scale, unlike Inverse().TransformPosition(V). An axis with zero scale comes back as 0.
		return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D);
	}
	FVector InverseTransformPositionNoScale(const FVector& V) const { return Rotation.UnrotateVector(V - Translation); }
	FVector InverseTransformVector(const FVector& V) const { return Rotation.UnrotateVector(V) * GetSafeScaleReciprocal(Scale3D); }
	FVector InverseTransformVectorNoScale(const FVector& V) const { return Rotation.UnrotateVector(V); }
	FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
	FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

	// The inverse; exact when the scale is uniform.
	FTransform Inverse() const
	{
		const FQuat InvRotation = Rotation.Inverse();
		const FVector InvScale = GetSafeScaleReciprocal(Scale3D);
		// Solves for the offset that cancels Translation when scale is applied first. With scale
		// 2, no rotation and translation (10, 0, 0) this gives (-5, 0, 0): point (1, 0, 0) maps to
		// (12, 0, 0), and back as 12 * 0.5 - 5 = 1.
		const FVector InvTranslation = InvRotation.RotateVector(InvScale * -Translation);
		return FTransform(InvRotation, InvTranslation, InvScale);
	}
	// The transform R with R * Other == *this: this transform seen from Other's space.
	FTransform GetRelativeTransform(const FTransform& Other) const
	{
		const FVector InvScale = GetSafeScaleReciprocal(Other.Scale3D);
		const FQuat InvRotation = Other.Rotation.Inverse();
		// Solves Multiply's equations directly rather than calling Inverse(), so a non-uniform
		// Other scale is handled too. For this at (10, 0, 0) with scale 1 and Other at (4, 0, 0)
		// with scale 2, both unrotated, the result is (3, 0, 0) with scale 0.5.
		return FTransform(InvRotation * Rotation, InvRotation.RotateVector(Translation - Other.Translation) * InvScale,
			Scale3D * InvScale);
	}
	// The transform R with *this * R == Other.
	FTransform GetRelativeTransformReverse(const FTransform& Other) const { return Inverse() * Other; }

	FMatrix ToMatrixWithScale() const;
	FMatrix ToMatrixNoScale() const;
	// Inverts the full matrix instead of converting Inverse(), since the inverse of a rotated
	// non-uniform scale may not fit in an FTransform.
	FMatrix ToInverseMatrixWithScale() const { return ToMatrixWithScale().Inverse(); }
	void SetFromMatrix(const FMatrix& M);

	constexpr void SetIdentity() { *this = FTransform(); }
	constexpr void SetComponents(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D)
	{
		Rotation = InRotation;
		Translation = InTranslation;
		Scale3D = InScale3D;
	}

	constexpr FVector GetLocation() const { return Translation; }
	constexpr void SetLocation(const FVector& Location) { Translation = Location; }
	constexpr FVector GetTranslation() const { return Translation; }
	constexpr void SetTranslation(const FVector& InTranslation) { Translation = InTranslation; }
	constexpr void AddToTranslation(const FVector& Delta) { Translation += Delta; }
	constexpr FQuat GetRotation() const { return Rotation; }
	constexpr void SetRotation(const FQuat& InRotation) { Rotation = InRotation; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	constexpr FVector GetScale3D() const { return Scale3D; }
	constexpr void SetScale3D(const FVector& InScale3D) { Scale3D = InScale3D; }
	double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
	double GetMinimumAxisScale() const { return Scale3D.GetAbsMin(); }

	FVector GetUnitAxis(EAxis::Type Axis) const;
	FVector GetScaledAxis(EAxis::Type Axis) const;

	bool Equals(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		// One Tolerance serves quaternion components, distances and scale factors alike. Q and -Q
		// match, as they are the same rotation.
		return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
			Scale3D.Equals(Other.Scale3D, Tolerance);
	}
	bool EqualsNoScale(const FTransform& Other, double Tolerance = UE_DOUBLE_KINDA_SMALL_NUMBER) const
	{
		return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance);
	}
	bool ContainsNaN() const { return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN(); }

	// 1 / S per component; a component of (nearly) zero gives 0.
	static FVector GetSafeScaleReciprocal(const FVector& InScale, double Tolerance = UE_DOUBLE_SMALL_NUMBER)
	{
		// The absolute value keeps negative scales valid: (-2, 0, 4) gives (-0.5, 0, 0.25).
		return FVector(std::fabs(InScale.X) <= Tolerance ? 0.0 : 1.0 / InScale.X,
			std::fabs(InScale.Y) <= Tolerance ? 0.0 : 1.0 / InScale.Y, std::fabs(InScale.Z) <= Tolerance ? 0.0 : 1.0 / InScale.Z);
	}

	FString ToString() const;
};

// Defined after the struct because FTransform is still incomplete inside its own body.
inline constexpr FTransform FTransform::Identity{};

inline std::ostream& operator<<(std::ostream& Stream, const FTransform& T)
{
	return Stream << "(R=" << T.Rotation << ", T=" << T.Translation << ", S=" << T.Scale3D << ")";
}
