// The engine input tests' SDL helpers (virtual pads, pushed events, the
// window's pump), compiled into this program as well: their own file is
// built only through the input tests' batches.
#include "InputTestSupport.cpp"
