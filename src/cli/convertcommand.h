#pragma once

// "corvane --convert": converts the files and folders of the command line without a window,
// display or session bus, and ends with 0 when every file was converted, 1 when some were not,
// and 2 when the command line or the output folder is wrong.
int runConvertCommand(int argc, char *argv[]);
