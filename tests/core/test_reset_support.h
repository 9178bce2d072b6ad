// Test programs run many cases in one process when run whole: global state that
// fixtures leave behind is reset between cases.
#pragma once

// Installs the reset after every test; called once by the test programs' main.
void ResetStateAfterEachTest();
