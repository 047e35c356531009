/*
 * Builds small glTF files in memory and checks what the importer makes of them: static meshes,
 * skinned meshes, refusals with a reason, and assets loaded from disk. A writer collects binary
 * data and a JSON document, which tests may still alter before it is turned into text or a binary
 * container. Expected values are computed in glTF space and then passed through the GltfToEngine
 * conversions, which have a test of their own. Several tests change data by accessor or node
 * number, so the order in which the two file makers add things must not change.
 */
#include "Engine/AssetImport.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"
#include "MeshTestUtils.h"
#include "Misc/EngineReport.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace MeshTestUtils;
using FJson = nlohmann::json;

namespace
{
// Component type codes of the glTF standard, as they are written into accessors.
constexpr int Float = 5126;
constexpr int UShort = 5123;
constexpr int UByte = 5121;

// Turns three bytes into four characters of six bits. A short last group is filled with zero bits
// and its missing characters become '='. The single byte 0x4D gives indices 19 and 16, so "TQ==".
std::string Base64(const std::vector<uint8>& Bytes)
{
	static const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string Out;
	for (size_t Index = 0; Index < Bytes.size(); Index += 3)
	{
		const uint32 A = Bytes[Index];
		const uint32 B = Index + 1 < Bytes.size() ? Bytes[Index + 1] : 0;
		const uint32 C = Index + 2 < Bytes.size() ? Bytes[Index + 2] : 0;
		const uint32 Triple = (A << 16) | (B << 8) | C;
		Out += Alphabet[(Triple >> 18) & 63];
		Out += Alphabet[(Triple >> 12) & 63];
		Out += Index + 1 < Bytes.size() ? Alphabet[(Triple >> 6) & 63] : '=';
		Out += Index + 2 < Bytes.size() ? Alphabet[Triple & 63] : '=';
	}
	return Out;
}

// Writes small glTF documents: one buffer, a view and an accessor per data array.
struct FGltfWriter
{
	std::vector<uint8> Bin;
	// Has no "buffers" entry until ToGltf or ToGlb adds one to a copy, so Bin and Doc can be
	// edited up to that moment.
	FJson Doc = {{"asset", {{"version", "2.0"}}}};

	template <typename T>
	int Add(const std::vector<T>& Values, int ComponentType, const char* Type, int Count)
	{
		// Starts each array on a multiple of 4, as float data needs. Indices of 16 bits can leave
		// an odd length: the 9 side indices take 18 bytes, so 2 zero bytes follow before the next
		// array.
		while (Bin.size() % 4)
		{
			Bin.push_back(0);
		}
		const size_t Offset = Bin.size();
		Bin.resize(Offset + Values.size() * sizeof(T));
		std::memcpy(Bin.data() + Offset, Values.data(), Values.size() * sizeof(T));
		// One view is added for one accessor, so both get the same number. The view's length
		// leaves out the padding, which lets a count that is too large be detected.
		Doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", Offset}, {"byteLength", Values.size() * sizeof(T)}});
		Doc["accessors"].push_back({{"bufferView", Doc["bufferViews"].size() - 1}, {"componentType", ComponentType}, {"count", Count}, {"type", Type}});
		// The new accessor's index, which is how attributes, indices and skins refer to the data.
		return static_cast<int>(Doc["accessors"].size() - 1);
	}
	int AddVec3(const std::vector<float>& Values) { return Add(Values, Float, "VEC3", static_cast<int>(Values.size() / 3)); }
	int AddVec2(const std::vector<float>& Values) { return Add(Values, Float, "VEC2", static_cast<int>(Values.size() / 2)); }
	int AddIndices(const std::vector<uint16>& Values) { return Add(Values, UShort, "SCALAR", static_cast<int>(Values.size())); }

