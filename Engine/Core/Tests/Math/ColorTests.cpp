/*
 * Checks how colours pass between hex text, 8-bit channels and linear floats. The tests follow
 * that path: FromHex parses the text, the FLinearColor constructor decodes sRGB, and ToFColor
 * leads back to bytes, encoding only when its argument is true. Alpha skips the sRGB curve both
 * ways and is only scaled by 255.
 */
#include "Math/Color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
FLinearColor HexToLinear(const TCHAR* Hex)
{
	return FLinearColor(FColor::FromHex(Hex));
}
}

TEST(Color, FromHexForms)
{
	struct FCase
	{
		const TCHAR* Hex;
		FColor Expected;
	};
	// Three, six or eight digits are accepted after an optional number sign. Three digits are
	// doubled, so abc reads as aabbcc, and a missing alpha becomes 255. Other lengths give all
	// zeros, alpha included.
	const FCase Cases[] = {
		{TEXT("7fe3ff"), FColor(0x7f, 0xe3, 0xff, 255)},
		{TEXT("#7fe3ff"), FColor(0x7f, 0xe3, 0xff, 255)},
		{TEXT("FF5370"), FColor(0xff, 0x53, 0x70, 255)},
		{TEXT("abc"), FColor(0xaa, 0xbb, 0xcc, 255)},
		{TEXT("#fff"), FColor(255, 255, 255, 255)},
		{TEXT("12345678"), FColor(0x12, 0x34, 0x56, 0x78)},
		{TEXT("ffffff80"), FColor(255, 255, 255, 128)},
		{TEXT("zz00ff"), FColor(0, 0, 255, 255)},   // a non-hex character counts as 0
		{TEXT("f0x0f0"), FColor(0xf0, 0x00, 0xf0, 255)},
		{TEXT(""), FColor(0, 0, 0, 0)},
		{TEXT("#"), FColor(0, 0, 0, 0)},
		{TEXT("12345"), FColor(0, 0, 0, 0)},
		{TEXT("1234567"), FColor(0, 0, 0, 0)},
		{TEXT("##fff"), FColor(0, 0, 0, 0)},        // only one number sign is skipped
		{TEXT("123456789"), FColor(0, 0, 0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Hex).ToUTF8());
		EXPECT_EQ(FColor::FromHex(Case.Hex), Case.Expected);
	}
}

