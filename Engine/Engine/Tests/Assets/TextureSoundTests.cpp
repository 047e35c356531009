/*
 * Builds PNG and WAV files in memory, whole or broken, and checks that the importers return the
 * right pixels and samples, or null with a reason. Simple images go through the stb writer; other
 * layouts are assembled by hand, where PatternPng lays out the rows and PngOf wraps them in chunks
 * around a StoredZlib stream. Sounds start as an FWavSpec that a test edits before MakeWav
 * serialises it. The last test writes such bytes to disk and loads them by asset path, so it has
 * to swap the content folder and put it back.
 */
#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "Misc/EngineReport.h"
#include "Sound/SoundWave.h"
#include "UObject/AssetLoading.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
std::vector<uint8> EncodePng(int Width, int Height, int Channels, const std::vector<uint8>& Pixels)
{
	std::vector<uint8> Out;
	// stb takes a plain function pointer, so the lambda captures nothing and reaches Out through
	// Context. It appends, so the output may arrive in several pieces. The final argument is the
	// row stride in bytes: 9 for 3 pixels of 3 channels.
	stbi_write_png_to_func(
		[](void* Context, void* Data, int Size) {
			auto* Bytes = static_cast<std::vector<uint8>*>(Context);
			Bytes->insert(Bytes->end(), static_cast<uint8*>(Data), static_cast<uint8*>(Data) + Size);
		},
		&Out, Width, Height, Channels, Pixels.data(), Width * Channels);
	return Out;
}

// A 3 x 2 RGB image: top row red, green, blue; bottom row white, black, grey.
std::vector<uint8> SamplePng()
{
	return EncodePng(3, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128});
}

// A RIFF WAVE file built field by field, so that tests can break any part of it.
struct FWavSpec
{
	// 1 is PCM in a WAVE header; the float case sets 3.
	uint16 Format = 1;
	uint16 Channels = 1;
	uint32 SampleRate = 8000;
	uint16 Bits = 16;
	// Interleaved when there is more than one channel. The values include both 16-bit limits, and
	// the even count still makes whole frames when a test switches to stereo.
	std::vector<int16> Samples = {0, 1000, -1000, 32767, -32768, 7};
	// An odd-sized chunk before "fmt " (padded to even, as RIFF requires).
	bool bListChunk = false;
	bool bDataFirst = false;
	// Added to the size the data chunk claims, not to the bytes written: with the six default
	// samples, 1000 makes the chunk claim 1012 bytes and hold 12.
	int32 DataSizeDelta = 0;
};

std::vector<uint8> MakeWav(const FWavSpec& Spec)
{
	std::vector<uint8> Out;
	auto Put16 = [&Out](uint32 Value) {
		// RIFF numbers are little-endian, so the low byte goes first: 8000 (0x1F40) is written as
		// 40 1F. The casts drop any higher bits.
		Out.push_back(static_cast<uint8>(Value));
		Out.push_back(static_cast<uint8>(Value >> 8));
	};
	auto Put32 = [&Put16](uint32 Value) {
		Put16(Value & 0xFFFF);
		Put16(Value >> 16);
	};
	auto Tag = [&Out](const char* Id) {
		for (int32 Index = 0; Index < 4; ++Index)
		{
			Out.push_back(static_cast<uint8>(Id[Index]));
		}
	};
	auto Fmt = [&] {
		Tag("fmt ");
		Put32(16);
		Put16(Spec.Format);
		Put16(Spec.Channels);
		Put32(Spec.SampleRate);
		// Bytes per second, then bytes per sample frame. The defaults give 8000 * 1 * 16 / 8 =
		// 16000 and 1 * 16 / 8 = 2.
		Put32(Spec.SampleRate * Spec.Channels * Spec.Bits / 8);
		Put16(Spec.Channels * Spec.Bits / 8);
		Put16(Spec.Bits);
	};
	auto Data = [&] {
		Tag("data");
		Put32(static_cast<uint32>(static_cast<int32>(Spec.Samples.size() * 2) + Spec.DataSizeDelta));
		for (const int16 Sample : Spec.Samples)
		{
			Put16(static_cast<uint16>(Sample));
		}
	};
	Tag("RIFF");
	// Holds the place of the RIFF size, which is known only once all chunks are written.
	Put32(0);
	Tag("WAVE");
	if (Spec.bListChunk)
	{
		Tag("LIST");
		// The size counts the three letters but not the zero that pads them. A reader that skips
		// exactly 3 bytes would look for "fmt " one byte too early.
		Put32(3);
		Out.insert(Out.end(), {'a', 'b', 'c', 0});
	}
	if (Spec.bDataFirst)
	{
		Data();
		Fmt();
	}
	else
	{
		Fmt();
		Data();
	}
	// The RIFF size leaves out the tag and the size field itself. A default file is 12 + 24 + 8 +
	// 12 = 56 bytes, so 48 is stored at offset 4.
	const uint32 RiffSize = static_cast<uint32>(Out.size() - 8);
	for (int32 Byte = 0; Byte < 4; ++Byte)
	{
		Out[4 + static_cast<size_t>(Byte)] = static_cast<uint8>(RiffSize >> (8 * Byte));
	}
	return Out;
}

