#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "Sound/SoundWave.h"
#include "UObject/UObjectGlobals.h"

#include <stb_image.h>

#include <climits>
#include <cstdio>
#include <cstring>

bool ReadAssetFile(const FString& FilePath, TArray<uint8>& OutBytes, FString& OutError, int64 MaxBytes)
{
	OutBytes.Reset();
	std::FILE* File = std::fopen(FilePath.ToUTF8().c_str(), "rb");
	if (!File)
	{
		OutError = FString(TEXT("cannot open the file"));
		return false;
	}
	bool bOk = std::fseek(File, 0, SEEK_END) == 0;
	const long Size = bOk ? std::ftell(File) : -1;
	bOk = bOk && Size >= 0 && std::fseek(File, 0, SEEK_SET) == 0;
	if (!bOk)
	{
		OutError = FString(TEXT("cannot read the file"));
	}
	else if (static_cast<int64>(Size) > MaxBytes)
	{
		OutError = FString::Printf(TEXT("the file is %lld bytes, more than the %lld allowed"), static_cast<int64>(Size), MaxBytes);
		bOk = false;
	}
	else
	{
		OutBytes.SetNum(static_cast<int32>(Size));
		if (Size > 0 && std::fread(OutBytes.GetData(), 1, static_cast<size_t>(Size), File) != static_cast<size_t>(Size))
		{
			OutError = FString(TEXT("cannot read the file"));
			OutBytes.Reset();
			bOk = false;
		}
	}
	std::fclose(File);
	return bOk;
}

namespace
{
// Reads the file and runs Import on its bytes. The asset system names the file when it reports
// the reason.
template <typename ImportFunc>
UObject* ImportFile(const FAssetLoadRequest& Request, FString& OutError, ImportFunc&& Import)
{
	TArray<uint8> Bytes;
	FString Reason;
	UObject* Result = nullptr;
	if (ReadAssetFile(Request.FilePath, Bytes, Reason))
	{
		Result = Import(Bytes, Reason);
	}
	if (!Result)
	{
		OutError = Reason.IsEmpty() ? FString(TEXT("cannot be imported")) : Reason;
	}
	return Result;
}

uint16 ReadU16(const uint8* Data)
{
	return static_cast<uint16>(Data[0] | (Data[1] << 8));
}

uint32 ReadU32(const uint8* Data)
{
	return static_cast<uint32>(Data[0]) | (static_cast<uint32>(Data[1]) << 8) | (static_cast<uint32>(Data[2]) << 16) |
		(static_cast<uint32>(Data[3]) << 24);
}

bool ChunkIs(const uint8* Data, const char* Id)
{
	return std::memcmp(Data, Id, 4) == 0;
}

constexpr uint16 WaveFormatPcm = 1;
constexpr uint16 WaveFormatExtensible = 0xFFFE;
} // namespace

USoundWave* ImportWavFromMemory(const uint8* Data, int64 Size, UObject* Outer, FName Name, FString& OutError)
{
	if (!Data || Size < 12 || !ChunkIs(Data, "RIFF") || !ChunkIs(Data + 8, "WAVE"))
	{
		OutError = FString(TEXT("not a RIFF WAVE file"));
		return nullptr;
	}
	const int64 RiffEnd = 8 + static_cast<int64>(ReadU32(Data + 4));
	if (RiffEnd > Size)
	{
		OutError = FString::Printf(TEXT("truncated: the RIFF header claims %lld bytes but the file has %lld"), RiffEnd, Size);
		return nullptr;
	}

	bool bHaveFormat = false;
	uint16 NumChannels = 0;
	uint32 SampleRate = 0;
	uint16 BlockAlign = 0;
	uint16 BitsPerSample = 0;
	const uint8* SampleData = nullptr;
	int64 SampleBytes = 0;

	int64 Offset = 12;
	while (Offset + 8 <= RiffEnd)
	{
		const uint8* Chunk = Data + Offset;
		const int64 ChunkSize = static_cast<int64>(ReadU32(Chunk + 4));
		const int64 Body = Offset + 8;
		if (ChunkSize > RiffEnd - Body)
		{
			OutError = FString::Printf(TEXT("truncated: chunk '%c%c%c%c' claims %lld bytes but %lld remain"), static_cast<char>(Chunk[0]),
				static_cast<char>(Chunk[1]), static_cast<char>(Chunk[2]), static_cast<char>(Chunk[3]), ChunkSize, RiffEnd - Body);
			return nullptr;
		}
		if (ChunkIs(Chunk, "fmt "))
		{
			if (ChunkSize < 16)
			{
				OutError = FString::Printf(TEXT("the fmt chunk is %lld bytes, fewer than 16"), ChunkSize);
				return nullptr;
			}
			const uint8* Format = Data + Body;
			uint16 FormatTag = ReadU16(Format);
			NumChannels = ReadU16(Format + 2);
			SampleRate = ReadU32(Format + 4);
			BlockAlign = ReadU16(Format + 12);
			BitsPerSample = ReadU16(Format + 14);
			if (FormatTag == WaveFormatExtensible && ChunkSize >= 40)
			{
				// The sub-format GUID starts with the plain format tag.
				FormatTag = ReadU16(Format + 24);
			}
			if (FormatTag != WaveFormatPcm)
			{
				OutError = FString::Printf(TEXT("sample format %d is not PCM; only 16-bit PCM is supported"), static_cast<int32>(FormatTag));
				return nullptr;
			}
			if (BitsPerSample != 16)
			{
				OutError = FString::Printf(TEXT("%d-bit samples; only 16-bit PCM is supported"), static_cast<int32>(BitsPerSample));
				return nullptr;
			}
			if (NumChannels != 1 && NumChannels != 2)
			{
				OutError = FString::Printf(TEXT("%d channels; only mono and stereo are supported"), static_cast<int32>(NumChannels));
				return nullptr;
			}
			if (SampleRate == 0 || SampleRate > 768000)
			{
				OutError = FString::Printf(TEXT("sample rate %lld is not usable"), static_cast<int64>(SampleRate));
				return nullptr;
			}
			if (BlockAlign != NumChannels * 2)
			{
				OutError = FString::Printf(TEXT("block size %d does not match %d channels of 16 bits"), static_cast<int32>(BlockAlign),
					static_cast<int32>(NumChannels));
				return nullptr;
			}
			bHaveFormat = true;
		}
		else if (ChunkIs(Chunk, "data"))
		{
			if (!bHaveFormat)
			{
				OutError = FString(TEXT("the data chunk comes before the fmt chunk"));
				return nullptr;
			}
			SampleData = Data + Body;
			SampleBytes = ChunkSize;
			break;
		}
		// Chunks are padded to an even size.
		Offset = Body + ChunkSize + (ChunkSize & 1);
	}
	if (!bHaveFormat)
	{
		OutError = FString(TEXT("no fmt chunk"));
		return nullptr;
	}
	if (!SampleData)
	{
		OutError = FString(TEXT("no data chunk"));
		return nullptr;
	}
	if (SampleBytes % BlockAlign != 0)
	{
		OutError = FString::Printf(TEXT("the data chunk (%lld bytes) ends inside a sample frame"), SampleBytes);
		return nullptr;
	}
	if (SampleBytes / 2 > INT_MAX)
	{
		OutError = FString(TEXT("too many samples"));
		return nullptr;
	}

	TArray<int16> Samples;
	Samples.SetNum(static_cast<int32>(SampleBytes / 2));
	for (int32 Index = 0; Index < Samples.Num(); ++Index)
	{
		Samples[Index] = static_cast<int16>(ReadU16(SampleData + static_cast<int64>(Index) * 2));
	}
	USoundWave* Sound = NewObject<USoundWave>(Outer, Name);
	Sound->SetPCMData(std::move(Samples), NumChannels, static_cast<int32>(SampleRate));
	return Sound;
}