	std::string ToGltf() const
	{
		FJson Out = Doc;
		// The whole buffer travels inside the text as a data URI, so the file needs nothing beside
		// it.
		Out["buffers"] = FJson::array({{{"byteLength", Bin.size()}, {"uri", "data:application/octet-stream;base64," + Base64(Bin)}}});
		return Out.dump();
	}
	std::vector<uint8> ToGlb() const
	{
		FJson Out = Doc;
		// With no "uri", the buffer is the binary chunk that follows the JSON in the same file.
		// The length is the true size, without the chunk's padding.
		Out["buffers"] = FJson::array({{{"byteLength", Bin.size()}}});
		std::string Json = Out.dump();
		// Chunks must have a length divisible by 4. The JSON is filled with spaces, which keep it
		// valid; the binary part below is filled with zeros.
		while (Json.size() % 4)
		{
			Json += ' ';
		}
		std::vector<uint8> Body = Bin;
		while (Body.size() % 4)
		{
			Body.push_back(0);
		}
		std::vector<uint8> Glb;
		// Writes the lowest byte first whatever the machine's own order: 2 becomes 02 00 00 00.
		auto Put32 = [&Glb](uint32 Value) {
			for (int32 Shift = 0; Shift < 32; Shift += 8)
			{
				Glb.push_back(static_cast<uint8>(Value >> Shift));
			}
		};
		Put32(0x46546C67); // "glTF"
		Put32(2);
		// Total file size: 12 bytes of file header, then two chunks with 8 bytes of header each. A
		// JSON of 100 bytes and a body of 40 give 168. It must be computed after the padding.
		Put32(static_cast<uint32>(12 + 8 + Json.size() + 8 + Body.size()));
		// A chunk is its length, its type and its data, and the JSON chunk has to come first.
		Put32(static_cast<uint32>(Json.size()));
		Put32(0x4E4F534A);
		Glb.insert(Glb.end(), Json.begin(), Json.end());
		Put32(static_cast<uint32>(Body.size()));
		Put32(0x004E4942);
		Glb.insert(Glb.end(), Body.begin(), Body.end());
		return Glb;
	}
};

// The unit tetrahedron at the origin in glTF space, its faces wound counter-clockwise seen from
// outside (glTF's front faces), in two primitives: three faces with "Sides", one with "Base".
struct FTetrahedron
{
	std::vector<float> Positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
	// (b - a) x (c - a) points out of the solid for each face.
	std::vector<uint16> Sides = {0, 2, 1, 0, 1, 3, 0, 3, 2};
	// (b - a) x (c - a) = (-1,1,0) x (-1,0,1) = (1,1,1), away from the origin.
	std::vector<uint16> Base = {1, 2, 3};
};

// Puts the tetrahedron under RootNode: node 0 is the given root, node 1 holds the mesh. Accessors
// are numbered in the order they are added: 0 positions, 1 UVs, 2 side indices, 3 base indices, 4
// normals if asked for. Other tests use these numbers directly. Both primitives name the same
// attributes, so the importer sees the four vertices twice.
FGltfWriter MakeTetrahedronFile(const FJson& RootNode, bool bWithNormals)
{
	FTetrahedron Tet;
	FGltfWriter Writer;
	const int Positions = Writer.AddVec3(Tet.Positions);
	const int UVs = Writer.AddVec2({0, 0, 1, 0, 0, 1, 0.5f, 0.25f});
	const int Sides = Writer.AddIndices(Tet.Sides);
	const int Base = Writer.AddIndices(Tet.Base);
	FJson Attributes = {{"POSITION", Positions}, {"TEXCOORD_0", UVs}};
	if (bWithNormals)
	{
		// Deliberately "wrong" per-vertex normals that are easy to recognise after conversion.
		Attributes["NORMAL"] = Writer.AddVec3({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1});
	}
	Writer.Doc["materials"] = FJson::array({{{"name", "Sides"}}, {{"name", "Base"}}});
	Writer.Doc["meshes"] = FJson::array({{{"primitives",
		FJson::array({{{"attributes", Attributes}, {"indices", Sides}, {"material", 0}},
			{{"attributes", Attributes}, {"indices", Base}, {"material", 1}}})}}});
	FJson Root = RootNode;
	Root["children"] = FJson::array({1});
	Writer.Doc["nodes"] = FJson::array({Root, {{"name", "Tet"}, {"mesh", 0}}});
	Writer.Doc["scenes"] = FJson::array({{{"nodes", FJson::array({0})}}});
	Writer.Doc["scene"] = 0;
	return Writer;
}

// Imports from memory with no outer and no name. The text and the binary overloads call the same
// function without saying which format it is, so the importer has to tell from the bytes.
UObject* Import(const std::string& Text, UClass* Class, FString& Error)
{
	return ImportGltfFromMemory(reinterpret_cast<const uint8*>(Text.data()), static_cast<int64>(Text.size()), FString(), Class, nullptr, NAME_None, Error);
}

UObject* Import(const std::vector<uint8>& Bytes, UClass* Class, FString& Error)
{
	return ImportGltfFromMemory(Bytes.data(), static_cast<int64>(Bytes.size()), FString(), Class, nullptr, NAME_None, Error);
}

// glTF TRS applied to a point, in glTF space, by plain algebra.
FVector ApplyTRS(const FVector& Point, const FVector& T, const FQuat& R, const FVector& S)
{
	// Scale first, then turn, then move. With a scale of 2, a quarter turn about Y and a move of
	// (0.25, -1, 2), the point (1,0,0) goes to (2,0,0), then (0,0,-2), then (0.25,-1,0).
	return R.RotateVector(Point * S) + T;
}
} // namespace

TEST(GltfToEngine, AxesAndTurnsAgree)
{
	// Up, front and right of a glTF asset land on engine up, +Y and -X, in centimetres.
	EXPECT_EQ(GltfToEngine::Position(0, 1, 0), FVector(0, 0, 100));
	// Together the three checks fix the mapping: Y and Z trade places and positions are multiplied
	// by 100. Swapping two axes mirrors space, which is why triangles need their winding reversed
	// on import.
	EXPECT_EQ(GltfToEngine::Position(0, 0, 1), FVector(0, 100, 0));
	EXPECT_EQ(GltfToEngine::Position(-1, 0, 0), FVector(-100, 0, 0));

	// A fixed seed, so a failing trial comes back on the next run.
	std::mt19937 Random(7);
	std::uniform_real_distribution<double> Unit(-1.0, 1.0);
	for (int32 Trial = 0; Trial < 200; ++Trial)
	{
		const FQuat Q = FQuat(Unit(Random), Unit(Random), Unit(Random), Unit(Random)).GetNormalized();
		const FVector V(Unit(Random), Unit(Random), Unit(Random));
		const FVector Turned = Q.RotateVector(V);
		const FVector Expected = GltfToEngine::Direction(Turned.X, Turned.Y, Turned.Z);
		// Turning and converting must give the same result in either order: convert the turned
		// vector, or convert both the rotation and the vector and turn afterwards. A rotation with
		// a wrong sign in the mirrored space would fail here.
		const FVector Got = GltfToEngine::Rotation(Q.X, Q.Y, Q.Z, Q.W).RotateVector(GltfToEngine::Direction(V.X, V.Y, V.Z));
		ASSERT_TRUE(Got.Equals(Expected, 1e-12)) << Got << " vs " << Expected;
	}
}