USoundWave* ImportWav(const std::vector<uint8>& Bytes, FString& Error)
{
	return ImportWavFromMemory(Bytes.data(), static_cast<int64>(Bytes.size()), nullptr, NAME_None, Error);
}

UTexture2D* ImportPng(const std::vector<uint8>& Bytes, FString& Error)
{
	return ImportPngFromMemory(Bytes.data(), static_cast<int64>(Bytes.size()), nullptr, NAME_None, Error);
}
} // namespace

TEST(TextureImport, PngBecomesRgbaRowsFromTheTop)
{
	FString Error;
	UTexture2D* Texture = ImportPng(SamplePng(), Error);
	ASSERT_NE(Texture, nullptr) << Error;
	EXPECT_EQ(Texture->GetSizeX(), 3);
	EXPECT_EQ(Texture->GetSizeY(), 2);
	EXPECT_EQ(Texture->ImportedSize, FIntPoint(3, 2));
	// Four bytes a pixel although the source has three channels: the importer adds an alpha of
	// 255, as the colours below show.
	ASSERT_EQ(Texture->GetPixels().Num(), 3 * 2 * 4);
	EXPECT_EQ(Texture->GetPixel(0, 0), FColor(255, 0, 0, 255));
	EXPECT_EQ(Texture->GetPixel(2, 0), FColor(0, 0, 255, 255));
	EXPECT_EQ(Texture->GetPixel(1, 1), FColor(0, 0, 0, 255));
	EXPECT_EQ(Texture->GetPixel(2, 1), FColor(128, 128, 128, 255));
	EXPECT_EQ(Texture->GetPixel(3, 0), FColor(0, 0, 0, 0)) << "outside reads as transparent";

	// Alpha is kept.
	UTexture2D* WithAlpha = ImportPng(EncodePng(1, 1, 4, {10, 20, 30, 40}), Error);
	ASSERT_NE(WithAlpha, nullptr) << Error;
	EXPECT_EQ(WithAlpha->GetPixel(0, 0), FColor(10, 20, 30, 40));
}

TEST(TextureImport, BrokenPngsGiveNullAndAReason)
{
	const std::vector<uint8> Good = SamplePng();
	std::vector<uint8> Corrupt = Good;
	// Flip bytes inside the compressed image data.
	for (size_t Index = Corrupt.size() / 2; Index < Corrupt.size() - 16; ++Index)
	{
		// The loop stops 16 bytes before the end, which leaves the checksum of the image data
		// chunk and the 12-byte IEND chunk as they were.
		Corrupt[Index] ^= 0x5A;
	}
	// The expected reason depends on the 8-byte signature: input without it is "not a PNG", while
	// input that has it and fails later is "malformed PNG".
	const struct
	{
		const char* Name;
		std::vector<uint8> Bytes;
		const char* Reason;
	} Cases[] = {
		{"empty", {}, "not a PNG"},
		{"garbage", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a PNG"},
		{"signature only", std::vector<uint8>(Good.begin(), Good.begin() + 8), "malformed PNG"},
		{"truncated", std::vector<uint8>(Good.begin(), Good.begin() + static_cast<long>(Good.size() / 2)), "malformed PNG"},
		{"corrupt", Corrupt, "malformed PNG"},
	};
	for (const auto& Case : Cases)
	{
		// Declared inside the loop so that a reason left by an earlier case cannot satisfy this
		// one.
		FString Error;
		EXPECT_EQ(ImportPng(Case.Bytes, Error), nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString(Case.Reason))) << Case.Name << ": " << Error;
	}
}

