/*
 * Turns a glTF or GLB file in memory into a static or skeletal mesh. ImportGltfFromMemory parses
 * it with tinygltf and hands the model to BuildStaticMesh or BuildSkeletalMesh; both check the
 * node tree with BuildParents, feed primitives to an FMeshBuilder and call its Finish before
 * creating the object. Vertex data is read through an FAccessorView filled by GetAccessor and
 * converted to engine axes on the way in. A failure sets OutError and returns false or null up the
 * chain, and a builder that has failed is thrown away half filled.
 */
#include "Engine/AssetImport.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Math/Matrix.h"
#include "UObject/UObjectGlobals.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using FModel = tinygltf::Model;

// Engine axis I takes glTF axis SwapAxis[I] (see GltfToEngine).
constexpr int32 SwapAxis[3] = {0, 2, 1};

FString Utf8(const std::string& Text)
{
	return FString::FromUTF8(Text);
}

// A glTF column-major node matrix, as an engine-space FMatrix (row vectors).
FMatrix ConvertMatrix(const double* ColumnMajor, double TranslationScale)
{
	// Swapping the axes of both rows and columns keeps an identity matrix an identity. The
	// translation sits in elements 12 to 14, so (1, 2, 3) becomes (1, 3, 2) times
	// TranslationScale. The last column is set rather than read, which makes the result affine
	// whatever the file holds.
	FMatrix Result;
	for (int32 Row = 0; Row < 3; ++Row)
	{
		for (int32 Col = 0; Col < 3; ++Col)
		{
			// glTF element (row r, column c) is ColumnMajor[c * 4 + r]; a row-vector matrix is its transpose.
			Result.M[Col][Row] = ColumnMajor[SwapAxis[Col] * 4 + SwapAxis[Row]];
		}
		Result.M[Row][3] = 0.0;
		Result.M[3][Row] = ColumnMajor[12 + SwapAxis[Row]] * TranslationScale;
	}
	Result.M[3][3] = 1.0;
	return Result;
}

// A node's transform relative to its parent, in engine space.
FMatrix NodeLocalMatrix(const tinygltf::Node& Node)
{
	// A full matrix wins over separate translation, rotation and scale. A part that is missing or
	// has the wrong length leaves that part of FTransform at its default.
	if (Node.matrix.size() == 16)
	{
		return ConvertMatrix(Node.matrix.data(), GltfToEngine::UnitScale);
	}
	FTransform Result;
	if (Node.translation.size() == 3)
	{
		Result.Translation = GltfToEngine::Position(Node.translation[0], Node.translation[1], Node.translation[2]);
	}
	if (Node.rotation.size() == 4)
	{
		Result.Rotation = GltfToEngine::Rotation(Node.rotation[0], Node.rotation[1], Node.rotation[2], Node.rotation[3]).GetNormalized();
	}
	if (Node.scale.size() == 3)
	{
		Result.Scale3D = GltfToEngine::Scale(Node.scale[0], Node.scale[1], Node.scale[2]);
	}
	return Result.ToMatrixWithScale();
}

double Determinant3x3(const FMatrix& M)
{
	// AddPrimitive needs only the sign: negative means that the matrix mirrors. Translation plays
	// no part in it.
	return M.M[0][0] * (M.M[1][1] * M.M[2][2] - M.M[1][2] * M.M[2][1]) - M.M[0][1] * (M.M[1][0] * M.M[2][2] - M.M[1][2] * M.M[2][0]) +
		M.M[0][2] * (M.M[1][0] * M.M[2][1] - M.M[1][1] * M.M[2][0]);
}

// The node tree: each node's parent, checked to be a forest.
bool BuildParents(const FModel& Model, TArray<int32>& OutParents, FString& OutError)
{
	const int32 NumNodes = static_cast<int32>(Model.nodes.size());
	OutParents.Init(INDEX_NONE, NumNodes);
	for (int32 NodeIndex = 0; NodeIndex < NumNodes; ++NodeIndex)
	{
		for (const int Child : Model.nodes[static_cast<size_t>(NodeIndex)].children)
		{
			// Besides the range, this rejects a node that is its own child and a node claimed by a
			// second parent, so each node ends up with at most one parent.
			if (Child < 0 || Child >= NumNodes || Child == NodeIndex || OutParents[Child] != INDEX_NONE)
			{
				OutError = FString::Printf(TEXT("node %d has a bad child %d"), NodeIndex, Child);
				return false;
			}
			OutParents[Child] = NodeIndex;
		}
	}
	// A cycle would have no root: walking up from any node must end within NumNodes steps.
	for (int32 NodeIndex = 0; NodeIndex < NumNodes; ++NodeIndex)
	{
		// A node can have at most NumNodes - 1 ancestors. With nodes 0 and 1 as each other's
		// child, the walk from 0 goes 1, 0, 1 and fails at step 3. The upward walk in
		// BuildSkeletalMesh relies on this check to end.
		int32 Steps = 0;
		for (int32 Up = OutParents[NodeIndex]; Up != INDEX_NONE; Up = OutParents[Up])
		{
			if (++Steps > NumNodes)
			{
				OutError = FString::Printf(TEXT("node %d is inside a cycle"), NodeIndex);
				return false;
			}
		}
	}
	return true;
}

// A checked view of an accessor's elements.
struct FAccessorView
{
	// Points into the model's buffers and owns nothing, so the model must outlive the view.
	// Element does not check Index; callers keep it below Count.
	const uint8* Data = nullptr;
	size_t Stride = 0;
	int32 Count = 0;
	int ComponentType = 0;
	int32 NumComponents = 0;
	bool bNormalized = false;

