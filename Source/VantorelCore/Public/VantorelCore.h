#pragma once

#include "EchoLevel.h"
#include "EchoLevelDef.h"
#include "EchoLoop.h"
#include "EchoRun.h"
#include "EchoTypes.h"
