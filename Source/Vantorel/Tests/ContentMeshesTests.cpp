// The box meshes the game ships in Content/Vantorel/Graybox (made by Tools/generate_meshes.py):
// each loads without a report, has the size the board places it at, centred on its pivot, is
// closed and faces outward, and has rounded edges with smooth normals and flat faces.

#include "Engine/AssetImport.h"
#include "Engine/StaticMesh.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
struct FShippedMesh
{
	const TCHAR* Path;
	FVector Size;
};

void PrintTo(const FShippedMesh& Mesh, std::ostream* Os) { *Os << FString(Mesh.Path); }

// The bevelled cube, and every rounded box the board asks for with its default settings.
const FShippedMesh ShippedMeshes[] = {
	{TEXT("/Game/Vantorel/Graybox/SM_BevelCube.SM_BevelCube"), FVector(100.0, 100.0, 100.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_94x94x10.SM_RB_94x94x10"), FVector(94.0, 94.0, 10.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_700x500x10.SM_RB_700x500x10"), FVector(700.0, 500.0, 10.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_70x70x5.SM_RB_70x70x5"), FVector(70.0, 70.0, 5.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_25x90x120.SM_RB_25x90x120"), FVector(25.0, 90.0, 120.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_90x25x120.SM_RB_90x25x120"), FVector(90.0, 25.0, 120.0)},
	{TEXT("/Game/Vantorel/Graybox/Rounded/SM_RB_80x80x4.SM_RB_80x80x4"), FVector(80.0, 80.0, 4.0)},
};

constexpr double SizeTolerance = 0.01;

// Corners that coincide get one id, so that seams between faces with their own vertices count
// as shared edges.
TArray<int32> WeldedIds(const FMeshGeometry& Geometry)
{
	std::map<std::tuple<long long, long long, long long>, int32> Ids;
	TArray<int32> Out;
	for (const FVector& Position : Geometry.Positions)
	{
		const auto Key = std::make_tuple(std::llround(Position.X * 1e4), std::llround(Position.Y * 1e4), std::llround(Position.Z * 1e4));
		const auto Found = Ids.try_emplace(Key, static_cast<int32>(Ids.size())).first;
		Out.Add(Found->second);
	}
	return Out;
}

// Directed edges that break "closed and consistently wound": each must occur once, and its
// reverse once.
int32 CountBadEdges(const FMeshGeometry& Geometry)
{
	const TArray<int32> Ids = WeldedIds(Geometry);
	std::map<std::pair<int32, int32>, int32> Directed;
	for (int32 Index = 0; Index + 2 < Geometry.Indices.Num(); Index += 3)
	{
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const int32 From = Ids[static_cast<int32>(Geometry.Indices[Index + Corner])];
			const int32 To = Ids[static_cast<int32>(Geometry.Indices[Index + (Corner + 1) % 3])];
			++Directed[{From, To}];
		}
	}
	int32 Bad = 0;
	for (const auto& [Edge, Count] : Directed)
	{
		const auto Reverse = Directed.find({Edge.second, Edge.first});
		if (Edge.first == Edge.second || Count != 1 || Reverse == Directed.end() || Reverse->second != 1)
		{
			++Bad;
		}
	}
	return Bad;
}

// Positive when the faces, by the engine's winding rule, point out of the enclosed volume.
double SignedVolume(const FMeshGeometry& Geometry)
{
	double Sum = 0.0;
	for (int32 Index = 0; Index + 2 < Geometry.Indices.Num(); Index += 3)
	{
		const FVector& A = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index])];
		const FVector& B = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 1])];
		const FVector& C = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 2])];
		Sum += A | ((B - A) ^ (C - A));
	}
	return Sum / 6.0;
}

FVector FaceNormal(const FMeshGeometry& Geometry, int32 Index)
{
	const FVector& A = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index])];
	const FVector& B = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 1])];
	const FVector& C = Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 2])];
	return ((B - A) ^ (C - A)).GetSafeNormal();
}

