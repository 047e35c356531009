/*
 * Implements a UTF-16 string with UTF-8 conversion, comparison, searching, slicing and number
 * parsing. Lengths and positions count 16-bit units, not characters. Find does the searching for
 * Replace, Split and ParseIntoArray, and Mid does the clamped slicing for them. Comparison without
 * case and hashing share one fold, so strings that compare equal also hash alike.
 */
#include "Containers/String.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace
{
// Works on a single unit, so folding never changes a string's length; Equals relies on that when
// it compares sizes first.
TCHAR Fold(TCHAR C)
{
	return FChar::ToLower(C);
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& Out, uint32 CodePoint)
{
	if (CodePoint < 0x80)
	{
		Out += static_cast<char>(CodePoint);
	}
	else if (CodePoint < 0x800)
	{
		Out += static_cast<char>(0xC0 | (CodePoint >> 6));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
	else if (CodePoint < 0x10000)
	{
		Out += static_cast<char>(0xE0 | (CodePoint >> 12));
		Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
	else
	{
		Out += static_cast<char>(0xF0 | (CodePoint >> 18));
		Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
		Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
		Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
	}
}

void AppendUtf16(std::u16string& Out, uint32 CodePoint)
{
	if (CodePoint < 0x10000)
	{
		Out += static_cast<TCHAR>(CodePoint);
	}
	else
	{
		// The 20 bits left are split ten and ten: U+1F600 leaves 0xF600, giving D83D and DE00. The
		// code point must not exceed 0x10FFFF, which FromUTF8 has checked.
		CodePoint -= 0x10000;
		Out += static_cast<TCHAR>(0xD800 + (CodePoint >> 10));
		Out += static_cast<TCHAR>(0xDC00 + (CodePoint & 0x3FF));
	}
}
} // namespace

FString FString::FromUTF8(std::string_view Utf8)
{
	// Malformed sequences become U+FFFD rather than being dropped or read past the end.
	std::u16string Out;
	// Enough for any input, since no sequence yields more units than it has bytes.
	Out.reserve(Utf8.size());
	size_t Index = 0;
	while (Index < Utf8.size())
	{
		const uint8 Lead = static_cast<uint8>(Utf8[Index]);
		int32 Extra = 0;
		uint32 CodePoint = 0;
		if (Lead < 0x80)
		{
			CodePoint = Lead;
		}
		else if ((Lead & 0xE0) == 0xC0)
		{
			Extra = 1;
			CodePoint = Lead & 0x1F;
		}
		else if ((Lead & 0xF0) == 0xE0)
		{
			Extra = 2;
			CodePoint = Lead & 0x0F;
		}
		else if ((Lead & 0xF8) == 0xF0)
		{
			Extra = 3;
			CodePoint = Lead & 0x07;
		}
		else
		{
			Out += u'\uFFFD';
			++Index;
			continue;
		}
		// A sequence cut off by the end of the input fails here, before its missing bytes are
		// read.
		bool bValid = Index + static_cast<size_t>(Extra) < Utf8.size();
		for (int32 Step = 1; bValid && Step <= Extra; ++Step)
		{
			const uint8 Next = static_cast<uint8>(Utf8[Index + static_cast<size_t>(Step)]);
			if ((Next & 0xC0) != 0x80)
			{
				bValid = false;
				break;
			}
			CodePoint = (CodePoint << 6) | (Next & 0x3F);
		}
		// Smallest code point that needs each length. It rejects overlong forms such as C0 80,
		// which decodes to 0 but takes two bytes.
		const uint32 Minimum[] = {0, 0x80, 0x800, 0x10000};
		if (!bValid || CodePoint < Minimum[Extra] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
		{
			Out += u'\uFFFD';
			// Only the lead byte is skipped, so decoding picks up again at the next byte; a
			// trailing E2 82 therefore yields two replacement characters.
			++Index;
			continue;
		}
		AppendUtf16(Out, CodePoint);
		Index += static_cast<size_t>(Extra) + 1;
	}
	return FString(std::move(Out));
}

// A null pointer makes an empty string.
FString::FString(const char* Utf8) : FString(FromUTF8(Utf8 ? std::string_view(Utf8) : std::string_view()))
{
}

std::string FString::ToUTF8() const
{
	std::string Out;
	Out.reserve(Data.size());
	for (size_t Index = 0; Index < Data.size(); ++Index)
	{
		const uint32 Unit = Data[Index];
		if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Data.size() && Data[Index + 1] >= 0xDC00 && Data[Index + 1] <= 0xDFFF)
		{
			// Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
			// The extra increment then steps over the second half.
			AppendUtf8(Out, 0x10000 + ((Unit - 0xD800) << 10) + (Data[Index + 1] - 0xDC00u));
			++Index;
		}
		else if (Unit >= 0xD800 && Unit <= 0xDFFF)
		{
			// UTF-8 cannot carry an unpaired surrogate, so such a string does not survive a round
			// trip unchanged.
			AppendUtf8(Out, 0xFFFD);
		}
		else
		{
			AppendUtf8(Out, Unit);
		}
	}
	return Out;
}

FString FString::FromInt(int64 Value)
{
	return Printf(TEXT("%lld"), static_cast<long long>(Value));
}

FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	FString Result = Printf(TEXT("%f"), Value);
	// Trim trailing zeros, keeping at least MinFractionalDigits after the point.
	int32 Dot = INDEX_NONE;
	// Infinity and NaN print without a point and are returned as they are.
	if (!Result.FindChar(u'.', Dot))
	{
		return Result;
	}
	int32 End = Result.Len();
	while (End > Dot + 1 + MinFractionalDigits && Result[End - 1] == u'0')
	{
		--End;
	}
	// With no fractional digits left the point goes too: 2.0 with a minimum of 0 ends as "2", with
	// a minimum of 1 as "2.0".
	if (End == Dot + 1)
	{
		--End;
	}
	return Result.Left(End);
}

// Joins with a single slash at the seam: "a" and "b", "a/" and "b", or "a/" and "/b" all give
// "a/b". No slash is added when either side is empty.
FString& FString::operator/=(const FString& Other)
{
	if (!Data.empty() && Data.back() != u'/' && !Other.IsEmpty() && Other[0] != u'/')
	{
		Data += u'/';
	}
	else if (!Data.empty() && Data.back() == u'/' && !Other.IsEmpty() && Other[0] == u'/')
	{
		Data.pop_back();
	}
	Data += Other.Data;
	return *this;
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	if (Data.size() != Other.Data.size())
	{
		return false;
	}
	if (SearchCase == ESearchCase::CaseSensitive)
	{
		return Data == Other.Data;
	}
	for (size_t Index = 0; Index < Data.size(); ++Index)
	{
		if (Fold(Data[Index]) != Fold(Other.Data[Index]))
		{
			return false;
		}
	}
	return true;
}

// Orders by unit value, not by locale rules; when one string is a prefix of the other, the shorter
// sorts first.
int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	const size_t Common = Data.size() < Other.Data.size() ? Data.size() : Other.Data.size();
	for (size_t Index = 0; Index < Common; ++Index)
	{
		TCHAR A = Data[Index];
		TCHAR B = Other.Data[Index];
		if (SearchCase == ESearchCase::IgnoreCase)
		{
			A = Fold(A);
			B = Fold(B);
		}
		if (A != B)
		{
			return A < B ? -1 : 1;
		}
	}
	if (Data.size() == Other.Data.size())
	{
		return 0;
	}
	return Data.size() < Other.Data.size() ? -1 : 1;
}

