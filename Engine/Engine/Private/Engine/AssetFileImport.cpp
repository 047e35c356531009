/*
 * Turns PNG, WAV and glTF files into engine objects. The asset entry points go through ImportFile,
 * which reads the whole file with ReadAssetFile and hands the bytes to a format importer; a null
 * result means failure, with the reason in OutError. The WAV path walks the RIFF chunks itself,
 * while the PNG path checks size and chunks before stb_image decodes the pixels. Both check every
 * claimed length against the bytes at hand and create their object only after the input has
 * passed, so a rejected file leaves no half-filled asset.
 */
#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "Sound/SoundWave.h"
#include "UObject/UObjectGlobals.h"

#include <stb_image.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// Finds the size by seeking to the end, then reads everything in one go. On failure OutBytes is
// empty and OutError is set; an empty file succeeds with no bytes.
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
	// A failed seek gives -1 here, which the Size >= 0 test below also rejects, as it does an
	// ftell failure.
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
		// The array counts in int32, so MaxBytes has to stay within that range for the cast to
		// keep its value.
		OutBytes.SetNum(static_cast<int32>(Size));
		if (Size > 0 && std::fread(OutBytes.GetData(), 1, static_cast<size_t>(Size), File) != static_cast<size_t>(Size))
		{
			OutError = FString(TEXT("cannot read the file"));
			OutBytes.Reset();
			bOk = false;
		}
	}
	// Each branch above falls through to here, so the handle is closed once whether or not the
	// read worked.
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
	// OutError is written only on failure, and an importer that returns null without a reason
	// still yields a message.
	if (!Result)
	{
		OutError = Reason.IsEmpty() ? FString(TEXT("cannot be imported")) : Reason;
	}
	return Result;
}

uint16 ReadU16(const uint8* Data)
{
	// Low byte first whatever the host's byte order, and without needing Data to be aligned: bytes
	// 34 12 read as 0x1234.
	return static_cast<uint16>(Data[0] | (Data[1] << 8));
}

uint32 ReadU32(const uint8* Data)
{
	// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted as a
	// signed int would run into the sign bit.
	return static_cast<uint32>(Data[0]) | (static_cast<uint32>(Data[1]) << 8) | (static_cast<uint32>(Data[2]) << 16) |
		(static_cast<uint32>(Data[3]) << 24);
}

bool ChunkIs(const uint8* Data, const char* Id)
{
	// Compares exactly four bytes with no terminator, so shorter ids carry their padding, as in
	// "fmt ", and the caller must have four bytes available.
	return std::memcmp(Data, Id, 4) == 0;
}

uint32 ReadU32BigEndian(const uint8* Data)
{
	return (static_cast<uint32>(Data[0]) << 24) | (static_cast<uint32>(Data[1]) << 16) | (static_cast<uint32>(Data[2]) << 8) | static_cast<uint32>(Data[3]);
}

// The bytes a PNG's image data inflates to: per row one filter byte and the row's samples,
// pass by pass for an interlaced image.
int64 PngRawBytes(int64 Width, int64 Height, int64 BitsPerPixel, bool bInterlaced)
{
	// Rows are packed to whole bytes, so bits round up: 10 pixels of 1 bit take 2 bytes, plus the
	// filter byte makes 3. A pass without pixels contributes nothing, not even filter bytes.
	const auto Rows = [BitsPerPixel](int64 PassWidth, int64 PassHeight) {
		return PassWidth > 0 && PassHeight > 0 ? PassHeight * (1 + (PassWidth * BitsPerPixel + 7) / 8) : 0;
	};
	if (!bInterlaced)
	{
		return Rows(Width, Height);
	}
	// Adam7: first column and row, then the step between them, of each pass.
	static const int64 Pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
	int64 Total = 0;
	for (const auto& P : Pass)
	{
		// Rounds up the number of columns and rows each pass touches. For a 3-pixel-wide image the
		// second pass, starting at column 4, gets (3 - 4 + 8 - 1) / 8 = 0 columns and drops out.
		Total += Rows((Width - P[0] + P[2] - 1) / P[2], (Height - P[1] + P[3] - 1) / P[3]);
	}
	return Total;
}

