#pragma once

#include "SceneFrame.h"

struct FSceneLightingSettings;

// Draws mesh sections for the mesh passes: one program per shading model, the view and light
// uniforms once per program and frame, the material uniforms per section, and the attribute
// values that instanced and plain draws leave behind.
class FSceneMeshDrawer
{
public:
	bool Initialize(FString& OutError);
	void Release();

	// Call at the start of every frame: GL's current attribute values are not known then.
	void BeginFrame();

	FMeshProgram& GetModelProgram(EMaterialShadingModel Model) { return ModelPrograms[static_cast<int32>(Model)]; }
	// Uses Program; the first time in Frame also sets its view, sun, sky and shadow uniforms.
	void UseWithView(FMeshProgram& Program, const FSceneFrame& Frame, const FSceneLightingSettings& Lighting) const;
	void SetMaterial(const FMeshProgram& Program, const FSceneMaterialParams& Material) const;
	// Indices FirstIndex to FirstIndex + NumIndices of Primitive with Program (already in use).
	void DrawSection(const FMeshProgram& Program, const FPrimitiveDraw& Primitive, int32 FirstIndex, int32 NumIndices);

	static constexpr int32 NumShadingModels = 7;

private:
	FMeshProgram ModelPrograms[NumShadingModels];
	bool bInstanceAttributesDirty = true;
	bool bColorAttributeDirty = true;
};
