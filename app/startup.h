#pragma once

// The program body: the single-instance decision, the forms, the message
// loop. Returns the process's exit status.
int runKelvr8(int argc, char *argv[]);
