// Library start-up, shutdown and the message pump.
#pragma once

// Processes pending window messages; 0, or -1 once the program is to quit.
int PumpMessages();
