/*
 * Checks MixSources and GetMixerStep against values worked out by hand. The mixing tests build
 * sources over sample vectors they own, mix into a stereo buffer of non-zero filler and compare
 * the interleaved floats. MixSources changes the source it is given: its position moves on, so a
 * later call resumes there, and bActive drops once the samples run out. Samples are 16-bit and
 * scaled by 1 / 32768, so 16384 comes out as 0.5 at full volume.
 */
#include "Audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr float Unit = 1.0f / 32768.0f;

// The source only points into Samples, so the vector must outlive it and must not be resized
// meanwhile. Samples.size() counts the values of all channels, hence the division: four values at
// two channels make two frames.
FMixerSource MakeSource(const std::vector<int16>& Samples, int32 Channels, double Step = 1.0, float Volume = 1.0f)
{
	FMixerSource Source;
	Source.Samples = Samples.data();
	Source.NumFrames = static_cast<int32>(Samples.size()) / Channels;
	Source.NumChannels = Channels;
	Source.Step = Step;
	Source.Volume = Volume;
	Source.bActive = true;
	return Source;
}

// Output buffer pre-filled with garbage so that an unwritten sample shows.
std::vector<float> MakeOut(int32 Frames)
{
	return std::vector<float>(static_cast<size_t>(Frames) * 2, 7.0f);
}
}

TEST(AudioMixer, MonoGoesToBothChannelsScaledByVolume)
{
	const std::vector<int16> Samples = {16384, -8192, 0};
	FMixerSource Source = MakeSource(Samples, 1, 1.0, 0.5f);
	std::vector<float> Out = MakeOut(5);
	MixSources(&Source, 1, Out.data(), 5);

	// 16384 / 32768 * 0.5 = 0.25. The two frames past the three supplied must be written as
	// silence, not left at the filler value.
	const float Expected[] = {0.25f, -0.125f, 0.0f, 0.0f, 0.0f};
	for (int32 Frame = 0; Frame < 5; ++Frame)
	{
		EXPECT_FLOAT_EQ(Out[Frame * 2], Expected[Frame]) << "frame " << Frame;
		EXPECT_FLOAT_EQ(Out[Frame * 2 + 1], Expected[Frame]) << "frame " << Frame;
	}
	EXPECT_FALSE(Source.bActive);
}

TEST(AudioMixer, StereoKeepsChannelsApart)
{
	const std::vector<int16> Samples = {8192, -16384, 4096, 0};
	FMixerSource Source = MakeSource(Samples, 2);
	std::vector<float> Out = MakeOut(2);
	MixSources(&Source, 1, Out.data(), 2);
	EXPECT_FLOAT_EQ(Out[0], 0.25f);
	EXPECT_FLOAT_EQ(Out[1], -0.5f);
	EXPECT_FLOAT_EQ(Out[2], 0.125f);
	EXPECT_FLOAT_EQ(Out[3], 0.0f);
}

TEST(AudioMixer, UpsamplingInterpolatesLinearlyAndHoldsTheLastFrame)
{
	// Half the output rate: every source frame spans two output frames.
	const std::vector<int16> Samples = {0, 16384};
	FMixerSource Source = MakeSource(Samples, 1, GetMixerStep(24000, 48000, 1.0f));
	std::vector<float> Out = MakeOut(6);
	MixSources(&Source, 1, Out.data(), 6);

	// Step 0.5 reads positions 0, 0.5, 1 and 1.5. The last has no following frame to blend with,
	// so it holds 16384, and position 2 ends the source.
	const float Expected[] = {0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.0f};
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		EXPECT_FLOAT_EQ(Out[Frame * 2], Expected[Frame]) << "frame " << Frame;
	}
	EXPECT_FALSE(Source.bActive);
}

TEST(AudioMixer, DownsamplingSkipsFramesAndInterpolatesBetween)
{
	// Step 1.5: positions 0, 1.5, 3 over a ramp of 1000 per frame.
	const std::vector<int16> Samples = {0, 1000, 2000, 3000};
	FMixerSource Source = MakeSource(Samples, 1, 1.5);
	std::vector<float> Out = MakeOut(4);
	MixSources(&Source, 1, Out.data(), 4);
	EXPECT_FLOAT_EQ(Out[0], 0.0f);
	EXPECT_NEAR(Out[2], 1500.0f * Unit, 1e-7);
	EXPECT_NEAR(Out[4], 3000.0f * Unit, 1e-7);
	// Position 3 was still the last source frame; the next, 4.5, lies beyond the data.
	EXPECT_FLOAT_EQ(Out[6], 0.0f);
}

