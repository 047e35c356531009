// The generated sound cues in Content/Vantorel/Audio and the logo in Content/Vantorel/UI: each
// loads by the path the game uses, without a report, and is fit to be played or drawn.

#include "Engine/AssetImport.h"
#include "Engine/Texture2D.h"
#include "Misc/EngineReport.h"
#include "Sound/SoundBase.h"
#include "Sound/SoundWave.h"
#include "UObject/AssetLoading.h"
#include "UObject/UObjectGlobals.h"
#include "ShippedContent.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// One row of the cue table. Name is used both to build the asset path and as the test's name
// suffix, so it must be unique and hold only characters GoogleTest accepts in a test name.
struct FShippedSound
{
	const char* Name;
	// Both limits are inclusive, in seconds.
	float MinSeconds;
	float MaxSeconds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FShippedSound; without it a failing case would print the struct as raw bytes.
void PrintTo(const FShippedSound& Sound, std::ostream* Os) { *Os << Sound.Name; }

// In the order the game loads them. Every cue plays on a turn, so all are short; the win a little longer.
const FShippedSound ShippedSounds[] = {
	{"Move", 0.05f, 0.6f},
	{"Bump", 0.05f, 0.6f},
	{"DoorOpen", 0.05f, 0.6f},
	{"DoorClose", 0.05f, 0.6f},
	{"EchoDie", 0.05f, 0.6f},
	{"Die", 0.05f, 0.6f},
	{"Win", 0.3f, 1.2f},
	{"Rewind", 0.05f, 0.6f},
	{"Undo", 0.05f, 0.6f},
};

// A sample this small at either end cannot be heard as a click.
constexpr int32 MaxEdgeSample = 64;

FString SoundPath(const char* Name)
{
	const FString Short = FString::FromUTF8(Name);
	// The short name goes in twice, as package and as object: "Move" gives
	// /Game/Vantorel/Audio/SW_Move.SW_Move.
	return FString::Printf(TEXT("/Game/Vantorel/Audio/SW_%s.SW_%s"), *Short, *Short);
}

class ContentSoundsLogoTest : public ::testing::Test
{
protected:
	// Each test gets its own content scope, opened before its first load and closed after its
	// body, even when an ASSERT ends the body early.
	void SetUp() override { Content.emplace(); }
	void TearDown() override { Content.reset(); }

	static UObject* Load(UClass* Class, const FString& Path) { return LoadShippedAsset(Class, Path); }

	// Returns null after recording a failure. ASSERT macros need a void function, so this one uses
	// EXPECT and callers must check the result before using it.
	USoundWave* LoadSound(const char* Name)
	{
		UObject* Loaded = Load(USoundBase::StaticClass(), SoundPath(Name));
		EXPECT_NE(Loaded, nullptr) << Name;
		USoundWave* Wave = Cast<USoundWave>(Loaded);
		// Passes when nothing loaded, so a missing asset is reported once and not also as a wrong
		// type.
		EXPECT_TRUE(!Loaded || Wave) << Name << " is not a sound wave";
		return Wave;
	}

