#pragma once

#include "CoreMinimal.h"
#include "UDynamicMesh.h"

namespace GeometryScriptPrivate
{
// Twice the signed area of a loop (positive when counter-clockwise).
double SignedArea2(const TArray<FVector2D>& Loop);

// Triangulates loops of indices into Points under the positive winding rule (outer loops
// counter-clockwise, holes clockwise) with no points added inside. Where edges cross, new points
// are appended to Points. Triangles come out counter-clockwise. False when the tessellator
// reported a fault; the triangles made so far are still returned.
bool TriangulateLoops(TArray<FVector2D>& Points, const TArray<TArray<int32>>& Loops, TArray<FIndex3i>& OutTriangles);
} // namespace GeometryScriptPrivate