TEST(GltfImport, StaticMeshIsConvertedWoundAndSplitByMaterial)
{
	// Move, turn and scale all differ from their defaults, so leaving one out or applying them in
	// the wrong order shifts the vertices.
	const FVector T(0.25, -1.0, 2.0);
	const FQuat R = FQuat(FVector(0.0, 1.0, 0.0), 0.5 * UE_DOUBLE_PI);
	const FVector S(2.0, 2.0, 2.0);
	const FJson Root = {{"name", "Root"}, {"translation", {T.X, T.Y, T.Z}}, {"rotation", {R.X, R.Y, R.Z, R.W}}, {"scale", {S.X, S.Y, S.Z}}};
	const FGltfWriter Writer = MakeTetrahedronFile(Root, true);
	// The same node as a column-major matrix (a row-vector matrix read row by row).
	const FMatrix NodeMatrix = FTransform(R, T, S).ToMatrixWithScale();
	FJson MatrixRoot = {{"name", "Root"}, {"matrix", FJson::array()}};
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Col = 0; Col < 4; ++Col)
		{
			// Translation is in the last row here, so it lands in entries 12 to 14, where the
			// column-major glTF matrix keeps it.
			MatrixRoot["matrix"].push_back(NodeMatrix.M[Row][Col]);
		}
	}
	const FGltfWriter MatrixWriter = MakeTetrahedronFile(MatrixRoot, true);

	// The same asset in three forms: embedded text, binary container, and text with the root node
	// given as a matrix. All must pass the same checks.
	for (const char* Variant : {"text", "binary", "matrix"})
	{
		FString Error;
		const std::string Name = Variant;
		UObject* Object = Name == "binary" ? Import(Writer.ToGlb(), UStaticMesh::StaticClass(), Error)
										   : Import((Name == "matrix" ? MatrixWriter : Writer).ToGltf(), UStaticMesh::StaticClass(), Error);
		UStaticMesh* Mesh = Cast<UStaticMesh>(Object);
		ASSERT_NE(Mesh, nullptr) << Variant << ": " << Error;
		SCOPED_TRACE(Variant);
		const FMeshGeometry& Geometry = Mesh->GetGeometry();
		ASSERT_EQ(Geometry.Validate(), FString());

		// Two primitives of four vertices each, baked through the node transform.
		ASSERT_EQ(Geometry.GetNumVertices(), 8);
		const FTetrahedron Tet;
		for (int32 Vertex = 0; Vertex < 8; ++Vertex)
		{
			// The second primitive repeats the four source vertices, so vertex 5 comes from source
			// 1.
			const int32 Source = Vertex % 4;
			const FVector Local(Tet.Positions[Source * 3], Tet.Positions[Source * 3 + 1], Tet.Positions[Source * 3 + 2]);
			const FVector World = ApplyTRS(Local, T, R, S);
			EXPECT_TRUE(Geometry.Positions[Vertex].Equals(GltfToEngine::Position(World.X, World.Y, World.Z), 1e-4))
				<< Geometry.Positions[Vertex];
		}
		// Normals turn with the node and the axis swap (uniform scale leaves them unit length).
		const FVector GltfNormalZ = R.RotateVector(FVector(0, 0, 1));
		// Vertex 2 has (0,0,1) in the file, which the quarter turn about Y makes (1,0,0). No face
		// would produce the file's normals, so this also shows that they were read and not
		// rebuilt.
		EXPECT_TRUE(Geometry.Normals[2].Equals(GltfToEngine::Direction(GltfNormalZ.X, GltfNormalZ.Y, GltfNormalZ.Z), 1e-6)) << Geometry.Normals[2];
		EXPECT_EQ(Geometry.UV0[3], FVector2D(0.5, 0.25));

		// Winding: still closed and outward after the mirroring axis swap.
		EXPECT_EQ(CountBadEdges(Geometry), 0);
		// The unit tetrahedron has a volume of 1/6. A scale of 2 multiplies it by 8 and the change
		// to centimetres by 1e6, about 1333333. The positive sign means that it still faces
		// outward.
		EXPECT_NEAR(SignedVolume(Geometry), 1e6 * 8.0 / 6.0, 1.0);

		// Slots by material name; one section per slot, in slot order.
		ASSERT_EQ(Mesh->GetStaticMaterials().Num(), 2);
		EXPECT_EQ(Mesh->GetStaticMaterials()[0].MaterialSlotName, FName(TEXT("Sides")));
		// Slot "Base" is asked for in lower case: the lookup ignores case.
		EXPECT_EQ(Mesh->GetMaterialIndex(FName(TEXT("base"))), 1);
		ASSERT_EQ(Geometry.Sections.Num(), 2);
		EXPECT_EQ(Geometry.Sections[0].MaterialIndex, 0);
		EXPECT_EQ(Geometry.Sections[0].NumTriangles, 3);
		EXPECT_EQ(Geometry.Sections[1].MaterialIndex, 1);
		EXPECT_EQ(Geometry.Sections[1].NumTriangles, 1);

		const FBox Box = Mesh->GetBoundingBox();
		// Source vertex 0 is the local origin, so it lands exactly at the node's translation,
		// which may lie on the border of the box.
		EXPECT_TRUE(Box.IsInsideOrOn(GltfToEngine::Position(T.X, T.Y, T.Z)));
		// The turn is about the vertical axis and leaves the height alone: 1 unit * 2 * 100.
		EXPECT_NEAR(Box.GetSize().Z, 200.0, 1e-4);
	}
}

