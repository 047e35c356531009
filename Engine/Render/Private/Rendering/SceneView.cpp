/*
 * Turns engine cameras and transforms, which use row vectors, into column-vector matrices for
 * OpenGL. FromCamera takes the axes from the camera's rotation, builds the view and projection
 * matrices from them and the lens settings, and stores their product. ProjectToPixel goes through
 * that product and the stored viewport size, so it needs a view that FromCamera has filled.
 * Normals have their own 3x3 matrix, because a non-uniform scale would tilt them if they were
 * transformed like points.
 */
#include "Rendering/SceneView.h"

#include "Math/RotationMatrix.h"

#include <algorithm>
#include <cmath>

// With column vectors the right-hand matrix acts first: A * B applies B, then A.
FGLMatrix FGLMatrix::operator*(const FGLMatrix& Other) const
{
	FGLMatrix Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			float Sum = 0.f;
			for (int32 K = 0; K < 4; ++K)
			{
				Sum += At(Row, K) * Other.At(K, Column);
			}
			Result.At(Row, Column) = Sum;
		}
	}
	return Result;
}

// Takes the point with w = 1 and returns clip coordinates undivided; the caller does the divide by
// W.
FVector4 FGLMatrix::TransformPoint(const FVector& Point) const
{
	const double In[4] = {Point.X, Point.Y, Point.Z, 1.0};
	double Out[4] = {0.0, 0.0, 0.0, 0.0};
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 K = 0; K < 4; ++K)
		{
			Out[Row] += static_cast<double>(At(Row, K)) * In[K];
		}
	}
	return FVector4(Out[0], Out[1], Out[2], Out[3]);
}

FGLMatrix FGLMatrix::FromMatrix(const FMatrix& Matrix)
{
	// Row vectors times M equal M transposed times column vectors: the row-major layout of M is
	// the column-major layout of its transpose.
	FGLMatrix Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			Result.At(Row, Column) = static_cast<float>(Matrix.M[Column][Row]);
		}
	}
	return Result;
}

// OpenGL's eye looks down -Z, hence the negated forward row. With the origin at (10, 0, 0) facing
// +X, a point at (15, 0, 0) gets z = -15 + 10 = -5, five units ahead. The bottom row isn't
// written, so this relies on a new matrix being the identity.
FGLMatrix FGLMatrix::MakeView(const FVector& Origin, const FVector& Forward, const FVector& Right, const FVector& Up)
{
	FGLMatrix Result;
	const FVector Rows[3] = {Right, Up, -Forward};
	for (int32 Row = 0; Row < 3; ++Row)
	{
		Result.At(Row, 0) = static_cast<float>(Rows[Row].X);
		Result.At(Row, 1) = static_cast<float>(Rows[Row].Y);
		Result.At(Row, 2) = static_cast<float>(Rows[Row].Z);
		Result.At(Row, 3) = static_cast<float>(-(Rows[Row] | Origin));
	}
	return Result;
}

// Maps the near plane to depth -1 and the far plane to +1 after the divide. For near 1 and far 3
// the depth row is (-2, -3): z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1. The planes must
// differ.
FGLMatrix FGLMatrix::MakePerspective(double TanHalfX, double TanHalfY, double NearPlane, double FarPlane)
{
	FGLMatrix Result;
	Result.At(0, 0) = static_cast<float>(1.0 / TanHalfX);
	Result.At(1, 1) = static_cast<float>(1.0 / TanHalfY);
	Result.At(2, 2) = static_cast<float>(-(FarPlane + NearPlane) / (FarPlane - NearPlane));
	Result.At(2, 3) = static_cast<float>(-2.0 * FarPlane * NearPlane / (FarPlane - NearPlane));
	// Makes w the distance in front of the eye, which is what shrinks far things in the divide.
	Result.At(3, 2) = -1.f;
	Result.At(3, 3) = 0.f;
	return Result;
}

// W stays 1, so size doesn't change with distance and depth is linear: for near 0 and far 10, z =
// -5 lands at 0.
FGLMatrix FGLMatrix::MakeOrthographic(double HalfWidth, double HalfHeight, double NearPlane, double FarPlane)
{
	FGLMatrix Result;
	Result.At(0, 0) = static_cast<float>(1.0 / HalfWidth);
	Result.At(1, 1) = static_cast<float>(1.0 / HalfHeight);
	Result.At(2, 2) = static_cast<float>(-2.0 / (FarPlane - NearPlane));
	Result.At(2, 3) = static_cast<float>(-(FarPlane + NearPlane) / (FarPlane - NearPlane));
	return Result;
}

