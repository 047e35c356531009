/*
 * Turns a signature written as macro arguments into an alias of one of three templates: TDelegate
 * holds at most one callable, while TMulticastDelegate and TDynamicMulticastDelegate hold a list
 * and broadcast to it. Since aliases make no new type, two names declared with the same signature
 * are interchangeable. The closing lines use the macros to declare parameterless delegates.
 */
#pragma once

#include "Delegates/DelegateBase.h"
#include "Delegates/DynamicDelegate.h"
#include "Delegates/MulticastDelegate.h"

// Delegate type declarations. Each names an alias, so write them with a closing semicolon:
//   DECLARE_MULTICAST_DELEGATE_TwoParams(FViewportResizedEvent, FViewport*, uint32);
//   DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnCue, EEchoCue, Cue);

#define DECLARE_DELEGATE(DelegateName) using DelegateName = TDelegate<void()>
// A type with a comma outside parentheses, such as std::pair<int32, int32>, would split into two
// macro arguments, so alias it first.
#define DECLARE_DELEGATE_OneParam(DelegateName, Param1Type) using DelegateName = TDelegate<void(Param1Type)>
#define DECLARE_DELEGATE_TwoParams(DelegateName, Param1Type, Param2Type) using DelegateName = TDelegate<void(Param1Type, Param2Type)>
#define DECLARE_DELEGATE_ThreeParams(DelegateName, Param1Type, Param2Type, Param3Type) \
	using DelegateName = TDelegate<void(Param1Type, Param2Type, Param3Type)>
// ExecuteIfBound exists only for void results, so callers here must test IsBound before Execute,
// which checks it.
#define DECLARE_DELEGATE_RetVal(ReturnType, DelegateName) using DelegateName = TDelegate<ReturnType()>
#define DECLARE_DELEGATE_RetVal_OneParam(ReturnType, DelegateName, Param1Type) using DelegateName = TDelegate<ReturnType(Param1Type)>
#define DECLARE_DELEGATE_RetVal_TwoParams(ReturnType, DelegateName, Param1Type, Param2Type) \
	using DelegateName = TDelegate<ReturnType(Param1Type, Param2Type)>

#define DECLARE_MULTICAST_DELEGATE(DelegateName) using DelegateName = TMulticastDelegate<void()>
// Broadcast passes the same parameter to each binding in turn: by-value types must be copyable,
// and changes through a non-const reference reach later bindings.
#define DECLARE_MULTICAST_DELEGATE_OneParam(DelegateName, Param1Type) using DelegateName = TMulticastDelegate<void(Param1Type)>
#define DECLARE_MULTICAST_DELEGATE_TwoParams(DelegateName, Param1Type, Param2Type) \
	using DelegateName = TMulticastDelegate<void(Param1Type, Param2Type)>
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(DelegateName, Param1Type, Param2Type, Param3Type) \
	using DelegateName = TMulticastDelegate<void(Param1Type, Param2Type, Param3Type)>

// The parameter names document the signature only.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName) using DelegateName = TDynamicMulticastDelegate<void()>
// FOnCue, EEchoCue, Cue yields TDynamicMulticastDelegate<void(EEchoCue)>; Cue is dropped.
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(DelegateName, Param1Type, Param1Name) \
	using DelegateName = TDynamicMulticastDelegate<void(Param1Type)>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(DelegateName, Param1Type, Param1Name, Param2Type, Param2Name) \
	using DelegateName = TDynamicMulticastDelegate<void(Param1Type, Param2Type)>
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(DelegateName, Param1Type, Param1Name, Param2Type, Param2Name, Param3Type, Param3Name) \
	using DelegateName = TDynamicMulticastDelegate<void(Param1Type, Param2Type, Param3Type)>

DECLARE_DELEGATE(FSimpleDelegate);
DECLARE_MULTICAST_DELEGATE(FSimpleMulticastDelegate);
// The same type as FSimpleDelegate, so overloads cannot tell them apart.
DECLARE_DELEGATE(FTimerDelegate);
