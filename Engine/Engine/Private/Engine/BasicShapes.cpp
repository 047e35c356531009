/*
 * Builds the cube, plane, cylinder, cone and sphere meshes in code, centred on the origin and 100
 * units across. Each maker fills a local FMeshGeometry through AddVertex and AddTriangle and ends
 * with Finish, which must come last because it counts the triangles. Triangles are ordered so that
 * (B - A) ^ (C - A) points out of the surface; a new face must keep that order and give its
 * vertices a matching normal.
 */
#include "Engine/BasicShapes.h"

#include <cmath>

namespace
{
constexpr double HalfSize = 50.0;

// Appends a vertex and returns its index.
uint32 AddVertex(FMeshGeometry& Mesh, const FVector& Position, const FVector& Normal, const FVector2D& UV)
{
	// The three arrays grow together, so one index addresses a vertex's position, normal and UV. A
	// corner that needs another normal or UV has to be a separate vertex.
	Mesh.Positions.Add(Position);
	Mesh.Normals.Add(Normal);
	Mesh.UV0.Add(UV);
	return static_cast<uint32>(Mesh.Positions.Num() - 1);
}

void AddTriangle(FMeshGeometry& Mesh, uint32 A, uint32 B, uint32 C)
{
	Mesh.Indices.Add(A);
	Mesh.Indices.Add(B);
	Mesh.Indices.Add(C);
}

// One section over all triangles, on slot 0.
FMeshGeometry& Finish(FMeshGeometry& Mesh)
{
	Mesh.Sections.Reset();
	// The initialiser gives the slot, the first entry in Indices and the number of triangles, not
	// of indices: 12 for the cube, whose Indices holds 36.
	Mesh.Sections.Add(FStaticMeshSection{0, 0, Mesh.GetNumTriangles()});
	return Mesh;
}

// The direction at Index of Segments around +Z, starting at +X and turning towards +Y.
FVector RingDirection(int32 Index, int32 Segments)
{
	// The modulo brings Index == Segments back to angle 0, so a seam vertex lands exactly on the
	// first one; sin(2 pi) in floating point is not quite 0 and would leave a tiny gap. Segments
	// must be above 0.
	const double Angle = 2.0 * UE_DOUBLE_PI * static_cast<double>(Index % Segments) / static_cast<double>(Segments);
	return FVector(std::cos(Angle), std::sin(Angle), 0.0);
}

// A flat disc of radius HalfSize at height Z, facing +Z when bUp, else -Z.
void AddCap(FMeshGeometry& Mesh, int32 Segments, double Z, bool bUp)
{
	const FVector Normal(0.0, 0.0, bUp ? 1.0 : -1.0);
	// The cap has rim vertices of its own because its normals point along Z while those of the
	// side point outwards.
	const uint32 Centre = AddVertex(Mesh, FVector(0.0, 0.0, Z), Normal, FVector2D(0.5, 0.5));
	const uint32 First = static_cast<uint32>(Mesh.Positions.Num());
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		const FVector Direction = RingDirection(Index, Segments);
		AddVertex(Mesh, FVector(Direction.X * HalfSize, Direction.Y * HalfSize, Z), Normal,
			FVector2D(0.5 + 0.5 * Direction.X, 0.5 - 0.5 * Direction.Y * (bUp ? 1.0 : -1.0)));
	}
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		const uint32 Current = First + static_cast<uint32>(Index);
		const uint32 Next = First + static_cast<uint32>((Index + 1) % Segments);
		if (bUp)
		{
			AddTriangle(Mesh, Centre, Current, Next);
		}
		else
		{
			// Seen from below the ring runs the other way, so the order is reversed to face -Z.
			AddTriangle(Mesh, Centre, Next, Current);
		}
	}
}
} // namespace

