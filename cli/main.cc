/*
 * Passes argv unconverted to korlix_main, whose result becomes the exit status.
 */
#include "cli/command_table.h"

int main(int argc, char** argv) { return korlix::korlix_main(argc, argv); }
