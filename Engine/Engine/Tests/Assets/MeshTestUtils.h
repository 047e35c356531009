#pragma once

#include "Engine/StaticMesh.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace MeshTestUtils
{
// A position key that merges vertices split only for normals or UVs.
using FWeldKey = std::tuple<long long, long long, long long>;

inline FWeldKey Weld(const FVector& P)
{
	auto Q = [](double V) { return std::llround(V * 1e4); };
	return {Q(P.X), Q(P.Y), Q(P.Z)};
}

inline FVector FaceNormal(const FMeshGeometry& Mesh, int32 Triangle)
{
	const FVector& A = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3])];
	const FVector& B = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + 1])];
	const FVector& C = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + 2])];
	return (B - A) ^ (C - A);
}

inline FVector Centroid(const FMeshGeometry& Mesh, int32 Triangle)
{
	FVector Sum = FVector::ZeroVector;
	for (int32 Corner = 0; Corner < 3; ++Corner)
	{
		Sum += Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + Corner])];
	}
	return Sum / 3.0;
}

// Closed and consistently wound: after welding, every directed edge appears exactly once and
// its reverse exactly once. Returns how many edges break that (0 for a good mesh).
inline int32 CountBadEdges(const FMeshGeometry& Mesh)
{
	std::map<std::pair<FWeldKey, FWeldKey>, int32> Directed;
	for (int32 Triangle = 0; Triangle < Mesh.GetNumTriangles(); ++Triangle)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FWeldKey From = Weld(Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + Corner])]);
			const FWeldKey To = Weld(Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + (Corner + 1) % 3])]);
			++Directed[{From, To}];
		}
	}
	int32 Bad = 0;
	for (const auto& [Edge, Count] : Directed)
	{
		const auto Reverse = Directed.find({Edge.second, Edge.first});
		if (Count != 1 || Reverse == Directed.end() || Reverse->second != 1)
		{
			++Bad;
		}
	}
	return Bad;
}

// Positive for a closed mesh whose front faces point outwards.
inline double SignedVolume(const FMeshGeometry& Mesh)
{
	double Volume = 0.0;
	for (int32 Triangle = 0; Triangle < Mesh.GetNumTriangles(); ++Triangle)
	{
		const FVector& A = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3])];
		const FVector& B = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + 1])];
		const FVector& C = Mesh.Positions[static_cast<int32>(Mesh.Indices[Triangle * 3 + 2])];
		Volume += (A | (B ^ C)) / 6.0;
	}
	return Volume;
}
} // namespace MeshTestUtils
