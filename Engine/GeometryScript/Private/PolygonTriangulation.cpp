#include "PolygonTriangulation.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace GeometryScriptPrivate
{
namespace
{
struct FTessContext
{
	TArray<FVector2D>* Points = nullptr;
	TArray<FIndex3i>* Triangles = nullptr;
	int32 Pending[3] = {0, 0, 0};
	int32 PendingCount = 0;
	bool bError = false;
	// Coordinates handed to the tessellator must outlive the polygon.
	std::vector<std::array<GLdouble, 3>> Coordinates;
};

// Point indices travel as vertex data, offset by one so that no index is a null pointer.
void* IndexToData(int32 Index)
{
	return reinterpret_cast<void*>(static_cast<intptr_t>(Index) + 1);
}

int32 DataToIndex(void* Data)
{
	return static_cast<int32>(reinterpret_cast<intptr_t>(Data) - 1);
}

void GLAPIENTRY OnBegin(GLenum /*Type*/, void* User)
{
	// With an edge-flag callback set the tessellator only emits separate triangles.
	static_cast<FTessContext*>(User)->PendingCount = 0;
}

void GLAPIENTRY OnEdgeFlag(GLboolean /*bFlag*/, void* /*User*/)
{
}

void GLAPIENTRY OnVertex(void* Data, void* User)
{
	FTessContext& Context = *static_cast<FTessContext*>(User);
	Context.Pending[Context.PendingCount++] = DataToIndex(Data);
	if (Context.PendingCount == 3)
	{
		Context.PendingCount = 0;
		const FIndex3i Triangle(Context.Pending[0], Context.Pending[1], Context.Pending[2]);
		if (Triangle.A == Triangle.B || Triangle.B == Triangle.C || Triangle.C == Triangle.A)
		{
			return;
		}
		const TArray<FVector2D>& Points = *Context.Points;
		const double Area2 = (Points[Triangle.B] - Points[Triangle.A]) ^ (Points[Triangle.C] - Points[Triangle.A]);
		Context.Triangles->Add(Area2 < 0.0 ? FIndex3i(Triangle.A, Triangle.C, Triangle.B) : Triangle);
	}
}

void GLAPIENTRY OnEnd(void* User)
{
	static_cast<FTessContext*>(User)->PendingCount = 0;
}

void GLAPIENTRY OnCombine(GLdouble Coords[3], void* Data[4], GLfloat /*Weights*/[4], void** OutData, void* User)
{
	FTessContext& Context = *static_cast<FTessContext*>(User);
	TArray<FVector2D>& Points = *Context.Points;
	const FVector2D Position(Coords[0], Coords[1]);
	// Coincident points are merged into the first of them.
	for (int32 Slot = 0; Slot < 4; ++Slot)
	{
		if (Data[Slot] != nullptr)
		{
			const int32 Index = DataToIndex(Data[Slot]);
			if (Points.IsValidIndex(Index) && FVector2D::DistSquared(Points[Index], Position) <= 1e-18)
			{
				*OutData = Data[Slot];
				return;
			}
		}
	}
	*OutData = IndexToData(Points.Add(Position));
}

void GLAPIENTRY OnError(GLenum /*Error*/, void* User)
{
	static_cast<FTessContext*>(User)->bError = true;
}

// The tessellator can join three collinear points into a triangle of no area. Each such
// triangle is folded into its neighbour across its long edge: that neighbour is split at the
// middle point, which lies on the long edge.
void RemoveFlatTriangles(const TArray<FVector2D>& Points, TArray<FIndex3i>& Triangles)
{
	for (int32 Pass = 0; Pass < Triangles.Num(); ++Pass)
	{
		bool bChanged = false;
		for (int32 Flat = 0; Flat < Triangles.Num(); ++Flat)
		{
			const FIndex3i Triangle = Triangles[Flat];
			// The longest edge A -> B and the point C between.
			int32 Longest = 0;
			double LongestSquared = -1.0;
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				const double Squared = FVector2D::DistSquared(Points[Triangle[Corner]], Points[Triangle[(Corner + 1) % 3]]);
				if (Squared > LongestSquared)
				{
					LongestSquared = Squared;
					Longest = Corner;
				}
			}
			const int32 A = Triangle[Longest];
			const int32 B = Triangle[(Longest + 1) % 3];
			const int32 C = Triangle[(Longest + 2) % 3];
			const double Area2 = (Points[B] - Points[A]) ^ (Points[C] - Points[A]);
			if (std::fabs(Area2) > 1e-10 * LongestSquared)
			{
				continue;
			}
			// The neighbour runs B -> A; its third point is D.
			for (int32 Other = 0; Other < Triangles.Num(); ++Other)
			{
				const FIndex3i& Neighbour = Triangles[Other];
				int32 D = INDEX_NONE;
				for (int32 Corner = 0; Corner < 3; ++Corner)
				{
					if (Neighbour[Corner] == B && Neighbour[(Corner + 1) % 3] == A)
					{
						D = Neighbour[(Corner + 2) % 3];
					}
				}
				if (Other == Flat || D == INDEX_NONE || D == C)
				{
					continue;
				}
				Triangles[Flat] = FIndex3i(B, C, D);
				Triangles[Other] = FIndex3i(C, A, D);
				bChanged = true;
				break;
			}
		}
		if (!bChanged)
		{
			break;
		}
	}
}

template <typename FunctionType>
void SetCallback(GLUtesselator* Tess, GLenum Which, FunctionType* Function)
{
	gluTessCallback(Tess, Which, reinterpret_cast<_GLUfuncptr>(Function));
}
} // namespace

