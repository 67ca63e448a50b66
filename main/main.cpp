// Entry point of the soundboard executable; everything else lives in the soundboard_cli library.
#include "main/Program.h"

int main(int argc, char** argv) { return soundboard::RunProgram(argc, argv); }
