// Test hooks of library start-up; only tests include this header.
#pragma once

// Marks the library as started without starting it.
void SetLibraryStartedForTests(int flag);