double SignedArea2(const TArray<FVector2D>& Loop)
{
	double Sum = 0.0;
	for (int32 Index = 0; Index < Loop.Num(); ++Index)
	{
		Sum += Loop[Index] ^ Loop[(Index + 1) % Loop.Num()];
	}
	return Sum;
}

bool TriangulateLoops(TArray<FVector2D>& Points, const TArray<TArray<int32>>& Loops, TArray<FIndex3i>& OutTriangles)
{
	GLUtesselator* Tess = gluNewTess();
	if (Tess == nullptr)
	{
		return false;
	}
	FTessContext Context;
	Context.Points = &Points;
	Context.Triangles = &OutTriangles;
	gluTessProperty(Tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
	gluTessProperty(Tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
	gluTessNormal(Tess, 0.0, 0.0, 1.0);
	SetCallback(Tess, GLU_TESS_BEGIN_DATA, &OnBegin);
	SetCallback(Tess, GLU_TESS_EDGE_FLAG_DATA, &OnEdgeFlag);
	SetCallback(Tess, GLU_TESS_VERTEX_DATA, &OnVertex);
	SetCallback(Tess, GLU_TESS_END_DATA, &OnEnd);
	SetCallback(Tess, GLU_TESS_COMBINE_DATA, &OnCombine);
	SetCallback(Tess, GLU_TESS_ERROR_DATA, &OnError);

	size_t Total = 0;
	for (const TArray<int32>& Loop : Loops)
	{
		Total += static_cast<size_t>(Loop.Num());
	}
	Context.Coordinates.reserve(Total);

	gluTessBeginPolygon(Tess, &Context);
	for (const TArray<int32>& Loop : Loops)
	{
		if (Loop.Num() < 3)
		{
			continue;
		}
		gluTessBeginContour(Tess);
		for (const int32 Index : Loop)
		{
			std::array<GLdouble, 3>& Coordinate = Context.Coordinates.emplace_back();
			Coordinate = {Points[Index].X, Points[Index].Y, 0.0};
			gluTessVertex(Tess, Coordinate.data(), IndexToData(Index));
		}
		gluTessEndContour(Tess);
	}
	gluTessEndPolygon(Tess);
	gluDeleteTess(Tess);
	RemoveFlatTriangles(Points, OutTriangles);
	return !Context.bError;
}
} // namespace GeometryScriptPrivate
