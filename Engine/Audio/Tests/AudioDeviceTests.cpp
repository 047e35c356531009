/*
 * Exercises the audio path from PlaySound2D through the device and mixer, using SDL's disk and
 * dummy drivers so that no sound hardware is needed. The fixture starts each test with no device
 * and an empty log, because both are process-wide. A test picks its driver first, then lets the
 * device start, plays generated waves and waits for the voices to end. Tests that check the signal
 * shut the device down and read the raw file back as floats, while the others look at return
 * values, voice counts, engine reports or the playback log.
 */
#include "Audio/AudioDevice.h"
#include "Audio/SoundPlaybackLog.h"
#include "Engine/World.h"
#include "Kismet/GameplayStatics.h"
#include "Misc/EngineReport.h"
#include "Sound/SoundWave.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
USoundWave* MakeWave(const TArray<int16>& Samples, int32 Channels, int32 Rate, const char* Name)
{
	USoundWave* Wave = NewObject<USoundWave>(nullptr, FName(Name));
	EXPECT_TRUE(Wave->SetPCMData(Samples, Channels, Rate));
	return Wave;
}

USoundWave* MakeTone(float Seconds, float Amplitude, const char* Name)
{
	constexpr int32 Rate = 48000;
	TArray<int16> Samples;
	const int32 Frames = static_cast<int32>(Seconds * Rate);
	for (int32 Index = 0; Index < Frames; ++Index)
	{
		// Builds a 440 Hz sine scaled to the 16-bit range; 0.2 s gives 9600 frames, and an
		// amplitude of 0.5 peaks near 16384.
		Samples.Add(static_cast<int16>(std::lround(Amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * Index / Rate))));
	}
	return MakeWave(Samples, 1, Rate, Name);
}

// A constant level, so that sums are easy to read back.
USoundWave* MakeLevel(float Seconds, int16 Level, const char* Name)
{
	constexpr int32 Rate = 48000;
	TArray<int16> Samples;
	const int32 Frames = static_cast<int32>(Seconds * Rate);
	for (int32 Index = 0; Index < Frames; ++Index)
	{
		Samples.Add(Level);
	}
	return MakeWave(Samples, 1, Rate, Name);
}

// Waits (bounded, so a broken device fails instead of hanging) until every voice has ended.
bool WaitForVoicesToEnd()
{
	// 2000 attempts with 5 ms sleeps give up after roughly 10 s at the earliest.
	for (int32 Attempt = 0; Attempt < 2000; ++Attempt)
	{
		if (FAudioDevice::Get().GetNumActiveVoices() == 0)
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

class AudioDeviceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Closing any device left running makes the next Get() open a new one with the driver this
		// test selects.
		FAudioDevice::Shutdown();
		FSoundPlaybackLog::Clear();
		// The process id keeps test processes that run at the same time from writing to the same
		// file.
		OutputFile = std::filesystem::temp_directory_path() / ("vantorel-audio-" + std::to_string(getpid()) + ".raw");
	}

	void TearDown() override
	{
		// The device goes first, so the disk driver has finished with the file before it is
		// removed.
		FAudioDevice::Shutdown();
		unsetenv("SDL_AUDIODRIVER");
		unsetenv("SDL_DISKAUDIOFILE");
		std::error_code Ignored;
		// The error_code overload does not throw, and the result is ignored because tests on other
		// drivers may leave no file to remove.
		std::filesystem::remove(OutputFile, Ignored);
	}

	void UseDriver(const char* Driver)
	{
		// SDL reads these variables when audio starts, so this must run before the first
		// Initialize, Get or PlaySound2D of a test.
		setenv("SDL_AUDIODRIVER", Driver, 1);
		setenv("SDL_DISKAUDIOFILE", OutputFile.c_str(), 1);
	}

	// The disk driver's output: interleaved stereo floats. Complete once the device is shut down.
	std::vector<float> ReadOutput() const
	{
		std::ifstream File(OutputFile, std::ios::binary);
		std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		// Integer division drops any incomplete float at the end, and a missing file yields an
		// empty vector rather than an error.
		std::vector<float> Samples(Bytes.size() / sizeof(float));
		std::memcpy(Samples.data(), Bytes.data(), Samples.size() * sizeof(float));
		return Samples;
	}

	std::filesystem::path OutputFile;
};
}