TEST(GltfImport, MirroringNodeAndMissingNormalsStayOutward)
{
	// A negative scale mirrors once more: the file's winding is then clockwise, and the
	// importer must notice. With no normals in the file, they come from the faces.
	const FJson Root = {{"name", "Mirror"}, {"scale", {-1.0, 1.0, 1.0}}};
	FString Error;
	UStaticMesh* Mesh = Cast<UStaticMesh>(Import(MakeTetrahedronFile(Root, false).ToGltf(), UStaticMesh::StaticClass(), Error));
	ASSERT_NE(Mesh, nullptr) << Error;
	const FMeshGeometry& Geometry = Mesh->GetGeometry();
	EXPECT_EQ(CountBadEdges(Geometry), 0);
	// Mirroring keeps the size, so the volume is the plain 1e6 / 6. Without the extra flip of the
	// winding it would come out negative.
	EXPECT_NEAR(SignedVolume(Geometry), 1e6 / 6.0, 1e-3);
	for (int32 Triangle = 0; Triangle < Geometry.GetNumTriangles(); ++Triangle)
	{
		const FVector Face = FaceNormal(Geometry, Triangle);
		for (int32 Corner = 0; Corner < 3; ++Corner)
		{
			const FVector& Normal = Geometry.Normals[static_cast<int32>(Geometry.Indices[Triangle * 3 + Corner])];
			ASSERT_NEAR(Normal.Size(), 1.0, 1e-9);
			// Holds for any normal built from outward faces; one computed before the winding was
			// corrected would point the other way.
			EXPECT_GT(Normal | Face, 0.0) << "triangle " << Triangle << " corner " << Corner;
		}
	}
}

