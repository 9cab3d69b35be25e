// The routines' runner as a GoogleTest fixture.
#pragma once
#include <gtest/gtest.h>

#include "tests/engine/suspend/routines/routine_runner.h"

namespace routines_test {

class RoutinesOnCpu : public ::testing::Test, public RoutineRunner {};

}  // namespace routines_test