namespace
{
// zlib data in stored (uncompressed) deflate blocks: what any inflater takes, built by hand.
std::vector<uint8> StoredZlib(const std::vector<uint8>& Raw)
{
	// The two zlib header bytes, read as one big-endian number, must be a multiple of 31: 0x7801
	// is 30721, or 31 * 991.
	std::vector<uint8> Out = {0x78, 0x01};
	size_t Offset = 0;
	// The body runs at least once, so empty input still gets the final block that a deflate stream
	// must have.
	do
	{
		// A stored block keeps its length in 16 bits. 256 KiB of input therefore takes five
		// blocks: four of 65535 bytes and one of 4.
		const size_t Length = std::min<size_t>(Raw.size() - Offset, 65535);
		// Bit 0 marks the last block and the two type bits stay 0 for "stored"; the rest of the
		// byte is padding.
		Out.push_back(Offset + Length == Raw.size() ? 1 : 0);
		// The length and its complement, both low byte first. A length of 2 gives 02 00 FD FF; an
		// inflater rejects the block if the two disagree.
		Out.insert(Out.end(), {static_cast<uint8>(Length), static_cast<uint8>(Length >> 8), static_cast<uint8>(~Length), static_cast<uint8>(~Length >> 8)});
		Out.insert(Out.end(), Raw.begin() + static_cast<long>(Offset), Raw.begin() + static_cast<long>(Offset + Length));
		Offset += Length;
	} while (Offset < Raw.size());
	// Adler-32 of the uncompressed bytes. B adds A after A has taken the byte, so the order of the
	// two lines in the loop matters. For the input {0, 0}, A stays 1 and B reaches 2, giving
	// 0x00020001.
	uint32 A = 1;
	uint32 B = 0;
	for (const uint8 Byte : Raw)
	{
		A = (A + Byte) % 65521;
		B = (B + A) % 65521;
	}
	const uint32 Adler = (B << 16) | A;
	// Unlike the block lengths, the checksum is stored high byte first.
	Out.insert(Out.end(), {static_cast<uint8>(Adler >> 24), static_cast<uint8>(Adler >> 16), static_cast<uint8>(Adler >> 8), static_cast<uint8>(Adler)});
	return Out;
}

void PutChunk(std::vector<uint8>& Png, const char* Type, const std::vector<uint8>& Body)
{
	// PNG lengths are big-endian and count the body alone, not the type or the checksum, so IEND
	// has length 0. Type must supply at least four characters.
	const uint32 Length = static_cast<uint32>(Body.size());
	Png.insert(Png.end(), {static_cast<uint8>(Length >> 24), static_cast<uint8>(Length >> 16), static_cast<uint8>(Length >> 8), static_cast<uint8>(Length)});
	Png.insert(Png.end(), Type, Type + 4);
	Png.insert(Png.end(), Body.begin(), Body.end());
	// The decoder does not check the CRC.
	Png.insert(Png.end(), {0, 0, 0, 0});
}

// Writes the claimed size and the given rows without comparing them, so a test can declare a 1 x 1
// image and attach 256 KiB of data. Raw must already contain the filter byte of each row.
std::vector<uint8> PngOf(uint32 Width, uint32 Height, uint8 Depth, uint8 ColourType, bool bInterlaced, const std::vector<uint8>& Raw, bool bPalette = false)
{
	std::vector<uint8> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	PutChunk(Png, "IHDR", {static_cast<uint8>(Width >> 24), static_cast<uint8>(Width >> 16), static_cast<uint8>(Width >> 8), static_cast<uint8>(Width),
		static_cast<uint8>(Height >> 24), static_cast<uint8>(Height >> 16), static_cast<uint8>(Height >> 8), static_cast<uint8>(Height), Depth, ColourType, 0, 0,
		static_cast<uint8>(bInterlaced ? 1 : 0)});
	if (bPalette)
	{
		std::vector<uint8> Palette;
		for (int32 Entry = 0; Entry < 256; ++Entry)
		{
			// Entry 10 is (10, 245, 5). EveryPngLayoutLoadsWithItsPixels computes its expected
			// palette colours with the same formula, so the two must change together.
			Palette.insert(Palette.end(), {static_cast<uint8>(Entry), static_cast<uint8>(255 - Entry), static_cast<uint8>(Entry / 2)});
		}
		PutChunk(Png, "PLTE", Palette);
	}
	PutChunk(Png, "IDAT", StoredZlib(Raw));
	PutChunk(Png, "IEND", {});
	return Png;
}

// A PNG of any layout whose sample at (X, Y) is (X + 3 * Y) masked to the depth, the same in
// every channel; rows filtered with "none", pass by pass when interlaced.
std::vector<uint8> PatternPng(int32 Width, int32 Height, uint8 Depth, uint8 ColourType, bool bInterlaced)
{
	// Samples per pixel by PNG colour type: RGB has 3, grey with alpha 2, RGBA 4. Grey and palette
	// images have one.
	const int32 Channels = ColourType == 2 ? 3 : ColourType == 4 ? 2 : ColourType == 6 ? 4 : 1;
	struct FPass
	{
		// First column and row of a pass, then the distance to the next column and row it takes.
		int32 X0, Y0, DX, DY;
	};
	// The seven Adam7 passes, in the order in which their rows must follow each other in the data.
	// Without interlacing, a single pass with steps of 1 visits every pixel.
	const std::vector<FPass> Passes = bInterlaced ? std::vector<FPass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
												  : std::vector<FPass>{{0, 0, 1, 1}};
	std::vector<uint8> Raw;
	for (const FPass& Pass : Passes)
	{
		// Division rounded up: at width 5, the pass that starts at column 4 with step 8 has (5 - 4
		// + 8 - 1) / 8 = 1 column. At width 1 it has 4 / 8 = 0.
		const int32 PassWidth = (Width - Pass.X0 + Pass.DX - 1) / Pass.DX;
		const int32 PassHeight = (Height - Pass.Y0 + Pass.DY - 1) / Pass.DY;
		// An empty pass adds nothing at all, not even filter bytes. The one-column layout skips
		// three passes this way, those starting at columns 4, 2 and 1.
		if (PassWidth <= 0 || PassHeight <= 0)
		{
			continue;
		}
		for (int32 Row = 0; Row < PassHeight; ++Row)
		{
			Raw.push_back(0);
			// Reset for each row, because every PNG row starts on a byte boundary.
			uint32 Bits = 0;
			int32 Held = 0;
			for (int32 Column = 0; Column < PassWidth; ++Column)
			{
				const uint32 Sample = static_cast<uint32>(Pass.X0 + Column * Pass.DX + 3 * (Pass.Y0 + Row * Pass.DY)) & ((1u << Depth) - 1);
				for (int32 Channel = 0; Channel < Channels; ++Channel)
				{
					// Packs samples from the high bit down. At depth 16 one sample makes Held 16,
					// and the inner loop emits its high byte and then its low byte. Bits already
					// written may remain above Held, but the cast to uint8 drops them.
					Bits = (Bits << Depth) | Sample;
					Held += Depth;
					while (Held >= 8)
					{
						Held -= 8;
						Raw.push_back(static_cast<uint8>(Bits >> Held));
					}
				}
			}
			if (Held > 0)
			{
				// Moves the leftover bits to the top of the last byte. Eleven 1-bit samples fill
				// one byte and leave 3 bits, which shift up by 5.
				Raw.push_back(static_cast<uint8>(Bits << (8 - Held)));
			}
		}
	}
	return PngOf(static_cast<uint32>(Width), static_cast<uint32>(Height), Depth, ColourType, bInterlaced, Raw, ColourType == 3);
}
} // namespace

