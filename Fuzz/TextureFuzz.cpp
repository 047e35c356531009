// The PNG texture reader: the input is a .png file.
//
// Every input gives a texture of a size the renderer takes, holding four bytes for each of its
// pixels, or null and a reason.
//
// Run: TextureFuzz -max_total_time=60 -rss_limit_mb=2048 <scratch dir> Fuzz/Seeds/TextureFuzz
#include "FuzzSupport.h"

#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "UObject/Package.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FuzzSupport::KeepLiveObjects();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FString Error;
	UTexture2D* Texture = ImportPngFromMemory(Data, static_cast<int64>(Size), GetTransientPackage(), NAME_None, Error);
	FUZZ_CHECK(Texture ? Error.IsEmpty() : !Error.IsEmpty());
	FuzzSupport::SayWhy(Error);
	if (Texture)
	{
		const int32 Width = Texture->GetSizeX();
		const int32 Height = Texture->GetSizeY();
		FUZZ_CHECK(Width >= 1 && Height >= 1 && Width <= UTexture2D::MaxDimension && Height <= UTexture2D::MaxDimension);
		FUZZ_CHECK(static_cast<int64>(Texture->GetPixels().Num()) == static_cast<int64>(Width) * Height * 4);
		FUZZ_CHECK(Texture->ImportedSize == FIntPoint(Width, Height));
		Texture->GetPixel(Width - 1, Height - 1);
	}
	FuzzSupport::ForgetEverything();
	return 0;
}
