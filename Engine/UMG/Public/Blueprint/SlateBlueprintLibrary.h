#pragma once

#include "Layout/Geometry.h"
#include "UObject/Object.h"

class USlateBlueprintLibrary : public UObject
{
	DECLARE_CLASS(USlateBlueprintLibrary, UObject)

public:
	// LocalCoordinate of Geometry in viewport pixels (PixelPosition) and in Slate units of the
	// viewport (ViewportPosition, the pixels over the DPI scale).
	static void LocalToViewport(UObject* WorldContextObject, const FGeometry& Geometry, FVector2D LocalCoordinate,
		FVector2D& PixelPosition, FVector2D& ViewportPosition);
};