TEST_F(AudioDeviceTest, ToneReachesTheDiskDriverOnBothChannels)
{
	UseDriver("disk");
	FScopedEngineReportCapture Reports;
	ASSERT_TRUE(FAudioDevice::Initialize());
	EXPECT_FALSE(FAudioDevice::Get().IsSilent());
	EXPECT_GT(FAudioDevice::Get().GetSampleRate(), 0);
	EXPECT_EQ(Reports.Num(), 0);

	UGameplayStatics::PlaySound2D(nullptr, MakeTone(0.2f, 0.5f, "SW_Tone"));
	// Shutting down while the voice is still active would cut the tone short and lower the count
	// of loud frames.
	ASSERT_TRUE(WaitForVoicesToEnd());
	FAudioDevice::Shutdown();

	const std::vector<float> Samples = ReadOutput();
	ASSERT_FALSE(Samples.empty());
	ASSERT_EQ(Samples.size() % 2, 0u);
	float Peak = 0.0f;
	int32 Loud = 0;
	for (size_t Index = 0; Index < Samples.size(); Index += 2)
	{
		// The tone is mono, so the mixer writes the same value to left and right in each frame.
		EXPECT_FLOAT_EQ(Samples[Index], Samples[Index + 1]) << "frame " << Index / 2;
		Peak = std::max(Peak, std::fabs(Samples[Index]));
		Loud += std::fabs(Samples[Index]) > 0.25f ? 1 : 0;
	}
	EXPECT_NEAR(Peak, 0.5f, 0.01f);
	// About two thirds of a sine lies above half its peak.
	const float Expected = 0.2f * static_cast<float>(FAudioDevice::PreferredSampleRate) * 2.0f / 3.0f;
	// For 0.2 s at 48000 Hz this expects 6400 loud frames, give or take 320.
	EXPECT_NEAR(static_cast<float>(Loud), Expected, Expected * 0.05f);
}

TEST_F(AudioDeviceTest, OverlappingSoundsSumAndClip)
{
	UseDriver("disk");
	ASSERT_TRUE(FAudioDevice::Initialize());
	// 0.3 + 0.3 stays in range; 0.7 + 0.7 clips.
	constexpr int16 Low = 9830;
	constexpr int16 High = 22938;
	UGameplayStatics::PlaySound2D(nullptr, MakeLevel(0.3f, Low, "SW_LowA"));
	UGameplayStatics::PlaySound2D(nullptr, MakeLevel(0.3f, Low, "SW_LowB"));
	// The quiet pair has to finish before the loud one starts, or their levels would mix and
	// neither expected sum would be clear.
	ASSERT_TRUE(WaitForVoicesToEnd());
	UGameplayStatics::PlaySound2D(nullptr, MakeLevel(0.3f, High, "SW_HighA"));
	UGameplayStatics::PlaySound2D(nullptr, MakeLevel(0.3f, High, "SW_HighB"));
	ASSERT_TRUE(WaitForVoicesToEnd());
	FAudioDevice::Shutdown();

	const std::vector<float> Samples = ReadOutput();
	// Each sample of 9830 scales to about 0.3, so two overlapping voices give about 0.6.
	const float LowSum = 2.0f * Low / 32768.0f;
	int32 LowSumCount = 0;
	int32 ClippedCount = 0;
	for (float Sample : Samples)
	{
		EXPECT_LE(std::fabs(Sample), 1.0f);
		LowSumCount += std::fabs(Sample - LowSum) < 1e-4f ? 1 : 0;
		// An exact comparison works because clipping returns the bound 1.0f itself.
		ClippedCount += Sample == 1.0f ? 1 : 0;
	}
	// Most of each pair overlaps even if a buffer went out between the two calls.
	const int32 MostOfAPair = static_cast<int32>(0.2f * FAudioDevice::PreferredSampleRate * 2);
	// The threshold is 19200 samples, counting both channels, out of the 28800 that a fully
	// overlapping 0.3 s pair produces.
	EXPECT_GT(LowSumCount, MostOfAPair);
	EXPECT_GT(ClippedCount, MostOfAPair);
}