// What the decoder takes on trust is checked before it runs: it sets aside the memory a chunk
// claims before reading it, and grows its output for as long as the image data goes on, so a
// tiny file could take all memory.
TEST(TextureImport, ChunksPastTheFileAndDataPastTheImageAreRefused)
{
	// Found by the texture fuzzer: 141 bytes whose last chunk claims 1.3 GB, for which the
	// decoder asked for 2 GiB.
	const std::vector<uint8> Found = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x20, 0x00,
		0x00, 0x00, 0x0e, 0x08, 0x00, 0x00, 0x00, 0x00, 0x6b, 0xb7, 0x41, 0x6e, 0x00, 0x00, 0x00, 0x50, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xcd, 0x8e, 0x31, 0x0a,
		0xc0, 0x30, 0x0c, 0x03, 0xfd, 0xff, 0x6f, 0x0a, 0xe2, 0x92, 0x49, 0x74, 0xf0, 0xdc, 0xca, 0x49, 0x4b, 0xa7, 0xa4, 0x53, 0x88, 0x85, 0x04, 0x32, 0x87, 0xb1,
		0xd9, 0x0e, 0x83, 0xf1, 0x08, 0x88, 0x94, 0xe2, 0x8c, 0x50, 0x42, 0x79, 0xfb, 0x01, 0x88, 0x02, 0x1e, 0x60, 0xa5, 0x36, 0x4c, 0x93, 0x9f, 0x0b, 0x70, 0xb8,
		0x37, 0xb7, 0x02, 0xb5, 0x17, 0xb0, 0xd9, 0x0f, 0x67, 0x41, 0x4d, 0x41, 0x3f, 0x00, 0xa9, 0x47, 0xe2, 0xdd, 0xb6, 0x0a, 0xb8, 0x00, 0xca, 0x2c, 0xeb, 0xe8,
		0x4d, 0x07, 0x1c, 0x50, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
	// Found again once image data was checked: its first chunk of data inflates within the image.
	std::vector<uint8> FoundAgain = Found;
	FoundAgain[0x71] = 0x89;
	// One byte fewer remains after the header of the last chunk, which is why this case expects 7
	// where the first expects 8.
	FoundAgain.erase(FoundAgain.begin() + 0x86);
	// In the third case the 2 bytes are one filter byte and one grey sample. The last case
	// declares 8192 * 4096 = 33554432 pixels, twice the limit, and carries only two bytes of data,
	// so the refusal has to come from the declared size.
	const struct
	{
		const char* Name;
		std::vector<uint8> Bytes;
		const char* Reason;
	} Cases[] = {
		{"found by fuzzing", Found, "its 'IDAT' chunk claims 1292311632 bytes but the file ends after 8"},
		{"found again", FoundAgain, "its 'IDAT' chunk claims 1292311632 bytes but the file ends after 7"},
		// A 1 x 1 image whose data goes on for 256 KiB: the decoder alone takes the first pixel.
		{"data past the image", PngOf(1, 1, 8, 0, false, std::vector<uint8>(256 << 10, 0)), "does not inflate to the 2 bytes of a 1 x 1 image"},
		{"more pixels than a file may hold", PngOf(8192, 4096, 8, 0, false, {0, 0}), "more than the 16777216 pixels"},
	};
	for (const auto& Case : Cases)
	{
		FString Error;
		EXPECT_EQ(ImportPng(Case.Bytes, Error), nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString::FromUTF8(Case.Reason))) << Case.Name << ": " << Error;
	}
}