	const uint8* Element(int32 Index) const { return Data + static_cast<size_t>(Index) * Stride; }
};

size_t ComponentSize(int ComponentType)
{
	switch (ComponentType)
	{
	case TINYGLTF_COMPONENT_TYPE_BYTE:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
	case TINYGLTF_COMPONENT_TYPE_SHORT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
	case TINYGLTF_COMPONENT_TYPE_INT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
	case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
	default: return 0;
	}
}

int32 NumComponentsOf(int Type)
{
	switch (Type)
	{
	case TINYGLTF_TYPE_SCALAR: return 1;
	case TINYGLTF_TYPE_VEC2: return 2;
	case TINYGLTF_TYPE_VEC3: return 3;
	case TINYGLTF_TYPE_VEC4: return 4;
	case TINYGLTF_TYPE_MAT4: return 16;
	default: return 0;
	}
}

// Checks that the accessor lies inside its buffer and has one of the allowed component types.
bool GetAccessor(const FModel& Model, int AccessorIndex, const char* What, int32 WantComponents,
	std::initializer_list<int> AllowedTypes, FAccessorView& Out, FString& OutError)
{
	if (AccessorIndex < 0 || static_cast<size_t>(AccessorIndex) >= Model.accessors.size())
	{
		OutError = FString::Printf(TEXT("%hs names accessor %d, which does not exist"), What, AccessorIndex);
		return false;
	}
	const tinygltf::Accessor& Accessor = Model.accessors[static_cast<size_t>(AccessorIndex)];
	if (Accessor.sparse.isSparse)
	{
		OutError = FString::Printf(TEXT("%hs uses a sparse accessor, which is not supported"), What);
		return false;
	}
	const int32 NumComponents = NumComponentsOf(Accessor.type);
	// A WantComponents of 0 accepts any known element type; COLOR_0 uses this because it may hold
	// three or four components.
	if (NumComponents == 0 || (WantComponents > 0 && NumComponents != WantComponents))
	{
		OutError = FString::Printf(TEXT("%hs has the wrong element type"), What);
		return false;
	}
	bool bAllowed = false;
	for (const int Type : AllowedTypes)
	{
		bAllowed = bAllowed || Type == Accessor.componentType;
	}
	const size_t ElementSize = ComponentSize(Accessor.componentType) * static_cast<size_t>(NumComponents);
	if (!bAllowed || ElementSize == 0)
	{
		OutError = FString::Printf(TEXT("%hs has component type %d, which is not supported here"), What, Accessor.componentType);
		return false;
	}
	if (Accessor.count > static_cast<size_t>(INT32_MAX / 16))
	{
		OutError = FString::Printf(TEXT("%hs has too many elements"), What);
		return false;
	}
	if (Accessor.bufferView < 0 || static_cast<size_t>(Accessor.bufferView) >= Model.bufferViews.size())
	{
		OutError = FString::Printf(TEXT("%hs has no buffer view"), What);
		return false;
	}
	const tinygltf::BufferView& View = Model.bufferViews[static_cast<size_t>(Accessor.bufferView)];
	if (View.buffer < 0 || static_cast<size_t>(View.buffer) >= Model.buffers.size())
	{
		OutError = FString::Printf(TEXT("%hs names a buffer that does not exist"), What);
		return false;
	}
	const std::vector<unsigned char>& Buffer = Model.buffers[static_cast<size_t>(View.buffer)].data;
	// A byteStride of 0 means tightly packed elements. The offset is tested first so that the
	// subtraction cannot wrap below zero, and a stride shorter than an element is refused because
	// elements would overlap.
	const size_t Stride = View.byteStride ? View.byteStride : ElementSize;
	if (View.byteOffset > Buffer.size() || View.byteLength > Buffer.size() - View.byteOffset || Stride < ElementSize)
	{
		OutError = FString::Printf(TEXT("%hs: the buffer view lies outside its buffer"), What);
		return false;
	}
	if (Accessor.count > 0)
	{
		// The last element needs only its own bytes, not a whole stride: three float VEC3s at
		// stride 16 need 2 * 16 + 12 = 44 bytes, not 48. The offset is also tested by itself,
		// since a huge one could wrap the sum to a small number.
		const size_t Needed = Accessor.byteOffset + (Accessor.count - 1) * Stride + ElementSize;
		if (Accessor.byteOffset > View.byteLength || Needed > View.byteLength)
		{
			OutError = FString::Printf(TEXT("%hs reads past the end of its buffer view"), What);
			return false;
		}
	}
	Out.Data = Buffer.data() + View.byteOffset + Accessor.byteOffset;
	Out.Stride = Stride;
	Out.Count = static_cast<int32>(Accessor.count);
	Out.ComponentType = Accessor.componentType;
	Out.NumComponents = NumComponents;
	Out.bNormalized = Accessor.normalized;
	return true;
}

template <typename T>
T Load(const uint8* Data)
{
	T Value;
	// An element may start at an address that is not aligned for T, where reading through a cast
	// pointer would be undefined behaviour; memcpy has no such demand.
	std::memcpy(&Value, Data, sizeof(T));
	return Value;
}