TEST_F(AudioDeviceTest, MissingDriverLeavesTheGameSilentAndSaysSoOnce)
{
	UseDriver("vantorel-no-such-driver");
	// The capture must exist before Initialize, since the failed start makes its report during
	// that call.
	FScopedEngineReportCapture Reports;
	EXPECT_FALSE(FAudioDevice::Initialize());
	// Initialize has already created the silent device, so this returns the same one without a
	// second start, which keeps the report count at one.
	FAudioDevice& Device = FAudioDevice::Get();
	EXPECT_TRUE(Device.IsSilent());
	EXPECT_EQ(Device.GetSampleRate(), 0);
	ASSERT_EQ(Reports.Num(), 1);
	EXPECT_TRUE(Reports.Contains(TEXT("audio")));

	USoundWave* Tone = MakeTone(0.05f, 0.5f, "SW_Move");
	EXPECT_FALSE(Device.PlaySound(Tone, 1.0f, 1.0f, 0.0f));
	UGameplayStatics::PlaySound2D(nullptr, Tone);
	UGameplayStatics::PlaySound2D(nullptr, Tone);
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
	EXPECT_EQ(Reports.Num(), 1);
	// PlaySound2D logs before it reaches the device, so its two calls count although nothing
	// sounds; the direct Device.PlaySound call bypasses the log.
	EXPECT_EQ(FSoundPlaybackLog::GetTotalCount(), 2);
}

TEST_F(AudioDeviceTest, DummyDriverConsumesVoices)
{
	UseDriver("dummy");
	FScopedEngineReportCapture Reports;
	FAudioDevice::Initialize();
	UGameplayStatics::PlaySound2D(nullptr, MakeTone(0.05f, 0.5f, "SW_Bump"));
	// The dummy driver still calls the mixer, so voices advance to their end although nothing is
	// heard.
	EXPECT_TRUE(WaitForVoicesToEnd());
	EXPECT_EQ(Reports.Num(), 0);
}

TEST_F(AudioDeviceTest, RefusedPlays)
{
	UseDriver("dummy");
	ASSERT_TRUE(FAudioDevice::Initialize());
	FAudioDevice& Device = FAudioDevice::Get();
	USoundWave* Empty = NewObject<USoundWave>(nullptr, FName("SW_Empty"));
	USoundWave* Short = MakeTone(0.1f, 0.5f, "SW_Short");

	EXPECT_FALSE(Device.PlaySound(nullptr, 1.0f, 1.0f, 0.0f));
	EXPECT_FALSE(Device.PlaySound(Empty, 1.0f, 1.0f, 0.0f));
	// A start of 0.1 s falls on frame 4800 of a 4800-frame wave, which already counts as past the
	// end.
	EXPECT_FALSE(Device.PlaySound(Short, 1.0f, 1.0f, 0.1f));
	EXPECT_FALSE(Device.PlaySound(Short, 1.0f, 1.0f, 5.0f));
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
}

TEST_F(AudioDeviceTest, VoicesRunOutThenFreeUpOnStop)
{
	UseDriver("dummy");
	ASSERT_TRUE(FAudioDevice::Initialize());
	FAudioDevice& Device = FAudioDevice::Get();
	TArray<int16> Samples;
	// At 8000 Hz these samples last 30 s, long enough that no voice should end by itself while the
	// slots are being filled.
	for (int32 Index = 0; Index < 8000 * 30; ++Index)
	{
		Samples.Add(100);
	}
	USoundWave* Long = MakeWave(Samples, 1, 8000, "SW_Long");
	for (int32 Index = 0; Index < FAudioDevice::MaxVoices; ++Index)
	{
		EXPECT_TRUE(Device.PlaySound(Long, 1.0f, 1.0f, 0.0f)) << "voice " << Index;
	}
	// All 32 slots are taken, so one more play is refused rather than replacing a running voice.
	EXPECT_FALSE(Device.PlaySound(Long, 1.0f, 1.0f, 0.0f));
	EXPECT_EQ(Device.GetNumActiveVoices(), FAudioDevice::MaxVoices);
	Device.StopAll();
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
	// StopAll only clears the active flags, which is enough for the next play to reuse a slot.
	EXPECT_TRUE(Device.PlaySound(Long, 1.0f, 1.0f, 0.0f));
}

