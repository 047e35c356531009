/*
 * Stores colours as linear floats or as sRGB bytes and converts between the two. Going from bytes
 * to linear looks R, G and B up in a 256-entry table and divides alpha by 255; the way back
 * clamps, optionally encodes and rounds. Float arithmetic is unclamped, so intermediate results
 * may leave [0, 1], while adding byte colours saturates. FColor is only forward-declared while
 * FLinearColor is being defined, so the conversion that reads its members has to sit below both
 * structs. The hashes are built to agree with operator==.
 */
#pragma once

#include "Containers/String.h"
#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/MathUtility.h"
#include "Math/Vector.h"
#include "Math/Vector4.h"
#include "Templates/TypeHash.h"

#include <bit>
#include <ostream>

// A colour in linear space, four floats. Conversions to and from FColor go through sRGB.
struct FLinearColor
{
	float R = 0.f;
	float G = 0.f;
	float B = 0.f;
	float A = 0.f;

	static const FLinearColor White;
	static const FLinearColor Gray;
	static const FLinearColor Black;
	static const FLinearColor Transparent;
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;

	// Linear value of each sRGB byte: c / 12.92 for c <= 0.04045, else ((c + 0.055) / 1.055)^2.4,
	// with c = byte / 255.
	static const float sRGBToLinearTable[256];

	constexpr FLinearColor() = default;
	// The argument only selects this overload; the member initialisers leave all channels at 0,
	// alpha included, so the result equals Transparent and not Black.
	explicit constexpr FLinearColor(EForceInit) {}
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.f) : R(InR), G(InG), B(InB), A(InA) {}
	// R, G and B decoded from sRGB, A = byte / 255.
	explicit FLinearColor(const FColor& Color);
	// A three-component vector has no alpha to give, so the colour is made opaque.
	explicit constexpr FLinearColor(const FVector& V)
		: R(static_cast<float>(V.X)), G(static_cast<float>(V.Y)), B(static_cast<float>(V.Z)), A(1.f)
	{
	}
	explicit constexpr FLinearColor(const FVector4& V)
		: R(static_cast<float>(V.X)), G(static_cast<float>(V.Y)), B(static_cast<float>(V.Z)), A(static_cast<float>(V.W))
	{
	}

	static FLinearColor FromSRGBColor(const FColor& Color) { return FLinearColor(Color); }

	constexpr FLinearColor operator+(const FLinearColor& C) const { return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A); }
	// Alpha is subtracted like the other channels: White - Black gives (1, 1, 1, 0), which has no
	// opacity left.
	constexpr FLinearColor operator-(const FLinearColor& C) const { return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A); }
	constexpr FLinearColor operator*(const FLinearColor& C) const { return FLinearColor(R * C.R, G * C.G, B * C.B, A * C.A); }
	constexpr FLinearColor operator/(const FLinearColor& C) const { return FLinearColor(R / C.R, G / C.G, B / C.B, A / C.A); }
	// All four channels, alpha included.
	constexpr FLinearColor operator*(float Scale) const { return FLinearColor(R * Scale, G * Scale, B * Scale, A * Scale); }
	constexpr FLinearColor operator/(float Scale) const { return FLinearColor(R / Scale, G / Scale, B / Scale, A / Scale); }
	constexpr FLinearColor& operator+=(const FLinearColor& C)
	{
		R += C.R;
		G += C.G;
		B += C.B;
		A += C.A;
		return *this;
	}
	constexpr FLinearColor& operator-=(const FLinearColor& C)
	{
		R -= C.R;
		G -= C.G;
		B -= C.B;
		A -= C.A;
		return *this;
	}
	constexpr FLinearColor& operator*=(const FLinearColor& C)
	{
		R *= C.R;
		G *= C.G;
		B *= C.B;
		A *= C.A;
		return *this;
	}
	constexpr FLinearColor& operator*=(float Scale)
	{
		R *= Scale;
		G *= Scale;
		B *= Scale;
		A *= Scale;
		return *this;
	}
	constexpr FLinearColor& operator/=(float Scale)
	{
		R /= Scale;
		G /= Scale;
		B /= Scale;
		A /= Scale;
		return *this;
	}

	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	bool Equals(const FLinearColor& C, float Tolerance = UE_KINDA_SMALL_NUMBER) const
	{
		// The bound is inclusive, and alpha must match too. A NaN channel fails its comparison, so
		// such a colour does not even equal itself here.
		return std::fabs(R - C.R) <= Tolerance && std::fabs(G - C.G) <= Tolerance && std::fabs(B - C.B) <= Tolerance &&
			std::fabs(A - C.A) <= Tolerance;
	}

	float& Component(int32 Index);
	float Component(int32 Index) const;

	constexpr FLinearColor CopyWithNewOpacity(float NewOpacity) const { return FLinearColor(R, G, B, NewOpacity); }
	constexpr FLinearColor GetClamped(float InMin = 0.f, float InMax = 1.f) const
	{
		// Alpha is clamped to the same range as the colour channels. A NaN channel comes out as
		// InMax, because both of Clamp's less-than tests fail for it.
		return FLinearColor(FMath::Clamp(R, InMin, InMax), FMath::Clamp(G, InMin, InMax), FMath::Clamp(B, InMin, InMax),
			FMath::Clamp(A, InMin, InMax));
	}

	// Clamped to [0, 1], then sRGB-encoded (when bSRGB) and rounded to the nearest byte. Alpha is
	// never encoded. An FColor made from a byte colour converts back to the same bytes.
	FColor ToFColor(bool bSRGB) const;
	FColor ToFColorSRGB() const;
	// Each channel clamped and rounded to a byte, with no encoding.
	FColor QuantizeRound() const;

	// The weights add up to 1, so a grey keeps its own value: (0.5, 0.5, 0.5) gives 0.5. Alpha
	// plays no part.
	constexpr float GetLuminance() const { return R * 0.3f + G * 0.59f + B * 0.11f; }
	// Alpha takes part, so an opaque colour with channels up to 1 returns 1, even Black.
	constexpr float GetMax() const { return FMath::Max(FMath::Max(FMath::Max(R, G), B), A); }
	constexpr float GetMin() const { return FMath::Min(FMath::Min(FMath::Min(R, G), B), A); }
	bool IsAlmostBlack() const
	{
		// The squares are compared with 0.00001, so each channel must lie within about 0.00316 of
		// zero, on either side. Alpha is ignored, so both Black and Transparent pass.
		return FMath::Square(R) < UE_DELTA && FMath::Square(G) < UE_DELTA && FMath::Square(B) < UE_DELTA;
	}
	static float Dist(const FLinearColor& V1, const FLinearColor& V2)
	{
		// Alpha counts as a fourth axis: Black and Transparent are 1 apart although their R, G and
		// B agree.
		return std::sqrt(FMath::Square(V2.R - V1.R) + FMath::Square(V2.G - V1.G) + FMath::Square(V2.B - V1.B) +
			FMath::Square(V2.A - V1.A));
	}

	// "(R=%f,G=%f,B=%f,A=%f)", six decimals per channel.
	FString ToString() const;
};