class ContentMeshesTest : public ::testing::TestWithParam<FShippedMesh>
{
protected:
	void SetUp() override { Content.emplace(); }
	void TearDown() override { Content.reset(); }

	static UStaticMesh* Load(const FString& Path) { return Cast<UStaticMesh>(LoadShippedAsset(UStaticMesh::StaticClass(), Path)); }

	std::optional<FShippedContentScope> Content;
};

TEST_P(ContentMeshesTest, HasItsSizeCentredOnThePivot)
{
	const FShippedMesh& Case = GetParam();
	UStaticMesh* Mesh = Load(Case.Path);
	ASSERT_NE(Mesh, nullptr);
	EXPECT_TRUE(Mesh->GetGeometry().Validate().IsEmpty()) << Mesh->GetGeometry().Validate();
	EXPECT_EQ(Mesh->GetNumSections(), 1);
	EXPECT_EQ(Mesh->GetStaticMaterials().Num(), 1);

	const FBox Box = Mesh->GetGeometry().ComputeBoundingBox();
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		EXPECT_NEAR(Box.Min[Axis], -0.5 * Case.Size[Axis], SizeTolerance) << "axis " << Axis;
		EXPECT_NEAR(Box.Max[Axis], 0.5 * Case.Size[Axis], SizeTolerance) << "axis " << Axis;
	}
	const FBox Bounds = Mesh->GetBoundingBox();
	EXPECT_TRUE(Bounds.Min.Equals(Box.Min, SizeTolerance) && Bounds.Max.Equals(Box.Max, SizeTolerance)) << Bounds.Min << " " << Bounds.Max;
}

TEST_P(ContentMeshesTest, IsClosedAndWoundOutward)
{
	const FShippedMesh& Case = GetParam();
	UStaticMesh* Mesh = Load(Case.Path);
	ASSERT_NE(Mesh, nullptr);
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	EXPECT_EQ(CountBadEdges(Geometry), 0);

	// Rounding takes a little off the box, never adds to it.
	const double BoxVolume = Case.Size.X * Case.Size.Y * Case.Size.Z;
	const double Volume = SignedVolume(Geometry);
	EXPECT_GT(Volume, 0.9 * BoxVolume);
	EXPECT_LT(Volume, BoxVolume);

	// Each face points away from the centre (a convex shape).
	for (int32 Index = 0; Index + 2 < Geometry.Indices.Num(); Index += 3)
	{
		const FVector Centre = (Geometry.Positions[static_cast<int32>(Geometry.Indices[Index])] +
			Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 1])] +
			Geometry.Positions[static_cast<int32>(Geometry.Indices[Index + 2])]) / 3.0;
		ASSERT_GT(FaceNormal(Geometry, Index) | Centre, 0.0) << "triangle " << Index / 3 << " faces inward";
	}
}