namespace BasicShapes
{
FMeshGeometry MakeCube()
{
	struct FFace
	{
		FVector Normal;
		// U ^ V == Normal.
		FVector U;
		FVector V;
	};
	const FFace Faces[] = {
		{FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)},
		{FVector(-1, 0, 0), FVector(0, -1, 0), FVector(0, 0, 1)},
		{FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1)},
		{FVector(0, -1, 0), FVector(1, 0, 0), FVector(0, 0, 1)},
		{FVector(0, 0, 1), FVector(1, 0, 0), FVector(0, 1, 0)},
		{FVector(0, 0, -1), FVector(-1, 0, 0), FVector(0, 1, 0)},
	};
	// Corners in order around the face: (-U, -V), (+U, -V), (+U, +V), (-U, +V).
	const double CornerU[] = {-1.0, 1.0, 1.0, -1.0};
	const double CornerV[] = {-1.0, -1.0, 1.0, 1.0};

	FMeshGeometry Mesh;
	for (const FFace& Face : Faces)
	{
		const uint32 First = static_cast<uint32>(Mesh.Positions.Num());
		for (int32 Corner = 0; Corner < 4; ++Corner)
		{
			// For the +X face, corner 0 is ((1, 0, 0) - (0, 1, 0) - (0, 0, 1)) * 50 = (50, -50,
			// -50). Each face has four vertices of its own, 24 in all, which keeps the edges hard.
			const FVector Position = (Face.Normal + Face.U * CornerU[Corner] + Face.V * CornerV[Corner]) * HalfSize;
			AddVertex(Mesh, Position, Face.Normal, FVector2D(0.5 + 0.5 * CornerU[Corner], 0.5 - 0.5 * CornerV[Corner]));
		}
		AddTriangle(Mesh, First, First + 1, First + 2);
		AddTriangle(Mesh, First, First + 2, First + 3);
	}
	return Finish(Mesh);
}

FMeshGeometry MakePlane()
{
	FMeshGeometry Mesh;
	const FVector Up(0.0, 0.0, 1.0);
	// U grows along +Y and V falls along +X here, unlike the cube's top face, where U grows along
	// +X and V falls along +Y.
	AddVertex(Mesh, FVector(-HalfSize, -HalfSize, 0.0), Up, FVector2D(0.0, 1.0));
	AddVertex(Mesh, FVector(HalfSize, -HalfSize, 0.0), Up, FVector2D(0.0, 0.0));
	AddVertex(Mesh, FVector(HalfSize, HalfSize, 0.0), Up, FVector2D(1.0, 0.0));
	AddVertex(Mesh, FVector(-HalfSize, HalfSize, 0.0), Up, FVector2D(1.0, 1.0));
	AddTriangle(Mesh, 0, 1, 2);
	AddTriangle(Mesh, 0, 2, 3);
	return Finish(Mesh);
}

FMeshGeometry MakeCylinder(int32 Segments)
{
	// Fewer than 3 segments enclose no area, and 0 would make RingDirection take a modulo by zero.
	Segments = FMath::Max(Segments, 3);
	FMeshGeometry Mesh;
	// Side: a bottom and a top ring, the seam vertex doubled for the UVs.
	const uint32 SideFirst = 0;
	// The <= adds one more pair than there are segments, so that U reaches 1.0 at the seam instead
	// of jumping back to 0. With 8 segments that makes 9 pairs, 18 vertices.
	for (int32 Index = 0; Index <= Segments; ++Index)
	{
		const FVector Direction = RingDirection(Index, Segments);
		const double U = static_cast<double>(Index) / static_cast<double>(Segments);
		AddVertex(Mesh, FVector(Direction.X * HalfSize, Direction.Y * HalfSize, -HalfSize), Direction, FVector2D(U, 1.0));
		AddVertex(Mesh, FVector(Direction.X * HalfSize, Direction.Y * HalfSize, HalfSize), Direction, FVector2D(U, 0.0));
	}
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		// Vertices alternate bottom and top, so each segment starts two further on: segment 1 uses
		// 2, 3, 4 and 5.
		const uint32 Bottom = SideFirst + static_cast<uint32>(Index) * 2;
		const uint32 Top = Bottom + 1;
		const uint32 NextBottom = Bottom + 2;
		const uint32 NextTop = Bottom + 3;
		AddTriangle(Mesh, Bottom, NextBottom, Top);
		AddTriangle(Mesh, NextBottom, NextTop, Top);
	}
	AddCap(Mesh, Segments, HalfSize, true);
	AddCap(Mesh, Segments, -HalfSize, false);
	return Finish(Mesh);
}