TEST(TextureImport, EveryPngLayoutLoadsWithItsPixels)
{
	// Between them the layouts use depths of 1, 2, 4, 8 and 16 bits, the five colour types and
	// both row orders. Widths such as 11 at 1 bit end a row inside a byte.
	const struct
	{
		const char* Name;
		int32 Width;
		int32 Height;
		uint8 Depth;
		uint8 ColourType;
		bool bInterlaced;
	} Layouts[] = {
		{"grey", 7, 3, 8, 0, false},
		{"grey, 1 bit", 11, 3, 1, 0, false},
		{"grey, 2 bits, interlaced", 9, 9, 2, 0, true},
		{"grey, 16 bits", 5, 2, 16, 0, false},
		{"grey and alpha", 4, 4, 8, 4, false},
		{"rgb, 16 bits", 3, 5, 16, 2, false},
		{"rgba, interlaced", 13, 7, 8, 6, true},
		{"rgba, interlaced, one column", 1, 9, 8, 6, true},
		{"palette, interlaced", 5, 3, 8, 3, true},
		{"palette, 4 bits", 6, 2, 4, 3, false},
		{"a long strip", 16384, 1, 8, 0, false},
	};
	for (const auto& Layout : Layouts)
	{
		FString Error;
		UTexture2D* Texture = ImportPng(PatternPng(Layout.Width, Layout.Height, Layout.Depth, Layout.ColourType, Layout.bInterlaced), Error);
		ASSERT_NE(Texture, nullptr) << Layout.Name << ": " << Error;
		EXPECT_EQ(Texture->GetSizeX(), Layout.Width) << Layout.Name;
		EXPECT_EQ(Texture->GetSizeY(), Layout.Height) << Layout.Name;
		// The last pixel is the last sample written: a wrong pass or row size shifts it.
		const int32 X = Layout.Width - 1;
		const int32 Y = Layout.Height - 1;
		const uint32 Sample = static_cast<uint32>(X + 3 * Y) & ((1u << Layout.Depth) - 1);
		FColor Expected;
		if (Layout.ColourType == 3)
		{
			Expected = FColor(static_cast<uint8>(Sample), static_cast<uint8>(255 - Sample), static_cast<uint8>(Sample / 2), 255);
		}
		else
		{
			// 16-bit samples keep their high byte. Smaller ones are stretched to 0..255, so a
			// 2-bit sample of 1 becomes 1 * 255 / 3 = 85, and 8-bit samples stay as they are.
			const uint8 Value = Layout.Depth == 16 ? static_cast<uint8>(Sample >> 8) : static_cast<uint8>(Sample * 255 / ((1u << Layout.Depth) - 1));
			const bool bAlpha = Layout.ColourType == 4 || Layout.ColourType == 6;
			// PatternPng repeats the sample in every channel, so alpha, where the layout has it,
			// equals the colour value.
			Expected = FColor(Value, Value, Value, bAlpha ? Value : 255);
		}
		EXPECT_EQ(Texture->GetPixel(X, Y), Expected) << Layout.Name;
	}
}