	std::optional<FShippedContentScope> Content;
};

// Adds the table row to the shared fixture here only, which leaves the base usable by plain TEST_F
// tests.
class ContentSoundTest : public ContentSoundsLogoTest, public ::testing::WithParamInterface<FShippedSound>
{
};

TEST_P(ContentSoundTest, IsAShortQuietCueWithoutClicks)
{
	const FShippedSound& Case = GetParam();
	USoundWave* Wave = LoadSound(Case.Name);
	ASSERT_NE(Wave, nullptr);
	EXPECT_EQ(Wave->GetNumChannels(), 1);
	EXPECT_GE(Wave->GetSampleRate(), 22050);
	EXPECT_GE(Wave->GetDuration(), Case.MinSeconds);
	EXPECT_LE(Wave->GetDuration(), Case.MaxSeconds);
	EXPECT_NEAR(Wave->GetDuration(), static_cast<float>(Wave->GetNumFrames()) / static_cast<float>(Wave->GetSampleRate()), 1e-3f);

	const TArray<int16>& Samples = Wave->GetPCMData();
	// Guards the reads of the first and last sample below.
	ASSERT_GT(Samples.Num(), 1);
	int32 Peak = 0;
	for (int16 Sample : Samples)
	{
		// Widened first because the magnitude of -32768 does not fit in int16.
		Peak = std::max(Peak, std::abs(static_cast<int32>(Sample)));
	}
	// Decibels relative to full scale: a peak of 16384 gives about -6.02 and just passes, while
	// 1036 gives just under -30 and fails. Raising a zero peak to 1 avoids log10(0); silence then
	// comes out near -90 and fails as too quiet.
	const double PeakDbfs = 20.0 * std::log10(std::max(Peak, 1) / 32768.0);
	EXPECT_LT(PeakDbfs, -6.0) << "too loud to play on every turn";
	EXPECT_GT(PeakDbfs, -30.0) << "too quiet to hear";
	EXPECT_LE(std::abs(static_cast<int32>(Samples[0])), MaxEdgeSample) << "starts with a click";
	EXPECT_LE(std::abs(static_cast<int32>(Samples.Last())), MaxEdgeSample) << "ends with a click";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ContentSoundTest, ::testing::ValuesIn(ShippedSounds),
	[](const ::testing::TestParamInfo<FShippedSound>& Info) { return std::string(Info.param.Name); });

// Two cues that sound the same would tell the player nothing.
TEST_F(ContentSoundsLogoTest, EverySoundIsDistinct)
{
	std::vector<const USoundWave*> Waves;
	for (const FShippedSound& Case : ShippedSounds)
	{
		const USoundWave* Wave = LoadSound(Case.Name);
		ASSERT_NE(Wave, nullptr) << Case.Name;
		Waves.push_back(Wave);
	}
	for (size_t First = 0; First < Waves.size(); ++First)
	{
		// Starting past First compares each pair once and never a cue with itself.
		for (size_t Second = First + 1; Second < Waves.size(); ++Second)
		{
			EXPECT_NE(Waves[First], Waves[Second]);
			EXPECT_FALSE(Waves[First]->GetPCMData() == Waves[Second]->GetPCMData())
				<< ShippedSounds[First].Name << " and " << ShippedSounds[Second].Name << " have the same samples";
		}
	}
}

TEST_F(ContentSoundsLogoTest, LogoIsAWideImageOnATransparentGround)
{
	UObject* Loaded = Load(UTexture2D::StaticClass(), FString(TEXT("/Game/Vantorel/UI/T_Logo.T_Logo")));
	UTexture2D* Logo = Cast<UTexture2D>(Loaded);
	ASSERT_NE(Logo, nullptr);
	ASSERT_GT(Logo->ImportedSize.X, 0);
	ASSERT_GT(Logo->ImportedSize.Y, 0);
	EXPECT_EQ(Logo->ImportedSize.X, Logo->GetSizeX());
	EXPECT_EQ(Logo->ImportedSize.Y, Logo->GetSizeY());
	// Height over width, so 1000 by 450 gives 0.45. The checks above rule out a zero width.
	const double Aspect = static_cast<double>(Logo->ImportedSize.Y) / Logo->ImportedSize.X;
	EXPECT_GE(Aspect, 0.40);
	EXPECT_LE(Aspect, 0.50);

	int64 Transparent = 0;
	int64 Opaque = 0;
	for (int32 Y = 0; Y < Logo->GetSizeY(); ++Y)
	{
		for (int32 X = 0; X < Logo->GetSizeX(); ++X)
		{
			const uint8 Alpha = Logo->GetPixel(X, Y).A;
			// Partly transparent pixels, such as softened edges, count toward neither total.
			Transparent += Alpha == 0 ? 1 : 0;
			Opaque += Alpha == 255 ? 1 : 0;
		}
	}
	EXPECT_GT(Transparent, 0) << "no transparent ground";
	EXPECT_GT(Opaque, 0) << "no solid letters";
	// The corners are ground, so the logo sits on any background.
	for (const FIntPoint Corner : {FIntPoint(0, 0), FIntPoint(Logo->GetSizeX() - 1, 0), FIntPoint(0, Logo->GetSizeY() - 1),
			 FIntPoint(Logo->GetSizeX() - 1, Logo->GetSizeY() - 1)})
	{
		EXPECT_EQ(Logo->GetPixel(Corner.X, Corner.Y).A, 0) << Corner.X << ", " << Corner.Y;
	}
}
} // namespace