int32 FString::Find(const FString& SubStr, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	const int32 Length = Len();
	const int32 SubLength = SubStr.Len();
	if (SubLength > Length)
	{
		return INDEX_NONE;
	}
	auto MatchesAt = [&](int32 Position) {
		for (int32 Offset = 0; Offset < SubLength; ++Offset)
		{
			TCHAR A = Data[static_cast<size_t>(Position + Offset)];
			TCHAR B = SubStr.Data[static_cast<size_t>(Offset)];
			if (SearchCase == ESearchCase::IgnoreCase)
			{
				A = Fold(A);
				B = Fold(B);
			}
			if (A != B)
			{
				return false;
			}
		}
		return true;
	};
	if (SearchDir == ESearchDir::FromStart)
	{
		// INDEX_NONE or a negative start means the beginning. An empty SubStr matches at once at
		// any start up to Length.
		for (int32 Position = StartPosition == INDEX_NONE ? 0 : (StartPosition < 0 ? 0 : StartPosition); Position + SubLength <= Length; ++Position)
		{
			if (MatchesAt(Position))
			{
				return Position;
			}
		}
	}
	else
	{
		int32 Position = Length - SubLength;
		// Searching backwards, StartPosition is the limit the match must end at or before. In
		// "a/b/c" with start 3, the slash at 3 is passed over and the one at 1 is found.
		if (StartPosition != INDEX_NONE && StartPosition - SubLength < Position)
		{
			Position = StartPosition - SubLength;
		}
		for (; Position >= 0; --Position)
		{
			if (MatchesAt(Position))
			{
				return Position;
			}
		}
	}
	return INDEX_NONE;
}

