/*
 * Holds a texture's pixels in memory as rows of four bytes in red, green, blue, alpha order. Whole
 * images are swapped in through SetPixels, which CreateTransient also uses, and single pixels are
 * read or written with bounds checks. Successful writes raise PixelSerial.
 */
#include "Engine/Texture2D.h"

#include "UObject/PropertyJson.h"
#include "UObject/UObjectGlobals.h"

IMPLEMENT_CLASS(UTexture)
{
	Class.Property(TEXT("SRGB"), &UTexture::SRGB);
}

IMPLEMENT_CLASS(UTexture2D)
{
}

UTexture2D* UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, UObject* Outer, FName Name)
{
	if (InSizeX < 1 || InSizeY < 1 || InSizeX > MaxDimension || InSizeY > MaxDimension)
	{
		return nullptr;
	}
	UTexture2D* Texture = NewObject<UTexture2D>(Outer, Name, RF_Transient);
	TArray<uint8> Pixels;
	Pixels.SetNum(InSizeX * InSizeY * 4);
	Texture->SetPixels(InSizeX, InSizeY, std::move(Pixels));
	return Texture;
}

bool UTexture2D::SetPixels(int32 InSizeX, int32 InSizeY, TArray<uint8> InPixels)
{
	// The product is widened before comparing so it cannot overflow 32 bits. Zero sizes are
	// accepted with an empty array, unlike in CreateTransient.
	if (InSizeX < 0 || InSizeY < 0 || InSizeX > MaxDimension || InSizeY > MaxDimension ||
		static_cast<int64>(InPixels.Num()) != static_cast<int64>(InSizeX) * InSizeY * 4)
	{
		return false;
	}
	SizeX = InSizeX;
	SizeY = InSizeY;
	Pixels = std::move(InPixels);
	ImportedSize = FIntPoint(SizeX, SizeY);
	++PixelSerial;
	return true;
}

FColor UTexture2D::GetPixel(int32 X, int32 Y) const
{
	if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY)
	{
		return FColor(0, 0, 0, 0);
	}
	// Row offset plus column, times four bytes: in a texture 4 wide, pixel (1, 2) starts at byte
	// (2 * 4 + 1) * 4 = 36.
	const uint8* Pixel = Pixels.GetData() + (static_cast<int64>(Y) * SizeX + X) * 4;
	return FColor(Pixel[0], Pixel[1], Pixel[2], Pixel[3]);
}

void UTexture2D::SetPixel(int32 X, int32 Y, const FColor& Color)
{
	if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY)
	{
		return;
	}
	uint8* Pixel = Pixels.GetData() + (static_cast<int64>(Y) * SizeX + X) * 4;
	Pixel[0] = Color.R;
	Pixel[1] = Color.G;
	Pixel[2] = Color.B;
	Pixel[3] = Color.A;
	++PixelSerial;
}