TEST(AudioMixer, SourcesSumAndTheSumIsClipped)
{
	struct FCase
	{
		int16 A;
		int16 B;
		float Expected;
	};
	// 24576 + 24576 reaches 1.5 and must clip to 1, while the last pair must cancel down to one
	// negative unit.
	const FCase Cases[] = {
		{8192, 8192, 0.5f},
		{24576, 24576, 1.0f},
		{-24576, -24576, -1.0f},
		{32767, -32768, -1.0f / 32768.0f},
	};
	for (const FCase& Case : Cases)
	{
		const std::vector<int16> A = {Case.A};
		const std::vector<int16> B = {Case.B};
		FMixerSource Sources[] = {MakeSource(A, 1), MakeSource(B, 1)};
		std::vector<float> Out = MakeOut(1);
		MixSources(Sources, 2, Out.data(), 1);
		EXPECT_FLOAT_EQ(Out[0], Case.Expected) << Case.A << " + " << Case.B;
		EXPECT_FLOAT_EQ(Out[1], Case.Expected) << Case.A << " + " << Case.B;
	}
}

TEST(AudioMixer, PositionCarriesOverBetweenBuffers)
{
	std::vector<int16> Samples;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Samples.push_back(static_cast<int16>(Index * 100));
	}
	FMixerSource Whole = MakeSource(Samples, 1, 0.75);
	FMixerSource Split = Whole;
	std::vector<float> WholeOut = MakeOut(16);
	MixSources(&Whole, 1, WholeOut.data(), 16);

	std::vector<float> SplitOut = MakeOut(16);
	MixSources(&Split, 1, SplitOut.data(), 5);
	// Five stereo frames fill ten floats, so the second call writes from there and must resume at
	// source position 5 * 0.75 = 3.75.
	MixSources(&Split, 1, SplitOut.data() + 10, 11);
	for (size_t Index = 0; Index < WholeOut.size(); ++Index)
	{
		EXPECT_FLOAT_EQ(SplitOut[Index], WholeOut[Index]) << "sample " << Index;
	}
	EXPECT_FALSE(Split.bActive);
}

TEST(AudioMixer, InactiveAndMalformedSourcesAddNothing)
{
	const std::vector<int16> Loud = {20000, 20000};
	const std::vector<int16> Three = {1, 2, 3};
	FMixerSource Inactive = MakeSource(Loud, 1);
	Inactive.bActive = false;
	FMixerSource NoSamples = MakeSource(Loud, 1);
	NoSamples.Samples = nullptr;
	FMixerSource ThreeChannels = MakeSource(Three, 1);
	ThreeChannels.NumChannels = 3;
	FMixerSource NoStep = MakeSource(Loud, 1, 0.0);

	// The array holds copies, so the flags have to be read back from it and not from the variables
	// above.
	FMixerSource Sources[] = {Inactive, NoSamples, ThreeChannels, NoStep};
	std::vector<float> Out = MakeOut(2);
	MixSources(Sources, 4, Out.data(), 2);
	for (float Sample : Out)
	{
		EXPECT_EQ(Sample, 0.0f);
	}
	for (const FMixerSource& Source : Sources)
	{
		EXPECT_FALSE(Source.bActive);
	}
}

TEST(AudioMixer, StepFollowsRatesAndPitch)
{
	struct FCase
	{
		int32 SourceRate;
		int32 OutputRate;
		float Pitch;
		double Expected;
	};
	// The step is the rate ratio times the pitch: 22050 / 44100 * 0.5 = 0.25. A zero rate on
	// either side gives step 0, which the previous test expects to deactivate a source.
	const FCase Cases[] = {
		{48000, 48000, 1.0f, 1.0},
		{24000, 48000, 1.0f, 0.5},
		{44100, 48000, 1.0f, 0.91875},
		{48000, 48000, 2.0f, 2.0},
		{22050, 44100, 0.5f, 0.25},
		{0, 48000, 1.0f, 0.0},
		{48000, 0, 1.0f, 0.0},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_DOUBLE_EQ(GetMixerStep(Case.SourceRate, Case.OutputRate, Case.Pitch), Case.Expected)
			<< Case.SourceRate << " -> " << Case.OutputRate << " at " << Case.Pitch;
	}
	// A zero or negative pitch still moves forward, so a voice always ends.
	EXPECT_GT(GetMixerStep(48000, 48000, 0.0f), 0.0);
	EXPECT_GT(GetMixerStep(48000, 48000, -3.0f), 0.0);
}