// What the decoder takes on trust, checked first: each chunk must lie inside the file (the
// decoder sets aside the memory a chunk claims before it reads it, 2 GiB for a 141-byte file),
// and the image data must inflate to no more than the header's size calls for (deflate packs a
// thousand to one, and the decoder grows its buffer for as long as the data goes on). Empty when
// the file passes, or is too broken to tell (the decoder then says why).
FString CheckPngChunks(const uint8* Data, int64 Size)
{
	int64 Width = 0;
	int64 Height = 0;
	int64 BitsPerPixel = 0;
	bool bInterlaced = false;
	bool bRawDeflate = false;
	std::vector<char> Compressed;
	// Starts after the 8-byte signature. Each step needs 8 bytes for the length and type, and
	// moves on by 12 plus the data length to cover the CRC as well.
	for (int64 Offset = 8; Offset + 8 <= Size;)
	{
		const int64 Length = ReadU32BigEndian(Data + Offset);
		const uint8* Type = Data + Offset + 4;
		const uint8* Body = Data + Offset + 8;
		// The last chunk's CRC may be cut off; its data may not.
		if (Length > Size - Offset - 8)
		{
			// The type bytes come from the file, so unprintable ones are shown as '?' in the
			// message.
			const auto Letter = [Type](int32 Index) { return Type[Index] >= 0x20 && Type[Index] < 0x7F ? static_cast<char>(Type[Index]) : '?'; };
			return FString::Printf(TEXT("malformed PNG (its '%c%c%c%c' chunk claims %lld bytes but the file ends after %lld)"), Letter(0), Letter(1), Letter(2),
				Letter(3), Length, Size - Offset - 8);
		}
		if (ChunkIs(Type, "CgBI"))
		{
			// Image data in such a file is inflated without a zlib header, so this picks the other
			// decoder call below.
			bRawDeflate = true;
		}
		else if (ChunkIs(Type, "IHDR") && Length == 13 && BitsPerPixel == 0)
		{
			Width = ReadU32BigEndian(Body);
			Height = ReadU32BigEndian(Body + 4);
			const int64 Depth = Body[8];
			const uint8 ColourType = Body[9];
			// Samples per pixel by colour type; types not listed, such as grey and palette, have
			// one. Colour type 6 at depth 8 gives 4 * 8 = 32 bits per pixel.
			const int64 Channels = ColourType == 2 ? 3 : ColourType == 4 ? 2 : ColourType == 6 ? 4 : 1;
			BitsPerPixel = Depth * Channels;
			bInterlaced = Body[12] == 1;
			// Stopping here also keeps the products in PngRawBytes small enough for int64, since
			// the header fields can hold up to 32 bits each.
			if (Width > UTexture2D::MaxDimension || Height > UTexture2D::MaxDimension || Depth > 16)
			{
				return FString();
			}
		}
		else if (ChunkIs(Type, "IDAT"))
		{
			// The IDAT chunks form a single compressed stream that may be split anywhere, so they
			// are joined before inflating.
			Compressed.insert(Compressed.end(), Body, Body + Length);
		}
		else if (ChunkIs(Type, "IEND"))
		{
			break;
		}
		Offset += 12 + Length;
	}
	if (Width < 1 || Height < 1 || BitsPerPixel < 1 || Compressed.empty() || static_cast<int64>(Compressed.size()) > INT_MAX)
	{
		return FString();
	}
	const int64 Expected = PngRawBytes(Width, Height, BitsPerPixel, bInterlaced);
	// The stb_image calls below take their lengths as int.
	if (Expected > INT_MAX)
	{
		return FString();
	}
	// The buffer has a fixed size of exactly the expected bytes. The decoder cannot grow it and
	// returns a negative value when the data would run past its end, which bounds both memory and
	// work. Data that inflates to fewer bytes is let through to the full decode.
	std::vector<char> Inflated(static_cast<size_t>(Expected));
	const int Got = bRawDeflate
		? stbi_zlib_decode_noheader_buffer(Inflated.data(), static_cast<int>(Expected), Compressed.data(), static_cast<int>(Compressed.size()))
		: stbi_zlib_decode_buffer(Inflated.data(), static_cast<int>(Expected), Compressed.data(), static_cast<int>(Compressed.size()));
	if (Got < 0)
	{
		return FString::Printf(TEXT("malformed PNG (the image data does not inflate to the %lld bytes of a %lld x %lld image)"), Expected, Width, Height);
	}
	return FString();
}

constexpr uint16 WaveFormatPcm = 1;
constexpr uint16 WaveFormatExtensible = 0xFFFE;
} // namespace