// Component C of element I as a float; integer types are normalised when the accessor says so
// (colours, UVs and weights always are).
double ReadFloat(const FAccessorView& View, int32 Index, int32 Component)
{
	// Integer components are divided by their type's largest value without looking at bNormalized:
	// an unsigned byte of 128 gives about 0.502. Signed types have one value more below zero, so
	// -128 / 127 = -1.008 is raised to -1.
	const uint8* Data = View.Element(Index) + static_cast<size_t>(Component) * ComponentSize(View.ComponentType);
	switch (View.ComponentType)
	{
	case TINYGLTF_COMPONENT_TYPE_FLOAT: return static_cast<double>(Load<float>(Data));
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return static_cast<double>(*Data) / 255.0;
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return static_cast<double>(Load<uint16>(Data)) / 65535.0;
	case TINYGLTF_COMPONENT_TYPE_BYTE: return FMath::Max(static_cast<double>(static_cast<int8>(*Data)) / 127.0, -1.0);
	case TINYGLTF_COMPONENT_TYPE_SHORT: return FMath::Max(static_cast<double>(Load<int16>(Data)) / 32767.0, -1.0);
	default: return 0.0;
	}
}

// A value the file gives as NaN or infinity counts as Fallback (normals are then made from the
// faces, UVs and weights are 0).
double FiniteOr(double Value, double Fallback)
{
	return std::isfinite(Value) ? Value : Fallback;
}

bool IsFinite(const FMatrix& Matrix)
{
	for (const auto& Row : Matrix.M)
	{
		for (const double Value : Row)
		{
			if (!std::isfinite(Value))
			{
				return false;
			}
		}
	}
	return true;
}

uint32 ReadUInt(const FAccessorView& View, int32 Index, int32 Component)
{
	const uint8* Data = View.Element(Index) + static_cast<size_t>(Component) * ComponentSize(View.ComponentType);
	switch (View.ComponentType)
	{
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *Data;
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Load<uint16>(Data);
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return Load<uint32>(Data);
	default: return 0;
	}
}

int FindAttribute(const tinygltf::Primitive& Primitive, const char* Name)
{
	const auto Found = Primitive.attributes.find(Name);
	return Found == Primitive.attributes.end() ? -1 : Found->second;
}

// Collects geometry primitive by primitive; triangles are kept per material slot and laid out
// slot by slot at the end.
struct FMeshBuilder
{
	// A reference, so the model must outlive the builder. Positions, Normals and UV0 stay the same
	// length between primitives; Colors is empty until a primitive brings colours and then matches
	// them too, and SkinWeights matches when a joint map is given. SlotTriangles and SlotNames are
	// both indexed by slot.
	const FModel& Model;
	FMeshGeometry Geometry;
	TArray<FSkinWeightInfo> SkinWeights;
	TArray<TArray<uint32>> SlotTriangles;
	TArray<FName> SlotNames;
	// glTF material index + 1 -> slot (slot for "no material" at 0).
	TMap<int32, int32> SlotOfMaterial;
	bool bAnyColors = false;

	explicit FMeshBuilder(const FModel& InModel) : Model(InModel) {}

	int32 SlotFor(int MaterialIndex)
	{
		// Key is the material index itself, or -1 for none; an index out of range counts as none.
		// As slots go by index, two materials with the same name keep separate slots, and an
		// unnamed material 3 is called Material_3.
		const int32 Key = MaterialIndex < 0 || static_cast<size_t>(MaterialIndex) >= Model.materials.size() ? -1 : MaterialIndex;
		if (const int32* Found = SlotOfMaterial.Find(Key))
		{
			return *Found;
		}
		FString Name = Key < 0 ? FString() : Utf8(Model.materials[static_cast<size_t>(Key)].name);
		if (Name.IsEmpty())
		{
			Name = Key < 0 ? FString(TEXT("Material")) : FString::Printf(TEXT("Material_%d"), Key);
		}
		const int32 Slot = SlotNames.Add(FName(Name));
		SlotTriangles.AddDefaulted();
		SlotOfMaterial.Add(Key, Slot);
		return Slot;
	}

