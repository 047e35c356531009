#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Styling/SlateColor.h"
#include "UObject/ObjectPtr.h"

class UObject;

enum class ESlateBrushDrawType : uint8
{
	NoDrawType,
	// A solid box, or the resource stretched over the box.
	Box,
	Border,
	// The resource at the widget's size; a solid box without one.
	Image,
	// A box with rounded corners and an outline inside its edge.
	RoundedBox
};

enum class ESlateBrushRoundingType : uint8
{
	// The corner radii as given.
	FixedRadius,
	// Half the smaller side.
	HalfHeightRadius
};

struct FSlateBrushOutlineSettings
{
	// Top-left, top-right, bottom-right, bottom-left, in Slate units.
	FVector4 CornerRadii = FVector4(0.0, 0.0, 0.0, 0.0);
	FSlateColor Color = FSlateColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
	float Width = 0.f;
	ESlateBrushRoundingType RoundingType = ESlateBrushRoundingType::HalfHeightRadius;
	bool bUseBrushTransparency = false;
};

// How a widget fills its box.
struct FSlateBrush
{
	FSlateBrush() = default;

	// The texture drawn; null for solid brushes.
	void SetResourceObject(UObject* InResourceObject);
	UObject* GetResourceObject() const { return ResourceObject.Get(); }
	void SetImageSize(const FVector2D& InImageSize) { ImageSize = InImageSize; }

	// The desired size of an image; (0, 0) for boxes.
	FVector2D ImageSize = FVector2D(32.0, 32.0);
	FMargin Margin;
	FSlateColor TintColor = FSlateColor(FLinearColor::White);
	FSlateBrushOutlineSettings OutlineSettings;
	ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;

private:
	TWeakObjectPtr<UObject> ResourceObject;
};

// A brush that draws nothing.
FSlateBrush MakeNoDrawBrush();