TEST(Color, HexToLinearDecodesSRGBButNotAlpha)
{
	struct FCase
	{
		const TCHAR* Hex;
		FLinearColor Expected;
	};
	const FCase Cases[] = {
		{TEXT("7fe3ff"), FLinearColor(0.2122f, 0.7682f, 1.f, 1.f)},
		{TEXT("#7fe3ff"), FLinearColor(0.2122f, 0.7682f, 1.f, 1.f)},
		{TEXT("ff5370"), FLinearColor(1.f, 0.0865f, 0.1620f, 1.f)},
		{TEXT("fff"), FLinearColor(1.f, 1.f, 1.f, 1.f)},
		{TEXT("ffffff80"), FLinearColor(1.f, 1.f, 1.f, 128.f / 255.f)},
		{TEXT("80808080"), FLinearColor(0.2158605f, 0.2158605f, 0.2158605f, 128.f / 255.f)},
		{TEXT("050505"), FLinearColor(0.0015176f, 0.0015176f, 0.0015176f, 1.f)}, // the linear segment
		{TEXT(""), FLinearColor(0.f, 0.f, 0.f, 0.f)},
		{TEXT("1234567"), FLinearColor(0.f, 0.f, 0.f, 0.f)},
		{TEXT("xyffff"), FLinearColor(0.f, 1.f, 1.f, 1.f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(FString(Case.Hex).ToUTF8());
		const FLinearColor Color = HexToLinear(Case.Hex);
		// The tolerance covers the expected values, which are written with few decimals.
		EXPECT_TRUE(Color.Equals(Case.Expected, 1e-4f)) << Color;
		// Compared exactly, since both routes must give the same colour.
		EXPECT_EQ(Color, FLinearColor::FromSRGBColor(FColor::FromHex(Case.Hex)));
	}
}

TEST(Color, SRGBTableMatchesTheTransferFunction)
{
	float Previous = -1.f;
	for (int32 Byte = 0; Byte < 256; ++Byte)
	{
		const double C = Byte / 255.0;
		// The curve is a straight line up to 0.04045, which covers bytes 0 to 10, and a power
		// above it. Working in double and rounding once to float allows an exact comparison.
		const double Linear = C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
		ASSERT_EQ(FLinearColor::sRGBToLinearTable[Byte], static_cast<float>(Linear)) << Byte;
		// Each entry must exceed the one before, or two bytes would share a linear value and could
		// not both survive the way back.
		ASSERT_GT(FLinearColor::sRGBToLinearTable[Byte], Previous) << Byte;
		Previous = FLinearColor::sRGBToLinearTable[Byte];
	}
	EXPECT_EQ(FLinearColor::sRGBToLinearTable[0], 0.f);
	EXPECT_EQ(FLinearColor::sRGBToLinearTable[255], 1.f);
}

TEST(Color, ByteColoursSurviveTheRoundTrip)
{
	for (int32 Byte = 0; Byte < 256; ++Byte)
	{
		const uint8 B = static_cast<uint8>(Byte);
		// Green runs against the other channels, so mixing it up with one of them shows.
		const FColor Original(B, static_cast<uint8>(255 - Byte), B, B);
		ASSERT_EQ(FLinearColor(Original).ToFColor(true), Original) << Byte;
		ASSERT_EQ(Original.ReinterpretAsLinear().ToFColor(false), Original) << Byte;
	}
	// Out-of-range channels are clamped; alpha is never encoded.
	EXPECT_EQ(FLinearColor(-1.f, 2.f, 0.5f, 0.5f).ToFColor(false), FColor(0, 255, 128, 128));
	// Red is encoded back to 0x7f, while alpha 0.5 gives 127.5 and rounds to 128.
	EXPECT_EQ(FLinearColor(0.2122f, 0.f, 1.f, 0.5f).ToFColor(true), FColor(0x7f, 0, 255, 128));
}

TEST(Color, ScalingTouchesAlphaToo)
{
	const FLinearColor Color(1.f, 0.5f, 0.2f, 1.f);
	EXPECT_TRUE((Color * 0.35f).Equals(FLinearColor(0.35f, 0.175f, 0.07f, 0.35f), 1e-7f));
	EXPECT_TRUE((0.5f * Color).Equals(FLinearColor(0.5f, 0.25f, 0.1f, 0.5f), 1e-7f));
	EXPECT_EQ(Color.CopyWithNewOpacity(0.25f), FLinearColor(1.f, 0.5f, 0.2f, 0.25f));
	EXPECT_EQ(Color + FLinearColor(0.f, 0.5f, 0.f, -1.f), FLinearColor(1.f, 1.f, 0.2f, 0.f));
	// The constructor with three arguments makes an opaque colour.
	EXPECT_EQ(FLinearColor(0.1f, 0.2f, 0.3f).A, 1.f);
	EXPECT_EQ(FLinearColor::Transparent, FLinearColor(0.f, 0.f, 0.f, 0.f));
	EXPECT_EQ(FLinearColor::White, FLinearColor(1.f, 1.f, 1.f, 1.f));
}

TEST(Color, TextForms)
{
	EXPECT_EQ(FLinearColor(1.f, 0.5f, 0.25f, 1.f).ToString().ToUTF8(), "(R=1.000000,G=0.500000,B=0.250000,A=1.000000)");
	EXPECT_EQ(HexToLinear(TEXT("161b2e")).ToString().ToUTF8(), "(R=0.008023,G=0.010960,B=0.027321,A=1.000000)");
	EXPECT_EQ(FColor(1, 171, 255, 16).ToHex().ToUTF8(), "01ABFF10");
	EXPECT_EQ(FColor(1, 171, 255, 16).ToString().ToUTF8(), "(R=1,G=171,B=255,A=16)");
	// ToHex writes alpha as the last two digits, where FromHex expects it, so the text restores
	// all four channels.
	EXPECT_EQ(FColor::FromHex(FColor(1, 171, 255, 16).ToHex()), FColor(1, 171, 255, 16));
}