	// Appends one primitive. Positions and normals go through Transform (engine space), and
	// triangles are flipped when the whole mapping from glTF mirrors.
	// Joints, when given, maps the primitive's joint numbers to bone indices.
	bool AddPrimitive(const tinygltf::Primitive& Primitive, const FMatrix& Transform, const TArray<int32>* JointToBone, FString& OutError)
	{
		const int Mode = Primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : Primitive.mode;
		if (Mode != TINYGLTF_MODE_TRIANGLES && Mode != TINYGLTF_MODE_TRIANGLE_STRIP && Mode != TINYGLTF_MODE_TRIANGLE_FAN)
		{
			// Points and lines carry no surface.
			return true;
		}
		FAccessorView Positions;
		const int PositionIndex = FindAttribute(Primitive, "POSITION");
		if (PositionIndex < 0)
		{
			OutError = FString(TEXT("a primitive has no POSITION"));
			return false;
		}
		if (!GetAccessor(Model, PositionIndex, "POSITION", 3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, Positions, OutError))
		{
			return false;
		}
		const int32 NumVertices = Positions.Count;
		// Indices in a primitive count from its own first vertex; BaseVertex later shifts them to
		// their place in the shared arrays. The sum is made in 64 bits so that it cannot overflow
		// before the test.
		const int32 BaseVertex = Geometry.Positions.Num();
		if (static_cast<int64>(BaseVertex) + NumVertices > INT32_MAX / 4)
		{
			OutError = FString(TEXT("too many vertices"));
			return false;
		}

		// A missing attribute succeeds with bPresent false; one that is present but malformed
		// fails the import. The count must equal NumVertices because the vertex loop reads every
		// attribute at the same index.
		auto GetOptional = [&](const char* Name, int32 Components, std::initializer_list<int> Types, FAccessorView& View, bool& bPresent) {
			const int Index = FindAttribute(Primitive, Name);
			bPresent = Index >= 0;
			if (!bPresent)
			{
				return true;
			}
			if (!GetAccessor(Model, Index, Name, Components, Types, View, OutError))
			{
				return false;
			}
			if (View.Count != NumVertices)
			{
				OutError = FString::Printf(TEXT("%hs has %d elements for %d vertices"), Name, View.Count, NumVertices);
				return false;
			}
			return true;
		};
		constexpr int Float = TINYGLTF_COMPONENT_TYPE_FLOAT;
		constexpr int UByte = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
		constexpr int UShort = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
		FAccessorView Normals, UVs, Colors, Joints, Weights;
		bool bNormals = false, bUVs = false, bColors = false, bJoints = false, bWeights = false;
		if (!GetOptional("NORMAL", 3, {Float}, Normals, bNormals) || !GetOptional("TEXCOORD_0", 2, {Float, UByte, UShort}, UVs, bUVs) ||
			!GetOptional("COLOR_0", 0, {Float, UByte, UShort}, Colors, bColors))
		{
			return false;
		}
		if (bColors && Colors.NumComponents != 3 && Colors.NumComponents != 4)
		{
			OutError = FString(TEXT("COLOR_0 has the wrong element type"));
			return false;
		}
		// Without a joint map the skin attributes are not looked up, so bad ones do not stop a
		// static import. If only one of the pair is present, each vertex gets a default
		// FSkinWeightInfo.
		if (JointToBone && (!GetOptional("JOINTS_0", 4, {UByte, UShort}, Joints, bJoints) ||
							   !GetOptional("WEIGHTS_0", 4, {Float, UByte, UShort}, Weights, bWeights)))
		{
			return false;
		}

		// Vertices.
		FMatrix NormalMatrix = Transform;
		// Normals need the inverse transpose to stay at right angles to the surface under uneven
		// scale: with scale (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
		// The translation is cleared first, since it has no meaning for a direction and would end
		// up in the last column.
		NormalMatrix.M[3][0] = NormalMatrix.M[3][1] = NormalMatrix.M[3][2] = 0.0;
		NormalMatrix = NormalMatrix.Inverse().GetTransposed();
		for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
		{
			const FVector Local = GltfToEngine::Position(ReadFloat(Positions, Vertex, 0), ReadFloat(Positions, Vertex, 1), ReadFloat(Positions, Vertex, 2));
			const FVector Position(Transform.TransformPosition(Local));
			if (Position.ContainsNaN())
			{
				OutError = FString::Printf(TEXT("vertex %d is not a finite position"), Vertex);
				return false;
			}
			Geometry.Positions.Add(Position);
			FVector Normal = FVector::ZeroVector;
			if (bNormals)
			{
				const FVector LocalNormal =
					GltfToEngine::Direction(ReadFloat(Normals, Vertex, 0), ReadFloat(Normals, Vertex, 1), ReadFloat(Normals, Vertex, 2));
				Normal = FVector(NormalMatrix.TransformVector(LocalNormal)).GetSafeNormal();
				// Made from the faces instead (Finish).
				Normal = Normal.ContainsNaN() ? FVector::ZeroVector : Normal;
			}
			Geometry.Normals.Add(Normal);
			Geometry.UV0.Add(bUVs ? FVector2D(FiniteOr(ReadFloat(UVs, Vertex, 0), 0.0), FiniteOr(ReadFloat(UVs, Vertex, 1), 0.0)) : FVector2D::ZeroVector);
			if (bColors)
			{
				// Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 gives 127.5 +
				// 0.5 = 128.
				auto Quantise = [](double Value) { return static_cast<uint8>(FMath::Clamp(Value, 0.0, 1.0) * 255.0 + 0.5); };
				const double Alpha = Colors.NumComponents == 4 ? ReadFloat(Colors, Vertex, 3) : 1.0;
				Geometry.Colors.Add(FColor(Quantise(ReadFloat(Colors, Vertex, 0)), Quantise(ReadFloat(Colors, Vertex, 1)),
					Quantise(ReadFloat(Colors, Vertex, 2)), Quantise(Alpha)));
			}
			else if (bAnyColors)
			{
				Geometry.Colors.Add(FColor(255, 255, 255, 255));
			}
			if (JointToBone)
			{
				FSkinWeightInfo Info;
				if (bJoints && bWeights)
				{
					double Sum = 0.0;
					for (int32 Influence = 0; Influence < 4; ++Influence)
					{
						// An influence without weight may carry any joint number, so the range is
						// tested only when the weight counts. The bone indices from the map fit
						// uint16 because BuildSkeletalMesh limits the joints to 65535.
						const uint32 Joint = ReadUInt(Joints, Vertex, Influence);
						const double Weight = FMath::Max(FiniteOr(ReadFloat(Weights, Vertex, Influence), 0.0), 0.0);
						if (Weight > 0.0 && Joint >= static_cast<uint32>(JointToBone->Num()))
						{
							OutError = FString::Printf(TEXT("vertex %d is bound to joint %lld of %d"), Vertex, static_cast<int64>(Joint), JointToBone->Num());
							return false;
						}
						Info.InfluenceBones[Influence] = Weight > 0.0 ? static_cast<uint16>((*JointToBone)[static_cast<int32>(Joint)]) : 0;
						Info.InfluenceWeights[Influence] = static_cast<float>(Weight);
						Sum += Weight;
					}
					// Scales the weights to add up to 1: 0.5 and 0.3 become 0.625 and 0.375. With
					// a sum of 0 there is nothing to divide by, so the vertex goes back to the
					// default binding.
					if (Sum > 0.0)
					{
						for (float& Weight : Info.InfluenceWeights)
						{
							Weight = static_cast<float>(Weight / Sum);
						}
					}
					else
					{
						Info = FSkinWeightInfo();
					}
				}
				SkinWeights.Add(Info);
			}
		}
		if (bColors && !bAnyColors)
		{
			// Earlier primitives had no colours: give them white.
			TArray<FColor> Filled;
			// Colors holds only this primitive's vertices at this point. With 10 earlier vertices
			// and 4 new ones it becomes 10 white entries and then the 4, level with Positions
			// again. Later primitives without colours add white themselves.
			Filled.Init(FColor(255, 255, 255, 255), BaseVertex);
			Filled.Append(std::move(Geometry.Colors));
			Geometry.Colors = std::move(Filled);
			bAnyColors = true;
		}

		// Triangles.
		TArray<uint32> Corners;
		if (Primitive.indices >= 0)
		{
			FAccessorView Indices;
			if (!GetAccessor(Model, Primitive.indices, "indices", 1, {UByte, UShort, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}, Indices, OutError))
			{
				return false;
			}
			Corners.Reserve(Indices.Count);
			for (int32 Index = 0; Index < Indices.Count; ++Index)
			{
				const uint32 Vertex = ReadUInt(Indices, Index, 0);
				if (Vertex >= static_cast<uint32>(NumVertices))
				{
					OutError = FString::Printf(TEXT("index %d names vertex %lld of %d"), Index, static_cast<int64>(Vertex), NumVertices);
					return false;
				}
				Corners.Add(Vertex);
			}
		}
		else
		{
			Corners.Reserve(NumVertices);
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				Corners.Add(static_cast<uint32>(Vertex));
			}
		}
		TArray<uint32> Triangles;
		if (Mode == TINYGLTF_MODE_TRIANGLES)
		{
			Triangles = std::move(Corners);
			// Drops an incomplete last triangle: 8 corners are cut to 6.
			Triangles.SetNum(Triangles.Num() - Triangles.Num() % 3);
		}
		else
		{
			// Corners 0, 1, 2, 3 give (0, 1, 2) and, swapped for the odd one, (2, 1, 3) as a
			// strip, or (0, 1, 2) and (0, 2, 3) as a fan. Fewer than three corners give nothing.
			for (int32 Index = 2; Index < Corners.Num(); ++Index)
			{
				const bool bStrip = Mode == TINYGLTF_MODE_TRIANGLE_STRIP;
				const uint32 A = bStrip ? Corners[Index - 2] : Corners[0];
				const uint32 B = Corners[Index - 1];
				const uint32 C = Corners[Index];
				// Every other strip triangle runs the other way round.
				const bool bOdd = bStrip && (Index % 2) == 1;
				Triangles.Append({bOdd ? B : A, bOdd ? A : B, C});
			}
		}

