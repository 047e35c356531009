#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UMaterial;

// How the renderer draws a material. Each model reads the parameters it knows by name from the
// material (see the renderer for the list); any other parameter is kept but not drawn.
enum class EMaterialShadingModel : uint8
{
	// Opaque, lit by the sun and the sky, casting and receiving shadows.
	Lit,
	// Opaque, not lit.
	Unlit,
	// Translucent with a fresnel rim (echoes, beams).
	Ghost,
	// Translucent column above the exit.
	ExitShaft,
	// Additive glow on a flat card.
	Glow,
	// Bright, additive-looking light strips.
	Light,
	// Post-process outline of the custom-depth silhouettes.
	Outline,
};
VANTOREL_REFLECT_ENUM(EMaterialShadingModel, Lit, Unlit, Ghost, ExitShaft, Glow, Light, Outline)

struct FScalarParameterValue
{
	FName ParameterName;
	float ParameterValue = 0.f;
};

struct FVectorParameterValue
{
	FName ParameterName;
	FLinearColor ParameterValue = FLinearColor(0.f, 0.f, 0.f, 1.f);
};

// What a mesh is drawn with: a material (a shading model and the parameters it declares, with
// their defaults) or an instance of one that overrides some of those values. Parameter names
// compare without regard to case.
class UMaterialInterface : public UObject
{
	DECLARE_CLASS(UMaterialInterface, UObject)
public:
	// The material at the root of the parent chain; null for an instance without a parent.
	virtual UMaterial* GetBaseMaterial() const = 0;
	// The next one up the chain (null for a material).
	virtual UMaterialInterface* GetParentMaterial() const { return nullptr; }

	// What the renderer draws: the base material, or the engine's default material when there is
	// none (an instance made from a null parent).
	UMaterial* GetRenderMaterial() const;
	EMaterialShadingModel GetShadingModel() const;
	FName GetShadingModelName() const;

	// The value the renderer uses: the nearest value along the chain, this object first, down to
	// the base material's default. False when the render material does not declare the
	// parameter; a value set on an instance for it is then stored but not drawn.
	bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const;
	bool GetScalarParameterValue(FName ParameterName, float& OutValue) const;
	// Whether the render material declares the parameter (so that setting it shows).
	bool HasVectorParameter(FName ParameterName) const;
	bool HasScalarParameter(FName ParameterName) const;

	// Changes whenever a parameter value along the chain changes; the renderer compares it with
	// the value it saw last to know when to read the parameters again.
	uint32 GetChangeSerial() const;

	// The value this object itself holds (a material's default, an instance's override).
	virtual bool GetOwnVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const = 0;
	virtual bool GetOwnScalarParameterValue(FName ParameterName, float& OutValue) const = 0;

protected:
	virtual uint32 GetOwnChangeSerial() const = 0;
};

namespace MaterialParameters
{
// Parent chains deeper than this are cut (a chain is never a loop, but data can be wrong).
constexpr int32 MaxChainDepth = 32;

// Linear searches: the lists hold a handful of entries.
const FVectorParameterValue* Find(const TArray<FVectorParameterValue>& List, FName Name);
const FScalarParameterValue* Find(const TArray<FScalarParameterValue>& List, FName Name);
// Sets or adds the value; true when something changed. No allocation when the entry exists.
bool Set(TArray<FVectorParameterValue>& List, FName Name, const FLinearColor& Value);
bool Set(TArray<FScalarParameterValue>& List, FName Name, float Value);
} // namespace MaterialParameters
