// Shared pieces of the widget tests: a tree to build in, fixed-size leaves and geometry checks.
#pragma once

#include "Blueprint/WidgetTree.h"
#include "Components/Image.h"
#include "Components/Widget.h"
#include "Layout/Geometry.h"
#include "Math/Color.h"
#include "Slate/SlateLayout.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace UMGTest
{
inline FLinearColor Hex(const char* Text, float Alpha = 1.f)
{
	FLinearColor Color = FLinearColor::FromSRGBColor(FColor::FromHex(FString(Text)));
	Color.A = Alpha;
	return Color;
}

// A widget tree that goes to the collector with everything in it when the test ends.
class FWidgetTreeTest : public ::testing::Test
{
protected:
	void SetUp() override { Tree = NewObject<UWidgetTree>(); }
	void TearDown() override
	{
		if (Tree)
		{
			Tree->MarkAsGarbage();
		}
		CollectGarbage();
	}

	template <typename T>
	T* Make()
	{
		return Tree->ConstructWidget<T>();
	}

	// A leaf that wants exactly W x H (an image without a texture: it lays out but draws nothing).
	UImage* Block(double W, double H)
	{
		UImage* Image = Make<UImage>();
		Image->Brush.ImageSize = FVector2D(W, H);
		return Image;
	}

	// Lays Root out over a view of Size Slate units at Scale pixels per unit, from the origin.
	static void Layout(UWidget& Root, const FVector2D& Size, float Scale = 1.f) { LayoutWidget(Root, FGeometry(Size, FVector2D(0.0, 0.0), Scale)); }

	UWidgetTree* Tree = nullptr;
};

// Where the last layout put Widget: top-left in pixels, size in Slate units.
inline ::testing::AssertionResult HasGeometry(const UWidget* Widget, double X, double Y, double W, double H, double Tolerance = 1e-3)
{
	if (!Widget)
	{
		return ::testing::AssertionFailure() << "no widget";
	}
	const FGeometry& G = Widget->GetCachedGeometry();
	const bool bNear = std::abs(G.AbsolutePosition.X - X) <= Tolerance && std::abs(G.AbsolutePosition.Y - Y) <= Tolerance &&
		std::abs(G.LocalSize.X - W) <= Tolerance && std::abs(G.LocalSize.Y - H) <= Tolerance;
	if (bNear)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "at (" << G.AbsolutePosition.X << ", " << G.AbsolutePosition.Y << ") size (" << G.LocalSize.X << ", "
										 << G.LocalSize.Y << "), expected (" << X << ", " << Y << ") size (" << W << ", " << H << ")";
}

inline ::testing::AssertionResult HasDesiredSize(const UWidget* Widget, double W, double H, double Tolerance = 1e-3)
{
	if (!Widget)
	{
		return ::testing::AssertionFailure() << "no widget";
	}
	const FVector2D D = Widget->GetDesiredSize();
	if (std::abs(D.X - W) <= Tolerance && std::abs(D.Y - H) <= Tolerance)
	{
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "wants (" << D.X << ", " << D.Y << "), expected (" << W << ", " << H << ")";
}
} // namespace UMGTest