		// glTF fronts are counter-clockwise in its right-handed space; the axis swap mirrors, so
		// the triangles turn over unless the node mirrors too.
		const bool bFlip = Determinant3x3(Transform) > 0.0;
		// SlotFor may grow SlotTriangles, so Out must not be held across another call to it. The
		// slot exists from here on even if every triangle is dropped.
		TArray<uint32>& Out = SlotTriangles[SlotFor(Primitive.material)];
		for (int32 Index = 0; Index + 2 < Triangles.Num(); Index += 3)
		{
			const uint32 A = Triangles[Index] + static_cast<uint32>(BaseVertex);
			const uint32 B = Triangles[Index + 1] + static_cast<uint32>(BaseVertex);
			const uint32 C = Triangles[Index + 2] + static_cast<uint32>(BaseVertex);
			// Strips often repeat a vertex to join pieces, which gives triangles with no area.
			// Only equal indices are caught, not different vertices at the same place.
			if (A == B || B == C || C == A)
			{
				continue;
			}
			Out.Append({A, bFlip ? C : B, bFlip ? B : C});
		}
		return true;
	}

	// Fills in normals the file left out (area-weighted from the faces) and lays out sections.
	bool Finish(FString& OutError)
	{
		if (Geometry.Positions.IsEmpty())
		{
			OutError = FString(TEXT("no mesh geometry"));
			return false;
		}
		TArray<FVector> FaceSums;
		FaceSums.Init(FVector::ZeroVector, Geometry.Positions.Num());
		for (const TArray<uint32>& Triangles : SlotTriangles)
		{
			for (int32 Index = 0; Index + 2 < Triangles.Num(); Index += 3)
			{
				const FVector& A = Geometry.Positions[static_cast<int32>(Triangles[Index])];
				// The cross product is as long as twice the triangle's area, so adding it
				// unnormalised gives large faces more say. The sums go by vertex index, so
				// vertices split at a seam are not smoothed together.
				const FVector Face = (Geometry.Positions[static_cast<int32>(Triangles[Index + 1])] - A) ^
					(Geometry.Positions[static_cast<int32>(Triangles[Index + 2])] - A);
				for (int32 Corner = 0; Corner < 3; ++Corner)
				{
					FaceSums[static_cast<int32>(Triangles[Index + Corner])] += Face;
				}
			}
		}
		for (int32 Vertex = 0; Vertex < Geometry.Normals.Num(); ++Vertex)
		{
			// Zero is what AddPrimitive leaves for a missing or unusable normal; other normals
			// from the file are kept.
			if (Geometry.Normals[Vertex].IsZero())
			{
				Geometry.Normals[Vertex] = FaceSums[Vertex].GetSafeNormal();
			}
		}
		for (int32 Slot = 0; Slot < SlotTriangles.Num(); ++Slot)
		{
			// An empty slot gets no section but keeps its number, so the others still match
			// SlotNames. Slot 0 with 6 indices and slot 1 with 3 give the sections {0, 0, 2} and
			// {1, 6, 1}.
			if (SlotTriangles[Slot].IsEmpty())
			{
				continue;
			}
			Geometry.Sections.Add(FStaticMeshSection{Slot, Geometry.Indices.Num(), SlotTriangles[Slot].Num() / 3});
			Geometry.Indices.Append(SlotTriangles[Slot]);
		}
		if (Geometry.Indices.IsEmpty())
		{
			OutError = FString(TEXT("no triangles"));
			return false;
		}
		return true;
	}
};

