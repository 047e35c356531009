/*
 * Compiles one GL program per shading model and issues the section draws of the mesh passes. A
 * pass fetches a program by its model, makes it current together with the view uniforms, sets the
 * material and then draws, in that order, because glUniform calls write to whichever program is
 * current. Two dirty flags carry over from draw to draw and tell whether the constant attribute
 * values that stand in for vertex colours and instance transforms must be set again. BeginFrame
 * raises both, so it has to run before the first draw of a frame.
 */
#include "SceneMeshDrawer.h"

#include "SceneShaders.h"

#include "Rendering/SceneRenderer.h"

#include <cstddef>

bool FSceneMeshDrawer::Initialize(FString& OutError)
{
	// Indexed by the numeric value of EMaterialShadingModel, so the entries must keep the order of
	// the enum.
	static const char* const ModelDefines[NumShadingModels] = {
		"#define SHADING_LIT 1\n",
		"#define SHADING_UNLIT 1\n",
		"#define SHADING_GHOST 1\n",
		"#define SHADING_EXITSHAFT 1\n",
		"#define SHADING_GLOW 1\n",
		"#define SHADING_LIGHT 1\n",
		// An outline material on a mesh draws as its flat colour.
		"#define SHADING_UNLIT 1\n",
	};
	static_assert(static_cast<int32>(EMaterialShadingModel::Outline) == NumShadingModels - 1, "one program per shading model");
	for (int32 Model = 0; Model < NumShadingModels; ++Model)
	{
		// The first program that fails to build ends the setup; those built before it stay until
		// Release.
		if (!ModelPrograms[Model].Create(SceneShaders::MeshFragment, ModelDefines[Model], OutError))
		{
			return false;
		}
		// The texture unit of a sampler is stored in its program, so setting it once is enough.
		// The opaque pass binds the shadow map to unit 0 to match.
		glUseProgram(ModelPrograms[Model].Id);
		glUniform1i(ModelPrograms[Model].ShadowMap, 0);
	}
	glUseProgram(0);
	return true;
}

void FSceneMeshDrawer::Release()
{
	for (FMeshProgram& Program : ModelPrograms)
	{
		Program.Release();
	}
}

void FSceneMeshDrawer::BeginFrame()
{
	bInstanceAttributesDirty = true;
	bColorAttributeDirty = true;
}

void FSceneMeshDrawer::UseWithView(FMeshProgram& Program, const FSceneFrame& Frame, const FSceneLightingSettings& Lighting) const
{
	glUseProgram(Program.Id);
	// Uniform values also stay with their program, so one upload per frame number serves all of
	// its sections. Only the number is compared: frames with different views need different
	// numbers.
	if (Program.FrameStamp == Frame.Number)
	{
		return;
	}
	Program.FrameStamp = Frame.Number;
	const FSceneShadowInfo& Shadow = Frame.Shadow;
	const FVector& Eye = Frame.View.Origin;
	glUniformMatrix4fv(Program.ViewProjection, 1, GL_FALSE, Frame.View.ViewProjectionMatrix.GetData());
	glUniformMatrix4fv(Program.ShadowMatrix, 1, GL_FALSE, Shadow.Matrix.GetData());
	glUniform1f(Program.ShadowNormalOffset, Shadow.NormalOffset);
	glUniform3f(Program.CameraPosition, static_cast<float>(Eye.X), static_cast<float>(Eye.Y), static_cast<float>(Eye.Z));
	const FVector Sun = Lighting.SunDirection.GetSafeNormal();
	glUniform3f(Program.SunDirection, static_cast<float>(Sun.X), static_cast<float>(Sun.Y), static_cast<float>(Sun.Z));
	glUniform3f(Program.SunColor, Lighting.SunColor.R, Lighting.SunColor.G, Lighting.SunColor.B);
	glUniform3f(Program.SkyColor, Lighting.SkyColor.R, Lighting.SkyColor.G, Lighting.SkyColor.B);
	glUniform3f(Program.GroundColor, Lighting.GroundColor.R, Lighting.GroundColor.G, Lighting.GroundColor.B);
	glUniform1f(Program.ShadowTexel, Shadow.Texel);
	glUniform1i(Program.ShadowEnabled, Shadow.bEnabled ? 1 : 0);
}

