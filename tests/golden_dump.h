#pragma once
// Writes what a golden writes in several output settings into the folder
// QUILL_GOLDEN_DUMP names, for the Python module's tests, which replay each
// stream through the module and expect the same bytes. Does nothing without
// the variable.

#include <functional>

#include "test_support.h"

namespace quilltest {

void dumpGoldenStreams(const std::function<void()> &calls, RoundTrip roundTrip);

}  // namespace quilltest