UTexture2D* ImportPngFromMemory(const uint8* Data, int64 Size, UObject* Outer, FName Name, FString& OutError)
{
	static const uint8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	if (!Data || Size < 8 || std::memcmp(Data, Signature, 8) != 0)
	{
		OutError = FString(TEXT("not a PNG file"));
		return nullptr;
	}
	if (Size > INT_MAX)
	{
		OutError = FString(TEXT("the file is too large"));
		return nullptr;
	}
	const int Length = static_cast<int>(Size);
	int Width = 0;
	int Height = 0;
	int Channels = 0;
	if (!stbi_info_from_memory(Data, Length, &Width, &Height, &Channels))
	{
		OutError = FString::Printf(TEXT("malformed PNG (%hs)"), stbi_failure_reason());
		return nullptr;
	}
	if (Width < 1 || Height < 1 || Width > UTexture2D::MaxDimension || Height > UTexture2D::MaxDimension)
	{
		OutError = FString::Printf(TEXT("image size %d x %d is outside 1 to %d"), Width, Height, UTexture2D::MaxDimension);
		return nullptr;
	}
	stbi_uc* Pixels = stbi_load_from_memory(Data, Length, &Width, &Height, &Channels, 4);
	if (!Pixels)
	{
		OutError = FString::Printf(TEXT("malformed PNG (%hs)"), stbi_failure_reason());
		return nullptr;
	}
	TArray<uint8> RGBA(Pixels, Width * Height * 4);
	stbi_image_free(Pixels);

	UTexture2D* Texture = NewObject<UTexture2D>(Outer, Name);
	Texture->SetPixels(Width, Height, std::move(RGBA));
	return Texture;
}

UObject* ImportTextureAsset(const FAssetLoadRequest& Request, FString& OutError)
{
	return ImportFile(Request, OutError, [&Request](const TArray<uint8>& Bytes, FString& Reason) -> UObject* {
		return ImportPngFromMemory(Bytes.GetData(), Bytes.Num(), Request.Package, Request.ObjectName, Reason);
	});
}

UObject* ImportSoundAsset(const FAssetLoadRequest& Request, FString& OutError)
{
	return ImportFile(Request, OutError, [&Request](const TArray<uint8>& Bytes, FString& Reason) -> UObject* {
		return ImportWavFromMemory(Bytes.GetData(), Bytes.Num(), Request.Package, Request.ObjectName, Reason);
	});
}

UObject* ImportMeshAsset(const FAssetLoadRequest& Request, FString& OutError)
{
	FString BaseDir;
	int32 Slash = INDEX_NONE;
	if (Request.FilePath.FindLastChar(TEXT('/'), Slash))
	{
		BaseDir = Request.FilePath.Left(Slash);
	}
	return ImportFile(Request, OutError, [&](const TArray<uint8>& Bytes, FString& Reason) -> UObject* {
		return ImportGltfFromMemory(Bytes.GetData(), Bytes.Num(), BaseDir, Request.RequestedClass, Request.Package, Request.ObjectName, Reason);
	});
}