namespace
{
// A figure-like skeleton. The skin lists its joints children first, and a plain node
// ("Armature", turned and moved) sits above the root joint.
struct FSkinnedFile
{
	// Accessor order: 0 positions, 1 indices, 2 joints, 3 weights, 4 inverse bind matrices. Tests
	// that damage a value rely on it.
	FGltfWriter Writer;
	// Node transforms in glTF space: index = node.
	TArray<FTransform> NodeLocal;
	// The parent's node index, or INDEX_NONE for the top node.
	TArray<int32> NodeParent;
	// Node index for each skin joint. Vertex data and bind matrices count in this order, not in
	// node order.
	std::vector<int> Joints;
};

FSkinnedFile MakeSkinnedFile()
{
	FSkinnedFile File;
	// Names, NodeParent and NodeLocal run in step: entry n of each describes node n. Node 6
	// carries the mesh and is no joint.
	const char* Names[] = {"Armature", "pelvis", "spine", "arm_l", "arm_r", "leg_l", "Body"};
	File.NodeParent = {INDEX_NONE, 0, 1, 2, 2, 1, 0};
	// The first turn stands a figure built along Z upright in glTF, where Y is up. The one uneven
	// scale is on leg_l, which has no children, so composed transforms remain exact.
	File.NodeLocal = {
		FTransform(FQuat(FVector(1, 0, 0), -0.5 * UE_DOUBLE_PI), FVector(0.0, 0.0, 0.5)),
		FTransform(FQuat::Identity, FVector(0.0, 0.0, 1.0)),
		FTransform(FQuat(FVector(0, 0, 1), 0.3), FVector(0.0, 0.0, 0.4)),
		FTransform(FQuat::Identity, FVector(0.2, 0.0, 0.3)),
		FTransform(FQuat::Identity, FVector(-0.2, 0.0, 0.3)),
		FTransform(FQuat(FVector(0, 1, 0), 0.2), FVector(0.1, 0.0, -0.5), FVector(1.0, 1.5, 1.0)),
		FTransform(),
	};
	// Children before parents on purpose.
	File.Joints = {3, 5, 2, 1, 4};

	FGltfWriter& Writer = File.Writer;
	// Four vertices of one triangle pair, each bound to a different joint (by skin index).
	const int Positions = Writer.AddVec3({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
	const int Indices = Writer.AddIndices({0, 1, 2, 2, 1, 3});
	// Four joint numbers per vertex, counted in Joints: vertex 0 uses arm_l, vertex 1 leg_l,
	// vertex 2 both spine and pelvis, and vertex 3 names arm_r but gets no weight.
	const int JointsAccessor = Writer.Add(std::vector<uint8>{0, 0, 0, 0, 1, 0, 0, 0, 2, 3, 0, 0, 4, 0, 0, 0}, UByte, "VEC4", 4);
	// Chosen to need repair: vertex 1 sums to 2, vertex 2 to 0.5 and vertex 3 to 0. The importer
	// has to scale the first two to 1 and find a bone for the last.
	const int Weights = Writer.Add(std::vector<float>{1, 0, 0, 0, 2, 0, 0, 0, 0.25f, 0.25f, 0, 0, 0, 0, 0, 0}, Float, "VEC4", 4);

	// Inverse bind matrices: the inverse of each joint's global transform (column-major).
	auto Global = [&File](int32 Node) {
		FTransform Result = File.NodeLocal[Node];
		for (int32 Up = File.NodeParent[Node]; Up != INDEX_NONE; Up = File.NodeParent[Up])
		{
			// Row-vector order: the child's transform is on the left and the parent's on the
			// right, up to and including Armature.
			Result = Result * File.NodeLocal[Up];
		}
		return Result;
	};
	std::vector<float> Matrices;
	for (const int Joint : File.Joints)
	{
		// Follows the order of Joints, as the skin expects. The values are rounded to floats
		// below, hence the loose tolerance wherever these matrices are checked.
		const FMatrix Inverse = Global(Joint).ToMatrixWithScale().Inverse();
		// A row-vector matrix laid out row by row is the column-major form of its transpose.
		for (int32 Row = 0; Row < 4; ++Row)
		{
			for (int32 Col = 0; Col < 4; ++Col)
			{
				Matrices.push_back(static_cast<float>(Inverse.M[Row][Col]));
			}
		}
	}
	const int InverseBind = Writer.Add(Matrices, Float, "MAT4", static_cast<int>(File.Joints.size()));

	for (int32 Node = 0; Node < 7; ++Node)
	{
		const FTransform& Local = File.NodeLocal[Node];
		FJson Entry = {{"name", Names[Node]}};
		Entry["translation"] = {Local.Translation.X, Local.Translation.Y, Local.Translation.Z};
		Entry["rotation"] = {Local.Rotation.X, Local.Rotation.Y, Local.Rotation.Z, Local.Rotation.W};
		Entry["scale"] = {Local.Scale3D.X, Local.Scale3D.Y, Local.Scale3D.Z};
		Writer.Doc["nodes"].push_back(Entry);
	}
	for (int32 Node = 0; Node < 7; ++Node)
	{
		if (File.NodeParent[Node] != INDEX_NONE)
		{
			// The first push creates the array, so nodes without children have none; glTF does not
			// allow an empty one.
			Writer.Doc["nodes"][File.NodeParent[Node]]["children"].push_back(Node);
		}
	}
	Writer.Doc["nodes"][6]["mesh"] = 0;
	Writer.Doc["nodes"][6]["skin"] = 0;
	Writer.Doc["skins"] = FJson::array({{{"joints", File.Joints}, {"inverseBindMatrices", InverseBind}}});
	Writer.Doc["meshes"] = FJson::array({{{"primitives",
		FJson::array({{{"attributes", {{"POSITION", Positions}, {"JOINTS_0", JointsAccessor}, {"WEIGHTS_0", Weights}}}, {"indices", Indices}}})}}});
	Writer.Doc["scenes"] = FJson::array({{{"nodes", FJson::array({0})}}});
	return File;
}

// Gives the expected engine transform of a node by converting its three parts separately. Callers
// that need several nodes combined must multiply them in glTF space first.
FTransform ConvertTransform(const FTransform& Gltf)
{
	const FVector& T = Gltf.Translation;
	const FQuat& R = Gltf.Rotation;
	const FVector& S = Gltf.Scale3D;
	return FTransform(GltfToEngine::Rotation(R.X, R.Y, R.Z, R.W), GltfToEngine::Position(T.X, T.Y, T.Z), GltfToEngine::Scale(S.X, S.Y, S.Z));
}
} // namespace

TEST(GltfImport, SkinBecomesAParentsFirstSkeleton)
{
	const FSkinnedFile File = MakeSkinnedFile();
	FString Error;
	USkeletalMesh* Mesh = Cast<USkeletalMesh>(Import(File.Writer.ToGltf(), USkeletalMesh::StaticClass(), Error));
	ASSERT_NE(Mesh, nullptr) << Error;
	ASSERT_EQ(Mesh->Validate(), FString());
	const FReferenceSkeleton& Skeleton = Mesh->GetRefSkeleton();
	// The five joints and nothing else: neither Armature nor Body becomes a bone.
	ASSERT_EQ(Skeleton.GetNum(), 5);

	for (int32 Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
	{
		// Code that walks the bones once from the front needs this order, though the file lists
		// children first. The root passes because its parent is INDEX_NONE, which is below 0.
		EXPECT_LT(Skeleton.GetParentIndex(Bone), Bone) << "parents come before children";
	}
	const int32 Pelvis = Skeleton.FindBoneIndex(FName(TEXT("pelvis")));
	const int32 Spine = Skeleton.FindBoneIndex(FName(TEXT("spine")));
	// Asked for in capitals: bone lookup ignores case.
	const int32 ArmL = Skeleton.FindBoneIndex(FName(TEXT("ARM_L")));
	const int32 ArmR = Skeleton.FindBoneIndex(FName(TEXT("arm_r")));
	const int32 LegL = Skeleton.FindBoneIndex(FName(TEXT("leg_l")));
	EXPECT_EQ(Skeleton.FindBoneIndex(FName(TEXT("leg_r"))), INDEX_NONE);
	EXPECT_EQ(Skeleton.FindBoneIndex(FName(TEXT("Armature"))), INDEX_NONE) << "a plain node is no bone";
	EXPECT_EQ(Pelvis, 0);
	EXPECT_EQ(Skeleton.GetParentIndex(Pelvis), INDEX_NONE);
	EXPECT_EQ(Skeleton.GetParentIndex(Spine), Pelvis);
	EXPECT_EQ(Skeleton.GetParentIndex(ArmL), Spine);
	EXPECT_EQ(Skeleton.GetParentIndex(ArmR), Spine);
	EXPECT_EQ(Skeleton.GetParentIndex(LegL), Pelvis);
	EXPECT_EQ(Skeleton.GetBoneName(ArmL), FName(TEXT("arm_l")));

	// Local poses in engine space; the root's takes in the plain node above it.
	const TArray<FTransform>& Pose = Skeleton.GetRefBonePose();
	EXPECT_TRUE(Pose[Spine].Equals(ConvertTransform(File.NodeLocal[2]), 1e-9)) << Pose[Spine];
	EXPECT_TRUE(Pose[ArmL].Equals(ConvertTransform(File.NodeLocal[3]), 1e-9)) << Pose[ArmL];
	EXPECT_TRUE(Pose[LegL].Equals(ConvertTransform(File.NodeLocal[5]), 1e-9)) << Pose[LegL];
	// Since Armature is no bone, its turn and move would be lost unless the root took them in:
	// pelvis first, then Armature. Node transforms are stored as doubles in the JSON, so 1e-9 is
	// enough room.
	EXPECT_TRUE(Pose[Pelvis].Equals(ConvertTransform(File.NodeLocal[1] * File.NodeLocal[0]), 1e-9)) << Pose[Pelvis];

	// The left arm sits at glTF +X of the spine: engine +X too; the Armature turn stands it up.
	const TArray<FTransform> ComponentPose = Skeleton.ComputeComponentSpacePose();
	// The spine adds 0.4 and the arm 0.3 along the figure's own Z, which Armature turns upward, so
	// the arm is 70 cm above the pelvis. Without Armature's turn the two would be at the same
	// height.
	EXPECT_GT(ComponentPose[ArmL].Translation.Z, ComponentPose[Pelvis].Translation.Z);

	// Inverse bind matrices undo the reference pose in engine space.
	ASSERT_EQ(Mesh->GetRefBasesInvMatrix().Num(), 5);
	for (int32 Bone = 0; Bone < 5; ++Bone)
	{
		// The inverse bind matrix takes a vertex into the bone's space and the pose takes it back,
		// so at rest the product must change nothing. Bones were reordered, so a matrix left in
		// skin order would fail here.
		const FMatrix Product = Mesh->GetRefBasesInvMatrix()[Bone] * ComponentPose[Bone].ToMatrixWithScale();
		EXPECT_TRUE(Product.Equals(FMatrix(), 1e-4)) << "bone " << Bone;
	}

	// Influences follow the bones' new order and are normalised.
	const TArray<FSkinWeightInfo>& Weights = Mesh->GetSkinWeights();
	ASSERT_EQ(Weights.Num(), 4);
	// The file says joint 0, which is arm_l in the skin's order, while bone 0 is the pelvis. The
	// index must be translated, not copied.
	EXPECT_EQ(Weights[0].InfluenceBones[0], ArmL);
	EXPECT_FLOAT_EQ(Weights[0].InfluenceWeights[0], 1.0f);
	EXPECT_EQ(Weights[1].InfluenceBones[0], LegL);
	EXPECT_FLOAT_EQ(Weights[1].InfluenceWeights[0], 1.0f);
	EXPECT_EQ(Weights[2].InfluenceBones[0], Spine);
	EXPECT_EQ(Weights[2].InfluenceBones[1], Pelvis);
	// 0.25 of a total of 0.5.
	EXPECT_FLOAT_EQ(Weights[2].InfluenceWeights[0], 0.5f);
	EXPECT_FLOAT_EQ(Weights[2].InfluenceWeights[1], 0.5f);
	// No weight at all: bound wholly to the root.
	EXPECT_EQ(Weights[3].InfluenceBones[0], 0);
	EXPECT_FLOAT_EQ(Weights[3].InfluenceWeights[0], 1.0f);

	// Vertices are in the skeleton's space, wound for the engine.
	EXPECT_TRUE(Mesh->GetGeometry().Positions[1].Equals(FVector(100, 0, 0), 1e-6));
	// The file's (0,1,0), converted and nothing more. The turned Armature above the Body node is
	// not applied to the vertices; the skeleton already accounts for it.
	EXPECT_TRUE(Mesh->GetGeometry().Positions[2].Equals(FVector(0, 0, 100), 1e-6));
	// The triangle faces glTF +Z (the asset's front): engine +Y.
	EXPECT_GT(FaceNormal(Mesh->GetGeometry(), 0).GetSafeNormal().Y, 0.999);
}

TEST(GltfImport, ClassFollowsTheRequest)
{
	const FSkinnedFile Skinned = MakeSkinnedFile();
	FString Error;
	// The requested class decides, not the content: a skinned file can still be loaded as a static
	// mesh, and a request for plain UObject gives a static mesh too.
	UObject* AsStatic = Import(Skinned.Writer.ToGltf(), UStaticMesh::StaticClass(), Error);
	EXPECT_NE(Cast<UStaticMesh>(AsStatic), nullptr) << Error;
	UObject* AsObject = Import(Skinned.Writer.ToGltf(), UObject::StaticClass(), Error);
	EXPECT_NE(Cast<UStaticMesh>(AsObject), nullptr) << Error;

	// Cleared so that the text checked below comes from the import that fails.
	Error.Reset();
	EXPECT_EQ(Import(MakeTetrahedronFile({{"name", "Root"}}, true).ToGltf(), USkeletalMesh::StaticClass(), Error), nullptr);
	EXPECT_TRUE(Error.Contains(FString(TEXT("skin")))) << Error;
}

TEST(GltfImport, BrokenFilesGiveNullAndAReason)
{
	const FGltfWriter Good = MakeTetrahedronFile({{"name", "Root"}}, true);
	// Changes the JSON of a copy before the buffer is added, so a case has one fault and Good
	// stays usable for the next.
	auto Edited = [&Good](auto Edit) {
		FGltfWriter Copy = Good;
		Edit(Copy.Doc);
		return Copy.ToGltf();
	};
	const std::vector<uint8> Glb = Good.ToGlb();
	struct FCase
	{
		const char* Name;
		std::vector<uint8> Bytes;
		// A part of the expected message. It shows that the file was refused for the fault the
		// case put in.
		const char* Reason;
	};
	auto Text = [](const std::string& String) { return std::vector<uint8>(String.begin(), String.end()); };
	const std::string GoodText = Good.ToGltf();
	// The edits are sized to reach the check they name. For "index out of range", accessor 2 reads
	// the UV floats as 16-bit indices: 1.0 is 0x3F800000, whose upper half is 16256, far beyond
	// vertex 3, while the 18 bytes still fit the view. "float indices" lowers the count to 2 for
	// the same reason: 8 bytes fit in 18, so the type is at fault and not the size.
	const FCase Cases[] = {
		{"empty", {}, "empty"},
		{"garbage", Text("\x01\x02 not json at all"), "malformed glTF"},
		{"truncated text", Text(GoodText.substr(0, GoodText.size() / 2)), "malformed glTF"},
		{"truncated binary", std::vector<uint8>(Glb.begin(), Glb.begin() + static_cast<long>(Glb.size() - 40)), "malformed glTF"},
		{"accessor past its view", Text(Edited([](FJson& Doc) { Doc["accessors"][0]["count"] = 1000; })), "past the end"},
		{"view past its buffer", Text(Edited([](FJson& Doc) { Doc["bufferViews"][0]["byteLength"] = 100000; })), "outside its buffer"},
		{"index out of range", Text(Edited([](FJson& Doc) { Doc["accessors"][2]["bufferView"] = 1; Doc["accessors"][2]["componentType"] = 5123; })), "names vertex"},
		{"no positions", Text(Edited([](FJson& Doc) { Doc["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); })), "POSITION"},
		{"float indices", Text(Edited([](FJson& Doc) { Doc["accessors"][2]["componentType"] = 5126; Doc["accessors"][2]["count"] = 2; })), "component type"},
		{"node cycle", Text(Edited([](FJson& Doc) { Doc["nodes"][1]["children"] = FJson::array({0}); })), "node"},
		{"no meshes", Text(Edited([](FJson& Doc) { Doc["nodes"][1].erase("mesh"); })), "no mesh geometry"},
	};
	for (const FCase& Case : Cases)
	{
		FString Error;
		UObject* Object = Import(Case.Bytes, UStaticMesh::StaticClass(), Error);
		EXPECT_EQ(Object, nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString(Case.Reason))) << Case.Name << ": " << Error;
	}
}

// Overwrites element Index (counted in floats) of an accessor's data.
void PutFloat(FGltfWriter& Writer, int Accessor, int Index, float Value)
{
	// The accessors made here have no byte offset of their own, so the view's offset is where the
	// data starts. The accessor must hold floats and Index must lie within it; neither is checked.
	const FJson& View = Writer.Doc["bufferViews"][Writer.Doc["accessors"][Accessor]["bufferView"].get<int>()];
	std::memcpy(Writer.Bin.data() + View["byteOffset"].get<size_t>() + static_cast<size_t>(Index) * sizeof(float), &Value, sizeof(float));
}

// A file's floats may be NaN or infinite. A normal is then made from the faces, a UV or a weight
// is 0, and a bone whose pose or bind matrix is not finite refuses the file: whatever loads can
// go to the renderer as it is.
TEST(GltfImport, ValuesThatAreNotFiniteAreMadeGoodOrRefused)
{
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const float Infinity = std::numeric_limits<float>::infinity();
	{
		FGltfWriter Writer = MakeTetrahedronFile({{"name", "Root"}}, true);
		// Accessor 4 holds the normals and accessor 1 the UVs. Float 0 is the X of normal 0, float
		// 4 the Y of normal 1, and UV float 3 the V of vertex 1.
		PutFloat(Writer, 4, 0, NaN);
		PutFloat(Writer, 4, 4, Infinity);
		PutFloat(Writer, 1, 3, -Infinity);
		FString Error;
		UStaticMesh* Mesh = Cast<UStaticMesh>(Import(Writer.ToGlb(), UStaticMesh::StaticClass(), Error));
		ASSERT_NE(Mesh, nullptr) << Error;
		const FMeshGeometry& Geometry = Mesh->GetGeometry();
		EXPECT_EQ(Geometry.Validate(), FString());
		for (int32 Vertex = 0; Vertex < Geometry.GetNumVertices(); ++Vertex)
		{
			EXPECT_FALSE(Geometry.Normals[Vertex].ContainsNaN()) << Vertex;
			EXPECT_TRUE(std::isfinite(Geometry.UV0[Vertex].X) && std::isfinite(Geometry.UV0[Vertex].Y)) << Vertex;
		}
		// Vertices 0 and 1 of the first primitive lost theirs; the second primitive's copy of
		// vertex 1 is on its face too.
		EXPECT_NEAR(Geometry.Normals[0].Size(), 1.0, 1e-6) << "made from the faces";
		EXPECT_NEAR(Geometry.Normals[1].Size(), 1.0, 1e-6) << "made from the faces";
		// Vertex 5 is the second primitive's copy of vertex 1. Vertex 4, the copy of vertex 0, has
		// no such check because the base triangle (1, 2, 3) does not use it, so there is no face
		// to make a normal from.
		EXPECT_NEAR(Geometry.Normals[5].Size(), 1.0, 1e-6) << "made from the faces";
		EXPECT_EQ(Geometry.UV0[1], FVector2D(1, 0)) << "an infinite V is 0";
		// (0,0,1) in the file, with Y and Z swapped.
		EXPECT_TRUE(Geometry.Normals[2].Equals(FVector(0, 1, 0), 1e-6)) << "a good normal is kept";
	}
	{
		FSkinnedFile File = MakeSkinnedFile();
		// Four weights per vertex, so float 8 is the first weight of vertex 2.
		PutFloat(File.Writer, 3, 8, Infinity);
		FString Error;
		USkeletalMesh* Mesh = Cast<USkeletalMesh>(Import(File.Writer.ToGlb(), USkeletalMesh::StaticClass(), Error));
		ASSERT_NE(Mesh, nullptr) << Error;
		EXPECT_EQ(Mesh->Validate(), FString());
		const FSkinWeightInfo& Info = Mesh->GetSkinWeights()[2];
		EXPECT_FLOAT_EQ(Info.InfluenceWeights[0], 0.f) << "an infinite weight counts as none";
		// The other influence was 0.25 and is the only one left, so normalising makes it 1. Had
		// the infinity entered the sum, both weights would be spoiled.
		EXPECT_FLOAT_EQ(Info.InfluenceWeights[1], 1.f);
	}
	// Index 16 + 5 is element 5 of the second matrix, which belongs to skin joint 1, the number in
	// the message. The translation of 1e308 is still finite in the file, but it overflows when it
	// is multiplied by 100 for centimetres, so the check has to look at converted values.
	const struct
	{
		const char* Name;
		std::function<void(FSkinnedFile&)> Break;
		const char* Reason;
	} Refused[] = {
		{"bind matrix", [NaN](FSkinnedFile& File) { PutFloat(File.Writer, 4, 16 + 5, NaN); }, "inverse bind matrix of skin joint 1 is not finite"},
		{"joint pose", [](FSkinnedFile& File) { File.Writer.Doc["nodes"][3]["translation"] = FJson::array({1e308, 0, 0}); }, "has a transform that is not finite"},
	};
	for (const auto& Case : Refused)
	{
		// Built afresh for each case, because Break changes the file in place.
		FSkinnedFile File = MakeSkinnedFile();
		Case.Break(File);
		FString Error;
		EXPECT_EQ(Import(File.Writer.ToGlb(), USkeletalMesh::StaticClass(), Error), nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString::FromUTF8(Case.Reason))) << Case.Name << ": " << Error;
	}
}

TEST(GltfImport, LoadsThroughTheAssetSystemWithExternalBuffers)
{
	RegisterEngineBuiltinAssets();
	// The process ID keeps test programs that run at the same time out of each other's folder.
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("vantorel-gltf-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Root / "Test");

	// A .gltf with its buffer in a .bin beside it.
	FGltfWriter Writer = MakeTetrahedronFile({{"name", "Root"}}, true);
	FJson Doc = Writer.Doc;
	// A bare file name, to be found beside the .gltf and not in the working directory.
	Doc["buffers"] = FJson::array({{{"byteLength", Writer.Bin.size()}, {"uri", "SM_Tet.bin"}}});
	// The stream is a temporary: it is closed at the end of the statement, so the file is complete
	// before anything loads it.
	std::ofstream(Root / "Test" / "SM_Tet.gltf") << Doc.dump();
	std::ofstream(Root / "Test" / "SM_Tet.bin", std::ios::binary).write(reinterpret_cast<const char*>(Writer.Bin.data()), static_cast<std::streamsize>(Writer.Bin.size()));
	const std::vector<uint8> Glb = MakeSkinnedFile().Writer.ToGlb();
	std::ofstream(Root / "Test" / "SK_Figure.glb", std::ios::binary).write(reinterpret_cast<const char*>(Glb.data()), static_cast<std::streamsize>(Glb.size()));
	std::ofstream(Root / "Test" / "SM_Broken.gltf") << "{\"asset\":{\"version\":\"2.0\"},\"meshes\":[";

	// The content folder is a setting of the whole program, so it is remembered here and put back
	// at the end for later tests.
	const FString PreviousContent = GetContentDir();
	SetContentDir(FString::FromUTF8(Root.string()));
	{
		FScopedEngineReportCapture Reports;
		// The asset path has no file extension: the same kind of path must find a .gltf here and a
		// .glb below.
		UStaticMesh* Static = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Test/SM_Tet.SM_Tet"));
		ASSERT_NE(Static, nullptr);
		EXPECT_EQ(Static->GetNumTriangles(), 4);
		USkeletalMesh* Skeletal = LoadObject<USkeletalMesh>(nullptr, TEXT("/Game/Test/SK_Figure.SK_Figure"));
		ASSERT_NE(Skeletal, nullptr);
		EXPECT_EQ(Skeletal->GetRefSkeleton().GetNum(), 5);
		// Checked before the broken file is loaded, so it covers the two good ones alone.
		EXPECT_EQ(Reports.Num(), 0);

		// The quiet flags do not silence this: the file exists but cannot be read, and the report
		// must name it so that it can be found.
		EXPECT_EQ(LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Test/SM_Broken.SM_Broken"), nullptr, LOAD_Quiet | LOAD_NoWarn), nullptr);
		EXPECT_TRUE(Reports.Contains(FString(TEXT("SM_Broken.gltf")))) << "a malformed file is always reported, with its name";
		EXPECT_TRUE(Reports.Contains(FString(TEXT("malformed glTF"))));
	}
	SetContentDir(PreviousContent);
	std::filesystem::remove_all(Root);
}