void FSceneMeshDrawer::SetMaterial(const FMeshProgram& Program, const FSceneMaterialParams& Material) const
{
	glUniform4f(Program.Color, Material.Color.R, Material.Color.G, Material.Color.B, Material.Color.A);
	glUniform1f(Program.Emissive, Material.Emissive);
	glUniform1f(Program.SoftSpec, Material.SoftSpec);
	glUniform1f(Program.RimSheen, Material.RimSheen);
	glUniform1f(Program.Opacity, Material.Opacity);
	glUniform1f(Program.FresnelStrength, Material.FresnelStrength);
	glUniform1f(Program.Intensity, Material.Intensity);
}

void FSceneMeshDrawer::DrawSection(const FMeshProgram& Program, const FPrimitiveDraw& Primitive, int32 FirstIndex, int32 NumIndices)
{
	using namespace SceneAttributes;
	glBindVertexArray(Primitive.VertexArray);
	glUniformMatrix4fv(Program.Model, 1, GL_FALSE, Primitive.Model.GetData());
	glUniformMatrix3fv(Program.ModelNormal, 1, GL_FALSE, Primitive.ModelNormal.M);
	// The view mirrors engine space, so an engine front face (normal (B - A) ^ (C - A)) reaches
	// the window clockwise; a mirroring model transform turns it back.
	glFrontFace(Primitive.bMirrored ? GL_CCW : GL_CW);
	// GL reads this pointer as a byte offset into the bound index buffer: FirstIndex 300 becomes
	// 1200. Widening before the multiplication keeps large offsets from overflowing 32 bits.
	const void* Offset = reinterpret_cast<const void*>(static_cast<std::size_t>(FirstIndex) * sizeof(uint32));
	if (!Primitive.bHasColors && bColorAttributeDirty)
	{
		// Current attribute values belong to the context and not to the vertex array, so white set
		// once serves later colourless primitives until a draw reads colours from an array.
		glVertexAttrib4f(Color, 1.f, 1.f, 1.f, 1.f);
		bColorAttributeDirty = false;
	}
	// A count of zero means a plain draw, not an instanced draw of nothing.
	if (Primitive.InstanceCount > 0)
	{
		glDrawElementsInstanced(GL_TRIANGLES, NumIndices, GL_UNSIGNED_INT, Offset, Primitive.InstanceCount);
		// The current values of attributes read from arrays are undefined after the draw.
		bInstanceAttributesDirty = true;
		bColorAttributeDirty = bColorAttributeDirty || Primitive.bHasColors;
		return;
	}
	if (bInstanceAttributesDirty)
	{
		// A plain draw gets the identity as its instance transform and instance normal matrix,
		// leaving Model and ModelNormal to place it.
		glVertexAttrib4f(Instance + 0, 1.f, 0.f, 0.f, 0.f);
		glVertexAttrib4f(Instance + 1, 0.f, 1.f, 0.f, 0.f);
		glVertexAttrib4f(Instance + 2, 0.f, 0.f, 1.f, 0.f);
		glVertexAttrib4f(Instance + 3, 0.f, 0.f, 0.f, 1.f);
		glVertexAttrib3f(InstanceNormal + 0, 1.f, 0.f, 0.f);
		glVertexAttrib3f(InstanceNormal + 1, 0.f, 1.f, 0.f);
		glVertexAttrib3f(InstanceNormal + 2, 0.f, 0.f, 1.f);
		bInstanceAttributesDirty = false;
	}
	glDrawElements(GL_TRIANGLES, NumIndices, GL_UNSIGNED_INT, Offset);
	if (Primitive.bHasColors)
	{
		bColorAttributeDirty = true;
	}
}
