#pragma once

#include "CoreMinimal.h"
#include "Engine/StaticMesh.h"

// The engine's basic shapes as geometry (StaticMesh.h conventions), each centred on its pivot
// with one section on material slot 0:
// - Cube: 100 x 100 x 100, four vertices and a flat normal per face.
// - Cone: base diameter 100, height 100 along Z, apex at +50, smooth sides, a flat base cap.
// - Cylinder: diameter 100, height 100 along Z, smooth sides with vertices only at the two end
//   rings, flat caps.
// - Plane: 100 x 100 in XY at Z = 0, facing +Z (one-sided).
// - Sphere: diameter 100, rings of latitude from pole to pole.
namespace BasicShapes
{
constexpr int32 DefaultSegments = 32;

FMeshGeometry MakeCube();
FMeshGeometry MakeCone(int32 Segments = DefaultSegments);
FMeshGeometry MakeCylinder(int32 Segments = DefaultSegments);
FMeshGeometry MakePlane();
FMeshGeometry MakeSphere(int32 Segments = DefaultSegments, int32 Rings = DefaultSegments / 2);
} // namespace BasicShapes
