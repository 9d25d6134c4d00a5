// The world tests' recording mesh views, compiled into this program: the
// file belongs to the world tests' folder, whose batches alone compile it.
#include "../World/RecordingMeshView.cpp"
