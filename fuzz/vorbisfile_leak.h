// Included once by each fuzz target that opens Ogg Vorbis data. The system's
// libvorbisfile leaks a few bytes when ov_open_callbacks fails on a broken
// stream (ov_clear does not free them); that leak is not ours, so the leak
// checker leaves that one library alone.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
