// Streams at rates the 2:1 rule does not fit.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

}  // namespace