// Always case-sensitive; OutIndex is overwritten with INDEX_NONE on a miss.
bool FString::FindChar(TCHAR Character, int32& OutIndex) const
{
	const size_t Position = Data.find(Character);
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR Character, int32& OutIndex) const
{
	const size_t Position = Data.rfind(Character);
	OutIndex = Position == std::u16string::npos ? INDEX_NONE : static_cast<int32>(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	return Prefix.Len() <= Len() && Left(Prefix.Len()).Equals(Prefix, SearchCase);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	return Suffix.Len() <= Len() && Right(Suffix.Len()).Equals(Suffix, SearchCase);
}

FString FString::Right(int32 Count) const
{
	if (Count <= 0)
	{
		return FString();
	}
	return Count >= Len() ? *this : Mid(Len() - Count);
}

FString FString::Mid(int32 Start, int32 Count) const
{
	if (Start < 0)
	{
		// The part before the string uses up Count, so Mid(-2, 5) returns the first three units.
		Count += Start;
		Start = 0;
	}
	if (Count <= 0 || Start >= Len())
	{
		return FString();
	}
	// Comparing Count with what is left, instead of adding it to Start, cannot overflow for a huge
	// Count.
	const int64 Available = static_cast<int64>(Len()) - Start;
	return FString(Data.substr(static_cast<size_t>(Start), static_cast<size_t>(Count < Available ? Count : Available)));
}

FString FString::ToUpper() const
{
	std::u16string Out = Data;
	for (TCHAR& C : Out)
	{
		C = FChar::ToUpper(C);
	}
	return FString(std::move(Out));
}

FString FString::ToLower() const
{
	std::u16string Out = Data;
	for (TCHAR& C : Out)
	{
		C = FChar::ToLower(C);
	}
	return FString(std::move(Out));
}

FString FString::TrimStart() const
{
	int32 First = 0;
	while (First < Len() && FChar::IsWhitespace(Data[static_cast<size_t>(First)]))
	{
		++First;
	}
	return Mid(First);
}

FString FString::TrimEnd() const
{
	int32 End = Len();
	while (End > 0 && FChar::IsWhitespace(Data[static_cast<size_t>(End - 1)]))
	{
		--End;
	}
	return Left(End);
}

FString FString::Replace(const FString& From, const FString& To, ESearchCase::Type SearchCase) const
{
	// An empty From would match at the same position forever.
	if (From.IsEmpty())
	{
		return *this;
	}
	FString Result;
	int32 Position = 0;
	while (true)
	{
		const int32 Found = Find(From, SearchCase, ESearchDir::FromStart, Position);
		if (Found == INDEX_NONE)
		{
			Result += Mid(Position);
			return Result;
		}
		Result += Mid(Position, Found - Position);
		Result += To;
		// Continues past the match in the source, so inserted text is not searched again:
		// replacing "a" with "aa" in "aa" gives "aaaa" and stops.
		Position = Found + From.Len();
	}
}

// On a miss neither output is touched; either pointer may be null when that side is not wanted.
bool FString::Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	const int32 Found = Find(Separator, SearchCase, SearchDir);
	if (Found == INDEX_NONE)
	{
		return false;
	}
	if (OutLeft)
	{
		*OutLeft = Left(Found);
	}
	if (OutRight)
	{
		*OutRight = Mid(Found + Separator.Len());
	}
	return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const FString Separator(Delimiter);
	// An empty delimiter cannot split, so the whole string becomes the one piece, unless it is
	// empty and empties are culled.
	if (Separator.IsEmpty())
	{
		if (!IsEmpty() || !bCullEmpty)
		{
			OutArray.Add(*this);
		}
		return OutArray.Num();
	}
	int32 Position = 0;
	// The equality lets a trailing delimiter produce a last empty piece: "a,b," gives "a", "b" and
	// "" when empties are kept.
	while (Position <= Len())
	{
		int32 Found = Find(Separator, ESearchCase::CaseSensitive, ESearchDir::FromStart, Position);
		if (Found == INDEX_NONE)
		{
			Found = Len();
		}
		FString Piece = Mid(Position, Found - Position);
		if (!bCullEmpty || !Piece.IsEmpty())
		{
			OutArray.Add(std::move(Piece));
		}
		Position = Found + Separator.Len();
	}
	return OutArray.Num();
}