// The nodes of the default scene (or every root when there is no scene), parents first.
TArray<int32> SceneNodes(const FModel& Model, const TArray<int32>& Parents)
{
	TArray<int32> Roots;
	if (!Model.scenes.empty())
	{
		const size_t Scene = Model.defaultScene >= 0 && static_cast<size_t>(Model.defaultScene) < Model.scenes.size() ? static_cast<size_t>(Model.defaultScene) : 0;
		for (const int Node : Model.scenes[Scene].nodes)
		{
			// Entries that have a parent, repeat or do not exist are skipped rather than reported;
			// a node listed twice would put its geometry in twice.
			if (Node >= 0 && Node < Parents.Num() && Parents[Node] == INDEX_NONE && !Roots.Contains(Node))
			{
				Roots.Add(Node);
			}
		}
	}
	else
	{
		for (int32 Node = 0; Node < Parents.Num(); ++Node)
		{
			if (Parents[Node] == INDEX_NONE)
			{
				Roots.Add(Node);
			}
		}
	}
	TArray<int32> Order = Roots;
	// Order grows while it is walked, so it is read by index and its length is tested afresh each
	// time. Children go to the end: 0 with children 1 and 2, and 1 with child 3, gives 0, 1, 2, 3.
	for (int32 Cursor = 0; Cursor < Order.Num(); ++Cursor)
	{
		for (const int Child : Model.nodes[static_cast<size_t>(Order[Cursor])].children)
		{
			Order.Add(Child);
		}
	}
	return Order;
}

UStaticMesh* BuildStaticMesh(const FModel& Model, UObject* Outer, FName Name, FString& OutError)
{
	TArray<int32> Parents;
	if (!BuildParents(Model, Parents, OutError))
	{
		return nullptr;
	}
	FMeshBuilder Builder(Model);
	const TArray<int32> Order = SceneNodes(Model, Parents);
	TArray<FMatrix> Globals;
	Globals.SetNum(static_cast<int32>(Model.nodes.size()));
	for (const int32 NodeIndex : Order)
	{
		const tinygltf::Node& Node = Model.nodes[static_cast<size_t>(NodeIndex)];
		const FMatrix Local = NodeLocalMatrix(Node);
		// Vectors are rows, so the node's own transform stands on the left and applies first. The
		// parent's entry is already filled because Order lists parents before children. A mesh
		// used by several nodes is added once for each, with that node's transform.
		Globals[NodeIndex] = Parents[NodeIndex] == INDEX_NONE ? Local : Local * Globals[Parents[NodeIndex]];
		if (Node.mesh < 0)
		{
			continue;
		}
		if (static_cast<size_t>(Node.mesh) >= Model.meshes.size())
		{
			OutError = FString::Printf(TEXT("node %d names mesh %d, which does not exist"), NodeIndex, Node.mesh);
			return nullptr;
		}
		for (const tinygltf::Primitive& Primitive : Model.meshes[static_cast<size_t>(Node.mesh)].primitives)
		{
			if (!Builder.AddPrimitive(Primitive, Globals[NodeIndex], nullptr, OutError))
			{
				return nullptr;
			}
		}
	}
	// Order is also empty when the chosen scene names no usable root, and then every mesh goes in
	// without a node transform.
	if (Order.IsEmpty())
	{
		// Meshes with no nodes at all: take them as they are.
		for (const tinygltf::Mesh& Mesh : Model.meshes)
		{
			for (const tinygltf::Primitive& Primitive : Mesh.primitives)
			{
				if (!Builder.AddPrimitive(Primitive, FMatrix(), nullptr, OutError))
				{
					return nullptr;
				}
			}
		}
	}
	if (!Builder.Finish(OutError))
	{
		return nullptr;
	}
	// Created only after the last check that can fail, so a rejected file leaves no half-built
	// object in Outer. Slots are added in builder order, because sections refer to them by number.
	UStaticMesh* Mesh = NewObject<UStaticMesh>(Outer, Name);
	for (const FName& SlotName : Builder.SlotNames)
	{
		Mesh->AddMaterialSlot(SlotName);
	}
	Mesh->SetGeometry(std::move(Builder.Geometry));
	return Mesh;
}

