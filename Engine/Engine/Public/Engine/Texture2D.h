#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"

// A 2D image in RGBA8: four bytes per pixel in R, G, B, A order, rows from the top down.
class UTexture2D : public UTexture
{
	DECLARE_CLASS(UTexture2D, UTexture)

public:
	// A texture made in code, filled with transparent black; null for a size below 1 or too big.
	static UTexture2D* CreateTransient(int32 InSizeX, int32 InSizeY, UObject* Outer = nullptr, FName Name = NAME_None);

	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	const TArray<uint8>& GetPixels() const { return Pixels; }
	FColor GetPixel(int32 X, int32 Y) const;

	// Replaces size and pixels (Pixels must hold SizeX * SizeY * 4 bytes); false, with nothing
	// changed, when they disagree. ImportedSize follows the new size.
	bool SetPixels(int32 InSizeX, int32 InSizeY, TArray<uint8> InPixels);
	void SetPixel(int32 X, int32 Y, const FColor& Color);
	// Changes with every pixel update, so a renderer can tell its upload is stale.
	uint32 GetPixelSerial() const { return PixelSerial; }

	// The size of the source image.
	FIntPoint ImportedSize = FIntPoint(0, 0);

	static constexpr int32 MaxDimension = 16384;
	// The most pixels an image file may hold (64 MiB of RGBA8): a small file that claims more
	// is refused before it is decoded.
	static constexpr int64 MaxImportPixels = 4096ll * 4096ll;

private:
	int32 SizeX = 0;
	int32 SizeY = 0;
	TArray<uint8> Pixels;
	uint32 PixelSerial = 0;
};