// Accepts one leading sign and one point but needs a digit: "-.5" and "5." pass, while "+", "."
// and "1e3" do not.
bool FString::IsNumeric() const
{
	if (IsEmpty())
	{
		return false;
	}
	int32 Index = (Data[0] == u'-' || Data[0] == u'+') ? 1 : 0;
	bool bDigits = false;
	bool bDot = false;
	for (; Index < Len(); ++Index)
	{
		const TCHAR C = Data[static_cast<size_t>(Index)];
		if (FChar::IsDigit(C))
		{
			bDigits = true;
		}
		else if (C == u'.' && !bDot)
		{
			bDot = true;
		}
		else
		{
			return false;
		}
	}
	return bDigits;
}

// Strings differing only in case share a hash, as the case-blind lookup in the name table
// requires.
uint32 GetTypeHash(const FString& String)
{
	// FNV-1a over the case-folded units.
	uint32 Hash = 2166136261u;
	for (const TCHAR C : String)
	{
		Hash = (Hash ^ Fold(C)) * 16777619u;
	}
	return MixHash32(Hash);
}

std::ostream& operator<<(std::ostream& Stream, const FString& String)
{
	return Stream << String.ToUTF8();
}

int32 FCString::Strlen(const TCHAR* Str)
{
	int32 Length = 0;
	while (Str && Str[Length])
	{
		++Length;
	}
	return Length;
}

int64 FCString::Atoi64(const TCHAR* Str)
{
	if (!Str)
	{
		return 0;
	}
	while (FChar::IsWhitespace(*Str))
	{
		++Str;
	}
	bool bNegative = false;
	if (*Str == u'-' || *Str == u'+')
	{
		bNegative = *Str == u'-';
		++Str;
	}
	uint64 Value = 0;
	while (FChar::IsDigit(*Str))
	{
		// Parsing ends at the first non-digit, so " -42abc" gives -42. Unsigned arithmetic makes
		// too long a number wrap around.
		Value = Value * 10 + static_cast<uint64>(*Str - u'0');
		++Str;
	}
	// Negating before the cast lets the lowest int64, whose magnitude has no positive int64, come
	// out right.
	return bNegative ? static_cast<int64>(0 - Value) : static_cast<int64>(Value);
}

int32 FCString::Atoi(const TCHAR* Str)
{
	// Keeps the low 32 bits without clamping: "4294967297" gives 1.
	return static_cast<int32>(Atoi64(Str));
}

double FCString::Atod(const TCHAR* Str)
{
	if (!Str)
	{
		return 0.0;
	}
	std::string Narrow;
	// A number is plain ASCII, so the first unit outside it ends the text handed to strtod, which
	// ignores an unparsable tail and gives 0 when nothing parses.
	for (; *Str && *Str < 0x80; ++Str)
	{
		Narrow += static_cast<char>(*Str);
	}
	return std::strtod(Narrow.c_str(), nullptr);
}