USkeletalMesh* BuildSkeletalMesh(const FModel& Model, UObject* Outer, FName Name, FString& OutError)
{
	TArray<int32> Parents;
	if (!BuildParents(Model, Parents, OutError))
	{
		return nullptr;
	}
	// The first node that has both a mesh and a skin.
	int32 MeshNode = INDEX_NONE;
	for (int32 NodeIndex = 0; NodeIndex < static_cast<int32>(Model.nodes.size()) && MeshNode == INDEX_NONE; ++NodeIndex)
	{
		const tinygltf::Node& Node = Model.nodes[static_cast<size_t>(NodeIndex)];
		if (Node.mesh >= 0 && Node.skin >= 0)
		{
			MeshNode = NodeIndex;
		}
	}
	if (MeshNode == INDEX_NONE)
	{
		OutError = FString(TEXT("no skinned mesh (a node with both a mesh and a skin)"));
		return nullptr;
	}
	const tinygltf::Node& SkinnedNode = Model.nodes[static_cast<size_t>(MeshNode)];
	if (static_cast<size_t>(SkinnedNode.mesh) >= Model.meshes.size() || static_cast<size_t>(SkinnedNode.skin) >= Model.skins.size())
	{
		OutError = FString::Printf(TEXT("node %d names a mesh or skin that does not exist"), MeshNode);
		return nullptr;
	}
	const tinygltf::Skin& Skin = Model.skins[static_cast<size_t>(SkinnedNode.skin)];
	const int32 NumJoints = static_cast<int32>(Skin.joints.size());
	// Skin weights store bone indices as uint16, hence the upper limit.
	if (NumJoints == 0 || NumJoints > 65535)
	{
		OutError = FString::Printf(TEXT("the skin has %d joints"), NumJoints);
		return nullptr;
	}

	// Joint of each node, and each joint's parent joint (the nearest joint above it).
	TArray<int32> JointOfNode;
	JointOfNode.Init(INDEX_NONE, static_cast<int32>(Model.nodes.size()));
	for (int32 Joint = 0; Joint < NumJoints; ++Joint)
	{
		const int Node = Skin.joints[static_cast<size_t>(Joint)];
		if (Node < 0 || Node >= JointOfNode.Num() || JointOfNode[Node] != INDEX_NONE)
		{
			OutError = FString::Printf(TEXT("skin joint %d names node %d, which is missing or repeated"), Joint, Node);
			return nullptr;
		}
		JointOfNode[Node] = Joint;
	}
	TArray<int32> ParentJoint;
	TArray<FTransform> LocalPose;
	for (int32 Joint = 0; Joint < NumJoints; ++Joint)
	{
		// Compose the node transforms up to the parent joint (or all the way up for a root).
		int32 Node = Skin.joints[static_cast<size_t>(Joint)];
		FMatrix Local = NodeLocalMatrix(Model.nodes[static_cast<size_t>(Node)]);
		int32 Parent = INDEX_NONE;
		// A plain node between two joints is folded into the lower one: for joint A, node N, joint
		// B, the pose of B is B * N and its parent is A. A root joint takes in every node above
		// it, so the skeleton keeps its place in the scene.
		for (int32 Up = Parents[Node]; Up != INDEX_NONE; Up = Parents[Up])
		{
			if (JointOfNode[Up] != INDEX_NONE)
			{
				Parent = JointOfNode[Up];
				break;
			}
			Local = Local * NodeLocalMatrix(Model.nodes[static_cast<size_t>(Up)]);
		}
		const FTransform Pose(Local);
		if (!IsFinite(Local) || Pose.Translation.ContainsNaN() || Pose.Scale3D.ContainsNaN() ||
			!(std::isfinite(Pose.Rotation.X) && std::isfinite(Pose.Rotation.Y) && std::isfinite(Pose.Rotation.Z) && std::isfinite(Pose.Rotation.W)))
		{
			OutError = FString::Printf(TEXT("skin joint %d (node %d) has a transform that is not finite"), Joint, Node);
			return nullptr;
		}
		ParentJoint.Add(Parent);
		LocalPose.Add(Pose);
	}

	// Parents first: keep the skin's order, but hold a joint back until its parent is placed.
	TArray<int32> BoneOfJoint;
	BoneOfJoint.Init(INDEX_NONE, NumJoints);
	TArray<int32> JointOrder;
	while (JointOrder.Num() < NumJoints)
	{
		const int32 Before = JointOrder.Num();
		// Each pass places the joints whose parent has a bone. If joint 0 is the child of joint 1,
		// the first pass makes joint 1 bone 0 and the second makes joint 0 bone 1, so BoneOfJoint
		// is {1, 0}. A pass that places none would repeat forever, hence the error.
		for (int32 Joint = 0; Joint < NumJoints; ++Joint)
		{
			if (BoneOfJoint[Joint] == INDEX_NONE && (ParentJoint[Joint] == INDEX_NONE || BoneOfJoint[ParentJoint[Joint]] != INDEX_NONE))
			{
				BoneOfJoint[Joint] = JointOrder.Add(Joint);
			}
		}
		if (JointOrder.Num() == Before)
		{
			OutError = FString(TEXT("the skin's joints do not form a tree"));
			return nullptr;
		}
	}

	FReferenceSkeleton Skeleton;
	for (const int32 Joint : JointOrder)
	{
		const int32 Node = Skin.joints[static_cast<size_t>(Joint)];
		FString BoneName = Utf8(Model.nodes[static_cast<size_t>(Node)].name);
		if (BoneName.IsEmpty())
		{
			BoneName = FString::Printf(TEXT("Bone_%d"), Joint);
		}
		FString Unique = BoneName;
		// Keeps bone names distinct so that each can be found by name: a second Arm becomes Arm_1,
		// a third Arm_2.
		for (int32 Suffix = 1; Skeleton.FindBoneIndex(FName(Unique)) != INDEX_NONE; ++Suffix)
		{
			Unique = FString::Printf(TEXT("%s_%d"), *BoneName, Suffix);
		}
		const int32 Parent = ParentJoint[Joint] == INDEX_NONE ? INDEX_NONE : BoneOfJoint[ParentJoint[Joint]];
		Skeleton.AddBone(FName(Unique), Parent, LocalPose[Joint]);
	}

	// Inverse bind matrices (identity when the skin has none).
	TArray<FMatrix> InverseBind;
	InverseBind.SetNum(NumJoints);
	if (Skin.inverseBindMatrices >= 0)
	{
		FAccessorView Matrices;
		if (!GetAccessor(Model, Skin.inverseBindMatrices, "inverseBindMatrices", 16, {TINYGLTF_COMPONENT_TYPE_FLOAT}, Matrices, OutError))
		{
			return nullptr;
		}
		if (Matrices.Count < NumJoints)
		{
			OutError = FString::Printf(TEXT("%d inverse bind matrices for %d joints"), Matrices.Count, NumJoints);
			return nullptr;
		}
		for (int32 Joint = 0; Joint < NumJoints; ++Joint)
		{
			double Values[16];
			for (int32 Element = 0; Element < 16; ++Element)
			{
				Values[Element] = ReadFloat(Matrices, Joint, Element);
			}
			// The file lists matrices by joint, but InverseBind goes by bone, the order of the
			// skeleton. The translation takes the same UnitScale as the node matrices, so that
			// both agree on units.
			InverseBind[BoneOfJoint[Joint]] = ConvertMatrix(Values, GltfToEngine::UnitScale);
			if (!IsFinite(InverseBind[BoneOfJoint[Joint]]))
			{
				OutError = FString::Printf(TEXT("the inverse bind matrix of skin joint %d is not finite"), Joint);
				return nullptr;
			}
		}
	}

	// The skinned vertices are in the skeleton's space: the mesh node's own transform is unused.
	FMeshBuilder Builder(Model);
	for (const tinygltf::Primitive& Primitive : Model.meshes[static_cast<size_t>(SkinnedNode.mesh)].primitives)
	{
		// BoneOfJoint turns the file's joint numbers into bone indices, and passing it is what
		// makes AddPrimitive fill SkinWeights.
		if (!Builder.AddPrimitive(Primitive, FMatrix(), &BoneOfJoint, OutError))
		{
			return nullptr;
		}
	}
	if (!Builder.Finish(OutError))
	{
		return nullptr;
	}
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Outer, Name);
	Mesh->GetRefSkeleton() = std::move(Skeleton);
	Mesh->SetRefBasesInvMatrix(std::move(InverseBind));
	for (const FName& SlotName : Builder.SlotNames)
	{
		Mesh->AddMaterialSlot(SlotName);
	}
	Mesh->SetGeometry(std::move(Builder.Geometry), std::move(Builder.SkinWeights));
	return Mesh;
}