FGLNormalMatrix FGLNormalMatrix::FromMatrix(const FMatrix& Matrix)
{
	// Engine matrices take row vectors, so the linear part L maps v to v * L. Normals go with
	// the inverse transpose of that, applied as column vectors: n' = inverse(L) * n.
	const double A[3][3] = {
		{Matrix.M[0][0], Matrix.M[0][1], Matrix.M[0][2]},
		{Matrix.M[1][0], Matrix.M[1][1], Matrix.M[1][2]},
		{Matrix.M[2][0], Matrix.M[2][1], Matrix.M[2][2]},
	};
	const double Det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0])
		+ A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
	FGLNormalMatrix Result;
	// A flattened transform has no inverse, so the default matrix is returned. Very small scales
	// count as flat too: a uniform 1e-7 has a determinant of 1e-21.
	if (std::fabs(Det) < 1e-20)
	{
		return Result;
	}
	const double InvDet = 1.0 / Det;
	double Inv[3][3];
	Inv[0][0] = (A[1][1] * A[2][2] - A[1][2] * A[2][1]) * InvDet;
	Inv[0][1] = (A[0][2] * A[2][1] - A[0][1] * A[2][2]) * InvDet;
	Inv[0][2] = (A[0][1] * A[1][2] - A[0][2] * A[1][1]) * InvDet;
	Inv[1][0] = (A[1][2] * A[2][0] - A[1][0] * A[2][2]) * InvDet;
	Inv[1][1] = (A[0][0] * A[2][2] - A[0][2] * A[2][0]) * InvDet;
	Inv[1][2] = (A[0][2] * A[1][0] - A[0][0] * A[1][2]) * InvDet;
	Inv[2][0] = (A[1][0] * A[2][1] - A[1][1] * A[2][0]) * InvDet;
	Inv[2][1] = (A[0][1] * A[2][0] - A[0][0] * A[2][1]) * InvDet;
	Inv[2][2] = (A[0][0] * A[1][1] - A[0][1] * A[1][0]) * InvDet;
	for (int32 Row = 0; Row < 3; ++Row)
	{
		for (int32 Column = 0; Column < 3; ++Column)
		{
			// Stored column by column, the layout TransformNormal reads back.
			Result.M[Column * 3 + Row] = static_cast<float>(Inv[Row][Column]);
		}
	}
	return Result;
}

// The result isn't unit length: a scale of 2 along X halves the normal's X.
FVector FGLNormalMatrix::TransformNormal(const FVector& Normal) const
{
	const double In[3] = {Normal.X, Normal.Y, Normal.Z};
	double Out[3] = {0.0, 0.0, 0.0};
	for (int32 Row = 0; Row < 3; ++Row)
	{
		for (int32 K = 0; K < 3; ++K)
		{
			Out[Row] += static_cast<double>(M[K * 3 + Row]) * In[K];
		}
	}
	return FVector(Out[0], Out[1], Out[2]);
}

FSceneView FSceneView::FromCamera(const FMinimalViewInfo& Camera, FIntPoint InViewportSize)
{
	FSceneView View;
	// At least one pixel a side, so the aspect ratio never divides by zero.
	View.ViewportSize = FIntPoint(std::max(InViewportSize.X, 1), std::max(InViewportSize.Y, 1));
	View.Origin = Camera.Location;
	const FMatrix Axes = FRotationMatrix(Camera.Rotation);
	Axes.GetUnitAxes(View.Forward, View.Right, View.Up);
	const double Aspect = static_cast<double>(View.ViewportSize.X) / static_cast<double>(View.ViewportSize.Y);
	View.ViewMatrix = FGLMatrix::MakeView(View.Origin, View.Forward, View.Right, View.Up);
	if (Camera.ProjectionMode == ECameraProjectionMode::Orthographic)
	{
		View.bOrthographic = true;
		const double HalfWidth = std::max(static_cast<double>(Camera.OrthoWidth), 1.0) * 0.5;
		View.NearPlane = Camera.OrthoNearClipPlane;
		// Keeps the depth range at least one unit deep; the projection divides by it.
		View.FarPlane = std::max(static_cast<double>(Camera.OrthoFarClipPlane), View.NearPlane + 1.0);
		View.TanHalfFOVX = 0.0;
		View.TanHalfFOVY = 0.0;
		View.ProjectionMatrix = FGLMatrix::MakeOrthographic(HalfWidth, HalfWidth / Aspect, View.NearPlane, View.FarPlane);
	}
	else
	{
		// The tangent runs off to infinity at 180 degrees, and at 0 its reciprocal in the
		// projection would.
		const double FOV = std::clamp(static_cast<double>(Camera.FOV), 0.001, 179.0);
		// FOV is the full horizontal angle in degrees; dividing by 360 halves it and converts to
		// radians. 90 degrees gives a tangent of 1, and at 1600x900 the vertical one is 0.5625.
		View.TanHalfFOVX = std::tan(FOV * 3.14159265358979323846 / 360.0);
		View.TanHalfFOVY = View.TanHalfFOVX / Aspect;
		View.ProjectionMatrix = FGLMatrix::MakePerspective(View.TanHalfFOVX, View.TanHalfFOVY, View.NearPlane, View.FarPlane);
	}
	View.ViewProjectionMatrix = View.ProjectionMatrix * View.ViewMatrix;
	return View;
}

bool FSceneView::ProjectToPixel(const FVector& WorldPosition, FVector2D& OutPixel) const
{
	const FVector4 Clip = ViewProjectionMatrix.TransformPoint(WorldPosition);
	// The point is level with the eye or behind it, where the divide would mirror it; OutPixel is
	// left alone. Orthographic views have w = 1 and always pass.
	if (Clip.W <= 1e-9)
	{
		return false;
	}
	const double NdcX = Clip.X / Clip.W;
	const double NdcY = Clip.Y / Clip.W;
	// Pixel rows run down while NDC Y runs up, hence the flip: at 800x600, NDC (0, 1) becomes
	// (400, 0). Points outside the viewport still succeed, with pixels beyond its edges.
	OutPixel = FVector2D((NdcX * 0.5 + 0.5) * ViewportSize.X, (0.5 - NdcY * 0.5) * ViewportSize.Y);
	return true;
}
