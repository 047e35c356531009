#pragma once

#include "Camera/CameraTypes.h"
#include "CoreMinimal.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"

// A 4x4 float matrix laid out for OpenGL: column-major, applied to column vectors (p' = M * p).
struct FGLMatrix
{
	// M[Column * 4 + Row].
	float M[16] = {1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};

	float& At(int32 Row, int32 Column) { return M[Column * 4 + Row]; }
	float At(int32 Row, int32 Column) const { return M[Column * 4 + Row]; }
	const float* GetData() const { return M; }

	FGLMatrix operator*(const FGLMatrix& Other) const;
	FVector4 TransformPoint(const FVector& Point) const;

	// The same mapping as an engine matrix (row vectors: p' = p * M).
	static FGLMatrix FromMatrix(const FMatrix& Matrix);
	static FGLMatrix FromTransform(const FTransform& Transform) { return FromMatrix(Transform.ToMatrixWithScale()); }
	// Engine space seen from Origin with the given unit axes, as GL eye space: right is +X, up is
	// +Y and forward is -Z. The mapping mirrors (determinant -1): a triangle whose front normal
	// is (B - A) ^ (C - A) reaches the window clockwise.
	static FGLMatrix MakeView(const FVector& Origin, const FVector& Forward, const FVector& Right, const FVector& Up);
	// Half-angle tangents of the horizontal and vertical field of view.
	static FGLMatrix MakePerspective(double TanHalfX, double TanHalfY, double NearPlane, double FarPlane);
	static FGLMatrix MakeOrthographic(double HalfWidth, double HalfHeight, double NearPlane, double FarPlane);
};

// The 3x3 matrix that takes normals of a transform's local space to world space (the inverse
// transpose of its linear part), column-major for glUniformMatrix3fv.
struct FGLNormalMatrix
{
	float M[9] = {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f};

	static FGLNormalMatrix FromMatrix(const FMatrix& Matrix);
	FVector TransformNormal(const FVector& Normal) const;
};

// One frame's view: where the camera is, the matrices that take engine space to GL clip space,
// and the viewport the image fills. The horizontal field of view is kept and the vertical one
// follows from the viewport's aspect; there is never a letterbox.
struct FSceneView
{
	FVector Origin = FVector::ZeroVector;
	FVector Forward = FVector::ForwardVector;
	FVector Right = FVector::RightVector;
	FVector Up = FVector::UpVector;
	FIntPoint ViewportSize = FIntPoint(1, 1);
	bool bOrthographic = false;
	double TanHalfFOVX = 1.0;
	double TanHalfFOVY = 1.0;
	double NearPlane = 10.0;
	double FarPlane = 500000.0;

	FGLMatrix ViewMatrix;
	FGLMatrix ProjectionMatrix;
	FGLMatrix ViewProjectionMatrix;

	static FSceneView FromCamera(const FMinimalViewInfo& Camera, FIntPoint ViewportSize);

	// Distance in front of the camera along its forward axis.
	double GetViewDepth(const FVector& WorldPosition) const { return (WorldPosition - Origin) | Forward; }
	// Where a point shows, in pixels from the top-left corner (Y down). False behind the camera.
	bool ProjectToPixel(const FVector& WorldPosition, FVector2D& OutPixel) const;
};
