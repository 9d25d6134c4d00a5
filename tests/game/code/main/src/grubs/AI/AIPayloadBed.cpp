// The payloads' test bed (their fixture, its stories and test payload),
// compiled into this program too: the computer player's pools and bracket
// are tested over the same world. The payloads' program compiles the file
// itself, so it cannot be named to this one as a source of its own.
#include "../Payloads/PayloadTestSupport.cpp"