// Stands in for tinygltf's own image decoder. Returning true reports success, so a model with
// images loads without any pixels being decoded; false would fail the load.
bool IgnoreImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
	return true;
}

std::string FirstLine(std::string Text)
{
	// Strips line breaks from the end only; inner ones stay, so a message of several lines is kept
	// whole.
	while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
	{
		Text.pop_back();
	}
	return Text;
}
} // namespace

// Returns null with OutError set on failure. A RequestedClass of USkeletalMesh or a child of it
// gives a skeletal mesh; anything else, null included, gives a static one. BaseDir is where
// tinygltf looks for buffers kept in separate files.
UObject* ImportGltfFromMemory(const uint8* Data, int64 Size, const FString& BaseDir, UClass* RequestedClass, UObject* Outer,
	FName Name, FString& OutError)
{
	if (!Data || Size <= 0)
	{
		OutError = FString(TEXT("empty file"));
		return nullptr;
	}
	// The loader takes the length as an unsigned int; the limit keeps the casts below from cutting
	// it short.
	if (Size > INT32_MAX)
	{
		OutError = FString(TEXT("the file is too large"));
		return nullptr;
	}
	tinygltf::TinyGLTF Loader;
	// Meshes need no images; textures come from their own assets.
	Loader.SetImageLoader(&IgnoreImages, nullptr);
	tinygltf::Model Model;
	std::string Error;
	std::string Warning;
	const std::string Base = BaseDir.ToUTF8();
	// A GLB file begins with the four bytes glTF; anything else is parsed as JSON text. The size
	// is tested first so that memcmp does not read past a shorter buffer.
	const bool bBinary = Size >= 4 && std::memcmp(Data, "glTF", 4) == 0;
	const bool bLoaded = bBinary
		? Loader.LoadBinaryFromMemory(&Model, &Error, &Warning, Data, static_cast<unsigned int>(Size), Base)
		: Loader.LoadASCIIFromString(&Model, &Error, &Warning, reinterpret_cast<const char*>(Data), static_cast<unsigned int>(Size), Base);
	if (!bLoaded)
	{
		OutError = FString::Printf(TEXT("malformed glTF: %s"), Utf8(FirstLine(Error.empty() ? std::string("cannot parse") : Error)));
		return nullptr;
	}
	const bool bWantSkeletal = RequestedClass && RequestedClass->IsChildOf(USkeletalMesh::StaticClass());
	if (bWantSkeletal)
	{
		return BuildSkeletalMesh(Model, Outer, Name, OutError);
	}
	return BuildStaticMesh(Model, Outer, Name, OutError);
}