TEST(TextureImport, TransientTexturesAndPixelUpdates)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(4, 2);
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetPixels().Num(), 32);
	EXPECT_EQ(Texture->GetPixel(3, 1), FColor(0, 0, 0, 0));
	// Only a change of the serial is checked, not by how much it moves.
	const uint32 Serial = Texture->GetPixelSerial();
	Texture->SetPixel(3, 1, FColor(1, 2, 3, 4));
	EXPECT_EQ(Texture->GetPixel(3, 1), FColor(1, 2, 3, 4));
	EXPECT_NE(Texture->GetPixelSerial(), Serial);
	// A 2 x 2 image needs 16 bytes and gets 3. The width checked next shows that a refused update
	// leaves the 4 x 2 texture in place.
	EXPECT_FALSE(Texture->SetPixels(2, 2, TArray<uint8>{1, 2, 3})) << "the byte count must match the size";
	EXPECT_EQ(Texture->GetSizeX(), 4);
	EXPECT_EQ(UTexture2D::CreateTransient(0, 4), nullptr);
}

TEST(SoundImport, PcmWavesLoadMonoAndStereo)
{
	FWavSpec Mono;
	Mono.bListChunk = true;
	FString Error;
	USoundWave* Sound = ImportWav(MakeWav(Mono), Error);
	ASSERT_NE(Sound, nullptr) << Error;
	EXPECT_EQ(Sound->GetNumChannels(), 1);
	EXPECT_EQ(Sound->GetSampleRate(), 8000);
	EXPECT_EQ(Sound->GetPCMData(), (TArray<int16>{0, 1000, -1000, 32767, -32768, 7}));
	EXPECT_FLOAT_EQ(Sound->GetDuration(), 6.0f / 8000.0f);

	FWavSpec Stereo;
	Stereo.Channels = 2;
	Stereo.SampleRate = 44100;
	// 88200 samples are 44100 stereo frames, exactly one second. Index 1 is the second channel of
	// the first frame.
	Stereo.Samples.assign(44100 * 2, 0);
	Stereo.Samples[1] = -5;
	Sound = ImportWav(MakeWav(Stereo), Error);
	ASSERT_NE(Sound, nullptr) << Error;
	EXPECT_EQ(Sound->GetNumChannels(), 2);
	EXPECT_EQ(Sound->GetNumFrames(), 44100);
	EXPECT_EQ(Sound->GetPCMData()[1], -5);
	EXPECT_FLOAT_EQ(Sound->GetDuration(), 1.0f);
}

