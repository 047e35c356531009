#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

// The base of every texture asset.
class UTexture : public UObject
{
	DECLARE_CLASS(UTexture, UObject)

public:
	// Colour textures are sRGB encoded; data textures (masks, normals) are linear.
	bool SRGB = true;
};