FMeshGeometry MakeCone(int32 Segments)
{
	Segments = FMath::Max(Segments, 3);
	FMeshGeometry Mesh;
	// The side normal leans up by atan(radius / height).
	const double Height = 2.0 * HalfSize;
	auto SideNormal = [Height](const FVector& Direction) {
		// For +X this is (100, 0, 50) normalised, about (0.894, 0, 0.447), at right angles to the
		// slope (-50, 0, 100).
		return FVector(Direction.X * Height, Direction.Y * Height, HalfSize).GetSafeNormal();
	};
	for (int32 Index = 0; Index <= Segments; ++Index)
	{
		const FVector Direction = RingDirection(Index, Segments);
		const double U = static_cast<double>(Index) / static_cast<double>(Segments);
		AddVertex(Mesh, FVector(Direction.X * HalfSize, Direction.Y * HalfSize, -HalfSize), SideNormal(Direction), FVector2D(U, 1.0));
	}
	// One apex vertex per segment, with the normal of the segment's middle.
	const uint32 ApexFirst = static_cast<uint32>(Mesh.Positions.Num());
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		const double Angle = 2.0 * UE_DOUBLE_PI * (static_cast<double>(Index) + 0.5) / static_cast<double>(Segments);
		const FVector Direction(std::cos(Angle), std::sin(Angle), 0.0);
		const double U = (static_cast<double>(Index) + 0.5) / static_cast<double>(Segments);
		AddVertex(Mesh, FVector(0.0, 0.0, HalfSize), SideNormal(Direction), FVector2D(U, 0.0));
	}
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		AddTriangle(Mesh, static_cast<uint32>(Index), static_cast<uint32>(Index + 1), ApexFirst + static_cast<uint32>(Index));
	}
	AddCap(Mesh, Segments, -HalfSize, false);
	return Finish(Mesh);
}

FMeshGeometry MakeSphere(int32 Segments, int32 Rings)
{
	Segments = FMath::Max(Segments, 3);
	Rings = FMath::Max(Rings, 2);
	FMeshGeometry Mesh;
	const int32 RowLength = Segments + 1;
	// Row 0 is the top pole, row Rings the bottom one; each row doubles its seam vertex.
	for (int32 Row = 0; Row <= Rings; ++Row)
	{
		const double Polar = UE_DOUBLE_PI * static_cast<double>(Row) / static_cast<double>(Rings);
		// The poles are set exactly, because sin(pi) in floating point is not 0 and would spread
		// the bottom row into a tiny ring.
		const double RingRadius = Row == 0 || Row == Rings ? 0.0 : std::sin(Polar);
		const double Z = Row == 0 ? 1.0 : (Row == Rings ? -1.0 : std::cos(Polar));
		for (int32 Index = 0; Index <= Segments; ++Index)
		{
			const FVector Direction = RingDirection(Index, Segments);
			const FVector Normal(Direction.X * RingRadius, Direction.Y * RingRadius, Z);
			const FVector2D UV(static_cast<double>(Index) / static_cast<double>(Segments), static_cast<double>(Row) / static_cast<double>(Rings));
			AddVertex(Mesh, Normal * HalfSize, Normal, UV);
		}
	}
	for (int32 Row = 0; Row < Rings; ++Row)
	{
		for (int32 Index = 0; Index < Segments; ++Index)
		{
			// With 8 segments RowLength is 9, so row 1, index 2 gives Upper 11 and Lower 20.
			const uint32 Upper = static_cast<uint32>(Row * RowLength + Index);
			const uint32 Lower = Upper + static_cast<uint32>(RowLength);
			// The triangle with two lower corners vanishes at the bottom pole, the one with two upper
			// corners at the top pole.
			if (Row != Rings - 1)
			{
				AddTriangle(Mesh, Lower, Lower + 1, Upper);
			}
			if (Row != 0)
			{
				AddTriangle(Mesh, Lower + 1, Upper + 1, Upper);
			}
		}
	}
	return Finish(Mesh);
}
} // namespace BasicShapes