TEST(SoundImport, UnsupportedOrBrokenWavesGiveNullAndAReason)
{
	// Applies one edit to a fresh default spec, so a case differs from a good file only in what
	// its lambda changes.
	auto With = [](auto Edit) {
		FWavSpec Spec;
		Edit(Spec);
		return MakeWav(Spec);
	};
	const std::vector<uint8> Good = MakeWav(FWavSpec());
	// Keeps the 12-byte RIFF header and the 24-byte fmt chunk. The RIFF size is then set to 36 - 8
	// = 28 so that the missing data chunk is the only fault; the other three size bytes are
	// already 0.
	std::vector<uint8> NoData(Good.begin(), Good.begin() + 36);
	NoData[4] = 28;
	// Some cases need care to fail for the intended reason. Three channels get six samples, which
	// are two whole frames, so only the channel count is wrong. The partial frame is five samples
	// in stereo: 10 bytes, where a frame takes 4.
	const struct
	{
		const char* Name;
		std::vector<uint8> Bytes;
		const char* Reason;
	} Cases[] = {
		{"empty", {}, "not a RIFF WAVE"},
		{"garbage", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF WAVE"},
		{"8-bit", With([](FWavSpec& S) { S.Bits = 8; }), "8-bit"},
		{"24-bit", With([](FWavSpec& S) { S.Bits = 24; }), "24-bit"},
		{"float", With([](FWavSpec& S) { S.Format = 3; S.Bits = 32; }), "not PCM"},
		{"three channels", With([](FWavSpec& S) { S.Channels = 3; S.Samples.resize(6); }), "3 channels"},
		{"no data", NoData, "no data chunk"},
		{"data first", With([](FWavSpec& S) { S.bDataFirst = true; }), "before the fmt"},
		{"data longer than the file", With([](FWavSpec& S) { S.DataSizeDelta = 1000; }), "truncated"},
		{"partial frame", With([](FWavSpec& S) { S.Channels = 2; S.Samples.pop_back(); }), "sample frame"},
		{"cut short", std::vector<uint8>(Good.begin(), Good.end() - 4), "truncated"},
		{"header only", std::vector<uint8>(Good.begin(), Good.begin() + 20), "truncated"},
	};
	for (const auto& Case : Cases)
	{
		FString Error;
		EXPECT_EQ(ImportWav(Case.Bytes, Error), nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString(Case.Reason))) << Case.Name << ": " << Error;
	}
}

TEST(SoundImport, FilesLoadByPathAndBadOnesAreReportedByName)
{
	RegisterEngineBuiltinAssets();
	// The process id keeps test runs that share the temporary folder apart.
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("vantorel-media-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Root / "Audio");
	std::filesystem::create_directories(Root / "UI");
	auto Write = [](const std::filesystem::path& Path, const std::vector<uint8>& Bytes) {
		// The stream is a temporary, so the file is flushed and closed by the end of this
		// statement, before anything loads it.
		std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
	};
	Write(Root / "Audio" / "SW_Move.wav", MakeWav(FWavSpec()));
	const std::vector<uint8> Good = MakeWav(FWavSpec());
	Write(Root / "Audio" / "SW_Cut.wav", std::vector<uint8>(Good.begin(), Good.end() - 3));
	Write(Root / "UI" / "T_Logo.png", SamplePng());

	const FString PreviousContent = GetContentDir();
	SetContentDir(FString::FromUTF8(Root.string()));
	{
		FScopedEngineReportCapture Reports;
		// Asks for the base class; the .wav file decides that the object is a USoundWave.
		USoundBase* Move = LoadObject<USoundBase>(nullptr, TEXT("/Game/Audio/SW_Move.SW_Move"), nullptr, LOAD_NoWarn | LOAD_Quiet);
		ASSERT_NE(Move, nullptr);
		EXPECT_TRUE(Move->IsA<USoundWave>());
		UTexture2D* Logo = LoadObject<UTexture2D>(nullptr, TEXT("/Game/UI/T_Logo.T_Logo"));
		ASSERT_NE(Logo, nullptr);
		EXPECT_EQ(Logo->ImportedSize, FIntPoint(3, 2));
		EXPECT_EQ(Reports.Num(), 0);

		// The quiet flags do not hide a file that exists but cannot be read: it is reported with
		// its name and reason, unlike the missing sound below.
		EXPECT_EQ(LoadObject<USoundBase>(nullptr, TEXT("/Game/Audio/SW_Cut.SW_Cut"), nullptr, LOAD_NoWarn | LOAD_Quiet), nullptr);
		EXPECT_TRUE(Reports.Contains(FString(TEXT("SW_Cut.wav"))));
		EXPECT_TRUE(Reports.Contains(FString(TEXT("truncated"))));
		// A missing sound is silent with these flags.
		Reports.Reset();
		EXPECT_EQ(LoadObject<USoundBase>(nullptr, TEXT("/Game/Audio/SW_None.SW_None"), nullptr, LOAD_NoWarn | LOAD_Quiet), nullptr);
		EXPECT_EQ(Reports.Num(), 0);
	}
	SetContentDir(PreviousContent);
	std::filesystem::remove_all(Root);
}