USoundWave* ImportWavFromMemory(const uint8* Data, int64 Size, UObject* Outer, FName Name, FString& OutError)
{
	// Twelve bytes cover the RIFF id, the size field and the WAVE id, all of which are read before
	// the chunk loop.
	if (!Data || Size < 12 || !ChunkIs(Data, "RIFF") || !ChunkIs(Data + 8, "WAVE"))
	{
		OutError = FString(TEXT("not a RIFF WAVE file"));
		return nullptr;
	}
	// The size field does not count the id and itself, hence the 8: a field of 36 means the RIFF
	// data ends at byte 44. Bytes beyond that end are ignored.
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
		// The body must fit inside the RIFF data, which was already shown to fit inside the file,
		// so later reads within the chunk stay in bounds.
		if (ChunkSize > RiffEnd - Body)
		{
			OutError = FString::Printf(TEXT("truncated: chunk '%c%c%c%c' claims %lld bytes but %lld remain"), static_cast<char>(Chunk[0]),
				static_cast<char>(Chunk[1]), static_cast<char>(Chunk[2]), static_cast<char>(Chunk[3]), ChunkSize, RiffEnd - Body);
			return nullptr;
		}
		if (ChunkIs(Chunk, "fmt "))
		{
			// The fields read below reach up to byte 15 of the chunk.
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
			// Beyond consistency, this makes BlockAlign 2 or 4, so the remainder taken after the
			// loop cannot divide by zero.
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
			// The sample layout must be known first, since the loop stops at the data chunk and
			// would not see a later fmt chunk.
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
	// A data chunk of zero bytes still sets SampleData, so it passes and gives a sound with no
	// samples.
	if (!SampleData)
	{
		OutError = FString(TEXT("no data chunk"));
		return nullptr;
	}
	// Frames hold one sample per channel: 10 bytes of stereo data is two frames of 4 bytes and
	// half of a third.
	if (SampleBytes % BlockAlign != 0)
	{
		OutError = FString::Printf(TEXT("the data chunk (%lld bytes) ends inside a sample frame"), SampleBytes);
		return nullptr;
	}
	// Two bytes make one sample, and the sample array is indexed with int32.
	if (SampleBytes / 2 > INT_MAX)
	{
		OutError = FString(TEXT("too many samples"));
		return nullptr;
	}

	TArray<int16> Samples;
	Samples.SetNum(static_cast<int32>(SampleBytes / 2));
	for (int32 Index = 0; Index < Samples.Num(); ++Index)
	{
		// Assembled from bytes, so it works on either host byte order and at odd addresses. The
		// cast restores the sign: FF FF becomes -1.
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
	// stb_image takes the length as an int, so a larger size would not survive the cast below.
	if (Size > INT_MAX)
	{
		OutError = FString(TEXT("the file is too large"));
		return nullptr;
	}
	const int Length = static_cast<int>(Size);
	int Width = 0;
	int Height = 0;
	int Channels = 0;
	// Reads only the header, so the size limits below apply before any pixel memory is set aside.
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
	// Both sides may be within their own limit while the product is not. The multiplication is
	// done in 64 bits so it cannot wrap.
	if (static_cast<int64>(Width) * Height > UTexture2D::MaxImportPixels)
	{
		OutError = FString::Printf(TEXT("image size %d x %d is more than the %lld pixels an image file may hold"), Width, Height, UTexture2D::MaxImportPixels);
		return nullptr;
	}
	if (const FString TooMuch = CheckPngChunks(Data, Size); !TooMuch.IsEmpty())
	{
		OutError = TooMuch;
		return nullptr;
	}
	// The final 4 asks for RGBA whatever the file holds, while Channels receives the file's own
	// count. The buffer size therefore uses 4, not Channels.
	stbi_uc* Pixels = stbi_load_from_memory(Data, Length, &Width, &Height, &Channels, 4);
	if (!Pixels)
	{
		OutError = FString::Printf(TEXT("malformed PNG (%hs)"), stbi_failure_reason());
		return nullptr;
	}
	// The pixels are copied into the engine's array first, because stb_image's buffer has to be
	// released with its own function.
	TArray<uint8> RGBA(Pixels, Width * Height * 4);
	stbi_image_free(Pixels);

	UTexture2D* Texture = NewObject<UTexture2D>(Outer, Name);
	Texture->SetPixels(Width, Height, std::move(RGBA));
	return Texture;
}

UObject* ImportTextureAsset(const FAssetLoadRequest& Request, FString& OutError)
{
	// The lambda holds Request by reference, which is fine because ImportFile runs it before
	// returning.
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
	// Gives the folder without its trailing slash: "Props/Chair.gltf" yields "Props". A path
	// without '/' leaves BaseDir empty.
	if (Request.FilePath.FindLastChar(TEXT('/'), Slash))
	{
		BaseDir = Request.FilePath.Left(Slash);
	}
	return ImportFile(Request, OutError, [&](const TArray<uint8>& Bytes, FString& Reason) -> UObject* {
		// The bytes alone do not tell where the file lies, so the folder is passed along. Unlike
		// the texture and sound paths, this one also passes on the class the request asked for.
		return ImportGltfFromMemory(Bytes.GetData(), Bytes.Num(), BaseDir, Request.RequestedClass, Request.Package, Request.ObjectName, Reason);
	});
}
