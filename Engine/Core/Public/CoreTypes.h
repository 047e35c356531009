#pragma once

#include <cstddef>
#include <cstdint>

using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using SIZE_T = std::size_t;

// One UTF-16 code unit. Grid cells, link letters and every string of the engine use it.
using TCHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char;

#define TEXT_PASTE(x) u##x
#define TEXT(x) TEXT_PASTE(x)

#define INDEX_NONE (-1)

// Reflection markers. They expand to nothing: no code is generated from them and they change
// nothing at run time. A property is known by name (to map files, data assets, save games) only
// when its class registers it by hand in IMPLEMENT_CLASS (Class.Property(...)); a dynamic delegate
// binds by the name AddDynamic takes from its argument. A UPROPERTY keeps nothing alive and saves
// nothing: objects go when destroyed or when their outer goes, and a collection then makes every
// TObjectPtr or TWeakObjectPtr to them read as null. They stay to say what the code means.
#define UENUM(...)
#define USTRUCT(...)
#define UCLASS(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define GENERATED_BODY()
#define GENERATED_USTRUCT_BODY()
