#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "Misc/EngineReport.h"
#include "Sound/SoundWave.h"
#include "UObject/AssetLoading.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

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
	uint16 Format = 1;
	uint16 Channels = 1;
	uint32 SampleRate = 8000;
	uint16 Bits = 16;
	std::vector<int16> Samples = {0, 1000, -1000, 32767, -32768, 7};
	// An odd-sized chunk before "fmt " (padded to even, as RIFF requires).
	bool bListChunk = false;
	bool bDataFirst = false;
	int32 DataSizeDelta = 0;
};

std::vector<uint8> MakeWav(const FWavSpec& Spec)
{
	std::vector<uint8> Out;
	auto Put16 = [&Out](uint32 Value) {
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
	Put32(0);
	Tag("WAVE");
	if (Spec.bListChunk)
	{
		Tag("LIST");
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
		Corrupt[Index] ^= 0x5A;
	}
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
		FString Error;
		EXPECT_EQ(ImportPng(Case.Bytes, Error), nullptr) << Case.Name;
		EXPECT_TRUE(Error.Contains(FString(Case.Reason))) << Case.Name << ": " << Error;
	}
}

TEST(TextureImport, TransientTexturesAndPixelUpdates)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(4, 2);
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetPixels().Num(), 32);
	EXPECT_EQ(Texture->GetPixel(3, 1), FColor(0, 0, 0, 0));
	const uint32 Serial = Texture->GetPixelSerial();
	Texture->SetPixel(3, 1, FColor(1, 2, 3, 4));
	EXPECT_EQ(Texture->GetPixel(3, 1), FColor(1, 2, 3, 4));
	EXPECT_NE(Texture->GetPixelSerial(), Serial);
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
	auto With = [](auto Edit) {
		FWavSpec Spec;
		Edit(Spec);
		return MakeWav(Spec);
	};
	const std::vector<uint8> Good = MakeWav(FWavSpec());
	std::vector<uint8> NoData(Good.begin(), Good.begin() + 36);
	NoData[4] = 28;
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
	const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("vantorel-media-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Root / "Audio");
	std::filesystem::create_directories(Root / "UI");
	auto Write = [](const std::filesystem::path& Path, const std::vector<uint8>& Bytes) {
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
		USoundBase* Move = LoadObject<USoundBase>(nullptr, TEXT("/Game/Audio/SW_Move.SW_Move"), nullptr, LOAD_NoWarn | LOAD_Quiet);
		ASSERT_NE(Move, nullptr);
		EXPECT_TRUE(Move->IsA<USoundWave>());
		UTexture2D* Logo = LoadObject<UTexture2D>(nullptr, TEXT("/Game/UI/T_Logo.T_Logo"));
		ASSERT_NE(Logo, nullptr);
		EXPECT_EQ(Logo->ImportedSize, FIntPoint(3, 2));
		EXPECT_EQ(Reports.Num(), 0);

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