// The constants are defined out here because a struct is still incomplete inside its own body.
// Being inline, they can be included by many source files without duplicate definitions.
inline constexpr FLinearColor FLinearColor::White{1.f, 1.f, 1.f, 1.f};
inline constexpr FLinearColor FLinearColor::Gray{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr FLinearColor FLinearColor::Black{0.f, 0.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Transparent{0.f, 0.f, 0.f, 0.f};
inline constexpr FLinearColor FLinearColor::Red{1.f, 0.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Green{0.f, 1.f, 0.f, 1.f};
inline constexpr FLinearColor FLinearColor::Blue{0.f, 0.f, 1.f, 1.f};
inline constexpr FLinearColor FLinearColor::Yellow{1.f, 1.f, 0.f, 1.f};

inline constexpr FLinearColor operator*(float Scale, const FLinearColor& Color)
{
	return Color * Scale;
}

// This FVector constructor needs the complete FLinearColor to read its channels, hence its place
// after the struct. Alpha is dropped, so a round trip through FVector returns an opaque colour.
inline FVector::FVector(const FLinearColor& Color) : X(Color.R), Y(Color.G), Z(Color.B) {}

// A colour of four bytes, as authored (sRGB). Members are in R, G, B, A order in memory.
struct FColor
{
	uint8 R = 0;
	uint8 G = 0;
	uint8 B = 0;
	uint8 A = 0;

	static const FColor White;
	static const FColor Black;
	static const FColor Transparent;
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;
	static const FColor Cyan;
	static const FColor Magenta;

	constexpr FColor() = default;
	// Gives four zero bytes, alpha included, whereas the three-byte constructor below defaults to
	// an opaque 255.
	explicit constexpr FColor(EForceInit) {}
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : R(InR), G(InG), B(InB), A(InA) {}
	// From 0xAARRGGBB.
	explicit constexpr FColor(uint32 ARGB)
		: R(static_cast<uint8>(ARGB >> 16)), G(static_cast<uint8>(ARGB >> 8)), B(static_cast<uint8>(ARGB)),
		  A(static_cast<uint8>(ARGB >> 24))
	{
	}

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }
	// Per channel, saturating at 255.
	constexpr FColor& operator+=(const FColor& C)
	{
		// The sum is formed in int32 and capped before it is narrowed: 200 + 100 is 300 and
		// becomes 255, where a plain uint8 cast would wrap to 44.
		R = static_cast<uint8>(FMath::Min(static_cast<int32>(R) + static_cast<int32>(C.R), 255));
		G = static_cast<uint8>(FMath::Min(static_cast<int32>(G) + static_cast<int32>(C.G), 255));
		B = static_cast<uint8>(FMath::Min(static_cast<int32>(B) + static_cast<int32>(C.B), 255));
		A = static_cast<uint8>(FMath::Min(static_cast<int32>(A) + static_cast<int32>(C.A), 255));
		return *this;
	}

	// Parses "RGB", "RRGGBB" or "RRGGBBAA", after one optional leading '#'. Three digits are
	// doubled (f is ff); alpha is 255 unless given. A character that is not a hex digit counts
	// as 0. Any other length gives (0, 0, 0, 0).
	static FColor FromHex(const FString& HexString);
	// "RRGGBBAA", upper case.
	FString ToHex() const;
	// "(R=%i,G=%i,B=%i,A=%i)".
	FString ToString() const;

	// Each byte / 255, without sRGB decoding.
	FLinearColor ReinterpretAsLinear() const
	{
		// Byte 128 becomes about 0.502 here, while the FLinearColor constructor decodes it to
		// about 0.216. Use this one for bytes that hold plain fractions instead of sRGB colour.
		return FLinearColor(R / 255.f, G / 255.f, B / 255.f, A / 255.f);
	}
	constexpr FColor WithAlpha(uint8 Alpha) const { return FColor(R, G, B, Alpha); }

	// Each byte is widened to uint32 before the shift, because a promoted int would shift a large
	// top byte into its sign bit. This is the inverse of the uint32 constructor: Red packs to
	// 0xFFFF0000 and unpacks to the same bytes.
	constexpr uint32 ToPackedARGB() const { return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B); }
	// R sits in the lowest byte, so on a little-endian machine the packed value has the same bytes
	// in memory as the struct itself.
	constexpr uint32 ToPackedABGR() const { return (uint32(A) << 24) | (uint32(B) << 16) | (uint32(G) << 8) | uint32(R); }
	constexpr uint32 ToPackedRGBA() const { return (uint32(R) << 24) | (uint32(G) << 16) | (uint32(B) << 8) | uint32(A); }
	constexpr uint32 ToPackedBGRA() const { return (uint32(B) << 24) | (uint32(G) << 16) | (uint32(R) << 8) | uint32(A); }
};

inline constexpr FColor FColor::White{255, 255, 255, 255};
inline constexpr FColor FColor::Black{0, 0, 0, 255};
inline constexpr FColor FColor::Transparent{0, 0, 0, 0};
inline constexpr FColor FColor::Red{255, 0, 0, 255};
inline constexpr FColor FColor::Green{0, 255, 0, 255};
inline constexpr FColor FColor::Blue{0, 0, 255, 255};
inline constexpr FColor FColor::Yellow{255, 255, 0, 255};
inline constexpr FColor FColor::Cyan{0, 255, 255, 255};
inline constexpr FColor FColor::Magenta{255, 0, 255, 255};

// A uint8 index cannot exceed 255, so the 256-entry table needs no bounds check. Alpha skips the
// table because it is stored as a plain fraction.
inline FLinearColor::FLinearColor(const FColor& Color)
	: R(sRGBToLinearTable[Color.R]), G(sRGBToLinearTable[Color.G]), B(sRGBToLinearTable[Color.B]), A(Color.A / 255.f)
{
}

inline uint32 GetTypeHash(const FColor& Color)
{
	// Packing keeps all 32 bits, so equal colours hash alike and different colours give the mixer
	// different inputs.
	return MixHash32(Color.ToPackedARGB());
}

inline uint32 GetTypeHash(const FLinearColor& Color)
{
	// Negative zero equals zero under operator== but has a different bit pattern, so both are
	// replaced by 0.f before the bits are hashed. Without that, two equal colours could get
	// different hashes and a lookup could miss.
	return HashCombine(HashCombine(GetTypeHash(std::bit_cast<uint32>(Color.R == 0.f ? 0.f : Color.R)),
						   GetTypeHash(std::bit_cast<uint32>(Color.G == 0.f ? 0.f : Color.G))),
		HashCombine(GetTypeHash(std::bit_cast<uint32>(Color.B == 0.f ? 0.f : Color.B)),
			GetTypeHash(std::bit_cast<uint32>(Color.A == 0.f ? 0.f : Color.A))));
}

inline std::ostream& operator<<(std::ostream& Stream, const FLinearColor& C)
{
	return Stream << "(R=" << C.R << ", G=" << C.G << ", B=" << C.B << ", A=" << C.A << ")";
}

inline std::ostream& operator<<(std::ostream& Stream, const FColor& C)
{
	// The casts make the stream print numbers; a uint8 would be written as a character, 65 as the
	// letter A.
	return Stream << "(R=" << int(C.R) << ", G=" << int(C.G) << ", B=" << int(C.B) << ", A=" << int(C.A) << ")";
}