TEST_P(ContentMeshesTest, HasRoundedEdgesSmoothBevelsAndFlatFaces)
{
	const FShippedMesh& Case = GetParam();
	UStaticMesh* Mesh = Load(Case.Path);
	ASSERT_NE(Mesh, nullptr);
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	const FVector Half = Case.Size * 0.5;

	// No corner touches two sides of the box at once: every edge is rounded off.
	for (const FVector& Position : Geometry.Positions)
	{
		int32 OnSides = 0;
		for (int32 Axis = 0; Axis < 3; ++Axis)
		{
			OnSides += std::fabs(std::fabs(Position[Axis]) - Half[Axis]) < 1e-3 ? 1 : 0;
		}
		ASSERT_LE(OnSides, 1) << Position << " lies on an unrounded edge";
	}

	// Normals are unit length, and coincident corners share one (no hard edge anywhere).
	const TArray<int32> Ids = WeldedIds(Geometry);
	std::map<int32, FVector> NormalOf;
	for (int32 Vertex = 0; Vertex < Geometry.Normals.Num(); ++Vertex)
	{
		ASSERT_NEAR(Geometry.Normals[Vertex].Size(), 1.0, 1e-4) << "vertex " << Vertex;
		const auto [Found, bNew] = NormalOf.try_emplace(Ids[Vertex], Geometry.Normals[Vertex]);
		ASSERT_TRUE(bNew || Found->second.Equals(Geometry.Normals[Vertex], 1e-4))
			<< Geometry.Positions[Vertex] << ": " << Found->second << " and " << Geometry.Normals[Vertex];
	}

	// Corner normals lean the way their face looks; on the flat sides they are the face's own.
	int32 FlatTriangles = 0;
	for (int32 Index = 0; Index + 2 < Geometry.Indices.Num(); Index += 3)
	{
		const FVector Face = FaceNormal(Geometry, Index);
		const bool bOnSide = std::fabs(Face.X) > 1.0 - 1e-9 || std::fabs(Face.Y) > 1.0 - 1e-9 || std::fabs(Face.Z) > 1.0 - 1e-9;
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector& Normal = Geometry.Normals[static_cast<int32>(Geometry.Indices[Index + Corner])];
			ASSERT_GT(Normal | Face, 0.5) << "triangle " << Index / 3;
			if (bOnSide)
			{
				ASSERT_TRUE(Normal.Equals(Face, 1e-4)) << "a flat side shades as " << Normal;
			}
		}
		FlatTriangles += bOnSide ? 1 : 0;
	}
	// Two triangles per side at least, and the rounding in between.
	EXPECT_GE(FlatTriangles, 12);
	EXPECT_GT(Geometry.GetNumTriangles(), FlatTriangles + 6 * 8);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ContentMeshesTest, ::testing::ValuesIn(ShippedMeshes),
	[](const ::testing::TestParamInfo<FShippedMesh>& Info)
	{
		const std::string Text = FString(Info.param.Path).ToUTF8();
		return Text.substr(Text.rfind('.') + 1);
	});

// The board picks a rounded box by its name alone, so every one in the folder must be the size
// its name says.
TEST(ContentMeshes, EveryRoundedBoxIsTheSizeOfItsName)
{
	const FShippedContentScope Content;
	const std::filesystem::path Folder = ShippedContentPath() / "Vantorel" / "Graybox" / "Rounded";
	ASSERT_TRUE(std::filesystem::is_directory(Folder)) << Folder.string();

	int32 Checked = 0;
	for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Folder))
	{
		const std::string Ext = Entry.path().extension().string();
		if (Ext != ".glb" && Ext != ".gltf")
		{
			continue;
		}
		const std::string Name = Entry.path().stem().string();
		int X = 0, Y = 0, Z = 0;
		char Tail = 0;
		ASSERT_EQ(std::sscanf(Name.c_str(), "SM_RB_%dx%dx%d%c", &X, &Y, &Z, &Tail), 3) << Name << " is not SM_RB_<x>x<y>x<z>";
		ASSERT_EQ(Name, "SM_RB_" + std::to_string(X) + "x" + std::to_string(Y) + "x" + std::to_string(Z)) << "the board asks without padding";

		const FString Path = FString::FromUTF8("/Game/Vantorel/Graybox/Rounded/" + Name + "." + Name);
		FScopedEngineReportCapture Capture;
		const UStaticMesh* Mesh = Cast<UStaticMesh>(StaticLoadObject(UStaticMesh::StaticClass(), nullptr, *Path, nullptr, LOAD_None));
		ASSERT_NE(Mesh, nullptr) << Name;
		EXPECT_EQ(Capture.Num(), 0) << Name;
		const FBox Box = Mesh->GetBoundingBox();
		EXPECT_TRUE(Box.GetSize().Equals(FVector(static_cast<double>(X), static_cast<double>(Y), static_cast<double>(Z)), SizeTolerance)) << Name << ": " << Box.GetSize();
		EXPECT_TRUE(Box.GetCenter().Equals(FVector::ZeroVector, SizeTolerance)) << Name << ": " << Box.GetCenter();
		++Checked;
	}
	EXPECT_GE(Checked, static_cast<int32>(std::size(ShippedMeshes)) - 1);
}
} // namespace
