// The real GL loader: fills the GL table through the window system of the
// current SDL video driver. Needs a current GL context (SDL resolves entry
// points per context on some drivers).
#pragma once

#include <cstdint>

// Answers how many of the table's entry points did not resolve.
uint32_t XGlLoadFromSdl();