TEST_F(AudioDeviceTest, PlaybackLogRecordsNamesAndWorldTime)
{
	UseDriver("dummy");
	UWorld* World = UWorld::CreateWorld(EWorldType::Game);
	USoundWave* Move = MakeTone(0.01f, 0.5f, "SW_Move");
	USoundWave* Win = MakeTone(0.01f, 0.5f, "SW_Win");

	// A null sound returns before the log is touched, so the total stays at zero.
	UGameplayStatics::PlaySound2D(nullptr, nullptr);
	EXPECT_EQ(FSoundPlaybackLog::GetTotalCount(), 0);

	// Without a world context the entry gets time 0, which Records[0] checks below.
	UGameplayStatics::PlaySound2D(nullptr, Move);
	World->Tick(0.5f);
	World->Tick(0.25f);
	UGameplayStatics::PlaySound2D(World, Win, 0.5f, 2.0f);
	UGameplayStatics::PlaySound2D(World, Move);

	const TArray<FSoundPlayRecord> Records = FSoundPlaybackLog::GetRecords();
	ASSERT_EQ(Records.Num(), 3);
	EXPECT_EQ(Records[0].SoundName, FString(TEXT("SW_Move")));
	EXPECT_EQ(Records[0].Time, 0.0);
	EXPECT_EQ(Records[1].SoundName, FString(TEXT("SW_Win")));
	// The world does not tick after the sound is played, so its current real time still equals the
	// recorded one.
	EXPECT_DOUBLE_EQ(Records[1].Time, World->GetRealTimeSeconds());
	EXPECT_GT(Records[1].Time, 0.0);
	EXPECT_EQ(Records[2].SoundName, FString(TEXT("SW_Move")));

	FSoundPlaybackLog::Clear();
	EXPECT_EQ(FSoundPlaybackLog::GetRecords().Num(), 0);
	EXPECT_EQ(FSoundPlaybackLog::GetTotalCount(), 0);
	World->DestroyWorld(false);
}

TEST_F(AudioDeviceTest, PlaybackLogKeepsTheLatestPlays)
{
	UseDriver("dummy");
	// Six plays more than the ring holds makes 70, so entries 0 to 5 are overwritten and 6 to 69
	// remain.
	constexpr int32 Plays = FSoundPlaybackLog::Capacity + 6;
	for (int32 Index = 0; Index < Plays; ++Index)
	{
		FSoundPlaybackLog::Record(FString::Printf(TEXT("SW_%d"), Index), static_cast<double>(Index));
	}
	const TArray<FSoundPlayRecord> Records = FSoundPlaybackLog::GetRecords();
	ASSERT_EQ(Records.Num(), FSoundPlaybackLog::Capacity);
	// The total still counts the overwritten plays, unlike the number of records returned.
	EXPECT_EQ(FSoundPlaybackLog::GetTotalCount(), Plays);
	for (int32 Index = 0; Index < Records.Num(); ++Index)
	{
		// The first record should be play 70 - 64 + 0 = 6 and the last 70 - 64 + 63 = 69, which
		// checks both the order and which plays were dropped.
		const int32 Expected = Plays - FSoundPlaybackLog::Capacity + Index;
		EXPECT_EQ(Records[Index].SoundName, FString::Printf(TEXT("SW_%d"), Expected));
		EXPECT_EQ(Records[Index].Time, static_cast<double>(Expected));
	}
}
