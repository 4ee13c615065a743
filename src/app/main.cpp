#include "app/run.h"

int main(int argc, char** argv) { return kavri::app::program_entry(argc, argv); }
