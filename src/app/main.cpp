/*
 * Enters the application with no hooks, so run uses its default ones.
 */
#include "app/run.h"

int main(int argc, char** argv) { return kavri::app::run(argc, argv, nullptr); }
